// A box opened at start-up belongs to the window that is active then, the about
// box. Left open longer than the about box's ten seconds, it is still answered:
// the about box goes when the box closes, and the program goes on with the answer.
#include "ShellFixture.h"

#include "agenda/core/frmAgenda.h"
#include "agenda/engine/FtpPreferences.h"
#include "agenda/engine/PasswordStore.h"
#include "agenda/settings/AgendaBytes.h"
#include "agenda/settings/FtpMirror.h"
#include "agenda/settings/FtpTransfers.h"
#include "agenda/settings/frmFtp.h"
#include "agenda/settings/frmParamAgenda.h"
#include "platform/QtDialogs.h"
#include "shell/frmSplash.h"
#include "support/FtpServer.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

namespace {

// The user at the desktop: waits for a box, leaves it open until the about box's
// time is up and its timer has run on for a while, then answers it.
class LateAnswer {
public:
    // `answer` works the box's own controls.
    explicit LateAnswer(std::function<void(QWidget *)> answer) : answer_(std::move(answer)) {
        QObject::connect(&tick_, &QTimer::timeout, [this] { step(); });
        tick_.start(10);
    }
    bool answered() const { return answered_; }
    QString caption, text;
    QPointer<QWidget> owner;  // the box's parent when it opened
    bool aboutGoneWhileOpen = false;

private:
    void step() {
        if (!box_) {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible())
                return;
            box_ = modal;
            caption = modal->windowTitle();
            if (auto *m = qobject_cast<QMessageBox *>(modal))
                text = m->text();
            else if (auto *i = qobject_cast<QInputDialog *>(modal))
                text = i->labelText();
            owner = modal->parentWidget();
            Clock::advance(11);  // the about box's ten seconds are over
            return;
        }
        if (Forms::exists<frmSplash>())
            return;  // its next 50 ms tick unloads it
        if (++ticksAfter_ < 20)
            return;  // the event loop runs on under the open box
        aboutGoneWhileOpen = box_ && box_->isVisible();
        tick_.stop();
        answered_ = true;
        if (box_)
            answer_(box_);
    }

    std::function<void(QWidget *)> answer_;
    QTimer tick_;
    QPointer<QWidget> box_;
    int ticksAfter_ = 0;
    bool answered_ = false;
};

void clickButton(QWidget *box, const QString &label) {
    for (QPushButton *b : box->findChildren<QPushButton *>())
        if (b->text() == label && b->isVisible()) {
            QTest::mouseClick(b, Qt::LeftButton);
            return;
        }
    ADD_FAILURE() << "no button " << label.toStdString();
}

class BoxesOutliveAbout : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        Clock::setFixed(QDateTime(QDate(2026, 12, 17), QTime(14, 0, 0)));
        modEncodeDecode::resetForTests();
        FtpMirror::resetForTests();
        FtpTransfers::setTimeoutForTests(5);
        // The program's own Qt boxes, as on the desktop.
        Dialogs::useQtDialogs();
        Dialogs::setBackend(nullptr);
    }
    void TearDown() override {
        Dialogs::setBackend(dialogs.get());
        Dialogs::setDefaultBackend(nullptr);
        FtpMirror::resetForTests();
        server.stop();
        FtpTransfers::resetHooks();
        frmParamAgenda::resetHooks();
        ShellTest::TearDown();
        modEncodeDecode::resetForTests();
    }
    // The FTP mirror on, the server holding its own agenda.
    void mirrorOn(bool rememberPassword) {
        QString why;
        ASSERT_TRUE(server.start(&why)) << why.toStdString();
        // Made once: the demo record takes the clock's time of day.
        distant = agendaOf({"sur le serveur"});
        local = agendaOf({"ici"});
        server.write("agenda.dat", distant);
        writeFile("agenda/agenda.dat", local);
        FtpPreferences p = ::mirrorOn(server.hostText(), {"agenda.dat"});
        p.chkMp = rememberPassword ? 1 : 0;
        ASSERT_TRUE(FtpPreferencesFile::write(p));
    }
    // Starts the program and lets its timers run until `user` has answered and
    // the agenda has loaded; the about box owned the box and is gone afterwards.
    void startAndAnswer(LateAnswer &user, const std::function<void(frmMain &)> &afterStart = {}) {
        frmMain &m = start();
        ASSERT_TRUE(waitFor([] { return Forms::exists<frmSplash>() && Forms::find<frmSplash>()->isVisible(); }));
        const QPointer<frmSplash> about = Forms::find<frmSplash>();
        if (afterStart)
            afterStart(m);
        ASSERT_TRUE(waitFor([&] { return user.answered() && Forms::exists<frmAgenda>(); }, 20000));
        EXPECT_EQ(user.owner.data(), about.data()) << "the box belonged to the about box";
        EXPECT_TRUE(user.aboutGoneWhileOpen);
        EXPECT_TRUE(waitFor([&] { return about.isNull(); })) << "the about box goes once the box has closed";
    }

    FtpServer server;
    QByteArray distant, local;
};

}  // namespace

