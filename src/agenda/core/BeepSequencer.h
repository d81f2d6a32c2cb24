#pragma once
#include <QObject>
#include <array>
#include <functional>

class QTimer;

// The alert window's beep sequences: a wait, then five notes a gap apart, then a
// longer wait before the next sequence. Runs on a QTimer over the asynchronous
// tone generator, so a note never holds the window up.
class BeepSequencer : public QObject {
    Q_OBJECT
public:
    struct Settings {
        int boucleMs = 30000;  // tempo(0): between two sequences
        int noteMs = 50;       // tempo(1): length of one note
        int ecartMs = 80;      // tempo(2): between the starts of two notes
        int delaiMs = 15000;   // tempo(3): before the first sequence
        std::array<int, 5> freq{2093, 2637, 3136, 0, 0};  // Hz, 0 = silent note
    };
    enum class Phase { Off, FirstWait, Playing, LoopWait };

    explicit BeepSequencer(QObject *parent = nullptr);

    // Checked at each tick: the program-wide switch, a running pause (silence, no
    // change of state), and whether this showing may sound (sound box ticked,
    // window not minimised; a wait goes on while it may not).
    std::function<bool()> beepsEnabled;
    std::function<bool()> paused;
    std::function<bool()> mayStart;

    // Starts with the first wait.
    void start(const Settings &s);
    void stop();

    Phase phase() const { return phase_; }
    int noteIndex() const { return noteIndex_; }
    QTimer *timer() const { return timer_; }
    const Settings &settings() const { return s_; }

private:
    void tick();

    QTimer *timer_;
    Settings s_;
    Phase phase_ = Phase::Off;
    int noteIndex_ = 0;
};
