#include "agenda/core/frmAgenda.h"
#include "agenda/engine/FtpPreferences.h"
#include "agenda/engine/PasswordStore.h"
#include "agenda/settings/FtpMirror.h"
#include "agenda/settings/PasswordMessages.h"
#include "agenda/settings/FtpTransfers.h"
#include "agenda/settings/frmFtp.h"
#include "agenda/settings/frmParamAgenda.h"
#include "platform/Clock.h"
#include "platform/SecretStore.h"
#include "support/MirrorWaits.h"
#include "support/FtpMirrorTest.h"
#include "support/TestEnv.h"
#include "support/SettingsControls.h"
#include "support/SpecialFiles.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>

// The boxes of the remembered FTP password, shown by the settings side at the
// moments the store and the restore run: the agenda's start, the reading and
// the writing of the FTP preferences.

namespace {

const QString kNotBitmap = "Ce n'est pas un format BMP. Abandon du traitement......";
const QString kNoPassword = "Aucun mot de passe enregistré pour le ftp\n\nAllez dans paramètres, onglet ftp pour "
                            "resaisir le mot de passe\nou décochez 'mémoriser le mot de passe' pour le taper "
                            "manuellement à chaque ouverture de Corvane";
const QString kStoreFailure = "Erreur dans writeMp() : \n\nImpossible de mémoriser le mot de passeFaites un "
                              "nouvel essai (ou le mot de passe est trop long)";
const QString kStoreCaption = "Corvan : mémoriser le mot de passe";

struct Box {
    QString text;
    int style;
    QString caption;
    bool operator==(const Box &) const = default;
};

std::ostream &operator<<(std::ostream &os, const Box &b) {
    return os << "[" << b.caption.toStdString() << " / " << b.style << "] " << b.text.toStdString();
}

class PasswordBoxes : public FtpMirrorTest {
protected:
    // No transfer here: the boxes come before any connection.
    PasswordBoxes() : FtpMirrorTest(0, false) {}
    // The preferences file: the mirror off, the password remembered or not.
    void preferences(bool remember) {
        FtpPreferences p;
        p.host = "127.0.0.1";
        p.user = "moi";
        p.chkMp = remember ? 1 : 0;
        p.names = {"agenda_a.dat"};
        p.chkShow = 0;
        ASSERT_TRUE(FtpPreferencesFile::write(p));
    }
    void start(bool remember) {
        preferences(remember);
        Forms::get<frmAgenda>();
    }
    QList<Box> boxes() const {
        QList<Box> out;
        for (const ShownDialog &d : dialogs->shown)
            out << Box{d.text, d.style, d.caption};
        return out;
    }
    frmParamAgenda &settings() { return Forms::get<frmParamAgenda>(); }
    // A password typed on the FTP tab and validated.
    void typeAndValidate(const QString &typed) {
        settingsWindow::chkMp(settings())->setChecked(true);
        settingsWindow::txtMp(settings())->setText(typed);
        dialogs->clear();
        AgendaFtp::WritePreferences();
    }
};

}  // namespace

TEST_F(PasswordBoxes, EachNoticeInItsOwnBox) {
    using Kind = modEncodeDecode::Notice::Kind;
    modEncodeDecode::PasswordResult r;
    r.ok = false;
    r.notices = {{Kind::NotBitmap, kNotBitmap},
                 {Kind::StoreFailed, kStoreFailure},
                 {Kind::NoPasswordStored, kNoPassword}};
    EXPECT_FALSE(PasswordMessages::show(r));
    EXPECT_EQ(boxes(), (QList<Box>{{kNotBitmap, Msg::OkOnly, "Corvane"},
                                   {kStoreFailure, Msg::OkOnly | Msg::Exclamation, kStoreCaption},
                                   {kNoPassword, Msg::OkOnly, "Corvane"}}));
    dialogs->clear();
    EXPECT_TRUE(PasswordMessages::show({}));
    EXPECT_TRUE(boxes().isEmpty());
}

TEST_F(PasswordBoxes, FirstStartTellsWhenTheEmptyPasswordCannotBeStored) {
    // The logo is written from the template and the empty password stored; a
    // secret store that refuses every write makes that store fail, and the box says so.
    secrets->failWrites = true;
    start(false);
    EXPECT_EQ(boxes(), (QList<Box>{{modEncodeDecode::kKeyringRefusedMessage + modEncodeDecode::kKeyringStoreText,
                                    Msg::OkOnly | Msg::Exclamation, "Corvane : mot de passe ftp"}}));
    EXPECT_TRUE(QFile::exists(dataPath("agenda/skins/logo_Corvan.bmp")));
}

