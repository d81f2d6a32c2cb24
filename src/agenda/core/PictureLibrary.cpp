/*
 * Keeps a numbered list of small pictures: a fixed set painted by code at construction, then the
 * image files of one folder, then those the user adds. Numbers start at 1 and follow the order of
 * the list, so the built-in table must keep its order and files come after it. Every file goes
 * through one loader that brings it to the common size and pixel format, and a file it refuses
 * takes no number. Adding a picture first copies the chosen file into the folder under the next
 * free name, then loads that copy.
 */
#include "agenda/core/PictureLibrary.h"

#include "common/fonctionsTrov.h"
#include "platform/DataRoot.h"
#include "platform/Dialogs.h"
#include "platform/RegularFile.h"
#include "platform/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QtMath>

// ---------------------------------------------------------------------------
// The built-in pictures, drawn once at 100 x 65 on a soft background each.
// ---------------------------------------------------------------------------
namespace {

using Draw = void (*)(QPainter &);

const QColor kInk(40, 40, 50);

// Replaces the painter's whole pen but leaves the brush alone, so a drawing that wants an outline
// without filling must also set Qt::NoBrush. Round caps and joins keep short strokes and corners
// soft at this small size.
void pen(QPainter &p, const QColor &c, qreal w = 1.5) {
    QPen pe(c, w);
    pe.setCapStyle(Qt::RoundCap);
    pe.setJoinStyle(Qt::RoundJoin);
    p.setPen(pe);
}

void drawBell(QPainter &p) {
    QPainterPath bell;
    bell.moveTo(30, 46);
    bell.quadTo(38, 40, 38, 28);
    bell.cubicTo(38, 12, 62, 12, 62, 28);
    bell.quadTo(62, 40, 70, 46);
    bell.closeSubpath();
    pen(p, QColor(150, 100, 0));
    p.setBrush(QColor(245, 190, 40));
    p.drawPath(bell);
    p.drawEllipse(QPointF(50, 13), 3, 3);
    p.setBrush(QColor(150, 100, 0));
    p.drawEllipse(QPointF(50, 50), 4, 4);
    p.setBrush(Qt::NoBrush);
    pen(p, QColor(200, 80, 30), 2);
    // drawArc counts in sixteenths of a degree, counterclockwise from three o'clock. This arc runs
    // from 100 to 260 degrees and bulges left; the next runs from -80 to 80 and bulges right, so
    // the two mirror each other around the bell.
    p.drawArc(QRectF(18, 18, 14, 24), 100 * 16, 160 * 16);
    p.drawArc(QRectF(68, 18, 14, 24), -80 * 16, 160 * 16);
}

// Draws a dial of radius r around c showing h:m. Angles here run clockwise from twelve o'clock,
// hence sine for x and minus cosine for y, since y grows downward.
void drawClockFace(QPainter &p, QPointF c, qreal r, int h, int m) {
    pen(p, kInk, 2);
    p.setBrush(Qt::white);
    p.drawEllipse(c, r, r);
    for (int i = 0; i < 12; ++i) {
        const qreal a = qDegreesToRadians(i * 30.0);
        // The marks at 12, 3, 6 and 9 start further in and are thicker than the other eight.
        const qreal r1 = r * (i % 3 == 0 ? 0.75 : 0.85);
        pen(p, kInk, i % 3 == 0 ? 2 : 1);
        p.drawLine(QPointF(c.x() + r1 * qSin(a), c.y() - r1 * qCos(a)),
                   QPointF(c.x() + r * 0.95 * qSin(a), c.y() - r * 0.95 * qCos(a)));
    }
    // The hour hand moves on with the minutes: 10:10 gives (10 + 10/60) x 30 = 305 degrees, and
    // the minute hand 10 x 6 = 60. The h % 12 lets 24-hour values share the same dial.
    const qreal ah = qDegreesToRadians((h % 12 + m / 60.0) * 30.0), am = qDegreesToRadians(m * 6.0);
    pen(p, QColor(0, 0, 200), 3);
    p.drawLine(c, QPointF(c.x() + r * 0.5 * qSin(ah), c.y() - r * 0.5 * qCos(ah)));
    pen(p, QColor(0, 0, 200), 2);
    p.drawLine(c, QPointF(c.x() + r * 0.8 * qSin(am), c.y() - r * 0.8 * qCos(am)));
}

void drawClock(QPainter &p) { drawClockFace(p, QPointF(50, 32.5), 26, 10, 10); }

void drawPhone(QPainter &p) {
    pen(p, QColor(90, 10, 10));
    p.setBrush(QColor(200, 30, 40));
    QPainterPath body;
    body.moveTo(28, 58);
    body.lineTo(34, 32);
    body.lineTo(66, 32);
    body.lineTo(72, 58);
    body.closeSubpath();
    p.drawPath(body);
    p.drawRoundedRect(QRectF(22, 18, 56, 12), 6, 6);
    p.setBrush(QColor(240, 240, 240));
    p.drawEllipse(QPointF(50, 45), 9, 9);
    p.setBrush(kInk);
    // Eight finger holes, 45 degrees apart, on a circle of radius 6 inside the dial of radius 9.
    for (int i = 0; i < 8; ++i) {
        const qreal a = qDegreesToRadians(i * 45.0);
        p.drawEllipse(QPointF(50 + 6 * qCos(a), 45 + 6 * qSin(a)), 1.2, 1.2);
    }
    p.setBrush(Qt::NoBrush);
    pen(p, QColor(90, 10, 10), 1.5);
    p.drawArc(QRectF(80, 10, 12, 16), -60 * 16, 120 * 16);
    p.drawArc(QRectF(8, 10, 12, 16), 120 * 16, 120 * 16);
}

void drawCake(QPainter &p) {
    pen(p, QColor(110, 60, 30));
    p.setBrush(QColor(160, 100, 60));
    p.drawRect(QRectF(22, 42, 56, 16));
    p.setBrush(QColor(250, 180, 200));
    p.drawRect(QRectF(28, 30, 44, 12));
    pen(p, Qt::white, 3);
    p.drawLine(QPointF(23, 44), QPointF(77, 44));
    p.drawLine(QPointF(29, 32), QPointF(71, 32));
    for (int i = 0; i < 4; ++i) {
        const qreal x = 36 + i * 9.5;
        // The pen is set again for each candle because the flame of the one before switched it
        // off. The candles stand at x = 36, 45.5, 55 and 64.5.
        pen(p, QColor(60, 120, 220), 3);
        p.drawLine(QPointF(x, 29), QPointF(x, 18));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 160, 0));
        p.drawEllipse(QPointF(x, 13), 2.2, 3.5);
    }
    pen(p, QColor(120, 120, 120), 2);
    p.drawLine(QPointF(16, 59), QPointF(84, 59));
}

