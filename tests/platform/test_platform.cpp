#include "support/TestEnv.h"

#include "platform/Clock.h"
#include "platform/DataRoot.h"
#include "platform/Dialogs.h"
#include "platform/QtDialogs.h"
#include "platform/NotificationArea.h"
#include "platform/Registry.h"
#include "platform/SingleInstance.h"
#include "common/Forms.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

class PlatformTest : public CorvaneTest {};

TEST_F(PlatformTest, DataRootTurnsWindowsPathsIntoDataPaths) {
    const QString root = DataRoot::root();
    EXPECT_EQ(DataRoot::path("\\agenda\\agenda.dat"), root + "/agenda/agenda.dat");
    EXPECT_EQ(DataRoot::path("agenda/images"), root + "/agenda/images");
    EXPECT_EQ(DataRoot::path(""), root);
}

TEST_F(PlatformTest, RegistryKeepsStringsAndGivesDefaultsForMissingValues) {
    EXPECT_EQ(Registry::read("Agenda\\Settings\\BeepEnabled", "dflt"), "dflt");
    EXPECT_FALSE(Registry::exists("Agenda\\Settings\\BeepEnabled"));
    ASSERT_TRUE(Registry::write("Agenda\\Settings\\BeepEnabled", "0"));
    EXPECT_TRUE(Registry::exists("Agenda\\Settings\\BeepEnabled"));
    EXPECT_EQ(Registry::read("Agenda\\Settings\\BeepEnabled", "1"), "0");
    // The machine-wide value is a file of its own.
    EXPECT_EQ(Registry::read("Agenda\\Settings\\BeepEnabled", "m", Registry::Scope::Machine), "m");
    Registry::write("Agenda\\FtpCheck", "abc", Registry::Scope::Machine);
    EXPECT_EQ(Registry::read("Agenda\\FtpCheck", QString(), Registry::Scope::Machine), "abc");
    EXPECT_NE(Registry::fileName(Registry::Scope::User), Registry::fileName(Registry::Scope::Machine));
}

TEST_F(PlatformTest, ScriptedDialogsRecordAndAnswer) {
    dialogs->answer(Msg::No);
    EXPECT_EQ(Dialogs::msgBox("ligne 1\rligne 2", Msg::YesNo | Msg::Exclamation), Msg::No);
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->shown[0].caption, "Corvane");
    EXPECT_EQ(dialogs->shown[0].text, "ligne 1\nligne 2");
    // With no answer prepared, the default button answers.
    EXPECT_EQ(Dialogs::msgBox("q", Msg::YesNo | Msg::DefaultButton2, "T"), Msg::No);
    EXPECT_EQ(Dialogs::msgBox("q", Msg::YesNoCancel, "T"), Msg::Yes);
    // Input: Cancel is told apart from an empty entry.
    QString out = "x";
    dialogs->answerText("");
    EXPECT_TRUE(Dialogs::inputBox("p", "c", "d", &out));
    EXPECT_EQ(out, "");
    dialogs->answerCancel();
    EXPECT_FALSE(Dialogs::inputBox("p", "c", "d", &out));
    dialogs->answerCancel();
    EXPECT_EQ(Dialogs::passwordBox("Mot de passe", "FTP"), "CancelUserPassWord");
    dialogs->answerText("");
    EXPECT_EQ(Dialogs::passwordBox("Mot de passe", "FTP"), "");
    EXPECT_EQ(dialogs->count(ShownDialog::Password), 2);
}

TEST_F(PlatformTest, ClockCanBeFrozenAndMoved) {
    Clock::setFixed(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59)));
    EXPECT_EQ(Clock::today(), QDate(2026, 12, 31));
    Clock::advance(2);
    EXPECT_EQ(Clock::now(), QDateTime(QDate(2027, 1, 1), QTime(0, 0, 1)));
    EXPECT_DOUBLE_EQ(Clock::secondsSinceMidnight(), 1.0);
}

TEST_F(PlatformTest, SecondInstanceOnTheSameDataRootIsSeen) {
    SingleInstance first(DataRoot::root());
    ASSERT_TRUE(first.acquire());
    SingleInstance second(DataRoot::root());
    EXPECT_FALSE(second.acquire());
    SingleInstance elsewhere(tmp->path() + "/other");
    EXPECT_TRUE(elsewhere.acquire());
}

TEST_F(PlatformTest, ToneGeneratorRecordsInTests) {
    Tone::Beep(440, 100);
    Tone::Beep(880, 50);
    ASSERT_EQ(tone->notes.size(), 2u);
    EXPECT_EQ(tone->notes[1].frequency, 880);
    EXPECT_EQ(tone->notes[1].duration, 50);
}

