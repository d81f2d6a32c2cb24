#include "tools/frmWPad.h"

#include "common/ReentryGuard.h"
#include "common/rtf/RtfColours.h"
#include "common/rtf/RtfDocument.h"
#include "platform/DataRoot.h"
#include "platform/Dialogs.h"
#include "platform/Program.h"
#include "platform/RegularFile.h"
#include "platform/SafeFile.h"
#include "platform/UserLocale.h"
#include "tools/frmWordPadImportImage.h"
#include "tools/frmWordPadTab.h"

#include <QAbstractItemView>
#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCloseEvent>
#include <QColorDialog>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionToolButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTextLayout>
#include <QTextTable>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <limits>
#include <memory>

using namespace modWordPad;

namespace {

const QString kFilter = QStringLiteral("RTF file (*.RTF *.rtf)");
const QString kPromptTitle = QStringLiteral("Dravost : Nouveau document");
const QString kSaveTitle = QStringLiteral("Dravost : Enregistrement d'un fichier rtf");
const QString kTitledCaption = QStringLiteral("Dravost : Assistant - ");
// Files larger than this are not read: no document of this editor comes near it.
constexpr qint64 kMaxFileBytes = 512LL * 1024 * 1024;

frmWPad::ColourChooser &colourChooser() {
    static frmWPad::ColourChooser chooser;
    return chooser;
}
frmWPad::FontChooser &fontChooser() {
    static frmWPad::FontChooser chooser;
    return chooser;
}

QColor qtColourDialog(QWidget *parent, const QColor &initial) {
    return QColorDialog::getColor(initial.isValid() ? initial : QColor(Qt::black), parent);
}

// Qt's font dialog with the colour list of the system's font dialog below it. It
// opens with its own last values, not with the selection's.
bool qtFontDialog(QWidget *parent, frmWPad::FontChoice *choice) {
    static QFont lastFont(QStringLiteral("Arial"), 12);
    static int lastColour = 0;
    QFontDialog dlg(lastFont, parent);
    dlg.setOption(QFontDialog::DontUseNativeDialog);
    dlg.setWindowTitle(QStringLiteral("Police"));
    auto *colours = new QComboBox(&dlg);
    const std::pair<const char *, QColor> named[] = {
        {"Noir", QColor(0, 0, 0)},        {"Bordeaux", QColor(128, 0, 0)},      {"Vert", QColor(0, 128, 0)},
        {"Olive", QColor(128, 128, 0)},   {"Bleu marine", QColor(0, 0, 128)},   {"Violet", QColor(128, 0, 128)},
        {"Sarcelle", QColor(0, 128, 128)}, {"Gris", QColor(128, 128, 128)},     {"Argent", QColor(192, 192, 192)},
        {"Rouge", QColor(255, 0, 0)},     {"Citron vert", QColor(0, 255, 0)},   {"Jaune", QColor(255, 255, 0)},
        {"Bleu", QColor(0, 0, 255)},      {"Fuchsia", QColor(255, 0, 255)},     {"Bleu clair", QColor(0, 255, 255)},
        {"Blanc", QColor(255, 255, 255)}};
    for (const auto &[name, colour] : named) {
        QPixmap swatch(16, 12);
        swatch.fill(colour);
        colours->addItem(QIcon(swatch), QString::fromUtf8(name), colour);
    }
    colours->setCurrentIndex(lastColour);
    // The colour goes with the effects, as in the system's font dialog.
    QLayout *effects = nullptr;
    for (QGroupBox *box : dlg.findChildren<QGroupBox *>())
        if (!box->findChildren<QCheckBox *>().isEmpty() && box->layout())
            effects = box->layout();
    if (!effects)
        effects = dlg.layout();
    effects->addWidget(new QLabel(QStringLiteral("Couleur :"), &dlg));
    effects->addWidget(colours);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    lastFont = dlg.selectedFont();
    lastColour = colours->currentIndex();
    choice->font = lastFont;
    choice->colour = colours->currentData().value<QColor>();
    return true;
}

// Toolbar pictures, drawn once.
QIcon keyIcon(const QString &key, const QStyle *style) {
    if (key == "New")
        return style->standardIcon(QStyle::SP_FileIcon);
    if (key == "Open")
        return style->standardIcon(QStyle::SP_DirOpenIcon);
    if (key == "Save")
        return style->standardIcon(QStyle::SP_DialogSaveButton);
    if (key == "Preview")
        return style->standardIcon(QStyle::SP_FileDialogContentsView);
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QFont f(QStringLiteral("Serif"));
    f.setPixelSize(15);
    auto letter = [&](const QString &t, bool bold, bool italic, bool under) {
        f.setBold(bold);
        f.setItalic(italic);
        f.setUnderline(under);
        p.setFont(f);
        p.drawText(QRect(0, 0, 20, 20), Qt::AlignCenter, t);
    };
    auto lines = [&](int shift) {
        p.setPen(QPen(Qt::black, 1.5));
        const int widths[] = {14, 10, 14, 8};
        for (int i = 0; i < 4; ++i) {
            const int w = widths[i];
            const int x = shift < 0 ? 3 : shift == 0 ? (20 - w) / 2 : 17 - w;
            p.drawLine(x, 4 + i * 4, x + w, 4 + i * 4);
        }
    };
    if (key == "Bold") letter("G", true, false, false);
    else if (key == "Italic") letter("I", false, true, false);
    else if (key == "Under") letter("S", false, false, true);
    else if (key == "Color") {
        letter("A", true, false, false);
        p.fillRect(3, 16, 14, 3, QColor(255, 128, 128));
    } else if (key == "HighLight") {
        p.fillRect(2, 3, 16, 13, QColor(255, 255, 0));
        letter("ab", false, false, false);
    } else if (key == "Left") lines(-1);
    else if (key == "Center") lines(0);
    else if (key == "Right") lines(1);
    else if (key == "Date") {
        p.drawRect(3, 4, 14, 13);
        p.fillRect(3, 4, 14, 4, QColor(200, 60, 60));
        f.setPixelSize(8);
        letter("31", false, false, false);
    } else if (key == "Time") {
        p.drawEllipse(3, 3, 14, 14);
        p.drawLine(10, 10, 10, 5);
        p.drawLine(10, 10, 14, 10);
    } else if (key == "Tab") {
        for (int i = 0; i < 4; ++i) {
            p.drawLine(3, 4 + i * 4, 17, 4 + i * 4);
        }
        p.drawLine(3, 4, 3, 16);
        p.drawLine(10, 4, 10, 16);
        p.drawLine(17, 4, 17, 16);
    } else if (key == "Img" || key == "imgLink") {
        p.drawRect(3, 4, 14, 12);
        p.setBrush(QColor(60, 140, 60));
        p.drawPolygon(QPolygon({QPoint(4, 15), QPoint(9, 9), QPoint(16, 15)}));
        p.setBrush(QColor(240, 200, 0));
        p.drawEllipse(12, 6, 3, 3);
        if (key == "imgLink") {
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(QColor(30, 30, 200), 1.5));
            p.drawEllipse(1, 12, 6, 4);
            p.drawEllipse(5, 12, 6, 4);
        }
    }
    return QIcon(pm);
}

