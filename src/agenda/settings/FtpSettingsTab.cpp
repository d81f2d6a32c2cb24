/*
 * Runs the ftp side of the settings window: it copies the mirror's settings into the controls,
 * reacts to clicks and typing, and turns the controls back into preferences. Data comes in through
 * followMirror and goes out through writePreferences, which is reached by way of
 * AgendaFtp::WritePreferences. Most edits just reveal the "Valider" button, but the selected index
 * and the switch state reach the mirror at once. A change of agenda goes through loadDesignated,
 * which returns immediately and finishes in a callback. The session's clicks flag ties the
 * handlers together: several paths turn it off while they set controls themselves, and each must
 * turn it back on, sometimes only in that callback.
 */
#include "agenda/settings/FtpSettingsTab.h"

#include "agenda/engine/AgendaSession.h"
#include "agenda/engine/FtpPreferences.h"
#include "agenda/engine/PasswordStore.h"
#include "agenda/settings/FtpMirror.h"
#include "agenda/settings/frmFtp.h"
#include "agenda/settings/frmParamAgenda.h"
#include "agenda/settings/PasswordMessages.h"
#include "common/fonctionsTrov.h"
#include "platform/Dialogs.h"

#include <QCheckBox>
#include <QLabel>
#include <QTabWidget>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

using fonctionsTrov::nomSauvegarde;

namespace {
FtpMirror &mirror() { return FtpMirror::instance(); }
}  // namespace

namespace {

// A check box reports a change after it has happened, so the previous state has to be remembered
// for chkFtp_Click to tell a click on a grey box from a click on a blank one.
struct Hooks {
    int switchShown = 0;  // the switch as the last handler left it: 0, 1 or 2 (grey)
};
Hooks &hooks() {
    static Hooks h;
    return h;
}

}  // namespace

frmParamAgenda &FtpSettingsTab::settings() { return Forms::get<frmParamAgenda>(); }

namespace {

bool clicks() { return AgendaSession::shared().clicksEnabled(); }

}  // namespace

// The numbers are the ones FtpPreferences::chkFtp uses: writePreferences stores this result there
// and setSwitch turns it back into a box state.
int FtpSettingsTab::switchValue() {
    switch (settings().chkFtp->checkState()) {
    case Qt::Checked:
        return 1;
    case Qt::PartiallyChecked:
        return 2;
    default:
        return 0;
    }
}

namespace {

bool transferRunning() {
    return FtpTransfers::shared().transferRunning();
}

// True means the caller must give up, and the user has already been told why.
bool refuseDuringTransfer() {
    if (!transferRunning())
        return false;
    Dialogs::msgBox(QStringLiteral("Un transfert ftp est en cours.\nVeuillez attendre sa fin."),
                    Msg::OkOnly | Msg::Information, QStringLiteral("Corvane - ftp"));
    return true;
}

}  // namespace

namespace {

// Tristate stays on only while the box is grey. With it off, a click moves between ticked and
// blank and cannot land on grey. A value other than 1 or 2 shows as unticked.
void setSwitch(QCheckBox *box, int value) {
    if (value == 2) {
        box->setTristate(true);
        box->setCheckState(Qt::PartiallyChecked);
    } else {
        box->setCheckState(value == 1 ? Qt::Checked : Qt::Unchecked);
        box->setTristate(false);
    }
}

void fillList(QComboBox *list, const FtpPreferences &prefs) {
    QStringList shown;
    for (int i = 0; i < list->count(); ++i)
        shown << list->itemText(i);
    // The list is rebuilt only when the names differ, because clear() also drops the selection and
    // the text being edited.
    if (shown != prefs.names) {
        list->clear();
        list->addItems(prefs.names);
    }
    // An index outside the list is ignored and the selection stays as it is: with three names, 0
    // to 2 are applied, while -1 and 3 are not.
    if (prefs.index >= 0 && prefs.index < list->count())
        list->setCurrentIndex(prefs.index);
}


}  // namespace

