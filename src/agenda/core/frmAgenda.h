#pragma once
#include "agenda/engine/AgendaEngine.h"
#include "shell/Forms.h"

class QComboBox;
class QTimer;

// Set when the agenda starts; the first showing of the alert window clears it and skips its flash.
extern bool premiereAlerte;

// The agenda editor window. It holds the record engine and publishes the
// agenda's shared state: the record length, the clicks-enabled flag and the
// record index (cmbNameEvent, cmbDate) that the other windows read.
class frmAgenda : public Form {
    Q_OBJECT
public:
    frmAgenda();
    void Form_Load() override;

    long lRecord = 0;        // 274 once the engine is started
    bool clicEnab = false;   // the agenda windows' user events act only while true

    // The record index, one item per record in file order (item i = record i + 1).
    QComboBox *cmbNameEvent;  // titles as stored; its count is the record count
    QComboBox *cmbDate;       // "jj/mm/aaaa", a blank, the trimmed title; also the search box

    // The next alert: its record number (0 = none) and a copy of the record.
    long numAlerte = 0;
    EvAgenda evAlerte;

    QTimer *Timer1;  // the one-second alert check

    // Rebuilds the index from agenda\agenda.dat and returns the next alert's record (0 = none).
    long readFich();
    // Update (mode 0), add (1) or delete (2) record `a`, keeping the file in order.
    // After a successful add `mode` is 0. `ok` is false when the rewrite failed:
    // agenda.dat is then unchanged and the failure was reported.
    struct WriteResult {
        bool ok = false;
        long numero = 0;  // where `ev` now stands; for a delete, the record now at `a`
    };
    WriteResult WriteFich(long a, const EvAgenda &ev, int &mode);
    // (Re)loads the agenda: verification, index, next alert shown, alert timer on.
    void LoadVar();
    // Shows record `id` in the editor's fields.
    void AfficheEvent(long id);
    long lastShownEvent() const { return lastShownEvent_; }

    AgendaEngine &engine() { return engine_; }

    // Agenda settings in the registry (Agenda\Settings\...).
    void writeRegistre();
    void readRegistre();

private Q_SLOTS:
    void Timer1_Timer();

private:
    void InitAgenda();
    void NettoyageAgenda();
    void VerifAgenda();
    void fillIndexLists();
    bool askAboutShortFile();

    AgendaEngine engine_;
    long lastShownEvent_ = -1;
};
