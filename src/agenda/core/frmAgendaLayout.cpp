// The editor window's controls: where they stand (in twips) and what each
// handler is tied to.
#include "agenda/core/AgendaTooltips.h"
#include "agenda/core/AnalogClock.h"
#include "agenda/core/frmAgenda.h"
#include "agenda/engine/EventSearch.h"
#include "agenda/planner/MonthView.h"
#include "agenda/engine/AgendaIndexModel.h"
#include "agenda/core/DayListModel.h"
#include "agenda/engine/SearchResultsModel.h"
#include "agenda/planner/frmHebdo.h"
#include "agenda/settings/frmParamAgenda.h"
#include "common/ControlPlacer.h"
#include "common/fonctionsTrov.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QScreen>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace {

// A combo box that says when its list drops down (the agenda turns clicks back on then).
class DropDownCombo : public QComboBox {
public:
    DropDownCombo(QWidget *parent, std::function<void()> onDropDown)
        : QComboBox(parent), onDropDown_(std::move(onDropDown)) {}
    void showPopup() override {
        if (onDropDown_)
            onDropDown_();
        QComboBox::showPopup();
    }
private:
    std::function<void()> onDropDown_;
};

QIcon standardIcon(QWidget *w, QStyle::StandardPixmap p) { return w->style()->standardIcon(p); }

void setBold(QWidget *w) {
    QFont f = w->font();
    f.setBold(true);
    w->setFont(f);
}

void setColour(QWidget *w, QPalette::ColorRole role, const QColor &colour) {
    QPalette p = w->palette();
    p.setColor(role, colour);
    w->setPalette(p);
}

// The title and date lists: typed text is the user's, never completed from the list.
void makeTypingList(QComboBox *list, const char *name) {
    list->setObjectName(QString::fromLatin1(name));
    list->setEditable(true);
    list->setInsertPolicy(QComboBox::NoInsert);
    list->setCompleter(nullptr);
    list->setMaxVisibleItems(20);
}

QLineEdit *centredBox(const ControlPlacer &at, const char *name, const TwipRect &where) {
    QLineEdit *box = at.textBox(QString::fromLatin1(name), QString(), where);
    box->setAlignment(Qt::AlignCenter);
    return box;
}

QLabel *rightAligned(QLabel *label) {
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// A picture button of the editor, as its member, name, caption, picture and place.
struct PictureButton {
    QPushButton *frmAgenda::*member;
    const char *name;
    const char *caption;
    QStyle::StandardPixmap picture;
    TwipRect at;
};

void placeButtons(frmAgenda &window, const ControlPlacer &at, std::initializer_list<PictureButton> rows) {
    for (const PictureButton &r : rows)
        window.*r.member = at.button(QString::fromLatin1(r.name), QString::fromUtf8(r.caption), r.picture, r.at);
}

// Checking one button of a group unchecks the others, without their handlers running.
template <class Button, size_t N>
void uncheckOthers(const std::array<Button *, N> &group, size_t first, size_t kept) {
    for (size_t j = first; j < N; ++j)
        if (j != kept && group[j]->isChecked()) {
            const QSignalBlocker b(group[j]);
            group[j]->setChecked(false);
        }
}

}  // namespace