// The tab shows a copy of the mirror's settings.
void FtpSettingsTab::followMirror() {
    if (!FtpMirror::instance().hasPreferences())
        return;  // no settings yet: the tab keeps its design
    // Lives until the function returns. The setters below emit the same signals as a user's
    // typing, and the handlers connected in attach do nothing while clicks are disabled, so
    // copying the settings does not reveal "Valider".
    AgendaSession::ClicksHeld held;
    const FtpPreferences prefs = FtpMirror::instance().preferences();
    frmParamAgenda &p = settings();
    setSwitch(p.chkFtp, prefs.chkFtp);
    hooks().switchShown = prefs.chkFtp;
    p.txtHost->setText(prefs.host);
    p.txtUser->setText(prefs.user);
    // The password itself is not copied here. The box gets its marker from the passwordRestored
    // signal or from writePreferences.
    p.chkMp->setChecked(prefs.chkMp == 1);
    fillList(p.cmbFileRemote, prefs);
}

void FtpSettingsTab::loadDesignated(const QString &formerName, int formerIndex, const std::function<void()> &then) {
    // The matching call with true is in afterDesignatedLoad, so the windows depend on the reload's
    // callback to become usable again.
    settings().EnabledAllForms(false);
    // The windows stay held until the designated agenda has arrived (or was refused).
    AgendaSession::shared().requestReload([formerName, formerIndex, then] {
        // Runs before `then`, so the caller's continuation finds a refused choice already rolled
        // back. The names and the index are captured by value because this function has returned
        // by the time the callback runs.
        afterDesignatedLoad(formerName, formerIndex);
        if (then)
            then();
    });
}

void FtpSettingsTab::afterDesignatedLoad(const QString &formerName, int formerIndex) {
    frmParamAgenda &p = settings();
    // The rollback needs both a failed download and a switch that is on or grey. With the switch
    // at 0 the new designation is kept, whatever the download flag says.
    if (!AgendaFtp::lastDownloadSucceeded() && switchValue() != 0) {
        // The earlier value is restored rather than forced to true: the planner's path and the
        // "Valider" path arrive here with clicks off, and their `then` is what turns them on.
        const bool before = AgendaSession::shared().clicksEnabled();
        AgendaSession::shared().setClicksEnabled(false);
        // The name and index go back before the file is written, since writePreferences saves the
        // mirror's index and not the list's.
        mirror().setNomAgendaFtp(formerName);
        mirror().setIndexAgendaFtp(formerIndex);
        p.cmbFileRemote->setCurrentIndex(formerIndex);
        AgendaFtp::WritePreferences();
        fonctionsTrov::MajTitres(QString());
        AgendaSession::shared().setClicksEnabled(before);
    }
    AgendaSession::shared().requestRefill();
    p.EnabledAllForms(true);
}

namespace {

// Looks for the name in use first and falls back on the stored index, forced into the list. With
// three items and an unknown name, index 7 gives 2 and -1 gives 0. The inner max keeps the upper
// bound at 0 for an empty list, as clamp needs bounds in order.
int indexOfInUse(const QComboBox *list) {
    const int i = list->findText(mirror().nomAgendaFtp());
    return i >= 0 ? i : std::clamp(mirror().indexAgendaFtp(), 0, std::max(0, list->count() - 1));
}

}  // namespace

// switchShown describes a check box that this reset does not touch, so it is carried over. Back at
// 0, it would make the next click on a grey box look like a click on a switch that was off.
void FtpSettingsTab::resetHooks() {
    const int shown = hooks().switchShown;
    hooks() = Hooks{};
    hooks().switchShown = shown;
}

