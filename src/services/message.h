#pragma once
#include "common/Forms.h"

class QLabel;
class QPushButton;
class QTextEdit;

// Says a refusal of the backup's written trace (a journal or the summary file
// that is not a file) once the task's end has handed over to the scheduler,
// never on top of the same box still shown: an unattended run goes on meanwhile.
void tellAfterTheTask(const QString &why);

// The report shown after each backup task: the summaries gathered in
// tmp_mess.txt since the last OK, and the way to the day's journals.
class message : public Form {
    Q_OBJECT
public:
    message();
    void Form_Load() override;

    void cmdVoir_Click();   // opens the day's journal and, when there is one, the error journal
    void Command1_Click();  // OK: deletes the summaries and closes

    QTextEdit *RichTextBox1;
    QPushButton *cmdVoir;
    QLabel *Label1;
    QLabel *Label2;
    QLabel *Label3;
    QPushButton *Command1;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
};