void drawDoctor(QPainter &p) {
    pen(p, QColor(160, 160, 170));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(14, 10, 44, 44), 8, 8);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(220, 30, 40));
    p.drawRect(QRectF(31, 17, 10, 30));
    p.drawRect(QRectF(21, 27, 30, 10));
    // The tube is made of open curves, which a brush would fill as if they were closed, so filling
    // is switched off for this path.
    p.setBrush(Qt::NoBrush);
    pen(p, QColor(60, 60, 70), 2.5);
    QPainterPath tube;
    tube.moveTo(64, 8);
    tube.cubicTo(60, 30, 90, 30, 86, 8);
    // A second moveTo starts a separate stroke in the same path, so no line joins the end of the
    // first curve to this one.
    tube.moveTo(75, 26);
    tube.cubicTo(75, 44, 66, 48, 68, 54);
    p.drawPath(tube);
    p.setBrush(QColor(170, 170, 180));
    p.drawEllipse(QPointF(68, 56), 5, 5);
}

void drawCar(QPainter &p) {
    pen(p, QColor(20, 40, 100));
    p.setBrush(QColor(40, 110, 210));
    QPainterPath body;
    body.moveTo(10, 46);
    body.lineTo(12, 34);
    body.lineTo(28, 31);
    body.lineTo(38, 18);
    body.lineTo(66, 18);
    body.lineTo(78, 31);
    body.lineTo(90, 34);
    body.lineTo(91, 46);
    body.closeSubpath();
    p.drawPath(body);
    p.setBrush(QColor(200, 230, 250));
    p.drawPolygon(QPolygonF({QPointF(33, 31), QPointF(41, 21), QPointF(51, 21), QPointF(51, 31)}));
    p.drawPolygon(QPolygonF({QPointF(55, 31), QPointF(55, 21), QPointF(64, 21), QPointF(73, 31)}));
    // The wheels come after the body to cover its lower edge: they span y = 39 to 55 and the body
    // ends at 46.
    p.setBrush(kInk);
    p.drawEllipse(QPointF(28, 47), 8, 8);
    p.drawEllipse(QPointF(73, 47), 8, 8);
    p.setBrush(QColor(190, 190, 190));
    p.drawEllipse(QPointF(28, 47), 3.5, 3.5);
    p.drawEllipse(QPointF(73, 47), 3.5, 3.5);
}

void drawPlane(QPainter &p) {
    pen(p, QColor(70, 70, 90));
    p.setBrush(QColor(235, 235, 245));
    p.drawPolygon(QPolygonF({QPointF(46, 30), QPointF(30, 6), QPointF(38, 6), QPointF(62, 30)}));
    p.drawPolygon(QPolygonF({QPointF(46, 36), QPointF(30, 60), QPointF(38, 60), QPointF(62, 36)}));
    p.drawPolygon(QPolygonF({QPointF(16, 30), QPointF(10, 18), QPointF(16, 18), QPointF(24, 30)}));
    p.drawPolygon(QPolygonF({QPointF(16, 36), QPointF(10, 48), QPointF(16, 48), QPointF(24, 36)}));
    // The fuselage is painted after the wings and tail and spans y = 29 to 37, which hides their
    // inner edges at 30 and 36.
    QPainterPath f;
    f.moveTo(10, 33);
    f.cubicTo(10, 29, 14, 29, 20, 29);
    f.lineTo(80, 29);
    f.cubicTo(92, 29, 92, 37, 80, 37);
    f.lineTo(20, 37);
    f.cubicTo(14, 37, 10, 37, 10, 33);
    p.drawPath(f);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 90, 200));
    for (int i = 0; i < 6; ++i)
        p.drawEllipse(QPointF(36 + i * 7, 32), 1.5, 1.5);
}

void drawTrain(QPainter &p) {
    pen(p, kInk, 2);
    p.drawLine(QPointF(6, 60), QPointF(94, 60));
    pen(p, QColor(80, 20, 20));
    p.setBrush(QColor(190, 40, 40));
    p.drawRoundedRect(QRectF(30, 8, 40, 46), 8, 8);
    p.setBrush(QColor(200, 230, 250));
    p.drawRect(QRectF(35, 14, 30, 14));
    p.setBrush(QColor(255, 240, 150));
    p.drawEllipse(QPointF(38, 44), 3.5, 3.5);
    p.drawEllipse(QPointF(62, 44), 3.5, 3.5);
    p.setBrush(QColor(60, 60, 60));
    p.drawRect(QRectF(44, 40, 12, 8));
    pen(p, kInk, 2);
    p.drawLine(QPointF(36, 54), QPointF(32, 60));
    p.drawLine(QPointF(64, 54), QPointF(68, 60));
}

