// The "Restaurer" tab: a copy of agenda\sauvegardes brought back as the agenda,
// clicked through the settings window with the agenda running.
#include "agenda/core/frmAgenda.h"
#include "support/EditorControls.h"
#include "agenda/core/frmAlerteProg.h"
#include "agenda/engine/AgendaFixtures.h"
#include "agenda/planner/frmHebdo.h"
#include "agenda/settings/TransferGuard.h"
#include "agenda/settings/frmClean.h"
#include "agenda/settings/FtpMirror.h"
#include "agenda/settings/frmParamAgenda.h"
#include "common/fonctionsTrov.h"
#include "platform/Clock.h"
#include "platform/SafeFile.h"
#include "support/TestEnv.h"
#include "support/SettingsControls.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

using fixtures::ev;

namespace {

const QString kTitre = "Corvane : Restaurer des données";

// Each test starts from the same folder: a current agenda with one event and a single saved copy
// with two, the settings window open over the running agenda. The tests click the real buttons,
// then read the outcome in two places, the boxes recorded in dialogs->shown and the bytes of the
// files.
class RestoreTab : public CorvaneTest {
protected:
    void SetUp() override {
        CorvaneTest::SetUp();
        // The safety copy is named after the clock, so a fixed time makes its name predictable: 7
        // March 2024 at 09:05:03 gives "2024-3-7_09'05'03_", with month and day unpadded and the
        // time padded.
        Clock::setFixed(QDateTime(QDate(2024, 3, 7), QTime(9, 5, 3)));
        // The mirror object is shared by the tests of the process, and this name becomes the end
        // of the safety copy's name. It is emptied here and again in TearDown so that no test
        // inherits another's suffix.
        FtpMirror::instance().setNomAgendaFtp(QString());
        fonctionsTrov::nomSauvegarde.clear();
        // The cleaning date is the same day as the fixed clock, so no time has passed since the
        // last cleaning.
        writeFile("tmp-agenda/lastClean.txt", "07/03/2024\r\nJJ/MM/AAAA\r\n(Date du dernier nettoyage des anciens événements)\r\n");
        writeFile("agenda/agenda.dat", current);
        writeFile("agenda/sauvegardes/2024-3-1_08'00'00_agenda.dat", copy);
        Forms::get<frmAgenda>();  // the agenda runs, as it does two seconds after the start
        settings().show();
        settingsWindow::TabStrip(settings())->setCurrentIndex(3);
    }
    void TearDown() override {
        // The write failure is a static switch that outlives the test object; -1 turns it off, so
        // a failure armed by one test cannot reach the next.
        SafeFile::failAfterBytesForTests(-1);
        FtpMirror::instance().setNomAgendaFtp(QString());
        CorvaneTest::TearDown();
    }
    frmParamAgenda &settings() { return Forms::get<frmParamAgenda>(); }
    // Picks a row as a user would. The click goes to the viewport because visualItemRect() gives
    // viewport coordinates, and the size check guards items[0] while also requiring that the name
    // be listed once.
    void select(const QString &name) {
        frmParamAgenda &p = settings();
        const auto items = settingsWindow::FileList(p)->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << name.toStdString();
        QListWidget *list = settingsWindow::FileList(p);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(items[0]).center());
    }
    // Looks through the boxes recorded since the last clear(), whatever their position, so a
    // success message is found even when another box follows it.
    bool anySuccess() const {
        for (const ShownDialog &d : dialogs->shown)
            if (d.text.contains("restauré avec succès"))
                return true;
        return false;
    }

    // The two contents differ in their number of events, one here and two in the copy, so the
    // count of loaded events tells which agenda is in use.
    const QByteArray current = fixtures::file({ev(QDate(2024, 3, 8), "10:00:00", "Actuel")});
    const QByteArray copy = fixtures::file({ev(QDate(2024, 3, 1), "09:00:00", "Ancien 1"),
                                            ev(QDate(2024, 3, 9), "11:00:00", "Ancien 2")});
};

}  // namespace

