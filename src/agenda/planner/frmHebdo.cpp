#include "agenda/planner/frmHebdo.h"

#include "agenda/core/AgendaTooltips.h"
#include "agenda/core/frmAgenda.h"
#include "agenda/engine/EvAgenda.h"
#include "agenda/engine/EventSearch.h"
#include "agenda/engine/SearchResultsModel.h"
#include "agenda/planner/frmExport.h"
#include "agenda/planner/frmHebdoEdit.h"
#include "agenda/planner/frmImport.h"
#include "agenda/planner/PlannerOptions.h"
#include "agenda/settings/FtpMirror.h"
#include "agenda/settings/FtpSettingsTab.h"
#include "agenda/settings/frmParamAgenda.h"
#include "common/ControlPlacer.h"
#include "common/ReentryGuard.h"
#include "common/fonctionsTrov.h"
#include "platform/Clock.h"
#include "platform/DataRoot.h"
#include "platform/Dialogs.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QListView>
#include <QElapsedTimer>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QAbstractItemView>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>
#include <cmath>

void MouseWheelWatcher::hook(QWidget *window) { window_ = window; }
void MouseWheelWatcher::release() { window_ = nullptr; }

namespace {

const QDate kOrigineOle(1899, 12, 30);

// Milliseconds of filling per tick of TimerFeel before the window gets its turn.
constexpr qint64 kFillSliceMs = 40;
// The pause between two slices of a fill, and while the agenda is busy.
constexpr int kFillPauseMs = 10;

qint64 dayNumber(const QDate &d) { return kOrigineOle.daysTo(d); }

// The agenda windows' user events act only while the session allows clicks; an
// editor not created yet is not at work.
bool clicEnabled() { return !AgendaSession::shared().editorPresent() || AgendaSession::shared().clicksEnabled(); }

// The search box, whose open list is as wide as its longest line lets it be on
// the screen: a result is read whole, date and title.
class SearchCombo : public QComboBox {
public:
    using QComboBox::QComboBox;
    void showPopup() override {
        const QFontMetrics fm(view()->font());
        int texte = 0;
        for (int i = 0; i < count(); ++i)
            texte = std::max(texte, fm.horizontalAdvance(itemText(i)));
        // The line's own margins, the list's frame and a scroll bar that may show.
        const int marges = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view()) + 4)
                           + 2 * view()->frameWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        int largeur = std::max(width(), texte + marges);
        if (const QScreen *ecran = screen())
            largeur = std::min(largeur, ecran->availableGeometry().width());
        view()->setMinimumWidth(largeur);
        QComboBox::showPopup();
    }
};

// Reminder label of a detail block: appointments and code 0 have none.
QString detailLabel(int code) {
    if ((code >= 1 && code <= 7) || (code >= -7 && code <= -1))
        return Rappel::label(code);
    return QString();
}

// 1 low, 2 normal, 3 high for an appointment; 0 for an alert. A code below
// the known ones counts as high rather than naming a band that does not exist.
int appointmentPriority(int code) { return code < -7 ? std::min(-code - 7, 3) : 0; }

// Whether a cell text lists the record, as an alert or an appointment entry:
// 15 matches "15, " or "R15, ", never "115, ".
bool cellHolds(const QString &texte, int numero) {
    return QString(QStringLiteral(", ") + texte).remove(u'R').contains(QStringLiteral(", %1, ").arg(numero));
}

// Width a control needs to show its whole caption in its own type: the style's
// hint (indicator, margins), never less than the text itself.
int captionWidth(const QWidget *w, const QString &text) {
    return std::max(w->sizeHint().width(), w->fontMetrics().horizontalAdvance(text));
}

// Width an entry box needs to show a text whole, frame and inner margins included.
int boxWidthFor(const QLineEdit *box, const QString &text) {
    const int frame = box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, box);
    const QMargins m = box->textMargins();
    return box->fontMetrics().horizontalAdvance(text) + 2 * frame + m.left() + m.right() + 4;
}

// A label that leads into the box on its right: it moves left first (not past
// minLeft), then the box's left edge moves right; the box keeps its right edge.
void fitLabelBeforeBox(QLabel *label, QWidget *box, int minLeft) {
    const int need = captionWidth(label, label->text());
    if (label->width() >= need && label->geometry().right() < box->x())
        return;
    const int boxRight = box->x() + box->width();
    const int labelLeft = std::max(minLeft, std::min(label->x(), box->x() - need));
    const int boxLeft = std::max(box->x(), labelLeft + need);
    label->setGeometry(labelLeft, label->y(), boxLeft - labelLeft, label->height());
    box->setGeometry(boxLeft, box->y(), boxRight - boxLeft, box->height());
}

// The tooltip switch: the user toggles it between off and on; only code sets
// its grey design value.
class SwitchBox : public QCheckBox {
public:
    using QCheckBox::QCheckBox;
protected:
    void nextCheckState() override { setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked); }
};

}  // namespace

frmHebdo::frmHebdo() {
    setWindowTitle(QStringLiteral("Corvane : Agenda - Semainier"));
    // A fixed tool window: no minimise or maximise buttons.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(tw(13965), tw(9300));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(221, 245, 255));
    setPalette(pal);
    setAutoFillBackground(true);
    // Sizes are given for the classic 8-point dialog font: keep the text within them.
    QFont f = font();
    f.setPixelSize(11);
    setFont(f);
    buildControls();
    connectControls();
}

namespace {

const QString kBlue = QStringLiteral("color: rgb(0,0,255);");

QGroupBox *plannerFrame(const ControlPlacer &at, const char *name, const QString &caption, const TwipRect &where) {
    static const QString style = QStringLiteral(
        "QGroupBox { color: rgb(0,0,255); background-color: rgb(221,245,255); }"
        "QGroupBox::title { subcontrol-origin: margin; left: 6px; color: rgb(0,0,255); }");
    auto *g = at.place(new QGroupBox(caption, at.parent()), QString::fromLatin1(name), where);
    g->setStyleSheet(style);
    return g;
}

// A picture button without caption, with its help bubble when it has one.
QPushButton *pictureButton(const ControlPlacer &at, const QString &name, QStyle::StandardPixmap picture,
                           const TwipRect &where, const QString &tip = QString()) {
    QPushButton *b = at.button(name, QString(), picture, where);
    if (!tip.isEmpty())
        b->setToolTip(tip);
    return b;
}

QLabel *blueBold(QLabel *lab) {
    QFont f = lab->font();
    f.setBold(true);
    lab->setFont(f);
    lab->setStyleSheet(kBlue);
    return lab;
}

}  // namespace