void frmAgenda::buildControls() {
    setWindowTitle(QStringLiteral("Corvane : Edition Agenda"));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setTwipsSize(11850, 7020);
    setFixedSize(size());
    if (const QScreen *ecran = QGuiApplication::primaryScreen())
        move(ecran->availableGeometry().center() - rect().center());

    // In the order of the tab stops and of the stacking where controls overlap.
    const ControlPlacer at(this);
    buildSearchColumn(at);
    buildRecordHeader(at);
    buildPictureChooser(at);
    buildDateAndTimes(at);
    buildClock(at);
    buildRecurrenceChoice(at);
    buildCommentBox(at);
    buildCommandButtons(at);
    buildCalendar(at);
    fitRecordNumberLabel();

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    Timerfocus = new QTimer(this);
    Timerfocus->setObjectName(QStringLiteral("Timerfocus"));
    Timerfocus->setInterval(500);

    // Picture buttons leave the focus where it is: leaving the date box checks it,
    // and a click on a button must not raise that check before its own.
    for (QAbstractButton *b : std::initializer_list<QAbstractButton *>{
             cmdNew, cmdDel, cmdClose, cmdValid, cmdParam, cmdExport, cmdImport, cmdHebdo, cmdAddIm, ChkSon,
             cmdMoinsMois, cmdPlusMois})
        b->setFocusPolicy(Qt::NoFocus);
    for (int i = 2; i <= 7; ++i)
        OptionRap[i]->setFocusPolicy(Qt::NoFocus);

    // Design tooltips of the controls outside the switch's tables.
    TxtIdEvt->setToolTip(QStringLiteral("n° de l'événement (Entrée pour l'afficher)"));
    cmdHebdo->setToolTip(QStringLiteral("Semainier"));
    chkOption->setToolTip(AgendaTooltips::switchTooltip());
    AgendaTooltips::apply(this, AgendaTooltips::Window::Editor, true);
}

// Left column: state, search box and date list, events of one day, search results.
void frmAgenda::buildSearchColumn(const ControlPlacer &at) {
    labToday = at.label(QStringLiteral("labToday"), QString(), {120, 120, 3375, 615});
    setBold(labToday);
    labToday->setAutoFillBackground(true);
    setColour(labToday, QPalette::Window, QColor(0, 96, 96));
    setColour(labToday, QPalette::WindowText, QColor(255, 255, 192));
    labToday->setWordWrap(true);

    Label1 = at.label(QStringLiteral("Label1"), QStringLiteral("Tapez ici votre recherche ou cliquez sur la liste :"),
                      {120, 780, 3375, 285});
    QFont small = Label1->font();
    small.setPointSizeF(small.pointSizeF() * 0.78);
    Label1->setFont(small);

    cmbDate = at.place(new DropDownCombo(this, [this] { clicEnab = true; }), QString(), {120, 1080, 3375, 315});
    makeTypingList(cmbDate, "cmbDate");
    LabListDay = at.label(QStringLiteral("LabListDay"), QStringLiteral("Tous les événements du jour :"),
                          {120, 1500, 3375, 255});
    listDay = at.place(new QListView(this), QStringLiteral("listDay"), {120, 1740, 3375, 1815});
    // A day may hold every event of the agenda: its rows go in at once, all of one height.
    dayModel_ = new DayListModel(listDay);
    listDay->setModel(dayModel_);
    listDay->setUniformItemSizes(true);
    labListArchive = at.label(QStringLiteral("labListArchive"), QStringLiteral("Evénéments Recherchés :"),
                              {120, 3660, 3375, 255});
    labListArchive->setWordWrap(false);  // one line, fitted by showSearchCaption
    ListResult = at.place(new QListView(this), QStringLiteral("ListResult"), {120, 3900, 3375, 1695});
    // The results are record numbers; each line is drawn from its record when shown.
    resultsModel_ = new SearchResultsModel(
        [this](int numero) { return search_ ? search_->resultText(numero) : QString(); }, -1, ListResult);
    ListResult->setModel(resultsModel_);
    // Every line has one height: the list never measures each of its rows, which
    // would stall the window on a search listing every event.
    ListResult->setUniformItemSizes(true);
    ProgressBar1 = at.place(new QProgressBar(this), QStringLiteral("ProgressBar1"), {120, 5700, 3375, 255});
    ProgressBar1->hide();
}