TEST_F(RestoreTab, RestoresTheChosenCopyByteForByteAndKeepsTheCurrentAgenda) {
    frmParamAgenda &p = settings();
    // Nothing is selected yet, and the button stays disabled until a copy is chosen.
    EXPECT_FALSE(settingsWindow::cmdRestore(p)->isEnabled());
    select("2024-3-1_08'00'00_agenda.dat");
    ASSERT_TRUE(settingsWindow::cmdRestore(p)->isEnabled());

    // Serves as the context object of the connection: when it is destroyed at the end of the test,
    // the shared engine stops calling a lambda that refers to the local vector.
    QObject listener;
    std::vector<AgendaEngine::Change> changes;
    QObject::connect(&AgendaEngine::shared(), &AgendaEngine::changed, &listener,
                     [&changes](AgendaEngine::Change c) { changes.push_back(c); });
    // The answer has to be queued before the click, because the restore and its question run
    // inside mouseClick().
    dialogs->answer(Msg::Yes);
    QTest::mouseClick(settingsWindow::cmdRestore(p), Qt::LeftButton);
    // One replacement by the agenda's engine, which the windows and the mirror hear.
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes.front(), AgendaEngine::Change::Replaced);
    // Two boxes are expected, the question and then the report; the ASSERT also protects the
    // indexed reads below.
    ASSERT_EQ(dialogs->shown.size(), 2u);
    EXPECT_EQ(dialogs->shown[0].caption, kTitre);
    EXPECT_EQ(dialogs->shown[0].text, "Etes-vous sûr(e) de vouloir restaurer les données de\n2024-3-1_08'00'00_agenda.dat ?");
    EXPECT_EQ(dialogs->shown[0].style, Msg::YesNo);

    // No FTP settings read yet: the copy's name ends with the underscore.
    const QString safety = "2024-3-7_09'05'03_";
    // The two contents have changed places: the agenda holds the copy's bytes, and the safety copy
    // holds what the agenda held before.
    EXPECT_EQ(readFile("agenda/agenda.dat"), copy);
    EXPECT_EQ(readFile("agenda/sauvegardes/" + safety), current);
    EXPECT_EQ(dialogs->shown[1].caption, "Corvane");
    EXPECT_EQ(dialogs->shown[1].style, Msg::OkOnly);
    EXPECT_EQ(dialogs->shown[1].text, "Votre fichier d'origine a été sauvegardé sous :\n" + safety +
                                          "\n\nLe fichier 2024-3-1_08'00'00_agenda.dat a été restauré avec succès\n\n");
    // The agenda was reloaded and the list shows the new copy.
    EXPECT_EQ(editor::cmbNameEvent(Forms::get<frmAgenda>())->count(), 2);
    // One copy from SetUp plus the new safety copy makes two, without a click on the refresh
    // button.
    EXPECT_EQ(settingsWindow::FileList(p)->count(), 2);
    EXPECT_FALSE(settingsWindow::FileList(p)->findItems(safety, Qt::MatchExactly).isEmpty());
    // Both windows must accept input again once the restore is over.
    EXPECT_TRUE(p.isEnabled());
    EXPECT_TRUE(Forms::get<frmAgenda>().isEnabled());
    EXPECT_TRUE(Forms::get<frmAgenda>().clicEnab);

    // Restoring the safety copy brings the former agenda back, with a new copy.
    Clock::advance(1);
    // With a mirror name set, the next safety copy ends with it; one second later than the first,
    // that gives "2024-3-7_09'05'04_agenda.dat".
    FtpMirror::instance().setNomAgendaFtp(QStringLiteral("agenda.dat"));
    select(safety);
    dialogs->answer(Msg::Yes);
    QTest::mouseClick(settingsWindow::cmdRestore(p), Qt::LeftButton);
    EXPECT_EQ(readFile("agenda/agenda.dat"), current);
    EXPECT_EQ(readFile("agenda/sauvegardes/2024-3-7_09'05'04_agenda.dat"), copy);
}

