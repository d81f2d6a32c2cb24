#pragma once
#include "common/Forms.h"

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// "Calcul de formules répétitives pour EXCEL": repeats a pattern for a range of
// characters and shows the formula to copy into the spreadsheet. Closing it
// discards it; the next opening shows the design values again.
class frmAZ : public Form {
    Q_OBJECT
public:
    frmAZ();

    QLineEdit *txtFor;
    QLineEdit *txtDep;
    QLineEdit *TxtArr;
    QCheckBox *Check1;
    QCheckBox *Check2;
    QPushButton *cmdOK;
    QPlainTextEdit *rtb1;

    void cmdOK_Click();

protected:
    void closeEvent(QCloseEvent *event) override;
};
