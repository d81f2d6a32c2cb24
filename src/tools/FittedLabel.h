#pragma once
#include <QFont>
#include <QLabel>

// A one-line label that always shows its text whole, in a smaller type when the
// text is wider than the label. A text too wide even in the smallest type is
// shortened where the eye sees it, with "…" (a number keeps its exponent:
// "-1,2345…E+20"), never cut at the label's edge into another number. A number
// whose whole digits do not fit is shown in exponent form ("4,32…E+14"), so it
// keeps its size.
class FittedLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

    // The smallest type the text may take, in points.
    void setMinimumPointSize(double points) { minimumPoints_ = points; }
    // The decimal separator of the numbers shown; the locale's when not set.
    void setDecimalSeparator(const QString &separator) { separator_ = separator; }

    // What the label draws now: the text (whole, or shortened with "…") and its type.
    QString shownText() const { return fit().text; }
    QFont shownFont() const { return fit().font; }
    // The width the text may take inside the frame and padding.
    int availableWidth() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct Fit {
        QString text;
        QFont font;
    };
    Fit fit() const;

    double minimumPoints_ = 7.0;
    QString separator_;
};