TEST_F(RestoreTab, ACopyThatIsGoneOrNoAgendaLeavesTheAgendaAlone) {
    frmParamAgenda &p = settings();
    // The text is 13 characters plus CR and LF, which gives the 15 bytes quoted in the refusal
    // below.
    writeFile("agenda/sauvegardes/notes.txt", "pas un agenda\r\n");
    // Cut from a valid copy, so the start of the file is genuine and the length of 300 bytes is
    // what the refusal reports.
    writeFile("agenda/sauvegardes/tronque.dat", copy.left(300));
    writeFile("agenda/sauvegardes/vide.dat", QByteArray());
    // These files were written after the list was filled, so it has to be read again: three new
    // names and the copy from SetUp make four.
    QTest::mouseClick(settingsWindow::cmdRefresh(p), Qt::LeftButton);
    ASSERT_EQ(settingsWindow::FileList(p)->count(), 4);

    struct Case {
        QString name;
        bool removeFirst;
        QString reason;
    } cases[] = {
        {"2024-3-1_08'00'00_agenda.dat", true, "Le fichier 2024-3-1_08'00'00_agenda.dat est introuvable ou illisible."},
        {"notes.txt", false, "Le fichier notes.txt n'est pas un fichier agenda (15 octets)."},
        {"tronque.dat", false, "Le fichier tronque.dat n'est pas un fichier agenda (300 octets)."},
        {"vide.dat", false, "Le fichier vide.dat n'est pas un fichier agenda (0 octets)."},
    };
    for (const Case &c : cases) {
        dialogs->clear();
        select(c.name);
        // The file is deleted after the selection, since select() needs its row; the list then
        // still offers a name that no longer exists on disk.
        if (c.removeFirst)
            QFile::remove(dataPath("agenda/sauvegardes/" + c.name));
        dialogs->answer(Msg::Yes);
        QTest::mouseClick(settingsWindow::cmdRestore(p), Qt::LeftButton);
        // The question is still asked for an unusable copy, and the refusal comes as the second
        // box, after the Yes.
        ASSERT_EQ(dialogs->shown.size(), 2u) << c.name.toStdString();
        EXPECT_EQ(dialogs->shown[1].text, c.reason + "\n\nLe fichier agenda.dat n'a pas été modifié.");
        EXPECT_EQ(dialogs->shown[1].style, Msg::Exclamation);
        EXPECT_EQ(readFile("agenda/agenda.dat"), current);
        EXPECT_FALSE(anySuccess());
        // A refused restore leaves no safety copy behind. The clock does not move, so the same
        // name is checked for the four cases.
        EXPECT_FALSE(QFileInfo::exists(dataPath("agenda/sauvegardes/2024-3-7_09'05'03_")));
    }
}

TEST_F(RestoreTab, NoAnswerNoSelectionOrAFailedSafetyCopyChangeNothing) {
    frmParamAgenda &p = settings();
    // The button enabled with nothing selected (as the end of an upload leaves it): nothing happens.
    settingsWindow::cmdRestore(p)->setEnabled(true);
    QTest::mouseClick(settingsWindow::cmdRestore(p), Qt::LeftButton);
    EXPECT_TRUE(dialogs->shown.empty());

    select("2024-3-1_08'00'00_agenda.dat");
    // A No ends the restore after the question: one box, and the agenda keeps its bytes.
    dialogs->answer(Msg::No);
    QTest::mouseClick(settingsWindow::cmdRestore(p), Qt::LeftButton);
    EXPECT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(readFile("agenda/agenda.dat"), current);

    // The safety copy cannot be written: the agenda is neither replaced nor said restored.
    dialogs->clear();
    // A limit of 0 makes the write fail from its first byte. It covers just this click and is
    // lifted before the results are read.
    SafeFile::failAfterBytesForTests(0);
    dialogs->answer(Msg::Yes);
    QTest::mouseClick(settingsWindow::cmdRestore(p), Qt::LeftButton);
    SafeFile::failAfterBytesForTests(-1);
    ASSERT_EQ(dialogs->shown.size(), 2u);
    EXPECT_EQ(dialogs->shown[1].text, "Erreur lors de la copie !\n\n" +
                                          QDir::toNativeSeparators(dataPath("agenda/agenda.dat")) + " -> " +
                                          QDir::toNativeSeparators(dataPath("agenda/sauvegardes/2024-3-7_09'05'03_")));
    EXPECT_EQ(readFile("agenda/agenda.dat"), current);
    EXPECT_FALSE(anySuccess());
    EXPECT_TRUE(Forms::get<frmAgenda>().isEnabled());
}

