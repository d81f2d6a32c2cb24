#pragma once
#include "common/Forms.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The editor's table dialog: rows, columns and a column width, automatic or in
// centimetres. Shown while the editor waits disabled; closing it only hides it, so
// the fields keep their values from one opening to the next.
class frmWordPadTab : public Form {
    Q_OBJECT
public:
    frmWordPadTab();
    void Form_Load() override;

    // Enables the editor again, inserts the table when asked, then hides the dialog.
    void fermer(bool inserer);

    QGroupBox *fraLignes = nullptr;
    QGroupBox *fraColonnes = nullptr;
    QLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr, *labcm = nullptr, *LabMess = nullptr;
    QLineEdit *txtTab[3] = {nullptr, nullptr, nullptr};
    QRadioButton *OptLarg[2] = {nullptr, nullptr};
    QPushButton *cmdOk = nullptr;

protected:
    void closeEvent(QCloseEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    void OptLarg_Click(int index);
    void cmdOk_Click();
};
