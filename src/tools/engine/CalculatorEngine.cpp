/*
 * Runs a pocket calculator as a state machine on texts: keys edit or compute display_, and a
 * number is a double only within one step, between toNumber and toText. Digits build the entry; an
 * operator puts it in nombre1_ or nombre2_ and, through calcule, applies the operator keyed before
 * it. saisieEnCours_ tells a typed operand from a result left on show, and so decides whether an
 * operator computes or just replaces the pending one. In minutes-seconds mode the decim helpers
 * turn texts into decimals before the work and back after it. A failed computation gives its
 * message and ends in clearAll.
 */
#include "tools/engine/CalculatorEngine.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringList>
#include <cmath>
#include <cstdlib>

namespace {

const QString kOperationError = QStringLiteral("Erreur d'operation");

// ASCII digits only: QChar::isDigit would also accept the digits of other scripts, which the
// C-locale reading cannot take.
bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

}  // namespace

// i runs from 0 to 5. The list is static, so the returned reference stays valid.
const QString &CalculatorEngine::statName(int i) {
    static const QStringList names = {QStringLiteral("Somme"),    QStringLiteral("Nombre"),
                                      QStringLiteral("Moyenne"),  QStringLiteral("Ecart Type"),
                                      QStringLiteral("Variance"), QStringLiteral("Somme des Carrés")};
    return names.at(i);
}

// sep_ is never empty: removeTrailingSeparator and grandir test endsWith(sep_), which is true of
// any text when the separator is empty.
CalculatorEngine::CalculatorEngine(const QString &separator) : sep_(separator.isEmpty() ? "." : separator) {
    memories_.fill(QStringLiteral("0"));
    for (int i = 0; i < 6; ++i)
        stl_[std::size_t(i)] = statName(i);
    reopen();
}

// ---------------------------------------------------------------------------
// Number texts.

bool CalculatorEngine::toNumber(const QString &text, const QString &sep, double *out) {
    // Rebuilt as a C-locale text so that neither the process locale nor any
    // thousands grouping can change the reading.
    qsizetype i = 0;
    // Missing halves are filled with "0": ",5" is read as "0.5" and "12," as "12.0". *out is
    // written only on success.
    const qsizetype n = text.size();
    QString c;
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        c += text[i++];
    QString whole, fraction;
    while (i < n && isDigit(text[i]))
        whole += text[i++];
    if (!sep.isEmpty() && QStringView(text).mid(i).startsWith(sep)) {
        i += sep.size();
        while (i < n && isDigit(text[i]))
            fraction += text[i++];
    }
    // An empty text, a lone sign or a lone separator holds no digit and is no number.
    if (whole.isEmpty() && fraction.isEmpty())
        return false;
    c += (whole.isEmpty() ? QStringLiteral("0") : whole) + u'.' + (fraction.isEmpty() ? QStringLiteral("0") : fraction);
    if (i < n && (text[i] == u'E' || text[i] == u'e')) {
        ++i;
        QString exp;
        if (i < n && (text[i] == u'+' || text[i] == u'-'))
            exp += text[i++];
        qsizetype digits = 0;
        while (i < n && isDigit(text[i])) {
            exp += text[i++];
            ++digits;
        }
        // An exponent still being typed, "2E" or "2E+", is refused, so computing with it fails
        // instead of reading 2.
        if (digits == 0)
            return false;
        c += u'e' + exp;
    }
    // Anything left over refuses the whole text: "1 000" is not read as 1.
    if (i != n)
        return false;
    bool ok = false;
    const double v = QLocale::c().toDouble(c, &ok);
    if (!ok || !std::isfinite(v))
        return false;
    *out = v;
    return true;
}

QString CalculatorEngine::toText(double value, const QString &sep) {
    if (value == 0)
        return QStringLiteral("0");  // never "-0" from a computation
    // 15 digits hide the binary rounding, so 0.1 + 0.2 shows 0,3. The exponent form starts at
    // 1E+15 and below 0.0001.
    QString t = QString::number(value, 'G', 15);
    t.replace(u'.', sep);
    return t;
}

