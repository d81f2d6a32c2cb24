// The calculator window: its keys, the keyboard and the clipboard, the modes
// drawn in the keys' captions and colours, closing and reopening.
#include "support/TestEnv.h"
#include "platform/UserLocale.h"
#include "tools/QtPrint.h"

#include "common/Forms.h"
#include "tools/frmVaviDido.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTest>

#include <cmath>

namespace {

// The calculator under a given locale, shown.
class Calculator : public CorvaneTest, public ::testing::WithParamInterface<QLocale::Language> {
protected:
    void SetUp() override {
        CorvaneTest::SetUp();
        // The program's default stays French; the calculator follows the user's own.
        UserLocale::setForTests(locale());
    }
    void TearDown() override {
        CorvaneTest::TearDown();
        UserLocale::setForTests(std::nullopt);
    }
    QLocale locale() const {
        return GetParam() == QLocale::French ? QLocale(QLocale::French, QLocale::France)
                                             : QLocale(QLocale::English, QLocale::UnitedStates);
    }
    QString sep() const { return locale().decimalPoint(); }
    // French texts of the expectations, in the locale's own writing.
    QString loc(QString text) const { return text.replace(u',', sep()); }

    frmVaviDido &shown() {
        frmVaviDido &w = Forms::get<frmVaviDido>();
        w.show();
        w.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
        return w;
    }
    // Where the calculator's keys land: its own focused control, whichever window
    // the desktop has made active meanwhile.
    static QWidget *keys(frmVaviDido &w) { return w.focusWidget() ? w.focusWidget() : &w; }
    // Types on the keyboard as a user does, Enter included ("\n").
    void type(frmVaviDido &w, const QString &text) {
        for (QChar c : text) {
            if (c == u'\n')
                QTest::keyClick(keys(w), Qt::Key_Return);
            else if (c == u'\b')
                QTest::keyClick(keys(w), Qt::Key_Backspace);
            else
                QTest::keyClicks(keys(w), QString(c));
        }
    }
    void click(QPushButton *b) { QTest::mouseClick(b, Qt::LeftButton); }

private:
};

}  // namespace

TEST_P(Calculator, OpensAsDesigned) {
    frmVaviDido &w = shown();
    EXPECT_EQ(w.windowTitle(), "VaviDido v3.0");
    EXPECT_TRUE(w.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(w.size(), QSize(348, 304));
    EXPECT_EQ(w.resu->text(), "0");
    EXPECT_EQ(w.resu->toolTip(), "Presse papier : Ctrl+C copie le résultat, Ctrl+V Colle le presse papier");
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(w.mem[i]->text(), "0");
        EXPECT_EQ(w.mem[i]->shownText(), "0");
        EXPECT_EQ(w.mem[i]->focusPolicy(), Qt::NoFocus);  // read-only: nothing is typed into it
        EXPECT_EQ(w.mem[i]->toolTip(), QStringLiteral("memoire %1").arg(i + 1));
        EXPECT_EQ(w.memS[i]->toolTip(), QStringLiteral("mettre en mémoire %1").arg(i + 1));
    }
    EXPECT_TRUE(w.logo->isVisible());
    EXPECT_FALSE(w.fonc[6]->isVisible());
    EXPECT_FALSE(w.fonc[13]->isVisible());
    EXPECT_FALSE(w.parFerm->isEnabled());
    EXPECT_EQ(w.p->text(), "0");
    EXPECT_EQ(w.egal->text(), "=");
    EXPECT_EQ(w.decmmss->text(), "Décimal (mm.ss)");
    EXPECT_EQ(w.unite->text(), "unité Degré (Rad)");
    EXPECT_EQ(w.stat->text(), "Mode Statistique (off)");
    EXPECT_TRUE(w.fonc[7]->isVisible());
    EXPECT_FALSE(w.stl[0]->isVisible());
    EXPECT_FALSE(w.statEff->isVisible());

    w.chiffre[5]->click();
    EXPECT_FALSE(w.logo->isVisible());
    EXPECT_TRUE(w.fonc[6]->isVisible());
    EXPECT_TRUE(w.fonc[13]->isVisible());
}

