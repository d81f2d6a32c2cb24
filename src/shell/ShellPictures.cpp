/*
 * Paints the icons and the about box background with QPainter, on pixmaps made at each call.
 * trayPicture lays a stepping arrow over the calendar mark, menuBitmap picks one small drawing by
 * key, and splashBackground puts the same calendar beside the title. The calendar scales with the
 * rectangle it is given, whereas the arrow and the menu drawings use fixed coordinates for 32 and
 * 16 pixel canvases. Nothing is cached, so a caller that needs a picture often should keep it.
 */
#include "shell/ShellPictures.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>

namespace ShellPictures {

namespace {

// drawTransferArrow has its coordinates written for this size; changing it alone would misplace
// the arrow, while the calendar would follow.
constexpr int kTraySize = 32;

// A new QPixmap holds undefined pixels, so it is cleared to transparent before anything is drawn
// on it.
QPixmap blank(int size) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    return pm;
}

// The program's mark: a small calendar page with a "C" on it.
void drawCalendar(QPainter &p, const QRectF &r) {
    // One unit is a 32nd of the width, so r is expected to be square. At 32 pixels u is 1 and the
    // page spans 2 to 30 across and 4 to 30 down; at 16 pixels u is 0.5 and the "C" is 8 pixels
    // high.
    const qreal u = r.width() / 32.0;
    QRectF page = r.adjusted(2 * u, 4 * u, -2 * u, -2 * u);
    p.setPen(QPen(QColor(40, 50, 90), 1.5 * u));
    p.setBrush(QColor(250, 250, 244));
    p.drawRoundedRect(page, 3 * u, 3 * u);
    QRectF header(page.left(), page.top(), page.width(), 8 * u);
    QPainterPath hp;
    hp.addRoundedRect(header, 3 * u, 3 * u);
    p.fillPath(hp, QColor(196, 40, 40));
    p.setPen(QPen(QColor(60, 60, 60), 1.5 * u));
    // The two binding rings start above the page's top edge and end inside the red header, so they
    // must be drawn after it.
    p.drawLine(QPointF(page.left() + 7 * u, r.top() + 2 * u), QPointF(page.left() + 7 * u, page.top() + 4 * u));
    p.drawLine(QPointF(page.right() - 7 * u, r.top() + 2 * u), QPointF(page.right() - 7 * u, page.top() + 4 * u));
    QFont f("Arial");
    f.setBold(true);
    f.setPixelSize(int(16 * u));
    p.setFont(f);
    p.setPen(QColor(30, 60, 140));
    p.drawText(QRectF(page.left(), header.bottom(), page.width(), page.bottom() - header.bottom()),
               Qt::AlignCenter, "C");
}

// An arrow over the calendar, its position stepping with the animation frame.
void drawTransferArrow(QPainter &p, bool down, int frame) {
    const qreal step = 5.0;
    // y grows downwards, so the download arrow adds the step and the upload one subtracts it:
    // frames 0 to 3 give 6, 11, 16, 21 going down and 24, 19, 14, 9 going up.
    const qreal y0 = down ? 6 + frame * step : 24 - frame * step;
    QPainterPath arrow;
    const qreal x = 25, w = 6, h = 7;
    if (down) {
        // With x = 25 and w = 6 the shaft runs from 23.5 to 26.5 and the head from 21 to 29, near
        // the right edge of the icon. The upload outline mirrors this one about y0.
        arrow.moveTo(x - w / 2 + 1.5, y0 - h);
        arrow.lineTo(x + w / 2 - 1.5, y0 - h);
        arrow.lineTo(x + w / 2 - 1.5, y0 - 2);
        arrow.lineTo(x + w / 2 + 1, y0 - 2);
        arrow.lineTo(x, y0 + 2);
        arrow.lineTo(x - w / 2 - 1, y0 - 2);
        arrow.lineTo(x - w / 2 + 1.5, y0 - 2);
    } else {
        arrow.moveTo(x - w / 2 + 1.5, y0 + h);
        arrow.lineTo(x + w / 2 - 1.5, y0 + h);
        arrow.lineTo(x + w / 2 - 1.5, y0 + 2);
        arrow.lineTo(x + w / 2 + 1, y0 + 2);
        arrow.lineTo(x, y0 - 2);
        arrow.lineTo(x - w / 2 - 1, y0 + 2);
        arrow.lineTo(x - w / 2 + 1.5, y0 + 2);
    }
    arrow.closeSubpath();
    p.setPen(QPen(Qt::white, 1));
    p.setBrush(down ? QColor(20, 140, 40) : QColor(220, 110, 0));
    p.drawPath(arrow);
}

// Draws a sheet with its top right corner cut off, then the fold as a triangle over the cut. The
// pen stays grey and the brush keeps the fold colour, so callers set their own pen before adding
// lines.
void page(QPainter &p, const QColor &fold) {
    p.setPen(QColor(90, 90, 90));
    p.setBrush(Qt::white);
    QPolygonF poly({QPointF(3, 1), QPointF(10, 1), QPointF(13, 4), QPointF(13, 15), QPointF(3, 15)});
    p.drawPolygon(poly);
    p.setBrush(fold);
    p.drawPolygon(QPolygonF({QPointF(10, 1), QPointF(10, 4), QPointF(13, 4)}));
}

// The font and pen set here stay on the painter after the call.
void letter(QPainter &p, const QRectF &r, const QString &text, const QColor &color, int px, bool bold = true) {
    QFont f("Arial");
    f.setBold(bold);
    f.setPixelSize(px);
    p.setFont(f);
    p.setPen(color);
    p.drawText(r, Qt::AlignCenter, text);
}

// The painter arrives with its default pen and brush, and one branch runs per call. A key without
// a branch draws nothing and leaves the pixmap transparent.
void drawMenuKey(QPainter &p, const QString &key) {
    const QRectF all(0, 0, 16, 16);
    if (key == "excel") {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(30, 120, 60));
        p.drawRoundedRect(QRectF(1, 1, 14, 14), 2, 2);
        letter(p, all, "X", Qt::white, 12);
    } else if (key == "word") {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 80, 170));
        p.drawRoundedRect(QRectF(1, 1, 14, 14), 2, 2);
        letter(p, all, "W", Qt::white, 11);
    } else if (key == "notepad") {
        page(p, QColor(220, 220, 220));
        p.setPen(QColor(120, 140, 200));
        // Gives four text lines, at y = 6, 8, 10 and 12, within the sheet's 3 to 13 width.
        for (int y = 6; y <= 13; y += 2)
            p.drawLine(5, y, 11, y);
    } else if (key == "wordpad") {
        page(p, QColor(170, 200, 250));
        p.setPen(QColor(40, 80, 170));
        p.drawLine(5, 6, 11, 6);
        p.setPen(QColor(200, 60, 60));
        p.drawLine(5, 9, 9, 9);
        p.setPen(QColor(40, 140, 60));
        p.drawLine(5, 12, 11, 12);
    } else if (key == "cmd") {
        p.setPen(QColor(160, 160, 160));
        p.setBrush(Qt::black);
        p.drawRect(QRectF(0.5, 2.5, 15, 11));
        p.setPen(QPen(QColor(200, 200, 200), 1.2));
        p.drawLine(QPointF(3, 6), QPointF(6, 8));
        p.drawLine(QPointF(6, 8), QPointF(3, 10));
        p.drawLine(QPointF(8, 11), QPointF(12, 11));
    } else if (key == "regedit") {
        p.setPen(QColor(20, 60, 140));
        p.setBrush(QColor(80, 150, 230));
        p.drawRect(QRectF(1.5, 8.5, 6, 6));
        p.drawRect(QRectF(8.5, 8.5, 6, 6));
        p.setBrush(QColor(120, 190, 250));
        p.drawRect(QRectF(5, 1.5, 6, 6));
    } else if (key == "explorer") {
        p.setPen(QColor(150, 110, 20));
        p.setBrush(QColor(240, 200, 80));
        p.drawPolygon(QPolygonF({QPointF(1, 3), QPointF(6, 3), QPointF(8, 5), QPointF(15, 5), QPointF(15, 14),
                                 QPointF(1, 14)}));
        p.setBrush(QColor(250, 220, 120));
        p.drawRect(QRectF(1, 7, 14, 7));
    } else if (key == "timehide") {
        p.setPen(QPen(QColor(60, 60, 60), 1.2));
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(1, 4, 14, 8));
        p.setBrush(QColor(60, 110, 180));
        p.drawEllipse(QRectF(5.5, 5.5, 5, 5));
        p.setPen(QPen(QColor(200, 40, 40), 1.6));
        // The red stroke comes last so that it crosses out the eye.
        p.drawLine(QPointF(2, 14), QPointF(14, 2));
    } else if (key == "az") {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(235, 245, 235));
        p.drawRect(QRectF(0, 0, 16, 16));
        letter(p, QRectF(0, 0, 9, 10), "A", QColor(30, 120, 60), 9);
        letter(p, QRectF(7, 6, 9, 10), "Z", QColor(30, 60, 140), 9);
    } else if (key == "alarm") {
        p.setPen(QColor(120, 90, 0));
        p.setBrush(QColor(240, 190, 40));
        QPainterPath bell;
        bell.moveTo(8, 1.5);
        bell.cubicTo(3, 2, 4, 9, 2, 12);
        bell.lineTo(14, 12);
        bell.cubicTo(12, 9, 13, 2, 8, 1.5);
        p.drawPath(bell);
        p.drawEllipse(QRectF(6.5, 12, 3, 3));
    } else if (key == "info") {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 100, 200));
        p.drawEllipse(QRectF(1, 1, 14, 14));
        letter(p, all, "i", Qt::white, 11);
    } else if (key == "freq") {
        p.setPen(QPen(QColor(130, 40, 160), 1.4));
        QPainterPath wave;
        wave.moveTo(0, 8);
        // The sine has a period of 8 pixels, so two waves fit the width. It swings 5 pixels around
        // y = 8: x = 2 gives about 3, the top, and x = 6 about 13, the bottom.
        for (int x = 0; x <= 16; ++x)
            wave.lineTo(x, 8 - 5 * std::sin(x * 3.14159 / 4));
        // drawPath fills even an open path with the current brush; with none, only the curve
        // shows.
        p.setBrush(Qt::NoBrush);
        p.drawPath(wave);
    } else if (key == "calc") {
        p.setPen(QColor(60, 60, 60));
        p.setBrush(QColor(200, 200, 205));
        p.drawRoundedRect(QRectF(2.5, 0.5, 11, 15), 1.5, 1.5);
        p.setBrush(QColor(170, 210, 170));
        p.drawRect(QRectF(4, 2, 8, 3));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(70, 70, 80));
        // Keys of 2 pixels, 3 apart, start at x = 4, 7, 10 and y = 7, 10, 13, so the last one ends
        // at 12 by 15, inside the body.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                p.drawRect(QRectF(4 + c * 3, 7 + r * 3, 2, 2));
    } else if (key == "close") {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(200, 40, 40));
        p.drawEllipse(QRectF(1, 1, 14, 14));
        p.setPen(QPen(Qt::white, 2));
        p.drawLine(QPointF(5, 5), QPointF(11, 11));
        p.drawLine(QPointF(11, 5), QPointF(5, 11));
    } else if (key == "aide") {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(240, 180, 20));
        p.drawEllipse(QRectF(1, 1, 14, 14));
        letter(p, all, "?", Qt::white, 12);
    } else if (key == "backup") {
        p.setPen(QColor(30, 30, 70));
        p.setBrush(QColor(60, 70, 140));
        p.drawRect(QRectF(1.5, 1.5, 13, 13));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4, 2, 8, 5));
        p.setBrush(QColor(180, 180, 190));
        p.drawRect(QRectF(4.5, 9.5, 7, 5));
    } else if (key == "agenda") {
        drawCalendar(p, QRectF(0, 0, 16, 16));
    }
}

}  // namespace

