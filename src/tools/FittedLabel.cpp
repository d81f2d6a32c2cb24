#include "tools/FittedLabel.h"
#include "platform/UserLocale.h"
#include "tools/engine/CalculatorEngine.h"

#include <QFontMetrics>
#include <QLocale>
#include <QPainter>
#include <QRegularExpression>
#include <QStyle>

#include <algorithm>
#include <optional>

namespace {

const QString kEllipsis = QStringLiteral("…");

int textWidth(const QFont &font, const QString &text) { return QFontMetrics(font).horizontalAdvance(text); }

// Shortens a text in exponent form by the end of its mantissa; the exponent stays.
QString shortenedMantissa(const QString &head, const QString &tail, const QFont &font, int width) {
    for (qsizetype keep = head.size() - 1; keep > 0; --keep) {
        const QString candidate = head.left(keep) + kEllipsis + tail;
        if (textWidth(font, candidate) <= width)
            return candidate;
    }
    return kEllipsis;
}

// A number written without exponent: sign, whole digits, separator, decimals.
struct PlainNumber {
    QString sign, whole, fraction;
};

std::optional<PlainNumber> plainNumber(const QString &text, const QString &sep) {
    const QRegularExpression form(
        QStringLiteral("^([+-]?)([0-9]+)(?:%1([0-9]*))?$").arg(QRegularExpression::escape(sep)));
    const QRegularExpressionMatch m = form.match(text);
    if (sep.isEmpty() || !m.hasMatch())
        return std::nullopt;
    return PlainNumber{m.captured(1), m.captured(2), m.captured(3)};
}

// Shortens `text` until it fits. A number in exponent form loses digits of its
// mantissa and keeps its exponent. A number without exponent loses decimals only
// while its whole part and first significant digit stay in sight; beyond that it
// is written in exponent form, so that no shortened number reads a thousand
// times smaller than it is. Anything else loses its end.
QString shortened(const QString &text, const QFont &font, int width, const QString &sep) {
    const qsizetype e = text.indexOf(QLatin1Char('E'));
    if (e > 0)
        return shortenedMantissa(text.left(e), text.mid(e), font, width);
    if (const std::optional<PlainNumber> n = plainNumber(text, sep)) {
        const qsizetype point = n->sign.size() + n->whole.size();  // where the separator stands
        const qsizetype significant = text.indexOf(QRegularExpression(QStringLiteral("[1-9]")));
        for (qsizetype keep = text.size() - 1; keep > point && keep > significant; --keep) {
            const QString candidate = text.left(keep) + kEllipsis;
            if (textWidth(font, candidate) <= width)
                return candidate;
        }
        const QString exp = CalculatorEngine::exponentForm(text, sep);
        if (!exp.isEmpty()) {
            if (textWidth(font, exp) <= width)
                return exp;
            const qsizetype at = exp.indexOf(u'E');
            return shortenedMantissa(exp.left(at), exp.mid(at), font, width);
        }
    }
    return shortenedMantissa(text, QString(), font, width);
}

}  // namespace

int FittedLabel::availableWidth() const {
    const QRect area = contentsRect();
    // QLabel keeps a margin on each side and an indent on the aligned side.
    return std::max(0, area.width() - 2 * margin() - std::max(0, indent()) - 2);
}

FittedLabel::Fit FittedLabel::fit() const {
    Fit f{text(), font()};
    const int width = availableWidth();
    if (f.text.isEmpty() || textWidth(f.font, f.text) <= width)
        return f;
    double points = f.font.pointSizeF();
    while (points - 0.5 >= minimumPoints_) {
        points -= 0.5;
        f.font.setPointSizeF(points);
        if (textWidth(f.font, f.text) <= width)
            return f;
    }
    f.text = shortened(f.text, f.font, width, separator_.isEmpty() ? UserLocale::numbers().decimalPoint() : separator_);
    return f;
}

void FittedLabel::paintEvent(QPaintEvent *event) {
    QFrame::paintEvent(event);  // the frame; a style sheet's background is already drawn
    const Fit f = fit();
    QPainter p(this);
    p.setFont(f.font);
    const QRect area = contentsRect().adjusted(margin() + 1, margin(), -margin() - 1, -margin());
    style()->drawItemText(&p, area, int(alignment()), palette(), isEnabled(), f.text, foregroundRole());
}
