#include "agenda/core/AlertScheduler.h"

#include "agenda/core/frmAgenda.h"
#include "agenda/core/frmAlert.h"
#include "agenda/core/frmAlerteProg.h"
#include "agenda/engine/AgendaEngine.h"
#include "agenda/engine/AlertRules.h"
#include "agenda/settings/frmParamAgenda.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"

#include <QTimer>

bool AlertHost::writeInPlace(long n, const EvAgenda &ev, QString *error) {
    return AgendaEngine::shared().writeInPlace(n, ev, error);
}

long AlertHost::locateRecord(long hint, const EvAgenda &onDisk) {
    return AgendaEngine::shared().locate(AgendaRecords::RecordKey::of(onDisk), hint);
}

QPixmap AlertHost::picture(int) const { return QPixmap(); }

namespace {

void erreurDans(const QString &procedure, const QString &description) {
    Dialogs::msgBox(QStringLiteral("Erreur dans ") + procedure + QLatin1Char('\n') + description, Msg::OkOnly);
}

}  // namespace

AlertScheduler::AlertScheduler(AlertHost &host, QObject *parent) : QObject(parent), host_(host) {
    // The settings' beep test stays silent while the alert window this scheduler
    // opened is in its pause.
    frmParamAgenda::setAlertPauseProbe([self = QPointer<AlertScheduler>(this)] {
        const frmAlert *w = self ? self->window() : nullptr;
        return w && w->pauseRunning();
    });
}

AlertScheduler::~AlertScheduler() = default;

AlertScheduler *AlertScheduler::attachTo(frmAgenda &f) {
    if (AlertScheduler *existing = of(f))
        return existing;
    auto host = std::make_unique<AgendaAlertHost>(f);
    host->unsavedChanges = [&f] { return f.hasPendingChanges(); };
    host->pictures = [&f](int n) { return f.ImageList1.pixmap(n); };
    host->addNewEvent = [&f](const frmAlerteProg::Choix &choix, const std::function<void()> &taken) {
        f.AddNewEventFrom(choix, taken);
    };
    auto *s = new AlertScheduler(*host, &f);
    s->setObjectName(QStringLiteral("alertScheduler"));
    s->ownedHost_ = std::move(host);
    f.alertCheck = [s] { s->tick(); };
    f.offerAlertBeforeAppointment = [s](const EvAgenda &rdv) { s->ProgAlerteRdv(rdv); };
    return s;
}

AgendaAlertHost *AlertScheduler::agendaHost() const { return static_cast<AgendaAlertHost *>(ownedHost_.get()); }

AlertScheduler *AlertScheduler::of(frmAgenda &f) {
    return f.findChild<AlertScheduler *>(QStringLiteral("alertScheduler"), Qt::FindDirectChildrenOnly);
}

frmAlert *AlertScheduler::window() const { return window_.data(); }

void AlertScheduler::tick() {
    if (!host_.editorEnabled())
        return;
    TestAlerte();
}

void AlertScheduler::TestAlerte() {
    // One alert at a time, and none under the appointment dialog, whatever re-enabled the editor.
    if (alertOpen_ || progOpen_)
        return;
    const long n = host_.numAlerte();
    const EvAgenda ev = host_.evAlerte();
    switch (AlertRules::TestAlerte(n, ev, Clock::now())) {
    case AlertRules::Due::No:
        return;
    case AlertRules::Due::Stale:
        clearStaleFlag(n, ev);
        return;
    case AlertRules::Due::Yes:
        afficherAlerte();
        return;
    }
}

void AlertScheduler::clearStaleFlag(long n, EvAgenda ev) {
    // An inactive record left marked open would otherwise hold every later alert back for good.
    ev.alerteEnCours = 0;
    QString err;
    if (!host_.writeInPlace(n, ev, &err)) {
        host_.setAlertTimer(false);
        erreurDans(QStringLiteral("TestAlerte"), err);
        return;
    }
    host_.readFich();
}

void AlertScheduler::afficherAlerte() {
    if (host_.editorHasUnsavedChanges())
        return;
    InitAlert(true);

    // A window still closing from the previous alert gives way to a fresh one.
    if (Forms::exists<frmAlert>())
        Forms::unload<frmAlert>();
    frmAlert &w = Forms::get<frmAlert>();
    w.scheduler = this;
    window_ = &w;
    connect(&w, &QObject::destroyed, this, [this] { QTimer::singleShot(0, this, &AlertScheduler::windowGone); });
    // Every value is computed before the window shows any of them.
    const frmAlert::Contenu c = frmAlert::contenuPour(numOpen_, evOpen_, host_.picture(evOpen_.numImage), Clock::now());
    w.remplir(c);
    w.show();
}