// The record: its number, its place among the records, and its title.
void frmAgenda::buildRecordHeader(const ControlPlacer &at) {
    TxtIdEvt = centredBox(at, "TxtIdEvt", {3720, 120, 735, 315});
    setColour(TxtIdEvt, QPalette::Base, QColor(224, 255, 255));
    UpDownEvent = at.place(new QSpinBox(this), QStringLiteral("UpDownEvent"), {4455, 120, 300, 315});
    UpDownEvent->setRange(1, 1);
    labNumbEvent = at.label(QStringLiteral("labNumbEvent"), QString(), {4860, 120, 3540, 315});
    QFont f = labNumbEvent->font();
    f.setBold(true);
    f.setPointSize(12);
    labNumbEvent->setFont(f);
    setColour(labNumbEvent, QPalette::WindowText, QColor(0, 0, 128));

    cmbNameEvent = at.place(new DropDownCombo(this, [this] { clicEnab = true; }), QString(), {3720, 540, 4680, 315});
    makeTypingList(cmbNameEvent, "cmbNameEvent");
    // Both lists show the engine's index through one model: no text is copied into them.
    indexModel_ = new AgendaIndexModel([this]() -> const AgendaIndex & { return engine().index(); }, this);
    cmbNameEvent->setModel(indexModel_);
    cmbNameEvent->setModelColumn(AgendaIndexModel::Titre);
    cmbDate->setModel(indexModel_);
    cmbDate->setModelColumn(AgendaIndexModel::Date);
    setColour(cmbNameEvent, QPalette::Text, QColor(0, 0, 128));
}

// The record's picture and its chooser; the appointment mark and the beep switch share a place.
void frmAgenda::buildPictureChooser(const ControlPlacer &at) {
    Image1 = at.label(QStringLiteral("Image1"), QString(), {3720, 1080, 1500, 975});
    Image1->setScaledContents(true);
    HScrollImage = at.place(new QScrollBar(Qt::Horizontal, this), QStringLiteral("HScrollImage"), {3720, 2100, 1080, 255});
    HScrollImage->setRange(1, PictureLibrary::kBuiltIn);
    TxtImag = centredBox(at, "TxtImag", {4800, 2085, 420, 285});
    cmdAddIm = at.button(QStringLiteral("cmdAddIm"), QStringLiteral("+"), {5280, 1080, 315, 315});

    PictureRdv = at.label(QStringLiteral("PictureRdv"), QString(), {6300, 1500, 480, 480});
    PictureRdv->setPixmap(standardIcon(this, QStyle::SP_FileDialogInfoView).pixmap(32, 32));
    PictureRdv->hide();
    ChkSon = at.button(QStringLiteral("ChkSon"), QString(), QStyle::SP_MediaVolume, {6300, 1500, 480, 480});
    ChkSon->setCheckable(true);
    ChkSon->setIconSize(QSize(28, 28));
}

// The date and its day, the start time and the end time of an appointment.
void frmAgenda::buildDateAndTimes(const ControlPlacer &at) {
    LabDate = rightAligned(at.label(QStringLiteral("LabDate"), QString(), {5760, 930, 2640, 255}));
    LabJourSem = at.label(QStringLiteral("LabJourSem"), QString(), {5760, 1230, 1380, 255});
    txtDate = centredBox(at, "txtDate", {7200, 1200, 1215, 315});
    LabHeureDeb = rightAligned(at.label(QStringLiteral("LabHeureDeb"), QStringLiteral("à"), {6840, 1920, 330, 255}));
    txtHeure[0] = centredBox(at, "txtHeure_0", {7200, 1900, 1215, 315});
    LabHeureFin = rightAligned(at.label(QStringLiteral("LabHeureFin"), QStringLiteral("à"), {6840, 2340, 330, 255}));
    LabHeureFin->hide();
    txtHeure[1] = centredBox(at, "txtHeure_1", {7200, 4920, 1215, 315});
}

// The clock places itself; its two labels under it.
void frmAgenda::buildClock(const ControlPlacer &at) {
    clock = new AnalogClock(this);
    clock->setObjectName(QStringLiteral("clock"));
    LabHeure = at.label(QStringLiteral("LabHeure"), QString(), {5640, 2400, 780, 255});
    LabDuJour = at.label(QStringLiteral("LabDuJour"), QStringLiteral("Aujourd'hui"), {6480, 2400, 2000, 255});
    for (QLabel *l : {LabHeure, LabDuJour})
        setColour(l, QPalette::WindowText, QColor(0, 0, 255));
}