TEST_P(Calculator, KeyboardSequences) {
    const struct {
        const char *keys;
        const char *display;
        const char *box;
    } cases[] = {
        {"2+3*4\n", "20", ""},
        {"2+3\n\n\n", "11", ""},
        {"2*(3+4)+1\n", "15", ""},
        {"12.5", "12,5", ""},
        {"12.5\b", "12,", ""},
        {"1.5e+3*2\n", "3000", ""},
        {"200+10%", "20", ""},
        {"200+10%\n", "220", ""},
        {"1/0\n", "0,", "Impossible de diviser par 0"},
        {"1/0.0\n", "0,", "Erreur d'operation"},
        {"7,5", "75,", ""},  // "," is no key
        {"2E3", "23,", ""},  // nor "E"
    };
    for (const auto &c : cases) {
        frmVaviDido &w = shown();
        type(w, QString::fromLatin1(c.keys));
        EXPECT_EQ(w.resu->text(), loc(QString::fromUtf8(c.display))) << c.keys;
        if (*c.box) {
            ASSERT_EQ(dialogs->shown.size(), 1u) << c.keys;
            EXPECT_EQ(dialogs->shown[0].text, QString::fromUtf8(c.box));
            EXPECT_EQ(dialogs->shown[0].caption, "Corvane");
            EXPECT_EQ(dialogs->shown[0].style, Msg::OkOnly | Msg::Critical);
        } else {
            EXPECT_TRUE(dialogs->shown.empty()) << c.keys;
        }
        dialogs->clear();
        Forms::unload<frmVaviDido>();  // a fresh calculator for the next line
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_P(Calculator, KeysSendTheFocusBackToEquals) {
    frmVaviDido &w = shown();
    click(w.chiffre[2]);
    click(w.ope[0]);
    click(w.chiffre[3]);
    EXPECT_TRUE(w.egal->hasFocus());
    QTest::keyClick(keys(w), Qt::Key_Space);  // the space bar presses "="
    EXPECT_EQ(w.resu->text(), "5");
    QTest::keyClick(keys(w), Qt::Key_Return);
    EXPECT_EQ(w.resu->text(), "8");

    // A click on "E" leaves the focus there: Enter then presses "E" again.
    click(w.chiffre[1]);
    click(w.expo);
    EXPECT_TRUE(w.expo->hasFocus());
    EXPECT_EQ(w.resu->text(), loc("1,E"));
    QTest::keyClick(w.expo, Qt::Key_Return);
    EXPECT_EQ(w.resu->text(), loc("1,E"));
}

TEST_P(Calculator, BracketsAndTheirCount) {
    frmVaviDido &w = shown();
    type(w, "2*(");
    EXPECT_EQ(w.p->text(), "1");
    EXPECT_TRUE(w.parFerm->isEnabled());
    type(w, "(");  // "( (" computes as "( 0 + ("
    EXPECT_EQ(w.p->text(), "2");
    type(w, "3+4))");
    EXPECT_EQ(w.p->text(), "0");
    EXPECT_FALSE(w.parFerm->isEnabled());
    EXPECT_EQ(w.resu->text(), "14");
    for (int i = 0; i < 22; ++i)
        click(w.parOuv);
    EXPECT_EQ(w.p->text(), "20");
}

TEST_P(Calculator, MemoriesAndClipboard) {
    frmVaviDido &w = shown();
    type(w, "12.5");
    click(w.memS[1]);
    EXPECT_EQ(w.mem[1]->text(), loc("12,5"));
    click(w.effTout);
    EXPECT_EQ(w.resu->text(), loc("0,"));
    type(w, "2");
    click(w.memMp[1]);
    EXPECT_EQ(w.mem[1]->text(), loc("14,5"));
    click(w.memMm[3]);
    EXPECT_EQ(w.mem[3]->text(), "-2");
    click(w.memR[1]);
    EXPECT_EQ(w.resu->text(), loc("14,5"));

    QTest::keyClick(keys(w), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), loc("14,5"));

    QApplication::clipboard()->setText(loc(" 3,25\n"));
    QTest::keyClick(keys(w), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(w.resu->text(), loc("3,25"));
    type(w, "*2\n");
    EXPECT_EQ(w.resu->text(), loc("6,5"));

    QApplication::clipboard()->setText("du texte");
    QTest::keyClick(keys(w), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(w.resu->text(), loc("6,5"));
    EXPECT_TRUE(dialogs->shown.empty());
}

// A paste longer than the entry is refused in sight, with the calculator's stop box,
// and the display keeps its value; a paste of the entry's length is taken.
TEST_P(Calculator, ALongPasteIsRefusedWithABox) {
    const struct {
        const char *clip;
        const char *display;
        bool refused;
    } cases[] = {
        {"3,1415926535897932384626433832795", "6,5", true},
        {"1234567890123456789012345678901", "6,5", true},
        {"123456789012345678901234567890", "123456789012345678901234567890", false},
    };
    frmVaviDido &w = shown();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.clip);
        click(w.effTout);
        type(w, "6.5");
        QApplication::clipboard()->setText(loc(QString::fromLatin1(c.clip)));
        QTest::keyClick(keys(w), Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(w.resu->text(), loc(QString::fromLatin1(c.display)));
        if (c.refused) {
            ASSERT_EQ(dialogs->shown.size(), 1u);
            EXPECT_EQ(dialogs->shown[0].text, "Impossible de coller plus de 30 caractères");
            EXPECT_EQ(dialogs->shown[0].caption, "Corvane");
            EXPECT_EQ(dialogs->shown[0].style, Msg::OkOnly | Msg::Critical);
            // The calculation goes on from the kept value.
            type(w, "*2\n");
            EXPECT_EQ(w.resu->text(), "13");
        } else {
            EXPECT_TRUE(dialogs->shown.empty());
        }
        dialogs->clear();
    }
}

TEST_P(Calculator, FunctionsAndModesOnTheKeys) {
    frmVaviDido &w = shown();
    type(w, "30");
    click(w.fonc[7]);
    EXPECT_EQ(w.resu->text(), loc("0,5"));

    click(w.inv);
    EXPECT_TRUE(w.inv->styleSheet().contains(frmVaviDido::kOnColour));
    click(w.effTout);
    EXPECT_TRUE(w.inv->styleSheet().contains(frmVaviDido::kInverseOffColour));  // "AC" turns it off
    click(w.inv);
    type(w, "1");  // and so does a digit
    EXPECT_TRUE(w.inv->styleSheet().contains(frmVaviDido::kInverseOffColour));
    click(w.inv);
    click(w.fonc[7]);
    EXPECT_EQ(w.resu->text(), "90");
    EXPECT_TRUE(w.inv->styleSheet().contains(frmVaviDido::kInverseOffColour));

    click(w.unite);
    EXPECT_EQ(w.unite->text(), "unité Radian (Deg)");
    EXPECT_TRUE(w.unite->styleSheet().contains(frmVaviDido::kOnColour));
    EXPECT_EQ(w.resu->text(), loc("1,5707963267949"));
    click(w.unite);
    EXPECT_EQ(w.unite->text(), "unité Degré (Rad)");
    EXPECT_TRUE(w.unite->styleSheet().contains(frmVaviDido::kOffColour));

    click(w.effTout);
    click(w.decmmss);
    EXPECT_EQ(w.decmmss->text(), "minute,sec (Dec)");
    type(w, "2.30*2\n");
    EXPECT_EQ(w.resu->text(), loc("5,00"));

    click(w.effTout);
    type(w, "4");
    click(w.ope[1]);  // "-"
    click(w.fonc[1]);  // square root of 4... of the display
    EXPECT_EQ(w.resu->text(), loc("2,00"));
    type(w, "-");
    click(w.fonc[0]);
    click(w.fonc[1]);
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->shown[0].text, "Racine carrée d'un nombre négatif impossible");
    EXPECT_EQ(dialogs->shown[0].style, Msg::OkOnly | Msg::Critical);
    EXPECT_EQ(w.resu->text(), loc("0,"));
}

TEST_P(Calculator, StatisticsMode) {
    frmVaviDido &w = shown();
    click(w.decmmss);
    click(w.stat);
    EXPECT_EQ(w.stat->text(), "Mode Statistique (on)");
    EXPECT_EQ(w.decmmss->text(), "Décimal (mm.ss)");  // statistics end the minutes-seconds mode
    EXPECT_EQ(w.egal->text(), "OK");
    for (QWidget *hidden : std::initializer_list<QWidget *>{w.decmmss, w.unite, w.inv, w.parOuv, w.parFerm, w.p,
                                                            w.ope[4], w.fonc[3], w.fonc[7], w.fonc[12]})
        EXPECT_FALSE(hidden->isVisible()) << hidden->objectName().toStdString();
    for (QWidget *kept : std::initializer_list<QWidget *>{w.chiffre[0], w.ope[0], w.fonc[0], w.fonc[2], w.memS[0],
                                                          w.expo, w.egal, w.eff, w.effTout, w.stat})
        EXPECT_TRUE(kept->isVisible()) << kept->objectName().toStdString();
    const char *names[6] = {"Somme", "Nombre", "Moyenne", "Ecart Type", "Variance", "Somme des Carrés"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(w.stl[i]->isVisible());
        EXPECT_EQ(w.stl[i]->text(), QString::fromUtf8(names[i]));
    }
    EXPECT_TRUE(w.statEff->isVisible());

    for (const char *v : {"2", "4", "4", "4", "5", "5", "7", "9"})
        type(w, QString::fromLatin1(v) + "\n");
    const char *results[6] = {"40", "8", "5", "2", "4", "232"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(w.stl[i]->text(), results[i]) << names[i];
    click(w.st[2]);
    EXPECT_EQ(w.resu->text(), "5");

    click(w.statEff);
    EXPECT_EQ(w.stl[0]->text(), "Somme");
    EXPECT_EQ(w.stat->text(), "Mode Statistique (on)");
    click(w.stat);
    EXPECT_EQ(w.egal->text(), "=");
    EXPECT_TRUE(w.fonc[7]->isVisible());
    EXPECT_FALSE(w.stl[0]->isVisible());
}

// The significant digits of a number text, its exponent left out.
QString significantDigits(const QString &number) {
    QString digits;
    for (QChar c : number.left(number.indexOf(u'E') < 0 ? number.size() : number.indexOf(u'E')))
        if (c.isDigit() && !(digits.isEmpty() && c == u'0'))
            digits += c;
    return digits;
}

// What a label draws: its whole text, or a text shortened with "…" inside the label.
// A shortened name keeps its start; a shortened number keeps its sign, its first
// digits and its size: it reads less than ten times below its value, never a
// thousand times ("43209876604…" for 432 098 766 043 210 would).
void expectShownWholeOrVisiblyShortened(const FittedLabel *l, const QString &sep) {
    const QString full = l->text();
    const QString drawn = l->shownText();
    EXPECT_LE(QFontMetrics(l->shownFont()).horizontalAdvance(drawn), l->availableWidth()) << drawn.toStdString();
    if (drawn == full)
        return;
    const qsizetype cut = drawn.indexOf(QString::fromUtf8("…"));
    double value = 0;
    if (!CalculatorEngine::toNumber(full, sep, &value)) {
        ASSERT_GT(cut, 0) << drawn.toStdString();
        EXPECT_TRUE(full.startsWith(drawn.left(cut))) << drawn.toStdString();
        EXPECT_TRUE(full.endsWith(drawn.mid(cut + 1))) << drawn.toStdString();
        return;
    }
    double seen = 0;
    if (cut < 0) {  // the same value written in exponent form
        ASSERT_TRUE(CalculatorEngine::toNumber(drawn, sep, &seen)) << drawn.toStdString();
        EXPECT_EQ(seen, value) << drawn.toStdString();
        return;
    }
    ASSERT_GT(cut, 0) << drawn.toStdString();
    ASSERT_TRUE(CalculatorEngine::toNumber(drawn.left(cut) + drawn.mid(cut + 1), sep, &seen)) << drawn.toStdString();
    EXPECT_EQ(seen < 0, value < 0) << drawn.toStdString();
    EXPECT_LE(std::fabs(seen), std::fabs(value)) << drawn.toStdString();
    EXPECT_GT(std::fabs(seen), std::fabs(value) / 10) << drawn.toStdString();
    EXPECT_TRUE(significantDigits(full).startsWith(significantDigits(drawn.left(cut)))) << drawn.toStdString();
}

TEST_P(Calculator, LongValuesAndNamesAreNeverCutAtTheEdge) {
    frmVaviDido &w = shown();
    // pi: 33 characters, shown whole in the display.
    click(w.fonc[5]);
    EXPECT_EQ(w.resu->text(), loc("3,1415926535897932384626433832795"));
    EXPECT_EQ(w.resu->shownText(), w.resu->text());
    expectShownWholeOrVisiblyShortened(w.resu, sep());
    click(w.effTout);
    type(w, "1e+300*1e+7\n");
    EXPECT_EQ(w.resu->text(), loc("1E+307"));
    expectShownWholeOrVisiblyShortened(w.resu, sep());

    click(w.stat);
    for (int i = 0; i < 6; ++i)
        expectShownWholeOrVisiblyShortened(w.stl[i], sep());  // "Somme des Carrés" among them
    for (const char *v : {"10", "20", "30"})
        type(w, QString::fromLatin1(v) + "\n");
    EXPECT_EQ(w.stl[3]->text(), loc("8,1649658092772"));
    EXPECT_TRUE(w.stl[3]->shownText().startsWith(loc("8,16"))) << w.stl[3]->shownText().toStdString();
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        expectShownWholeOrVisiblyShortened(w.stl[i], sep());
    }
    // A large series value: its exponent stays in sight.
    click(w.statEff);
    type(w, "123456789012345e+100\n");
    type(w, "-1e+150\n");
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        expectShownWholeOrVisiblyShortened(w.stl[i], sep());
        if (w.stl[i]->text().contains('E')) {
            EXPECT_TRUE(w.stl[i]->shownText().contains('E')) << w.stl[i]->shownText().toStdString();
        }
    }
}

