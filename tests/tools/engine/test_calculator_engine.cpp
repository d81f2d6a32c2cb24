#include "tools/engine/CalculatorEngine.h"

#include <QStringList>
#include "tools/QtPrint.h"

#include <gtest/gtest.h>
#include <cmath>
#include <utility>

namespace {

// Runs keys written as they read on the calculator, separated by blanks:
// digits, ".", "+", "-", "X", "/", "^" (power), "=", "(", ")", "e", "<-"
// (Backspace), "AC", "+/-", "sqrt", "x2", "cbrt", "x3", "pi", "1/x", "sin",
// "cos", "tan", "log", "ln", "n!", "%", "inv", "unit", "mmss", "stat", "eff",
// "MS1".."MS4", "M+1", "M-1", "MR1", "st0".."st5".
void run(CalculatorEngine &c, const QString &keys) {
    static const QStringList funcs = {"+/-", "sqrt", "x2", "cbrt", "x3", "pi", "1/x",
                                      "sin", "cos",  "tan", "log", "ln", "n!", "%"};
    for (const QString &k : keys.split(u' ', Qt::SkipEmptyParts)) {
        if (k.size() == 1 && k[0].isDigit())
            c.digit(k.toInt());
        else if (k == ".") c.point();
        else if (k == "+") c.op(CalculatorEngine::Add);
        else if (k == "-") c.op(CalculatorEngine::Subtract);
        else if (k == "X") c.op(CalculatorEngine::Multiply);
        else if (k == "/") c.op(CalculatorEngine::Divide);
        else if (k == "^") c.op(CalculatorEngine::Power);
        else if (k == "=") c.equals();
        else if (k == "(") c.openBracket();
        else if (k == ")") c.closeBracket();
        else if (k == "e") c.exponent();
        else if (k == "<-") c.backspace();
        else if (k == "AC") c.clearAll();
        else if (funcs.contains(k)) c.function(int(funcs.indexOf(k)));
        else if (k == "inv") c.toggleInverse();
        else if (k == "unit") c.toggleAngleUnit();
        else if (k == "mmss") c.toggleMinutesSeconds();
        else if (k == "stat") c.toggleStatistics();
        else if (k == "eff") c.statClear();
        else if (k.startsWith("MS")) c.memoryStore(k.mid(2).toInt() - 1);
        else if (k.startsWith("M+")) c.memoryAdd(k.mid(2).toInt() - 1);
        else if (k.startsWith("M-")) c.memorySubtract(k.mid(2).toInt() - 1);
        else if (k.startsWith("MR")) c.memoryRecall(k.mid(2).toInt() - 1);
        else if (k.startsWith("st")) c.statRecall(k.mid(2).toInt());
        else ADD_FAILURE() << "unknown key " << k.toStdString();
    }
}

// A calculator with its boxes recorded.
struct Calc {
    explicit Calc(const QString &sep) : c(sep) {
        c.onMessage = [this](const QString &t) { messages << t; };
    }
    CalculatorEngine c;
    QStringList messages;
};

// Expected texts are written in French; the English run reads "." for ",".
QString inLocale(QString text, const QString &sep) { return text.replace(u',', sep); }

class BothSeparators : public ::testing::TestWithParam<const char *> {
protected:
    QString sep() const { return QString::fromLatin1(GetParam()); }
};

}  // namespace

// ---------------------------------------------------------------------------
// Key sequences: what the display shows after each run, and which boxes came.

struct Sequence {
    const char *keys;
    const char *display;
    const char *message = "";
};