void drawLetter(QPainter &p) {
    pen(p, QColor(120, 100, 60));
    p.setBrush(QColor(250, 245, 225));
    p.drawRect(QRectF(15, 12, 70, 44));
    p.drawLine(QPointF(15, 12), QPointF(50, 38));
    p.drawLine(QPointF(85, 12), QPointF(50, 38));
    p.drawLine(QPointF(15, 56), QPointF(42, 32));
    p.drawLine(QPointF(85, 56), QPointF(58, 32));
    p.setBrush(QColor(220, 60, 60));
    p.drawRect(QRectF(70, 15, 11, 13));
}

void drawComputer(QPainter &p) {
    pen(p, kInk);
    p.setBrush(QColor(70, 70, 80));
    p.drawRoundedRect(QRectF(20, 5, 60, 40), 3, 3);
    // The gradient is given in picture coordinates, from y = 8 to 42, so it spans slightly more
    // than the screen, which lies between 9 and 41.
    QLinearGradient g(0, 8, 0, 42);
    g.setColorAt(0, QColor(90, 160, 240));
    g.setColorAt(1, QColor(30, 80, 170));
    p.setBrush(g);
    p.drawRect(QRectF(24, 9, 52, 32));
    p.setBrush(QColor(70, 70, 80));
    p.drawRect(QRectF(45, 45, 10, 6));
    p.drawRect(QRectF(36, 51, 28, 3));
    p.setBrush(QColor(210, 210, 215));
    p.drawRoundedRect(QRectF(22, 56, 56, 7), 2, 2);
}

void drawCalendarPage(QPainter &p) {
    pen(p, QColor(120, 120, 120));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(24, 8, 52, 52));
    p.setBrush(QColor(210, 40, 40));
    p.drawRect(QRectF(24, 8, 52, 12));
    pen(p, kInk, 2.5);
    p.drawLine(QPointF(36, 4), QPointF(36, 12));
    p.drawLine(QPointF(64, 4), QPointF(64, 12));
    pen(p, QColor(150, 150, 150), 1);
    p.setBrush(QColor(225, 225, 235));
    // Four rows of five day cells. The last cell ends at x = 73 and y = 55.5, inside the page,
    // which ends at 76 and 60.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 5; ++c)
            p.drawRect(QRectF(28 + c * 9.5, 24 + r * 8.5, 7, 6));
    pen(p, QColor(210, 40, 40), 2);
    p.setBrush(Qt::NoBrush);
    // Rings the third cell of the third row, which lies at x = 47 to 54 and y = 41 to 47. Changing
    // the grid steps above means moving this ring too.
    p.drawEllipse(QRectF(44.5, 39.5, 10, 9));
}

// Draws a head and shoulders centred on x at a fixed height. The outline is a darker shade of the
// body colour c, so one colour is enough to tell two people apart.
void drawPerson(QPainter &p, qreal x, const QColor &c) {
    pen(p, c.darker(160));
    p.setBrush(QColor(245, 205, 170));
    p.drawEllipse(QPointF(x, 16), 7, 7);
    p.setBrush(c);
    QPainterPath body;
    body.moveTo(x - 12, 52);
    body.lineTo(x - 10, 32);
    body.quadTo(x, 24, x + 10, 32);
    body.lineTo(x + 12, 52);
    body.closeSubpath();
    p.drawPath(body);
}

// Picture 12, chosen for every new appointment: two people meeting, and the hour of the appointment.
void drawMeeting(QPainter &p) {
    drawPerson(p, 22, QColor(40, 100, 200));
    drawPerson(p, 78, QColor(200, 70, 60));
    pen(p, QColor(110, 70, 30));
    p.setBrush(QColor(170, 120, 70));
    // The table top starts at y = 50 and the bodies end at 52, so it must be painted after the
    // people to hide their lower edge.
    p.drawRect(QRectF(6, 50, 88, 6));
    p.drawRect(QRectF(12, 56, 4, 8));
    p.drawRect(QRectF(84, 56, 4, 8));
    drawClockFace(p, QPointF(50, 27), 13, 3, 0);
}

void drawGift(QPainter &p) {
    pen(p, QColor(30, 80, 40));
    p.setBrush(QColor(60, 170, 90));
    p.drawRect(QRectF(26, 28, 48, 32));
    p.drawRect(QRectF(22, 20, 56, 10));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(230, 40, 60));
    p.drawRect(QRectF(46, 20, 8, 40));
    pen(p, QColor(160, 20, 40), 1.5);
    p.setBrush(QColor(230, 40, 60));
    p.drawEllipse(QRectF(34, 8, 16, 12));
    p.drawEllipse(QRectF(50, 8, 16, 12));
}

void drawSun(QPainter &p) {
    pen(p, QColor(240, 150, 0), 3);
    for (int i = 0; i < 12; ++i) {
        const qreal a = qDegreesToRadians(i * 30.0);
        // The rays run from radius 20 to 29 while the disc has radius 16, which leaves a ring of
        // background between them.
        p.drawLine(QPointF(50 + 20 * qCos(a), 32.5 + 20 * qSin(a)), QPointF(50 + 29 * qCos(a), 32.5 + 29 * qSin(a)));
    }
    pen(p, QColor(240, 150, 0), 1.5);
    p.setBrush(QColor(255, 215, 40));
    p.drawEllipse(QPointF(50, 32.5), 16, 16);
}

