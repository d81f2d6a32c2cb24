#include "agenda/core/AnalogClock.h"
#include "platform/Clock.h"
#include "support/TestEnv.h"

#include <QPalette>
#include <cmath>

namespace {

using Stroke = AnalogClock::Stroke;
const QPoint kCentre(AnalogClock::kCentreX, AnalogClock::kCentreY);
const QColor kBlue(0, 0, 255), kBlack(0, 0, 0);

QList<QPoint> tips(const QList<Stroke> &strokes) {
    QList<QPoint> out;
    for (const Stroke &s : strokes)
        out << s.line.p2();
    return out;
}

// Whether some pixel of `img` near (x, y) has the colour `c`.
bool colourNear(const QImage &img, int x, int y, const QColor &c, int reach = 1) {
    for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx)
            if (img.pixelColor(x + dx, y + dy) == c)
                return true;
    return false;
}

}  // namespace

class EditorClock : public CorvaneTest {};

TEST_F(EditorClock, HandsAtThreeOClock) {
    const QList<Stroke> s = AnalogClock::DessineAiguilles("15:00:00", kCentre, 260);
    ASSERT_EQ(s.size(), 7);  // two triangles of three lines, one line
    // Hour hand: position 15, 174 twips long, a triangle 30 twips wide at the centre.
    EXPECT_EQ(s[0], (Stroke{QLine(kCentre, QPoint(6109, 2080)), kBlue}));
    EXPECT_EQ(s[1], (Stroke{QLine(QPoint(5935, 2065), QPoint(6109, 2080)), kBlue}));
    EXPECT_EQ(s[2], (Stroke{QLine(QPoint(5935, 2095), QPoint(6109, 2080)), kBlue}));
    // Minute hand straight up, 221 twips.
    EXPECT_EQ(s[3].line, QLine(kCentre, QPoint(5935, 1859)));
    EXPECT_EQ(s[3].couleur, kBlue);
    EXPECT_EQ(s[4].line, QLine(QPoint(5920, 2080), QPoint(5935, 1859)));
    EXPECT_EQ(s[5].line, QLine(QPoint(5950, 2080), QPoint(5935, 1859)));
    // Second hand straight up, shortened over the hour mark to 221 twips.
    EXPECT_EQ(s[6], (Stroke{QLine(kCentre, QPoint(5935, 1859)), kBlack}));
}

TEST_F(EditorClock, HandLengthsAndPositions) {
    // The second hand is full length off the hour marks.
    const QList<Stroke> at7 = AnalogClock::DessineAiguille(7, 1, 1.0, kBlack, kCentre, 260);
    ASSERT_EQ(at7.size(), 1);
    EXPECT_EQ(at7[0].line.p2(), QPoint(6109, 1887));
    EXPECT_EQ(AnalogClock::DessineAiguille(30, 1, 1.0, kBlack, kCentre, 260)[0].line.p2(), QPoint(5935, 2301));
    EXPECT_EQ(AnalogClock::DessineAiguille(45, 1, 1.0, kBlack, kCentre, 260)[0].line.p2(), QPoint(5714, 2080));
    EXPECT_EQ(AnalogClock::DessineAiguille(44, 1, 1.0, kBlack, kCentre, 260)[0].line.p2().x(),
              qRound(5935 + 260 * std::cos((90 - 6 * 44) * 0.01745329)));

    const struct {
        const char *time;
        double position;
    } hours[] = {{"00:30:00", 2.5}, {"12:30:00", 2.5}, {"13:30:00", 7.5}, {"15:00:00", 15},
                 {"23:59:59", 5 * (11 + 59 / 60.0)}, {"12:00:00", 60}, {"00:00:00", 0}};
    for (const auto &h : hours)
        EXPECT_DOUBLE_EQ(AnalogClock::hourPosition(h.time), h.position) << h.time;
}

TEST_F(EditorClock, ErasingColourDrawsTheSameStrokes) {
    const QList<Stroke> own = AnalogClock::DessineAiguilles("10:10:35", kCentre, 260);
    const QList<Stroke> erase =
        AnalogClock::DessineAiguilles("10:10:35", kCentre, 260, AnalogClock::eraseColour());
    EXPECT_EQ(tips(own), tips(erase));
    for (const Stroke &s : erase)
        EXPECT_EQ(s.couleur, QColor(252, 253, 215));
}

TEST_F(EditorClock, FirstCallTakesTheProgramClock) {
    Clock::setFixed(QDateTime(QDate(2026, 3, 15), QTime(9, 41, 7)));
    QWidget editor;
    AnalogClock clock(&editor);
    EXPECT_EQ(clock.lastDrawn(), QString());
    clock.Horloge(QString());
    EXPECT_EQ(clock.lastDrawn(), QString("09:41:07"));
    EXPECT_EQ(clock.strokes(), AnalogClock::DessineAiguilles("09:41:07", kCentre, 260));
    clock.Horloge("09:41:08");
    EXPECT_EQ(clock.lastDrawn(), QString("09:41:08"));
}

// Drawn over the window: a new time leaves no trace of the old hands.
TEST_F(EditorClock, OldHandsAreRemoved) {
    QWidget editor;
    editor.resize(790, 468);  // 11850 x 7020 twips
    QPalette pal = editor.palette();
    pal.setColor(QPalette::Window, AnalogClock::eraseColour());
    editor.setPalette(pal);
    editor.setAutoFillBackground(true);
    AnalogClock clock(&editor);
    editor.show();
    EXPECT_TRUE(clock.geometry().contains(5935 / 15, 2080 / 15));

    // The hour hand at three o'clock runs right of the centre; at nine, left of it.
    const int right = (5935 + 120) / 15, left = (5935 - 120) / 15, row = 2080 / 15;
    clock.Horloge("15:00:00");
    QImage img = editor.grab().toImage();
    EXPECT_TRUE(colourNear(img, right, row, kBlue));
    EXPECT_FALSE(colourNear(img, left, row, kBlue));

    clock.Horloge("21:00:00");
    img = editor.grab().toImage();
    EXPECT_TRUE(colourNear(img, left, row, kBlue));
    EXPECT_FALSE(colourNear(img, right, row, kBlue));
    EXPECT_EQ(img.pixelColor(right, row), AnalogClock::eraseColour());
}
