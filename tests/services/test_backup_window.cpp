/*
 * Drives the backup window as a user would, from filling in its tasks to saving them, copying by
 * hand or on schedule, and reading the report. A copy advances one Timer1 tick at a time; tests
 * usually call that handler themselves, then compare folder trees, journals, labels and recorded
 * dialogs. Time comes from the fixed Clock, so durations and schedule decisions follow from the
 * numbers in the test. Settings pass between two windows through the registry, so a test that
 * depends on stored values or on the hour sets them before it first asks for the window. Dialog
 * answers are likewise queued before the click that opens the box.
 */
#include "support/FileFixtures.h"
#include "support/TestEnv.h"

#include "platform/Clock.h"
#include "platform/Registry.h"
#include "services/frmBackUp.h"
#include "services/frmBackUpAlert.h"
#include "services/message.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QStringDecoder>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

namespace {

using file_fixtures::decode;
using file_fixtures::get;
using file_fixtures::tree;

// The source files are dated in the past unless a test dates them itself.
void put(const QString &path, const QByteArray &bytes, qint64 mtime = 1700000000) {
    // The qualified name matters: a plain put here would find this wrapper again and recurse
    // without end.
    file_fixtures::put(path, bytes, mtime);
}

// A Monday, which the schedule tests count on: box 1 of the weekdays is Monday, one day later is
// an unchosen Tuesday, and seven days later is the next chosen day.
const QDate kLundi(2026, 12, 14);

}  // namespace

class BackupWindowTest : public CorvaneTest {
protected:
    // The base set-up comes first because the two paths are built from its tmp folder.
    void SetUp() override {
        CorvaneTest::SetUp();
        src = tmp->path() + "/src";
        dst = tmp->path() + "/dst";
        // Both folders really exist before a test begins, so a test that needs an invalid folder
        // has to name another one, such as "/absent".
        QDir().mkpath(src);
        QDir().mkpath(dst);
    }
    // Returns the loaded form, or a newly loaded one after an unload. A reference taken before an
    // unload must not be used afterwards.
    frmBackUp &window() { return Forms::get<frmBackUp>(); }
    // Writes the folders before the tick, so that a change of the check box is handled with the
    // final paths in place. When the box already has the wanted state, setChecked signals nothing
    // and the task keeps its earlier activation.
    void setTask(frmBackUp &w, int i, const QString &s, const QString &d, bool ticked = true) {
        w.txtSource[size_t(i)]->setText(s);
        w.txtDestination[size_t(i)]->setText(d);
        w.chkT[size_t(i)]->setChecked(ticked);
    }
    // Drives Timer1 by hand until the copy and any scheduled run are over.
    void tickUntilIdle(frmBackUp &w, int limit = 10000) {
        // Ticks first and tests afterwards, so at least one tick is made. The two flags beside
        // copieEnCours cover a start that is still pending, which keeps the loop going from one
        // task of a scheduled run to the next. The loop never moves the clock.
        for (int i = 0; i < limit; ++i) {
            w.Timer1_Timer();
            if (!w.copieEnCours() && !w.demarrerParcours && !w.lancerTacheSuivante)
                return;
        }
        // FAIL leaves this helper only; the calling test carries on, so its later expectations may
        // fail as well.
        FAIL() << "the copy never ended";
    }
    // The file name carries the date as month-day-year: kLundi gives journal_12-14-2026.txt. A run
    // that crosses midnight therefore has to be looked up under two dates.
    QString journal(const QDate &d = kLundi) const {
        return decode(readFile(QString("journal_%1.txt").arg(d.toString("MM-dd-yyyy"))));
    }
    // This file gathers one summary per finished task until the report's OK button deletes it, so
    // it can hold several runs of one test.
    QString summaries() const { return decode(readFile("tmp_mess.txt")); }

    QString src;
    QString dst;
};

// Nothing has been stored yet, so loading has to fall back on its defaults. The clock is fixed
// before the window is loaded because the weekday label depends on it.
TEST_F(BackupWindowTest, FirstStartShowsDefaults) {
    Clock::setFixed(QDateTime(kLundi, QTime(9, 0, 0)));
    frmBackUp &w = window();
    EXPECT_EQ(w.windowTitle(), "back_up");
    EXPECT_EQ(w.cmbTache->count(), 30);
    EXPECT_EQ(w.cmbTache->itemText(7), "Tache 7");
    // Tasks are numbered 0 to 29, and with no stored choice the last one is selected.
    EXPECT_EQ(w.cmbTache->currentIndex(), 29);
    EXPECT_EQ(w.tacheCourante, 29);
    EXPECT_FALSE(w.f_fich[29]->isHidden());
    EXPECT_TRUE(w.f_fich[0]->isHidden());
    EXPECT_EQ(w.f_fich[29]->title(), "Choix des Dossiers pour la TACHE 29");
    EXPECT_EQ(w.cmdCopy->text(), "DEMARRER Tache 29");
    EXPECT_EQ(w.txtHeure->text(), "12:00:00");
    EXPECT_TRUE(w.heureValide);
    EXPECT_EQ(w.Slider1->value(), 2);
    EXPECT_TRUE(w.ChkTilde->isChecked());
    EXPECT_TRUE(w.chkShow->isChecked());
    EXPECT_EQ(w.jourSem1->text(), "Nous sommes lundi.");
    for (int i = 0; i < 30; ++i) {
        EXPECT_FALSE(w.chkT[size_t(i)]->isChecked());
        EXPECT_EQ(w.chkT[size_t(i)]->toolTip(), "Désactivée");
        EXPECT_TRUE(w.chk_dir_hid[size_t(i)]->isChecked() && w.chk_file_sys[size_t(i)]->isChecked());
        EXPECT_EQ(w.maxProgress[size_t(i)], 10);
        // A negative time marks a task that has never been timed; the elapsed-time label then says
        // "inconnu" instead of an estimate.
        EXPECT_EQ(w.maxTime[size_t(i)], -1.0f);
    }
    EXPECT_EQ(w.txtSource[3]->toolTip(), "Choisissez le répertoire Source pour la tâche 3");
    for (QCheckBox *j : w.jour)
        EXPECT_FALSE(j->isChecked());
    EXPECT_TRUE(w.isHidden());
    // The timer already runs while the window is hidden, since the schedule has to be watched
    // without anyone opening it.
    EXPECT_TRUE(w.Timer1->isActive());
}