// Qt's layout of a document without pages (page height -1, which the text box sets
// each time it lays its text out again) never ends once the text is 8,388,607 pixels
// tall, some 400,000 lines: it takes that height for one page and looks for the next
// page without end. Pages a pixel shorter keep it going: a line that would cross a
// page's foot goes to the next page, a few pixels lower, at most three times in the
// tallest text Qt lays out. A change then lays out its own paragraphs and only moves
// the ones after it, as without pages.
constexpr qreal kPageHeight = 8388606;
// With pages, though, every table after a change is laid out again, cell by cell. A
// document holding more cells than this goes without pages at height 0 instead (no
// bound either): there a change lays out again every paragraph after it, but moves
// the tables.
constexpr int kMostCellsWithPages = 2000;

// The cells of the document's tables, counted up to just past the bound.
int cellsOf(const QTextDocument *doc) {
    int cells = 0;
    for (QTextFrame *frame : doc->rootFrame()->childFrames()) {
        if (const auto *table = qobject_cast<const QTextTable *>(frame)) {
            cells += table->rows() * table->columns();
            if (cells > kMostCellsWithPages)
                break;
        }
    }
    return cells;
}

// Cells on their way into the document (a property of it), counted with its own.
constexpr char kCellsToCome[] = "cellsToCome";

qreal pageHeightFor(const QTextDocument *doc) {
    return cellsOf(doc) + doc->property(kCellsToCome).toInt() > kMostCellsWithPages ? 0 : kPageHeight;
}

// Gives the document the page height it needs; true when it changed.
bool keepLayoutGoing(QTextDocument *doc) {
    const QSizeF page = doc->pageSize();
    const qreal height = pageHeightFor(doc);
    if (page.height() == height)
        return false;
    doc->setPageSize(QSizeF(page.width(), height));
    return true;
}

// Whether the layout has reached the end of the text: it lays blocks out in order and
// forgets them all when it starts again, so the last one has lines only then. Its whole
// size is then known and costs nothing to ask; asked before, it lays the rest out at once.
bool laidOutToTheEnd(QTextDocument *doc) {
    const QTextLayout *last = doc->lastBlock().layout();
    return last && last->lineCount() > 0;
}

// The text box works its scroll range out as the laid-out height times 100 in an int:
// past 21,474,836 pixels (some 1,000,000 lines) that overflows and the range falls to
// nothing. Its scroll bar would then go, the text be laid out again at the new width,
// the bar come back, and so on for good; nor could the end be reached. Such a document
// gets the range of its height instead, set as soon as the box sets its own. The height
// is the one the layout last reported as it went, or its whole height once it has
// reached the end (the caret taken to the end lays it out there at once, before the
// layout says so). To be called before the box gets the document, so that its reports
// come here first.
void keepTallDocumentsScrollable(QTextEdit *box, QTextDocument *doc) {
    constexpr qint64 kTallestTheBoxScrolls = std::numeric_limits<int>::max() / 100;
    auto reported = std::make_shared<qint64>(0);
    auto putRangeRight = [box, doc, reported] {
        if (box->document() != doc)
            return;
        const qint64 height =
            laidOutToTheEnd(doc) ? qint64(doc->documentLayout()->documentSize().height()) : *reported;
        if (height <= kTallestTheBoxScrolls)
            return;
        QScrollBar *bar = box->verticalScrollBar();
        const int maximum =
            int(std::min<qint64>(height - box->viewport()->height(), std::numeric_limits<int>::max()));
        if (bar->maximum() != maximum)
            bar->setRange(0, maximum);
    };
    QObject::connect(doc->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, doc,
                     [reported, putRangeRight](const QSizeF &size) {
                         *reported = qint64(size.height());
                         putRangeRight();
                     });
    QObject::connect(box->verticalScrollBar(), &QScrollBar::rangeChanged, doc, putRangeRight);
}

}  // namespace

// ---------------------------------------------------------------------------
// Toolbar keys

WPadButton::WPadButton(const QString &key, QWidget *parent) : QToolButton(parent) {
    setObjectName(key);
    setAutoRaise(true);
    // A toolbar's keys never take the keyboard: it stays with the text (or the lists),
    // and hiding the toolbar during a resize cannot send it on to the font list.
    setFocusPolicy(Qt::NoFocus);
}

void WPadButton::setMixed(bool mixed) {
    if (mixed_ == mixed)
        return;
    mixed_ = mixed;
    update();
}

QRect WPadButton::arrowRect() const {
    if (popupMode() != QToolButton::MenuButtonPopup)
        return QRect();
    QStyleOptionToolButton opt;
    initStyleOption(&opt);
    return style()->subControlRect(QStyle::CC_ToolButton, &opt, QStyle::SC_ToolButtonMenu, this);
}

void WPadButton::mousePressEvent(QMouseEvent *e) {
    // The colour keys' arrow opens the colour dialog rather than a menu.
    if (e->button() == Qt::LeftButton && key() != QLatin1String("Save") && arrowRect().contains(e->position().toPoint())) {
        e->accept();
        Q_EMIT arrowClicked();
        return;
    }
    QToolButton::mousePressEvent(e);
}