void frmHebdo::buildControls() {
    // In the order of the tab stops and of the stacking where controls overlap.
    const ControlPlacer at(this);
    buildOptionsFrame(at);
    buildSearchFrame(at);
    buildFtpFrame(at);
    buildGrid(at);
    buildEventBoxes(at);
    buildWeekChooser(at);
    buildGridSettings(at);
    txtDate->installEventFilter(this);
    txtEvSearch->installEventFilter(this);
    fitCaptions();

    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    TimerFeel = new QTimer(this);
    TimerFeel->setInterval(kFillPauseMs);
    Timerfocus = new QTimer(this);
    Timerfocus->setInterval(200);
    buildGridMenu();
}

// The editor, the help-bubble switch, the settings, import and export.
void frmHebdo::buildOptionsFrame(const ControlPlacer &at) {
    FrameParam = plannerFrame(at, "FrameParam", QStringLiteral("Options - paramètres "), {720, 0, 2655, 855});
    const ControlPlacer inFrame = at.inside(FrameParam);
    cmdEdit = pictureButton(inFrame, QStringLiteral("cmdEdit"), QStyle::SP_FileDialogDetailedView,
                            {120, 210, 2415, 255}, QStringLiteral("Ouvrir la fenêtre Agenda (édition)"));
    chkOption = inFrame.place(new SwitchBox(FrameParam), QStringLiteral("chkOption"), {720, 480, 495, 255});
    chkOption->setTristate(true);
    chkOption->setCheckState(Qt::PartiallyChecked);  // the design's grey value
    chkOption->setToolTip(QStringLiteral("Activer/ Désactiver les bulles d'aide"));
    cmdParam = pictureButton(inFrame, QStringLiteral("cmdParam"), QStyle::SP_FileDialogInfoView, {120, 480, 495, 255});
    cmdImport = pictureButton(inFrame, QStringLiteral("cmdImport"), QStyle::SP_ArrowDown, {1440, 480, 495, 255});
    cmdExport = pictureButton(inFrame, QStringLiteral("cmdExport"), QStyle::SP_ArrowUp, {2040, 480, 495, 255});
}

void frmHebdo::buildSearchFrame(const ControlPlacer &at) {
    frameSearch = plannerFrame(at, "frameSearch", QStringLiteral("Rechercher des événements "), {3480, 0, 3495, 855});
    const ControlPlacer inFrame = at.inside(frameSearch);
    cmbSearch = inFrame.place(new SearchCombo(frameSearch), QStringLiteral("cmbSearch"), {120, 240, 3255, 315});
    cmbSearch->setEditable(true);
    cmbSearch->setInsertPolicy(QComboBox::NoInsert);
    // The editor's search fills it; each result line is drawn from its record when shown.
    searchResults_ = new SearchResultsModel(
        [](int numero) { return EventSearch::resultLine(AgendaEngine::shared().index().records, numero); }, 0,
        cmbSearch);
    cmbSearch->setModel(searchResults_);
    // Lines of one height: the drop-down list never measures each of its rows.
    if (auto *liste = qobject_cast<QListView *>(cmbSearch->view()))
        liste->setUniformItemSizes(true);
    cmbSearch->setEditText(QStringLiteral("Taper votre recherche ici"));
    cmbSearch->setToolTip(QStringLiteral("Taper votre recherche ici puis cliquez dans la liste"));
    Label7 = inFrame.label(QStringLiteral("Label7"), QStringLiteral("ou aller à 'lévénement. n° ->"),
                           {360, 600, 2055, 255});
    txtEvSearch = inFrame.textBox(QStringLiteral("txtEvSearch"), QStringLiteral("1"), {2400, 550, 975, 285});
    txtEvSearch->setToolTip(QStringLiteral("Tapez le n° de l'événement à trouver"));
}

void frmHebdo::buildFtpFrame(const ControlPlacer &at) {
    FrameFtp = plannerFrame(at, "FrameFtp", QStringLiteral("Choix de l'agenda (sur ftp) "), {7080, 0, 3735, 855});
    cmbFileRemote = at.inside(FrameFtp).place(new QComboBox(FrameFtp), QStringLiteral("cmbFileRemote"),
                                              {120, 330, 3495, 315});
}

// The grid, its refresh and print buttons, and the focus sink under it.
void frmHebdo::buildGrid(const ControlPlacer &at) {
    cmdActu = pictureButton(at, QStringLiteral("cmdActu"), QStyle::SP_BrowserReload, {120, 120, 495, 330},
                            QStringLiteral("Actualiser la grille"));
    cmdPrint = pictureButton(at, QStringLiteral("cmdPrint"), QStyle::SP_DialogSaveButton, {120, 510, 495, 330});

    // The focus sink lies under the grid: it takes the focus without being seen.
    Command1 = at.button(QStringLiteral("Command1"), QStringLiteral("Command1"), {7560, 1560, 855, 195});

    MSHF = at.place(new FlexGrid(this), QStringLiteral("MSHF"), {120, 960, 10695, 6375});
    MSHF->setToolTip(QStringLiteral("Clic Droit pour afficher le menu"));
    MSHF->setCols(8);
    MSHF->setRows(2);
}

// Under the grid: the alerts, then the appointments, each with its two scroll buttons.
void frmHebdo::buildEventBoxes(const ControlPlacer &at) {
    struct Column {
        QLabel *&title;
        const char *name;
        const char *caption;
        TwipRect titleAt;
        int left;
        const char *tips[2];
    };
    const Column columns[2] = {
        {Label4, "Label4", "Alertes", {840, 7320, 855, 255}, 120, {"Alerte précédente", "Alerte suivante"}},
        {Label5, "Label5", "Rendez-vous", {5880, 7320, 1215, 255}, 5160, {"Rendez-vous  précédent", "Rendez-vous suivant"}},
    };
    for (int c = 0; c < 2; ++c) {
        const Column &col = columns[c];
        col.title = blueBold(at.label(QString::fromLatin1(col.name), QString::fromUtf8(col.caption), col.titleAt));
        for (int i = 0; i < 2; ++i)
            cmdScroll[size_t(c * 2 + i)] =
                pictureButton(at, QStringLiteral("cmdScroll(%1)").arg(c * 2 + i),
                              i == 0 ? QStyle::SP_ArrowLeft : QStyle::SP_ArrowRight,
                              {col.left + i * 315, 7320, 300, 230}, QString::fromUtf8(col.tips[i]));
        rtbOut[size_t(c)] =
            at.place(new QTextEdit(this), QStringLiteral("rtbOut(%1)").arg(c), {col.left, 7560, 4815, 1635});
        rtbOut[size_t(c)]->setAcceptRichText(false);
    }
}