// Makes a full round trip through the registry: fill in, save, unload, load again, compare. Ticks
// follow multiples of 3 and hidden-file boxes multiples of 2, so values stored under the wrong
// task or key would not match.
TEST_F(BackupWindowTest, ValiderSavesThirtyTasksAndReloadBringsThemBack) {
    frmBackUp &w = window();
    w.show();
    for (int i = 0; i < 30; ++i) {
        // The folders must exist, because the reloaded tasks are later expected to be active
        // exactly where they are ticked.
        QDir().mkpath(src + QString("/t%1").arg(i));
        QDir().mkpath(dst + QString("/t%1").arg(i));
        setTask(w, i, src + QString("/t%1").arg(i), dst + QString("/t%1").arg(i), i % 3 == 0);
        w.chk_file_hid[size_t(i)]->setChecked(i % 2 == 0);
    }
    w.jour[1]->setChecked(true);
    w.jour[6]->setChecked(true);
    w.Slider1->setValue(40);
    w.ChkTilde->setChecked(false);
    w.choisirTache(12);
    // Clearing and then typing sends the text key by key, so the field goes through incomplete
    // times and stops at four characters.
    w.txtHeure->clear();
    QTest::keyClicks(w.txtHeure, "9:00");
    EXPECT_FALSE(w.heureValide);  // only an eight-character time runs
    QTest::mouseClick(w.cmdValid, Qt::LeftButton);
    EXPECT_TRUE(w.isHidden());
    // Saving completes the short time, "9:00" becoming "09:00:00", and the completed form is what
    // reaches the registry.
    EXPECT_EQ(w.txtHeure->text(), "09:00:00");
    EXPECT_TRUE(w.heureValide);
    EXPECT_EQ(Registry::read("back_up\\Settings\\Heure"), "09:00:00");
    EXPECT_EQ(Registry::read("back_up\\Settings7\\SourceText"), src + "/t7");
    // Task 9 tells the two patterns apart: 9 is a multiple of 3, so it is ticked, but it is odd,
    // so its hidden-file box is off.
    EXPECT_EQ(Registry::read("back_up\\Settings9\\chkTacheActive"), "1");
    EXPECT_EQ(Registry::read("back_up\\Settings9\\chkFileHide"), "0");
    EXPECT_EQ(Registry::read("back_up\\Settings\\TacheEnCours"), "12");
    EXPECT_EQ(Registry::read("back_up\\Settings\\Vitesse"), "40");
    EXPECT_EQ(Registry::read("back_up\\Settings\\jour6"), "1");

    // The form is deleted through a posted event, which is flushed by hand so that the next call
    // has to build a new window from the registry. From here on w is dangling.
    Forms::unload<frmBackUp>();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    frmBackUp &r = window();
    for (int i = 0; i < 30; ++i) {
        EXPECT_EQ(r.txtSource[size_t(i)]->text(), src + QString("/t%1").arg(i));
        EXPECT_EQ(r.txtDestination[size_t(i)]->text(), dst + QString("/t%1").arg(i));
        EXPECT_EQ(r.chkT[size_t(i)]->isChecked(), i % 3 == 0);
        EXPECT_EQ(r.tacheActive(i), i % 3 == 0);
        EXPECT_EQ(r.chk_file_hid[size_t(i)]->isChecked(), i % 2 == 0);
    }
    EXPECT_EQ(r.cmbTache->currentIndex(), 12);
    EXPECT_EQ(r.txtHeure->text(), "09:00:00");
    EXPECT_TRUE(r.jour[1]->isChecked() && r.jour[6]->isChecked() && !r.jour[0]->isChecked());
    EXPECT_EQ(r.Slider1->value(), 40);
    EXPECT_FALSE(r.ChkTilde->isChecked());
}

