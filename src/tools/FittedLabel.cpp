#include "tools/FittedLabel.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>

#include <algorithm>

namespace {

const QString kEllipsis = QStringLiteral("…");

int textWidth(const QFont &font, const QString &text) { return QFontMetrics(font).horizontalAdvance(text); }

// Shortens `text` until it fits: a number in exponent form loses digits of its
// mantissa and keeps its exponent, anything else loses its end.
QString shortened(const QString &text, const QFont &font, int width) {
    const qsizetype e = text.indexOf(QLatin1Char('E'));
    const QString head = e > 0 ? text.left(e) : text;
    const QString tail = e > 0 ? text.mid(e) : QString();
    for (qsizetype keep = head.size() - 1; keep > 0; --keep) {
        const QString candidate = head.left(keep) + kEllipsis + tail;
        if (textWidth(font, candidate) <= width)
            return candidate;
    }
    return kEllipsis;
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
    f.text = shortened(f.text, f.font, width);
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