void drawHolidays(QPainter &p) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 140, 220));
    p.drawRect(QRectF(0, 38, 100, 12));
    p.setBrush(QColor(240, 215, 150));
    p.drawRect(QRectF(0, 50, 100, 15));
    p.setBrush(QColor(255, 210, 40));
    p.drawEllipse(QPointF(82, 14), 8, 8);
    pen(p, QColor(120, 80, 40), 4);
    QPainterPath trunk;
    trunk.moveTo(30, 58);
    // The trunk ends at (38, 18), the point the leaves below are turned around; the two must move
    // together.
    trunk.quadTo(26, 36, 38, 18);
    p.setBrush(Qt::NoBrush);
    p.drawPath(trunk);
    pen(p, QColor(20, 120, 40), 1);
    p.setBrush(QColor(40, 160, 60));
    for (int i = 0; i < 5; ++i) {
        // Saving and restoring keeps each leaf's shift and rotation from adding to those of the
        // leaf before. The five leaves point at -150, -95, -40, 15 and 70 degrees.
        p.save();
        p.translate(38, 18);
        p.rotate(-150 + i * 55);
        p.drawEllipse(QRectF(0, -3.5, 22, 7));
        p.restore();
    }
}

void drawHouse(QPainter &p) {
    pen(p, QColor(100, 60, 30));
    p.setBrush(QColor(180, 50, 40));
    // The chimney comes before the roof so that the roof hides its foot: the slope passes at y =
    // 15.6 to 22 across the chimney's width, and the chimney reaches down to 24.
    p.drawRect(QRectF(62, 8, 8, 16));
    p.drawPolygon(QPolygonF({QPointF(20, 30), QPointF(50, 6), QPointF(80, 30)}));
    p.setBrush(QColor(245, 225, 180));
    p.drawRect(QRectF(26, 30, 48, 30));
    p.setBrush(QColor(120, 80, 40));
    p.drawRect(QRectF(34, 40, 12, 20));
    p.setBrush(QColor(170, 210, 240));
    p.drawRect(QRectF(54, 38, 13, 11));
}

void drawShopping(QPainter &p) {
    pen(p, kInk, 2.5);
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({QPointF(10, 12), QPointF(22, 12), QPointF(32, 46), QPointF(78, 46)}));
    pen(p, kInk, 1.5);
    p.setBrush(QColor(250, 200, 80, 200));
    p.drawPolygon(QPolygonF({QPointF(24, 18), QPointF(88, 18), QPointF(80, 40), QPointF(30, 40)}));
    // The bars lean because the basket narrows: its top edge is 64 wide and its bottom edge 50, so
    // steps of about 13 and exactly 10 cut both into five parts.
    for (int i = 1; i < 5; ++i)
        p.drawLine(QPointF(24 + i * 13, 18), QPointF(30 + i * 10, 40));
    p.drawLine(QPointF(27, 29), QPointF(84, 29));
    p.setBrush(kInk);
    p.drawEllipse(QPointF(38, 54), 4, 4);
    p.drawEllipse(QPointF(72, 54), 4, 4);
}

void drawSport(QPainter &p) {
    pen(p, kInk, 1.5);
    p.setBrush(Qt::white);
    const QPointF c(50, 32.5);
    p.drawEllipse(c, 26, 26);
    p.setBrush(kInk);
    QPolygonF penta;
    for (int i = 0; i < 5; ++i) {
        // Starting at -90 degrees puts the first corner straight up, as y grows downward.
        const qreal a = qDegreesToRadians(-90 + i * 72.0);
        penta << QPointF(c.x() + 9 * qCos(a), c.y() + 9 * qSin(a));
    }
    p.drawPolygon(penta);
    for (int i = 0; i < 5; ++i) {
        const qreal a = qDegreesToRadians(-90 + i * 72.0);
        // Each seam leaves its corner at the corner's own angle, going from radius 9 to 20, and so
        // stops short of the ball's edge at 26.
        p.drawLine(penta[i], QPointF(c.x() + 20 * qCos(a), c.y() + 20 * qSin(a)));
    }
}

void drawMusic(QPainter &p) {
    pen(p, kInk, 2.5);
    p.setBrush(kInk);
    p.drawLine(QPointF(42, 48), QPointF(42, 14));
    p.drawLine(QPointF(70, 42), QPointF(70, 8));
    p.setPen(Qt::NoPen);
    p.drawPolygon(QPolygonF({QPointF(41, 14), QPointF(71, 8), QPointF(71, 15), QPointF(41, 21)}));
    p.save();
    // The note head is an ellipse centred on the origin, so the painter is moved to its place
    // first and then turned; the tilt then leaves the centre where it is.
    p.translate(36, 49);
    p.rotate(-20);
    p.drawEllipse(QRectF(-7, -5, 14, 10));
    p.restore();
    p.save();
    p.translate(64, 43);
    p.rotate(-20);
    p.drawEllipse(QRectF(-7, -5, 14, 10));
    p.restore();
}