// The week: its title, the date box and its arrows, the calendar and today's day.
void frmHebdo::buildWeekChooser(const ControlPlacer &at) {
    Label1 = blueBold(at.label(QStringLiteral("Label1"), QStringLiteral("Semainier"), {10920, 120, 855, 255}));
    Label6 = at.label(QStringLiteral("Label6"), QStringLiteral("Tapez la date :"), {12000, 120, 1095, 255});
    cmdSemPlusMoins[0] = pictureButton(at, QStringLiteral("cmdSemPlusMoins(0)"), QStyle::SP_MediaSeekBackward,
                                       {10920, 360, 375, 255}, QStringLiteral("Semaine précédente"));
    cmdSemPlusMoins[1] = pictureButton(at, QStringLiteral("cmdSemPlusMoins(1)"), QStyle::SP_MediaSeekForward,
                                       {11400, 360, 375, 255}, QStringLiteral("Semaine Suivante"));
    txtDate = at.textBox(QStringLiteral("txtDate"), QStringLiteral("01/01/2005"), {12000, 360, 1155, 285});
    txtDate->setAlignment(Qt::AlignCenter);
    txtDate->setToolTip(QStringLiteral("Entrez une date jj/mm/aaaa [Entrée]"));
    MonthView1 = at.place(new MonthView(this), QStringLiteral("MonthView1"), {10920, 720, 2955, 6660});
    cmdMoinsMois = pictureButton(at, QStringLiteral("cmdMoinsMois"), QStyle::SP_ArrowLeft, {11340, 870, 300, 230},
                                 QStringLiteral("Défiler par 3 mois"));
    cmdPlusMois = pictureButton(at, QStringLiteral("cmdPlusMois"), QStyle::SP_ArrowRight, {13170, 870, 300, 230},
                                QStringLiteral("Défiler par 3 mois"));
    labJour = at.label(QStringLiteral("labJour"), QStringLiteral("Aujourd'hui :  vendredi"), {11520, 7560, 2055, 495});
    labJour->setAlignment(Qt::AlignCenter);
    labJour->setStyleSheet(QStringLiteral("color: rgb(64,64,0); background: transparent;"));
}

// The grid's resolution and its first and last hours.
void frmHebdo::buildGridSettings(const ControlPlacer &at) {
    Frame1 = plannerFrame(at, "Frame1", QStringLiteral("Paramètres semainier"), {10200, 8040, 3615, 1095});
    QFont bold = Frame1->font();
    bold.setBold(true);
    Frame1->setFont(bold);
    const ControlPlacer inFrame = at.inside(Frame1);
    static const char *const resoTexts[4] = {"5 min", "15 min", "30 min", "1h"};
    static const TwipRect resoPlaces[4] = {
        {120, 360, 735, 255}, {120, 720, 855, 255}, {1080, 360, 855, 255}, {1080, 720, 495, 255}};
    QFont normal = font();
    for (int i = 0; i < 4; ++i) {
        OptReso[i] = inFrame.place(new QRadioButton(QString::fromLatin1(resoTexts[i]), Frame1),
                                   QStringLiteral("OptReso(%1)").arg(i), resoPlaces[i]);
        OptReso[i]->setFont(normal);
        OptReso[i]->setToolTip(QStringLiteral("Résolution de la Grille"));
    }
    OptReso[2]->setChecked(true);
    struct Hour {
        QLabel *&label;
        const char *name;
        const char *caption;
        TwipRect labelAt;
        const char *text;
        int top;
        const char *tip;
    };
    const Hour hours[2] = {
        {Label2, "Label2", "Debut ->", {1800, 300, 855, 255}, "08:00", 300,
         "Heure début d'affichage hh:mm (defaut 08:00) Les événement avant seront affichés dans la grille à "
         "partir de cette heure"},
        {Label3, "Label3", "fin ->", {2160, 720, 495, 255}, "20:00", 720, "Heure de fin d'affichage hh:mm"},
    };
    for (int i = 0; i < 2; ++i) {
        const Hour &h = hours[i];
        h.label = inFrame.label(QString::fromLatin1(h.name), QString::fromUtf8(h.caption), h.labelAt);
        h.label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        h.label->setFont(normal);
        TxtHdeb[size_t(i)] = inFrame.textBox(QStringLiteral("TxtHdeb(%1)").arg(i), QString::fromLatin1(h.text),
                                             {2640, h.top, 855, 285});
        TxtHdeb[size_t(i)]->setToolTip(QString::fromUtf8(h.tip));
    }
    for (int i = 0; i < 2; ++i) {
        TxtHdeb[i]->setAlignment(Qt::AlignCenter);
        TxtHdeb[i]->setFont(normal);
        TxtHdeb[i]->installEventFilter(this);
    }
}

// The grid's right-click menu.
void frmHebdo::buildGridMenu() {
    menuGrille = new QMenu(QStringLiteral("Menu"), this);
    menuRdvAdd = menuGrille->addAction(QStringLiteral("Ajouter Rendez-vous"));
    menuRdvAdd->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Insert));
    menuAlerteAdd = menuGrille->addAction(QStringLiteral("Ajouter Alerte"));
    menuDel = menuGrille->addAction(QStringLiteral("Supprimer"));
    menuDel->setShortcut(QKeySequence(Qt::Key_Delete));
    MenuEdit = menuGrille->addAction(QStringLiteral("Modifier"));
    // "Supprimer" and "Modifier" stay off until the multi-event list hooks them up.
    for (QAction *a : {menuDel, MenuEdit})
        a->setEnabled(false);
    // The two shortcuts work on the grid itself, the menu open or not.
    for (QAction *a : {menuRdvAdd, menuDel}) {
        a->setShortcutContext(Qt::WidgetShortcut);
        MSHF->addAction(a);
    }
}

void frmHebdo::fitCaptions() {
    // The search frame's children keep the window's type when its caption's type shrinks.
    for (QWidget *w : std::initializer_list<QWidget *>{cmbSearch, Label7, txtEvSearch})
        w->setFont(font());
    fitLabelBeforeBox(Label7, txtEvSearch, cmbSearch->x());

    // The resolution buttons: two columns, each as wide as its longest caption,
    // the second one starting where the first ends at the soonest.
    int columnEnd = 0;
    for (int col = 0; col < 2; ++col) {
        int right = 0;
        for (QRadioButton *b : {OptReso[size_t(col * 2)], OptReso[size_t(col * 2 + 1)]}) {
            const int left = std::max(b->x(), columnEnd);
            b->setGeometry(left, b->y(), std::max(b->width(), captionWidth(b, b->text())),
                           std::max(b->height(), b->sizeHint().height()));
            right = std::max(right, b->x() + b->width());
        }
        columnEnd = right;
    }

    // The hour labels end where the hour boxes begin; both boxes share one left edge
    // and keep their right edge, as wide as an hour needs.
    const int boxRight = TxtHdeb[0]->x() + TxtHdeb[0]->width();
    int boxLeft = TxtHdeb[0]->x();
    for (QLabel *lab : {Label2, Label3})
        boxLeft = std::max(boxLeft, columnEnd + captionWidth(lab, lab->text()));
    const int boxWidth = std::max(boxRight - boxLeft, boxWidthFor(TxtHdeb[0], QStringLiteral("00:00")));
    for (int i = 0; i < 2; ++i) {
        QLabel *lab = i == 0 ? Label2 : Label3;
        const int left = std::max(columnEnd, std::min(lab->x(), boxLeft - captionWidth(lab, lab->text())));
        lab->setGeometry(left, lab->y(), boxLeft - left, lab->height());
        TxtHdeb[size_t(i)]->setGeometry(boxLeft, TxtHdeb[size_t(i)]->y(), boxWidth, TxtHdeb[size_t(i)]->height());
    }
}

