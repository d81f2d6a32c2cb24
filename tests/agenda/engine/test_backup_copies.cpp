/*
 * Checks which backup copies of the agenda can be restored, how an outside name becomes one file
 * name, and what the list of copies shows. The tests place files in agenda/sauvegardes under the
 * test's data folder. The verdict on a usable copy also carries its bytes.
 */
#include "agenda/engine/AgendaFixtures.h"
#include "agenda/engine/BackupCopies.h"
#include "support/TestEnv.h"

#include <QDir>

using fixtures::ev;

namespace {
class BackupCopiesTest : public CorvaneTest {};
}  // namespace

TEST_F(BackupCopiesTest, OnlyWholeAgendasWithAValidEventCanComeBack) {
    const QByteArray good = fixtures::file({ev(QDate(2024, 3, 7), "09:05:03", "Bon")});
    // 24:00:00 lies outside the day, so this record has the right size but no valid event.
    const QByteArray bad = fixtures::file({ev(QDate(2024, 3, 7), "24:00:00", "Heure fausse")});
    // A usable copy has a size that is a non-zero multiple of 274 and at least one valid event.
    // "tronque.dat" has 274 + 100 = 374 bytes and fails on size; "mixte.dat" passes although its
    // first record is bad.
    struct Case {
        const char *name;
        QByteArray bytes;  // "<none>": no such file
        bool usable;
        const char *reason;
    } cases[] = {
        {"absent.dat", "<none>", false, "Le fichier absent.dat est introuvable ou illisible."},
        {"vide.dat", QByteArray(), false, "Le fichier vide.dat n'est pas un fichier agenda (0 octets)."},
        {"texte.dat", "Bonjour\r\n", false, "Le fichier texte.dat n'est pas un fichier agenda (9 octets)."},
        {"tronque.dat", good + good.left(100), false, "Le fichier tronque.dat n'est pas un fichier agenda (374 octets)."},
        {"vides.dat", QByteArray(274 * 2, '\0'), false, "Le fichier vides.dat ne contient aucun événement valide."},
        {"faux.dat", bad, false, "Le fichier faux.dat ne contient aucun événement valide."},
        {"mixte.dat", bad + good, true, ""},
        {"bon.dat", good, true, ""},
    };
    for (const Case &c : cases) {
        if (c.bytes != "<none>")
            writeFile(QString("agenda/sauvegardes/") + c.name, c.bytes);
        const auto v = BackupCopies::verifier(BackupCopies::dossier() + "/" + c.name);
        EXPECT_EQ(v.utilisable, c.usable) << c.name;
        EXPECT_EQ(v.raison, QString::fromUtf8(c.reason)) << c.name;
        if (c.usable) {
            EXPECT_EQ(v.octets, c.bytes) << c.name;
        }
    }
    EXPECT_FALSE(BackupCopies::verifier(BackupCopies::dossier()).utilisable);  // a folder is no copy
}

// Slashes, backslashes, colons and line breaks each become an underscore. Dots stay, since ".." is
// plain text once no separator is left around it.
TEST_F(BackupCopiesTest, NamesFromOutsideBecomeOneBareFileName) {
    struct Case {
        const char *in;
        const char *out;
    } cases[] = {
        {"2024-3-7_09'05'03_agenda.dat", "2024-3-7_09'05'03_agenda.dat"},
        {"2024-3-7_09'05'03_", "2024-3-7_09'05'03_"},
        {"2024-3-7_09'05'03_../../etc/passwd", "2024-3-7_09'05'03_.._.._etc_passwd"},
        {"x_..\\..\\a.dat", "x_.._.._a.dat"},
        {"x_C:agenda\n.dat", "x_C_agenda_.dat"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(BackupCopies::nomDeFichierSur(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

// Names compare as text, so October's "2024-10-1" precedes March's "2024-3-7". Subfolders are left
// out too, and an absent folder gives an empty list.
TEST_F(BackupCopiesTest, TheListLeavesHiddenFilesOutInTextOrder) {
    writeFile("agenda/sauvegardes/2024-3-7_09'05'03_agenda.dat", "a");
    writeFile("agenda/sauvegardes/2024-10-1_08'00'00_agenda.dat", "b");
    writeFile("agenda/sauvegardes/.cache", "c");
    QDir().mkpath(dataPath("agenda/sauvegardes/dossier"));
    EXPECT_EQ(BackupCopies::liste(),
              (QStringList{"2024-10-1_08'00'00_agenda.dat", "2024-3-7_09'05'03_agenda.dat"}));
    QDir(dataPath("agenda/sauvegardes")).removeRecursively();
    EXPECT_TRUE(BackupCopies::liste().isEmpty());
}