void drawBook(QPainter &p) {
    pen(p, QColor(80, 50, 30));
    p.setBrush(QColor(140, 60, 40));
    p.drawRoundedRect(QRectF(12, 14, 76, 44), 3, 3);
    p.setBrush(QColor(252, 250, 240));
    // The two pages are mirror images about x = 50, the spine: a point such as (32, 8) on the left
    // has its partner at (68, 8) on the right.
    QPainterPath left, right;
    left.moveTo(50, 16);
    left.quadTo(32, 8, 16, 12);
    left.lineTo(16, 52);
    left.quadTo(32, 48, 50, 56);
    left.closeSubpath();
    right.moveTo(50, 16);
    right.quadTo(68, 8, 84, 12);
    right.lineTo(84, 52);
    right.quadTo(68, 48, 50, 56);
    right.closeSubpath();
    p.drawPath(left);
    p.drawPath(right);
    pen(p, QColor(150, 150, 160), 1);
    for (int i = 0; i < 5; ++i) {
        p.drawLine(QPointF(22, 20 + i * 6), QPointF(44, 22 + i * 6));
        p.drawLine(QPointF(56, 22 + i * 6), QPointF(78, 20 + i * 6));
    }
}

void drawMoney(QPainter &p) {
    pen(p, QColor(30, 100, 50));
    p.setBrush(QColor(120, 200, 130));
    p.drawRect(QRectF(8, 12, 56, 30));
    p.setBrush(QColor(200, 240, 200));
    p.drawEllipse(QPointF(36, 27), 10, 10);
    pen(p, QColor(150, 110, 0));
    p.setBrush(QColor(240, 200, 50));
    // The coins are painted from the bottom up, each covering part of the one below. The extra
    // ellipse after the loop continues the same step, 50 - 4 x 6 = 26, as the fifth and top coin.
    for (int i = 0; i < 4; ++i)
        p.drawEllipse(QRectF(60, 50 - i * 6, 30, 10));
    p.drawEllipse(QRectF(60, 26, 30, 10));
}

void drawHeart(QPainter &p) {
    QPainterPath h;
    h.moveTo(50, 58);
    // The four curves start and end at (50, 58), so the outline closes without closeSubpath.
    h.cubicTo(18, 38, 18, 8, 36, 8);
    h.cubicTo(44, 8, 50, 16, 50, 20);
    h.cubicTo(50, 16, 56, 8, 64, 8);
    h.cubicTo(82, 8, 82, 38, 50, 58);
    pen(p, QColor(140, 0, 20));
    p.setBrush(QColor(220, 30, 60));
    p.drawPath(h);
}

void drawStar(QPainter &p) {
    QPolygonF star;
    for (int i = 0; i < 10; ++i) {
        // Outer points at radius 28 alternate with inner ones at 11, every 36 degrees from the
        // top. The centre is at y = 35, below the picture's middle, because a five-pointed star
        // reaches less far down than up: it spans about 7 to 57.7.
        const qreal r = i % 2 == 0 ? 28 : 11;
        const qreal a = qDegreesToRadians(-90 + i * 36.0);
        star << QPointF(50 + r * qCos(a), 35 + r * qSin(a));
    }
    pen(p, QColor(180, 120, 0));
    p.setBrush(QColor(255, 210, 30));
    p.drawPolygon(star);
}

void drawWarning(QPainter &p) {
    pen(p, kInk, 3);
    p.setBrush(QColor(255, 205, 0));
    p.drawPolygon(QPolygonF({QPointF(50, 5), QPointF(80, 59), QPointF(20, 59)}));
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    p.drawRoundedRect(QRectF(47, 22, 6, 22), 2, 2);
    p.drawEllipse(QPointF(50, 51), 3.2, 3.2);
}

void drawCoffee(QPainter &p) {
    pen(p, QColor(90, 60, 40), 1.5);
    p.setBrush(QColor(230, 230, 235));
    p.drawEllipse(QRectF(20, 52, 60, 9));
    p.setBrush(Qt::NoBrush);
    pen(p, QColor(90, 60, 40), 3);
    // The handle is a full ring, drawn before the cup so that the cup's side covers its left part.
    p.drawEllipse(QRectF(62, 30, 14, 14));
    pen(p, QColor(90, 60, 40), 1.5);
    p.setBrush(Qt::white);
    QPainterPath cup;
    cup.moveTo(28, 26);
    cup.lineTo(68, 26);
    cup.quadTo(66, 54, 48, 55);
    cup.quadTo(30, 54, 28, 26);
    p.drawPath(cup);
    p.setBrush(QColor(110, 70, 40));
    p.drawEllipse(QRectF(29, 23, 38, 6));
    p.setBrush(Qt::NoBrush);
    pen(p, QColor(150, 150, 150), 1.5);
    for (int i = 0; i < 3; ++i) {
        QPainterPath s;
        s.moveTo(38 + i * 10, 20);
        s.cubicTo(34 + i * 10, 14, 42 + i * 10, 10, 38 + i * 10, 4);
        p.drawPath(s);
    }
}

void drawKey(QPainter &p) {
    pen(p, QColor(140, 100, 0), 1.5);
    p.setBrush(QColor(235, 190, 60));
    QPainterPath k;
    k.addEllipse(QPointF(26, 32), 14, 14);
    // Lying inside the first circle, this one is counted twice under the odd-even rule set below,
    // which makes it a hole in the key's head.
    k.addEllipse(QPointF(26, 32), 5, 5);
    k.addRect(QRectF(38, 29, 48, 7));
    k.addRect(QRectF(70, 36, 6, 10));
    k.addRect(QRectF(80, 36, 6, 7));
    k.setFillRule(Qt::OddEvenFill);
    p.drawPath(k.simplified());
    p.setBrush(QColor(255, 250, 230));
    p.drawEllipse(QPointF(26, 32), 5, 5);
}

