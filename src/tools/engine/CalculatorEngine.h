#pragma once
#include <QString>
#include <array>
#include <functional>
#include <vector>

// The pocket calculator behind the VaviDido window, without any widget: the
// window forwards its keys here and draws what this state says.
//
// Operators apply strictly from left to right when the next operator, "=" or ")"
// is keyed (2 + 3 X 4 = gives 20). The number being worked on lives as text in
// the display; every computation reads the texts it needs and writes its result
// back as text, so each intermediate value keeps 15 significant digits.
//
// Numbers are written with the user's decimal separator. A number being typed
// keeps a trailing separator ("12," in French); a result shows without it ("12").
// No computation ever shows an infinite or undefined value: it fails with
// "Erreur d'operation" and the running calculation is reset, as by "AC".
//
// Memories, the angle unit, the minutes-seconds mode and the statistics live as
// long as the engine; "AC" and reopen() reset only the running calculation.
class CalculatorEngine {
public:
    enum Op { Add = 0, Subtract = 1, Multiply = 2, Divide = 3, Power = 4 };
    enum Func {
        Sign = 0, SquareRoot, Square, CubeRoot, Cube, Pi, Reciprocal,
        Sine, Cosine, Tangent, Log10, Ln, Factorial, Percent
    };
    static constexpr int kMaxBrackets = 20;
    static constexpr int kMaxStatValues = 209;
    static constexpr int kMaxEntryLength = 30;
    static constexpr int kMemories = 4;

    // `separator`: the user's decimal separator, "." or ",".
    explicit CalculatorEngine(const QString &separator);

    // Every box the calculator shows (all with an OK button and the stop icon).
    std::function<void(const QString &text)> onMessage;

    // --- Keys
    void digit(int d);
    void point();
    void op(int code);
    // "=" ("OK" in statistics mode). False when its computation failed.
    bool equals();
    void backspace();
    void clearAll();  // "AC"
    void exponent();
    void openBracket();
    void closeBracket();
    void memoryStore(int i);
    void memoryAdd(int i);
    void memorySubtract(int i);
    void memoryRecall(int i);
    void function(int i);
    void toggleInverse();
    void toggleAngleUnit();
    void toggleMinutesSeconds();
    void toggleStatistics();
    void statRecall(int i);
    void statClear();  // "Eff": a new series
    // Ctrl+V: taken only when it is a number of at most the typed-entry length; a
    // longer text is refused with a box, the display staying as it was.
    bool paste(const QString &clipboardText);
    // The keyboard's characters (digits, ".", "+-*/", Backspace, "(", ")", "e", "%").
    // False for a key the calculator does not handle.
    bool keyPress(QChar c);

    // A new opening of the window: the running calculation starts afresh and the
    // display shows "0"; memories, modes and statistics stay.
    void reopen();

    // --- What the window shows
    const QString &display() const { return display_; }
    const QString &memory(int i) const { return memories_[std::size_t(i)]; }
    int openBrackets() const { return niveauPar_; }
    bool closeBracketEnabled() const { return niveauPar_ > 0; }
    bool logoShown() const { return logo_; }  // over "%" and "1/x", which are hidden meanwhile
    bool inverseOn() const { return inverse_; }
    bool radianMode() const { return radian_; }
    bool minutesSecondsMode() const { return mmss_; }
    bool statisticsMode() const { return stat_; }
    // The six statistics labels: sum, count, mean, standard deviation, variance,
    // sum of squares; their names while the series is empty.
    const QString &statLabel(int i) const { return stl_[std::size_t(i)]; }
    int statCount() const { return int(donnees_.size()); }
    const QString &separator() const { return sep_; }

    // --- Number texts of this calculator
    // The locale's reading: optional sign, digits with the separator, optional
    // "E" exponent; a trailing separator is accepted. Infinite values are refused.
    static bool toNumber(const QString &text, const QString &sep, double *out);
    // At most 15 significant digits, no trailing zeros, exponent form "1E+20",
    // "1,5E-07" for very large or very small magnitudes.
    static QString toText(double value, const QString &sep);
    // Cuts a statistics text longer than 15 characters, keeping an exponent whole.
    // A number without exponent loses decimals only; one whose whole digits or
    // first significant digit lie beyond the cut is written in exponent form
    // first, so that it keeps its size ("-123456789012345" is "-1,23456789E+14").
    static QString forma(const QString &text, const QString &sep);
    // A number written without exponent, in exponent form with all its digits
    // ("432098766043210" is "4,3209876604321E+14"); empty for zero and for any
    // text that is not such a number.
    static QString exponentForm(const QString &plain, const QString &sep);
    // Minutes-seconds (m.ss, the decimals being sixtieths) to decimal and back.
    static double minutesSecondsToDecimal(double mss);
    static QString decimalToMinutesSeconds(double value, const QString &sep);

    static const QString &statName(int i);

private:
    // Step helpers named as the window's own procedures.
    void Init();
    void grandir(int k);
    bool operatorKey(int code);
    void calcule();
    bool decim1();
    void decim2();
    bool decim3();
    void decim4();
    bool unitTrans();
    bool unitTrans2();
    void CalStat();
    bool number(const QString &text, double *out) const { return toNumber(text, sep_, out); }
    // Operands kept between keys read as 0 while empty.
    bool operand(const QString &text, double *out) const;
    QString text(double v) const { return toText(v, sep_); }
    QString zero() const { return QStringLiteral("0") + sep_; }
    QString piText() const;
    void removeTrailingSeparator();
    void fail();  // "Erreur d'operation", then "AC"
    void refuse(const QString &message);
    void message(const QString &text);

    QString sep_;
    QString display_;
    QString nombre1_, nombre2_;
    QString nombre2Repete_ = QStringLiteral("0");
    int nombre1Pris_ = 0;
    int opEnAttente_ = Add;
    int dernierOp_ = Add;
    bool saisieEnCours_ = false;
    bool modeVirgule_ = false;
    bool erreurCalcul_ = false;
    bool exposantPose_ = false;
    bool apresEgal_ = false;
    bool parOuvPrecedent_ = false;
    int niveauPar_ = 0;
    std::array<QString, kMaxBrackets + 1> pileNombre1_;
    std::array<int, kMaxBrackets + 1> pileOp_{};

    std::array<QString, kMemories> memories_;
    bool logo_ = true;
    bool inverse_ = false;
    bool radian_ = false;
    bool mmss_ = false;
    bool stat_ = false;
    std::array<QString, 6> stl_;
    std::vector<double> donnees_;
};
