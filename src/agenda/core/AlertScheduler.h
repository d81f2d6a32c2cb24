#pragma once
#include "agenda/core/frmAlerteProg.h"
#include "agenda/engine/AgendaSession.h"
#include "agenda/engine/EvAgenda.h"

#include <QDate>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class AgendaAlertHost;
class frmAgenda;
class frmAlert;
class frmAlerteProg;

// The agenda's alerts: the one-second due test, the alert window's start and end,
// and the alert-before-appointment dialog.
//
// How frmAgenda wires it: one call at the end of its Form_Load (before LoadVar
// starts Timer1), `AlertScheduler::attachTo(*this);`, which sets
//   - frmAgenda.alertCheck (run by Timer1 each second while the editor is enabled,
//     after AfficheHeure, when numAlerte > 0) to tick();
//   - frmAgenda.offerAlertBeforeAppointment (after each successful appointment save)
//     to ProgAlerteRdv(record);
// and gives the scheduler an AgendaAlertHost over the editor (pending changes from
// hasPendingChanges(), pictures from ImageList1, "Oui" to AddNewEvent(False, False,
// True), which takes its values from Forms::find<frmAlerteProg>()->choix() and
// closes the dialog with fermer()). The editor's public InitAlert(Debut), where it
// is wanted, forwards to AlertScheduler::of(*this)->InitAlert(Debut).
// The FTP upload's countdown plugs into AgendaAlertHost::upload, and declines
// while frmAlert or frmAlerteProg is visible.
class AlertHost {
public:
    virtual ~AlertHost() = default;

    // The next alert chosen by the last readFich.
    virtual long numAlerte() const = 0;
    virtual EvAgenda evAlerte() const = 0;
    // frmAgenda.Enabled, and frmAgenda.cmdValid visible (unsaved changes).
    virtual bool editorEnabled() const = 0;
    virtual bool editorHasUnsavedChanges() const = 0;
    // The alert checks (the editor's Timer1) on or off; the clicks (AgendaSession).
    virtual void setAlertTimer(bool on) = 0;
    virtual void setClicEnab(bool on) = 0;
    // The editor and the planner windows, held or not (AgendaSession).
    virtual void setAgendaWindowsEnabled(bool on) = 0;
    // Record n of the data file replaced where it stands (no re-sorting).
    virtual bool writeInPlace(long n, const EvAgenda &ev, QString *error);
    // Where the open record stands now in the data file (the engine's one rule:
    // date, start and title, `hint` first), 0 when it is no longer there: another
    // window may have rewritten the file meanwhile.
    virtual long locateRecord(long hint, const EvAgenda &onDisk);
    // WriteFich mode 0: false when the rewrite failed (the host reported it).
    virtual bool WriteFich(long a, const EvAgenda &ev) = 0;
    // readFich: index and next alert rebuilt; returns the next alert (0 = none).
    virtual long readFich() = 0;
    virtual void AfficheEvent(long id) = 0;
    // ProgrammeUpload: the FTP upload countdown when the mirror is on.
    virtual void ProgrammeUpload() {}
    // Picture numImage of the editor's picture library; null when there is none.
    virtual QPixmap picture(int numImage) const;
    // "Oui" of the alert-before-appointment dialog: AddNewEvent(False, False, True).
    // `taken` closes the dialog once the new event goes ahead.
    virtual void AddNewEventFromAlerteProg(const frmAlerteProg::Choix &, const std::function<void()> &) {}
};

class AlertScheduler : public QObject {
    Q_OBJECT
public:
    explicit AlertScheduler(AlertHost &host, QObject *parent = nullptr);
    ~AlertScheduler() override;

    // The alerts of the editor window: a scheduler owned by it, over an
    // AgendaAlertHost of its own, plugged into the editor's alert hooks.
    static AlertScheduler *attachTo(frmAgenda &editor);
    // The scheduler attached to the editor window, if any.
    static AlertScheduler *of(frmAgenda &editor);
    // True while the editor's alert window or its alert-before-appointment dialog
    // is open: the agenda is held, so no import or export may start.
    static bool agendaHeld();
    // The host the scheduler made for itself by attachTo (null otherwise).
    AgendaAlertHost *agendaHost() const;

    // One second of frmAgenda.Timer1 (the host has checked its enabled state and
    // refreshed its clock): tests the next alert and shows it when due.
    void tick();

    // Start (true) or end (false) of the open alert. The end reads the alert
    // window back, writes the record in order and looks for the next alert; it
    // returns false when the record could not be written (it stays open on disk
    // and alerts again), the agenda being running again in every case.
    bool InitAlert(bool Debut);

    // Alert before an appointment just saved.
    void ProgAlerteRdv(const EvAgenda &rdv);

    // From InitAlert(True) to the end of the alert, however it ends.
    bool alertOpen() const { return alertOpen_; }
    // While the alert-before-appointment dialog exists.
    bool alerteProgOpen() const { return progOpen_; }
    long openRecord() const { return numOpen_; }
    const EvAgenda &openEvent() const { return evOpen_; }
    frmAlert *window() const;

    // Called by the dialog (whichever way it closes) and by its "Oui".
    void alerteProgClosed();
    void alerteProgYes();

private:
    // The session learns whether this alert or its question holds the agenda.
    void publishHold();
    void TestAlerte();
    void afficherAlerte();
    void clearStaleFlag(long n, EvAgenda ev);
    void resumeAgenda();
    void windowGone();

    std::unique_ptr<AlertHost> ownedHost_;
    AlertHost &host_;
    bool alertOpen_ = false;
    bool progOpen_ = false;
    long numOpen_ = 0;
    EvAgenda evOpen_;
    EvAgenda evOnDisk_;  // the open record as the data file holds it
    QPointer<frmAlert> window_;
    QPointer<frmAlerteProg> dialog_;
};

// AlertHost over the editor window: its next alert, Timer1, clicEnab, record
// engine and enabled state, with the planner. What the editor offers later
// (unsaved changes, pictures, upload, AddNewEvent) is plugged in through the hooks.
class AgendaAlertHost : public AlertHost {
public:
    explicit AgendaAlertHost(frmAgenda &editor) : f_(editor) {}

    std::function<bool()> unsavedChanges;      // frmAgenda.cmdValid visible
    std::function<QPixmap(int)> pictures;      // frmAgenda.ImageList1
    std::function<void()> upload;              // ProgrammeUpload
    std::function<void(const frmAlerteProg::Choix &, const std::function<void()> &)> addNewEvent;  // AddNewEventFrom

    long numAlerte() const override;
    EvAgenda evAlerte() const override;
    bool editorEnabled() const override;
    bool editorHasUnsavedChanges() const override { return unsavedChanges && unsavedChanges(); }
    void setAlertTimer(bool on) override;
    void setClicEnab(bool on) override;
    void setAgendaWindowsEnabled(bool on) override;
    bool WriteFich(long a, const EvAgenda &ev) override;
    long readFich() override;
    void AfficheEvent(long id) override;
    void ProgrammeUpload() override {
        if (upload)
            upload();
    }
    QPixmap picture(int numImage) const override { return pictures ? pictures(numImage) : QPixmap(); }
    void AddNewEventFromAlerteProg(const frmAlerteProg::Choix &choix, const std::function<void()> &taken) override {
        if (addNewEvent)
            addNewEvent(choix, taken);
    }

private:
    frmAgenda &f_;
};