void WPadButton::paintEvent(QPaintEvent *e) {
    QToolButton::paintEvent(e);
    if (!mixed_)
        return;
    QPainter p(this);
    p.fillRect(rect().adjusted(2, 2, -2, -2), QBrush(QColor(128, 128, 128, 110), Qt::Dense4Pattern));
}

// ---------------------------------------------------------------------------
// Window

frmWPad::frmWPad() {
    setWindowTitle(untitledCaption());
    menuBar = new QMenuBar(this);
    buildMenus();
    Toolbar1 = new QToolBar(this);
    Toolbar1->setObjectName("Toolbar1");
    Toolbar1->setIconSize(QSize(20, 20));
    buildToolbar();

    cmbFonts = new QComboBox(this);
    cmbFonts->setObjectName("cmbFonts");
    cmbFonts->setToolTip(QStringLiteral("Police de Caractères"));
    cmbFontSize = new QComboBox(this);
    cmbFontSize->setObjectName("cmbFontSize");
    cmbFontSize->setToolTip(QStringLiteral("Taille"));
    for (QComboBox *list : {cmbFonts, cmbFontSize}) {
        list->view()->installEventFilter(this);  // opening a list turns its text black
        list->installEventFilter(this);          // the wheel, below
        // A list takes the keys when clicked or reached by Tab, not under a passing wheel.
        list->setFocusPolicy(Qt::StrongFocus);
    }

    RichTextBox1 = new QTextEdit(this);
    RichTextBox1->viewport()->installEventFilter(this);  // its new widths, below
    RichTextBox1->setObjectName("RichTextBox1");
    RichTextBox1->setAcceptRichText(true);

    TimerResize = new QTimer(this);
    TimerResize->setInterval(100);
    connect(TimerResize, &QTimer::timeout, this, &frmWPad::TimerResize_Timer);

    const int top = menuBar->sizeHint().height();
    menuBar->setGeometry(0, 0, tw(10440), top);
    Toolbar1->setGeometry(0, top, tw(10440), tw(480));
    cmbFonts->setGeometry(tw(120), top + tw(480), tw(2295), tw(315));
    cmbFontSize->setGeometry(tw(2520), top + tw(480), tw(975), tw(315));
    RichTextBox1->setGeometry(tw(120), top + tw(840), tw(10215), tw(5175));
    resize(tw(10440), top + tw(840 + 5175 + 105));

    setBoxDocument(newDocument());
    connect(RichTextBox1, &QTextEdit::cursorPositionChanged, this, &frmWPad::mirror);
    connect(RichTextBox1, &QTextEdit::selectionChanged, this, &frmWPad::mirror);
    connect(RichTextBox1, &QTextEdit::currentCharFormatChanged, this, &frmWPad::mirror);
    connect(cmbFonts, &QComboBox::activated, this, &frmWPad::cmbFonts_Click);
    connect(cmbFontSize, &QComboBox::activated, this, &frmWPad::cmbFontSize_Click);
}

frmWPad::~frmWPad() = default;

QString frmWPad::untitledCaption() { return QStringLiteral("Dravost: Assitant - DocumentSansTitre.rtf"); }

void frmWPad::setVisible(bool visible) {
    Form::setVisible(visible);
    // Otherwise the first list of the window would take the keys: letters typed at once
    // would go nowhere, and the arrows would set another font at the caret.
    if (visible)
        RichTextBox1->setFocus();
}

bool frmWPad::event(QEvent *e) {
    const bool done = Form::event(e);
    if (e->type() == QEvent::WindowActivate)
        keysToTheTableDialog();
    return done;
}

void frmWPad::setChoosers(ColourChooser colour, FontChooser font) {
    colourChooser() = std::move(colour);
    fontChooser() = std::move(font);
}

void frmWPad::buildMenus() {
    auto item = [this](QMenu *menu, const char *name, const QString &caption, const QKeySequence &keys = {}) {
        QAction *a = menu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        if (!keys.isEmpty()) {
            a->setShortcut(keys);
            a->setShortcutContext(Qt::WindowShortcut);
            addAction(a);
        }
        return a;
    };
    File = menuBar->addMenu(QStringLiteral("Fichier"));
    File->setObjectName("File");
    MenuNew = item(File, "MenuNew", QStringLiteral("Nouveau"), QKeySequence(QStringLiteral("Ctrl+N")));
    MenuOpen = item(File, "MenuOpen", QStringLiteral("Ouvrir"), QKeySequence(QStringLiteral("Ctrl+O")));
    MenuSave = item(File, "MenuSave", QStringLiteral("Enregistrer"), QKeySequence(QStringLiteral("Ctrl+S")));
    MenuSaveAs = item(File, "MenuSaveAs", QStringLiteral("Enregistrer sous"));
    MenuSaveDirWork = item(File, "MenuSaveDirWork", QStringLiteral("Enregistrer dans le répertoire de Travail"));
    MenuEdit = menuBar->addMenu(QStringLiteral("Edition"));
    MenuEdit->setObjectName("MenuEdit");
    // The text box's own Ctrl+C and Ctrl+V do the work; the items show them.
    MenuCopy = item(MenuEdit, "MenuCopy", QStringLiteral("Copier"));
    MenuCopy->setShortcut(QKeySequence(QStringLiteral("Ctrl+C")));
    MenuCopy->setShortcutContext(Qt::WidgetShortcut);
    MenuPaste = item(MenuEdit, "MenuPaste", QStringLiteral("Coller"));
    MenuPaste->setShortcut(QKeySequence(QStringLiteral("Ctrl+V")));
    MenuPaste->setShortcutContext(Qt::WidgetShortcut);
    Menuinsert = menuBar->addMenu(QStringLiteral("Insertion"));
    Menuinsert->setObjectName("Menuinsert");
    MenuTab = item(Menuinsert, "MenuTab", QStringLiteral("Tableau"));
    MenuChamp = Menuinsert->addMenu(QStringLiteral("Champ"));
    MenuChamp->setObjectName("MenuChamp");
    MenuChamp->menuAction()->setObjectName("MenuChamp");
    MenuChampCol = item(MenuChamp, "MenuChampCol", QStringLiteral("Colonne sélectionnée"));
    MenuChampImg = item(MenuChamp, "MenuChampImg", QStringLiteral("Champ Image (Lien)"));
    MenuImage = item(Menuinsert, "MenuImage", QStringLiteral("Image"));
    MenuDate = item(Menuinsert, "MenuDate", QStringLiteral("Date"));
    MenuTime = item(Menuinsert, "MenuTime", QStringLiteral("Heure"));
    MenuFormat = menuBar->addMenu(QStringLiteral("Format"));
    MenuFormat->setObjectName("MenuFormat");
    MenuFont = item(MenuFormat, "MenuFont", QStringLiteral("Police"));

    connect(MenuNew, &QAction::triggered, this, &frmWPad::NewDoc);
    connect(MenuOpen, &QAction::triggered, this, &frmWPad::OpenDoc);
    connect(MenuSave, &QAction::triggered, this, [this] { SaveDoc(); });
    connect(MenuSaveAs, &QAction::triggered, this, [this] { SaveFileAs(QDir::currentPath()); });
    connect(MenuCopy, &QAction::triggered, this, [this] { RichTextBox1->copy(); });
    connect(MenuPaste, &QAction::triggered, this, [this] { RichTextBox1->paste(); });
    connect(MenuTab, &QAction::triggered, this, &frmWPad::showTableDialog);
    connect(MenuImage, &QAction::triggered, this, &frmWPad::showPictureDialog);
    connect(MenuFont, &QAction::triggered, this, &frmWPad::MenuFont_Click);
}