// Meant to run once per window, as a second call would connect each signal again. Passing &p as
// the context object ends the connections when the window is destroyed, so the lambdas holding p
// by reference do not outlive it.
void FtpSettingsTab::attach(frmParamAgenda &p) {
    FtpMirror &m = FtpMirror::instance();
    QObject::connect(&m, &FtpMirror::stateChanged, &p, [] { followMirror(); });
    QObject::connect(&m, &FtpMirror::passwordRestored, &p,
                     [] { settings().txtMp->setText(modEncodeDecode::kMarker); });
    // `which` is a set of flags, so one signal can concern both controls; the tests are therefore
    // independent and not an else chain.
    QObject::connect(&m, &FtpMirror::commandsEnabledChanged, &p, [&p](FtpMirror::Commands which, bool on) {
        if (which.testFlag(FtpMirror::RemoteList))
            p.cmbFileRemote->setEnabled(on);
        if (which.testFlag(FtpMirror::Replacements))
            p.cmdRestore->setEnabled(on);
    });
    // A signal sent before the connection above is lost, so the last known state is asked for
    // here. When there is none, the control keeps its present state.
    if (const auto on = m.commandEnabled(FtpMirror::RemoteList))
        p.cmbFileRemote->setEnabled(*on);
    if (const auto on = m.commandEnabled(FtpMirror::Replacements))
        p.cmdRestore->setEnabled(*on);
    QObject::connect(&m, &FtpMirror::settingsEditableChanged, &p, [&p](bool on) {
        p.txtHost->setEnabled(on);
        p.txtUser->setEnabled(on);
        p.chkMp->setEnabled(on);
        // The password box needs both conditions: editable settings and a ticked "remember" box.
        // chkMp_Click applies the second one when the box changes.
        p.txtMp->setEnabled(on && p.chkMp->isChecked());
        for (QWidget *w : std::initializer_list<QWidget *>{p.labHost, p.labUser, p.labRemote, p.cmdAddItemFtp,
                                                           p.cmdDelItemFtp})
            w->setEnabled(on);
    });
    // The tab that the download error's message names.
    QObject::connect(&m, &FtpMirror::settingsTabWanted, &p, [&p] {
        p.TabStrip->setCurrentIndex(FtpMirror::kFtpTab);
        p.show();
    });
    // Picks up settings the mirror already had before stateChanged was connected. The tab's own
    // controls are connected further down, so this first filling triggers none of their handlers.
    followMirror();
    // The tab's commands as designed: usable from the start.
    for (QWidget *w : std::initializer_list<QWidget *>{p.chkFtp, p.cmdView, p.cmdTest, p.cmdAddItemFtp,
                                                        p.cmdDelItemFtp, p.cmdUpload})
        w->setEnabled(true);
    // Needed when the mirror has no settings yet, since followMirror then returns before recording
    // the switch.
    hooks().switchShown = switchValue();
    // The handler runs first because it compares the new state with the old switchShown. Changes
    // it makes to the box come back through here with clicks off, and then only the recorded state
    // is updated.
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
    // Typed text is a new name for the current item, so it does not count as an edit while no item
    // is selected.
    QObject::connect(p.cmbFileRemote, &QComboBox::editTextChanged, &p, [] {
        if (clicks() && settings().cmbFileRemote->currentIndex() >= 0)
            settings().cmdValidFtp->setVisible(true);
    });
    // A selection by the user (even of the item in use) or by code.
    QObject::connect(p.cmbFileRemote, &QComboBox::activated, &p, [](int i) { cmbFileRemote_Click(i); });
    // When the user picks another item, both signals fire and the handler runs twice with the same
    // index. The second run assigns the same values again.
    QObject::connect(p.cmbFileRemote, &QComboBox::currentIndexChanged, &p, [](int i) { cmbFileRemote_Click(i); });
    QObject::connect(p.cmdAddItemFtp, &QPushButton::clicked, &p, [] { cmdAddItemFtp_Click(); });
    QObject::connect(p.cmdDelItemFtp, &QPushButton::clicked, &p, [] { cmdDelItemFtp_Click(); });
    QObject::connect(p.cmdValidFtp, &QPushButton::clicked, &p, [] { cmdValidFtp_Click(); });
    QObject::connect(p.cmdUpload, &QPushButton::clicked, &p, [] { cmdUpload_Click(); });
    QObject::connect(p.cmdTest, &QPushButton::clicked, &p, [] { cmdTest_Click(); });
    QObject::connect(p.cmdView, &QPushButton::clicked, &p, [] { cmdView_Click(); });
}

void FtpSettingsTab::showRemoteNames(QComboBox *list) {
    if (FtpMirror::instance().hasPreferences())
        fillList(list, FtpMirror::instance().preferences());
}