void drawMedicine(QPainter &p) {
    p.save();
    p.translate(42, 32);
    p.rotate(-30);
    pen(p, QColor(80, 80, 90));
    p.setBrush(QColor(220, 50, 50));
    QPainterPath leftHalf, rightHalf;
    leftHalf.addRoundedRect(QRectF(-28, -9, 40, 18), 9, 9);
    // Each half is a longer rounded shape cut off at x = 0, so only its outer end looks round and
    // the two meet in a straight line. The clip is set after the rotation and therefore turns with
    // the capsule.
    p.setClipRect(QRectF(-30, -10, 30, 20));
    p.drawPath(leftHalf);
    p.setClipRect(QRectF(0, -10, 30, 20));
    p.setBrush(Qt::white);
    rightHalf.addRoundedRect(QRectF(-12, -9, 40, 18), 9, 9);
    p.drawPath(rightHalf);
    // Also lifts the clip, without which the tablet drawn next would be cut away.
    p.restore();
    pen(p, QColor(80, 80, 90));
    p.setBrush(QColor(250, 250, 250));
    p.drawEllipse(QPointF(76, 46), 11, 11);
    p.drawLine(QPointF(66, 46), QPointF(86, 46));
}

void drawTool(QPainter &p) {
    p.save();
    p.translate(50, 32.5);
    p.rotate(-35);
    pen(p, QColor(100, 60, 30));
    p.setBrush(QColor(190, 130, 70));
    p.drawRoundedRect(QRectF(-34, -4, 48, 8), 3, 3);
    pen(p, QColor(50, 50, 60));
    p.setBrush(QColor(150, 155, 165));
    p.drawRoundedRect(QRectF(14, -14, 12, 28), 2, 2);
    p.drawRect(QRectF(26, -12, 10, 9));
    p.restore();
}

void drawParty(QPainter &p) {
    const QColor colours[3] = {QColor(230, 50, 60), QColor(50, 140, 230), QColor(250, 190, 30)};
    const QPointF centres[3] = {QPointF(32, 20), QPointF(50, 15), QPointF(68, 22)};
    for (int i = 0; i < 3; ++i) {
        pen(p, QColor(90, 90, 90), 1);
        // The strings start 13 below each centre, just under a balloon 12 high from its middle,
        // and meet at (50, 60).
        p.drawLine(centres[i] + QPointF(0, 13), QPointF(50, 60));
        pen(p, colours[i].darker(150), 1.2);
        p.setBrush(colours[i]);
        p.drawEllipse(centres[i], 9, 12);
    }
    p.setPen(Qt::NoPen);
    const QPointF bits[6] = {QPointF(12, 10), QPointF(86, 12), QPointF(15, 45), QPointF(84, 46),
                             QPointF(24, 57), QPointF(76, 58)};
    for (int i = 0; i < 6; ++i) {
        p.setBrush(colours[i % 3]);
        p.drawRect(QRectF(bits[i], QSizeF(4, 4)));
    }
}

void drawBaby(QPainter &p) {
    pen(p, QColor(120, 120, 140));
    p.setBrush(QColor(250, 200, 150));
    QPainterPath teat;
    teat.moveTo(44, 16);
    teat.quadTo(44, 4, 50, 4);
    teat.quadTo(56, 4, 56, 16);
    p.drawPath(teat);
    p.setBrush(QColor(140, 190, 240));
    p.drawRoundedRect(QRectF(40, 14, 20, 6), 2, 2);
    p.setBrush(QColor(245, 248, 255));
    p.drawRoundedRect(QRectF(38, 20, 24, 40), 5, 5);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255));
    p.drawRect(QRectF(39, 34, 22, 25));
    pen(p, QColor(120, 120, 140), 1);
    for (int i = 0; i < 4; ++i)
        p.drawLine(QPointF(40, 28 + i * 7), QPointF(46, 28 + i * 7));
}

void drawDog(QPainter &p) {
    pen(p, QColor(90, 50, 20));
    // The ears are painted first so that the head, which starts at x = 31, overlaps their inner
    // sides.
    p.setBrush(QColor(110, 60, 25));
    p.drawEllipse(QRectF(22, 12, 14, 30));
    p.drawEllipse(QRectF(64, 12, 14, 30));
    p.setBrush(QColor(200, 140, 80));
    p.drawEllipse(QPointF(50, 32), 19, 22);
    p.setBrush(QColor(240, 210, 170));
    p.drawEllipse(QPointF(50, 44), 10, 8);
    p.setBrush(kInk);
    p.drawEllipse(QPointF(42, 27), 2.5, 2.5);
    p.drawEllipse(QPointF(58, 27), 2.5, 2.5);
    p.drawEllipse(QPointF(50, 39), 4, 3);
    p.setBrush(Qt::NoBrush);
    // From 200 to 340 degrees the arc follows the lower half of its ellipse, which gives a smile.
    p.drawArc(QRectF(44, 41, 12, 8), 200 * 16, 140 * 16);
}

void drawPlant(QPainter &p) {
    pen(p, QColor(30, 110, 40), 2.5);
    p.drawLine(QPointF(50, 46), QPointF(50, 14));
    pen(p, QColor(30, 110, 40), 1);
    p.setBrush(QColor(70, 170, 70));
    // Each row is x, y and angle of a leaf that grows from the stem at x = 50. Angles near -35
    // point up and right, those near 215 up and left.
    const qreal leaves[4][3] = {{50, 36, -35}, {50, 30, 215}, {50, 22, -40}, {50, 16, 220}};
    for (const auto &l : leaves) {
        p.save();
        p.translate(l[0], l[1]);
        p.rotate(l[2]);
        p.drawEllipse(QRectF(0, -4, 18, 8));
        p.restore();
    }
    pen(p, QColor(130, 60, 30));
    p.setBrush(QColor(200, 100, 50));
    // The pot and its rim come last to hide the foot of the stem, which ends at y = 46.
    p.drawPolygon(QPolygonF({QPointF(34, 44), QPointF(66, 44), QPointF(61, 62), QPointF(39, 62)}));
    p.drawRect(QRectF(32, 42, 36, 5));
}