// The check mark and the active state are separate: a ticked task with a missing folder keeps its
// tick, while its tooltip and colours show that it will not run.
TEST_F(BackupWindowTest, InvalidFoldersTurnTheTaskRedAndInactiveUntilTheNextLoad) {
    frmBackUp &w = window();
    setTask(w, 4, tmp->path() + "/absent", dst, true);
    EXPECT_TRUE(w.chkT[4]->isChecked());
    EXPECT_EQ(w.chkT[4]->toolTip(), "Désactivée");
    EXPECT_EQ(w.chkT[4]->palette().color(QPalette::Button), QColor(0xC0, 0, 0));
    EXPECT_EQ(w.txtSource[4]->palette().color(QPalette::Base), QColor(0xFF, 0xC0, 0x80));
    setTask(w, 5, src, dst, true);
    EXPECT_EQ(w.chkT[5]->toolTip(), "Activée");
    EXPECT_EQ(w.chkT[5]->palette().color(QPalette::Button), QColor(0xFF, 0xFF, 0xC0));
    // Cancelling the folder chooser empties the box.
    w.choisirTache(5);
    dialogs->answerCancel();
    QTest::mouseClick(w.CmdSource[5], Qt::LeftButton);
    EXPECT_EQ(w.txtSource[5]->text(), "");
    EXPECT_EQ(w.chkT[5]->toolTip(), "Désactivée");
    dialogs->answerText(src);
    // The answer was queued beforehand because the click does not return until the chooser has
    // closed.
    QTest::mouseClick(w.CmdSource[5], Qt::LeftButton);
    EXPECT_EQ(w.txtSource[5]->text(), src);
    EXPECT_EQ(dialogs->last()->caption, "Choisissez le répertoire SOURCE");
    dialogs->answerText(dst);
    QTest::mouseClick(w.CmdDestination[5], Qt::LeftButton);
    EXPECT_EQ(dialogs->last()->caption, "Choisissez le répertoire DESTINATION de la sauvegarde");
    EXPECT_EQ(w.chkT[5]->toolTip(), "Désactivée");  // the folder check alone does not reactivate
    // The box is still ticked, so the first click unticks it and the second ticks it again. That
    // last change is what makes the task active now that both folders are valid.
    QTest::mouseClick(w.chkT[5], Qt::LeftButton);
    QTest::mouseClick(w.chkT[5], Qt::LeftButton);
    EXPECT_EQ(w.chkT[5]->toolTip(), "Activée");

    // Task 4 still names a missing source, and saving accepts it, which lets the reloaded window
    // be checked for that same task.
    QTest::mouseClick(w.cmdValid, Qt::LeftButton);
    Forms::unload<frmBackUp>();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    frmBackUp &r = window();
    EXPECT_EQ(r.chkT[4]->toolTip(), "Activée");  // rebuilt from the check mark
    EXPECT_EQ(r.chkT[4]->palette().color(QPalette::Button), QColor(0xC0, 0, 0));
}

namespace {
// Contrast ratio between two colours as screens show them (1 to 21).
double contrastRatio(const QColor &a, const QColor &b) {
    // Relative luminance: each channel is first converted from its stored sRGB value to linear
    // light, then the three are weighted by how bright they look, green counting most.
    const auto lum = [](const QColor &c) {
        const auto f = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * f(c.redF()) + 0.7152 * f(c.greenF()) + 0.0722 * f(c.blueF());
    };
    const double la = lum(a), lb = lum(b);
    // The lighter colour is always on top, so the order of the arguments does not matter. Black
    // against white gives (1 + 0.05) / (0 + 0.05) = 21, and two equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
}  // namespace

// No single text colour would do for both special backgrounds: black on the dark red reaches only
// about 3.2, and white on the pale yellow about 1.03. The caption colour has to follow the state.
TEST_F(BackupWindowTest, EveryTaskCaptionReadsOnItsColour) {
    frmBackUp &w = window();
    const QString absent = tmp->path() + "/absent";
    struct Case {
        const char *what;
        QString source;
        bool ticked;
        QColor background;  // the colour the task shows in that state
    } cases[] = {
        {"ticked, folders valid", src, true, QColor(0xFF, 0xFF, 0xC0)},
        {"ticked, folders invalid", absent, true, QColor(0xC0, 0, 0)},
        {"unticked, folders invalid", absent, false, w.palette().color(QPalette::Button)},
        {"unticked, folders valid", src, false, w.palette().color(QPalette::Button)},
    };
    int i = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Sets the opposite tick first, so the second call really changes the box and its handler
        // runs. A fresh box is already unticked, and unticking it again would signal nothing.
        setTask(w, i, c.source, dst, !c.ticked);
        setTask(w, i, c.source, dst, c.ticked);
        const QPalette p = w.chkT[size_t(i)]->palette();
        EXPECT_EQ(p.color(QPalette::Button), c.background);
        // 4.5 is the usual accessibility minimum for text of normal size.
        EXPECT_GE(contrastRatio(p.color(QPalette::ButtonText), p.color(QPalette::Button)), 4.5)
            << p.color(QPalette::ButtonText).name().toStdString() << " on " << p.color(QPalette::Button).name().toStdString();
        ++i;
    }
}

TEST_F(BackupWindowTest, DestinationInsideSourceIsRefusedAtValider) {
    frmBackUp &w = window();
    w.show();
    // The inner folder exists, so the refusal can only come from the nesting and not from a
    // missing destination.
    QDir().mkpath(src + "/copie");
    setTask(w, 2, src, src + "/copie", true);
    EXPECT_EQ(w.chkT[2]->toolTip(), "Désactivée");
    // Another task is shown before saving; otherwise finding task 2 on display afterwards would
    // prove nothing.
    w.choisirTache(0);
    QTest::mouseClick(w.cmdValid, Qt::LeftButton);
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->shown[0].text,
              "Tâche 2 : le répertoire DESTINATION ne doit pas se trouver dans le répertoire SOURCE, ni le "
              "répertoire SOURCE dans la DESTINATION.");
    EXPECT_FALSE(w.isHidden());
    EXPECT_EQ(w.tacheCourante, 2);  // the task at fault is shown
    // The refusal comes before anything of the task is written, so a rejected save leaves no trace
    // of it in the registry.
    EXPECT_FALSE(Registry::exists("back_up\\Settings2\\SourceText"));
    // The reverse too, and at a start by hand.
    setTask(w, 2, src + "/copie", src, true);
    dialogs->clear();
    // Task 2 is the current one since the refusal brought it forward, so this button starts that
    // task.
    QTest::mouseClick(w.cmdCopy, Qt::LeftButton);
    EXPECT_EQ(dialogs->shown.size(), 1u);
    EXPECT_FALSE(w.copieEnCours());
    // This folder would appear if the source were copied into its own subfolder, the case that
    // could feed on its own output.
    EXPECT_FALSE(QFileInfo::exists(src + "/copie/copie"));
}