TEST_P(BothSeparators, KeySequences) {
    const Sequence cases[] = {
        // Entry.
        {"", "0"},
        {"AC", "0,"},
        {"1 2 3", "123,"},
        {"1 2 . 5", "12,5"},
        {"0 0 7", "7,"},
        {". 5", "0,5"},
        {"1 2 . <-", "1,"},  // the point did not change the display; Backspace takes the 2
        {"1 2 . 5 <-", "12,"},
        {"5 <-", "0,"},
        {"<- <-", "0,"},
        // Left to right, without precedence.
        {"2 + 3 X 4 =", "20"},
        {"5 + - 3 =", "2"},
        {"1 0 - 4 / 3 =", "2"},
        {"2 ^ 1 0 =", "1024"},
        {"1 / 3 =", "0,333333333333333"},
        {"2 + 3 =", "5"},
        {"2 + 3 = =", "8"},
        {"2 + 3 = = =", "11"},
        {"2 X 3 =", "6"},
        {"2 X 3 = + =", "18"},
        {"2 X 3 = 5 + =", "5"},
        {"2 + 3 = 4", "4,"},  // a digit after "=" starts afresh
        {"2 + 3 = X 2 =", "10"},  // an operator after "=" continues
        {"0 . 1 + 0 . 2 =", "0,3"},
        {"9 9 9 9 9 9 9 9 X 9 9 9 9 9 9 9 9 =", "9,9999998E+15"},
        {"1 / 1 0 0 0 0 =", "0,0001"},
        {"1 / 1 0 0 0 0 0 =", "1E-05"},
        // Errors end with the reset of "AC".
        {"1 / 0 =", "0,", "Impossible de diviser par 0"},
        {"1 / 0 . 0 =", "0,", "Erreur d'operation"},
        {"0 / 0 . 0 =", "0,", "Erreur d'operation"},
        {"0 - 8 = ^ . 5 =", "0,", "Erreur d'operation"},  // no real result
        {"0 ^ 1 +/- =", "0,", "Erreur d'operation"},       // zero to a negative power
        {"1 e 3 0 0 X 1 e 3 0 0 =", "0,", "Erreur d'operation"},
        {"1 / 0 = 2 + 2 =", "4", "Impossible de diviser par 0"},  // after the error, a fresh calculation
        // Exponent.
        {"1 . 5 e + 3", "1,5E+3"},
        {"1 . 5 e + 3 X 2 =", "3000"},
        {"1 2 e - 2 X 1 =", "0,12"},
        {"1 2 e - 2 =", "12,E-2"},  // nothing pending: "=" computes nothing
        {"1 2 e e", "12,E"},
        {"1 2 e + 3 e", "12,E+3"},
        {"1 2 e X", "12,E"},  // only "+" and "-" follow "E"
        {"1 2 e <-", "12,"},
        {"1 2 e <- e", "12,"},  // the exponent key stays used until the next operator
        // Brackets.
        {"2 X ( 3 + 4 )", "14"},
        {"2 X ( 3 + 4 ) + 1 =", "15"},
        {"( ( 2 ) )", "2"},
        {"5 ( 3 )", "8"},
        {"( 1 + 2 ) X ( 3 + 4 ) =", "21"},
        {"1 0 - ( 2 X ( 1 + 2 ) ) =", "4"},
        {"2 X ( 1 / 0 )", "0,", "Impossible de diviser par 0"},
        // Memories are texts; M+ and M- compute.
        {"1 2 . 5 MS1 AC MR1", "12,5"},
        {"4 MS2 AC 3 M+2 M+2 MR2", "10"},
        {"4 MS2 AC 6 M-2 MR2", "-2"},
        {"7 MS1 AC MR1 + 1 =", "8"},
        {"7 MS1 AC MR1 . 5", "7,5"},
        {"7 + 0 = MS1 AC MR1 . 5", "7,5"},  // a point after a recall adds the separator
        {"7 +/- . 5", "-7,5"},
        // Functions.
        {"1 6 sqrt", "4"},
        {"0 sqrt", "0"},
        {"4 +/- sqrt", "0,", "Racine carrée d'un nombre négatif impossible"},
        {"8 +/- cbrt", "0,", "Racine cubique d'un nombre négatif impossible"},
        {"2 7 cbrt", "3"},
        {"3 x2", "9"},
        {"3 x3", "27"},
        {"pi", "3,1415926535897932384626433832795"},
        {"4 +/- 1/x", "-0,25"},
        {"0 1/x", "0,", "impossible de faire 1 divisé par 0"},
        {"+/-", "-0"},
        {"5 +/- +/-", "5"},
        {"3 0 sin", "0,5"},
        {"6 0 cos", "0,5"},
        {"4 5 tan", "1"},
        {"1 inv sin", "90"},
        {"1 +/- inv sin", "-90"},  // the principal value
        {"0 . 5 inv sin", "30"},
        {"1 inv cos", "0"},
        {"1 +/- inv cos", "180"},
        {"1 inv tan", "45"},
        {"2 inv sin", "0,", "Erreur d'operation"},
        {"1 0 0 0 log", "3"},
        {"3 inv log", "1000"},
        {"1 ln", "0"},
        {"1 inv ln", "2,71828182845905"},
        {"0 log", "0,", "Erreur d'operation"},
        {"5 +/- ln", "0,", "Erreur d'operation"},
        {"5 n!", "120"},
        {"0 n!", "1"},
        {"3 +/- n!", "1"},
        {"2 . 5 n!", "2"},  // halves to the even neighbour
        {"3 . 5 n!", "24"},
        {"1 7 0 n!", "7,25741561530799E+306"},
        {"1 7 1 n!", "0,", "Erreur d'operation"},
        {"1 e 9 n!", "0,", "Erreur d'operation"},
        {"1 e 3 0 9 inv log", "0,", "Erreur d'operation"},
        // Percent by the pending operator.
        {"2 0 0 + 1 0 %", "20"},
        {"2 0 0 + 1 0 % =", "220"},
        {"2 0 0 - 1 0 % =", "180"},
        {"5 0 X 1 0 %", "0,1"},
        {"5 0 / 1 0 %", "10"},
        {"2 0 0 + 1 0 = AC 5 0 %", "0"},  // nothing of the forgotten calculation
        // Angle unit: the shown value follows it.
        {"1 8 0 unit", "3,14159265358979"},
        {"1 8 0 unit unit", "180"},
        {"unit pi sin", "1,22464679914735E-16"},
        {"1 8 0 unit AC 2 sin", "0,909297426825682"},
        // A display that holds no number: the mode keys leave it, the others refuse it.
        {"1 e unit", "1,E"},
        {"1 e mmss", "1,E"},
        {"1 e sin", "0,", "Erreur d'operation"},
        {"1 e M+1 MR1", "0", "Erreur d'operation"},  // the memory keeps its value
        {"mmss 1 e +", "1,E+"},
        {"stat 1 e =", "0,", "Erreur d'operation"},  // nothing added to the series
    };
    for (const Sequence &s : cases) {
        Calc k(sep());
        run(k.c, QString::fromUtf8(s.keys));
        EXPECT_EQ(k.c.display(), inLocale(QString::fromUtf8(s.display), sep())) << s.keys;
        EXPECT_EQ(k.messages.join(" | "), QString::fromUtf8(s.message)) << s.keys;
    }
}