void drawQuestion(QPainter &p) {
    pen(p, QColor(20, 60, 140));
    p.setBrush(QColor(60, 120, 220));
    p.drawEllipse(QPointF(50, 32.5), 27, 27);
    p.setBrush(Qt::NoBrush);
    pen(p, Qt::white, 6);
    QPainterPath q;
    q.moveTo(40, 24);
    q.cubicTo(40, 12, 60, 12, 60, 23);
    q.cubicTo(60, 31, 50, 31, 50, 40);
    p.drawPath(q);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(50, 50), 3.5, 3.5);
}

// One built-in picture: its subject as Latin-1 text, the colour that fills the whole background,
// and the function that paints over it.
struct BuiltIn {
    const char *subject;
    QColor fond;
    Draw draw;
};

// The position sets the number: picture n is entry n - 1, so "meeting" is 12. Inserting or moving
// an entry renumbers those after it. The table must hold exactly kBuiltIn entries: a missing one
// would leave a null draw function for builtInPicture to call.
const BuiltIn kBuiltIns[PictureLibrary::kBuiltIn] = {
    {"bell", QColor(255, 244, 214), drawBell},
    {"clock", QColor(226, 236, 250), drawClock},
    {"phone call", QColor(250, 230, 230), drawPhone},
    {"birthday cake", QColor(255, 236, 245), drawCake},
    {"doctor", QColor(228, 245, 245), drawDoctor},
    {"car", QColor(230, 238, 246), drawCar},
    {"plane", QColor(205, 230, 255), drawPlane},
    {"train", QColor(236, 236, 236), drawTrain},
    {"letter", QColor(238, 232, 214), drawLetter},
    {"computer", QColor(232, 232, 240), drawComputer},
    {"calendar page", QColor(244, 240, 230), drawCalendarPage},
    {"meeting", QColor(250, 240, 220), drawMeeting},
    {"gift", QColor(240, 250, 235), drawGift},
    {"sun", QColor(190, 225, 255), drawSun},
    {"holidays", QColor(180, 220, 255), drawHolidays},
    {"house", QColor(220, 240, 220), drawHouse},
    {"shopping", QColor(255, 245, 225), drawShopping},
    {"sport", QColor(150, 210, 130), drawSport},
    {"music", QColor(240, 232, 250), drawMusic},
    {"book", QColor(235, 225, 210), drawBook},
    {"money", QColor(235, 250, 235), drawMoney},
    {"heart", QColor(255, 232, 236), drawHeart},
    {"star", QColor(30, 40, 90), drawStar},
    {"warning sign", QColor(250, 250, 250), drawWarning},
    {"coffee cup", QColor(240, 228, 214), drawCoffee},
    {"key", QColor(236, 236, 246), drawKey},
    {"medicine", QColor(232, 246, 250), drawMedicine},
    {"tool", QColor(238, 238, 230), drawTool},
    {"party", QColor(250, 246, 232), drawParty},
    {"baby", QColor(252, 235, 245), drawBaby},
    {"dog", QColor(235, 245, 225), drawDog},
    {"plant", QColor(240, 248, 232), drawPlant},
    {"question mark", QColor(245, 245, 250), drawQuestion},
};

// The highest number of the ImNNN.gif names, -1 when there is none.
int highestFileNumber(const QString &dir) {
    // Exactly three digits are accepted, in any letter case: "IM007.GIF" counts as 7, while
    // "Im7.gif" and "Im0007.gif" are ignored.
    static const QRegularExpression name(QStringLiteral("^im(\\d{3})\\.gif$"),
                                         QRegularExpression::CaseInsensitiveOption);
    int highest = -1;
    // Folders, hidden and system entries are listed too, because such an entry also occupies its
    // name and a picture could not be given the same one.
    const QStringList entries = QDir(dir).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System |
                                                    QDir::NoDotAndDotDot);
    for (const QString &e : entries) {
        const QRegularExpressionMatch m = name.match(e);
        if (m.hasMatch())
            highest = qMax(highest, m.captured(1).toInt());
    }
    return highest;
}

// Reads one image file and returns it at the library's size in ARGB32, or a null image when it
// cannot be opened or decoded. A single read takes just the first frame of an animated file.
QImage loadPicture(const QString &path) {
    // A pipe or a device among the pictures is no picture: never waited on nor read.
    QFile file(path);
    if (!RegularFile::openForReading(file))
        return QImage();
    QImageReader reader(&file);
    // The bytes decide the format, not the extension, so a picture saved under the wrong extension
    // still loads.
    reader.setDecideFormatFromContent(true);
    QImage img = reader.read();
    if (img.isNull())
        return img;
    img = img.convertToFormat(QImage::Format_ARGB32);
    // The proportions are not kept: a square picture comes out flattened to fill the whole width
    // and height.
    if (img.size() != QSize(PictureLibrary::kWidth, PictureLibrary::kHeight))
        img = img.scaled(PictureLibrary::kWidth, PictureLibrary::kHeight, Qt::IgnoreAspectRatio,
                         Qt::SmoothTransformation);
    return img;
}

}  // namespace

// Paints just the built-in pictures; those in the folder join the list when ChargeImages is
// called.
PictureLibrary::PictureLibrary() {
    for (int n = 1; n <= kBuiltIn; ++n)
        images_.append(builtInPicture(n));
}