TEST_F(BackupWindowTest, InvalidTimeStopsValider) {
    frmBackUp &w = window();
    w.show();
    w.txtHeure->setText("25:00:00");  // eight characters: the check speaks at once
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->shown[0].caption, "Format de l'Heure");
    EXPECT_FALSE(w.heureValide);
    // Saving checks the time once more, hence a second box, and stops with the window still open
    // and no time stored.
    QTest::mouseClick(w.cmdValid, Qt::LeftButton);
    EXPECT_EQ(dialogs->shown.size(), 2u);
    EXPECT_FALSE(w.isHidden());
    EXPECT_FALSE(Registry::exists("back_up\\Settings\\Heure"));
}

TEST_F(BackupWindowTest, TaskStartedByHandCopiesTheTreeAndReports) {
    Clock::setFixed(QDateTime(kLundi, QTime(10, 0, 0)));
    // The tree holds four files in three subfolders (.cache, docs and docs/2024). The counts in
    // the journal and in the report come from these numbers.
    put(src + "/a.txt", "alpha");
    // The explicit length is needed because the data starts with a zero byte, at which a C string
    // would end.
    put(src + "/.cache/h.bin", QByteArray("\0\1\2", 3));
    put(src + "/docs/2024/rapport.doc", "v1");
    put(src + "/docs/.secret", "s");
    frmBackUp &w = window();
    w.show();
    setTask(w, 0, src, dst, true);
    w.choisirTache(0);
    QTest::mouseClick(w.cmdCopy, Qt::LeftButton);
    // The click only prepares the copy; the ticks below do the work, which leaves time to check
    // the locked controls.
    EXPECT_TRUE(w.copieEnCours());
    // Timer1 is sped up for the length of a copy; once the copy is over its interval returns to
    // 1000.
    EXPECT_EQ(w.Timer1->interval(), 2);
    EXPECT_FALSE(w.cmdQuit->isEnabled());
    EXPECT_FALSE(w.cmdValid->isEnabled());
    EXPECT_FALSE(w.chkT[7]->isEnabled());
    EXPECT_FALSE(w.cmdPause->isHidden());
    EXPECT_EQ(w.Label9->text(), "Tache en cours 0 /  une seule tâche");
    // Hovering other tasks during the copy changes what is shown, never what is copied.
    w.choisirTache(9);
    tickUntilIdle(w);
    EXPECT_EQ(tree(dst), tree(src));
    EXPECT_TRUE(w.cmdQuit->isEnabled());
    EXPECT_TRUE(w.cmdPause->isHidden());
    EXPECT_EQ(w.l_mess->text(), "Tâche 0 effectuée avec succès.");
    EXPECT_EQ(w.maxProgress[0], 5);  // four files, each examined once, plus one
    // The clock stood still, so the run took 0 seconds. Zero is already a real measurement, unlike
    // the initial -1.
    EXPECT_GE(w.maxTime[0], 0.0f);

    // Only the start and the end of the journal are compared, as the order in which the files are
    // visited is not part of the expectation. Lines in the file end in CR LF.
    const QString j = journal();
    EXPECT_TRUE(j.startsWith(QString(67, '*') + "\r\nJournal de la sauvegarde tache 0 du 12-14-2026 à 10:00:00\r\n"
                             "Répertoire source      " + src + "\r\nRépertoire destination " + dst + "\r\n"
                             + QString(67, '*') + "\r\n"));
    EXPECT_TRUE(j.endsWith(QString(67, '*') + "\r\nTACHE 0 : Sauvegarde terminée avec succès en 0 min 0s\r\n"
                           "3 dossier(s) créé(s) dans l'archive\r\n4 fichier(s) copié(s)\r\n0 fichier(s) bak créé(s)\r\n"
                           "Terminé à 10:00:00\r\n" + QString(67, '*') + "\r\n"));
    // The report shows the summary.
    message *m = Forms::find<message>();
    // Stops the test here if the report is absent, since the pointer is used right after.
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->isVisible());
    EXPECT_EQ(m->windowTitle(), " Informations sur la sauvegarde effectuée :");
    EXPECT_EQ(m->RichTextBox1->toPlainText(),
              "TACHE 0 : Sauvegarde terminée avec succès en 0 min 0s\n3 dossier(s) créé(s) dans l'archive\n"
              "4 fichier(s) copié(s)\n0 fichier(s) bak créé(s)\nTerminé à 10:00:00\n");
    EXPECT_EQ(m->Label3->text(), ".../back_up/journal_12-14-2026.txt");

    // The report closed by its title bar keeps the summary; the next task adds its own.
    m->close();
    // Removes the closed report for good, so the later search finds the one opened by the second
    // run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // New content with a date 900 seconds later makes this the one file the second run has to copy
    // again.
    put(src + "/docs/2024/rapport.doc", "v2", 1700000900);
    Clock::advance(125);
    w.choisirTache(0);
    QTest::mouseClick(w.cmdCopy, Qt::LeftButton);
    EXPECT_TRUE(w.copieEnCours());
    // Only this second advance falls within the run: 125 seconds, reported as 2 min 5s. The one
    // before the click must not be counted.
    Clock::advance(125);
    tickUntilIdle(w);
    EXPECT_EQ(get(dst + "/docs/2024/rapport.doc"), "v2");
    // The previous version is kept beside the new one under a _bak0 name, so an update does not
    // lose the old content.
    EXPECT_EQ(get(dst + "/docs/2024/rapport_bak0.doc"), "v1");
    EXPECT_TRUE(journal().contains("copié fichier bak " + dst + "/docs/2024/rapport_bak0.doc\r\n"));
    EXPECT_TRUE(journal().contains("TACHE 0 : Sauvegarde terminée avec succès en 2 min 5s\r\n"));
    EXPECT_FLOAT_EQ(w.maxTime[0], 125.0f);
    m = Forms::find<message>();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->RichTextBox1->toPlainText().count("TACHE 0"), 2);
    EXPECT_TRUE(m->RichTextBox1->toPlainText().contains("1 fichier(s) bak créé(s)"));

    // The link opens the journals of the day of the click; OK deletes the summaries.
    Clock::advance(86400);
    QTest::mouseClick(m->Label3, Qt::LeftButton);
    // The label still shows the 14th, but a day has passed, so the file opened is that of the
    // 15th.
    EXPECT_EQ(launcher->opened, QStringList{dataPath("journal_12-15-2026.txt")});
    writeFile("journal_erreurs_12-15-2026.txt", "x");
    QTest::mouseClick(m->cmdVoir, Qt::LeftButton);
    // The link opened one file and this button two more, the error journal last.
    EXPECT_EQ(launcher->opened.size(), 3);
    EXPECT_EQ(launcher->opened.last(), dataPath("journal_erreurs_12-15-2026.txt"));
    QTest::mouseClick(m->Command1, Qt::LeftButton);
    EXPECT_FALSE(QFile::exists(dataPath("tmp_mess.txt")));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Forms::find<message>(), nullptr);
}

