#include "agenda/core/AnalogClock.h"

#include "platform/Clock.h"

#include <QPainter>
#include <cmath>

namespace {
constexpr double kDegre = 0.01745329;

// To the nearest twip, halves to the even neighbour.
int roundTwip(double v) { return static_cast<int>(std::nearbyint(v)); }

// The number in characters [from, from+2) of the text; 0 when they are not digits.
int twoDigits(const QString &t, int from) {
    bool ok = false;
    const int v = t.mid(from, 2).trimmed().toInt(&ok);
    return ok ? v : 0;
}
}  // namespace

AnalogClock::AnalogClock(QWidget *editor) : QWidget(editor) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAutoFillBackground(false);
    placeOverClock();
}

void AnalogClock::placeOverClock() {
    // A margin of a few pixels around the circle holds the triangles' bases and the line ends.
    const int margin = 45;
    const int left = (centre_.x() - rayon_ - margin) / 15;
    const int top = (centre_.y() - rayon_ - margin) / 15;
    const int side = (2 * (rayon_ + margin)) / 15 + 2;
    origin_ = QPoint(left, top);
    setGeometry(left, top, side, side);
}

double AnalogClock::hourPosition(const QString &texte) {
    double h = twoDigits(texte, 0) + twoDigits(texte, 3) / 60.0;
    if (h > 12)
        h -= 12;
    return 5 * h;
}

QList<AnalogClock::Stroke> AnalogClock::DessineAiguille(double position, int largeur, double facteur,
                                                        const QColor &couleur, const QPoint &centre, int rayon) {
    const double angle = (90 - 6 * position) * kDegre;
    // The second hand stays short over the hour marks.
    if (facteur > 0.85 && static_cast<long long>(std::nearbyint(position)) % 5 == 0)
        facteur = 0.85;
    const int L = roundTwip(rayon * facteur);
    const QPoint tip(roundTwip(centre.x() + L * std::cos(angle)), roundTwip(centre.y() - L * std::sin(angle)));

    QList<Stroke> out;
    out.append({QLine(centre, tip), couleur});
    if (largeur >= 2) {
        const double angle2 = angle + 1.57;
        const double dx = largeur * std::cos(angle2);
        const double dy = -largeur * std::sin(angle2);
        out.append({QLine(QPoint(roundTwip(centre.x() + dx), roundTwip(centre.y() + dy)), tip), couleur});
        out.append({QLine(QPoint(roundTwip(centre.x() - dx), roundTwip(centre.y() - dy)), tip), couleur});
    }
    return out;
}

QList<AnalogClock::Stroke> AnalogClock::DessineAiguilles(const QString &texte, const QPoint &centre, int rayon,
                                                         const QColor &couleur) {
    const bool own = !couleur.isValid();
    const int m = twoDigits(texte, 3);
    const int s = twoDigits(texte, 6);
    QList<Stroke> out;
    out += DessineAiguille(hourPosition(texte), 15, 0.67, own ? handColour() : couleur, centre, rayon);
    out += DessineAiguille(m, 15, 0.85, own ? handColour() : couleur, centre, rayon);
    out += DessineAiguille(s, 1, 1.0, own ? secondColour() : couleur, centre, rayon);
    return out;
}

void AnalogClock::Horloge(QString texte) {
    if (texte.isEmpty()) {
        centre_ = QPoint(kCentreX, kCentreY);
        rayon_ = kRadius;
        placeOverClock();
        texte = Clock::time().toString(QStringLiteral("hh:mm:ss"));
    }
    // The old hands go with the repaint: the window's background is drawn again beneath.
    strokes_ = DessineAiguilles(texte, centre_, rayon_);
    dernierTexte_ = texte;
    update();
}

void AnalogClock::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, false);
    // Twips of the editor's client area -> this widget's pixels.
    p.translate(-origin_.x(), -origin_.y());
    p.scale(1.0 / 15.0, 1.0 / 15.0);
    for (const Stroke &st : strokes_) {
        QPen pen(st.couleur);
        pen.setCosmetic(true);  // one pixel wide whatever the scale
        p.setPen(pen);
        p.drawLine(st.line);
    }
}