// Recurrence of an alert, two rows of three picture buttons (index = reminder
// code), and in their place for an appointment its priority.
void frmAgenda::buildRecurrenceChoice(const ControlPlacer &at) {
    static const char *const legendes[8] = {"", "", "15 min", "1 h", "1 jour", "1 sem.", "1 mois", "1 fois"};
    static const QStyle::StandardPixmap images[8] = {
        QStyle::SP_CustomBase, QStyle::SP_CustomBase, QStyle::SP_BrowserReload, QStyle::SP_MediaSeekForward,
        QStyle::SP_ArrowForward, QStyle::SP_MediaSkipForward, QStyle::SP_FileDialogContentsView,
        QStyle::SP_DialogApplyButton};
    for (int i = 2; i <= 7; ++i) {
        const int col = (i - 2) % 3, row = (i - 2) / 3;
        auto *b = at.place(new QToolButton(this), QStringLiteral("OptionRap_%1").arg(i),
                           {3720 + col * 720, 2760 + row * 570, 690, 540});
        b->setCheckable(true);
        b->setAutoExclusive(false);  // the display turns them all off before it picks one
        b->setText(QString::fromUtf8(legendes[i]));
        b->setIcon(standardIcon(this, images[i]));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        OptionRap[i] = b;
    }

    frameRdv = at.place(new QGroupBox(QStringLiteral("Priorité"), this), QStringLiteral("frameRdv"),
                        {3720, 2760, 2160, 1110});
    const ControlPlacer inFrame = at.inside(frameRdv);
    static const char *const priorites[3] = {"Basse", "Normale", "Haute"};
    for (int i = 0; i < 3; ++i) {
        OptRdv[i] = inFrame.place(new QRadioButton(QString::fromUtf8(priorites[i]), frameRdv),
                                  QStringLiteral("OptRdv_%1").arg(i), {120, 240 + i * 270, 1800, 255});
        OptRdv[i]->setAutoExclusive(false);
    }
    OptRdv[1]->setChecked(true);
    frameRdv->hide();
}

void frmAgenda::buildCommentBox(const ControlPlacer &at) {
    rtbComment = at.place(new QTextEdit(this), QStringLiteral("rtbComment"), {3720, 3960, 4680, 1560});
    rtbComment->setAcceptRichText(false);
    LabReste = rightAligned(at.label(QStringLiteral("LabReste"), QString(), {7680, 3720, 720, 255}));
    LabReste->hide();
}

// Bottom row, the two-by-two block and the validate button over it.
void frmAgenda::buildCommandButtons(const ControlPlacer &at) {
    placeButtons(*this, at,
                 {{&frmAgenda::cmdNew, "cmdNew", "", QStyle::SP_FileIcon, {3720, 5640, 855, 735}},
                  {&frmAgenda::cmdDel, "cmdDel", "", QStyle::SP_TrashIcon, {4680, 5640, 855, 735}},
                  {&frmAgenda::Command1, "Command1", "", QStyle::SP_CustomBase, {5700, 5700, 150, 150}},
                  {&frmAgenda::cmdClose, "cmdClose", "", QStyle::SP_DialogCloseButton, {5640, 5640, 855, 735}}});
    chkOption = at.place(new QCheckBox(this), QStringLiteral("chkOption"), {6720, 5640, 495, 375});
    chkOption->setTristate(true);
    chkOption->setCheckState(Qt::PartiallyChecked);  // design value 2
    placeButtons(*this, at,
                 {{&frmAgenda::cmdParam, "cmdParam", "", QStyle::SP_FileDialogDetailedView, {7215, 5640, 495, 375}},
                  {&frmAgenda::cmdExport, "cmdExport", "", QStyle::SP_ArrowUp, {6720, 6015, 495, 375}},
                  {&frmAgenda::cmdImport, "cmdImport", "", QStyle::SP_ArrowDown, {7215, 6015, 495, 375}},
                  {&frmAgenda::cmdValid, "cmdValid", "", QStyle::SP_DialogSaveButton, {6720, 5640, 990, 750}}});
    cmdValid->hide();
}

