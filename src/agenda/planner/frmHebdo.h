#pragma once
#include "shell/Forms.h"

// The planner's mouse-wheel notifications: hooked when the planner loads, released at quit.
class MouseWheelWatcher : public QObject {
    Q_OBJECT
public:
    void hook(QWidget *window);
    void release();
    bool hooked() const { return window_ != nullptr; }
private:
    QWidget *window_ = nullptr;
};

// The week planner window.
class frmHebdo : public Form {
    Q_OBJECT
public:
    frmHebdo();
    void Form_Load() override;

    MouseWheelWatcher MouseEvent1;
};