TEST_F(BoxesOutliveAbout, ChangesNotSentAnsweredCancelKeepTheLocalAgenda) {
    mirrorOn(false);
    ASSERT_TRUE(FtpMirror::setPendingUpload("agenda.dat"));
    LateAnswer user([](QWidget *box) { clickButton(box, "Annuler"); });
    startAndAnswer(user);
    EXPECT_TRUE(user.text.contains("modifications qui n'ont pas été envoyées")) << user.text.toStdString();
    // "Annuler": work on the local file, the mirror off for this run.
    EXPECT_TRUE(FtpMirror::instance().ftpDesactive());
    EXPECT_EQ(readFile("agenda/agenda.dat"), local);
    EXPECT_EQ(server.read("agenda.dat"), distant);
    EXPECT_EQ(FtpMirror::pendingUploadName(), "agenda.dat");
}

TEST_F(BoxesOutliveAbout, PasswordTypedLateStillFetchesTheAgenda) {
    mirrorOn(false);
    LateAnswer user([](QWidget *box) {
        QTest::keyClicks(box->findChild<QLineEdit *>(), FtpServer::kWriterPassword);
        clickButton(box, "OK");
    });
    startAndAnswer(user);
    EXPECT_EQ(user.text, "Entrez le mot de passe");
    EXPECT_EQ(user.caption, QString("Corvane : Connection ftp à ") + FtpServer::kWriter);
    EXPECT_TRUE(waitFor([&] { return readFile("agenda/agenda.dat") == distant; }));
    EXPECT_FALSE(FtpMirror::instance().ftpDesactive());
}

TEST_F(BoxesOutliveAbout, NoStoredPasswordAnsweredOkShowsTheFtpTab) {
    mirrorOn(true);
    LateAnswer user([](QWidget *box) { clickButton(box, "OK"); });
    startAndAnswer(user);
    EXPECT_TRUE(user.text.startsWith("Aucun mot de passe enregistré pour le ftp")) << user.text.toStdString();
    EXPECT_TRUE(waitFor([] { return Forms::get<frmParamAgenda>().isVisible(); }));
    EXPECT_TRUE(FtpMirror::instance().ftpDesactive());
    EXPECT_EQ(readFile("agenda/agenda.dat"), local);
}

// " A propos de Corvane", then " Quitter Corvane" from the menu, its question
// left open: each answer is taken.
class QuitLate : public BoxesOutliveAbout, public ::testing::WithParamInterface<const char *> {};

TEST_P(QuitLate, QuestionAfterTheAboutBoxTakesTheAnswer) {
    const bool yes = QString::fromUtf8(GetParam()) == "Oui";
    LateAnswer user([](QWidget *box) { clickButton(box, QString::fromUtf8(GetParam())); });
    startAndAnswer(user, [](frmMain &m) {
        QTimer::singleShot(0, &m, [&m] {
            m.MenuAbout->trigger();
            m.MenuQuit->trigger();
        });
    });
    EXPECT_EQ(user.caption, "Corvane");
    EXPECT_TRUE(user.text.endsWith("Etes-vous sûr(e) de vouloir quitter Corvane ?")) << user.text.toStdString();
    EXPECT_EQ(Program::endRequests(), yes ? 1 : 0);
    ASSERT_NE(tray, nullptr);
    EXPECT_EQ(tray->shown, !yes);
}

INSTANTIATE_TEST_SUITE_P(Answers, QuitLate, ::testing::Values("Non", "Oui"));