void frmHebdo::setSearchCaption(const QString &caption) {
    // The caption names the user's search and may outrun the frame: a smaller type
    // first, then its middle left out, so the count or "(Pas trouvé)" still shows.
    static constexpr int kSmallestPixels = 8;
    const int room = searchCaptionRoom();
    QFont f = font();
    int pixels = f.pixelSize() > 0 ? f.pixelSize() : QFontInfo(f).pixelSize();
    f.setPixelSize(pixels);
    while (pixels > kSmallestPixels && QFontMetrics(f).horizontalAdvance(caption) > room)
        f.setPixelSize(--pixels);
    frameSearch->setFont(f);
    const QFontMetrics fm(f);
    frameSearch->setTitle(fm.horizontalAdvance(caption) > room ? fm.elidedText(caption, Qt::ElideMiddle, room)
                                                               : caption);
}

int frmHebdo::searchCaptionRoom() const {
    // The title starts 6 pixels in (the frame's style sheet); as much is kept at the right.
    return frameSearch->width() - 2 * 6 - 2;
}

void frmHebdo::connectControls() {
    for (int i = 0; i < 4; ++i)
        connect(OptReso[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                OptReso_Click(i);
        });
    connect(MonthView1, &MonthView::DateClick, this, [this](const QDate &d) { MonthView1_DateClick(d); });
    for (int i = 0; i < 2; ++i)
        connect(cmdSemPlusMoins[i], &QPushButton::clicked, this, [this, i] { cmdSemPlusMoins_Click(i); });
    connect(cmdMoinsMois, &QPushButton::clicked, this, [this] { scrollCalendar(-3); });
    connect(cmdPlusMois, &QPushButton::clicked, this, [this] { scrollCalendar(3); });
    connect(cmdActu, &QPushButton::clicked, this, [this] { RemplirGrille(); });
    connect(cmdEdit, &QPushButton::clicked, this, [] {
        frmAgenda &ag = Forms::get<frmAgenda>();
        ag.show();
        ag.raise();
        ag.activateWindow();
    });
    connect(cmdParam, &QPushButton::clicked, this, [this] {
        enleveFocus();
        frmParamAgenda &p = Forms::get<frmParamAgenda>();
        p.show();
        p.raise();
        p.activateWindow();  // already open behind: the keys go to it too
    });
    for (int i = 0; i < 4; ++i)
        connect(cmdScroll[i], &QPushButton::clicked, this, [this, i] { cmdScroll_Click(i); });
    connect(chkOption, &QCheckBox::stateChanged, this, [this] { chkOption_Click(); });
    // Only what the user types starts a search: the text a chosen result leaves in
    // the box, or the one the search itself writes back, does not.
    connect(cmbSearch->lineEdit(), &QLineEdit::textEdited, this, &frmHebdo::cmbSearch_Change);
    connect(cmbSearch, &QComboBox::activated, this, &frmHebdo::cmbSearch_Click);
    connect(cmdPrint, &QPushButton::clicked, this, [] { frmExport::ouvrir(); });
    // The editor's text export: the export window in its text layout.
    connect(cmdExport, &QPushButton::clicked, this, [] { frmExport::ouvrir(true); });
    // The editor creates the event at the selected slot and shows it for editing.
    connect(menuRdvAdd, &QAction::triggered, this, [this] {
        // From the keyboard too: an appointment needs a slot block within one day column.
        if (!chargement && MSHF->Row() >= 1 && MSHF->Col() >= 1 && MSHF->ColSel() == MSHF->Col())
            AgendaSession::shared().requestNewEvent(true, selectedSlot());
    });
    // The menu greys "Ajouter Rendez-vous" for a block over several days; its shortcut tests that itself.
    connect(menuGrille, &QMenu::aboutToHide, this, [this] { menuRdvAdd->setEnabled(true); });
    connect(menuAlerteAdd, &QAction::triggered, this, [this] {
        if (!chargement)
            AgendaSession::shared().requestNewEvent(false, selectedSlot());
    });
    // "Supprimer" and "Modifier" open the list of the selected cells' events.
    connect(menuDel, &QAction::triggered, this, [this] { ouvrirEdition(frmHebdoEdit::titreSuppression()); });
    connect(MenuEdit, &QAction::triggered, this, [this] { ouvrirEdition(frmHebdoEdit::titreEdition()); });
    menuDel->setEnabled(true);
    MenuEdit->setEnabled(true);
    connect(cmdImport, &QPushButton::clicked, this, [] { frmImport::ouvrir(); });
    connect(Timer1, &QTimer::timeout, this, &frmHebdo::Timer1_Timer);
    connect(TimerFeel, &QTimer::timeout, this, &frmHebdo::TimerFeel_Timer);
    connect(Timerfocus, &QTimer::timeout, this, [this] {
        if (isVisible())
            enleveFocus();
    });
    connect(MSHF, &FlexGrid::Click, this, &frmHebdo::MSHF_Click);
    connect(MSHF, &FlexGrid::RightButtonDown, this, &frmHebdo::MSHF_RightButtonDown);
}

void frmHebdo::Form_Load() {
    followSession();
    chargement = true;
    initGrille(true);
    const QDate today = Clock::today();
    MonthView1->setValue(today);
    MonthView1_DateClick(today);
    chargement = false;
    Timer1->start();
    MouseEvent1.hook(this);
    // Whatever window changed the agenda, the week shown follows.
    connect(&AgendaEngine::shared(), &AgendaEngine::changed, this, [this] { RemplirGrille(); });
    followMirror();
}

void frmHebdo::followMirror() {
    FtpMirror &mirror = FtpMirror::instance();
    connect(&mirror, &FtpMirror::stateChanged, this, [this] {
        AgendaSession::ClicksHeld held;
        FtpSettingsTab::showRemoteNames(cmbFileRemote);
    });
    FtpSettingsTab::showRemoteNames(cmbFileRemote);
    // The choice of agenda waits while an upload does, and serves only a mirror that is on.
    connect(&mirror, &FtpMirror::commandsEnabledChanged, this, [this](FtpMirror::Commands which, bool on) {
        if (which.testFlag(FtpMirror::AgendaChoice))
            cmbFileRemote->setEnabled(on);
    });
    if (const auto on = mirror.commandEnabled(FtpMirror::AgendaChoice))
        cmbFileRemote->setEnabled(*on);
    connect(cmbFileRemote, &QComboBox::activated, this, [](int i) { AgendaSession::shared().requestRemoteAgenda(i); });
}