// Three kinds of failure run one after the other as tasks 0 to 2. Each must end by itself, count
// its errors and keep the word "succès" out of every message.
TEST_F(BackupWindowTest, FailuresGiveAnErrorSummaryNeverSuccess) {
    Clock::setFixed(QDateTime(kLundi, QTime(10, 0, 0)));
    put(src + "/ok.txt", "ok");
    // A named pipe with no writer would normally block whoever opens it for reading, so the copy
    // has to report it instead of waiting on it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(src + "/tube").constData(), 0644), 0);
    QDir().mkpath(tmp->path() + "/court");
    // Builds a path of 255 characters whatever the temporary folder: with 20 characters there, 20
    // + 7 + (250 - 27 + 5) = 255. The folder itself can be created, but the 21-character file name
    // below and its separator bring the total to 277.
    const QString longDst = tmp->path() + "/court/" + QString(250, 'L').left(250 - (tmp->path().size() + 7) + 5);
    QDir().mkpath(longDst);
    put(src + "/un_nom_de_fichier.txt", "x");
    struct Case { QString source, destination; } cases[] = {
        {tmp->path() + "/absent", dst},  // a source on a missing folder
        {src, dst},                      // a pipe that cannot be read
        {src, longDst},                  // paths too long
    };
    frmBackUp &w = window();
    w.show();
    int i = 0;
    for (const Case &c : cases) {
        setTask(w, i, c.source, c.destination, true);
        w.choisirTache(i);
        QTest::mouseClick(w.cmdCopy, Qt::LeftButton);
        tickUntilIdle(w);
        EXPECT_TRUE(w.l_mess->text().startsWith(QString("Tâche %1 terminée avec ").arg(i))) << w.l_mess->text().toStdString();
        EXPECT_FALSE(w.l_mess->text().contains("succès"));
        ++i;
    }
    // The three summaries are read together, because the report was never confirmed with OK and
    // the file kept growing.
    const QString s = summaries();
    EXPECT_FALSE(s.contains("succès")) << s.toStdString();
    EXPECT_TRUE(s.contains("TACHE 0 : Sauvegarde terminée avec 1 erreur(s) en 0 min 0s\r\n"));
    EXPECT_TRUE(s.contains("TACHE 1 : Sauvegarde terminée avec 1 erreur(s)"));
    EXPECT_TRUE(s.contains("TACHE 2 : Sauvegarde terminée avec "));
    // The pipe costs one error but does not stop its task: the ordinary file beside it is still
    // copied.
    EXPECT_EQ(get(dst + "/ok.txt"), "ok");
    EXPECT_EQ(dialogs->shown.size(), 0u);  // no box, and the program goes on
}

// The task is left unticked on purpose: a start by hand looks at the folders, not at the tick. A
// source that is filled in but missing is not refused here; it goes on to an error summary, as the
// failure test shows.
TEST_F(BackupWindowTest, EmptySourceOrBadDestinationRefusedAtAStartByHand) {
    frmBackUp &w = window();
    // An ordinary file, to show that a destination which exists but is not a folder is refused
    // too.
    put(tmp->path() + "/unfichier", "f");
    struct Case { QString source, destination, text; } cases[] = {
        {"", dst, "Choisissez d'abord un répertoire SOURCE !"},
        {src, "", "Choisissez un répertoire DESTINATION de sauvegarde valide"},
        {src, tmp->path() + "/unfichier", "Choisissez un répertoire DESTINATION de sauvegarde valide"},
    };
    for (const Case &c : cases) {
        dialogs->clear();
        setTask(w, 1, c.source, c.destination, false);
        w.choisirTache(1);
        QTest::mouseClick(w.cmdCopy, Qt::LeftButton);
        ASSERT_EQ(dialogs->shown.size(), 1u);
        EXPECT_EQ(dialogs->shown[0].text, c.text);
        EXPECT_EQ(dialogs->shown[0].caption, "Corvane");
        EXPECT_FALSE(w.copieEnCours());
    }
}

