#pragma once
#include "agenda/core/PictureLibrary.h"
#include "agenda/core/frmAlerteProg.h"
#include "agenda/engine/AgendaEngine.h"
#include "agenda/engine/AgendaSession.h"
#include "common/Forms.h"

#include <QDate>
#include <array>
#include <functional>

class AgendaIndexModel;
class AnalogClock;
class ControlPlacer;
class DayListModel;
class EventSearch;
class MonthView;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QAbstractItemView;
class QLineEdit;
class QListView;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QSpinBox;
class QTextEdit;
class QTimer;
class QToolButton;
class SearchResultsModel;

// The agenda editor window. It holds the record engine and shows one record at
// a time; its user handlers act only while clicEnab is True. What the agenda
// windows share (the record shown, clicks enabled, the windows held, the alert
// checks, the help-bubble switch) lives in AgendaSession: the other windows ask
// it and follow its signals, never this window's controls, which are its own.
class frmAgenda : public Form {
    Q_OBJECT
public:
    frmAgenda();
    ~frmAgenda() override;
    void Form_Load() override;

    // The agenda windows' clicks-enabled flag, kept by AgendaSession; reads and
    // writes under this name go to the session.
    struct ClicksFlag {
        ClicksFlag() = default;
        ClicksFlag(const ClicksFlag &) = default;
        operator bool() const { return AgendaSession::shared().clicksEnabled(); }
        ClicksFlag &operator=(bool on) {
            AgendaSession::shared().setClicksEnabled(on);
            return *this;
        }
        ClicksFlag &operator=(const ClicksFlag &other) { return *this = bool(other); }
    } clicEnab;
    long lRecord = 0;        // 274 once the engine is started

    // Help bubbles of this window on or off.
    void ToolTipActiv(bool Flag);
    // Agenda settings in the registry (Agenda\Settings\...), as the settings
    // window holds them and with this window's help-bubble switch.
    void writeRegistre();
    void readRegistre();
    // The help-bubble switch as the settings store it: 0 off, 1 on, 2 grey
    // (AgendaSession::helpBubbles, which this window's switch follows).
    int chkOptionValue() const;
    void setChkOptionValue(int value);
    // The export window in its text layout.
    void ExportTxt();
    // The import window.
    void ImportEv();
    // A new alert (or appointment with Rdv), from the editor's button, at the
    // planner's selected slot, or from the alert-before-appointment dialog's
    // choice (`taken` closes the dialog once the changes question is past).
    void AddNewEvent(bool Rdv = false);
    // The planner's search box: the text typed there searched here.
    void searchFor(const QString &text);
    void AddNewEventAt(bool Rdv, const AgendaSession::Slot &slot);
    void AddNewEventFrom(const frmAlerteProg::Choix &choix, const std::function<void()> &taken);
    // (Re)loads the agenda: FTP settings (and the remote agenda when the mirror is
    // on), verification, index, next alert shown, alert timer on. Returns at once
    // when a download runs: the load goes on from its end, clicks held off until
    // then; `loaded` runs when the load is done.
    void LoadVar(const std::function<void()> &loaded = {});
    // The FTP mirror's settings file and the download at load (see FtpMirror.h).
    void ReadPreferences(const std::function<void()> &then = {});
    void WritePreferences();
    void readFichFtp(const std::function<void()> &then = {});
    // Shows record `id` in the editor's fields (-1: nothing; 0: record 1 with "Plus d'alerte !").
    void AfficheEvent(long id);
    // Rebuilds the index from agenda\agenda.dat and returns the next alert's record (0 = none).
    long readFich();
    // Start (True) or end (False) of the open alert.
    void InitAlert(bool Debut);
    // Relative-date phrase ("A faire Demain"...).
    static QString AFairePour(const QDate &date1, int Options = 0);

    // Update (mode 0), add (1) or delete (2) record `a`, keeping the file in order.
    // After a successful add `mode` is 0. `ok` is false when the rewrite failed:
    // agenda.dat is then unchanged and the failure was reported.
    struct WriteResult {
        bool ok = false;
        long numero = 0;  // where `ev` now stands; for a delete, the record now at `a`
    };
    WriteResult WriteFich(long a, const EvAgenda &ev, int &mode);

    // The record last asked of AfficheEvent, and the one on display (0 = none).
    long lastShownEvent() const { return lastShownEvent_; }
    long numEvCourant() const { return numEvCourant_; }
    QString titreEvCourant() const { return titreEvCourant_; }
    // Changes pending: the validate button is shown.
    bool hasPendingChanges() const;
    // The appointment layout is on.
    bool appointmentLayout() const;

    // The program's record engine (AgendaEngine::shared()).
    AgendaEngine &engine() { return AgendaEngine::shared(); }
    PictureLibrary ImageList1;
    EventSearch *search() const { return search_; }
    // The rows of ListResult.
    SearchResultsModel *resultsModel() const { return resultsModel_; }

    // Where the alerts plug in. alertCheck runs each second while the editor is
    // enabled and a next alert exists; offerAlertBeforeAppointment runs after each
    // successful save of an appointment (never after a failed one).
    std::function<void()> alertCheck;
    std::function<void(const EvAgenda &)> offerAlertBeforeAppointment;

    // The next alert: its record number (0 = none) and a copy of the record.
    long numAlerte = 0;
    EvAgenda evAlerte;

    // The widest caption labNumbEvent takes: a creation with a six-digit number.
    static QString longestRecordNumberCaption();