void FtpSettingsTab::chkFtp_Click() {
    if (!clicks() || settings().restoreRunning())
        return;
    // Setting the box below emits stateChanged again, and the nested chkFtp_Click returns at once
    // because clicks are off. The flag can simply be set to true at the end, since the handler is
    // not entered otherwise.
    AgendaSession::shared().setClicksEnabled(false);
    frmParamAgenda &p = settings();
    int value = switchValue();
    if (hooks().switchShown == 2 && value != 0) {
        // One click on the grey switch turns the mirror off (a grey box would otherwise go to ticked).
        p.chkFtp->setCheckState(Qt::Unchecked);
        // Without this the box would keep its grey step, and the next click would not go straight
        // to ticked.
        p.chkFtp->setTristate(false);
        value = 0;
    } else if ((mirror().ftpDesactive() || value == 2) && value > 0) {
        // Typical path: the box goes from 0 to 1 while ftp is provisionally off. "Yes" leaves it
        // at 1, and any other answer turns it to 2. A click on a grey box took the branch above
        // and is not asked.
        const Msg::Answer r = Dialogs::msgBox(
            QStringLiteral("La sauvegarde ftp est provisoirement désactivée.\n\nVoulez-vous la réactiver maintenant "
                           "?\n(votre agenda local remplacera le fichier distant ") +
                mirror().nomAgendaFtp() + QStringLiteral(" au prochain envoi)"),
            Msg::YesNo, QStringLiteral("Corvane : Activation ftp"));
        if (r == Msg::Yes) {
            fonctionsTrov::FtpDesactive(false);
        } else {
            // Still provisionally off: the switch stays grey.
            p.chkFtp->setTristate(true);
            p.chkFtp->setCheckState(Qt::PartiallyChecked);
        }
    }
    // The switch acts at once (countdown, captions); the file learns it at "Valider".
    FtpMirror::instance().setSwitchState(switchValue());
    // The box is read again because the branches above may have moved it. Grey counts as not
    // enabled here.
    AgendaFtp::EnableButtons(switchValue() == 1);
    p.cmdValidFtp->setVisible(true);
    fonctionsTrov::MajTitres(QString());
    AgendaSession::shared().setClicksEnabled(true);
}

void FtpSettingsTab::chkMp_Click() {
    if (!clicks())
        return;
    frmParamAgenda &p = settings();
    p.txtMp->setEnabled(p.chkMp->isChecked());
    p.cmdValidFtp->setVisible(true);
    // Unticking drops the typed text and the password in memory at once. The keyring is dealt with
    // later, when writePreferences runs.
    if (!p.chkMp->isChecked()) {
        p.txtMp->clear();
        motDePasseFtp.clear();
    }
}

void FtpSettingsTab::cmbFileRemote_Click(int index) {
    if (!clicks() || index < 0)
        return;
    // The index reaches the mirror before validation, and agendaChange makes validateFtp go on to
    // changeAgenda. nomAgendaFtp is not assigned here, because changeAgenda needs it as the name
    // of the agenda being left.
    mirror().setIndexAgendaFtp(index);
    settings().cmdValidFtp->setVisible(true);
    mirror().setAgendaChange(true);
}

void FtpSettingsTab::cmdAddItemFtp_Click() {
    if (!clicks())
        return;
    QComboBox *list = settings().cmbFileRemote;
    // The number comes from the count before the addition: with two items the new one is
    // agenda3.dat, at index 2.
    list->addItem(QStringLiteral("agenda%1.dat").arg(list->count() + 1));
    list->setCurrentIndex(list->count() - 1);
    cmbFileRemote_Click(list->count() - 1);
    mirror().setIndexAgendaFtp(list->count() - 1);
    settings().cmdValidFtp->setVisible(true);
}

void FtpSettingsTab::cmdDelItemFtp_Click() {
    QComboBox *list = settings().cmbFileRemote;
    // The last remaining name cannot be deleted, so the list still has an item to select after the
    // removal.
    if (!clicks() || list->count() < 2)
        return;
    settings().cmdValidFtp->setVisible(true);
    // An index from a damaged settings file designates the item shown.
    if (mirror().indexAgendaFtp() < 0 || mirror().indexAgendaFtp() >= list->count())
        mirror().setIndexAgendaFtp(std::max(0, list->currentIndex()));
    list->removeItem(mirror().indexAgendaFtp());
    // The mirror's index is read again after the removal: removeItem can change the current item,
    // and currentIndexChanged then rewrites that index through cmbFileRemote_Click. The max stops
    // it from going below 0.
    mirror().setIndexAgendaFtp(std::max(0, mirror().indexAgendaFtp() - 1));
    list->setCurrentIndex(mirror().indexAgendaFtp());
    // setCurrentIndex emits nothing when that item is already current, so the handler is called
    // directly to be sure the change of agenda is noted.
    cmbFileRemote_Click(mirror().indexAgendaFtp());
}