void frmHebdo::followSession() {
    AgendaSession &session = AgendaSession::shared();
    // Held with the agenda windows; created during a hold, it opens disabled.
    session.follow(this, AgendaSession::Planner);
    // The switch may have been set before this window existed: take its value and bubbles.
    if (session.helpBubbles() != chkOptionValue()) {
        const QSignalBlocker block(chkOption);
        setChkOptionValue(session.helpBubbles());
        AgendaTooltips::apply(this, AgendaTooltips::Window::Planner, AgendaTooltips::isOn(chkOptionValue()));
    }
    // A change made in the editor shows here too.
    connect(&session, &AgendaSession::helpBubblesChanged, this, [this](int value) {
        if (chkOptionValue() != value)
            setChkOptionValue(value);
    });
    auto caption = [this] {
        const AgendaSession &s = AgendaSession::shared();
        if (s.hasCaptions())
            setWindowTitle(QStringLiteral("Corvane Agenda - Semainier : ") + s.captionAgendaName() + s.captionStatus());
    };
    connect(&session, &AgendaSession::captionsChanged, this, caption);
    caption();
}

void frmHebdo::setChkOptionValue(int value) {
    chkOption->setTristate(true);
    chkOption->setCheckState(value == 1 ? Qt::Checked : value == 0 ? Qt::Unchecked : Qt::PartiallyChecked);
}

frmHebdo::Slot frmHebdo::selectedSlot() const {
    Slot slot;
    slot.date = fonctionsTrov::OleVersDate(double(MSHF->ColData(MSHF->Col())));
    slot.heureDebut = MSHF->TextMatrix(MSHF->Row(), 0) + QStringLiteral(":00");
    slot.secondesFin = fonctionsTrov::HeureEnSec(MSHF->TextMatrix(MSHF->RowSel(), 0) + QStringLiteral(":00")) + Reso;
    return slot;
}

QList<frmHebdo::SelectedCell> frmHebdo::selectedCells() const {
    // The grid reports a block top-left first, however it was dragged.
    QList<SelectedCell> cells;
    for (int c = MSHF->Col(); c <= MSHF->ColSel(); ++c)
        for (int r = MSHF->Row(); r <= MSHF->RowSel(); ++r)
            cells.append({MSHF->TextMatrix(r, c), MSHF->ColData(c)});
    return cells;
}

frmHebdo::Week frmHebdo::shownWeek() const { return {MSHF->ColData(1), MSHF->ColData(7)}; }

void frmHebdo::ouvrirEdition(const QString &titre) {
    // The list of the selected cells' events, for editing or deleting.
    if (!AgendaSession::shared().clicksEnabled() || chargement)
        return;
    frmHebdoEdit::ouvrir(titre, selectedCells());
}

void frmHebdo::closeEvent(QCloseEvent *event) {
    // The planner lives until the program ends: closing only hides it.
    event->ignore();
    hide();
}

void frmHebdo::showEvent(QShowEvent *event) {
    Form::showEvent(event);
    if (!centred_) {
        centred_ = true;
        if (const QScreen *s = screen())
            move(s->availableGeometry().center() - rect().center());
    }
    Timer1_Timer();
}

bool frmHebdo::eventFilter(QObject *watched, QEvent *event) {
    for (int i = 0; i < 2; ++i) {
        if (watched != TxtHdeb[i])
            continue;
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                valideHeure(i);
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            // A message box or a menu taking the focus is no end of the typing, nor is
            // the hold of the agenda windows (an alert opening) switching the box off.
            const Qt::FocusReason why = static_cast<QFocusEvent *>(event)->reason();
            if (why != Qt::ActiveWindowFocusReason && why != Qt::PopupFocusReason && TxtHdeb[i]->isEnabled())
                valideHeure(i);
        }
    }
    if ((watched == txtDate || watched == txtEvSearch) && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == txtDate)
                allerALaDate();
            else
                txtEvSearch_Enter();
            return true;
        }
    }
    return Form::eventFilter(watched, event);
}

// ---------------------------------------------------------------- layout

bool frmHebdo::readOptions() {
    PlannerOptions::Values v;
    for (int i = 0; i < 4; ++i)
        v.reso[i] = OptReso[i]->isChecked();
    v.debut = TxtHdeb[0]->text();
    v.fin = TxtHdeb[1]->text();

    const PlannerOptions::ReadStatus status = PlannerOptions::read(v);
    if (status == PlannerOptions::ReadStatus::Read || status == PlannerOptions::ReadStatus::BadValue) {
        // A file that chooses no resolution falls back to the design's 30 minutes.
        if (PlannerOptions::resolution(v.reso) == 0)
            v.reso = {false, false, true, false};
        for (int i = 0; i < 4; ++i)
            if (v.reso[i])
                OptReso[i]->setChecked(true);
    }
    if (status == PlannerOptions::ReadStatus::Read) {
        // Hours from the file are held to the same bounds as typed ones.
        const int reso = PlannerOptions::resolution(v.reso);
        qint64 debut = 0, fin = 0;
        if (!PlannerOptions::typedHour(v.debut, &debut))
            debut = 0;
        if (!PlannerOptions::typedHour(v.fin, &fin))
            fin = 0;
        PlannerOptions::applyEnd(fin, debut, fin, reso);
        TxtHdeb[0]->setText(PlannerOptions::hourText(debut));
        TxtHdeb[1]->setText(PlannerOptions::hourText(fin));
    }
    if (status == PlannerOptions::ReadStatus::Missing || status == PlannerOptions::ReadStatus::BadValue)
        return ecrireOptions();
    return true;
}

bool frmHebdo::ecrireOptions(QString *error) {
    PlannerOptions::Values v;
    for (int i = 0; i < 4; ++i)
        v.reso[i] = OptReso[i]->isChecked();
    v.debut = TxtHdeb[0]->text();
    v.fin = TxtHdeb[1]->text();
    return PlannerOptions::write(v, error);
}

void frmHebdo::initGrille(bool premiereFois) {
    MSHF->setUpdatesEnabled(false);
    if (premiereFois)
        readOptions();

    secDebut = fonctionsTrov::HeureEnSec(TxtHdeb[0]->text());
    secFin = fonctionsTrov::HeureEnSec(TxtHdeb[1]->text());
    static constexpr int secondes[4] = {300, 900, 1800, 3600};
    Reso = 0;
    for (int i = 0; i < 4 && Reso == 0; ++i)
        if (OptReso[i]->isChecked())
            Reso = secondes[i];
    if (Reso == 0)
        Reso = 1800;

    // Never fewer than one row, whatever the boxes hold.
    const double span = std::floor(double(secFin - secDebut) / Reso);
    nbLignes = std::max(1, int(span) + 1);
    nbColonnes = 7;

    MSHF->setCols(nbColonnes + 1);
    MSHF->setRows(nbLignes + 1);
    MSHF->setColWidthTwips(0, 600);
    for (int r = 1; r <= nbLignes; ++r) {
        qint64 t = secDebut + qint64(r - 1) * Reso;
        for (int c = 0; c <= nbColonnes; ++c)
            MSHF->setCellPicture(r, c, layoutPicture(r));
        MSHF->setTextMatrix(r, 0, fonctionsTrov::SecEnHeure(t, true));
    }
    MSHF->setUpdatesEnabled(true);
}