void frmWPad::buildToolbar() {
    struct Key {
        const char *key;
        const char *tip;
        enum Kind { Button, Check, Group, Drop } kind;
        bool separatorAfter;
    };
    const Key keys[] = {
        {"New", "Nouveau", Key::Button, false},
        {"Open", "Ouvrir", Key::Button, false},
        {"Save", "Enregistrer (voir Flèche)", Key::Drop, true},
        {"Preview", "Aperçu", Key::Button, true},
        {"Bold", "Gras", Key::Check, false},
        {"Italic", "Italique", Key::Check, false},
        {"Under", "Souligné", Key::Check, true},
        {"Color", "Couleur du Texte", Key::Drop, false},
        {"HighLight", "Surligner le texte ou fond tableau", Key::Drop, true},
        {"Left", "à Gauche", Key::Group, false},
        {"Center", "Centré", Key::Group, false},
        {"Right", "à Droite", Key::Group, true},
        {"Date", "Insérer le champ Date", Key::Button, false},
        {"Time", "Insérer le champ Heure", Key::Button, false},
        {"Tab", "Insérer un tableau", Key::Button, false},
        {"Img", "Ajouter une image (sera enregistrée dans le Rtf)", Key::Button, false},
        {"imgLink", "Insérer un lien vers une image", Key::Button, true},
    };
    for (const Key &k : keys) {
        const QString key = QString::fromLatin1(k.key);
        auto *b = new WPadButton(key, Toolbar1);
        b->setToolTip(QString::fromUtf8(k.tip));
        b->setIcon(keyIcon(key, style()));
        b->setCheckable(k.kind == Key::Check || k.kind == Key::Group);
        if (k.kind == Key::Drop) {
            b->setPopupMode(QToolButton::MenuButtonPopup);
            auto *menu = new QMenu(b);
            if (key == "Save") {
                SaveMenu = menu;
                QAction *save2 = menu->addAction(QStringLiteral("Enregistrer"));
                save2->setObjectName("Save2");
                QAction *saveAs = menu->addAction(QStringLiteral("Enregistrer sous"));
                saveAs->setObjectName("SaveAs");
                QAction *dirWork = menu->addAction(QStringLiteral("Enregistrer dans repertoire de travail"));
                dirWork->setObjectName("SaveDirWork");
                connect(save2, &QAction::triggered, this, [this] { SaveDoc(); });
                connect(saveAs, &QAction::triggered, this, [this] { SaveFileAs(QDir::currentPath()); });
            }
            b->setMenu(menu);
            connect(b, &WPadButton::arrowClicked, this, [this, key] { ToolBar1_ButtonDropDown(key); });
        }
        connect(b, &QToolButton::clicked, this, [this, key] { ToolBar1_ButtonClick(key); });
        Toolbar1->addWidget(b);
        buttons_.insert(key, b);
        if (key == "Color" || key == "HighLight") {
            // The empty place after each colour key, under its swatch.
            auto *place = new QWidget(Toolbar1);
            place->setObjectName(key + "Place");
            place->setFixedSize(tw(360) + 4, tw(480));
            auto *swatch = new QLabel(place);
            swatch->setGeometry(2, (tw(480) - tw(260)) / 2, tw(360), tw(260));
            swatch->setAutoFillBackground(true);
            QPalette pal = swatch->palette();
            pal.setColor(QPalette::Window, key == "Color" ? QColor(0xFF, 0x80, 0x80) : QColor(0xFF, 0xFF, 0x00));
            swatch->setPalette(pal);
            swatch->hide();
            swatch->installEventFilter(this);
            if (key == "Color") {
                PictureColor = swatch;
                swatch->setObjectName("PictureColor");
                swatch->setToolTip(QStringLiteral("Dernière couleur sélectionnée"));
            } else {
                PictureHighLight = swatch;
                swatch->setObjectName("PictureHighLight");
                swatch->setToolTip(QStringLiteral("Dernière couleur du surlignage"));
            }
            Toolbar1->addWidget(place);
        }
        if (k.separatorAfter)
            Toolbar1->addSeparator();
    }
}