// Follows one window through a week: countdown, run, silence for the rest of the day and on an
// unchosen day, then a new countdown and run the next Monday. Each step depends on the state left
// by the one before.
TEST_F(BackupWindowTest, ScheduledRunCountsDownThenRunsOnEachChosenWeekday) {
    Clock::setFixed(QDateTime(kLundi, QTime(11, 30, 0)));
    put(src + "/a.txt", "a");
    QDir().mkpath(dst + "/2");
    QDir().mkpath(dst + "/5");
    frmBackUp &w = window();
    setTask(w, 2, src, dst + "/2", true);
    setTask(w, 5, src, dst + "/5", true);
    w.jour[1]->setChecked(true);  // Mondays
    // A task outside the run is chosen, so its return to view at the end can be noticed.
    w.choisirTache(7);
    w.maxTime[2] = 10;
    w.maxTime[5] = 20;
    w.maxTime[6] = 99;  // inactive: not in the estimate

    w.Timer1_Timer();
    frmBackUpAlert *alerte = Forms::find<frmBackUpAlert>();
    ASSERT_NE(alerte, nullptr);
    EXPECT_TRUE(alerte->isVisible());
    EXPECT_EQ(alerte->LabInitTime->text(), "12:00:00");
    EXPECT_EQ(alerte->Label1->text(), "Déclenchement des\nsauvegardes dans :");
    Clock::advance(1);
    alerte->Timer1_Timer();
    // One second after 11:30:00, the time left to 12:00:00 is 29:59.
    EXPECT_EQ(alerte->labTempsReste->text(), "29:59");
    EXPECT_EQ(alerte->windowTitle(), "29:59 BackUp ");
    w.Timer1_Timer();  // shown once only
    EXPECT_EQ(Forms::find<frmBackUpAlert>(), alerte);
    EXPECT_FALSE(w.sauvegardeDeclenchee);

    Clock::setFixed(QDateTime(kLundi, QTime(12, 0, 0)));
    alerte->Timer1_Timer();
    // At the exact time the countdown shows zero but is still open; it closes on its own tick one
    // second later.
    EXPECT_EQ(alerte->labTempsReste->text(), "00:00");
    w.Timer1_Timer();
    EXPECT_TRUE(w.sauvegardeProgrammee);
    EXPECT_TRUE(w.isVisible());  // "Montrer cette fenêtre"
    EXPECT_FALSE(w.Label10->isHidden());
    // The estimate adds the last times of the ticked tasks: 10 + 20 = 30, leaving out the 99 of
    // task 6.
    EXPECT_DOUBLE_EQ(w.dureeEstimee, 30.0);
    Clock::advance(1);
    alerte->Timer1_Timer();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Forms::find<frmBackUpAlert>(), nullptr);  // closed after the time

    w.Timer1_Timer();  // task 2 starts (0 and 1 are inactive)
    EXPECT_EQ(w.tacheCopiee, 2);
    EXPECT_EQ(w.Label9->text(), "Tache en cours 2 / 29 (2 tâche(s) à accomplir");
    // One call covers both tasks, since the helper does not stop while a next one is waiting to
    // start.
    tickUntilIdle(w);
    EXPECT_EQ(get(dst + "/2/a.txt"), "a");
    EXPECT_EQ(get(dst + "/5/a.txt"), "a");
    EXPECT_FALSE(w.sauvegardeProgrammee);
    EXPECT_TRUE(w.Label10->isHidden());
    EXPECT_EQ(w.tacheCourante, 7);  // the chosen task is shown again
    EXPECT_FALSE(w.f_fich[7]->isHidden());
    const QString s = summaries();
    EXPECT_TRUE(s.contains("TACHE 2 : Sauvegarde terminée avec succès") && s.contains("TACHE 5 : Sauvegarde terminée avec succès"));
    EXPECT_EQ(s.count("TACHE"), 2);

    // The same day: no second run.
    Clock::setFixed(QDateTime(kLundi, QTime(15, 0, 0)));
    w.Timer1_Timer();
    EXPECT_FALSE(w.sauvegardeProgrammee);
    // Tuesday is not chosen: nothing.
    Clock::setFixed(QDateTime(kLundi.addDays(1), QTime(11, 30, 0)));
    w.Timer1_Timer();
    // Five seconds past the time, when a tick would start the run if Tuesday were chosen.
    Clock::setFixed(QDateTime(kLundi.addDays(1), QTime(12, 0, 5)));
    w.Timer1_Timer();
    EXPECT_EQ(Forms::find<frmBackUpAlert>(), nullptr);
    EXPECT_FALSE(w.sauvegardeProgrammee);
    // The next Monday, with the program still running: countdown, then the run.
    put(src + "/b.txt", "b");
    Clock::setFixed(QDateTime(kLundi.addDays(7), QTime(11, 0, 0)));
    w.Timer1_Timer();
    ASSERT_NE(Forms::find<frmBackUpAlert>(), nullptr);
    // The clock jumps over 12:00:00 itself, so the run must start at or after the time and not
    // only on the exact second.
    Clock::setFixed(QDateTime(kLundi.addDays(7), QTime(12, 0, 1)));
    w.Timer1_Timer();
    EXPECT_TRUE(w.sauvegardeProgrammee);
    tickUntilIdle(w);
    EXPECT_EQ(get(dst + "/5/b.txt"), "b");
    EXPECT_TRUE(journal(kLundi.addDays(7)).contains("TACHE 5 : Sauvegarde terminée avec succès"));
}