int frmHebdo::ligneHeure(const QString &heure) const {
    const qint64 s = fonctionsTrov::HeureEnSec(heure);
    if (Reso <= 0)
        return 1;
    qint64 k = std::max<qint64>(0, s - secDebut) / Reso;
    if (k > nbLignes - 1)
        k = nbLignes - 1;
    return int(k) + 1;
}

void frmHebdo::OptReso_Click(int index) {
    Q_UNUSED(index);
    if (chargement)
        return;
    QString err;
    if (!ecrireOptions(&err))
        Dialogs::reportError(err, QStringLiteral("ecrireOptions"));
    initGrille(false);
    RemplirGrille();
}

void frmHebdo::hourFormatError(int index) {
    Dialogs::msgBox(QStringLiteral("Format de l'heure : \r\n\r\nhh:00 (exemple 08:00)"), Msg::OkOnly);
    TxtHdeb[index]->setText(index == 0 ? QStringLiteral("08:00") : QStringLiteral("21:00"));
}

void frmHebdo::valideHeure(int index) {
    if (chargement || validating_)
        return;
    const ReentryGuard guard(validating_);

    qint64 s = 0;
    if (!TxtHdeb[index]->text().contains(u':') || !PlannerOptions::typedHour(TxtHdeb[index]->text(), &s)) {
        hourFormatError(index);
        return;
    }
    qint64 debut = secDebut, fin = secFin;
    if (index == 0)
        PlannerOptions::applyStart(s, debut, fin, Reso);
    else
        PlannerOptions::applyEnd(s, debut, fin, Reso);

    PlannerOptions::Values v;
    for (int i = 0; i < 4; ++i)
        v.reso[i] = OptReso[i]->isChecked();
    v.debut = debut != secDebut || index == 0 ? PlannerOptions::hourText(debut) : TxtHdeb[0]->text();
    v.fin = fin != secFin || index == 1 ? PlannerOptions::hourText(fin) : TxtHdeb[1]->text();
    if (!PlannerOptions::write(v)) {
        hourFormatError(index);
        return;
    }
    TxtHdeb[0]->setText(v.debut);
    TxtHdeb[1]->setText(v.fin);
    secDebut = debut;
    secFin = fin;
    initGrille(false);
    RemplirGrille();
}

void frmHebdo::MonthView1_DateClick(const QDate &d) {
    if (!d.isValid())
        return;
    // Monday of d's week; a Sunday belongs to the week that began six days earlier.
    const QDate lundi = d.addDays(1 - d.dayOfWeek());
    const QString texteLundi = fonctionsTrov::DateTexte(lundi);
    MSHF->setTextMatrix(0, 0, texteLundi.right(4));
    for (int c = 1; c <= 7; ++c) {
        const QDate jour = lundi.addDays(c - 1);
        MSHF->setColWidthTwips(c, 1400);
        MSHF->setTextMatrix(0, c,
                            fonctionsTrov::NomJourNum(c + 1) + u' ' + fonctionsTrov::DateTexte(jour).left(5));
        MSHF->setColData(c, dayNumber(jour));
    }
    AgendaSession::shared().setShownWeek(shownWeek());
    RemplirGrille();
    txtDate->setText(texteLundi);
}

// ---------------------------------------------------------------- navigation

void frmHebdo::allerALaDate() {
    QString texte = txtDate->text().trimmed();
    txtDate->setText(texte);
    if (!fonctionsTrov::VerifDate(texte, false))
        return;
    const QDate d = fonctionsTrov::TexteDate(texte);
    if (!d.isValid()) {
        Dialogs::msgBox(QStringLiteral("La date n'est pas correcte."), Msg::Information,
                        QStringLiteral("Corvane - semainier"));
        return;
    }
    MonthView1->setValue(d);
    MonthView1_DateClick(d);
}

void frmHebdo::cmdSemPlusMoins_Click(int index) {
    // A date box that reads as no date counts for the week shown.
    QDate d = fonctionsTrov::TexteDate(txtDate->text());
    if (!d.isValid())
        d = kOrigineOle.addDays(MSHF->ColData(1));
    if (!d.isValid())
        return;
    txtDate->setText(fonctionsTrov::DateTexte(d.addDays(-7 + index * 14)));
    allerALaDate();
}

void frmHebdo::scrollCalendar(int months) {
    if (!clicEnabled())
        return;
    const QDate first = QDate(MonthView1->Year(), MonthView1->Month(), 1).addMonths(months);
    MonthView1->setFirstMonth(first.year(), first.month());
    enleveFocus();
}

void frmHebdo::cmdScroll_Click(int index) {
    const bool rdv = index >= 2;
    const bool enAvant = index % 2 == 1;
    const int n = recordCount();
    if (n < 1)
        return;
    const int a = std::clamp(evCourant + (enAvant ? 1 : -1), 1, n);
    const auto records = AgendaEngine::shared().reader();
    if (!records->isOpen())
        return;
    int trouve = 0;
    EvAgenda ev;
    for (int k = a; enAvant ? k <= n : k >= 1; k += enAvant ? 1 : -1) {
        if (!records->record(k, &ev))
            break;
        if ((appointmentPriority(ev.codeRappel) > 0) == rdv) {
            trouve = k;
            break;
        }
    }
    if (trouve == 0)
        return;

    const QDate date = ev.date();
    if (!date.isValid())
        return;
    const qint64 d = dayNumber(date);
    if (d < MSHF->ColData(1) || d > MSHF->ColData(7)) {
        // Another week: the fill that follows selects the record's cell.
        txtDate->setText(fonctionsTrov::DateTexte(date));
        allerALaDate();
        evASelectionner = trouve;
        return;
    }
    int r = 0, c = 0;
    if (!findRecordCell(trouve, true, &r, &c))
        return;  // not written by the fill yet
    MSHF->setFocus(Qt::OtherFocusReason);
    afficheDetails(MSHF->TextMatrix(r, c));
    MSHF->setRow(r);
    MSHF->setCol(c);
    evCourant = trouve;
}

void frmHebdo::showSearchRestart(const QString &texte) {
    const AgendaSession::ClicksHeld quiet;  // filling the list is no user's click
    const int caret = cmbSearch->lineEdit() ? cmbSearch->lineEdit()->cursorPosition() : 0;
    searchResults()->clear();
    cmbSearch->setEditText(texte);
    if (cmbSearch->lineEdit())
        cmbSearch->lineEdit()->setCursorPosition(std::min(caret, int(texte.size())));
}