void frmWPad::Form_Load() {
    redimActif_ = true;
    listesActives_ = false;
    // The printer's fonts stand for the screen's here: those of the desktop, one entry a family.
    cmbFonts->addItems(fontListEntries(QFontDatabase::families()));
    const int arial = cmbFonts->findText(QStringLiteral("Arial"), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (arial >= 0)
        cmbFonts->setCurrentIndex(arial);
    QStringList sizes = {"6", "7", "8", "9", "10", "11"};
    for (int s = 12; s <= 28; s += 2)
        sizes << QString::number(s);
    sizes << "36" << "48" << "72";
    cmbFontSize->addItems(sizes);
    cmbFontSize->setCurrentIndex(4);
    dialogFolder_.clear();
    dialogFile_.clear();
    derniereCouleur_ = -1;
    dernierSurlignage_ = -1;
    docCourant_ = cheminDoc();
    listesActives_ = true;
    InitRtf();
    docModifie_ = false;
    repTravail.complet = DataRoot::root() + QStringLiteral("/SansTitre1.rtf");
    splitPath(repTravail);

    // Quitting the program asks about unsaved changes first, as closing does.
    static bool guarded = false;
    if (!guarded) {
        guarded = true;
        Program::addEndGuard([] {
            frmWPad *w = Forms::find<frmWPad>();
            // While the question is open (the window closing already, or Nouveau), the
            // program waits for its answer: a window already closing says "closed" at once.
            if (w && w->asking_)
                return false;
            return !w || w->close();
        });
    }
    mirror();
}

// ---------------------------------------------------------------------------
// Layout

void frmWPad::resizeEvent(QResizeEvent *e) {
    Form::resizeEvent(e);
    menuBar->setGeometry(0, 0, width(), menuBar->sizeHint().height());
    if (redimActif_) {
        // The frame is being dragged: the layout waits for the mouse button's release.
        Toolbar1->hide();
        TimerResize->start();
    }
}

void frmWPad::TimerResize_Timer() {
    if (QGuiApplication::mouseButtons() & Qt::LeftButton)
        return;
    TimerResize->stop();
    redimActif_ = false;
    Toolbar1->show();
    // The minimum width first, so that the box is laid out for the width the window keeps.
    if (width() < tw(10560))
        resize(tw(10560), height());
    layoutBox();
    redimActif_ = true;
}

void frmWPad::layoutBox() {
    const int top = menuBar->sizeHint().height();
    Toolbar1->setGeometry(0, top, width(), tw(480));
    // The box keeps the design's margins: 120 twips on the left, 105 on the right and below.
    RichTextBox1->setGeometry(tw(120), top + tw(840), std::max(0, width() - tw(225)),
                              std::max(0, height() - top - tw(840 + 105)));
}

// ---------------------------------------------------------------------------
// Documents

QTextDocument *frmWPad::newDocument() {
    auto *doc = new QTextDocument(RichTextBox1);
    doc->setDefaultFont(QFont(QStringLiteral("Arial"), 12));
    return doc;
}

void frmWPad::setBoxDocument(QTextDocument *doc) {
    // A document is built off the box and given to it once it is whole: the box
    // lays out what it shows, not every paragraph as it comes.
    loading_ = true;
    // The box deletes a document of its own when it gets another; ours go here.
    QTextDocument *old = RichTextBox1->document();
    if (old && old->parent() != RichTextBox1)
        old = nullptr;
    connect(doc, &QTextDocument::contentsChanged, this, [this] {
        if (!loading_)
            docModifie_ = true;
    });
    keepTallDocumentsScrollable(RichTextBox1, doc);
    RichTextBox1->setDocument(doc);
    // The box puts the page height back to -1 whenever its width changes (a resize, its
    // scroll bar coming or going): set right at once, before the layout goes on.
    keepLayoutGoing(doc);
    connect(doc->documentLayout(), &QAbstractTextDocumentLayout::update, doc, [doc] { keepLayoutGoing(doc); });
    // A change that brings or takes tables may need the other height: told before the
    // layout sees the change, and set in one go (through the box, the text would be
    // laid out at Qt's own height first, then again at ours).
    QTextEdit *box = RichTextBox1;
    connect(doc, &QTextDocument::contentsChange, box, [box, doc] {
        if (box->document() == doc)
            keepLayoutGoing(doc);
    });
    if (old != doc)
        delete old;
    RichTextBox1->moveCursor(QTextCursor::Start);
    loading_ = false;
}

void frmWPad::InitRtf() {
    QTextDocument *doc = newDocument();
    Rtf::readDocument(modWordPad::InitRtf().toLatin1(), doc);
    setBoxDocument(doc);
}

bool frmWPad::askSaveChanges(const QString &caption) {
    if (!docModifie_)
        return true;
    // One question at a time: a close asked while it is open (the program quitting
    // meanwhile) is refused, and the answer already asked for decides.
    if (asking_)
        return false;
    const ReentryGuard once(asking_);
    const Msg::Answer a = Dialogs::msgBox(QStringLiteral("Voulez-vous d'avoir enregistrer les changements ?"),
                                          Msg::YesNoCancel, caption);
    if (a == Msg::Cancel)
        return false;
    if (a == Msg::Yes)
        return SaveDoc();
    return true;
}

void frmWPad::NewDoc() {
    // Whatever had the keys before (a font list, the toolbar's menu), the text has them after.
    const auto keysToTheText = qScopeGuard([this] { RichTextBox1->setFocus(); });
    if (!askSaveChanges(kPromptTitle))
        return;
    docCourant_.complet.clear();
    splitPath(docCourant_);
    InitRtf();
    docModifie_ = false;
    setWindowTitle(untitledCaption());
}

void frmWPad::OpenDoc() {
    // As after Nouveau, opened or not.
    const auto keysToTheText = qScopeGuard([this] { RichTextBox1->setFocus(); });
    if (!askSaveChanges(kPromptTitle))
        return;
    const QString path = Dialogs::openFile(QStringLiteral("Ouvrir"), dialogFolder_, dialogFile_, kFilter);
    if (path.isEmpty())
        return;
    dialogFile_ = path;
    dialogFolder_ = QFileInfo(path).absolutePath();
    auto refuse = [&](const QString &why) {
        Dialogs::msgBox(QStringLiteral("Impossible d'ouvrir le fichier ") + path + QStringLiteral("\n") + why,
                        Msg::OkOnly | Msg::Exclamation, QStringLiteral("Dravost : Ouvrir"));
    };
    QFile f(path);
    RegularFile::Kind kind = RegularFile::Kind::Missing;
    if (QFileInfo(path).isDir() || !RegularFile::openForReading(f, &kind)) {
        refuse(QFileInfo(path).isDir()                ? QStringLiteral("C'est un dossier.")
               : RegularFile::standsInTheWay(kind) ? RegularFile::cannotRead(path, kind)
                                                      : f.errorString());
        return;
    }
    if (f.size() > kMaxFileBytes) {
        refuse(QStringLiteral("Le fichier est trop volumineux."));
        return;
    }
    const QByteArray bytes = f.readAll();
    f.close();
    QString error;
    QTextDocument *doc = newDocument();
    if (!Rtf::readDocument(bytes, doc, &error)) {
        delete doc;
        refuse(error);
        return;
    }
    setBoxDocument(doc);
    docCourant_.complet = path;
    splitPath(docCourant_);
    setWindowTitle(kTitledCaption + path);
    docModifie_ = false;
}

bool frmWPad::SaveFile(const QString &FullFileName) {
    QString error;
    const QFileInfo target(FullFileName);
    if (target.isDir()) {
        error = QStringLiteral("C'est un dossier.");
    } else if (target.exists() && !(target.permissions() & QFileDevice::WriteOwner)) {
        // The new copy would replace a file its owner protected: refused, as writing into it would be.
        error = QStringLiteral("Le fichier est en lecture seule.");
    } else if (SafeFile::writeWhole(FullFileName, Rtf::writeDocument(*RichTextBox1->document()), &error)) {
        docCourant_.complet = FullFileName;
        splitPath(docCourant_);
        setWindowTitle(kTitledCaption + FullFileName);
        docModifie_ = false;
        return true;
    }
    Dialogs::msgBox(QStringLiteral("Le document n'a pas été enregistré dans ") + FullFileName + QStringLiteral("\n") + error,
                    Msg::OkOnly | Msg::Exclamation, kSaveTitle);
    return false;
}

bool frmWPad::SaveDoc() {
    if (!docCourant_.complet.isEmpty())
        return SaveFile(docCourant_.complet);
    return SaveFileAs(repTravail.rep);
}

bool frmWPad::SaveFileAs(const QString &dossierInitial) {
    for (;;) {
        QString path = Dialogs::saveFile(QStringLiteral("Enregistrer sous"), dossierInitial, docCourant_.complet,
                                         kFilter, false);
        if (path.isEmpty())
            return false;
        if (QFileInfo(path).suffix().isEmpty() && !QFileInfo(path).isDir())
            path += QStringLiteral(".rtf");
        dialogFile_ = path;
        dialogFolder_ = QFileInfo(path).absolutePath();
        if (QFileInfo(path).isDir()) {
            // Never over a folder: the user chooses again.
            Dialogs::msgBox(path + QStringLiteral("\n\nC'est un dossier : choisissez un nom de fichier."),
                            Msg::OkOnly | Msg::Exclamation, kSaveTitle);
            continue;
        }
        if (QFileInfo::exists(path)) {
            const Msg::Answer a = Dialogs::msgBox(
                path + QStringLiteral("\n\nCe fichier existe déjà.\nEcraser le fichier existant ?"), Msg::YesNoCancel,
                kSaveTitle);
            if (a == Msg::Cancel)
                return false;
            if (a == Msg::No)
                continue;
        }
        return SaveFile(path);
    }
}

void frmWPad::closeEvent(QCloseEvent *e) {
    // Asked as the window is left, the question bears its title, which names the document.
    if (!askSaveChanges(windowTitle())) {
        e->ignore();
        return;
    }
    e->accept();
    // The dialogs stay loaded with their fields; they go with the editor.
    if (frmWordPadTab *tab = Forms::find<frmWordPadTab>())
        tab->hide();
    if (frmWordPadImportImage *img = Forms::find<frmWordPadImportImage>()) {
        img->hide();
        img->editorGone();
    }
    Forms::unload<frmWPad>();
}

// ---------------------------------------------------------------------------
// Insertions

void frmWPad::showTableDialog() {
    setEnabled(false);
    showDialog(Forms::get<frmWordPadTab>());
}

void frmWPad::showPictureDialog() { showDialog(Forms::get<frmWordPadImportImage>()); }

void frmWPad::keysToTheTableDialog() {
    // Greyed behind its table dialog, the editor takes no keys; the desktop makes it the
    // active window when it is clicked all the same: the dialog takes the keys back.
    if (isEnabled() || handingKeys_)
        return;
    frmWordPadTab *tab = Forms::find<frmWordPadTab>();
    if (!tab || !tab->isVisible() || !tab->windowHandle())
        return;
    const ReentryGuard once(handingKeys_);
    tab->windowHandle()->requestActivate();
}

void frmWPad::showDialog(QWidget &dialog) {
    // On the desktop the dialog is this window's, as the file, colour and font boxes are:
    // it stays above it, and a click on the editor (greyed behind the table dialog) cannot
    // bury it. Only the desktop windows are tied: as a child widget it would be greyed with
    // the editor and go with it, fields and all.
    winId();
    dialog.winId();
    QWindow *own = dialog.windowHandle();
    own->setTransientParent(windowHandle());
    dialog.show();
    dialog.raise();
    // Asked of its own window: the widget's activateWindow() takes a window whose owner
    // has the keys for active already, and would leave them with the editor.
    own->requestActivate();
}

int frmWPad::textWidthTwips() const {
    // The width the text has: the box's inside, less the document's margins, measured
    // as if the vertical scroll bar were shown, so that the table the width is taken
    // for still fits once its rows bring the scroll bar in.
    const double margins = 2 * RichTextBox1->document()->documentMargin();
    int inside = RichTextBox1->viewport()->width();
    const QScrollBar *bar = RichTextBox1->verticalScrollBar();
    if (!bar->isVisible() && RichTextBox1->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
        inside -= bar->sizeHint().width();
    return int((inside - margins) * 15);
}

void frmWPad::InsertTabl() {
    frmWordPadTab &tab = Forms::get<frmWordPadTab>();
    const SelectionLook look = lookOf(RichTextBox1->textCursor());
    QString fragment, error;
    if (!tableFragment(tab.txtTab[0]->text(), tab.txtTab[1]->text(), tab.txtTab[2]->text(), tab.OptLarg[0]->isChecked(),
                       UserLocale::numbers(), textWidthTwips(), look.alignment, &fragment, &error)) {
        Dialogs::msgBox(QStringLiteral("Erreur dans InsertTablRevoyez vos paramètres de Tableauet faites un nouvel "
                                       "essai\n\n") + error);
        return;
    }
    const int start = RichTextBox1->textCursor().selectionStart();
    if (!AjouteRtf(fragment))
        return;
    // The caret goes into the new table's first cell, where the user types next.
    const int end = RichTextBox1->textCursor().position();
    QTextCursor probe(RichTextBox1->document());
    probe.setPosition(start);
    while (probe.position() <= end) {
        QTextTable *table = probe.currentTable();
        if (table && table->firstPosition() >= start) {
            RichTextBox1->setTextCursor(table->cellAt(0, 0).firstCursorPosition());
            return;
        }
        if (!probe.movePosition(QTextCursor::NextBlock))
            return;
    }
}

void frmWPad::giveTypingBack() {
    // Asked of the window itself: while its dialog has the keys, activateWindow() takes
    // the editor for active already.
    winId();
    windowHandle()->requestActivate();
    RichTextBox1->setFocus();
}

bool frmWPad::AjouteRtf(const QString &fragment) {
    // The fragment is read as the body of a small document whose colour 1 is black,
    // then that document goes in at the caret: nothing else in the text is rewritten.
    QString rtf = QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}"
                                 "\\viewkind4\\uc1\\pard\\f0\\fs24 ")
                  + fragment + QStringLiteral("}");
    RtfColours::TableColor(0, rtf);
    QTextDocument part;
    QString error;
    if (!Rtf::readDocument(rtf.toLatin1(), &part, &error)) {
        Dialogs::msgBox(QStringLiteral("Erreur dans AjouteRtf\n") + error);
        return false;
    }
    // A part that takes the document past the cells laid out with pages gets the
    // height without pages first: the layout then lays its cells out once, as they
    // arrive, not again for the other height just after.
    QTextDocument *doc = RichTextBox1->document();
    doc->setProperty(kCellsToCome, cellsOf(&part));
    keepLayoutGoing(doc);
    QTextCursor c = RichTextBox1->textCursor();
    c.beginEditBlock();
    c.removeSelectedText();
    c.insertFragment(QTextDocumentFragment(&part));
    doc->setProperty(kCellsToCome, QVariant());
    c.endEditBlock();
    RichTextBox1->setTextCursor(c);
    return true;
}