void FtpSettingsTab::cmdValidFtp_Click() {
    // Clicks are tested first, so a call made while they are off shows no message.
    if (!clicks() || refuseDuringTransfer())
        return;
    // An upload that waits goes first, to the agenda it was meant for; the
    // validation follows its end.
    if (FtpMirror::instance().TimerUpload->isActive())
        fonctionsTrov::UlFileFtp(QString(), [] { validateFtp(); });
    else
        validateFtp();
}

// "Valider" itself, once an upload that waited has ended.
void FtpSettingsTab::validateFtp() {
    // The list changes below would otherwise run cmbFileRemote_Click, which sets agendaChange, and
    // a plain rename would then be taken for a change of agenda.
    AgendaSession::shared().setClicksEnabled(false);
    frmParamAgenda &p = settings();
    QComboBox *list = p.cmbFileRemote;
    // Read before the list is touched, because changing the items or the selection can replace the
    // text in the edit field.
    const QString typed = list->currentText();
    if (list->count() > 0) {
        if (mirror().indexAgendaFtp() < 0 || mirror().indexAgendaFtp() >= list->count())
            mirror().setIndexAgendaFtp(std::max(0, list->currentIndex()));
        // The typed text renames the item that the mirror's index designates. An empty list takes
        // the other branch, where the text becomes item 0.
        list->setItemText(mirror().indexAgendaFtp(), typed);
    } else {
        list->addItem(typed);
        mirror().setIndexAgendaFtp(0);
    }
    // Names are cleaned before the file is written, so that the file and the comparison with
    // nomAgendaFtp below both use the cleaned form.
    AgendaFtp::FileFtpClean();
    list->setCurrentIndex(mirror().indexAgendaFtp());
    p.cmdValidFtp->setVisible(false);
    AgendaFtp::WritePreferences();
    // Ends both paths: called directly below, or by changeAgenda once its work is over. It
    // captures nothing, so it can run after this function has returned. Clicks stay off until it
    // does.
    const auto validated = [] {
        fonctionsTrov::MajTitres(QString());
        AgendaSession::shared().setClicksEnabled(true);
    };
    if (mirror().agendaChange()) {
        // The tab's clicks come back once the chosen agenda is loaded.
        AgendaFtp::changeAgenda(validated);
        return;
    } else if (switchValue() == 1 && mirror().nomAgendaFtp() != list->currentText()) {
        // The agenda in use was renamed, or the mirror was just switched on for the
        // first time and no remote name was validated yet: its uploads, and the
        // changes still owed to the server, go to the validated name.
        const QString pending = FtpMirror::pendingUploadName();
        // Must come before nomAgendaFtp changes, as the test uses the old name. If a.dat becomes
        // b.dat, an upload owed to a.dat is now owed to b.dat, while one owed to c.dat keeps its
        // target.
        if (!pending.isEmpty() && (pending == mirror().nomAgendaFtp() || mirror().nomAgendaFtp().isEmpty()))
            FtpMirror::setPendingUpload(list->currentText());
        mirror().setNomAgendaFtp(list->currentText());
    }
    validated();
}

void FtpSettingsTab::cmdUpload_Click() {
    if (refuseDuringTransfer())
        return;
    // Takes the name shown in the edit field, even if it was not validated, and cleans it as
    // "Valider" would.
    const QString n = cleanRemoteName(settings().cmbFileRemote->currentText());
    if (Dialogs::msgBox(QStringLiteral("Vous êtes sur le point de déposer sur le serveur ftp\nune copie de votre "
                                       "fichier agenda.dat en cours d'utilisation.\nCeci écrasera les données du "
                                       "fichier distant ") +
                            n + QStringLiteral("\n\nProcéder à l'Upload agenda.dat -> www/") + n +
                            QStringLiteral(" ?"),
                        Msg::OkCancel, QStringLiteral("Corvane : Upload de votre fichier local agenda.dat")) !=
        Msg::Ok)
        return;
    // Cancel drops the upload, "yes" reactivates ftp before it, and "no" falls through to a single
    // upload with ftp still off.
    if (mirror().ftpDesactive()) {
        const Msg::Answer r = Dialogs::msgBox(
            QStringLiteral("Le ftp a été provisoirement désactivé suite à une restauration des données.\n\nVoulez-vous "
                           "le réactiver maintenant ?\n\nEn répondant 'non', vous upLoaderez quand même agenda.dat une "
                           "fois"),
            Msg::YesNoCancel, QStringLiteral("Corvane : upload de agenda.dat sur le serveur ftp"));
        if (r == Msg::Cancel)
            return;
        if (r == Msg::Yes) {
            fonctionsTrov::FtpDesactive(false);
            // The switch ticks again, as a click on it would.
            AgendaFtp::EnableButtons(true);
            settings().cmdValidFtp->setVisible(true);
            fonctionsTrov::MajTitres(QString());
        }
    }
    fonctionsTrov::UlFileFtp(n);
}

