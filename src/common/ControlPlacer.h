#pragma once
#include <QString>
#include <QStyle>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// Where a control stands in its parent, in twips (15 twips make one pixel).
struct TwipRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// Creates a window's usual controls in one parent (the window or one of its
// frames), each with its object name and its place in twips. Controls come in
// the order asked: that order is their tab order, and a later control lies over
// an earlier one where they overlap.
class ControlPlacer {
public:
    explicit ControlPlacer(QWidget *parent) : parent_(parent) {}

    QWidget *parent() const { return parent_; }
    // The same kind of placer for the controls of a frame.
    ControlPlacer inside(QWidget *frame) const { return ControlPlacer(frame); }

    // Any control already created in the parent: named and put in its place.
    template <class W>
    W *place(W *control, const QString &name, const TwipRect &at) const {
        name_(control, name);
        moveTo(control, at);
        return control;
    }
    // Puts a control in its place without naming it.
    static void moveTo(QWidget *control, const TwipRect &at);

    // An empty name leaves the control unnamed.
    QLabel *label(const QString &name, const QString &text, const TwipRect &at) const;
    QPushButton *button(const QString &name, const QString &text, const TwipRect &at) const;
    // A button with one of the desktop's standard pictures (QStyle::SP_CustomBase: none).
    QPushButton *button(const QString &name, const QString &text, QStyle::StandardPixmap picture,
                        const TwipRect &at) const;
    QCheckBox *checkBox(const QString &name, const QString &text, const TwipRect &at) const;
    QLineEdit *textBox(const QString &name, const QString &text, const TwipRect &at) const;

private:
    static void name_(QWidget *control, const QString &name);
    QWidget *parent_;
};