bool frmWPad::insertPicture(const QByteArray &fileBytes) {
    QByteArray bytes = fileBytes;
    if (Rtf::pictureKind(bytes).isEmpty()) {
        // Other kinds (GIF, BMP) go in as PNG, the kind every word processor reads.
        const QImage img = QImage::fromData(fileBytes);
        if (img.isNull())
            return false;
        bytes.clear();
        QBuffer buf(&bytes);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, "PNG");
    }
    QTextCursor c = RichTextBox1->textCursor();
    c.beginEditBlock();
    c.removeSelectedText();
    c.insertImage(Rtf::pictureFormat(RichTextBox1->document(), bytes));
    c.endEditBlock();
    RichTextBox1->setTextCursor(c);
    return true;
}

// ---------------------------------------------------------------------------
// Formatting

void frmWPad::ToolBar1_ButtonClick(const QString &key) {
    if (key == "New") NewDoc();
    else if (key == "Open") OpenDoc();
    else if (key == "Save") SaveDoc();
    else if (key == "Bold" || key == "Italic" || key == "Under") toggle(key);
    else if (key == "Color") {
        if (derniereCouleur_ == -1)
            ChoixCouleur();
        else
            applyColour(qint64(derniereCouleur_));
    } else if (key == "HighLight") {
        if (dernierSurlignage_ == -1)
            ChoixSurligne();
        else
            InserHighLightText(dernierSurlignage_);
    } else if (key == "Left") setAlignment(Qt::AlignLeft);
    else if (key == "Center") setAlignment(Qt::AlignHCenter);
    else if (key == "Right") setAlignment(Qt::AlignRight);
    else if (key == "Date") RichTextBox1->textCursor().insertText(QStringLiteral("&#date#"));
    else if (key == "Time") RichTextBox1->textCursor().insertText(QStringLiteral("&#time#"));
    else if (key == "Tab") showTableDialog();
    else if (key == "Img") showPictureDialog();
}