// Large whole numbers in the statistics: every label that cannot show its digits
// whole shows the exponent form that keeps the value's size, as the sum does.
TEST_P(Calculator, StatisticsOfLargeWholeNumbersKeepTheirSize) {
    frmVaviDido &w = shown();
    click(w.stat);
    type(w, "123456789012345\n987654321098765\n");
    const struct {
        int label;
        const char *text;
        const char *shownStart;  // the first digits drawn, then "…" and the exponent
        const char *exponent;
    } cases[] = {
        {0, "1,111111110E+15", "1,1", "E+15"},  // sum
        {2, "555555555055555", "5,5", "E+14"},  // mean
        {3, "432098766043210", "4,3", "E+14"},  // standard deviation
        {4, "1,867093436E+29", "1,8", "E+29"},  // variance
        {5, "9,907026367E+29", "9,9", "E+29"},  // sum of squares
    };
    EXPECT_EQ(w.stl[1]->text(), "2");
    EXPECT_EQ(w.stl[1]->shownText(), "2");
    for (const auto &c : cases) {
        const FittedLabel *l = w.stl[c.label];
        SCOPED_TRACE(l->toolTip().toStdString());
        EXPECT_EQ(l->text().left(11), loc(QString::fromLatin1(c.text)).left(11));
        EXPECT_TRUE(l->shownText().startsWith(loc(QString::fromLatin1(c.shownStart)))) << l->shownText().toStdString();
        EXPECT_TRUE(l->shownText().endsWith(QString::fromLatin1(c.exponent))) << l->shownText().toStdString();
        expectShownWholeOrVisiblyShortened(l, sep());
    }
    // The label keeps the value whole: its recall key gives every digit.
    click(w.st[3]);
    EXPECT_EQ(w.resu->text(), "432098766043210");
    EXPECT_EQ(w.resu->shownText(), "432098766043210");
}