bool AlertScheduler::InitAlert(bool Debut) {
    host_.setClicEnab(false);
    host_.setAlertTimer(false);
    if (Debut) {
        // The alert keeps its own record number and copy: no re-read meanwhile can move them.
        if (!alertOpen_) {
            numOpen_ = host_.numAlerte();
            evOpen_ = host_.evAlerte();
            alertOpen_ = true;
            publishHold();
        }
        evOnDisk_ = evOpen_;
        AlertRules::startRecord(evOpen_);
        QString err;
        if (host_.writeInPlace(numOpen_, evOpen_, &err))
            evOnDisk_ = evOpen_;
        else
            erreurDans(QStringLiteral("InitAlert"), err);
        host_.setAgendaWindowsEnabled(false);
        host_.ProgrammeUpload();
        return true;
    }
    if (!alertOpen_) {
        resumeAgenda();
        return false;
    }
    EvAgenda ev = evOpen_;
    if (frmAlert *w = window_.data())
        AlertRules::endRecord(ev, w->valeurs());
    else
        ev.alerteEnCours = 0;
    // The record is written where it stands now: a rewrite by another window
    // during the alert may have moved it, or taken it away (nothing is written then).
    // A failed rewrite leaves the record marked open on disk: it alerts again.
    const long a = host_.locateRecord(numOpen_, evOnDisk_);
    const bool ok = a > 0 && host_.WriteFich(a, ev);
    if (ok)
        evOpen_ = ev;
    alertOpen_ = false;
    publishHold();
    resumeAgenda();
    host_.ProgrammeUpload();
    return ok;
}

void AlertScheduler::resumeAgenda() {
    host_.AfficheEvent(host_.readFich());
    host_.setClicEnab(true);
    host_.setAlertTimer(true);
    host_.setAgendaWindowsEnabled(true);
}

void AlertScheduler::windowGone() {
    // The window went without its close (destroyed from outside): the agenda runs
    // again and the record, still open on disk, alerts once more.
    if (!alertOpen_ || window_)
        return;
    alertOpen_ = false;
    publishHold();
    resumeAgenda();
}

void AlertScheduler::ProgAlerteRdv(const EvAgenda &rdv) {
    host_.setAgendaWindowsEnabled(false);
    if (Forms::exists<frmAlerteProg>())
        Forms::unload<frmAlerteProg>();
    progOpen_ = true;
    publishHold();
    frmAlerteProg &d = Forms::get<frmAlerteProg>();
    d.scheduler = this;
    dialog_ = &d;
    connect(&d, &QObject::destroyed, this, [this] { QTimer::singleShot(0, this, [this] {
                if (!dialog_)
                    alerteProgClosed();
            }); });
    d.show();
    d.remplir(rdv);
}

void AlertScheduler::alerteProgYes() {
    if (frmAlerteProg *d = dialog_.data())
        host_.AddNewEventFromAlerteProg(d->choix(), [d = QPointer<frmAlerteProg>(d)] {
            if (d)
                d->fermer();
        });
}

void AlertScheduler::alerteProgClosed() {
    if (!progOpen_)
        return;
    progOpen_ = false;
    publishHold();
    host_.setAgendaWindowsEnabled(true);
}

bool AlertScheduler::agendaHeld() { return AgendaSession::shared().agendaHeldByAlert(); }

void AlertScheduler::publishHold() { AgendaSession::shared().setAgendaHeldByAlert(alertOpen_ || progOpen_); }


// ---------------------------------------------------------------------------
// The editor window as the scheduler's host.

long AgendaAlertHost::numAlerte() const { return f_.numAlerte; }

EvAgenda AgendaAlertHost::evAlerte() const { return f_.evAlerte; }

bool AgendaAlertHost::editorEnabled() const { return AgendaSession::shared().isEnabled(AgendaSession::Editor); }

void AgendaAlertHost::setAlertTimer(bool on) { AgendaSession::shared().setAlertChecksRunning(on); }

void AgendaAlertHost::setClicEnab(bool on) { AgendaSession::shared().setClicksEnabled(on); }

void AgendaAlertHost::setAgendaWindowsEnabled(bool on) {
    // A planner opened during an alert finds itself disabled: it follows the session.
    AgendaSession::shared().setWindowsEnabled(AgendaSession::Editor | AgendaSession::Planner, on);
}

bool AgendaAlertHost::WriteFich(long a, const EvAgenda &ev) {
    int mode = 0;
    return f_.WriteFich(a, ev, mode).ok;
}

long AgendaAlertHost::readFich() { return f_.readFich(); }

void AgendaAlertHost::AfficheEvent(long id) { f_.AfficheEvent(id); }