QString CalculatorEngine::exponentForm(const QString &plain, const QString &sep) {
    // The separator is escaped because a bare "." would match any character.
    const QRegularExpression form(
        QStringLiteral("^([+-]?)([0-9]+)(?:%1([0-9]*))?$").arg(QRegularExpression::escape(sep)));
    const QRegularExpressionMatch m = form.match(plain);
    if (sep.isEmpty() || !m.hasMatch())
        return QString();
    const QString sign = m.captured(1), whole = m.captured(2);
    const QString digits = whole + m.captured(3);
    const qsizetype first = digits.indexOf(QRegularExpression(QStringLiteral("[1-9]")));
    if (first < 0)
        return QString();  // zero: no exponent to give
    // Counts from the first non-zero digit. For "0,00123" whole is "0", digits is "000123" and
    // first is 3, so the exponent is 1 - 1 - 3 = -3 and the result "1,23E-03".
    const qsizetype exponent = whole.size() - 1 - first;
    QString mantissa = digits.mid(first);
    while (mantissa.size() > 1 && mantissa.endsWith(u'0'))
        mantissa.chop(1);
    return sign + mantissa.left(1) + (mantissa.size() > 1 ? sep + mantissa.mid(1) : QString()) + u'E' +
           (exponent < 0 ? u'-' : u'+') + QStringLiteral("%1").arg(std::abs(exponent), 2, 10, QChar(u'0'));
}

QString CalculatorEngine::forma(const QString &text, const QString &sep) {
    constexpr qsizetype kWidth = 15;
    if (text.size() <= kWidth)
        return text;
    QString t = text;
    if (!t.contains(u'E')) {
        // Cut here, a number would lose whole digits or every significant one and
        // read thousands of times smaller: it goes to exponent form, then is cut.
        const qsizetype point = t.indexOf(sep) < 0 ? t.size() : t.indexOf(sep);
        // A position in the text itself, so the sign and the separator count, as they do in the
        // cut at 15 characters.
        const qsizetype significant = t.indexOf(QRegularExpression(QStringLiteral("[1-9]")));
        const QString exp = exponentForm(t, sep);
        if (!exp.isEmpty() && (point > kWidth || significant >= kWidth))
            t = exp;
    }
    // The cut drops characters and does not round. With an exponent, the mantissa gets what the
    // tail leaves: "1,23456789012345E+20" keeps 15 - 4 = 11 characters and becomes
    // "1,234567890E+20".
    const qsizetype e = t.indexOf(u'E');
    if (e < 0)
        return t.left(kWidth);
    const QString tail = t.mid(e);
    return t.left(std::max<qsizetype>(0, std::min<qsizetype>(e, kWidth - tail.size()))) + tail;
}

double CalculatorEngine::minutesSecondsToDecimal(double mss) {
    // A negative time is its absolute value with the sign restored: -1,30 is
    // minus one minute thirty, not minus two plus thirty.
    const double a = std::fabs(mss);
    // The decimals are hundredths holding seconds: 1,30 gives 1 + 30 / 60 = 1.5. Seconds past 59
    // are accepted and carry over: 1,75 gives 2.25.
    const double w = std::floor(a);
    const double v = w + (100 * (a - w)) / 60;
    return mss < 0 ? -v : v;
}

QString CalculatorEngine::decimalToMinutesSeconds(double value, const QString &sep) {
    const double a = std::fabs(value);
    if (a >= 1e15)
        return toText(value, sep);  // no room for seconds: the exponent form stays whole
    double w = std::floor(a);
    long long ss = std::llround((a - w) * 60);  // to the nearest second
    // Rounding can reach a full minute: 1.995 gives 59.7 seconds, rounded to 60, and must show
    // "2,00", not "1,60".
    if (ss >= 60) {
        w += 1;
        ss -= 60;
    }
    // A negative value that rounds to nothing, such as -0.001, shows "0,00" without a sign.
    const bool negative = value < 0 && (w > 0 || ss > 0);
    return (negative ? QStringLiteral("-") : QString()) + QString::number(w, 'f', 0) + sep +
           QStringLiteral("%1").arg(ss, 2, 10, QChar(u'0'));
}

