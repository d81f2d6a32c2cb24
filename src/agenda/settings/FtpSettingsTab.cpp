#include "agenda/settings/FtpSettingsTab.h"

#include "agenda/core/frmAgenda.h"
#include "agenda/engine/AgendaSession.h"
#include "agenda/engine/PasswordStore.h"
#include "agenda/planner/frmHebdo.h"
#include "agenda/settings/FtpMirror.h"
#include "agenda/settings/frmFtp.h"
#include "agenda/settings/frmParamAgenda.h"
#include "common/fonctionsTrov.h"
#include "platform/Dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

using fonctionsTrov::nomAgendaFtp;
using fonctionsTrov::nomSauvegarde;

namespace FtpSettingsTab {

namespace {

struct Hooks {
    std::function<bool()> restoreRunning;
    int switchShown = 0;  // the switch as the last handler left it: 0, 1 or 2 (grey)
};
Hooks &hooks() {
    static Hooks h;
    return h;
}

frmParamAgenda &settings() { return Forms::get<frmParamAgenda>(); }
frmAgenda &agenda() { return Forms::get<frmAgenda>(); }
bool clicks() { return AgendaSession::shared().clicksEnabled(); }

int switchValue() {
    switch (settings().chkFtp->checkState()) {
    case Qt::Checked:
        return 1;
    case Qt::PartiallyChecked:
        return 2;
    default:
        return 0;
    }
}

bool transferRunning() {
    const frmFtp *f = Forms::find<frmFtp>();
    return f && f->transferRunning();
}

bool refuseDuringTransfer() {
    if (!transferRunning())
        return false;
    Dialogs::msgBox(QStringLiteral("Un transfert ftp est en cours.\nVeuillez attendre sa fin."),
                    Msg::OkOnly | Msg::Information, QStringLiteral("Corvane - ftp"));
    return true;
}

}  // namespace

void loadDesignated(const QString &formerName, int formerIndex) {
    frmParamAgenda &p = settings();
    p.EnabledAllForms(false);
    agenda().LoadVar();
    if (!AgendaFtp::lastDownloadSucceeded() && switchValue() != 0) {
        const bool before = AgendaSession::shared().clicksEnabled();
        AgendaSession::shared().setClicksEnabled(false);
        nomAgendaFtp = formerName;
        indexAgendaFtp = formerIndex;
        p.cmbFileRemote->setCurrentIndex(formerIndex);
        Forms::get<frmHebdo>().cmbFileRemote->setCurrentIndex(formerIndex);
        AgendaFtp::WritePreferences();
        fonctionsTrov::MajTitres(QString());
        AgendaSession::shared().setClicksEnabled(before);
    }
    Forms::get<frmHebdo>().RemplirGrille();
    p.EnabledAllForms(true);
}

namespace {

int indexOfInUse(const QComboBox *list) {
    const int i = list->findText(nomAgendaFtp);
    return i >= 0 ? i : std::clamp(indexAgendaFtp, 0, std::max(0, list->count() - 1));
}

}  // namespace

void setRestoreProbe(std::function<bool()> probe) { hooks().restoreRunning = std::move(probe); }
void resetHooks() {
    const int shown = hooks().switchShown;
    hooks() = Hooks{};
    hooks().switchShown = shown;
}

void attach(frmParamAgenda &p) {
    // The tab's commands as designed: usable from the start.
    for (QWidget *w : std::initializer_list<QWidget *>{p.chkFtp, p.cmdView, p.cmdTest, p.cmdAddItemFtp,
                                                        p.cmdDelItemFtp, p.cmdUpload})
        w->setEnabled(true);
    hooks().switchShown = switchValue();
    QObject::connect(p.chkFtp, &QCheckBox::stateChanged, &p, [] {
        chkFtp_Click();
        hooks().switchShown = switchValue();
    });
    // Enter in the list renames the chosen agenda; "Ajouter" is what adds one.
    p.cmbFileRemote->setInsertPolicy(QComboBox::InsertAtCurrent);
    QObject::connect(p.chkMp, &QCheckBox::toggled, &p, [] { chkMp_Click(); });
    for (QLineEdit *box : {p.txtHost, p.txtUser, p.txtMp})
        QObject::connect(box, &QLineEdit::textChanged, &p, [] {
            if (clicks())
                settings().cmdValidFtp->setVisible(true);
        });
    QObject::connect(p.cmbFileRemote, &QComboBox::editTextChanged, &p, [] {
        if (clicks() && settings().cmbFileRemote->currentIndex() >= 0)
            settings().cmdValidFtp->setVisible(true);
    });
    // A selection by the user (even of the item in use) or by code.
    QObject::connect(p.cmbFileRemote, &QComboBox::activated, &p, [](int i) { cmbFileRemote_Click(i); });
    QObject::connect(p.cmbFileRemote, &QComboBox::currentIndexChanged, &p, [](int i) { cmbFileRemote_Click(i); });
    QObject::connect(p.cmdAddItemFtp, &QPushButton::clicked, &p, [] { cmdAddItemFtp_Click(); });
    QObject::connect(p.cmdDelItemFtp, &QPushButton::clicked, &p, [] { cmdDelItemFtp_Click(); });
    QObject::connect(p.cmdValidFtp, &QPushButton::clicked, &p, [] { cmdValidFtp_Click(); });
    QObject::connect(p.cmdUpload, &QPushButton::clicked, &p, [] { cmdUpload_Click(); });
    QObject::connect(p.cmdTest, &QPushButton::clicked, &p, [] { cmdTest_Click(); });
    QObject::connect(p.cmdView, &QPushButton::clicked, &p, [] { cmdView_Click(); });
}

void attachPlanner(frmHebdo &h) {
    QObject::connect(h.cmbFileRemote, &QComboBox::activated, &h, [](int i) { plannerRemote_Click(i); });
}

void chkFtp_Click() {
    if (!clicks() || (hooks().restoreRunning && hooks().restoreRunning()))
        return;
    AgendaSession::shared().setClicksEnabled(false);
    frmParamAgenda &p = settings();
    int value = switchValue();
    if (hooks().switchShown == 2 && value != 0) {
        // One click on the grey switch turns the mirror off (a grey box would otherwise go to ticked).
        p.chkFtp->setCheckState(Qt::Unchecked);
        p.chkFtp->setTristate(false);
        value = 0;
    } else if ((ftpDesactive || value == 2) && value > 0) {
        const Msg::Answer r = Dialogs::msgBox(
            QStringLiteral("La sauvegarde ftp est provisoirement désactivée.\n\nVoulez-vous la réactiver maintenant "
                           "?\n(votre agenda local remplacera le fichier distant ") +
                nomAgendaFtp + QStringLiteral(" au prochain envoi)"),
            Msg::YesNo, QStringLiteral("Corvane : Activation ftp"));
        if (r == Msg::Yes) {
            fonctionsTrov::FtpDesactive(false);
        } else {
            // Still provisionally off: the switch stays grey.
            p.chkFtp->setTristate(true);
            p.chkFtp->setCheckState(Qt::PartiallyChecked);
        }
    }
    AgendaFtp::EnableButtons(switchValue() == 1);
    p.cmdValidFtp->setVisible(true);
    fonctionsTrov::MajTitres(QString());
    AgendaSession::shared().setClicksEnabled(true);
}

void chkMp_Click() {
    if (!clicks())
        return;
    frmParamAgenda &p = settings();
    p.txtMp->setEnabled(p.chkMp->isChecked());
    p.cmdValidFtp->setVisible(true);
    if (!p.chkMp->isChecked()) {
        p.txtMp->clear();
        motDePasseFtp.clear();
    }
}

void cmbFileRemote_Click(int index) {
    if (!clicks() || index < 0)
        return;
    indexAgendaFtp = index;
    settings().cmdValidFtp->setVisible(true);
    agendaChange = true;
}

void cmdAddItemFtp_Click() {
    if (!clicks())
        return;
    QComboBox *list = settings().cmbFileRemote;
    list->addItem(QStringLiteral("agenda%1.dat").arg(list->count() + 1));
    list->setCurrentIndex(list->count() - 1);
    cmbFileRemote_Click(list->count() - 1);
    indexAgendaFtp = list->count() - 1;
    settings().cmdValidFtp->setVisible(true);
}

void cmdDelItemFtp_Click() {
    QComboBox *list = settings().cmbFileRemote;
    if (!clicks() || list->count() < 2)
        return;
    settings().cmdValidFtp->setVisible(true);
    // An index from a damaged settings file designates the item shown.
    if (indexAgendaFtp < 0 || indexAgendaFtp >= list->count())
        indexAgendaFtp = std::max(0, list->currentIndex());
    list->removeItem(indexAgendaFtp);
    indexAgendaFtp = std::max(0, indexAgendaFtp - 1);
    list->setCurrentIndex(indexAgendaFtp);
    cmbFileRemote_Click(indexAgendaFtp);
}

void cmdValidFtp_Click() {
    if (!clicks() || refuseDuringTransfer())
        return;
    // An upload that waits goes first, to the agenda it was meant for.
    if (FtpMirror::instance().TimerUpload->isActive())
        fonctionsTrov::UlFileFtp();
    AgendaSession::shared().setClicksEnabled(false);
    frmParamAgenda &p = settings();
    QComboBox *list = p.cmbFileRemote;
    const QString typed = list->currentText();
    if (list->count() > 0) {
        if (indexAgendaFtp < 0 || indexAgendaFtp >= list->count())
            indexAgendaFtp = std::max(0, list->currentIndex());
        list->setItemText(indexAgendaFtp, typed);
    } else {
        list->addItem(typed);
        indexAgendaFtp = 0;
    }
    AgendaFtp::FileFtpClean();
    list->setCurrentIndex(indexAgendaFtp);
    Forms::get<frmHebdo>().cmbFileRemote->setCurrentIndex(indexAgendaFtp);
    p.cmdValidFtp->setVisible(false);
    AgendaFtp::WritePreferences();
    if (agendaChange) {
        AgendaFtp::changeAgenda();
    } else if (switchValue() == 1 && nomAgendaFtp != list->currentText()) {
        // The agenda in use was renamed, or the mirror was just switched on for the
        // first time and no remote name was validated yet: its uploads, and the
        // changes still owed to the server, go to the validated name.
        const QString pending = FtpMirror::pendingUploadName();
        if (!pending.isEmpty() && (pending == nomAgendaFtp || nomAgendaFtp.isEmpty()))
            FtpMirror::setPendingUpload(list->currentText());
        nomAgendaFtp = list->currentText();
    }
    fonctionsTrov::MajTitres(QString());
    AgendaSession::shared().setClicksEnabled(true);
}

void cmdUpload_Click() {
    if (refuseDuringTransfer())
        return;
    const QString n = cleanRemoteName(settings().cmbFileRemote->currentText());
    if (Dialogs::msgBox(QStringLiteral("Vous êtes sur le point de déposer sur le serveur ftp\nune copie de votre "
                                       "fichier agenda.dat en cours d'utilisation.\nCeci écrasera les données du "
                                       "fichier distant ") +
                            n + QStringLiteral("\n\nProcéder à l'Upload agenda.dat -> www/") + n +
                            QStringLiteral(" ?"),
                        Msg::OkCancel, QStringLiteral("Corvane : Upload de votre fichier local agenda.dat")) !=
        Msg::Ok)
        return;
    if (ftpDesactive) {
        const Msg::Answer r = Dialogs::msgBox(
            QStringLiteral("Le ftp a été provisoirement désactivé suite à une restauration des données.\n\nVoulez-vous "
                           "le réactiver maintenant ?\n\nEn répondant 'non', vous upLoaderez quand même agenda.dat une "
                           "fois"),
            Msg::YesNoCancel, QStringLiteral("Corvane : upload de agenda.dat sur le serveur ftp"));
        if (r == Msg::Cancel)
            return;
        if (r == Msg::Yes)
            fonctionsTrov::FtpDesactive(false);
    }
    fonctionsTrov::UlFileFtp(n);
}

void cmdTest_Click() {
    if (refuseDuringTransfer())
        return;
    frmFtp &f = Forms::get<frmFtp>();
    f.show();
    f.test();
}

void cmdView_Click() { Forms::get<frmFtp>().show(); }

void plannerRemote_Click(int index) {
    frmHebdo &h = Forms::get<frmHebdo>();
    if (index < 0 || !clicks())
        return;
    frmParamAgenda &p = settings();
    if (!p.cmdValidFtp->isHidden()) {
        Dialogs::msgBox(QStringLiteral("Des modifications de paramètres sont en cours. \n(fenêtre 'paramètres "
                                       "Agenda', Onglet 'ftp'\nest en cours  !\n\nVeuillez d'abord valider ces "
                                       "changementsavant de changer d'agenda"),
                        Msg::OkOnly | Msg::Information, QStringLiteral("Corvane - Changer d'Agenda (ftp)"));
        return;
    }
    if (refuseDuringTransfer())
        return;
    const QString chosen = h.cmbFileRemote->itemText(index);
    if (Dialogs::msgBox(QStringLiteral("Changer d'agenda maintenant ?\n\n(une sauvegarde du fichier courant\n") +
                            nomAgendaFtp + QStringLiteral("\nsera effectuée"),
                        Msg::OkCancel, QStringLiteral("Corvane - Agenda - Chargement ftp de ") + chosen) != Msg::Ok)
        return;
    AgendaSession::shared().setClicksEnabled(false);
    const QString formerName = nomAgendaFtp;
    const int formerIndex = indexOfInUse(p.cmbFileRemote);
    indexAgendaFtp = index;
    // The settings tab designates the same agenda, so the reload reads it.
    p.cmbFileRemote->setCurrentIndex(index);
    AgendaFtp::WritePreferences();
    // The safety copy is named after the agenda the local file holds.
    nomSauvegarde = formerName;
    loadDesignated(formerName, formerIndex);
    AgendaSession::shared().setClicksEnabled(true);
}

}  // namespace FtpSettingsTab