void frmWPad::ToolBar1_ButtonDropDown(const QString &key) {
    if (key == "Color")
        ChoixCouleur();
    else if (key == "HighLight")
        ChoixSurligne();
}

void frmWPad::toggle(const QString &key) {
    WPadButton *b = buttons_.value(key);
    const SelectionLook look = lookOf(RichTextBox1->textCursor());
    const Tri was = key == "Bold" ? look.bold : key == "Italic" ? look.italic : look.underline;
    b->setMixed(false);
    // A selection only partly set becomes set throughout.
    const bool on = was != Tri::On;
    QTextCharFormat f;
    if (key == "Bold")
        f.setFontWeight(on ? QFont::Bold : QFont::Normal);
    else if (key == "Italic")
        f.setFontItalic(on);
    else
        f.setFontUnderline(on);
    RichTextBox1->mergeCurrentCharFormat(f);
    mirror();
}

void frmWPad::setAlignment(Qt::Alignment a) {
    RichTextBox1->setAlignment(a);
    mirror();
}

void frmWPad::applyColour(qint64 couleur) {
    QTextCharFormat f;
    f.setForeground(RtfColours::colourOf(couleur));
    RichTextBox1->mergeCurrentCharFormat(f);
}

void frmWPad::ChoixCouleur() {
    ColourChooser &choose = colourChooser();
    const QColor c = choose ? choose(this, QColor()) : qtColourDialog(this, QColor());
    if (!c.isValid())
        return;
    const qint64 v = RtfColours::valueOf(c);
    applyColour(v);
    derniereCouleur_ = double(v);
    showSwatch(PictureColor, c);
}

void frmWPad::ChoixSurligne() {
    ColourChooser &choose = colourChooser();
    const QColor c = choose ? choose(this, QColor()) : qtColourDialog(this, QColor());
    if (!c.isValid())
        return;
    const qint64 v = RtfColours::valueOf(c);
    InserHighLightText(v);
    dernierSurlignage_ = v;
    showSwatch(PictureHighLight, c);
}