bool CalculatorEngine::operand(const QString &text, double *out) const {
    if (text.isEmpty()) {
        *out = 0;
        return true;
    }
    return number(text, out);
}

QString CalculatorEngine::piText() const {
    return QStringLiteral("3") + sep_ + QStringLiteral("1415926535897932384626433832795");
}

void CalculatorEngine::removeTrailingSeparator() {
    if (display_.endsWith(sep_))
        display_.chop(sep_.size());
}

void CalculatorEngine::message(const QString &text) {
    // onMessage may be unset, and calling an empty std::function throws.
    if (onMessage)
        onMessage(text);
}

void CalculatorEngine::fail() {
    // The message goes out before the reset, so the callback still sees the state that failed.
    message(kOperationError);
    clearAll();
}

void CalculatorEngine::refuse(const QString &text) {
    message(text);
    clearAll();
}

// ---------------------------------------------------------------------------
// Resets.

void CalculatorEngine::Init() {
    // pileOp_ needs no reset: openBracket writes a level's slot before closeBracket reads it.
    pileNombre1_.fill(QStringLiteral("0"));
    opEnAttente_ = Add;
    nombre1Pris_ = 0;
    niveauPar_ = 0;
    display_ = zero();
    modeVirgule_ = saisieEnCours_ = erreurCalcul_ = exposantPose_ = parOuvPrecedent_ = apresEgal_ = false;
    // With these two, "=" straight after a reset adds 0 and changes nothing.
    nombre2Repete_ = QStringLiteral("0");
    dernierOp_ = Add;
    // The operands of the forgotten calculation go too, so that "%" never uses them.
    nombre1_.clear();
    nombre2_.clear();
}

void CalculatorEngine::clearAll() {
    Init();
    inverse_ = false;
    logo_ = true;
}

void CalculatorEngine::reopen() {
    clearAll();
    // Shown bare, without the separator zero() adds. The first digit puts "0," back, since no
    // entry is in progress.
    display_ = QStringLiteral("0");
}

// ---------------------------------------------------------------------------
// Entry.

void CalculatorEngine::digit(int d) {
    parOuvPrecedent_ = false;
    // A digit after "=" begins a new calculation, not a longer result.
    if (apresEgal_)
        clearAll();
    // The first digit of an entry replaces the result or operand left on show.
    if (!saisieEnCours_) {
        display_ = zero();
        modeVirgule_ = false;
    }
    grandir(d);
    saisieEnCours_ = true;
    inverse_ = false;
}

void CalculatorEngine::grandir(int k) {
    logo_ = false;
    // Whole digits go in before the trailing separator: "0," then 1 gives "1,", then 2 gives
    // "12,". Once point() has set modeVirgule_ they go after it: "12,5". The last branch serves
    // texts without a trailing separator, such as a recalled "12" or an exponent "12,E".
    const QString digitText = QString::number(k);
    if (modeVirgule_)
        display_ += digitText;
    else if (display_ == zero())
        display_ = digitText + sep_;
    else if (display_.endsWith(sep_))
        display_.insert(display_.size() - sep_.size(), digitText);
    else
        display_ += digitText;
    // A full entry ignores more digits. A whole number first gives up its trailing separator, so
    // it can reach kMaxEntryLength digits.
    if (display_.size() > kMaxEntryLength)
        display_.truncate(kMaxEntryLength);
}

void CalculatorEngine::point() {
    parOuvPrecedent_ = false;
    if (apresEgal_)
        clearAll();
    if (!saisieEnCours_)
        display_ = zero();
    // A recalled memory or a changed sign shows no separator: give it one, so the
    // next digits become decimals as the user means.
    if (!display_.contains(sep_) && !display_.contains(u'E') && display_.size() < kMaxEntryLength)
        display_ += sep_;
    // On "12," this flag is the only change to the number: the next digit goes behind the
    // separator.
    modeVirgule_ = true;
    saisieEnCours_ = true;
}