TEST_P(BothSeparators, ResultsShownOneAfterTheOther) {
    // Each "=" and ")" shows its own result.
    struct Steps {
        const char *keys;
        std::vector<const char *> shown;  // after each group of keys separated by " | "
    } cases[] = {
        {"2 + 3 = | = | =", {"5", "8", "11"}},
        {"2 X ( 3 + 4 ) | + 1 =", {"14", "15"}},
        {"2 X 3 = | + = ", {"6", "18"}},
    };
    for (const Steps &s : cases) {
        Calc k(sep());
        const QStringList groups = QString::fromUtf8(s.keys).split(u'|');
        ASSERT_EQ(size_t(groups.size()), s.shown.size());
        for (qsizetype i = 0; i < groups.size(); ++i) {
            run(k.c, groups[i]);
            EXPECT_EQ(k.c.display(), inLocale(s.shown[size_t(i)], sep())) << s.keys << " step " << i;
        }
    }
}

TEST_P(BothSeparators, TwentyBracketLevels) {
    Calc k(sep());
    EXPECT_FALSE(k.c.closeBracketEnabled());
    for (int i = 0; i < 20; ++i) {
        run(k.c, "1 + (");
        EXPECT_EQ(k.c.openBrackets(), i + 1);
    }
    EXPECT_TRUE(k.c.closeBracketEnabled());
    run(k.c, "1 + (");  // no 21st level: "1 +" stays inside the 20th
    EXPECT_EQ(k.c.openBrackets(), 20);
    run(k.c, "1");
    for (int i = 0; i < 20; ++i)
        run(k.c, ")");
    EXPECT_EQ(k.c.openBrackets(), 0);
    EXPECT_FALSE(k.c.closeBracketEnabled());
    EXPECT_EQ(k.c.display(), "22");  // 1 + (1 + ( ... (1 + 1 + 1) ...)) with 20 levels
    run(k.c, ")");
    EXPECT_EQ(k.c.display(), "22");  // nothing left to close

    // Right after "=", "( (" opens one level only: the 0 it types resets first.
    Calc e(sep());
    run(e.c, "2 + 3 = ( (");
    EXPECT_EQ(e.c.openBrackets(), 1);
    run(e.c, "AC");
    EXPECT_EQ(e.c.openBrackets(), 0);
    EXPECT_TRUE(e.messages.isEmpty());
}

