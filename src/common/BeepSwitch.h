#pragma once
#include <QObject>

// The agenda's beep switch ("chkBeepEnab" in the agenda settings) as a value the
// desk tools can read without knowing the agenda: the music alarm's speaker mode
// and the note tool play only while it is on. The settings window keeps it current.
class BeepSwitch : public QObject {
    Q_OBJECT
public:
    static BeepSwitch &instance();
    static bool enabled() { return instance().m_enabled; }
    static void set(bool on);

Q_SIGNALS:
    void changed(bool on);

private:
    bool m_enabled = true;
};
