// The backup's written trace when one of its files is not a file: the day's
// journal or the summary file tmp_mess.txt made a named pipe, a device, a
// socket, a folder or a link to one. The task still copies and ends, the
// report window still comes; the summary file is refused by a box that names
// it; nothing waits on a pipe nor reads a device without end, and each entry
// stays as it stands. Each case runs in a process of its own with a deadline.
#include "support/FileFixtures.h"
#include "support/SpecialFiles.h"
#include "support/TestEnv.h"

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
        bool reported;  // a box names it (the journals fail silently, as the file utilities' failures do)
    } files[] = {
        {"journal", [] { return backup::dayJournalPath(); }, false},
        {"tmp_mess.txt", [] { return backup::summaryPath(); }, true},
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
            const QString path = file.path();
            ASSERT_TRUE(special_files::make(c.kind, path));

            frmBackUp &w = Forms::get<frmBackUp>();
            w.show();
            w.txtSource[0]->setText(src);
            w.txtDestination[0]->setText(dst);
            w.chkT[0]->setChecked(true);
            w.choisirTache(0);
            QTest::mouseClick(w.cmdCopy, Qt::LeftButton);
            for (int i = 0; i < 10000 && (w.copieEnCours() || w.demarrerParcours); ++i)
                w.Timer1_Timer();
            QTest::qWait(50);  // the report's own box comes once the task has ended

            EXPECT_FALSE(w.copieEnCours());
            EXPECT_EQ(w.l_mess->text(), "Tâche 0 effectuée avec succès.");
            EXPECT_EQ(QFile(dst + "/a.txt").size(), 5);
            ASSERT_TRUE(Forms::exists<message>());
            message &m = *Forms::find<message>();
            EXPECT_TRUE(m.isVisible());
            const QString why = QStringLiteral("Lecture impossible du fichier ") + path + QStringLiteral(" : ")
                                + QString::fromUtf8(c.whatItIs);
            if (file.reported) {
                EXPECT_EQ(boxes(), QStringList{why});
                EXPECT_EQ(m.RichTextBox1->toPlainText(), QString());
            } else {
                EXPECT_EQ(boxes(), QStringList());
                EXPECT_TRUE(m.RichTextBox1->toPlainText().startsWith("TACHE 0 : Sauvegarde terminée avec succès"))
                    << m.RichTextBox1->toPlainText().toStdString();
            }
            // OK takes the summary file away, never what stands in its place.
            QTest::mouseClick(m.Command1, Qt::LeftButton);
            EXPECT_TRUE(special_files::stillThere(c.kind, path));
        }
    }
}
