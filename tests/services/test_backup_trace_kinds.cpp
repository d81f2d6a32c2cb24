// The backup's written trace when one of its files is not a file: the day's
// journal, the error journal or the summary file tmp_mess.txt made a named
// pipe, a device, a socket, a folder or a link to one. The task still copies
// and ends, the report window still comes; a box names the file refused, once
// per task however many lines it lost; nothing waits on a pipe nor reads a
// device without end, and each entry stays as it stands. Each case runs in a
// process of its own with a deadline.
#include "support/FileFixtures.h"
#include "support/SpecialFiles.h"
#include "support/TestEnv.h"

#include "common/FileUtils.h"
#include "common/Forms.h"
#include "platform/Clock.h"
#include "services/engine/BackupJournal.h"
#include "services/frmBackUp.h"
#include "services/message.h"

#include <QDir>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

namespace {

constexpr int kDeadlineMs = 20000;

class BackupTraceKindsTest : public CorvaneTest {
protected:
    QStringList boxes() const {
        QStringList l;
        for (const ShownDialog &d : dialogs->shown)
            l << d.text;
        return l;
    }
};

}  // namespace

TEST_F(BackupTraceKindsTest, ATaskEndsAndReportsWhateverStandsInItsFilesPlace) {
    const struct {
        const char *name;
        QString (*path)();
        const char *refusal;  // the box's first words
    } files[] = {
        {"journal", [] { return backup::dayJournalPath(); }, "Écriture impossible du fichier "},
        {"error journal", [] { return ErrorJournal::path(); }, "Écriture impossible du fichier "},
        {"tmp_mess.txt", [] { return backup::summaryPath(); }, "Lecture impossible du fichier "},
    };
    for (const auto &file : files) {
        for (const special_files::Case &c : special_files::kCases) {
            const QString name = QString::fromLatin1(file.name) + QStringLiteral(", ") + QString::fromUtf8(c.name);
            if (!special_files::runsHere(name, kDeadlineMs))
                continue;
            Clock::setFixed(QDateTime(QDate(2026, 12, 14), QTime(10, 0, 0)));
            const QString src = tmp->path() + "/src", dst = tmp->path() + "/dst";
            QDir().mkpath(dst);
            file_fixtures::put(src + "/a.txt", "alpha", 1700000000);
            // Two entries that cannot be copied: lines for both journals at each run.
            ASSERT_TRUE(special_files::make(special_files::Kind::Pipe, src + "/tube1"));
            ASSERT_TRUE(special_files::make(special_files::Kind::Pipe, src + "/tube2"));
            const QString path = file.path();
            ASSERT_TRUE(special_files::make(c.kind, path));
            const QString why = QString::fromUtf8(file.refusal) + path + QStringLiteral(" : ") + QString::fromUtf8(c.whatItIs);

            frmBackUp &w = Forms::get<frmBackUp>();
            w.show();
            w.txtSource[0]->setText(src);
            w.txtDestination[0]->setText(dst);
            w.chk_file_sys[0]->setChecked(true);
            w.chkT[0]->setChecked(true);
            w.choisirTache(0);
            // Two backups: each says it once.
            for (int run = 1; run <= 2; ++run) {
                SCOPED_TRACE(run);
                QTest::mouseClick(w.cmdCopy, Qt::LeftButton);
                for (int i = 0; i < 10000 && (w.copieEnCours() || w.demarrerParcours); ++i)
                    w.Timer1_Timer();
                QTest::qWait(50);  // the boxes come once the task has ended

                EXPECT_FALSE(w.copieEnCours());
                EXPECT_EQ(w.l_mess->text(), "Tâche 0 terminée avec 2 erreur(s).");
                EXPECT_EQ(QFile(dst + "/a.txt").size(), 5);
                ASSERT_TRUE(Forms::exists<message>());
                message &m = *Forms::find<message>();
                EXPECT_TRUE(m.isVisible());
                EXPECT_EQ(boxes(), QStringList(run, why));
                if (path == backup::summaryPath())
                    EXPECT_EQ(m.RichTextBox1->toPlainText(), QString());
                else
                    EXPECT_TRUE(m.RichTextBox1->toPlainText().startsWith("TACHE 0 : Sauvegarde terminée avec 2 erreur(s)"))
                        << m.RichTextBox1->toPlainText().toStdString();
                // The other journal has its lines.
                if (path == backup::dayJournalPath()) {
                    EXPECT_EQ(backup::readText(ErrorJournal::path()).count("Impossible de copier fichier"), 2 * run);
                }
                if (path == ErrorJournal::path()) {
                    EXPECT_EQ(backup::readText(backup::dayJournalPath()).count("????????? impossible de copier fichier"),
                              2 * run);
                }
                // OK takes the summary file away, never what stands in its place.
                QTest::mouseClick(m.Command1, Qt::LeftButton);
                EXPECT_TRUE(special_files::stillThere(c.kind, path));
            }
        }
    }
}
