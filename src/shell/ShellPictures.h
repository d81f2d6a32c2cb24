#pragma once
#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QStringList>

// The shell's own pictures, drawn at start: no picture files to ship or lose.
namespace ShellPictures {

// The nine tray pictures: 0 the normal icon, 1 to 4 the download animation,
// 5 to 8 the upload animation.
constexpr int kTrayStates = 9;
QIcon trayPicture(int state);

// The keys of the tray-menu bitmaps ("excel", "word", ... "agenda").
QStringList menuKeys();
// A 16 x 16 bitmap for a menu key; a null pixmap for an unknown key.
QPixmap menuBitmap(const QString &key);

// The about box's background.
QPixmap splashBackground(const QSize &size);

}  // namespace ShellPictures