    // Handlers, public so that the planner and the tests reach the same paths as a click.
    void cmdValid_Click();
    void cmdNew_Click() { AddNewEvent(); }
    void cmdDel_Click();
    void cmdClose_Click();
    void TxtIdEvt_Enter();
    void FocusOff();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private Q_SLOTS:
    void Timer1_Timer();

private:
    void addNewEvent(bool Rdv, const AgendaSession::Slot *slot, const frmAlerteProg::Choix *choix,
                     const std::function<void()> &taken);
    // Controls, named as the agenda windows know them (and found by these names).
    QLabel *labToday;
    QProgressBar *ProgressBar1;
    QLabel *Label1;
    QComboBox *cmbDate;       // "jj/mm/aaaa", a blank, the trimmed title; also the search box
    QLabel *LabListDay;
    QListView *listDay;       // rows of dayModel_
    QLabel *labListArchive;
    QListView *ListResult;  // rows of resultsModel()
    QLineEdit *TxtIdEvt;
    QSpinBox *UpDownEvent;
    QLabel *labNumbEvent;
    QComboBox *cmbNameEvent;  // titles as stored; its count is the record count
    QLabel *Image1;
    QScrollBar *HScrollImage;
    QLineEdit *TxtImag;
    QPushButton *cmdAddIm;
    QLabel *PictureRdv;
    QPushButton *ChkSon;      // checkable: checked = beep
    QLabel *LabDate;
    QLabel *LabJourSem;
    QLineEdit *txtDate;
    QLabel *LabHeureDeb;
    QLabel *LabHeureFin;
    std::array<QLineEdit *, 2> txtHeure{};
    QLabel *LabHeure;
    QLabel *LabDuJour;
    std::array<QToolButton *, 8> OptionRap{};  // indices 2 to 7 (the reminder code)
    QGroupBox *frameRdv;
    std::array<QRadioButton *, 3> OptRdv{};
    QTextEdit *rtbComment;
    QLabel *LabReste;
    QPushButton *cmdNew;
    QPushButton *cmdDel;
    QPushButton *cmdClose;
    QCheckBox *chkOption;     // tristate: unchecked 0, checked 1, partially checked = grey 2
    QPushButton *cmdParam;
    QPushButton *cmdExport;
    QPushButton *cmdImport;
    QPushButton *cmdValid;
    QPushButton *cmdHebdo;
    QPushButton *cmdMoinsMois;
    MonthView *MonthView1;
    QPushButton *cmdPlusMois;
    QPushButton *Command1;
    AnalogClock *clock;

    QTimer *Timer1;      // the one-second clock and alert check
    QTimer *Timerfocus;  // focus parking retry

    // What this window takes from AgendaSession: its enabled state, the alert
    // checks, the help-bubble switch, the planner's search, the captions.
    void followSession();
    // Layout and wiring (frmAgendaLayout.cpp), area by area.
    void buildControls();
    void buildSearchColumn(const ControlPlacer &at);
    void buildRecordHeader(const ControlPlacer &at);
    void buildPictureChooser(const ControlPlacer &at);
    void buildDateAndTimes(const ControlPlacer &at);
    void buildClock(const ControlPlacer &at);
    void buildRecurrenceChoice(const ControlPlacer &at);
    void buildCommentBox(const ControlPlacer &at);
    void buildCommandButtons(const ControlPlacer &at);
    void buildCalendar(const ControlPlacer &at);
    void fitRecordNumberLabel();
    void connectControls();
    void wireRecordLists();
    void wireCalendar();
    void wireDateAndTimes();
    void wireAlertChoice();
    void wirePictureChooser();
    void wireCommentBox();
    void wireCommandButtons();
    void wireSearch();
    // labListArchive's text, fitted to its one line.
    void showSearchCaption(const QString &caption);

    // The engine's side.
    void InitAgenda();
    void NettoyageAgenda();
    bool VerifAgenda();  // false when the file could not be verified
    void fillIndexLists();
    bool askAboutShortFile();

    // Display and navigation.
    void ModeRdv(bool rdv);
    void AfficheListJour(int position, const QDate &date);
    void MajLabelsDate(const QDate &date);
    void ValideDate();
    void choixEvent();
    void AfficheHeure();
    void showMarker();
    void dropMarker();
    void selectInRefilledList(QAbstractItemView *list, int row);
    void listClicked(QAbstractItemView *list, int row);

    // Creating, validating and deleting.
    long ValiderEvent(long numero);
    bool VerifChangements();
    void SupprimeEvent(long numero, const QString &titre);
    // Where the shown record stands in the data file now (0 when it is gone; the
    // user was told and the editor refreshed).
    long locateShownRecord(bool forDeletion);

    EventSearch *search_ = nullptr;
    SearchResultsModel *resultsModel_ = nullptr;
    DayListModel *dayModel_ = nullptr;  // listDay's rows
    long lastShownEvent_ = -1;
    long numEvCourant_ = 0;
    QString titreEvCourant_;
    AgendaRecords::RecordKey shownKey_;
    bool hasShownKey_ = false;
    int16_t shownNumImage_ = 1;  // the shown record's picture number, as stored
    bool pictureChosen_ = false; // the user moved the picture chooser since
    int lastDateIndex_ = -1;
    quint64 listsGeneration_ = ~quint64(0);  // the engine's index the lists show
    bool cleaningAtLoad_ = false;  // the start's cleaning waits for the first load's verification
    bool checkingDate_ = false;    // ValideDate runs once at a time
    AgendaIndexModel *indexModel_ = nullptr;  // both lists show the index through it
};