// Paints picture n afresh at each call; a number outside 1 to kBuiltIn gives a null image. The
// background is filled first because the draw functions cover only part of the surface.
QImage PictureLibrary::builtInPicture(int n) {
    if (n < 1 || n > kBuiltIn)
        return QImage();
    const BuiltIn &b = kBuiltIns[n - 1];
    QImage img(kWidth, kHeight, QImage::Format_ARGB32);
    img.fill(b.fond);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    b.draw(p);
    // Painting ends here so that the painter is no longer active on the image when it is returned.
    p.end();
    return img;
}

QString PictureLibrary::builtInSubject(int n) {
    if (n < 1 || n > kBuiltIn)
        return QString();
    return QString::fromLatin1(kBuiltIns[n - 1].subject);
}

QString PictureLibrary::folder() { return DataRoot::path(QStringLiteral("agenda\\images")); }

// The name must fit the pattern in highestFileNumber, or the next search would not see the file
// and would offer its number again.
QString PictureLibrary::fileNameFor(int n) {
    return QStringLiteral("Im") + fonctionsTrov::NbToStr(n, 3) + QStringLiteral(".gif");
}

int PictureLibrary::nextFileNumber(const QString &dir) {
    const int highest = highestFileNumber(dir);
    return highest >= 999 ? -1 : highest + 1;
}

void PictureLibrary::ChargeImages() {
    // Cutting the list back to the built-in pictures lets this be called again without doubling
    // the folder's files. When the folder is missing, those pictures are all that remain.
    images_.resize(kBuiltIn);
    const QDir dir(folder());
    if (!dir.exists())
        return;
    // File1 lists plain files sorted by name; every one that loads takes the next number.
    const QStringList files = dir.entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    // The result is ignored on purpose of numbering: a file that fails is skipped and the next one
    // takes its place. The first that loads becomes kBuiltIn + 1, whatever digits its name holds.
    for (const QString &f : files)
        append(dir.filePath(f));
}

// Adds the file at the end of the list, so its number is the new length. On failure the list is
// unchanged and the result is false.
bool PictureLibrary::append(const QString &path) {
    const QImage img = loadPicture(path);
    if (img.isNull())
        return false;
    images_.append(img);
    return true;
}

QImage PictureLibrary::image(int numImage) const {
    if (!contains(numImage))
        return QImage();
    return images_.at(numImage - 1);
}

// Converts from QImage at each call. QPixmap belongs to the GUI thread, so use image() for work
// elsewhere.
QPixmap PictureLibrary::pixmap(int numImage) const {
    if (!contains(numImage))
        return QPixmap();
    return QPixmap::fromImage(images_.at(numImage - 1));
}

// Asks, lets the user choose a file, copies it into the folder and loads the copy. Returns the new
// picture's number, or 0 when clicks are disabled, the user declines or a step fails; 0 is free
// for this because numbers start at 1.
int PictureLibrary::addPicture(bool clicEnab) {
    if (!clicEnab)
        return 0;
    const QString caption = QStringLiteral("Agenda");
    if (Dialogs::msgBox(QStringLiteral("Voulez-vous ajouter une image\rdans votre bibliothèque ?"),
                        Msg::YesNo | Msg::Question | Msg::DefaultButton2, caption) != Msg::Yes)
        return 0;

    const QString dir = folder();
    // Checked before the chooser: with Im999.gif taken there is no name left to give.
    const int n = nextFileNumber(dir);
    if (n < 0) {
        Dialogs::msgBox(QStringLiteral("La bibliothèque d'images est pleine :\raucun nom libre après Im999.gif."),
                        Msg::OkOnly | Msg::Exclamation, caption);
        return 0;
    }

    const QString source = Dialogs::openFile(QStringLiteral("Ajouter une image 100 x 65 pixels"), QDir::currentPath(),
                                              QString(), QStringLiteral("Fichiers gif (*.gif)"));
    if (source.isEmpty())
        return 0;
    // Read once through the check: a pipe chosen by mistake never holds the window.
    QFile in(source);
    RegularFile::Kind kind = RegularFile::Kind::Missing;
    if (!RegularFile::openForReading(in, &kind)) {
        // Only the kinds that standsInTheWay accepts get a message; other failures to open end
        // quietly with 0.
        if (RegularFile::standsInTheWay(kind))
            Dialogs::msgBox(RegularFile::cannotRead(source, kind), Msg::OkOnly | Msg::Exclamation, caption);
        return 0;
    }
    // Creates the folder and its parents if needed, as the first addition may come before it
    // exists.
    if (!QDir().mkpath(dir))
        return 0;
    const QString target = QDir(dir).filePath(fileNameFor(n));
    SafeFile copy(target);
    // The name was picked before the chooser opened, and the user may have taken a while; checking
    // again keeps a file that appeared meanwhile from being replaced.
    if (QFileInfo::exists(target) || !copy.open())
        return 0;
    // Copies in pieces of 1 << 20 = 1,048,576 bytes, so a large file is not held in memory whole.
    for (QByteArray piece; !(piece = in.read(1 << 20)).isEmpty();)
        if (!copy.write(piece))
            return 0;
    // An empty piece ends the loop both at the end of the file and on a read error, so the error
    // is checked before commit; otherwise a truncated copy would be kept.
    if (in.error() != QFileDevice::NoError || !copy.commit())
        return 0;
    // A copy that is not a picture stays in the folder, as before; it takes no number.
    if (!append(target))
        return 0;
    // The picture was just added last, so the count is its number.
    return count();
}