TEST_P(BothSeparators, EntryStopsAtThirtyCharacters) {
    Calc k(sep());
    for (int i = 0; i < 29; ++i)
        k.c.digit(9);
    EXPECT_EQ(k.c.display(), QString(29, u'9') + sep());
    k.c.digit(1);  // takes the 30th character, the separator is cut off
    EXPECT_EQ(k.c.display(), QString(29, u'9') + "1");
    k.c.digit(2);
    k.c.point();
    k.c.digit(3);
    EXPECT_EQ(k.c.display(), QString(29, u'9') + "1");
    run(k.c, "X 0 =");
    EXPECT_EQ(k.c.display(), "0");
}

TEST_P(BothSeparators, KeyboardMap) {
    Calc k(sep());
    for (QChar c : QStringLiteral("12.5*2-(3+1)")) {
        EXPECT_TRUE(k.c.keyPress(c)) << QString(c).toStdString();
    }
    k.c.equals();
    EXPECT_EQ(k.c.display(), "21");
    for (QChar c : QStringLiteral("1e+2")) k.c.keyPress(c);
    EXPECT_EQ(k.c.display(), "1" + sep() + "E+2");
    k.c.keyPress(QChar(8));
    k.c.keyPress(QChar(8));
    EXPECT_EQ(k.c.display(), "1" + sep() + "E");
    run(k.c, "AC 2 0 0 +");
    for (QChar c : QStringLiteral("10%")) k.c.keyPress(c);
    EXPECT_EQ(k.c.display(), "20");
    // Neither "," nor "E" is a key, nor any letter but "e".
    for (QChar c : QStringLiteral(",EAx ="))
        EXPECT_FALSE(k.c.keyPress(c)) << QString(c).toStdString();
}

TEST_P(BothSeparators, PasteTakesOnlyNumbers) {
    const QString tooLong = QStringLiteral("Impossible de coller plus de 30 caractères");
    const struct {
        const char *clip;
        bool taken;
        const char *display;
        bool box;  // refused in sight: "Impossible de coller plus de 30 caractères"
    } cases[] = {
        {"42", true, "42", false},
        {" 12,5\n", true, "12,5", false},
        {"-1,5E+3", true, "-1,5E+3", false},
        {"bonjour", false, "7,", false},
        {"", false, "7,", false},
        {"1 000", false, "7,", false},
        {"12,5,3", false, "7,", false},
        {"1E+999", false, "7,", false},
        // The entry holds 30 characters: a longer text is refused, never cut to another value.
        {"123456789012345678901234567890", true, "123456789012345678901234567890", false},
        {"  123456789012345678901234567890\r\n", true, "123456789012345678901234567890", false},
        {"1234567890123456789012345678901", false, "7,", true},
        {"3,1415926535897932384626433832795", false, "7,", true},
        {"un texte de plus de trente caractères", false, "7,", true},
    };
    for (const auto &c : cases) {
        Calc k(sep());
        k.c.digit(7);
        EXPECT_EQ(k.c.paste(inLocale(QString::fromUtf8(c.clip), sep())), c.taken) << c.clip;
        EXPECT_EQ(k.c.display(), inLocale(QString::fromUtf8(c.display), sep())) << c.clip;
        EXPECT_EQ(k.messages, c.box ? QStringList{tooLong} : QStringList{}) << c.clip;
    }
    Calc k(sep());
    k.c.paste("21");
    run(k.c, "X 2 =");
    EXPECT_EQ(k.c.display(), "42");
}

TEST_P(BothSeparators, MemoriesKeepTheirValueOnBadInput) {
    Calc k(sep());
    run(k.c, "5 MS3 AC 1 e M+3");
    EXPECT_EQ(k.c.memory(2), "5" + sep());
    EXPECT_EQ(k.messages, QStringList{"Erreur d'operation"});
    EXPECT_EQ(k.c.display(), "0" + sep());  // then the reset of "AC"
    run(k.c, "AC 1 . 5 M-3");
    EXPECT_EQ(k.c.memory(2), "3" + sep() + "5");
    for (int i : {0, 1, 3})
        EXPECT_EQ(k.c.memory(i), "0");
}