void CalculatorEngine::backspace() {
    saisieEnCours_ = true;
    parOuvPrecedent_ = false;
    if (display_.endsWith(u'E')) {
        display_.chop(1);
    } else if (display_.endsWith(sep_)) {
        // The trailing separator is not a typed character, so the digit before it goes: "12,"
        // becomes "1,". From "1," only the separator remains, which is turned into "0," below.
        const qsizetype body = display_.size() - sep_.size();
        display_ = body > 0 ? display_.left(body - 1) + sep_ : QString();
        modeVirgule_ = false;
    } else {
        display_.chop(1);
    }
    if (display_ == sep_) {
        display_ = zero();
        modeVirgule_ = false;
    }
    if (display_.isEmpty())
        display_ = zero();
    inverse_ = false;
}

void CalculatorEngine::exponent() {
    parOuvPrecedent_ = false;
    // A number takes one "E", even when it came from a result or a memory: toNumber would refuse a
    // second.
    if (display_.contains(u'E')) {
        exposantPose_ = true;
        return;
    }
    if (!exposantPose_) {
        exposantPose_ = true;
        display_ += u'E';
    }
}

// ---------------------------------------------------------------------------
// Operators and "=".

void CalculatorEngine::op(int code) {
    // Other codes must stop here, because calcule treats any code it does not know as a power.
    if (code >= Add && code <= Power)
        operatorKey(code);
}

// Returns false only when the pending computation failed; everything has then been reset, and the
// caller must stop there. equals() also uses this method to close a computation.
bool CalculatorEngine::operatorKey(int code) {
    parOuvPrecedent_ = false;
    logo_ = false;
    apresEgal_ = false;
    // Here the text is still an unfinished number, so no operand is taken and the pending operator
    // stays, whichever operator was keyed.
    if (display_.endsWith(u'E')) {
        // Just after "E", "+" and "-" give the exponent its sign.
        if (code == Add)
            display_ += u'+';
        else if (code == Subtract)
            display_ += u'-';
    } else {
        removeTrailingSeparator();
        if (nombre1Pris_ == 0) {
            // The round trip normalises the seconds of the first operand: "1,75" becomes 2.25,
            // then "2,15".
            if (mmss_ && decim1())
                decim2();
            nombre1_ = display_;
            nombre1Pris_ = 1;
        } else {
            nombre2_ = display_;
            // Without a new entry, the key only changes the operator: 5 + X 3 = gives 15.
            if (saisieEnCours_)
                calcule();
            if (erreurCalcul_) {
                clearAll();
                return false;
            }
        }
        // Set after calcule, which needs the operator keyed before this one.
        opEnAttente_ = code;
        saisieEnCours_ = false;
    }
    exposantPose_ = false;
    inverse_ = false;
    return true;
}

void CalculatorEngine::calcule() {
    // Saved before decim3 rewrites nombre2_ as a decimal: a repeated "=" goes through decim3 again
    // and must start from the minutes-seconds text.
    dernierOp_ = opEnAttente_;
    nombre2Repete_ = nombre2_;
    double a = 0, b = 0, r = 0;
    if (!decim3() || !operand(nombre1_, &a) || !operand(nombre2_, &b)) {
        erreurCalcul_ = true;
        message(kOperationError);
        return;
    }
    switch (opEnAttente_) {
    case Add: r = a + b; break;
    case Subtract: r = a - b; break;
    case Multiply: r = a * b; break;
    case Divide:
        // A text test that relies on the trailing separator having been removed: "0," arrives as
        // "0". A zero typed as "0,00" passes it, and its quotient is stopped by the finite test
        // below.
        if (nombre2_ == QStringLiteral("0")) {
            message(QStringLiteral("Impossible de diviser par 0"));
            erreurCalcul_ = true;
            return;
        }
        r = a / b;
        break;
    default: r = std::pow(a, b); break;
    }
    // Stops overflow (1E+200 X 1E+200) and undefined results, such as a fractional power of a
    // negative number.
    if (!std::isfinite(r)) {
        erreurCalcul_ = true;
        message(kOperationError);
        return;
    }
    // Both texts must hold the decimal result before decim4, which converts them and nombre2_
    // back. In minutes-seconds mode 1,30 + 0,45 is 1.5 + 0.75 = 2.25, shown as "2,15".
    display_ = text(r);
    nombre1_ = display_;
    decim4();
    nombre1Pris_ = 1;
}