TEST_F(PasswordBoxes, ARestoreThatFailsTellsWhyThenShowsTheSettings) {
    const struct {
        const char *what;
        QByteArray logo;
        QList<Box> expected;
    } cases[] = {
        {"another bitmap", modEncodeDecode::templateLogo(), {{kNoPassword, Msg::OkOnly, "Corvane"}}},
        {"no bitmap at all", "texte", {{kNotBitmap, Msg::OkOnly, "Corvane"}, {kNoPassword, Msg::OkOnly, "Corvane"}}},
    };
    start(false);
    EXPECT_TRUE(boxes().isEmpty());
    for (const auto &c : cases) {
        // The mirror off again, after the previous case disabled it.
        preferences(false);
        FtpMirror::instance().setFtpDesactive(false);
        ASSERT_TRUE(readPreferencesAndWait());
        typeAndValidate("secret");
        ASSERT_TRUE(boxes().isEmpty()) << c.what;
        ASSERT_EQ(settingsWindow::txtMp(settings())->text(), modEncodeDecode::kMarker);
        // While the program was stopped: a good restore first shows nothing.
        settings().hide();
        ASSERT_TRUE(readPreferencesAndWait());
        EXPECT_TRUE(boxes().isEmpty()) << c.what;
        EXPECT_EQ(modEncodeDecode::Decode(motDePasseFtp), "secret");
        EXPECT_FALSE(settings().isVisible());

        writeFile("agenda/skins/logo_Corvan.bmp", c.logo);
        settingsWindow::txtMp(settings())->setText("tapé");
        ASSERT_TRUE(readPreferencesAndWait());
        EXPECT_EQ(boxes(), c.expected) << c.what;
        EXPECT_TRUE(motDePasseFtp.isEmpty()) << c.what;
        EXPECT_EQ(settingsWindow::txtMp(settings())->text(), "tapé") << c.what;
        EXPECT_TRUE(settings().isVisible()) << c.what;
        EXPECT_TRUE(FtpMirror::instance().ftpDesactive()) << c.what;
        QFile::remove(dataPath("agenda/skins/logo_Corvan.bmp"));
        dialogs->clear();
    }
}

TEST_F(PasswordBoxes, AStoreThatFailsTellsWhenThePreferencesAreWritten) {
    start(false);
    typeAndValidate("bon");
    EXPECT_TRUE(boxes().isEmpty());

    typeAndValidate(QString(44, 'x'));  // longer than the logo carries
    EXPECT_EQ(boxes(), (QList<Box>{{kStoreFailure, Msg::OkOnly | Msg::Exclamation, kStoreCaption}}));

    // A logo that is no bitmap: the hider's box comes first, for a new password and for forgetting one.
    writeFile("agenda/skins/logo_Corvan.bmp", "texte");
    const QList<Box> both{{kNotBitmap, Msg::OkOnly, "Corvane"},
                          {kStoreFailure, Msg::OkOnly | Msg::Exclamation, kStoreCaption}};
    typeAndValidate("autre");
    EXPECT_EQ(boxes(), both);
    secrets->values.insert(modEncodeDecode::kSecretCheck, "123");  // a password still stored
    settingsWindow::chkMp(settings())->setChecked(false);
    dialogs->clear();
    AgendaFtp::WritePreferences();
    EXPECT_EQ(boxes(), both);
}

// The logo made a pipe, a device, a socket, a folder or a link to one: the
// start with the password remembered, then a "Valider", each say which file and
// what stands there in the hider's box; neither waits on a pipe nor reads a
// device without end (each case in a process of its own, with a deadline).
TEST_F(PasswordBoxes, ALogoThatIsNotAFileIsNamedAtStartAndAtValider) {
    for (const special_files::Case &c : special_files::kCases) {
        const QString name = QString::fromUtf8(c.name);
        if (!special_files::runsHere(name, 30000))
            continue;
        const QString logo = dataPath("agenda/skins/logo_Corvan.bmp");
        QDir().mkpath(dataPath("agenda/skins"));
        ASSERT_TRUE(special_files::make(c.kind, logo));
        const QString why =
            QStringLiteral("Lecture impossible du fichier ") + logo + QStringLiteral(" : ") + QString::fromUtf8(c.whatItIs);
        start(false);
        EXPECT_TRUE(boxes().isEmpty());  // the logo is there: nothing to write from the template
        // A password stored before the logo was replaced, read back at the next start.
        secrets->values.insert(modEncodeDecode::kSecretCheck, "123");
        preferences(true);
        ASSERT_TRUE(readPreferencesAndWait());
        EXPECT_EQ(boxes(), (QList<Box>{{why, Msg::OkOnly, "Corvane"}, {kNoPassword, Msg::OkOnly, "Corvane"}}));
        EXPECT_TRUE(settings().isVisible());
        typeAndValidate("secret");
        EXPECT_EQ(boxes(), (QList<Box>{{why, Msg::OkOnly, "Corvane"},
                                       {kStoreFailure, Msg::OkOnly | Msg::Exclamation, kStoreCaption}}));
        EXPECT_TRUE(special_files::stillThere(c.kind, logo));
    }
}
