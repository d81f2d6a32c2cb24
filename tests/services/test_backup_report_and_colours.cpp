// What the backup window shows: readable task buttons, a stored time that is no
// time, the pace of a copy through the window, and the journals opened as text.
#include "support/FileFixtures.h"
#include "support/TestEnv.h"

#include "common/Forms.h"
#include "platform/Clock.h"
#include "platform/DataRoot.h"
#include "platform/Registry.h"
#include "services/frmBackUp.h"
#include "services/message.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <cmath>

namespace {

// Relative luminance as WCAG defines it, from 0 for black to 1 for white: each sRGB channel is
// made linear before the weighted sum.
double luminance(const QColor &c) {
    auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
}

// WCAG contrast ratio, the same whichever colour comes first. It runs from 1 for equal colours to
// 1.05 / 0.05 = 21 for black on white; the added 0.05 also keeps the divisor above zero.
double contrast(const QColor &a, const QColor &b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace

class BackupViewTest : public CorvaneTest {
protected:
    void SetUp() override {
        CorvaneTest::SetUp();
        // The journal names checked below carry this date, so the clock is fixed before a test
        // opens any form.
        Clock::setFixed(QDateTime(QDate(2026, 12, 14), QTime(10, 0, 0)));
        src = tmp->path() + "/src";
        dst = tmp->path() + "/dst";
        QDir().mkpath(src);
        QDir().mkpath(dst);
    }
    // Left to the tests rather than done in SetUp, so that a test can store settings before it
    // first asks for the window.
    frmBackUp &window() { return Forms::get<frmBackUp>(); }
    QString src, dst;
};

TEST_F(BackupViewTest, EveryTaskButtonCaptionReadsOnItsBackground) {
    frmBackUp &w = window();
    const QColor menu = w.palette().color(QPalette::Button);
    struct Case { int task; bool ticked; bool folders; QColor background; } cases[] = {
        {0, true, true, QColor(0xFF, 0xFF, 0xC0)},   // light yellow
        {1, true, false, QColor(0xC0, 0x00, 0x00)},  // dark red
        {2, false, false, menu},
        {3, false, true, menu},
    };
    for (const Case &c : cases) {
        w.txtSource[size_t(c.task)]->setText(c.folders ? src : tmp->path() + "/absent");
        w.txtDestination[size_t(c.task)]->setText(dst);
        // Setting the opposite state first makes the next call a real change, since Qt emits
        // toggled only when the state differs. The folders are already filled in by then.
        w.chkT[size_t(c.task)]->setChecked(!c.ticked);
        w.chkT[size_t(c.task)]->setChecked(c.ticked);
        const QPalette p = w.chkT[size_t(c.task)]->palette();
        EXPECT_EQ(p.color(QPalette::Button), c.background) << c.task;
        // 4.5 is the WCAG AA minimum for normal text. On the dark red, black text would reach only
        // about 3.2, while white reaches about 6.5.
        EXPECT_GE(contrast(p.color(QPalette::Button), p.color(QPalette::ButtonText)), 4.5) << c.task;
        // A tick alone is not enough: task 1 is ticked but its source folder is absent, so it must
        // not count as active.
        EXPECT_EQ(w.tacheActive(c.task), c.ticked && c.folders) << c.task;
    }
    // The unticked task with wrong folders still looks apart from a sound one.
    EXPECT_NE(w.chkT[2]->palette().color(QPalette::ButtonText), w.chkT[3]->palette().color(QPalette::ButtonText));
}

TEST_F(BackupViewTest, StoredTimeThatIsNoTimeLoadsThePresetWithoutABox) {
    // Must be written before window() is called, because the test is about the value found at
    // loading.
    Registry::write("back_up\\Settings\\Heure", "25:61:00");
    frmBackUp &w = window();
    EXPECT_TRUE(dialogs->shown.empty());
    EXPECT_EQ(w.txtHeure->text(), "12:00:00");
    EXPECT_TRUE(w.heureValide);
    // A time typed wrong still says so.
    w.txtHeure->setText("24:00:00");
    // Setting the text is enough to trigger the check. The list was empty after loading, so this
    // single box comes from the typed time.
    EXPECT_EQ(dialogs->shown.size(), 1u);
    EXPECT_FALSE(w.heureValide);
}

TEST_F(BackupViewTest, AnUnchangedTreeGoesThroughTheWindowInAFewTicks) {
    constexpr int kFolders = 200;
    for (int i = 0; i < kFolders; ++i)
        file_fixtures::put(src + QString("/d%1/f.txt").arg(i), "f", 1700000000);
    frmBackUp &w = window();
    w.txtSource[0]->setText(src);
    w.txtDestination[0]->setText(dst);
    // The first run fills the empty destination; the second meets the same 200 files unchanged.
    for (int run = 0; run < 2; ++run) {
        w.choisirTache(0);
        QTest::mouseClick(w.cmdCopy, Qt::LeftButton);
        int ticks = 0;
        // The test drives the timer handler by hand. The cap of 2000 ticks turns a copy that never
        // ends into a failure instead of a hang.
        while ((w.copieEnCours() || w.demarrerParcours) && ticks < 10 * kFolders) {
            w.Timer1_Timer();
            ++ticks;
        }
        EXPECT_FALSE(w.copieEnCours());
        // Folders follow one another within a tick: far fewer ticks than folders.
        EXPECT_LT(ticks, kFolders / 4) << run;
        EXPECT_EQ(w.walk.nbErreurs, 0);
        // This label adds up over both runs, 200 then 400, whereas the walk's own count of copied
        // files, checked after the loop, is 0 for the unchanged second run.
        EXPECT_EQ(w.labNbreFileCopy->text(), QString::number(kFolders * (run + 1)));
    }
    EXPECT_EQ(w.walk.nbFichiersCopies, 0);
}

TEST_F(BackupViewTest, TheReportOpensTheJournalsInTheTextEditor) {
    // A text editor on the path, as the desktop would have one.
    const QString bin = tmp->path() + "/bin";
    QDir().mkpath(bin);
    const QString editor = bin + "/gnome-text-editor";
    {
        // The inner block closes the file, so the script is written out before its permissions are
        // changed.
        QFile f(editor);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n");
    }
    QFile::setPermissions(editor, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    // Putting the folder in front lets this script win over an editor installed on the machine.
    qputenv("PATH", QFile::encodeName(bin) + ":" + path);

    message &m = Forms::get<message>();
    m.show();
    QTest::mouseClick(m.cmdVoir, Qt::LeftButton);
    // The error journal is created only after the first click, so just the second click can find
    // it; the two clicks together must give three launches.
    writeFile("journal_erreurs_12-14-2026.txt", "x");
    QTest::mouseClick(m.Label3, Qt::LeftButton);
    // PATH belongs to the whole process, so it is restored before the assertion below can leave
    // the test early.
    qputenv("PATH", path);

    ASSERT_EQ(launcher->started.size(), 3u);
    for (const auto &s : launcher->started)
        EXPECT_EQ(s.program, editor);
    EXPECT_EQ(launcher->started[0].args, QStringList{dataPath("journal_12-14-2026.txt")});
    EXPECT_EQ(launcher->started[1].args, QStringList{dataPath("journal_12-14-2026.txt")});
    EXPECT_EQ(launcher->started[2].args, QStringList{dataPath("journal_erreurs_12-14-2026.txt")});
    EXPECT_TRUE(launcher->opened.isEmpty());
}
