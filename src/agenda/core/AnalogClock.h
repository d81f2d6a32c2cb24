#pragma once
#include <QColor>
#include <QLine>
#include <QList>
#include <QString>
#include <QWidget>

// The editor's small analog clock: blue hour and minute hands shaped as narrow
// triangles, a thin black second hand, on the window's own background.
//
// The editor creates it as a child (new AnalogClock(this)); it places itself over
// the clock's spot of the window (centre 5935, 2080 twips, radius 260 twips) and
// lets the window's background show through, so a new time simply repaints over
// the old hands. Its Load handler calls Horloge(QString()) once (current time);
// AfficheHeure, each second while the editor is enabled and visible, does:
//     LabHeure->setText(t); clock->Horloge(t); LabDuJour->setText(RelativeDate::dayLabel(Clock::today()));
// with t = Clock::time().toString("hh:mm:ss").
//
// Geometry is kept in twips of the editor's client area, as the hands are computed;
// the static functions below are the drawing's arithmetic, exposed for tests.
class AnalogClock : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCentreX = 5935, kCentreY = 2080, kRadius = 260;  // twips

    // One straight stroke of a hand, in twips of the editor's client area.
    struct Stroke {
        QLine line;
        QColor couleur;
        bool operator==(const Stroke &o) const { return line == o.line && couleur == o.couleur; }
    };

    explicit AnalogClock(QWidget *editor = nullptr);

    // Draws the clock for "hh:mm:ss"; an empty text sets the clock up and takes Clock's current time.
    void Horloge(QString texte);
    // The time last drawn ("" before the first drawing).
    QString lastDrawn() const { return dernierTexte_; }
    // The strokes now on screen.
    const QList<Stroke> &strokes() const { return strokes_; }

    // The three hands of a time text (hour, minute, second), each stroke in its colour,
    // or all in `couleur` when it is valid (the erasing colour of a direct drawing).
    static QList<Stroke> DessineAiguilles(const QString &texte, const QPoint &centre, int rayon,
                                          const QColor &couleur = QColor());
    // One hand: position on a 0..60 scale (0 straight up, clockwise), width in twips,
    // length factor of the radius. One line, or three when the width is 2 or more.
    static QList<Stroke> DessineAiguille(double position, int largeur, double facteur, const QColor &couleur,
                                         const QPoint &centre, int rayon);
    // The hour hand's position for a time text: 5 x (h + m/60), less 60 after noon.
    static double hourPosition(const QString &texte);

    static QColor handColour() { return QColor(0, 0, 255); }
    static QColor secondColour() { return QColor(0, 0, 0); }
    static QColor eraseColour() { return QColor(252, 253, 215); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void placeOverClock();

    QPoint origin_;  // this widget's top left, in pixels of the editor's client area
    QPoint centre_{kCentreX, kCentreY};
    int rayon_ = kRadius;
    QString dernierTexte_;
    QList<Stroke> strokes_;
};
