#pragma once
#include "common/Forms.h"

#include <QPixmap>

class QLabel;

// The about box: the version and the executable's date over a picture. It fades
// in (driven by frmMain.TimerSplash) and is destroyed when clicked or after 10 s.
class frmSplash : public Form {
    Q_OBJECT
public:
    frmSplash();
    void Form_Load() override;

    QLabel *lblVersion;
    QLabel *labYear;

    // Fixed notice before the executable's date.
    static QString datePrefix() { return QStringLiteral("Compilé le "); }
    // "jj/mm/aaaa" of the program file "corvane" in `folder`; empty when it cannot be read.
    static QString programFileDate(const QString &folder);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QPixmap background_;
};
