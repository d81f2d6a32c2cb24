#pragma once
#include "common/Forms.h"
#include "services/engine/HideSchedule.h"

#include <QCheckBox>
#include <array>

class QLabel;
class QPushButton;
class QTimer;

// A check box whose caption wraps onto several lines inside its width.
class WrappingCheckBox : public QCheckBox {
    Q_OBJECT
public:
    using QCheckBox::QCheckBox;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }
};

// Zaza Veza: hides the paths listed in hide.dat during their windows of the day
// and shows them again afterwards, checking every 5 seconds while the window is
// loaded ("<< Réduire" only hides it). Unloaded by "Quitter" or a failed opening.
class frmTimeHide : public Form {
    Q_OBJECT
public:
    static constexpr int kWidth = 9465;                       // twips, frame included
    static constexpr int kFrameWidth = 90, kFrameHeight = 405;  // what the title bar and borders take
    static constexpr int kDesignLeft = 5040, kDesignTop = 525;
    static constexpr int kLabels = timehide::kMaxEntries;

    frmTimeHide();
    void Form_Load() override;

    // Procedures of the window.
    void lec_xy();
    void lec_fich();
    void out_fich();
    void lab_fich(int i);

    // Events.
    void Timer1_Timer();
    void RED_Click();
    void cmdAide_Click();
    void cmdQuit_Click();

    // The window's height in twips, frame included, as last set.
    int heightTwips() const { return m_heightTwips; }
    int entryCount() const { return int(m_watch.entries().size()); }
    // True once the opening failed: the window closes itself and never shows.
    bool closedByItself() const { return m_closed; }

    QPushButton *RED;
    WrappingCheckBox *Check1;
    QPushButton *cmdAide;
    QPushButton *cmdQuit;
    QTimer *Timer1;
    std::array<QLabel *, kLabels> Label1{};

    void setVisible(bool visible) override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void setHeightTwips(int twips);
    void saveOption();
    void reportUnreadable(const QString &path);
    void closeItself();

    timehide::HideWatch m_watch;
    timehide::HideList m_list;
    QString m_leftText, m_topText;  // the place as last read from or written to xy.txt
    int m_openingHeight = 0;
    int m_heightTwips = 0;
    bool m_closed = false;
};