// Right: the planner button and the calendar.
void frmAgenda::buildCalendar(const ControlPlacer &at) {
    placeButtons(*this, at,
                 {{&frmAgenda::cmdHebdo, "cmdHebdo", "Semainier", QStyle::SP_FileDialogListView, {8640, 120, 3000, 495}},
                  {&frmAgenda::cmdMoinsMois, "cmdMoinsMois", "<<", QStyle::SP_CustomBase, {8640, 720, 495, 315}},
                  {&frmAgenda::cmdPlusMois, "cmdPlusMois", ">>", QStyle::SP_CustomBase, {11145, 720, 495, 315}}});
    MonthView1 = at.place(new MonthView(this), QStringLiteral("MonthView1"), {8640, 1080, 3000, 5640});
}

QString frmAgenda::longestRecordNumberCaption() {
    return QStringLiteral("Création de l'événement n°999999");
}

void frmAgenda::fitRecordNumberLabel() {
    // The design's 12-point bold outruns the design width on this platform's fonts:
    // the label reaches to the planner button, then its type shrinks until the
    // longest caption it takes fits.
    static constexpr int kSmallestPoints = 7;
    const int room = cmdHebdo->x() - tw(60) - labNumbEvent->x();
    labNumbEvent->resize(std::max(labNumbEvent->width(), room), labNumbEvent->height());
    QFont f = labNumbEvent->font();
    const QString longest = longestRecordNumberCaption();
    while (f.pointSize() > kSmallestPoints && QFontMetrics(f).horizontalAdvance(longest) > labNumbEvent->width())
        f.setPointSize(f.pointSize() - 1);
    labNumbEvent->setFont(f);
}

void frmAgenda::connectControls() {
    connect(Timer1, &QTimer::timeout, this, &frmAgenda::Timer1_Timer);
    connect(Timerfocus, &QTimer::timeout, this, [this] {
        if (isVisible())
            FocusOff();
    });
    wireRecordLists();
    wireCalendar();
    wireDateAndTimes();
    wireAlertChoice();
    wirePictureChooser();
    wireCommentBox();
    wireCommandButtons();
}

// The title box and its list, the date list (also the search box), the record
// number, and the day's and search's lists.
void frmAgenda::wireRecordLists() {
    connect(cmbNameEvent->lineEdit(), &QLineEdit::textEdited, this, [this](const QString &t) {
        if (!clicEnab)
            return;
        if (t.size() > EvAgenda::kTitre) {
            clicEnab = false;
            cmbNameEvent->lineEdit()->setText(t.left(EvAgenda::kTitre));
            cmbNameEvent->lineEdit()->setCursorPosition(EvAgenda::kTitre);
            clicEnab = true;
        }
        titreEvCourant_ = cmbNameEvent->currentText();
        showMarker();
    });
    connect(cmbNameEvent, &QComboBox::currentIndexChanged, this, [this](int) {
        if (clicEnab)
            choixEvent();
    });

    // Date list: a pick moves the title list; typing is a search.
    connect(cmbDate, &QComboBox::currentIndexChanged, this, [this](int i) {
        lastDateIndex_ = i;
        if (!clicEnab || i < 0)
            return;
        cmbNameEvent->setCurrentIndex(i);
    });
    connect(cmbDate, &QComboBox::editTextChanged, this, [this](const QString &t) {
        // A pick in the list sets the text too: that is no search.
        if (cmbDate->currentIndex() != lastDateIndex_ || !clicEnab)
            return;
        labNumbEvent->setText(EventSearch::typingCaption(t));
        search_->start(t);
    });

    connect(UpDownEvent, &QSpinBox::valueChanged, this, [this](int v) {
        if (!clicEnab)
            return;
        cmbNameEvent->setCurrentIndex(v - 1);
        UpDownEvent->setFocus(Qt::OtherFocusReason);
    });
    connect(TxtIdEvt, &QLineEdit::returnPressed, this, &frmAgenda::TxtIdEvt_Enter);
    const QList<QAbstractItemView *> lists{listDay, ListResult};
    for (QAbstractItemView *list : lists)
        connect(list, &QAbstractItemView::clicked, this,
                [this, list](const QModelIndex &index) { listClicked(list, index.row()); });
}