// Long values of a series: the labels show them at their size and their recall
// keys give them back within the digits shown, never thousands of times smaller.
TEST_P(Calculator, LongStatisticsValuesKeepTheirSizeInLabelsAndRecalls) {
    const struct {
        const char *typed;
        bool negated;  // "+/-" before "OK"
        double value;
        const char *exponent;  // drawn at the end of the sum and the mean
    } cases[] = {
        {"123456789012345", true, -123456789012345.0, "E+14"},
        {"1234567890123456", false, 1234567890123456.0, "E+15"},
        {"123456789012345678901234567890", false, 1.2345678901234568e29, "E+29"},
        {".00000000000000000001234567", false, 1.234567e-20, "E-20"},
    };
    frmVaviDido &w = shown();
    click(w.stat);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        click(w.statEff);
        type(w, QString::fromLatin1(c.typed));
        if (c.negated)
            click(w.fonc[0]);
        type(w, "\n");
        EXPECT_EQ(w.stl[1]->text(), "1");
        for (int label : {0, 2}) {
            SCOPED_TRACE(w.stl[label]->toolTip().toStdString());
            const FittedLabel *l = w.stl[label];
            double shown = 0;
            ASSERT_TRUE(CalculatorEngine::toNumber(l->text(), sep(), &shown)) << l->text().toStdString();
            EXPECT_NEAR(shown, c.value, std::fabs(c.value) * 1e-9) << l->text().toStdString();
            EXPECT_TRUE(l->shownText().endsWith(QString::fromLatin1(c.exponent))) << l->shownText().toStdString();
            expectShownWholeOrVisiblyShortened(l, sep());
            click(w.st[label]);
            double recalled = 0;
            ASSERT_TRUE(CalculatorEngine::toNumber(w.resu->text(), sep(), &recalled)) << w.resu->text().toStdString();
            EXPECT_NEAR(recalled, c.value, std::fabs(c.value) * 1e-9) << w.resu->text().toStdString();
        }
    }
}