bool CalculatorEngine::equals() {
    parOuvPrecedent_ = false;
    if (saisieEnCours_) {
        // Add only triggers the pending computation; the operator to repeat is in dernierOp_,
        // saved by calcule.
        if (!operatorKey(Add))
            return false;
    } else {
        // Repeats the last computation on the shown result.
        nombre1Pris_ = 1;
        // The result becomes the left operand and the saved operand plays the typed entry: 5 X 3 =
        // gives 15, and a second "=" gives 45.
        opEnAttente_ = dernierOp_;
        nombre1_ = display_;
        display_ = nombre2Repete_;
        saisieEnCours_ = true;
        if (!operatorKey(dernierOp_))
            return false;
    }
    saisieEnCours_ = false;
    inverse_ = false;
    // The next operator then takes the result as its first operand.
    nombre1Pris_ = 0;
    apresEgal_ = true;
    if (stat_)
        CalStat();
    return true;
}

// ---------------------------------------------------------------------------
// Brackets.

void CalculatorEngine::openBracket() {
    if (parOuvPrecedent_) {
        // "( (" computes as "( 0 + (".
        digit(0);
        operatorKey(Add);
    }
    parOuvPrecedent_ = true;
    // Levels run from 1 to kMaxBrackets, slot 0 staying unused; a bracket beyond the last level is
    // ignored.
    if (niveauPar_ < kMaxBrackets) {
        ++niveauPar_;
        // Saves what stands left of the bracket. In 4 X (2 + 3) the slots keep "4" and Multiply; a
        // bracket opened on a fresh calculation keeps "0," and Add, so its value is added to 0.
        pileNombre1_[std::size_t(niveauPar_)] = display_;
        pileOp_[std::size_t(niveauPar_)] = opEnAttente_;
        display_ = zero();
        saisieEnCours_ = false;
        nombre1Pris_ = 0;
        nombre1_ = zero();
        nombre2_ = zero();
    }
}

void CalculatorEngine::closeBracket() {
    if (niveauPar_ == 0)
        return;
    // Finishes the inside of the bracket. On failure the reset has already emptied the levels, so
    // nothing may be read from them.
    if (!equals())
        return;
    nombre1Pris_ = 1;
    saisieEnCours_ = true;
    // Joins the saved left side to the bracket's value: for 4 X (2 + 3), "4" and "5" give 20.
    nombre1_ = pileNombre1_[std::size_t(niveauPar_)];
    nombre2_ = display_;
    opEnAttente_ = pileOp_[std::size_t(niveauPar_)];
    calcule();
    if (erreurCalcul_) {
        clearAll();
        return;
    }
    --niveauPar_;
    // The joined value stands as a typed first operand: an operator takes it over, and another ")"
    // passes it to the outer level.
    nombre1Pris_ = 0;
    nombre1_ = display_;
    nombre2_ = zero();
}

// ---------------------------------------------------------------------------
// Memories and clipboard.

void CalculatorEngine::memoryStore(int i) { memories_[std::size_t(i)] = display_; }

void CalculatorEngine::memoryAdd(int i) {
    double m = 0, d = 0;
    // The sum is tested before it is stored, since two finite numbers can overflow.
    if (!number(memories_[std::size_t(i)], &m) || !number(display_, &d) || !std::isfinite(m + d)) {
        fail();  // the memory keeps its value
        return;
    }
    memories_[std::size_t(i)] = text(m + d);
}

void CalculatorEngine::memorySubtract(int i) {
    double m = 0, d = 0;
    if (!number(memories_[std::size_t(i)], &m) || !number(display_, &d) || !std::isfinite(m - d)) {
        fail();
        return;
    }
    memories_[std::size_t(i)] = text(m - d);
}

void CalculatorEngine::memoryRecall(int i) {
    display_ = memories_[std::size_t(i)];
    // Counts as typed, so that the next operator or "=" computes with it.
    saisieEnCours_ = true;
}