void frmHebdo::appendSearchResults(const QList<int> &numeros) {
    const AgendaSession::ClicksHeld quiet;
    const QString garde = cmbSearch->currentText();
    forgetCompletion();
    searchResults()->appendResults(numeros);
    cmbSearch->setEditText(garde);
}

void frmHebdo::showNoSearchResult() {
    const AgendaSession::ClicksHeld quiet;
    const QString garde = cmbSearch->currentText();
    forgetCompletion();
    if (cmbSearch->count() == 0)
        searchResults()->appendItem(EventSearch::noResultItem(), 0);
    cmbSearch->setEditText(garde);
}

void frmHebdo::forgetCompletion() {
    // The box's completion matches its last prefix again whenever lines are
    // added: a prefix left from a line the box showed would make each step of a
    // long search read every line listed so far. Typing sets a prefix afresh.
    if (QCompleter *c = cmbSearch->completer())
        c->setCompletionPrefix(QString());
}

void frmHebdo::clearSearchResults() {
    const AgendaSession::ClicksHeld quiet;
    const QString garde = cmbSearch->currentText();
    searchResults()->clear();
    cmbSearch->setEditText(garde);
}

void frmHebdo::cmbSearch_Change(const QString &texte) {
    // The editor runs the search and writes its results back into this list.
    searchTyped_ = texte;
    if (!clicEnabled())
        return;
    // The editor (created if need be) runs the search.
    AgendaSession::shared().requestSearch(texte);
}

void frmHebdo::cmbSearch_Click(int index) {
    // The box keeps what the user typed: the chosen line is shown, not searched for.
    cmbSearch->setEditText(searchTyped_);
    if (!clicEnabled() || index < 0)
        return;
    const int numero = cmbSearch->itemData(index).toInt();
    if (numero < 1)
        return;  // "Aucun événement trouvé." names no event
    AgendaSession::shared().requestShowEvent(numero);
    txtDate->setText(cmbSearch->itemText(index).left(10));
    allerALaDate();
    evASelectionner = numero;
}

void frmHebdo::txtEvSearch_Enter() {
    if (!clicEnabled())
        return;
    bool nombre = false;
    const double valeur = txtEvSearch->text().trimmed().toDouble(&nombre);
    if (!nombre || !std::isfinite(valeur))
        return;
    AgendaSession::shared().requestEditor();
    const int n = recordCount();
    if (n < 1)
        return;
    const int k = int(std::clamp(std::round(valeur), 1.0, double(n)));
    AgendaSession::shared().requestShowEvent(k);
    const AgendaIndex &index = AgendaEngine::shared().index();
    if (k - 1 < index.count()) {
        txtDate->setText(index.date(k - 1).left(10));
        allerALaDate();
    }
    evASelectionner = k;
}

int frmHebdo::chkOptionValue() const {
    switch (chkOption->checkState()) {
    case Qt::Checked: return 1;
    case Qt::Unchecked: return 0;
    default: return 2;
    }
}

void frmHebdo::chkOption_Click() {
    enleveFocus();
    // The editor (created if need be) keeps the same switch through the session;
    // each window sets its own bubbles (grey counts as off).
    AgendaSession::shared().requestEditor();
    AgendaSession::shared().setHelpBubbles(chkOptionValue());
    AgendaTooltips::apply(this, AgendaTooltips::Window::Planner, AgendaTooltips::isOn(chkOptionValue()));
}

void frmHebdo::enleveFocus() {
    if (isVisible() && isActiveWindow()) {
        Command1->setFocus(Qt::OtherFocusReason);
        Timerfocus->stop();
    } else {
        Timerfocus->start();
    }
}

void frmHebdo::Timer1_Timer() {
    if (!isVisible())
        return;
    const QDateTime now = Clock::now();
    labJour->setText(QStringLiteral("Aujourd'hui : ") + fonctionsTrov::NomJour(now.date()) + u'\n'
                     + fonctionsTrov::DateTexte(now.date()) + QStringLiteral("  ")
                     + now.time().toString(QStringLiteral("HH:mm:ss")));
}

// ---------------------------------------------------------------- fill

void frmHebdo::RemplirGrille() {
    // The details shown came from a cell of the old fill: the record may be gone or
    // renumbered. A record to select brings its details back when the fill ends.
    rtbOut[0]->clear();
    rtbOut[1]->clear();
    MSHF->setUpdatesEnabled(false);
    for (int r = 1; r <= nbLignes; ++r)
        for (int c = 1; c <= 7; ++c) {
            const QString t = MSHF->TextMatrix(r, c);
            if (t.isEmpty())
                continue;
            if (t.contains(u'R'))
                MSHF->setCellPicture(r, c, layoutPicture(r));
            MSHF->setTextMatrix(r, c, QString());
        }
    MSHF->setUpdatesEnabled(true);
    prochainEv = 1;
    // The first slice runs as soon as the loop turns: the week shows without a pause.
    TimerFeel->start(0);
}

int frmHebdo::recordCount() const {
    // The editor's lists show the engine's index once it is loaded.
    if (AgendaSession::shared().editorPresent())
        return int(AgendaEngine::shared().index().count());
    return int(AgendaEngine::shared().recordCount());
}

void frmHebdo::TimerFeel_Timer() {
    if (TimerFeel->interval() != kFillPauseMs)
        TimerFeel->setInterval(kFillPauseMs);  // later slices leave the window its turn
    if (!clicEnabled())
        return;  // the agenda is being rewritten: go on at a later tick
    const int n = recordCount();
    const auto records = AgendaEngine::shared().reader();
    bool fini = false;
    int k = prochainEv;
    if (!records->isOpen()) {
        fini = true;  // no data file: nothing to show
    } else {
        // The file is sorted by date: a new fill starts at the week's first record
        // instead of passing every earlier one over.
        if (k == 1)
            k = int(std::min<long>(records->firstOnOrAfter(double(MSHF->ColData(1))), long(n) + 1));
        // A slice runs for a time rather than a number of records: a week of
        // hundreds of records shows at once, a huge one still lets the window breathe.
        QElapsedTimer slice;
        slice.start();
        int m = 1;
        for (int lus = 0;; ++k, ++lus) {
            if ((lus & 63) == 63 && slice.elapsed() >= kFillSliceMs)
                break;
            EvAgenda ev;
            if (k > n || !records->record(k, &ev)) {
                fini = true;
                break;
            }
            const QDate date = ev.date();
            if (!date.isValid())
                continue;
            const qint64 d = dayNumber(date);
            if (d < MSHF->ColData(m))
                continue;
            if (d == MSHF->ColData(m)) {
                placerEvent(m, ev, k, *records);
                continue;
            }
            int j = 2;
            while (j <= 7 && MSHF->ColData(j) != d)
                ++j;
            if (j > 7) {
                fini = true;  // the first record after the week
                break;
            }
            m = j;
            placerEvent(j, ev, k, *records);
        }
        prochainEv = k;
    }

    if (fini) {
        TimerFeel->stop();
        if (evASelectionner > 0 && !selectRecordCell(evASelectionner))
            evASelectionner = 0;
    }
    if (evCourant == 0) {
        evCourant = prochainEv;
        rtbOut[0]->clear();
        rtbOut[1]->clear();
    }
}