TEST_F(BackupWindowTest, StartAfterTheTimeRunsAtOnceWithoutCountdown) {
    Clock::setFixed(QDateTime(kLundi, QTime(12, 10, 0)));
    // These values are written before the window is asked for, because loading is when they are
    // read.
    Registry::write("back_up\\Settings\\jour1", "1");
    Registry::write("back_up\\Settings\\chkMontrer", "0");
    frmBackUp &w = window();
    // It is already 12:10 and the default time is 12:00:00, so the first tick goes straight to the
    // run, and the window stays hidden because chkMontrer is off.
    w.Timer1_Timer();
    EXPECT_EQ(Forms::find<frmBackUpAlert>(), nullptr);
    EXPECT_TRUE(w.sauvegardeDeclenchee);
    EXPECT_TRUE(w.isHidden());
    tickUntilIdle(w);  // no active task: the run ends at once
    EXPECT_FALSE(w.sauvegardeProgrammee);
    // A new time typed re-arms the same day; one already past runs at the next tick.
    w.txtHeure->setText("12:05:00");
    w.Timer1_Timer();
    EXPECT_TRUE(w.sauvegardeDeclenchee);
}

// Answers No and then Yes with the same unsaved edit: the first must leave the window in place,
// the second must drop it without writing the edit.
TEST_F(BackupWindowTest, QuitterAsksThenUnloadsWithoutSaving) {
    frmBackUp &w = window();
    w.show();
    w.txtSource[0]->setText("/changé");
    dialogs->answer(Msg::No);
    QTest::mouseClick(w.cmdQuit, Qt::LeftButton);
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->shown[0].caption, "Back Up");
    EXPECT_EQ(dialogs->shown[0].text, "Cette fenêtre va être désactivée\nLes changement ne seront pas enregistrés.\n\n"
                                      "Etes-vous sûr(e) de vouloir quitter ?");
    // The second button, No, is the default, so pressing Enter by reflex does not lose the
    // changes.
    EXPECT_EQ(dialogs->shown[0].style, Msg::YesNo | Msg::Question | Msg::DefaultButton2);
    EXPECT_NE(Forms::find<frmBackUp>(), nullptr);
    dialogs->answer(Msg::Yes);
    QTest::mouseClick(w.cmdQuit, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Forms::find<frmBackUp>(), nullptr);
    EXPECT_FALSE(Registry::exists("back_up\\Settings0\\SourceText"));
    // The menu shows it again, loaded afresh from the registry.
    frmBackUp &r = window();
    r.show();
    EXPECT_EQ(r.txtSource[0]->text(), "");
    EXPECT_TRUE(r.Timer1->isActive());
}

TEST_F(BackupWindowTest, PauseHoldsTheWalk) {
    for (int i = 0; i < 5; ++i)
        put(src + QString("/d%1/f.txt").arg(i), "f");
    frmBackUp &w = window();
    w.show();
    setTask(w, 0, src, dst, true);
    w.choisirTache(0);
    QTest::mouseClick(w.cmdCopy, Qt::LeftButton);
    w.Timer1_Timer();  // the roots
    // Taken after the roots are handled, so any later progress of the walk would raise this sum.
    const qint32 avant = w.walk.nbFichiersCopies + w.walk.nbDossiersCrees;
    int pendant = -1;
    // The hook runs while the pause box is open, and its five ticks would normally move the copy
    // forward. Starting pendant at -1 makes the test fail if the box never appears.
    dialogs->onShow = [&](const ShownDialog &d) {
        EXPECT_EQ(d.text, "Cliquez sur OK pour Reprendre");
        EXPECT_EQ(d.caption, "Back Up");
        for (int i = 0; i < 5; ++i)
            w.Timer1_Timer();
        pendant = w.walk.nbFichiersCopies + w.walk.nbDossiersCrees;
    };
    QTest::mouseClick(w.cmdPause, Qt::LeftButton);
    EXPECT_EQ(pendant, avant);
    // The hook refers to local variables by reference, so it is removed as soon as the box is done
    // with.
    dialogs->onShow = nullptr;
    tickUntilIdle(w);
    EXPECT_EQ(tree(dst), tree(src));
}