TEST_P(BothSeparators, MinutesSeconds) {
    const Sequence cases[] = {
        {"mmss 1 . 3 0 + 0 . 4 5 =", "2,15"},
        {"mmss 2 . 3 0 X 2 =", "5,00"},
        {"mmss 1 . 7 5 + 0 =", "2,15"},  // the left operand is normalised
        {"mmss 1 . 3 0 - 2 =", "-0,30"},
        {"mmss 1 . 3 0 +/-", "-1,30"},  // minus one minute thirty
        {"mmss 1 . 3 0 +/- - 1 . 3 0 =", "-3,00"},
        {"mmss 0 . 2 0 X 3 =", "1,00"},
        {"mmss 1 . 3 0 x2", "2,15"},
        {"1 . 5 mmss", "1,30"},
        {"mmss 1 . 3 0 mmss", "1,5"},
        {"2 . 9 9 9 9 9 mmss", "3,00"},  // to the nearest second
        {"1 e 2 0 mmss", "1E+20"},        // no room for seconds: kept whole
    };
    for (const Sequence &s : cases) {
        Calc k(sep());
        run(k.c, QString::fromUtf8(s.keys));
        EXPECT_EQ(k.c.display(), inLocale(QString::fromUtf8(s.display), sep())) << s.keys;
        EXPECT_TRUE(k.messages.isEmpty()) << s.keys << ": " << k.messages.join("|").toStdString();
    }
}