// A memory too long for its box is drawn as the labels draw a number, its size
// kept, never by its last digits; MR gives back every digit.
TEST_P(Calculator, MemoryBoxesShowLongValuesAtTheirSize) {
    const struct {
        const char *typed;
        bool negated;
        const char *stored;  // the memory's value, as MR gives it back
    } cases[] = {
        {"123456789012345678901234567890", false, "123456789012345678901234567890"},
        {"123456789012345678901234567890", true, "-123456789012345678901234567890"},
        {".00000000000000000001234567", false, "0,00000000000000000001234567"},
        {"98765.4321098765432109876", false, "98765,4321098765432109876"},
    };
    frmVaviDido &w = shown();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        click(w.effTout);
        type(w, QString::fromLatin1(c.typed));
        if (c.negated)
            click(w.fonc[0]);
        click(w.memS[2]);
        const QString stored = loc(QString::fromLatin1(c.stored));
        EXPECT_EQ(w.mem[2]->text(), stored);
        expectShownWholeOrVisiblyShortened(w.mem[2], sep());
        // What the box draws starts as the value does: its sign and first digits.
        const QString drawn = w.mem[2]->shownText();
        EXPECT_EQ(significantDigits(drawn).left(4), significantDigits(stored).left(4)) << drawn.toStdString();
        EXPECT_EQ(drawn.startsWith(u'-'), stored.startsWith(u'-')) << drawn.toStdString();
        click(w.effTout);
        click(w.memR[2]);
        EXPECT_EQ(w.resu->text(), stored);
    }
}

