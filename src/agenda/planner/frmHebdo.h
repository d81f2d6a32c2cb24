#pragma once
#include "agenda/engine/AgendaEngine.h"
#include "agenda/engine/AgendaSession.h"
#include "agenda/planner/FlexGrid.h"
#include "agenda/planner/MonthView.h"
#include "agenda/planner/frmHebdoEdit.h"
#include "common/Forms.h"

#include <QDate>
#include <array>

class ControlPlacer;
class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class SearchResultsModel;
class QTextEdit;
class QTimer;

// The planner's mouse-wheel notifications: hooked when the planner loads, released at quit.
class MouseWheelWatcher : public QObject {
    Q_OBJECT
public:
    void hook(QWidget *window);
    void release();
    bool hooked() const { return window_ != nullptr; }
private:
    QWidget *window_ = nullptr;
};

// The week planner ("semainier"): one week of the agenda in a grid of time
// slots and days. Closing it only hides it; it keeps its week and settings.
class frmHebdo : public Form {
    Q_OBJECT
public:
    frmHebdo();
    void Form_Load() override;

    // Seconds per grid row: 300, 900, 1800 or 3600 (0 before the first layout).
    int Reso = 0;
    int nbLignes = 0;
    int nbColonnes = 7;
    qint64 secDebut = 0, secFin = 0;
    bool chargement = false;
    // Fill cursor, reference record of the previous/next buttons, record to select after a fill.
    qint32 prochainEv = 0, evCourant = 0, evASelectionner = 0;

    // Layout of the grid; reads the options file first when premiereFois.
    void initGrille(bool premiereFois);
    // Writes agenda\optionsSemainier.txt from the six controls; false when it cannot.
    bool ecrireOptions(QString *error = nullptr);
    // Row (1..nbLignes) of the slot holding a time of day.
    int ligneHeure(const QString &heure) const;
    // Checks and applies a display hour (0 start box, 1 end box).
    void valideHeure(int index);
    // Shows the week holding d: headers, day numbers, refill, date box.
    void MonthView1_DateClick(const QDate &d);

    // Empties the day cells and the details boxes and starts the fill from record 1.
    // Runs on every change of the agenda file (the engine's signal).
    void RemplirGrille();
    // Shows the details of the records listed in a cell text.
    void afficheDetails(const QString &texte);
    // The editor's search, shown in the search box: a new search of `texte`
    // (the list emptied, the caret kept), results added, the no-result line,
    // the list emptied; the box keeps its text (clicks held meanwhile).
    void showSearchRestart(const QString &texte);
    void appendSearchResults(const QList<int> &numeros);
    void showNoSearchResult();
    void clearSearchResults();
    // The search frame's caption, in a smaller type when the window's is too wide for it.
    void setSearchCaption(const QString &caption);
    // Pixels the search frame's caption may take.
    int searchCaptionRoom() const;

    // Enter in the date box: move to the date typed.
    void allerALaDate();
    void enleveFocus();
    // Previous alert (0), next alert (1), previous appointment (2), next appointment (3).
    void cmdScroll_Click(int index);
    // Enter in the record-number box: jump to that record's week and cell.
    void txtEvSearch_Enter();
    // The tooltip switch changed (by the user or by code).
    void chkOption_Click();
    // The switch's value as the agenda stores it: 0 off, 1 on, 2 grey.
    int chkOptionValue() const;
    void setChkOptionValue(int value);
    // The slot block selected in the grid, for a new event made there: its day,
    // its first row's start ("hh:mm:00") and, in seconds, the end of its last row.
    using Slot = AgendaSession::Slot;
    Slot selectedSlot() const;
    // The selected cells' texts with their column's day number, column by column.
    using SelectedCell = frmHebdoEdit::Cellule;
    QList<SelectedCell> selectedCells() const;
    // The day numbers of the week shown, first and last column (told to the
    // session at each change of week, for the export).
    using Week = AgendaSession::Week;
    Week shownWeek() const;
    // "Supprimer" and "Modifier": the selected cells' events listed for deleting
    // or editing (titre gives the mode), unless the agenda is busy.
    void ouvrirEdition(const QString &titre);

    MouseWheelWatcher MouseEvent1;