// With no current agenda there is nothing to lose, so the failed safety copy is a warning and the
// restore goes on. When an agenda does exist, the same failure stops the restore, as the previous
// test shows.
TEST_F(RestoreTab, AMissingAgendaIsReplacedByTheCopyAfterAWarning) {
    frmParamAgenda &p = settings();
    QFile::remove(dataPath("agenda/agenda.dat"));
    select("2024-3-1_08'00'00_agenda.dat");
    dialogs->answer(Msg::Yes);
    QTest::mouseClick(settingsWindow::cmdRestore(p), Qt::LeftButton);
    // Three boxes in order: the question, the failed safety copy, then the success.
    ASSERT_EQ(dialogs->shown.size(), 3u);
    EXPECT_TRUE(dialogs->shown[1].text.startsWith("Erreur lors de la copie !"));
    EXPECT_TRUE(dialogs->shown[2].text.contains("restauré avec succès"));
    EXPECT_EQ(readFile("agenda/agenda.dat"), copy);
}

TEST_F(RestoreTab, RefusedWhileTheAppointmentQuestionIsOpenOrAnUploadWaits) {
    frmParamAgenda &p = settings();
    select("2024-3-1_08'00'00_agenda.dat");
    // A probe that returns a text blocks the restore, and that text is shown in place of the
    // question; hence no answer is queued. Passing nullptr afterwards removes the probe, so the
    // second click meets the other obstacle alone.
    TransferGuard::setProbe([] { return QStringLiteral("Envoi ftp en attente"); });
    QTest::mouseClick(settingsWindow::cmdRestore(p), Qt::LeftButton);
    TransferGuard::setProbe(nullptr);
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->shown[0].text, "Envoi ftp en attente");

    Forms::get<frmAlerteProg>().show();
    QTest::mouseClick(settingsWindow::cmdRestore(p), Qt::LeftButton);
    // The boxes were not cleared after the first refusal, so this one is the second in the list.
    ASSERT_EQ(dialogs->shown.size(), 2u);
    EXPECT_EQ(dialogs->shown[1].text, "Répondez d'abord à la question de l'alerte avant le rendez-vous.");
    EXPECT_EQ(readFile("agenda/agenda.dat"), current);
}

TEST_F(RestoreTab, WithTheMirrorOnTheNoteIsAddedAndTheBoxTurnsGrey) {
    frmParamAgenda &p = settings();
    // Starts from the preferences in force and changes one field, so the others are applied again
    // as they were.
    FtpPreferences prefs = FtpMirror::instance().preferences();
    prefs.chkFtp = 1;
    FtpMirror::instance().applyPreferences(prefs);
    select("2024-3-1_08'00'00_agenda.dat");
    dialogs->answer(Msg::Yes);
    QTest::mouseClick(settingsWindow::cmdRestore(p), Qt::LeftButton);
    const QString note = "\n\nFonction ftp désactivée provisoirement\njusqu'au prochain démarrage de Corvane\n"
                         "(Recochez 'activer la sauvegarde ftp' dans la fenêtre 'Paramètres ftp' pour réactiver)";
    ASSERT_EQ(dialogs->shown.size(), 2u);
    EXPECT_TRUE(dialogs->shown[0].text.endsWith(" ?" + note));
    // The success text already ends with two line breaks and the note begins with two more, so
    // four separate them.
    EXPECT_TRUE(dialogs->shown[1].text.endsWith("avec succès\n\n" + note));
    // The grey state is Qt's third one, neither checked nor unchecked: the mirror is suspended
    // rather than switched off by the user.
    EXPECT_EQ(settingsWindow::chkFtp(p)->checkState(), Qt::PartiallyChecked);
}

