#pragma once
#include <QDeadlineTimer>
#include <memory>
#include <vector>

// Beep(frequency, duration): one asynchronous tone generator. It returns at
// once; tones queue one after another. Silent where there is no audio device.
class ToneGenerator {
public:
    virtual ~ToneGenerator() = default;
    virtual void beep(int frequencyHz, int durationMs) = 0;
    virtual void stop() = 0;
};

// Test back end: records every tone asked for. Installs itself for its lifetime.
class RecordingTone : public ToneGenerator {
public:
    struct Note {
        int frequency;
        int duration;
        qint64 atMs;  // when it was asked for, on a monotonic clock: the rhythm, whatever the test's own delays
    };
    RecordingTone();
    ~RecordingTone() override;
    void beep(int frequencyHz, int durationMs) override {
        notes.push_back({frequencyHz, durationMs, QDeadlineTimer::current(Qt::PreciseTimer).deadline()});
    }
    void stop() override { ++stops; }
    std::vector<Note> notes;
    int stops = 0;
private:
    ToneGenerator *previous_ = nullptr;
};

namespace Tone {
ToneGenerator &generator();
void setGenerator(ToneGenerator *g);  // null: the sound card
inline void Beep(int frequencyHz, int durationMs) { generator().beep(frequencyHz, durationMs); }
}  // namespace Tone