bool frmHebdo::findRecordCell(int numero, bool byColumn, int *row, int *col) const {
    const int outer = byColumn ? 7 : nbLignes, inner = byColumn ? nbLignes : 7;
    for (int i = 1; i <= outer; ++i)
        for (int j = 1; j <= inner; ++j) {
            const int r = byColumn ? j : i, c = byColumn ? i : j;
            if (cellHolds(MSHF->TextMatrix(r, c), numero)) {
                *row = r;
                *col = c;
                return true;
            }
        }
    return false;
}

bool frmHebdo::selectRecordCell(int numero) {
    int r = 0, c = 0;
    if (!findRecordCell(numero, false, &r, &c))
        return false;
    MSHF->setFocus(Qt::OtherFocusReason);
    MSHF->setRow(r);
    MSHF->setCol(c);
    afficheDetails(MSHF->TextMatrix(r, c));
    return true;
}

void frmHebdo::placerEvent(int c, const EvAgenda &ev, int n, AgendaEngine::Reader &records) {
    const int r1 = ligneHeure(ev.heureDebut);
    if (evCourant == 0)
        evCourant = n;
    const int p = appointmentPriority(ev.codeRappel);
    if (p == 0) {
        MSHF->setTextMatrix(r1, c, MSHF->TextMatrix(r1, c) + QString::number(n) + QStringLiteral(", "));
        return;
    }
    // An end that does not read, or that comes before the start, still shows the
    // appointment: on its start row alone.
    int debut = 0, fin = 0;
    const bool finLisible = fonctionsTrov::LireHeure(ev.heureFin, &fin);
    const bool debutLisible = fonctionsTrov::LireHeure(ev.heureDebut, &debut);
    const int r2 = finLisible && !(debutLisible && fin < debut) ? std::max(r1, ligneHeure(ev.heureFin)) : r1;
    for (int r = r1; r <= r2; ++r) {
        const int q = std::max(prioriteCellule(r, c, records), p);
        MSHF->setTextMatrix(r, c, MSHF->TextMatrix(r, c) + u'R' + QString::number(n) + QStringLiteral(", "));
        MSHF->setCellPicture(r, c, q + 1);
    }
}

int frmHebdo::prioriteCellule(int r, int c, AgendaEngine::Reader &records) const {
    const QString t = MSHF->TextMatrix(r, c);
    if (!t.contains(u'R'))
        return 0;
    int best = 0;
    for (QString piece : t.split(QStringLiteral(", "))) {
        if (!piece.contains(u'R'))
            continue;
        piece.remove(u'R');
        EvAgenda ev;
        if (records.record(piece.toInt(), &ev))
            best = std::max(best, appointmentPriority(ev.codeRappel));
    }
    return best;
}

// ---------------------------------------------------------------- details

void frmHebdo::MSHF_Click() {
    // A time label or a header shows nothing: the boxes are emptied.
    if (MSHF->MouseRow() < 1 || MSHF->MouseCol() < 1)
        afficheDetails(MSHF->TextMatrix(std::max(0, MSHF->MouseRow()), std::max(0, MSHF->MouseCol())));
    else
        afficheDetails(MSHF->TextMatrix(MSHF->Row(), MSHF->Col()));
}

void frmHebdo::afficheDetails(const QString &texte) {
    rtbOut[0]->clear();
    rtbOut[1]->clear();
    if (texte.isEmpty())
        return;
    const QStringList pieces = QString(texte).remove(u'R').split(QStringLiteral(", "));
    if (pieces.size() == 1)
        return;
    bool signale = false;
    auto occupe = [&signale] {
        if (!signale)
            Dialogs::msgBox(QStringLiteral("Occupé...\n\nEssayez à nouveau."), Msg::OkOnly);
        signale = true;
    };
    bool ok = false;
    const int premier = pieces.first().toInt(&ok);
    if (ok)
        evCourant = premier;
    else
        occupe();
    const auto records = AgendaEngine::shared().reader();
    if (!records->isOpen()) {
        occupe();
        return;
    }
    for (int i = 0; i < pieces.size() - 1; ++i) {
        EvAgenda ev;
        const int numero = pieces.at(i).toInt(&ok);
        if (!ok || !records->record(numero, &ev)) {
            occupe();
            continue;
        }
        ajouteDetail(pieces.at(i), ev);
    }
}

void frmHebdo::ajouteDetail(const QString &numero, const EvAgenda &ev) {
    const bool rdv = appointmentPriority(ev.codeRappel) > 0;
    QTextEdit *box = rtbOut[rdv ? 1 : 0];
    const QString heures = rdv ? QStringLiteral("De ") + ev.heureDebut.left(5) + QStringLiteral(" à ")
                                     + ev.heureFin.left(5)
                               : ev.heureDebut.left(5);
    const QDate date = ev.date();

    // Titles and comments are the user's text: inserted as plain text, never as markup.
    QTextCursor cur(box->document());
    cur.movePosition(QTextCursor::End);
    QTextCharFormat plain;
    QTextCharFormat gras;
    gras.setFontWeight(QFont::Bold);
    cur.insertText(QStringLiteral("[n° ") + numero + QStringLiteral("]    ") + detailLabel(ev.codeRappel)
                       + QStringLiteral(" \n"),
                   plain);
    cur.insertText(fonctionsTrov::NomJour(date) + u' ' + fonctionsTrov::DateCourte(date) + QStringLiteral("  ")
                       + heures + QStringLiteral("   ") + ev.titre.trimmed(),
                   gras);
    cur.insertText(QStringLiteral("\n\n") + ev.commentaire + QStringLiteral(" \n") + QString(96, u'-')
                       + QStringLiteral("\n\n"),
                   plain);
}

void frmHebdo::MSHF_RightButtonDown(const QPoint &pos) {
    MSHF->setFocus(Qt::MouseFocusReason);
    if (MSHF->Col() == MSHF->ColSel() && MSHF->Row() == MSHF->RowSel()) {
        const int r = MSHF->mouseRow(pos), c = MSHF->mouseCol(pos);
        if (r < 1 || c < 1)
            return;  // the header row or the time column
        MSHF->setRow(r);
        MSHF->setCol(c);
    }
    if (MSHF->Row() < 1 || MSHF->Col() < 1)
        return;
    // An appointment needs a block within one day column.
    menuRdvAdd->setEnabled(MSHF->ColSel() == MSHF->Col());
    menuGrille->popup(MSHF->viewport()->mapToGlobal(pos));
}
