/*
 * Builds labels, buttons, check boxes and text boxes as children of one parent widget, then names
 * each and sets its geometry from a rectangle in twips.
 */
#include "common/ControlPlacer.h"

#include "common/Forms.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

void ControlPlacer::moveTo(QWidget *control, const TwipRect &at) {
    control->setGeometry(Form::tw(at.left), Form::tw(at.top), Form::tw(at.width), Form::tw(at.height));
}

void ControlPlacer::name_(QWidget *control, const QString &name) {
    // An empty name leaves the objectName as it was, so such a control can't be looked up by name.
    if (!name.isEmpty())
        control->setObjectName(name);
}

QLabel *ControlPlacer::label(const QString &name, const QString &text, const TwipRect &at) const {
    return place(new QLabel(text, parent_), name, at);
}

QPushButton *ControlPlacer::button(const QString &name, const QString &text, const TwipRect &at) const {
    return place(new QPushButton(text, parent_), name, at);
}

QPushButton *ControlPlacer::button(const QString &name, const QString &text, QStyle::StandardPixmap picture,
                                   const TwipRect &at) const {
    // SP_CustomBase stands for "no picture" and leaves the button with its text alone. Otherwise
    // parent_ must already sit in its final window, since the icon is drawn once, here.
    QPushButton *b = button(name, text, at);
    // The window's style draws the pictures, as for every other control of the window.
    if (picture != QStyle::SP_CustomBase)
        b->setIcon(parent_->window()->style()->standardIcon(picture));
    return b;
}

QCheckBox *ControlPlacer::checkBox(const QString &name, const QString &text, const TwipRect &at) const {
    return place(new QCheckBox(text, parent_), name, at);
}

QLineEdit *ControlPlacer::textBox(const QString &name, const QString &text, const TwipRect &at) const {
    return place(new QLineEdit(text, parent_), name, at);
}
