#pragma once
#include "shell/Forms.h"

// The hidden start-up window: single instance, notification-area icon, tray menu, quit.
class frmMain : public Form {
    Q_OBJECT
public:
    frmMain();
    ~frmMain() override;
    void Form_Load() override;

    static void setCommandLine(const QString &line);
    static QString commandLine();
    bool refusedAsSecondInstance() const { return refused_; }

private:
    bool refused_ = false;
};