// The window opens on its default time of 12:00:00. At 10:59:59 there are 3601 seconds left and no
// countdown; at 11:00:00 there are exactly 3600 and it appears.
TEST_F(BackupWindowTest, CountdownAppearsOneHourAhead) {
    struct Case { QTime now; bool countdown; } cases[] = {
        {QTime(10, 59, 59), false},
        {QTime(11, 0, 0), true},
        {QTime(11, 59, 59), true},
    };
    Registry::write("back_up\\Settings\\jour1", "1");
    for (const Case &c : cases) {
        Clock::setFixed(QDateTime(kLundi, c.now));
        frmBackUp &w = window();
        w.Timer1_Timer();
        EXPECT_EQ(Forms::find<frmBackUpAlert>() != nullptr, c.countdown) << c.now.toString().toStdString();
        EXPECT_FALSE(w.sauvegardeDeclenchee);
        // Both windows go before the next case; otherwise a countdown left open would be found
        // again and hide a wrong result.
        Forms::unloadAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// tacheCourante is the task on display and tacheChoisie the one picked. Hovering moves only the
// first, and moving the mouse over the frame around the boxes brings it back to the second.
TEST_F(BackupWindowTest, HoveringShowsATaskWithoutChangingTheChosenOne) {
    frmBackUp &w = window();
    w.show();
    w.choisirTache(4);
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(w.chkT[11], &enter);
    EXPECT_EQ(w.tacheCourante, 11);
    EXPECT_FALSE(w.f_fich[11]->isHidden());
    EXPECT_EQ(w.tacheChoisie, 4);
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w.Frame2, &move);
    EXPECT_EQ(w.tacheCourante, 4);
    EXPECT_TRUE(w.f_fich[11]->isHidden());
}

TEST_F(BackupWindowTest, RealTimersCarryACopyToItsEnd) {
    // Six files of different sizes spread over two branches, d0 and d1, so a file that is mixed up
    // or cut short changes the comparison.
    for (int i = 0; i < 6; ++i)
        put(src + QString("/d%1/e%2/f.txt").arg(i % 2).arg(i), QByteArray(1000 + i, 'x'));
    frmBackUp &w = window();
    w.show();
    setTask(w, 3, src + "/", dst, true);
    w.choisirTache(3);
    w.Slider1->setValue(1);
    QTest::mouseClick(w.cmdCopy, Qt::LeftButton);
    // The only copy here that is not ticked by hand: real events drive Timer1, and the limit keeps
    // a stuck copy from hanging the test.
    EXPECT_TRUE(waitFor([&] { return !w.copieEnCours() && !w.demarrerParcours; }, 10000));
    EXPECT_EQ(tree(dst), tree(src));
    EXPECT_EQ(w.txtSource[3]->text(), src);  // the root lost its trailing separator in the box
    EXPECT_EQ(w.Timer1->interval(), 1000);
    EXPECT_EQ(w.l_mess->text(), "Tâche 3 effectuée avec succès.");
}

// Starts 30 seconds before midnight, so the elapsed time must be worked out from the full date and
// time; the time of day alone would go backwards.
TEST_F(BackupWindowTest, ElapsedTimesAgainstTheLastRuns) {
    Clock::setFixed(QDateTime(kLundi, QTime(23, 59, 30)));
    put(src + "/f.txt", "f");
    frmBackUp &w = window();
    setTask(w, 0, src, dst, true);
    w.choisirTache(0);
    QTest::mouseClick(w.cmdCopy, Qt::LeftButton);
    EXPECT_TRUE(w.Timer2->isActive());
    Clock::advance(65);
    w.chrono();
    EXPECT_EQ(w.lTpsTache->text(), "Tâche 0    0:01:05 / inconnu");
    EXPECT_EQ(w.lTpsTot->text(), "Total       0:01:05 / 0:00:00");
    // 3725 seconds is 1 hour, 2 minutes and 5 seconds, which checks the carry in all three fields.
    w.maxTime[0] = 3725;
    w.chrono();
    EXPECT_EQ(w.lTpsTache->text(), "Tâche 0    0:01:05 / 1:02:05");
    // Across midnight: the header in the first day's journal, the summary in the second's.
    Clock::advance(5);
    tickUntilIdle(w);
    // 65 seconds before the display check and 5 after it make 70, reported as 1 min 10s.
    EXPECT_FLOAT_EQ(w.maxTime[0], 70.0f);
    EXPECT_TRUE(journal().contains("Journal de la sauvegarde tache 0 du 12-14-2026 à 23:59:30"));
    EXPECT_TRUE(journal(kLundi.addDays(1)).contains("TACHE 0 : Sauvegarde terminée avec succès en 1 min 10s\r\n"));
    EXPECT_FALSE(w.Timer2->isActive());
}

// The labels must be filled at the start and again at the end of a copy, because a short one
// finishes before Timer2 has fired even once.
TEST_F(BackupWindowTest, ACopyShorterThanATickLeavesItsTimesNotThePlaceholders) {
    Clock::setFixed(QDateTime(kLundi, QTime(10, 0, 0)));
    put(src + "/f.txt", "f");
    frmBackUp &w = window();
    w.show();
    setTask(w, 0, src, dst, true);
    w.choisirTache(0);
    QTest::mouseClick(w.cmdCopy, Qt::LeftButton);
    // Shown with their running text from the start.
    EXPECT_FALSE(w.lTpsTache->isHidden());
    EXPECT_EQ(w.lTpsTache->text(), "Tâche 0    0:00:00 / inconnu");
    EXPECT_EQ(w.lTpsTot->text(), "Total       0:00:00 / 0:00:00");
    Clock::advance(3);
    tickUntilIdle(w);  // Timer2 never ticked
    EXPECT_FALSE(w.Timer2->isActive());
    // The estimate stays "inconnu" for this run even though its own 3 seconds are now known; they
    // serve from the next run on.
    EXPECT_EQ(w.lTpsTache->text(), "Tâche 0    0:00:03 / inconnu");
    EXPECT_EQ(w.lTpsTot->text(), "Total       0:00:03 / 0:00:00");

    // The next run of the task shows the last one's time as its estimate.
    w.choisirTache(0);
    QTest::mouseClick(w.cmdCopy, Qt::LeftButton);
    tickUntilIdle(w);
    EXPECT_EQ(w.lTpsTache->text(), "Tâche 0    0:00:00 / 0:00:03");
    for (QLabel *l : {w.lTpsTache, w.lTpsTot})
        EXPECT_FALSE(l->text().startsWith("tps"));
}

// The stored time has only four characters. Loading must complete it, since a short time is not
// valid and would never start a run; the clock stands exactly on it, so the first tick does.
TEST_F(BackupWindowTest, StoredShortTimeIsReadInFullAndRuns) {
    Clock::setFixed(QDateTime(kLundi, QTime(9, 0, 0)));
    Registry::write("back_up\\Settings\\Heure", "9:00");
    Registry::write("back_up\\Settings\\jour1", "1");
    frmBackUp &w = window();
    EXPECT_EQ(w.txtHeure->text(), "09:00:00");
    EXPECT_TRUE(w.heureValide);
    w.Timer1_Timer();
    EXPECT_TRUE(w.sauvegardeDeclenchee);
}