TEST_P(BothSeparators, StatisticsSeries) {
    Calc k(sep());
    run(k.c, "stat");
    ASSERT_TRUE(k.c.statisticsMode());
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(k.c.statLabel(i), CalculatorEngine::statName(i));
    run(k.c, "2 = 4 = 4 = 4 = 5 = 5 = 7 = 9 =");
    const char *expected[] = {"40", "8", "5", "2", "4", "232"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(k.c.statLabel(i), expected[i]) << i;

    // Recall puts a label's value in the display, and it counts as typed.
    run(k.c, "st2");
    EXPECT_EQ(k.c.display(), "5");
    run(k.c, "AC 1 + st2 =");
    EXPECT_EQ(k.c.display(), "6");
    EXPECT_EQ(k.c.statLabel(1), "9");

    // "Eff" starts a new series.
    run(k.c, "eff");
    EXPECT_TRUE(k.c.statisticsMode());
    EXPECT_EQ(k.c.statLabel(0), "Somme");
    EXPECT_EQ(k.c.statCount(), 0);
    run(k.c, "st2");  // a label showing its name recalls nothing
    EXPECT_EQ(k.c.display(), "0" + sep());
    run(k.c, "3 =");
    EXPECT_EQ(k.c.statLabel(0), "3");
    EXPECT_EQ(k.c.statLabel(1), "1");
    EXPECT_EQ(k.c.statLabel(3), "0");
    EXPECT_EQ(k.c.statLabel(5), "9");
    EXPECT_TRUE(k.messages.isEmpty());
}

// A value too long for its label is never cut into a smaller number: it is
// written in exponent form first and keeps its size, and so does its recall.
TEST_P(BothSeparators, StatisticsKeepTheSizeOfLongValues) {
    const struct {
        const char *keys;    // the series, in statistics mode
        double value;        // the true sum, then the true mean
        double mean;
        const char *sum;     // the labels, as they read
        const char *meanText;
    } cases[] = {
        // First values: their labels take the display's text.
        {"1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 +/- =", -123456789012345, -123456789012345, "-1,23456789E+14",
         "-1,23456789E+14"},
        {"1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 =", 1234567890123456, 1234567890123456, "1,234567890E+15",
         "1,234567890E+15"},
        {"1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 =", 1.2345678901234568e29,
         1.2345678901234568e29, "1,234567890E+29", "1,234567890E+29"},
        {". 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 1 2 3 4 5 6 7 =", 1.234567e-20, 1.234567e-20, "1,234567E-20",
         "1,234567E-20"},
        // Further values: sums rebuilt through the labels' texts.
        {"1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 +/- = 0 =", -123456789012345, -61728394506172.5, "-1,23456789E+14",
         "-61728394506172"},
        // Decimals alone are cut; the whole digits stay.
        {"1 2 3 4 5 6 7 8 9 0 1 2 3 4 . 5 +/- =", -12345678901234.5, -12345678901234.5, "-12345678901234",
         "-12345678901234"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.keys);
        Calc k(sep());
        run(k.c, QStringLiteral("stat ") + QString::fromLatin1(c.keys));
        EXPECT_TRUE(k.messages.isEmpty()) << k.messages.join("|").toStdString();
        EXPECT_EQ(k.c.statLabel(0), inLocale(QString::fromLatin1(c.sum), sep()));
        EXPECT_EQ(k.c.statLabel(2), inLocale(QString::fromLatin1(c.meanText), sep()));
        // Each recall gives back the value within the digits its label shows.
        for (const auto &[key, truth] : {std::pair{"st0", c.value}, std::pair{"st2", c.mean}}) {
            run(k.c, key);
            double recalled = 0;
            ASSERT_TRUE(CalculatorEngine::toNumber(k.c.display(), sep(), &recalled)) << key;
            EXPECT_NEAR(recalled, truth, std::fabs(truth) * 1e-9) << key << ": " << k.c.display().toStdString();
        }
    }
}

TEST_P(BothSeparators, StatisticsRepeatsAndBrackets) {
    Calc k(sep());
    run(k.c, "stat 3 + 4 =");  // adds 7
    run(k.c, "=");             // repeats 7 + 4 and adds 11
    EXPECT_EQ(k.c.statLabel(0), "18");
    EXPECT_EQ(k.c.statLabel(1), "2");
    run(k.c, "2 X ( 1 + 1 )");  // the bracket's content is added too: 2 then 4
    EXPECT_EQ(k.c.statLabel(1), "3");
    run(k.c, "=");
    EXPECT_EQ(k.c.statLabel(1), "4");
    EXPECT_EQ(k.c.statLabel(0), "24");
}

TEST_P(BothSeparators, StatisticsStopAt209Values) {
    Calc k(sep());
    run(k.c, "stat");
    for (int i = 1; i <= 209; ++i)
        run(k.c, "1 =");
    EXPECT_EQ(k.c.statLabel(1), "209");
    EXPECT_TRUE(k.messages.isEmpty());
    run(k.c, "5 0 =");
    EXPECT_EQ(k.messages, QStringList{"Vous avez dépassé le maximum de 209 données"});
    EXPECT_EQ(k.c.statLabel(1), "209");
    EXPECT_EQ(k.c.statLabel(0), "209");
    EXPECT_EQ(k.c.statLabel(2), "1");
}

TEST_P(BothSeparators, StatisticsOverflowLeavesTheSeries) {
    Calc k(sep());
    run(k.c, "stat 2 = 1 e 1 0 0 =");
    EXPECT_EQ(k.c.statLabel(1), "2");
    run(k.c, "1 e 2 0 0 =");  // its square overflows
    EXPECT_EQ(k.messages, QStringList{"Erreur d'operation"});
    EXPECT_EQ(k.c.statLabel(1), "2");
    EXPECT_EQ(k.c.statLabel(0), "1E+100");
}

TEST_P(BothSeparators, ModesAndResets) {
    Calc k(sep());
    EXPECT_TRUE(k.c.logoShown());
    run(k.c, "5");
    EXPECT_FALSE(k.c.logoShown());
    run(k.c, "inv");
    EXPECT_TRUE(k.c.inverseOn());
    run(k.c, "AC");
    EXPECT_FALSE(k.c.inverseOn());
    EXPECT_TRUE(k.c.logoShown());

    run(k.c, "mmss unit 3 MS4");
    ASSERT_TRUE(k.c.minutesSecondsMode());
    ASSERT_TRUE(k.c.radianMode());
    run(k.c, "stat");  // statistics end the minutes-seconds mode
    EXPECT_TRUE(k.c.statisticsMode());
    EXPECT_FALSE(k.c.minutesSecondsMode());
    EXPECT_TRUE(k.c.radianMode());
    run(k.c, "4 = 6 =");

    // A new opening: a fresh calculation, the rest stays.
    run(k.c, "2 +");
    k.c.reopen();
    EXPECT_EQ(k.c.display(), "0");
    EXPECT_EQ(k.c.memory(3), "3" + sep());
    EXPECT_TRUE(k.c.statisticsMode());
    EXPECT_EQ(k.c.statLabel(2), "5");
    run(k.c, "5 0 %");
    EXPECT_EQ(k.c.display(), "0");  // the "2 +" is forgotten
    run(k.c, "stat");
    EXPECT_FALSE(k.c.statisticsMode());
}

INSTANTIATE_TEST_SUITE_P(Separators, BothSeparators, ::testing::Values(",", "."),
                         [](const auto &info) { return std::string(info.param[0] == ',' ? "Comma" : "Point"); });

TEST(CalculatorTexts, NumberToTextAndBack) {
    const struct {
        double value;
        const char *text;
    } cases[] = {
        {12, "12"},        {12.5, "12,5"},           {-0.25, "-0,25"},         {1e20, "1E+20"},
        {1.5e-7, "1,5E-07"}, {123456789012345, "123456789012345"}, {1e15, "1E+15"},
        {0.0001, "0,0001"}, {1.0 / 3, "0,333333333333333"},     {-0.0, "0"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CalculatorEngine::toText(c.value, ","), c.text) << c.value;

    const struct {
        const char *text;
        bool ok;
        double value;
    } reads[] = {
        {"12,", true, 12},   {"12,5", true, 12.5}, {",5", true, 0.5},   {"-3", true, -3},
        {"+3", true, 3},     {"1,5E+3", true, 1500}, {"2e-1", true, 0.2}, {"12,E", false, 0},
        {"12,E+", false, 0}, {"-", false, 0},      {",", false, 0},     {"", false, 0},
        {"1.2", false, 0},   {"1 2", false, 0},    {"E5", false, 0},    {"1E999", false, 0},
    };
    for (const auto &r : reads) {
        double v = -1;
        EXPECT_EQ(CalculatorEngine::toNumber(r.text, ",", &v), r.ok) << r.text;
        if (r.ok) {
            EXPECT_DOUBLE_EQ(v, r.value) << r.text;
        }
    }
    double v = 0;
    EXPECT_TRUE(CalculatorEngine::toNumber("1.2", ".", &v));
    EXPECT_DOUBLE_EQ(v, 1.2);
    EXPECT_FALSE(CalculatorEngine::toNumber("1,2", ".", &v));
}

TEST(CalculatorTexts, FormaCutsWithoutRounding) {
    const struct {
        const char *in, *out;
    } cases[] = {
        {"-1,23456789012346E+20", "-1,23456789E+20"},
        {"0,333333333333333", "0,3333333333333"},
        {"123456789012345", "123456789012345"},
        {"1,23456789012345E-100", "1,23456789E-100"},
        // Whole digits are never dropped: the exponent form comes first.
        {"-123456789012345", "-1,23456789E+14"},
        {"1234567890123456", "1,234567890E+15"},
        {"-123456789012345,6", "-1,23456789E+14"},
        {"100000000000000000000", "1E+20"},
        {"-12345678901234,56", "-12345678901234"},
        {"123456789012345,678", "123456789012345"},
        // Nor the first significant digit of a small number.
        {"0,00000000000000000001234567", "1,234567E-20"},
        {"-0,000000000001234", "-0,000000000001"},
        {"-0,0000000000001234", "-1,234E-13"},
        {"0,0000000000000000", "0,0000000000000"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(CalculatorEngine::forma(c.in, ","), c.out) << c.in;
        EXPECT_EQ(CalculatorEngine::forma(inLocale(c.in, "."), "."), inLocale(c.out, ".")) << c.in;
    }
}

TEST(CalculatorTexts, ExponentFormKeepsEveryDigit) {
    const struct {
        const char *in, *out;
    } cases[] = {
        {"432098766043210", "4,3209876604321E+14"},
        {"-1234567890123456", "-1,234567890123456E+15"},
        {"0,000000000012345", "1,2345E-11"},
        {"12,5", "1,25E+01"},
        {"0,0", ""},
        {"1,5E+3", ""},
        {"Somme", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CalculatorEngine::exponentForm(c.in, ","), c.out) << c.in;
}
