#include "agenda/planner/frmHebdo.h"

void MouseWheelWatcher::hook(QWidget *window) { window_ = window; }
void MouseWheelWatcher::release() { window_ = nullptr; }

frmHebdo::frmHebdo() { setWindowTitle("Corvane Agenda - Semainier"); }

void frmHebdo::Form_Load() { MouseEvent1.hook(this); }
