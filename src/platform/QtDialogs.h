#pragma once

class QFileDialog;
class QWidget;

// The Qt dialogs behind Dialogs.h: the widget side of the layer.
namespace Dialogs {

// Room a message box keeps beside its caption for a title bar's icon and buttons, in pixels.
constexpr int kTitleBarRoom = 130;

// Makes the Qt dialogs the program's back end (once, at start).
void useQtDialogs();
// The owner of dialogs shown from here (the active window when null).
void setParentWidget(QWidget *w);
// Loads Qt's own French texts (file dialogs, standard buttons, context menus) into
// the application, once; false when the translation is not installed.
bool loadQtFrench();
// Gives a Qt file dialog French labels whether or not Qt's translation is installed.
void frenchLabels(QFileDialog &dlg);

}  // namespace Dialogs