void FtpSettingsTab::cmdTest_Click() {
    if (refuseDuringTransfer())
        return;
    Forms::get<frmFtp>().show();
    // typedAccount is passed as a function and not as a result, so the tab is read when the test
    // calls it.
    FtpTransfers::shared().test(&FtpSettingsTab::typedAccount);
}

FtpTransfers::Account FtpSettingsTab::typedAccount() {
    frmParamAgenda &p = settings();
    FtpTransfers::Account a;
    a.host = p.txtHost->text();
    a.user = p.txtUser->text();
    a.remember = p.chkMp->checkState() == Qt::Checked;
    const QString typed = p.txtMp->text();
    // The marker and the design text stand in for a password in the box, so they are not handed
    // over as one. typedPassword then keeps its default value.
    if (a.remember && typed != modEncodeDecode::kMarker && typed != modEncodeDecode::kDesignText)
        a.typedPassword = typed;
    return a;
}

void FtpSettingsTab::cmdView_Click() { Forms::get<frmFtp>().show(); }

void FtpSettingsTab::plannerRemote_Click(int index) {
    if (index < 0 || !clicks())
        return;
    frmParamAgenda &p = settings();
    // The button doubles as the sign of edits not yet validated. isHidden() is used because
    // isVisible() would also be false whenever the settings window itself is closed.
    if (!p.cmdValidFtp->isHidden()) {
        Dialogs::msgBox(QStringLiteral("Des modifications de paramètres sont en cours. \n(fenêtre 'paramètres "
                                       "Agenda', Onglet 'ftp'\nest en cours  !\n\nVeuillez d'abord valider ces "
                                       "changementsavant de changer d'agenda"),
                        Msg::OkOnly | Msg::Information, QStringLiteral("Corvane - Changer d'Agenda (ftp)"));
        return;
    }
    if (refuseDuringTransfer())
        return;
    // The planner's list shows the mirror's names.
    const QString chosen = FtpMirror::instance().preferences().names.value(index);
    if (Dialogs::msgBox(QStringLiteral("Changer d'agenda maintenant ?\n\n(une sauvegarde du fichier courant\n") +
                            mirror().nomAgendaFtp() + QStringLiteral("\nsera effectuée"),
                        Msg::OkCancel, QStringLiteral("Corvane - Agenda - Chargement ftp de ") + chosen) != Msg::Ok)
        return;
    // Keeps the setCurrentIndex below from running cmbFileRemote_Click, which would reveal
    // "Valider" and mark a change of agenda that is already being handled here.
    AgendaSession::shared().setClicksEnabled(false);
    const QString formerName = mirror().nomAgendaFtp();
    // Worked out before the mirror's index is overwritten, since indexOfInUse may fall back on
    // that index.
    const int formerIndex = indexOfInUse(p.cmbFileRemote);
    mirror().setIndexAgendaFtp(index);
    // The settings tab designates the same agenda, so the reload reads it.
    p.cmbFileRemote->setCurrentIndex(index);
    // The new choice is saved before the load. If the load is refused, afterDesignatedLoad writes
    // the former one again.
    AgendaFtp::WritePreferences();
    // The safety copy is named after the agenda the local file holds.
    nomSauvegarde = formerName;
    loadDesignated(formerName, formerIndex, [] { AgendaSession::shared().setClicksEnabled(true); });
}


// --- The tab's procedures that the mirror's roads call.