namespace {
class LoadCounting : public Form {
public:
    static inline int loads = 0;
    static inline int reentrantSame = 0;
    void Form_Load() override {
        ++loads;
        if (&Forms::get<LoadCounting>() == this)
            ++reentrantSame;
    }
};
}  // namespace

TEST_F(PlatformTest, WindowOwnerCreatesHiddenAndLoadsOnce) {
    LoadCounting::loads = 0;
    EXPECT_FALSE(Forms::exists<LoadCounting>());
    LoadCounting &a = Forms::get<LoadCounting>();
    LoadCounting &b = Forms::get<LoadCounting>();
    EXPECT_EQ(&a, &b);
    EXPECT_EQ(LoadCounting::loads, 1);
    EXPECT_EQ(LoadCounting::reentrantSame, 1);
    EXPECT_FALSE(a.isVisible());
    Forms::unload<LoadCounting>();
    EXPECT_FALSE(Forms::exists<LoadCounting>());
    Forms::get<LoadCounting>();
    EXPECT_EQ(LoadCounting::loads, 2);
}

TEST_F(PlatformTest, LauncherNeverRunsUsrBinWriteAndSkipsMissingPrograms) {
    QTemporaryDir bin;
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", bin.path().toLocal8Bit());
    EXPECT_FALSE(Launcher::startProgram("write"));
    EXPECT_FALSE(Launcher::startProgram("notepad"));
    EXPECT_TRUE(launcher->started.empty());
    // A program found on PATH starts directly, with no shell.
    QFile stub(bin.path() + "/mousepad");
    ASSERT_TRUE(stub.open(QIODevice::WriteOnly));
    stub.write("#!/bin/sh\n");
    stub.close();
    stub.setPermissions(QFile::ExeOwner | QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_TRUE(Launcher::startProgram("notepad"));
    ASSERT_EQ(launcher->started.size(), 1u);
    EXPECT_EQ(launcher->started[0].program, bin.path() + "/mousepad");
    EXPECT_TRUE(Launcher::startProgram("regedit"));
    ASSERT_EQ(launcher->started.size(), 2u);
    EXPECT_EQ(launcher->started[1].args, QStringList{Registry::fileName(Registry::Scope::User)});
    qputenv("PATH", oldPath);
    for (const auto &c : Launcher::candidatesFor("write"))
        EXPECT_NE(c.program, "write");
}

TEST_F(PlatformTest, WithoutANotificationAreaTheMenuWindowSitsInTheTopRightCorner) {
    // Under the offscreen desktop there is no notification area: the real fallback is used.
    NotificationArea::setFactoryForTests(nullptr);
    QMenu menu;
    std::unique_ptr<NotificationArea> zone = NotificationArea::create(&menu);
    QPixmap image(16, 16);
    image.fill(Qt::blue);
    zone->add(QIcon(image), QStringLiteral("Corvane"));
    const auto fenetreMontree = [] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->windowTitle() == "Corvane" && w->isVisible())
                return w;
        return static_cast<QWidget *>(nullptr);
    };
    ASSERT_TRUE(waitFor([&] { return fenetreMontree() != nullptr; }));
    QWidget *fenetre = fenetreMontree();
    // The corner is squared up again 200 ms after the first showing, once the frame
    // is known; nothing tells when, and a move made before would be undone.
    pumpEvents(250);
    // Other windows may come over it (the about box, the planner).
    EXPECT_FALSE(fenetre->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    const QRect libre = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(fenetre->frameGeometry().topRight(), libre.topRight());
    // Taken away and back: it comes back where it was left.
    fenetre->move(libre.left() + 50, libre.top() + 60);
    const QPoint laissee = fenetre->pos();
    zone->remove();
    zone->add(QIcon(image), QStringLiteral("Corvane"));
    EXPECT_TRUE(waitFor([&] { return fenetreMontree() == fenetre; }));
    EXPECT_EQ(fenetre->pos(), laissee);
}

