// Files the agenda reads on the user's request when they are not files: a
// file to import, an archive to browse, a backup copy to restore, the HTML
// export's style sheet. Each is refused at once with the file's name and what
// stands there; none waits on a pipe nor reads a device without end (each
// case runs in a child process with a deadline), and each stays as it stands.
#include "agenda/engine/AgendaEngine.h"
#include "agenda/engine/ArchiveRecords.h"
#include "agenda/engine/BackupCopies.h"
#include "agenda/engine/ExportDocuments.h"
#include "agenda/engine/ImportMerge.h"
#include "platform/Clock.h"
#include "support/SpecialFiles.h"
#include "support/TestEnv.h"

#include <QDir>

#include <functional>

namespace {

constexpr int kDeadlineMs = 5000;

class ReaderKindsTest : public CorvaneTest {
protected:
    void SetUp() override {
        CorvaneTest::SetUp();
        Clock::setFixed(QDateTime(QDate(2030, 5, 1), QTime(8, 15, 42)));
    }
};

struct Reader {
    const char *name;
    const char *file;  // under the data root
    // What the reader says about the file (its error, as the window shows it).
    std::function<QString(const QString &path)> read;
    const char *folderAnswer = nullptr;  // how a folder's answer begins, where it has its own
};

const Reader kReaders[] = {
    {"import, the check of the chosen file", "import/agenda.txt",
     [](const QString &path) {
         const ImportMerge::Verification v = ImportMerge::verifierFichier(path);
         EXPECT_EQ(v.issue, ImportMerge::IssueVerification::NonConforme);
         return v.messageErreur;
     },
     "Le format du fichier n'est pas conforme"},
    {"import, the merge", "import/agenda.txt",
     [](const QString &path) {
         const ImportMerge::ResultatImport r = ImportMerge::importer(path, ImportMerge::OptionsImport{});
         EXPECT_FALSE(r.remplace);
         return r.erreur;
     },
     "Fichier introuvable"},
    {"archive browser", "tmp-agenda/full_archives.dat",
     [](const QString &path) {
         Archive::Store store;
         const Archive::Store::LoadResult r = store.load(path);
         EXPECT_FALSE(r.ok);
         EXPECT_FALSE(r.missing);
         return r.error;
     }},
    {"backup copy to restore", "agenda/sauvegardes/copie.dat",
     [](const QString &path) {
         const BackupCopies::Verification v = BackupCopies::verifier(path);
         EXPECT_FALSE(v.utilisable);
         return v.raison;
     }},
    {"HTML export's style sheet", "css/style.css",
     [](const QString &) {
         const ExportDocuments::Feuille f = ExportDocuments::lireOuCreerFeuille();
         EXPECT_FALSE(f.ok);
         EXPECT_FALSE(f.creee);
         return f.erreur;
     }},
};

}  // namespace

TEST_F(ReaderKindsTest, WhatIsNotAFileIsRefusedByNameAtOnce) {
    for (const Reader &reader : kReaders) {
        for (const special_files::Case &c : special_files::kCases) {
            SCOPED_TRACE(std::string(reader.name) + ", " + c.name);
            const QString path = dataPath(reader.file);
            QDir().mkpath(QFileInfo(path).absolutePath());
            ASSERT_TRUE(special_files::make(c.kind, path));
            const QString refusal = QStringLiteral("Lecture impossible du fichier ") + path + QStringLiteral(" : ")
                                    + QString::fromUtf8(c.whatItIs);
            const bool folderAnswer = c.kind == special_files::Kind::Folder && reader.folderAnswer;
            special_files::runWithinDeadline(kDeadlineMs, [&] {
                const QString said = reader.read(path);
                if (folderAnswer)
                    EXPECT_TRUE(said.startsWith(QString::fromUtf8(reader.folderAnswer))) << said.toStdString();
                else
                    EXPECT_EQ(said, refusal);
            });
            EXPECT_TRUE(special_files::stillThere(c.kind, path));
            QFile::remove(path);
            QDir(path).removeRecursively();
            QFile::remove(path + ".cible");
        }
    }
}