// One label, the texts a series can give it: drawn whole when they fit, otherwise
// shortened without changing their size.
TEST_P(Calculator, StatisticsLabelsShowEveryValueAtItsSize) {
    frmVaviDido &w = shown();
    click(w.stat);
    FittedLabel *l = w.stl[3];
    const struct {
        const char *text;
        const char *shown;  // exactly, or nullptr: shortened, its size kept
        bool exponent;      // drawn in exponent form
    } cases[] = {
        // Values that fit.
        {"2", "2", false},
        {"232", "232", false},
        {"-0,25", "-0,25", false},
        {"12345,5", "12345,5", false},
        // Large whole numbers, negative ones too.
        {"432098766043210", nullptr, true},
        {"-432098766043210", nullptr, true},
        {"100000000000000", "1E+14", true},
        {"-999999999999999", nullptr, true},
        // Decimals: they lose decimals only while the whole part stays in sight.
        {"8,1649658092772", nullptr, false},
        {"-1234567,89012345", nullptr, false},
        {"-12345678901,2345", nullptr, true},
        {"0,00012345678901", nullptr, false},
        {"0,000000000012345", "1,2345E-11", true},
        // Already in exponent form: the exponent stays.
        {"1,111111110E+15", nullptr, true},
        {"-1,23456789E-20", nullptr, true},
        {"1E+307", "1E+307", true},
    };
    for (const auto &c : cases) {
        const QString text = loc(QString::fromLatin1(c.text));
        SCOPED_TRACE(text.toStdString());
        l->setText(text);
        if (c.shown)
            EXPECT_EQ(l->shownText(), loc(QString::fromLatin1(c.shown)));
        else
            EXPECT_NE(l->shownText(), text);
        EXPECT_EQ(l->shownText().contains(u'E'), c.exponent) << l->shownText().toStdString();
        expectShownWholeOrVisiblyShortened(l, sep());
    }
}

