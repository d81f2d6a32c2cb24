#pragma once

class QFileDialog;
class QWidget;

// The Qt dialogs behind Dialogs.h: the widget side of the layer.
namespace Dialogs {

// Room a message box keeps beside its caption for a title bar's icon and buttons, in pixels.
constexpr int kTitleBarRoom = 130;

// Makes the Qt dialogs the program's back end (once, at start).
void useQtDialogs();
// What both programs do at start, before their first window: Qt's texts, dates and
// sizes in French whatever the system's locale (French default locale, Qt's French
// translation and the few texts it lacks), and Qt's own widget dialogs rather than
// the desktop's, which would speak the system's language. Tests start the same way.
void startInFrench();
// The owner of dialogs shown from here (the active window when null).
void setParentWidget(QWidget *w);
// Loads Qt's own French texts (file dialogs, standard buttons, context menus) into
// the application, once; false when the translation is not installed.
bool loadQtFrench();
// Gives a Qt file dialog French labels whether or not Qt's translation is installed.
void frenchLabels(QFileDialog &dlg);

}  // namespace Dialogs