// A day picked in the calendar, and the calendar moved by three months.
void frmAgenda::wireCalendar() {
    connect(MonthView1, &MonthView::DateClick, this, [this](const QDate &d) {
        if (!clicEnab || !d.isValid())
            return;
        clicEnab = false;
        txtDate->setText(fonctionsTrov::DateTexte(d));
        showMarker();
        AfficheListJour(0, d);
        txtDate->selectAll();
        txtDate->setFocus(Qt::OtherFocusReason);
        MajLabelsDate(d);
        clicEnab = true;
    });
    auto stepCalendar = [this](int mois) {
        if (!clicEnab)
            return;
        int m = MonthView1->Month() + mois, a = MonthView1->Year();
        if (m < 1) {
            m += 12;
            --a;
        } else if (m > 12) {
            m -= 12;
            ++a;
        }
        MonthView1->setFirstMonth(a, m);
        FocusOff();
    };
    connect(cmdMoinsMois, &QPushButton::clicked, this, [stepCalendar] { stepCalendar(-3); });
    connect(cmdPlusMois, &QPushButton::clicked, this, [stepCalendar] { stepCalendar(3); });
}

void frmAgenda::wireDateAndTimes() {
    connect(txtDate, &QLineEdit::textChanged, this, [this](const QString &t) {
        if (clicEnab)
            showMarker();
        QString texte = t;
        if (fonctionsTrov::VerifDate(texte, true))
            MajLabelsDate(fonctionsTrov::TexteDate(texte));
    });
    connect(txtDate, &QLineEdit::returnPressed, this, [this] {
        if (clicEnab)
            ValideDate();
    });
    txtDate->installEventFilter(this);
    for (QLineEdit *h : txtHeure)
        connect(h, &QLineEdit::textChanged, this, [this] {
            if (clicEnab)
                showMarker();
        });
}

// The beep switch, the recurrence of an alert and the priority of an appointment.
void frmAgenda::wireAlertChoice() {
    connect(ChkSon, &QPushButton::toggled, this, [this](bool on) {
        ChkSon->setIcon(style()->standardIcon(on ? QStyle::SP_MediaVolume : QStyle::SP_MediaVolumeMuted));
        if (clicEnab) {
            showMarker();
            FocusOff();
        }
    });
    // One recurrence and one priority at a time.
    for (size_t i = 2; i <= 7; ++i)
        connect(OptionRap[i], &QToolButton::toggled, this, [this, i](bool on) {
            if (!on)
                return;
            uncheckOthers(OptionRap, 2, i);
            if (clicEnab)
                showMarker();
            FocusOff();
        });
    for (size_t i = 0; i < 3; ++i)
        connect(OptRdv[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (!on)
                return;
            uncheckOthers(OptRdv, 0, i);
            if (clicEnab)
                showMarker();
            FocusOff();
        });
}

void frmAgenda::wirePictureChooser() {
    connect(HScrollImage, &QScrollBar::valueChanged, this, [this](int v) {
        Image1->setPixmap(ImageList1.pixmap(v));
        const bool was = clicEnab;
        clicEnab = false;  // TxtImag follows without sending the number back
        TxtImag->setText(QString::number(v));
        clicEnab = was;
        if (clicEnab) {
            pictureChosen_ = true;
            showMarker();
        }
    });
    connect(TxtImag, &QLineEdit::textChanged, this, [this](const QString &t) {
        if (!clicEnab)
            return;
        bool ok = false;
        const int v = t.trimmed().toInt(&ok);
        if (ok && v >= HScrollImage->minimum() && v <= HScrollImage->maximum())
            HScrollImage->setValue(v);
    });
    connect(cmdAddIm, &QPushButton::clicked, this, [this] {
        const int n = ImageList1.addPicture(clicEnab);
        if (n > 0) {
            HScrollImage->setMaximum(ImageList1.count());
            HScrollImage->setValue(n);
        }
    });
}

// The comment turns red past its length, and the count of what is left shows once the user types.
void frmAgenda::wireCommentBox() {
    connect(rtbComment, &QTextEdit::textChanged, this, [this] {
        const int n = int(rtbComment->toPlainText().size());
        QPalette p = rtbComment->palette();
        p.setColor(QPalette::Base, n > EvAgenda::kCommentaire ? QColor(255, 128, 128) : palette().color(QPalette::Base));
        rtbComment->setPalette(p);
        LabReste->setText(QString::number(EvAgenda::kCommentaire - n));
        if (clicEnab) {
            showMarker();
            LabReste->show();
        }
    });
}