bool CalculatorEngine::paste(const QString &clipboardText) {
    // A text longer than the entry is refused whole, with a box like the other
    // refusals: cutting it would change its value, and a silent refusal looks like
    // an empty clipboard.
    const QString t = clipboardText.trimmed();
    if (t.size() > kMaxEntryLength) {
        message(QStringLiteral("Impossible de coller plus de %1 caractères").arg(kMaxEntryLength));
        return false;
    }
    // The value serves only as a test: the trimmed text is shown as written, so "1,50" keeps its
    // zero.
    double v = 0;
    if (!number(t, &v))
        return false;
    display_ = t;
    return true;
}

bool CalculatorEngine::keyPress(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') {
        digit(u - u'0');
        return true;
    }
    switch (u) {
    // The "." key gives the user's separator, whichever it is; a "," is not handled here and
    // returns false.
    case u'.': point(); return true;
    case u'+': op(Add); return true;
    case u'-': op(Subtract); return true;
    case u'*': op(Multiply); return true;
    case u'/': op(Divide); return true;
    case 8: backspace(); return true;
    case u'(': openBracket(); return true;
    case u')': closeBracket(); return true;
    case u'e': exponent(); return true;
    case u'%': function(Percent); return true;
    default: return false;
    }
}

// ---------------------------------------------------------------------------
// Function keys.

void CalculatorEngine::function(int i) {
    parOuvPrecedent_ = false;
    logo_ = false;
    // The work is done in decimals and decim2 converts back at the end: the square of 1,30 is 1.5
    // X 1.5 = 2.25, shown as "2,15".
    if (mmss_ && !decim1()) {
        fail();
        return;
    }
    // The result counts as typed, so the next operator uses it as an operand.
    saisieEnCours_ = true;
    removeTrailingSeparator();

    const bool inv = inverse_;
    double pi = 0;
    number(piText(), &pi);
    double x = 0;
    const bool needsNumber = i != Sign && i != Pi;
    if (needsNumber && !number(display_, &x)) {
        fail();
        return;
    }
    // Angles in and out of the trigonometric keys, at full precision so that
    // exact angles come out exact (inverse sine of 1 is 90 degrees).
    const auto toRadians = [&](double v) { return radian_ ? v : pi * (v / 180); };
    const auto fromRadians = [&](double v) { return radian_ ? v : v * 180 / pi; };

    double r = 0;
    switch (i) {
    // Worked on the text: outside minutes-seconds mode, an entry of more than 15 digits keeps them
    // all.
    case Sign:
        if (display_.startsWith(u'-'))
            display_.remove(0, 1);
        else
            display_.prepend(u'-');
        break;
    case SquareRoot:
        if (x < 0)
            return refuse(QStringLiteral("Racine carrée d'un nombre négatif impossible"));
        r = std::sqrt(x);
        break;
    case Square: r = x * x; break;
    case CubeRoot:
        if (x < 0)
            return refuse(QStringLiteral("Racine cubique d'un nombre négatif impossible"));
        r = std::pow(x, 0.3333333333333333);
        break;
    case Cube: r = x * x * x; break;
    case Pi: display_ = piText(); break;
    case Reciprocal:
        if (x == 0)
            return refuse(QStringLiteral("impossible de faire 1 divisé par 0"));
        r = 1 / x;
        break;
    case Sine:
        if (!inv) {
            r = std::sin(toRadians(x));
        } else {
            // No angle exists outside this range. The two ends are given directly, as sqrt(1 - x *
            // x) is 0 there.
            if (x < -1 || x > 1)
                return fail();
            // The principal value, -90 to 90 degrees.
            r = x == 1 ? pi / 2 : x == -1 ? -pi / 2 : std::atan(x / std::sqrt(1 - x * x));
            r = fromRadians(r);
        }
        break;
    case Cosine:
        if (!inv) {
            r = std::cos(toRadians(x));
        } else {
            if (x < -1 || x > 1)
                return fail();
            // The arc sine of -x plus a quarter turn, 2 * atan(1) being pi / 2. For 0,5 that is
            // -30 + 90 = 60 degrees.
            r = x == 1 ? 0 : x == -1 ? pi : std::atan(-x / std::sqrt(1 - x * x)) + 2 * std::atan(1.0);
            r = fromRadians(r);
        }
        break;
    case Tangent: r = inv ? fromRadians(std::atan(x)) : std::tan(toRadians(x)); break;
    case Log10:
        if (!inv && x <= 0)
            return fail();
        // The quotient may miss a whole number by a last bit; the 15 digits of text() bring log
        // 1000 back to 3. The inverse takes any x, its overflow being caught at the end.
        r = inv ? std::pow(10.0, x) : std::log(x) / std::log(10.0);
        break;
    case Ln:
        if (!inv && x <= 0)
            return fail();
        r = inv ? std::exp(x) : std::log(x);
        break;
    case Factorial: {
        // The limits hold the rounded value between -32768 and 32767: 32767.5 would round to
        // 32768.
        if (!(x >= -32768.5 && x < 32767.5))
            return fail();
        // The product runs at full precision: rounding each step to 15 digits
        // would spoil the last digits shown (170! is 7,25741561530799E+306).
        const long n = std::lrint(x);  // halves to the even neighbour
        // 0 and 1 skip the loop and give 1. By the rounding above, 2,5 gives 2! = 2 and 3,5 gives
        // 4! = 24. From 171 the product is infinite: the loop stops and the finite test fails it.
        r = 1;
        for (long k = 2; k <= n && std::isfinite(r); ++k)
            r *= double(k);
        break;
    }
    case Percent:
        // A share of the first operand: in 200 + 10 % the display becomes 20, and "=" gives 220.
        // With Multiply it becomes 0,1, so 200 X 10 % = gives 20.
        if (opEnAttente_ == Add || opEnAttente_ == Subtract) {
            double a = 0;
            if (!operand(nombre1_, &a))
                return fail();
            r = a * (x * 0.01);
        } else if (opEnAttente_ == Multiply) {
            r = x * 0.01;
        } else {
            r = x;  // divide and power leave the display as it is
        }
        break;
    default: return;
    }
    // These cases have already left their text in display_; writing r over it would lose it or
    // round it to 15 digits.
    const bool textResult = i == Sign || i == Pi || (i == Percent && opEnAttente_ >= Divide);
    if (!textResult) {
        if (!std::isfinite(r))
            return fail();
        display_ = text(r);
    }
    inverse_ = false;
    decim2();
}