TEST_F(RestoreTab, TheCleaningReminderShowsItsWholeMessageAndCaption) {
    frmClean &reminder = Forms::get<frmClean>();
    // The count is set before show(), and the label must then quote it.
    reminder.Nbre = 301;
    reminder.show();
    // The designed size, wider where the title bar needs it for the whole caption.
    EXPECT_EQ(reminder.height(), Form::tw(2535 - 405));
    EXPECT_GE(reminder.width(), Form::tw(5325 - 90));
    EXPECT_GE(reminder.width(), frmClean::captionWidth("Corvane - Nettoyage des fichiers de sauvegarde"));
    QFont titre = QApplication::font();
    titre.setBold(true);
    // Measured in bold, so the width leaves room for a title bar that draws its caption in a bold
    // font.
    EXPECT_GT(reminder.width(), QFontMetrics(titre).horizontalAdvance(reminder.windowTitle()));
    EXPECT_TRUE(reminder.Label1->text().contains("\n\ncontient 301 fichiers\n\n"));
    EXPECT_TRUE(reminder.rect().contains(reminder.cmdOpen->geometry()));
    EXPECT_TRUE(reminder.rect().contains(reminder.Label1->geometry()));
    // The wrapped text needs a certain height at the label's actual width; if that exceeded the
    // label's height, the last lines would be cut off.
    EXPECT_LE(reminder.Label1->heightForWidth(reminder.Label1->width()), reminder.Label1->height());
    EXPECT_FALSE(reminder.Label1->geometry().intersects(reminder.cmdOpen->geometry()));
}

TEST_F(RestoreTab, TheListShowsEachCopysWholeName) {
    // The names the program gives its copies: before a download or a restore,
    // before an import, before a check or a rewrite of the agenda.
    const QStringList noms = {"2024-12-17_14'25'03_agenda_de_la_maison.dat", "2024-12-17_14-25-03_save_agenda.dat",
                              "2024-12-17_14-25-03_avant-verification-agenda.dat",
                              "2024-12-17_14-25-03_avant-reecriture-agenda.dat"};
    for (const QString &nom : noms)
        writeFile("agenda/sauvegardes/" + nom, copy);
    frmParamAgenda &p = settings();
    QListWidget *list = settingsWindow::FileList(p);
    QTest::mouseClick(settingsWindow::cmdRefresh(p), Qt::LeftButton);
    for (const QString &nom : noms) {
        const auto items = list->findItems(nom, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << nom.toStdString();
        const QRect ligne = list->visualItemRect(items[0]);
        // The row's left edge plus the name's width in pixels must stay within the viewport,
        // otherwise the end of the name would be hidden.
        EXPECT_LE(ligne.left() + list->fontMetrics().horizontalAdvance(nom), list->viewport()->width())
            << nom.toStdString();
    }
    // The buttons lie beside one another under the list, inside the tab.
    for (QWidget *b : {static_cast<QWidget *>(settingsWindow::cmdRestore(p)),
                       static_cast<QWidget *>(settingsWindow::cmdOpen(p)),
                       static_cast<QWidget *>(settingsWindow::cmdRefresh(p))}) {
        // QRect::bottom() is the last row of pixels inside the list, so a strictly greater y puts
        // the button wholly below it.
        EXPECT_GT(b->y(), list->geometry().bottom());
        EXPECT_TRUE(b->parentWidget()->rect().contains(b->geometry()));
        // A button narrower than its size hint could cut its caption.
        EXPECT_GE(b->width(), b->sizeHint().width()) << b->objectName().toStdString();
    }
}