void frmAgenda::wireCommandButtons() {
    const std::pair<QPushButton *, void (frmAgenda::*)()> clicks[] = {
        {cmdValid, &frmAgenda::cmdValid_Click}, {cmdNew, &frmAgenda::cmdNew_Click},
        {cmdDel, &frmAgenda::cmdDel_Click},     {cmdClose, &frmAgenda::cmdClose_Click},
        {cmdExport, &frmAgenda::ExportTxt},     {cmdImport, &frmAgenda::ImportEv}};
    for (const auto &[button, click] : clicks)
        connect(button, &QPushButton::clicked, this, click);
    connect(cmdHebdo, &QPushButton::clicked, this, [] {
        frmHebdo &h = Forms::get<frmHebdo>();
        h.show();
        h.raise();
        h.activateWindow();  // already open behind: the keys go to it too
    });
    connect(cmdParam, &QPushButton::clicked, this, [this] {
        FocusOff();
        frmParamAgenda &p = Forms::get<frmParamAgenda>();
        p.show();
        p.raise();
        p.activateWindow();
    });
    connect(chkOption, &QCheckBox::stateChanged, this, [this] {
        FocusOff();
        const int valeur = chkOptionValue();
        // The planner follows the session's switch; one not created yet takes the
        // value when it loads: the switch set from the registry at start must not
        // create it (and fill it) for nothing.
        AgendaSession::shared().setHelpBubbles(valeur);
        ToolTipActiv(AgendaTooltips::isOn(valeur));
    });
}

void frmAgenda::showSearchCaption(const QString &caption) {
    // One line between the day's list and the results: a smaller type first, then
    // its middle left out, so the count still shows.
    static constexpr int kSmallestPixels = 8;
    const int room = labListArchive->width() - 2;
    QFont f = font();
    int pixels = f.pixelSize() > 0 ? f.pixelSize() : QFontInfo(f).pixelSize();
    f.setPixelSize(pixels);
    while (pixels > kSmallestPixels && QFontMetrics(f).horizontalAdvance(caption) > room)
        f.setPixelSize(--pixels);
    labListArchive->setFont(f);
    const QFontMetrics fm(f);
    labListArchive->setText(fm.horizontalAdvance(caption) > room ? fm.elidedText(caption, Qt::ElideMiddle, room)
                                                                 : caption);
}

void frmAgenda::wireSearch() {
    search_ = new EventSearch(this);
    search_->setClicksEnabled([this] { return clicEnab; });
    // The planner shows the same results: it follows the session's search signals.
    AgendaSession &session = AgendaSession::shared();
    connect(search_, &EventSearch::restarted, this, [this, &session](const QString &) {
        resultsModel_->clear();
        // The box shows the text as typed; only the comparison ignores case.
        session.publishSearchRestart(search_->requestedText());
    });
    // A tick's results go into both lists at once, as record numbers.
    connect(search_, &EventSearch::resultsAdded, this, [this, &session](int first, int count) {
        const QList<int> numeros = search_->resultNumbers().mid(first, count);
        resultsModel_->appendResults(numeros);
        session.publishSearchResults(numeros);
    });
    connect(search_, &EventSearch::finished, this,
            [this, &session](const QString &label, const QString &frame, int count) {
                showSearchCaption(label);
                // A finished search shown again (the same text in other case) has its line already.
                if (count == 0 && resultsModel_->rowCount() == 0)
                    resultsModel_->appendItem(EventSearch::noResultItem());
                session.publishSearchFinished(frame, count);
            });
    connect(search_, &EventSearch::invalidated, this, [this, &session] {
        const bool was = clicEnab;
        clicEnab = false;
        resultsModel_->clear();
        clicEnab = was;
        session.publishSearchCleared();
    });
}

void frmAgenda::searchFor(const QString &text) { cmbDate->setEditText(text); }