// Holds until a digit, Backspace, an operator, "=", a completed function key or "AC" turns it off.
void CalculatorEngine::toggleInverse() { inverse_ = !inverse_; }

void CalculatorEngine::toggleAngleUnit() {
    double pi = 0, x = 0;
    number(piText(), &pi);
    // The shown value follows the unit; a display that holds no number stays as it is.
    if (number(display_, &x))
        display_ = radian_ ? text(x * 180 / pi) : text(pi * (x / 180));
    // Flipped last, because the conversion above reads the unit being left: 180 degrees becomes
    // 3,14159265358979.
    radian_ = !radian_;
}

// ---------------------------------------------------------------------------
// Minutes-seconds.

bool CalculatorEngine::decim1() {
    // decim1 and decim2 enclose work on the display, decim3 and decim4 a computation on both
    // operands. Each conversion must run once: 1,30 gives 1.5, and a second pass would read that
    // as 1 minute 50.
    double x = 0;
    if (!mmss_)
        return true;
    if (!number(display_, &x))
        return false;
    display_ = text(minutesSecondsToDecimal(x));
    return true;
}

void CalculatorEngine::decim2() {
    double x = 0;
    if (mmss_ && number(display_, &x))
        display_ = decimalToMinutesSeconds(x, sep_);
}

bool CalculatorEngine::decim3() {
    if (!mmss_)
        return true;
    double a = 0, b = 0;
    // Both operands are read before either is rewritten, so a failure never leaves one converted
    // and the other not.
    if (!operand(nombre1_, &a) || !operand(nombre2_, &b))
        return false;
    nombre1_ = text(minutesSecondsToDecimal(a));
    nombre2_ = text(minutesSecondsToDecimal(b));
    return true;
}