    // Controls, named as the agenda windows know them.
    QGroupBox *FrameParam = nullptr;
    QPushButton *cmdEdit = nullptr;
    QCheckBox *chkOption = nullptr;  // tristate: unchecked 0, checked 1, partially checked = grey 2
    QPushButton *cmdParam = nullptr;
    QPushButton *cmdImport = nullptr;
    QPushButton *cmdExport = nullptr;
    QGroupBox *frameSearch = nullptr;
    QComboBox *cmbSearch = nullptr;
    // The rows of cmbSearch (results of the editor's search, or its no-result line).
    SearchResultsModel *searchResults() const { return searchResults_; }
    QLabel *Label7 = nullptr;
    QLineEdit *txtEvSearch = nullptr;
    QGroupBox *FrameFtp = nullptr;
    QComboBox *cmbFileRemote = nullptr;
    QPushButton *cmdActu = nullptr;
    QPushButton *cmdPrint = nullptr;
    FlexGrid *MSHF = nullptr;
    QPushButton *Command1 = nullptr;
    QLabel *Label4 = nullptr;
    std::array<QPushButton *, 4> cmdScroll{};
    std::array<QTextEdit *, 2> rtbOut{};
    QLabel *Label5 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label6 = nullptr;
    std::array<QPushButton *, 2> cmdSemPlusMoins{};
    QLineEdit *txtDate = nullptr;
    MonthView *MonthView1 = nullptr;
    QPushButton *cmdMoinsMois = nullptr;
    QPushButton *cmdPlusMois = nullptr;
    QLabel *labJour = nullptr;
    QGroupBox *Frame1 = nullptr;
    std::array<QRadioButton *, 4> OptReso{};
    QLabel *Label2 = nullptr;
    std::array<QLineEdit *, 2> TxtHdeb{};
    QLabel *Label3 = nullptr;
    QTimer *Timer1 = nullptr;
    QTimer *TimerFeel = nullptr;
    QTimer *Timerfocus = nullptr;
    QMenu *menuGrille = nullptr;
    QAction *menuRdvAdd = nullptr;
    QAction *menuAlerteAdd = nullptr;
    QAction *menuDel = nullptr;
    QAction *MenuEdit = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // What this window takes from AgendaSession: its enabled state, the
    // help-bubble switch, the captions.
    void followSession();
    // What it takes from the FTP mirror: the remote agendas' names, whether one may be chosen.
    void followMirror();
    // Before lines are added to the search box (see the definition).
    void forgetCompletion();
    // Layout, area by area.
    void buildControls();
    void buildOptionsFrame(const ControlPlacer &at);
    void buildSearchFrame(const ControlPlacer &at);
    void buildFtpFrame(const ControlPlacer &at);
    void buildGrid(const ControlPlacer &at);
    void buildEventBoxes(const ControlPlacer &at);
    void buildWeekChooser(const ControlPlacer &at);
    void buildGridSettings(const ControlPlacer &at);
    void buildGridMenu();
    // Sizes are given for the classic dialog font; wider platform fonts get room
    // from the texts' own measures.
    void fitCaptions();
    void connectControls();
    bool readOptions();
    void OptReso_Click(int index);
    void hourFormatError(int index);
    void cmdSemPlusMoins_Click(int index);
    void scrollCalendar(int months);
    void Timer1_Timer();
    void TimerFeel_Timer();
    void MSHF_Click();
    void MSHF_RightButtonDown(const QPoint &pos);

    // The fill.
    int recordCount() const;
    void placerEvent(int c, const EvAgenda &ev, int n, AgendaEngine::Reader &records);
    int prioriteCellule(int r, int c, AgendaEngine::Reader &records) const;
    void ajouteDetail(const QString &numero, const EvAgenda &ev);
    bool selectRecordCell(int numero);
    // The first cell, row by row, then column by column when byColumn, listing the record.
    bool findRecordCell(int numero, bool byColumn, int *row, int *col) const;
    void cmbSearch_Change(const QString &texte);
    void cmbSearch_Click(int index);
    QString searchTyped_;  // the search box's text as the user last typed it
    SearchResultsModel *searchResults_ = nullptr;
    int layoutPicture(int r) const { return (r - 1) % 4 == 0 ? 1 : 0; }

    bool validating_ = false;
    bool centred_ = false;
};