void FtpSettingsTab::writePreferences() {
    modEncodeDecode::KeyringAction keyring;
    frmParamAgenda &p = settings();
    // The password box is read first: following the new settings may change it.
    const QString typed = p.txtMp->text();
    // Starts from the mirror's present settings, so fields that the tab does not handle keep their
    // values.
    FtpPreferences prefs = FtpMirror::instance().preferences();
    // Has to be read before chkMp is overwritten from the box below.
    const bool wasRemembered = prefs.chkMp == 1;
    prefs.chkFtp = switchValue();
    prefs.host = p.txtHost->text();
    prefs.user = p.txtUser->text();
    prefs.chkMp = p.chkMp->isChecked() ? 1 : 0;
    prefs.names.clear();
    for (int i = 0; i < p.cmbFileRemote->count(); ++i)
        prefs.names << p.cmbFileRemote->itemText(i);
    prefs.index = mirror().indexAgendaFtp();
    FtpMirror::instance().applyPreferences(prefs);
    if (prefs.chkMp == 1) {
        // The marker and the box's design text are no password.
        if (typed != modEncodeDecode::kMarker && typed != modEncodeDecode::kDesignText) {
            motDePasseFtp = modEncodeDecode::Encode(typed);
            // Once encoded, the typed text is replaced by the marker, so the next validation does
            // not take it for a new password. This emits textChanged, which would reveal "Valider"
            // if clicks were on, so callers turn them off first.
            p.txtMp->setText(modEncodeDecode::kMarker);
            PasswordMessages::show(modEncodeDecode::writeMp());
        }
    } else {
        // Not remembered: neither what the keyring holds nor what it still owes is kept.
        modEncodeDecode::PasswordResult forgotten = modEncodeDecode::forgetMp();
        // A forget left owed is said when the user unticks the box, not again at
        // each later validation that owes it once more.
        if (!wasRemembered)
            forgotten.notices.removeIf([](const modEncodeDecode::Notice &n) {
                return n.kind == modEncodeDecode::Notice::Kind::KeyringNoAnswer;
            });
        PasswordMessages::show(forgotten);
    }
}

// Items are renamed in place: their number and order do not change, so the mirror's index still
// designates the same one.
void FtpSettingsTab::cleanRemoteNames() {
    frmParamAgenda &p = settings();
    // The planner's list follows when the cleaned names are applied.
    for (int i = 0; i < p.cmbFileRemote->count(); ++i)
        p.cmbFileRemote->setItemText(i, cleanRemoteName(p.cmbFileRemote->itemText(i)));
}

namespace AgendaFtp {

void WritePreferences() { FtpSettingsTab::writePreferences(); }

// The useful result is the cleaned list; the returned string is always empty.
QString FileFtpClean() {
    FtpSettingsTab::cleanRemoteNames();
    return QString();
}

void changeAgenda(const std::function<void()> &then) {
    // Cleared before the question, so that either answer uses up the change and the next
    // validation does not ask again.
    mirror().setAgendaChange(false);
    nomSauvegarde = mirror().nomAgendaFtp();
    const FtpPreferences &prefs = FtpMirror::instance().preferences();
    const QString chosen = FtpMirror::instance().selectedName();
    const Msg::Answer a = Dialogs::msgBox(
        QStringLiteral("Vous avez changé d'agenda (ftp)\n\nVoulez-vous charger ") + chosen +
            QStringLiteral(" maintenant ?\n     (une sauvegarde de votre Agenda en cours sera effectuée :\n     ") +
            nomSauvegarde +
            QStringLiteral(")\n\nEn répondant 'non', le nouvel agenda ne sera chargé\nqu'au prochain redémarrage de "
                           "Corvane\net la sauvegarde ftp sera désactivée provisoirement."),
        Msg::YesNo, QStringLiteral("Corvane : changer d'Agenda maintenant ?"));
    if (a != Msg::Yes) {
        // On "no", the new index stays in the file validateFtp has just written, while the local
        // file still holds the former agenda. `then` must run on this path too, or the tab's
        // clicks would stay off.
        fonctionsTrov::FtpDesactive(true);
        if (then)
            then();
        return;
    }
    // A copy: the download's safety copy takes nomSauvegarde and empties it.
    const QString formerName = nomSauvegarde;
    // indexOf gives -1 when the former name is no longer in the list, for instance after its item
    // was deleted; the mirror's index is then used. With the names a.dat and b.dat, a former b.dat
    // gives 1.
    const int inUse = int(prefs.names.indexOf(formerName));
    FtpSettingsTab::loadDesignated(formerName, inUse >= 0 ? inUse : mirror().indexAgendaFtp(), then);
}

}  // namespace AgendaFtp