void CalculatorEngine::decim4() {
    if (!mmss_)
        return;
    double a = 0, b = 0;
    if (operand(nombre1_, &a))
        nombre1_ = decimalToMinutesSeconds(a, sep_);
    if (operand(nombre2_, &b))
        nombre2_ = decimalToMinutesSeconds(b, sep_);
    decim2();
}

void CalculatorEngine::toggleMinutesSeconds() {
    if (!mmss_) {
        // decim1 and decim2 do nothing while mmss_ is false, so the flag goes up before decim2 and
        // comes down after decim1.
        mmss_ = true;
        decim2();
    } else {
        decim1();
        mmss_ = false;
    }
}

// ---------------------------------------------------------------------------
// Statistics.

void CalculatorEngine::toggleStatistics() {
    clearAll();
    // Leaving the mode keeps the labels and the series; they are emptied on the next entry.
    if (stat_) {
        stat_ = false;
        return;
    }
    if (mmss_)
        toggleMinutesSeconds();
    stat_ = true;
    for (int i = 0; i < 6; ++i)
        stl_[std::size_t(i)] = statName(i);
    donnees_.clear();
}

void CalculatorEngine::statClear() {
    // Two toggles end in the mode they started from, and one of them is the switch on, which
    // empties the series.
    toggleStatistics();
    toggleStatistics();
}

void CalculatorEngine::statRecall(int i) {
    double v = 0;
    // A label that still shows its name holds no value to recall.
    if (!number(stl_[std::size_t(i)], &v))
        return;
    display_ = stl_[std::size_t(i)];
    saisieEnCours_ = true;  // like a memory recall: it counts as typed
}

void CalculatorEngine::CalStat() {
    double x = 0;
    if (!number(display_, &x)) {
        fail();
        return;
    }
    // All work is done on copies, so that a failure midway leaves labels and series untouched.
    std::array<QString, 6> l = stl_;
    std::vector<double> data = donnees_;
    bool ok = true;
    // Each partial value passes through its label's text, as the labels show it.
    const auto through = [&](double v) {
        if (!std::isfinite(v))
            ok = false;
        return ok ? text(v) : QStringLiteral("0");
    };
    const auto num = [&](const QString &t) {
        double v = 0;
        if (!number(t, &v))
            ok = false;
        return v;
    };
    if (data.empty()) {
        l[0] = display_;
        l[1] = QStringLiteral("1");
        data.push_back(x);
        l[2] = display_;
        l[4] = QStringLiteral("0");
        l[3] = QStringLiteral("0");
        const double s = num(l[0]);
        l[5] = through(s * s);
    } else {
        // A full series refuses the value with a message but no reset.
        if (int(data.size()) >= kMaxStatValues) {
            message(QStringLiteral("Vous avez dépassé le maximum de 209 données"));
            return;
        }
        data.push_back(x);
        const double n = double(data.size());
        l[1] = text(n);
        l[0] = l[4] = l[5] = QStringLiteral("0");
        // Everything is recomputed from the data, not from the old labels, which forma may have
        // cut. The values 2 and 6 give sum 8, squares 40, mean 4, variance (4 + 4) / 2 = 4 and
        // deviation 2.
        for (double d : data) {
            l[0] = through(num(l[0]) + d);
            l[5] = through(num(l[5]) + d * d);
        }
        l[2] = through(num(l[0]) / num(l[1]));
        const double m = num(l[2]);
        for (double d : data)
            l[4] = through(num(l[4]) + (d - m) * (d - m));
        l[4] = through(num(l[4]) / n);  // population variance
        l[3] = through(std::sqrt(num(l[4])));
    }
    if (!ok) {
        fail();  // the series stays as it was
        return;
    }
    // Cut only now, so that no computation above reads a shortened text.
    for (QString &t : l)
        if (t.size() > 15)
            t = forma(t, sep_);
    stl_ = l;
    donnees_ = std::move(data);
}