TEST_F(PlatformTest, FileChoosersSpeakFrench) {
    struct Cas {
        QFileDialog::FileMode mode;
        QFileDialog::AcceptMode acceptation;
        QString valider, nom;
    } cas[] = {
        {QFileDialog::AnyFile, QFileDialog::AcceptOpen, "Ouvrir", "Nom du fichier :"},
        {QFileDialog::AnyFile, QFileDialog::AcceptSave, "Enregistrer", "Nom du fichier :"},
        {QFileDialog::Directory, QFileDialog::AcceptOpen, "Choisir", "Dossier :"},
    };
    for (const auto &c : cas) {
        QFileDialog dlg;
        dlg.setOption(QFileDialog::DontUseNativeDialog, true);
        dlg.setFileMode(c.mode);
        dlg.setAcceptMode(c.acceptation);
        Dialogs::frenchLabels(dlg);
        EXPECT_EQ(dlg.labelText(QFileDialog::LookIn), "Regarder dans :");
        EXPECT_EQ(dlg.labelText(QFileDialog::FileName), c.nom);
        EXPECT_EQ(dlg.labelText(QFileDialog::FileType), "Type de fichier :");
        EXPECT_EQ(dlg.labelText(QFileDialog::Accept), c.valider);
        EXPECT_EQ(dlg.labelText(QFileDialog::Reject), "Annuler");
    }

    // Qt's own texts (the chooser's tooltips, columns and context menu) in French as well.
    ASSERT_TRUE(Dialogs::loadQtFrench());
    EXPECT_TRUE(Dialogs::loadQtFrench());  // once is enough
    QFileDialog brut;
    brut.setOption(QFileDialog::DontUseNativeDialog, true);
    EXPECT_NE(brut.labelText(QFileDialog::LookIn), "Look in:");
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), brut.labelText(QFileDialog::LookIn));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Annuler");
}

// A box open when the window that owns it is destroyed (the about box ends 10 s
// after the start, whatever box is up then) closes with it, as if closed by the
// user, and the program goes on.
TEST_F(PlatformTest, AQtBoxWhoseOwnerGoesWhileItIsOpenClosesWithIt) {
    auto *owner = new QWidget;
    owner->show();
    Dialogs::setParentWidget(owner);
    Dialogs::useQtDialogs();
    Dialogs::setBackend(nullptr);  // the program's own Qt dialogs
    QPointer<QWidget> watched(owner);
    QTimer::singleShot(100, owner, [owner] { owner->deleteLater(); });
    const Msg::Answer ok = Dialogs::msgBox(QStringLiteral("Erreur dans VerifAgenda"), Msg::OkOnly);
    const Msg::Answer yesNo = [] {
        // A second box, owned by a window that goes the same way.
        auto *other = new QWidget;
        other->show();
        Dialogs::setParentWidget(other);
        QTimer::singleShot(100, other, [other] { other->deleteLater(); });
        return Dialogs::msgBox(QStringLiteral("Remplacer ?"), Msg::YesNo);
    }();
    Dialogs::setBackend(dialogs.get());
    Dialogs::setDefaultBackend(nullptr);
    Dialogs::setParentWidget(nullptr);
    EXPECT_TRUE(watched.isNull());
    EXPECT_EQ(ok, Msg::Ok);
    EXPECT_EQ(yesNo, Msg::Cancel);
}

// A short prompt makes a narrow box: its title bar would cut "Corvane : Connection
// ftp à alice" down to "Corva...à alice". Message and input boxes are at least as
// wide as their caption in the title bar's bold type, beside the desktop's buttons.
TEST_F(PlatformTest, QtBoxesAreWideEnoughForTheirCaption) {
    Dialogs::useQtDialogs();
    Dialogs::setBackend(nullptr);
    const QString caption = QStringLiteral("Corvane : Connection ftp à alice");
    QFont bold = QApplication::font("QMdiSubWindowTitleBar");
    bold.setBold(true);
    const int needed = QFontMetrics(bold).horizontalAdvance(caption) + Dialogs::kTitleBarRoom;
    struct Seen { QString title; int width = 0; };
    // Waits for the box to be up on screen, notes what it shows, closes it.
    auto answerWhenShown = [](Seen *seen) {
        auto *poll = new QTimer;
        QObject::connect(poll, &QTimer::timeout, [seen, poll] {
            QWidget *box = QApplication::activeModalWidget();
            if (!box || !box->isVisible())
                return;
            poll->stop();
            poll->deleteLater();
            seen->title = box->windowTitle();
            seen->width = box->frameGeometry().width();
            box->close();
        });
        poll->start(10);
    };
    Seen message, input;
    answerWhenShown(&message);
    Dialogs::msgBox(QStringLiteral("Ok"), Msg::OkOnly, caption);
    answerWhenShown(&input);
    QString typed;
    Dialogs::inputBox(QStringLiteral("Entrez le mot de passe"), caption, QString(), &typed);
    Dialogs::setBackend(dialogs.get());
    Dialogs::setDefaultBackend(nullptr);
    EXPECT_EQ(message.title, caption);
    EXPECT_GE(message.width, needed);
    EXPECT_EQ(input.title, caption);
    EXPECT_GE(input.width, needed);
}
