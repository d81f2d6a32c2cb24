/*
 * Synthesizes beeps and sends them to the generator in force: the one installed with
 * setGenerator(), or the sound card when there is none. The sound card generator opens the default
 * output at the first beep and queues each tone in a ToneSource, from which the audio sink keeps
 * pulling samples, silence included. A mutex guards the queue, since the sink may read from
 * another thread.
 */
#include "platform/Tone.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>
#include <QMutex>
#include <QtMath>
#include <cstring>
#include <deque>

namespace {

// Pull-mode source: plays queued tones, then silence.
class ToneSource : public QIODevice {
public:
    explicit ToneSource(int sampleRate) : rate_(sampleRate) { open(QIODevice::ReadOnly); }

    void enqueue(int freq, int ms) {
        QMutexLocker lock(&mutex_);
        // Length in samples: 100 ms at 22050 Hz is 2205.
        queue_.push_back({freq, qint64(ms) * rate_ / 1000});
    }
    void clear() {
        QMutexLocker lock(&mutex_);
        queue_.clear();
    }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return 4096 + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char *data, qint64 maxlen) override {
        QMutexLocker lock(&mutex_);
        auto *out = reinterpret_cast<qint16 *>(data);
        const qint64 samples = maxlen / 2;
        // The whole buffer is filled, with zeros once the queue is empty, so the stream does not
        // end and a later tone needs no restart.
        for (qint64 i = 0; i < samples; ++i) {
            qint16 v = 0;
            if (!queue_.empty()) {
                Tone &t = queue_.front();
                if (t.freq > 0)
                    v = qint16(0.3 * 32767 * qSin(2 * M_PI * t.freq * double(phase_) / rate_));
                ++phase_;
                // When a tone runs out, phase_ returns to 0 so that the next one starts where the
                // sine is zero.
                if (--t.samplesLeft <= 0) {
                    queue_.pop_front();
                    phase_ = 0;
                }
            }
            out[i] = v;
        }
        return samples * 2;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    struct Tone { int freq; qint64 samplesLeft; };
    int rate_;
    qint64 phase_ = 0;
    std::deque<Tone> queue_;
    QMutex mutex_;
};

class SoundCardTone : public ToneGenerator {
public:
    void beep(int frequencyHz, int durationMs) override {
        if (durationMs <= 0 || !ensureStarted())
            return;
        // Frequencies outside what a speaker can give play as silence of the same length.
        source_->enqueue((frequencyHz >= 37 && frequencyHz <= 32767) ? frequencyHz : 0, durationMs);
    }
    void stop() override {
        // Drops the queued tones but leaves the sink running; samples already in its buffer can
        // still be heard.
        if (source_)
            source_->clear();
    }

private:
    bool ensureStarted() {
        if (sink_)
            return true;
        // A missing device or an unsupported format is remembered: later beeps do nothing, and no
        // device is looked for again.
        if (failed_)
            return false;
        const QAudioDevice dev = QMediaDevices::defaultAudioOutput();
        if (dev.isNull()) {
            failed_ = true;
            return false;
        }
        QAudioFormat fmt;
        fmt.setSampleRate(22050);
        fmt.setChannelCount(1);
        fmt.setSampleFormat(QAudioFormat::Int16);
        if (!dev.isFormatSupported(fmt)) {
            failed_ = true;
            return false;
        }
        source_ = new ToneSource(fmt.sampleRate());
        sink_ = new QAudioSink(dev, fmt);
        // The duration is in microseconds: 60 ms, which is 1323 samples or 2646 bytes. A short
        // buffer keeps new tones and stop() from lagging.
        sink_->setBufferSize(fmt.bytesForDuration(60000));
        sink_->start(source_);
        return true;
    }
    QAudioSink *sink_ = nullptr;
    ToneSource *source_ = nullptr;
    bool failed_ = false;
};

ToneGenerator *g_current = nullptr;

ToneGenerator &soundCard() {
    static SoundCardTone tone;
    return tone;
}

}  // namespace

RecordingTone::RecordingTone() {
    // Kept so the destructor can put it back; nested recorders must therefore be destroyed in
    // reverse order.
    previous_ = g_current;
    Tone::setGenerator(this);
}
RecordingTone::~RecordingTone() { Tone::setGenerator(previous_); }

namespace Tone {
ToneGenerator &generator() { return g_current ? *g_current : soundCard(); }
void setGenerator(ToneGenerator *g) { g_current = g; }
}  // namespace Tone