// State 7, for example, is upload frame 2, with the arrow at y0 = 14. A state outside 1 to 8 gets
// the plain calendar.
QIcon trayPicture(int state) {
    QPixmap pm = blank(kTraySize);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    drawCalendar(p, QRectF(0, 0, kTraySize, kTraySize));
    if (state >= 1 && state <= 4)
        drawTransferArrow(p, true, state - 1);
    else if (state >= 5 && state <= 8)
        drawTransferArrow(p, false, state - 5);
    // Painting must end before the pixmap is copied into the icon.
    p.end();
    return QIcon(pm);
}

// Keep this list in step with drawMenuKey: a key listed here without a branch there yields an
// empty picture, and a branch whose key is not listed is never reached, as menuBitmap turns it
// away first.
QStringList menuKeys() {
    return {"excel", "word", "notepad", "wordpad", "cmd", "regedit", "explorer", "timehide", "az",
            "alarm", "info", "freq", "calc", "close", "aide", "backup", "agenda"};
}

QPixmap menuBitmap(const QString &key) {
    if (!menuKeys().contains(key))
        return QPixmap();
    QPixmap pm = blank(16);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    drawMenuKey(p, key);
    p.end();
    return pm;
}

// The size must not be empty, since a painter cannot draw on a null pixmap.
QPixmap splashBackground(const QSize &size) {
    QPixmap pm(size);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, size.width(), size.height());
    g.setColorAt(0, QColor(20, 40, 90));
    g.setColorAt(0.6, QColor(40, 80, 150));
    g.setColorAt(1, QColor(90, 40, 110));
    // The opaque gradient covers the whole pixmap, so no clearing is needed first.
    p.fillRect(pm.rect(), g);
    // Soft light behind the title.
    QRadialGradient glow(size.width() * 0.3, size.height() * 0.3, size.width() * 0.5);
    glow.setColorAt(0, QColor(255, 255, 255, 60));
    glow.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillRect(pm.rect(), glow);
    // Starting 84 pixels from the right edge, the 64 pixel calendar leaves a margin of 20.
    drawCalendar(p, QRectF(size.width() - 84, 14, 64, 64));
    // Title and notice stay above the version label (y 96) and clear of the calendar.
    QFont f("Arial");
    f.setBold(true);
    f.setPixelSize(size.height() / 5);
    p.setFont(f);
    p.setPen(QColor(255, 255, 192));
    // The box starts at 24 and ends 96 pixels from the right edge, 12 short of the calendar. The
    // font follows the height, 40 pixels for a height of 200, but this box stays 48 high.
    p.drawText(QRectF(24, 14, size.width() - 120, 48), Qt::AlignLeft | Qt::AlignVCenter, "Corvane");
    QFont s("Arial");
    s.setPixelSize(11);
    p.setFont(s);
    p.setPen(QColor(220, 225, 240));
    p.drawText(QRectF(26, 62, size.width() - 120, 28), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
               "Boîte à outils et agenda");
    p.setPen(QPen(QColor(255, 255, 192, 120), 1));
    p.drawLine(QPointF(24, size.height() - 30), QPointF(size.width() - 24, size.height() - 30));
    p.end();
    return pm;
}

}  // namespace ShellPictures