void frmWPad::showSwatch(QLabel *swatch, const QColor &c) {
    // The swatch is a picture of its colour: the toolbar's style paints the
    // background of the widgets it holds its own way, whatever their palette says.
    QPalette pal = swatch->palette();
    pal.setColor(QPalette::Window, c);
    swatch->setPalette(pal);
    QPixmap face(swatch->size());
    face.fill(c);
    swatch->setPixmap(face);
    swatch->show();
}

void frmWPad::InserHighLightText(qint64 couleur) {
    // The selection's background: pictures, tables and formatting inside it stay.
    QTextCharFormat f;
    f.setBackground(RtfColours::colourOf(couleur));
    RichTextBox1->mergeCurrentCharFormat(f);
}

void frmWPad::MenuFont_Click() {
    FontChoice choice;
    FontChooser &choose = fontChooser();
    if (!(choose ? choose(this, &choice) : qtFontDialog(this, &choice)))
        return;
    QTextCharFormat f;
    f.setFontFamilies({familyName(choice.font.family())});
    if (choice.font.pointSizeF() > 0)
        f.setFontPointSize(choice.font.pointSizeF());
    if (choice.colour.isValid())
        f.setForeground(choice.colour);
    f.setFontWeight(choice.font.bold() ? QFont::Bold : QFont::Normal);
    f.setFontItalic(choice.font.italic());
    f.setFontUnderline(choice.font.underline());
    f.setFontStrikeOut(choice.font.strikeOut());
    RichTextBox1->mergeCurrentCharFormat(f);
}

void frmWPad::cmbFonts_Click(int index) {
    if (!listesActives_ || index < 0)
        return;
    RichTextBox1->setFocus();
    QTextCharFormat f;
    f.setFontFamilies({cmbFonts->itemText(index)});
    RichTextBox1->mergeCurrentCharFormat(f);
    setListText(cmbFonts, true);
}

void frmWPad::cmbFontSize_Click(int index) {
    if (!listesActives_ || index < 0)
        return;
    RichTextBox1->setFocus();
    QTextCharFormat f;
    f.setFontPointSize(cmbFontSize->itemText(index).toInt());
    RichTextBox1->mergeCurrentCharFormat(f);
    setListText(cmbFontSize, true);
}

void frmWPad::setListText(QComboBox *list, bool matched) {
    QPalette pal = list->palette();
    const QColor c = matched ? QColor(Qt::black) : QColor(0xC0, 0xC0, 0xC0);
    pal.setColor(QPalette::Text, c);
    pal.setColor(QPalette::ButtonText, c);
    list->setPalette(pal);
    list->setProperty("grey", !matched);
}

void frmWPad::mirror() {
    if (!RichTextBox1)
        return;
    const SelectionLook look = lookOf(RichTextBox1->textCursor());
    // 1. Alignment: none pressed when the paragraphs differ.
    buttons_["Left"]->setChecked(look.alignment == AlignLeft);
    buttons_["Center"]->setChecked(look.alignment == AlignCentre);
    buttons_["Right"]->setChecked(look.alignment == AlignRight);
    // 2. Bold, italic, underline.
    const std::pair<const char *, Tri> checks[] = {{"Bold", look.bold}, {"Italic", look.italic}, {"Under", look.underline}};
    for (const auto &[key, tri] : checks) {
        WPadButton *b = buttons_[QString::fromLatin1(key)];
        b->setChecked(tri == Tri::On);
        b->setMixed(tri == Tri::Mixed);
    }
    // 3 and 4. The lists show the selection's font and size without applying them again.
    const bool was = listesActives_;
    listesActives_ = false;
    const int font = look.family.isEmpty() ? -1 : cmbFonts->findText(look.family, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (font >= 0)
        cmbFonts->setCurrentIndex(font);
    setListText(cmbFonts, font >= 0);
    int size = -1;
    for (int i = 0; i < cmbFontSize->count() && look.size > 0; ++i) {
        if (cmbFontSize->itemText(i).toDouble() == look.size) {
            size = i;
            break;
        }
    }
    if (size >= 0)
        cmbFontSize->setCurrentIndex(size);
    setListText(cmbFontSize, size >= 0);
    listesActives_ = was;
}

bool frmWPad::eventFilter(QObject *watched, QEvent *e) {
    // A new width for a text without pages: the box would lay it all out at Qt's own
    // height, tables and all, and the layout's report would then have it laid out again
    // at ours. Given the width at our height, it is laid out once; the box's scroll bars
    // follow the new size the layout reports.
    if (e->type() == QEvent::Resize && watched == RichTextBox1->viewport() &&
        RichTextBox1->lineWrapMode() == QTextEdit::WidgetWidth) {
        const auto *resize = static_cast<const QResizeEvent *>(e);
        QTextDocument *doc = RichTextBox1->document();
        if (resize->oldSize().width() != resize->size().width() && pageHeightFor(doc) == 0) {
            doc->setPageSize(QSizeF(resize->size().width(), 0));
            return true;
        }
    }
    // The wheel turned with the pointer resting on a font list, the keys elsewhere, would
    // set another font or size at the caret: a list answers the wheel only once it has the keys.
    if (e->type() == QEvent::Wheel && (watched == cmbFonts || watched == cmbFontSize) &&
        !static_cast<QWidget *>(watched)->hasFocus())
        return true;
    if (e->type() == QEvent::MouseButtonRelease && (watched == PictureColor || watched == PictureHighLight)) {
        if (watched == PictureColor && derniereCouleur_ != -1)
            applyColour(qint64(derniereCouleur_));
        else if (watched == PictureHighLight && dernierSurlignage_ != -1)
            InserHighLightText(dernierSurlignage_);
        RichTextBox1->setFocus();
        return true;
    }
    if (e->type() == QEvent::Show) {
        if (watched == cmbFonts->view())
            setListText(cmbFonts, true);
        else if (watched == cmbFontSize->view())
            setListText(cmbFontSize, true);
    }
    return Form::eventFilter(watched, e);
}
