#pragma once
#include "common/Forms.h"
#include "platform/SoundPlayer.h"
#include "services/engine/MusicAlarmRules.h"

#include <memory>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTimer;

// The music alarm: rings once at a time typed on four digits, by playing the
// chosen sound or, in speaker mode, by one short beep a second while the
// agenda's beeps are on. "Réduire" hides it and keeps the alarm; "Quitter" and
// the close box save the two settings and unload it.
class frmMusicAlarm : public Form {
    Q_OBJECT
public:
    static constexpr int kWidth = 5235, kHeight = 5340;        // twips, frame included
    static constexpr int kFrameWidth = 90, kFrameHeight = 405;  // what the title bar and borders take

    frmMusicAlarm();
    ~frmMusicAlarm() override;
    void Form_Load() override;

    // Public procedures of the window.
    void lFich();
    void Minut(const QString &loct);

    // Events.
    void Timer1_Timer();
    void chkPChp_Click();
    void cmdOpenSound_Click();
    void cmdChangeSound_Click();
    void ok_Click();
    void eff_Click();
    void reduire_Click();
    void cmdQuit_Click();
    void Form_KeyPress(QChar key);

    // State the tests read.
    const QString &soundPath() const { return m_soundPath; }
    bool soundChosen() const { return m_soundChosen; }
    bool armed() const { return m_keypad.armed; }
    int alarmMinute() const { return m_alarmMinute; }
    int rung() const { return m_rung; }
    bool keyPreview() const { return m_keyPreview; }
    bool ringing() const;
    SoundPlayer &player() { return *m_player; }

    QPushButton *cmdOpenSound;
    QPushButton *cmdChangeSound;
    QCheckBox *chkPChp;
    QLabel *lSoundName;
    QGroupBox *frameTime;
    QLabel *ts;
    QGroupBox *frameAlarm;
    QLabel *ha;
    QGroupBox *frameReste;
    QLabel *reste;
    QPushButton *ok;
    QPushButton *eff;
    QLabel *Label1;
    QPushButton *cmdQuit;
    QPushButton *reduire;
    QTimer *Timer1;
    QLabel *sonner;
    QLabel *fin;
    QLabel *Image1;
    QLabel *Image3;
    QLabel *Image2;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void ouvrirFichSon();
    void sonne();
    void saveSettings();
    void closeWindow();
    // A sound that can ring: chosen and still there.
    bool soundUsable() const;
    bool canRing() const;
    void disarm();
    void onPlayerState(SoundPlayer::State state);

    std::unique_ptr<SoundPlayer> m_player;
    musicalarm::Keypad m_keypad;
    QString m_soundPath;
    bool m_soundChosen = false;
    int m_alarmMinute = 0;
    int m_rung = 0;
    bool m_helpPending = false;
    bool m_newSecond = false;
    QString m_lastSecDigit;
    QString m_lastBlinkDigit;
    bool m_keyPreview = true;
    bool m_beepsStandIn = false;  // the sound could not ring: the speaker beeps instead
};
