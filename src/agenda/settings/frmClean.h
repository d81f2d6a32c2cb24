#pragma once
#include "common/Forms.h"

class QLabel;
class QPushButton;

// Reminder shown at start-up when the backup folder holds too many files.
// It deletes nothing: the user cleans the folder by hand.
class frmClean : public Form {
    Q_OBJECT
public:
    frmClean();

    // More files than this in agenda\sauvegardes bring the reminder at start-up.
    static constexpr int kReminderThreshold = 300;
    // Designed size in twips, title bar and fixed border included, and what those take.
    static constexpr int kWidth = 5325, kHeight = 2535, kFrameWidth = 90, kFrameHeight = 405;

    int Nbre = 0;  // number of files in the folder, set before the window shows
    QLabel *Label1;
    QPushButton *cmdOpen;

    // The message for the current count.
    QString message() const;
    // The width a window needs to show `caption` whole in its title bar.
    static int captionWidth(const QString &caption);

protected:
    void showEvent(QShowEvent *event) override;
};