// In either mode no key or label lies on another ("Eff" beside "E", not on it).
TEST_P(Calculator, NothingLiesOnAnotherKey) {
    frmVaviDido &w = shown();
    for (bool statistics : {false, true}) {
        SCOPED_TRACE(statistics ? "statistics" : "scientific");
        if (statistics)
            click(w.stat);
        type(w, "1");  // the logo gives way to "%" and "1/x"
        std::vector<QWidget *> seen;
        for (QWidget *c : w.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            if (c->isVisible())
                seen.push_back(c);
        for (size_t i = 0; i < seen.size(); ++i)
            for (size_t j = i + 1; j < seen.size(); ++j)
                EXPECT_FALSE(seen[i]->geometry().intersects(seen[j]->geometry()))
                    << seen[i]->objectName().toStdString() << " / " << seen[j]->objectName().toStdString();
    }
    EXPECT_TRUE(w.statEff->isVisible() && w.expo->isVisible());
}

TEST_P(Calculator, ReopeningKeepsMemoriesModesAndStatistics) {
    frmVaviDido &w = shown();
    type(w, "7");
    click(w.memS[0]);
    click(w.unite);
    click(w.stat);
    type(w, "3\n5\n");
    type(w, "2+");
    w.close();
    EXPECT_FALSE(w.isVisible());

    frmVaviDido &again = shown();
    EXPECT_EQ(&again, &w);
    EXPECT_EQ(again.resu->text(), "0");
    EXPECT_EQ(again.mem[0]->text(), loc("7,"));
    EXPECT_EQ(again.stat->text(), "Mode Statistique (on)");
    EXPECT_EQ(again.stl[2]->text(), "4");
    EXPECT_TRUE(again.logo->isVisible());
    EXPECT_TRUE(again.egal->hasFocus());
    type(again, "50%");  // the "2 +" of before the closing is forgotten
    EXPECT_EQ(again.resu->text(), "0");
    click(again.stat);
    EXPECT_EQ(again.unite->text(), "unité Radian (Deg)");
}

INSTANTIATE_TEST_SUITE_P(Locales, Calculator, ::testing::Values(QLocale::French, QLocale::English),
                         [](const auto &info) {
                             return std::string(info.param == QLocale::French ? "fr_FR" : "en_US");
                         });
