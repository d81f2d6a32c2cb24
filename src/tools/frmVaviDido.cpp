/*
 * Drives a CalculatorEngine, calc_, from a fixed-size window of keys. The constructor builds the
 * widgets and ties every key to press(), which runs one engine action and then has refresh() copy
 * the engine's state back to the widgets. State flows that way only: apart from closed_, the
 * window holds none of its own. Typed keys reach handleKey() through an event filter set on the
 * controls, so they work whichever key has the focus. The scientific and statistics keys share one
 * area, and refresh() shows one set or the other.
 */
#include "tools/frmVaviDido.h"
#include "platform/UserLocale.h"

#include "common/WindowHelpers.h"
#include "platform/Dialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QLocale>
#include <QPainter>
#include <QPushButton>

// These strings go as they are into a style sheet by way of paint(), so they must stay valid style
// sheet colours.
const char *const frmVaviDido::kOffColour = "rgb(173, 188, 239)";
const char *const frmVaviDido::kOnColour = "rgb(249, 255, 121)";
const char *const frmVaviDido::kInverseOffColour = "rgb(83, 234, 219)";

namespace {

// The parent owns the key and deletes it, so the pointers kept in the class are never freed here.
// An empty tip leaves the key without a tooltip.
QPushButton *makeKey(QWidget *parent, const QString &caption, const QString &name, QRect place,
                     const QString &tip = QString()) {
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setGeometry(place);
    if (!tip.isEmpty())
        b->setToolTip(tip);
    return b;
}

// Builds names in the form of array elements: indexed("memS", 2) gives "memS(2)".
QString indexed(const char *name, int i) { return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(i); }

// Replaces the key's whole style sheet, so anything set there before is lost. The border is given
// with the colour because a native button frame may otherwise hide the background.
void paint(QPushButton *b, const char *colour) {
    b->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; border: 1px solid gray; }")
                         .arg(QLatin1String(colour)));
}

// The calculator's name over the places of "%" and "1/x" until the first key.
QPixmap logoPicture(QSize size) {
    // A new pixmap holds undefined pixels; the gradient below covers all of them before the text
    // is drawn.
    QPixmap pm(size);
    QPainter g(&pm);
    QLinearGradient grad(0, 0, size.width(), size.height());
    grad.setColorAt(0, QColor(40, 70, 160));
    grad.setColorAt(1, QColor(83, 234, 219));
    g.fillRect(pm.rect(), grad);
    QFont f = g.font();
    f.setBold(true);
    f.setItalic(true);
    f.setPointSize(11);
    g.setFont(f);
    g.setPen(Qt::white);
    g.drawText(pm.rect(), Qt::AlignCenter, QStringLiteral("VaviDido"));
    return pm;
}

// Pixel places of the keys (the window is 348 x 304).
constexpr int kDigitX[3] = {124, 164, 204};
// Two 44-pixel columns with a gap of 4, so a key or picture spanning both is 44 + 4 + 44 = 92
// wide, as "=" and the logo are.
constexpr int kRightX[2] = {250, 298};
constexpr int kSciX[3] = {6, 44, 82};
// The rows of both blocks end level: the fifth main row starts at 150 + 4 * 30 = 270 and is 28
// high, the fifth scientific row starts at 170 + 4 * 26 = 274 and is 24 high, and both stop at
// 298.
int keyRowY(int r) { return 150 + r * 30; }
int sciRowY(int r) { return 170 + r * 26; }

}  // namespace

// The engine gets the user's decimal separator before the body runs, because buildKeys() and
// buildStatistics() hand calc_.separator() on to the labels.
frmVaviDido::frmVaviDido() : calc_(UserLocale::numbers().decimalPoint()) {
    setWindowTitle(QStringLiteral("VaviDido v3.0"));
    // CustomizeWindowHint drops the default title bar buttons, leaving those listed: minimise and
    // close, but no maximise for a window of fixed size.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(tw(5220), tw(4560));
    calc_.onMessage = [](const QString &text) { Dialogs::msgBox(text, Msg::OkOnly | Msg::Critical); };
    buildKeys();
    // Both build steps must come before the loop below: it reaches only the children that exist by
    // then, and a control added later would keep its keys to itself.
    buildStatistics();
    // The window sees every key before its controls.
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);
}

// Creates the keys of the normal mode at fixed places and connects them. What is visible, enabled
// or coloured is left to refresh(), so a new key that depends on a mode needs a line there too.
void frmVaviDido::buildKeys() {
    for (int i = 0; i < 4; ++i) {
        // The fourth row starts at 4 + 3 * 21 = 67 and ends at 87, just above the result box at
        // 90.
        const int y = 4 + i * 21;
        const QString n = QString::number(i + 1);
        memS[i] = makeKey(this, "MS", indexed("memS", i), {6, y, 36, 20}, "mettre en mémoire " + n);
        memMp[i] = makeKey(this, "M+", indexed("memMp", i), {44, y, 36, 20});
        memMm[i] = makeKey(this, "M-", indexed("memMm", i), {82, y, 36, 20});
        memR[i] = makeKey(this, "MR", indexed("memR", i), {120, y, 36, 20}, "rappeler mémoire " + n);
        // Read-only boxes: nothing is typed into them, only the memory keys write.
        mem[i] = new FittedLabel(QStringLiteral("0"), this);
        mem[i]->setObjectName(indexed("mem", i));
        mem[i]->setGeometry(160, y, 182, 20);
        mem[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        mem[i]->setStyleSheet("QLabel { background: white; padding-right: 2px; }");
        mem[i]->setFocusPolicy(Qt::NoFocus);
        mem[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        mem[i]->setDecimalSeparator(calc_.separator());
        mem[i]->setToolTip("memoire " + n);
        // The index is captured by value, since the loop variable is long gone when a click comes.
        // The engine counts memories from 0, while the tooltips count from 1.
        connect(memS[i], &QPushButton::clicked, this, [this, i] { press([this, i] { calc_.memoryStore(i); }); });
        connect(memMp[i], &QPushButton::clicked, this, [this, i] { press([this, i] { calc_.memoryAdd(i); }); });
        connect(memMm[i], &QPushButton::clicked, this, [this, i] { press([this, i] { calc_.memorySubtract(i); }); });
        connect(memR[i], &QPushButton::clicked, this, [this, i] { press([this, i] { calc_.memoryRecall(i); }); });
    }

    // The digits are only a first text; the refresh() in Form_Load() replaces them with the
    // engine's display.
    resu = new FittedLabel(QStringLiteral("1234567890"), this);
    resu->setObjectName("resu");
    resu->setGeometry(6, 90, 336, 28);
    resu->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    resu->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    resu->setStyleSheet("QLabel { background: white; padding-right: 4px; }");
    QFont big = resu->font();
    big.setBold(true);
    big.setPointSize(12);
    resu->setFont(big);
    resu->setMinimumPointSize(8);
    resu->setDecimalSeparator(calc_.separator());
    resu->setToolTip("Presse papier : Ctrl+C copie le résultat, Ctrl+V Colle le presse papier");

    decmmss = makeKey(this, "Décimal (mm.ss)", "decmmss", {6, 122, 112, 22}, "Passer en décimal ou minutes,secondes");
    stat = makeKey(this, "Mode Statistique (off)", "stat", {122, 122, 124, 22},
                   "Passer en mode Statistique (calcul de moyennes...etc)");
    eff = makeKey(this, QStringLiteral("←"), "eff", {250, 122, 44, 22}, "effacer un chiffre (clavier <- )");
    effTout = makeKey(this, "AC", "effTout", {298, 122, 44, 22}, "Tout effacer (sauf mémoires)");
    unite = makeKey(this, "unité Degré (Rad)", "unite", {6, 146, 112, 22}, "Choix de l'unité pour les angles");
    // The mode keys' captions are long: a smaller type fits them on their keys.
    for (QPushButton *k : {decmmss, stat, unite}) {
        // Fractional sizes matter here: a 9 point font becomes 7.65.
        QFont small = k->font();
        small.setPointSizeF(small.pointSizeF() * 0.85);
        k->setFont(small);
    }
    connect(decmmss, &QPushButton::clicked, this, [this] { press([this] { calc_.toggleMinutesSeconds(); }); });
    connect(stat, &QPushButton::clicked, this, [this] { press([this] { calc_.toggleStatistics(); }); });
    connect(eff, &QPushButton::clicked, this, [this] { press([this] { calc_.backspace(); }); });
    connect(effTout, &QPushButton::clicked, this, [this] { press([this] { calc_.clearAll(); }); });
    connect(unite, &QPushButton::clicked, this, [this] { press([this] { calc_.toggleAngleUnit(); }); });

    // Scientific block.
    inv = makeKey(this, "inverse", "inv", {6, sciRowY(0), 74, 24}, "fonction inverse (sin cos tan log ln)");
    connect(inv, &QPushButton::clicked, this, [this] { press([this] { calc_.toggleInverse(); }); });
    struct FuncKey {
        int index;
        const char *caption;
        const char *tip;
        QRect place;
    };
    // The index is at once the place in fonc, the number given to calc_.function() and the one
    // refresh() uses to show or hide the key. It says nothing about the position in the window.
    // Each of 0 to 13 must appear once, because fonc has no initial values and refresh() uses its
    // entries unchecked.
    const FuncKey funcs[] = {
        {0, "+/-", "opposé", {kDigitX[0], keyRowY(3), 38, 28}},
        {1, "√", "racine carrée", {kRightX[0], keyRowY(0), 44, 28}},
        {2, "x²", "au carré", {kRightX[1], keyRowY(0), 44, 28}},
        {3, "∛", "racine cubique", {kSciX[0], sciRowY(3), 36, 24}},
        {4, "x³", "au cube", {kSciX[1], sciRowY(3), 36, 24}},
        {5, "π", "Pi = 3,1415...", {kSciX[2], sciRowY(0), 36, 24}},
        {6, "1/x", "", {kRightX[1], keyRowY(3), 44, 28}},
        {7, "sin", "sinus", {kSciX[0], sciRowY(1), 36, 24}},
        {8, "cos", "cosinus", {kSciX[1], sciRowY(1), 36, 24}},
        {9, "tan", "tangeante", {kSciX[2], sciRowY(1), 36, 24}},
        {10, "log", "log décimal", {kSciX[0], sciRowY(2), 36, 24}},
        {11, "ln", "log népérien", {kSciX[1], sciRowY(2), 36, 24}},
        {12, "n !", "factorielles  3 ! = 1 x 2 x 3 = 6", {kSciX[2], sciRowY(2), 36, 24}},
        {13, "%", "", {kRightX[0], keyRowY(3), 44, 28}},
    };
    for (const FuncKey &f : funcs) {
        // Copied out so that the lambda holds a plain number: the table is local and ends with
        // this method.
        const int i = f.index;
        fonc[i] = makeKey(this, QString::fromUtf8(f.caption), indexed("fonc", i), f.place, QString::fromUtf8(f.tip));
        connect(fonc[i], &QPushButton::clicked, this, [this, i] { press([this, i] { calc_.function(i); }); });
    }
    // The fifth operator sits among the scientific keys, but it is connected with the other four
    // in the loop further down, so it must exist before that loop.
    ope[4] = makeKey(this, QStringLiteral("xʸ"), indexed("ope", 4), {kSciX[2], sciRowY(3), 36, 24}, "x puissance y");
    expo = makeKey(this, "E", "expo", {6, sciRowY(4), 26, 24},
                   "clavier touche e ou E (exposant : 1E+2 = 1 x (10 2) = 100 )");
    parOuv = makeKey(this, "(", "parOuv", {34, sciRowY(4), 26, 24}, "20 niveaux de parenthèses");
    p = new QLabel(QStringLiteral("0"), this);
    p->setObjectName("p");
    p->setGeometry(62, sciRowY(4), 26, 24);
    p->setAlignment(Qt::AlignCenter);
    p->setToolTip("nombre de parenthèse(s) ouverte(s)");
    parFerm = makeKey(this, ")", "parFerm", {90, sciRowY(4), 28, 24}, "20 niveaux de parenthèses");
    // "E" and "=" keep the focus on themselves when clicked.
    connect(expo, &QPushButton::clicked, this, [this] { press([this] { calc_.exponent(); }, false); });
    connect(parOuv, &QPushButton::clicked, this, [this] { press([this] { calc_.openBracket(); }); });
    connect(parFerm, &QPushButton::clicked, this, [this] { press([this] { calc_.closeBracket(); }); });

    // Digits.
    const int digitRow[10] = {3, 2, 2, 2, 1, 1, 1, 0, 0, 0};
    for (int d = 0; d < 10; ++d) {
        // Zero goes under the middle column; the others fill rows of three with 7, 8, 9 on top.
        // For example 5 gives (5 - 1) % 3 = 1, the middle column, and digitRow puts it in row 1.
        const int col = d == 0 ? 1 : (d - 1) % 3;
        chiffre[d] = makeKey(this, QString::number(d), indexed("chiffre", d),
                             {kDigitX[col], keyRowY(digitRow[d]), 38, 28}, "clavier touche " + QString::number(d));
        connect(chiffre[d], &QPushButton::clicked, this, [this, d] { press([this, d] { calc_.digit(d); }); });
    }
    point = makeKey(this, ".", "point", {kDigitX[2], keyRowY(3), 38, 28}, "clavier touche . ou ,");
    connect(point, &QPushButton::clicked, this, [this] { press([this] { calc_.point(); }); });

    // Operators and "=".
    ope[0] = makeKey(this, "+", indexed("ope", 0), {kRightX[0], keyRowY(2), 44, 28}, "clavier touche +");
    ope[1] = makeKey(this, "-", indexed("ope", 1), {kRightX[0], keyRowY(1), 44, 28}, "clavier touche -");
    ope[2] = makeKey(this, "X", indexed("ope", 2), {kRightX[1], keyRowY(2), 44, 28}, "clavier touche *");
    ope[3] = makeKey(this, "/", indexed("ope", 3), {kRightX[1], keyRowY(1), 44, 28}, "clavier touche /");
    for (int i = 0; i < 5; ++i)
        connect(ope[i], &QPushButton::clicked, this, [this, i] { press([this, i] { calc_.op(i); }); });
    egal = makeKey(this, "=", "egal", {kRightX[0], keyRowY(4), 92, 28}, "clavier touche Entrer");
    connect(egal, &QPushButton::clicked, this, [this] { press([this] { calc_.equals(); }, false); });

    // Covers exactly the places of "%" and "1/x": from 250 to 342. refresh() hides those two keys
    // while it is shown, and brings them back when it goes.
    logo = new QLabel(this);
    logo->setObjectName("logo");
    logo->setGeometry(kRightX[0], keyRowY(3), 92, 28);
    // The picture is drawn at the label's size, so the geometry has to be set first.
    logo->setPixmap(logoPicture(logo->size()));
}

// Builds the statistics keys and boxes over the same area as the scientific block. The index i is
// the one that statRecall() and statLabel() take; only the row differs from it.
void frmVaviDido::buildStatistics() {
    const char *recallCaptions[6] = {"Σ", "n", "x̄", "σ", "Var", "Σx²"};
    const char *tips[6] = {"Somme", "Nombre de Données", "Moyenne", "Ecart Type", "Variance", "Somme des Carrés"};
    // Rows from the top: standard deviation, variance, sum of squares, mean, sum, count.
    const int rowOf[6] = {4, 5, 3, 0, 1, 2};
    for (int i = 0; i < 6; ++i) {
        // For example the sum, i = 0, is in row 4 at y = 224, and the standard deviation, i = 3,
        // is in row 0 at y = 124. The last row ends at 272, just above the "Eff" key at 274.
        const int y = 124 + rowOf[i] * 25;
        st[i] = makeKey(this, QString::fromUtf8(recallCaptions[i]), indexed("st", i), {6, y, 34, 23},
                        QString::fromUtf8(tips[i]));
        stl[i] = new FittedLabel(this);
        stl[i]->setObjectName(indexed("stl", i));
        stl[i]->setGeometry(42, y, 76, 23);
        stl[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        stl[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        stl[i]->setDecimalSeparator(calc_.separator());
        stl[i]->setToolTip(QString::fromUtf8(tips[i]));
        connect(st[i], &QPushButton::clicked, this, [this, i] { press([this, i] { calc_.statRecall(i); }); });
    }
    // Below the rows, beside "E", which stays in both modes (in the brackets' place).
    statEff = makeKey(this, "Eff", "statEff", {34, sciRowY(4), 84, 24}, "effacer les données statistiques");
    connect(statEff, &QPushButton::clicked, this, [this] { press([this] { calc_.statClear(); }); });
}

void frmVaviDido::Form_Load() {
    AlwaysOnTheTop::SetTopMost(this, true);
    refresh();
}

// The engine action runs to its end before the redraw, so refresh() sees its result. The focus
// step needs egal, which exists once buildKeys() is done. As the template is defined here, it can
// be used from this source file only.
template <class F>
void frmVaviDido::press(F &&key, bool focusToEquals) {
    key();
    refresh();
    if (focusToEquals)
        egal->setFocus();
}

// Rereads the whole engine state rather than what has changed, so it can be called after any
// action and as often as needed. It never changes the engine, which it sees through a const
// reference.
void frmVaviDido::refresh() {
    const CalculatorEngine &c = calc_;
    resu->setText(c.display());
    for (int i = 0; i < 4; ++i)
        mem[i]->setText(c.memory(i));
    p->setText(QString::number(c.openBrackets()));
    parFerm->setEnabled(c.closeBracketEnabled());
    logo->setVisible(c.logoShown());
    fonc[6]->setVisible(!c.logoShown());
    fonc[13]->setVisible(!c.logoShown());

    paint(inv, c.inverseOn() ? kOnColour : kInverseOffColour);
    unite->setText(c.radianMode() ? "unité Radian (Deg)" : "unité Degré (Rad)");
    paint(unite, c.radianMode() ? kOnColour : kOffColour);
    decmmss->setText(c.minutesSecondsMode() ? "minute,sec (Dec)" : "Décimal (mm.ss)");
    paint(decmmss, c.minutesSecondsMode() ? kOnColour : kOffColour);
    stat->setText(c.statisticsMode() ? "Mode Statistique (on)" : "Mode Statistique (off)");
    paint(stat, c.statisticsMode() ? kOnColour : kOffColour);
    // Only the caption changes: in both modes the key calls calc_.equals().
    egal->setText(c.statisticsMode() ? "OK" : "=");

    // The statistics take the place of the scientific block.
    const bool scientific = !c.statisticsMode();
    // The element type is spelled out because the list mixes buttons with a label. Keys absent
    // from it, such as the digits, "E", "√" and the mode key itself, stay in both modes; without
    // that last one the statistics could not be left.
    for (QWidget *w : std::initializer_list<QWidget *>{decmmss, unite, inv, parOuv, parFerm, p, ope[4], fonc[3],
                                                       fonc[4], fonc[5], fonc[7], fonc[8], fonc[9], fonc[10],
                                                       fonc[11], fonc[12]})
        w->setVisible(scientific);
    for (int i = 0; i < 6; ++i) {
        // The texts are kept up to date even while the boxes are hidden, so they are right as soon
        // as the mode changes.
        stl[i]->setText(c.statLabel(i));
        stl[i]->setVisible(!scientific);
        st[i]->setVisible(!scientific);
    }
    statEff->setVisible(!scientific);
}

// ---------------------------------------------------------------------------
// Keyboard and clipboard.

void frmVaviDido::copyDisplay() {
    QClipboard *clip = QApplication::clipboard();
    clip->clear();
    // The text comes from the engine and not from the result box, so the way the box fits a long
    // number has no effect on what is copied.
    clip->setText(calc_.display());
}

// Does not redraw by itself: the caller wraps it in press().
void frmVaviDido::pasteDisplay() {
    calc_.paste(QApplication::clipboard()->text());
}

// Returns true when the key has been used up, and false when the event should go on its normal
// way. Both eventFilter() and keyPressEvent() rely on that answer.
bool frmVaviDido::handleKey(QKeyEvent *event) {
    // Ctrl with anything but C or V stops here, so that a combination such as Ctrl+5 does not
    // enter a digit.
    if (event->modifiers() & Qt::ControlModifier) {
        if (event->key() == Qt::Key_C) {
            copyDisplay();
            return true;
        }
        if (event->key() == Qt::Key_V) {
            press([this] { pasteDisplay(); });
            return true;
        }
        return false;
    }
    switch (event->key()) {
    // When the focus is on something other than a visible button, "=" is taken instead. click()
    // follows the same path as the mouse, so the display is refreshed by press().
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        // Enter presses the key that has the focus, normally "=".
        auto *focused = qobject_cast<QPushButton *>(focusWidget());
        (focused && focused->isVisible() ? focused : egal)->click();
        return true;
    }
    // Recognised by its key code, since the character test below turns its text away.
    case Qt::Key_Backspace:
        press([this] { calc_.backspace(); });
        return true;
    default:
        break;
    }
    // Arrows, function keys and the like give an empty text. The size is tested first because
    // at(0) needs at least one character.
    const QString text = event->text();
    if (text.size() != 1 || text.at(0) == u'\b')
        return false;
    // The engine decides which characters it knows. For one it refuses, nothing is redrawn, the
    // focus stays, and the control gets the key; that is why this does not go through press().
    if (!calc_.keyPress(text.at(0)))
        return false;
    refresh();
    egal->setFocus();
    return true;
}

// The filter watches the controls, not the window, so a key sent to the window itself comes in
// here.
void frmVaviDido::keyPressEvent(QKeyEvent *event) {
    if (!handleKey(event))
        Form::keyPressEvent(event);
}

bool frmVaviDido::eventFilter(QObject *watched, QEvent *event) {
    // Qt sends this event before it looks for a shortcut. Accepting it makes Ctrl+C and Ctrl+V
    // arrive as ordinary key presses, which handleKey() then treats below.
    if (event->type() == QEvent::ShortcutOverride) {
        auto *k = static_cast<QKeyEvent *>(event);
        if (k->modifiers() & Qt::ControlModifier && (k->key() == Qt::Key_C || k->key() == Qt::Key_V)) {
            event->accept();
            return true;
        }
    }
    // A key that was used must stop here: passed on, it could be ignored by the control, climb to
    // keyPressEvent() and be entered a second time.
    if (event->type() == QEvent::KeyPress && handleKey(static_cast<QKeyEvent *>(event)))
        return true;
    return Form::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// Closing and reopening.

void frmVaviDido::closeEvent(QCloseEvent *event) {
    // Remembered for showEvent(), which has no other way to tell a reopening from another showing.
    closed_ = true;
    event->accept();  // hidden, kept: memories, modes and statistics stay
}

// The first showing, or a return from the minimised state, finds closed_ false and leaves the
// calculation as it is. After a close, the engine is restarted and redrawn before the base class
// handles the event.
void frmVaviDido::showEvent(QShowEvent *event) {
    if (closed_) {
        closed_ = false;
        calc_.reopen();
        refresh();
        egal->setFocus();
    }
    Form::showEvent(event);
}
