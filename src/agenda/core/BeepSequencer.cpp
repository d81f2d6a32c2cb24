/*
 * Plays a looping five-note sequence as a small state machine on one repeating timer. Each tick
 * reads the phase, acts, and sets the interval before the next tick, so start must load settings
 * and phase before the timer runs.
 */
#include "agenda/core/BeepSequencer.h"

#include "platform/Tone.h"

#include <QTimer>

BeepSequencer::BeepSequencer(QObject *parent) : QObject(parent), timer_(new QTimer(this)) {
    timer_->setObjectName(QStringLiteral("Timer1"));
    connect(timer_, &QTimer::timeout, this, &BeepSequencer::tick);
}

void BeepSequencer::start(const Settings &s) {
    s_ = s;
    noteIndex_ = 0;
    phase_ = Phase::FirstWait;
    timer_->start(s_.delaiMs);
}

void BeepSequencer::stop() {
    timer_->stop();
    phase_ = Phase::Off;
}

void BeepSequencer::tick() {
    // A blocked tick changes nothing and the timer keeps its interval, so a paused sequence
    // resumes at the same note.
    if ((beepsEnabled && !beepsEnabled()) || (paused && paused()))
        return;
    if (phase_ == Phase::FirstWait || phase_ == Phase::LoopWait) {
        if (mayStart && !mayStart())
            return;
        phase_ = Phase::Playing;
        noteIndex_ = 0;
        timer_->setInterval(s_.ecartMs);
        return;
    }
    if (phase_ != Phase::Playing)
        return;
    const int f = s_.freq[size_t(noteIndex_)];
    if (f > 0)
        Tone::Beep(f, s_.noteMs);
    // The tone plays on its own; the next note waits at least for this one to end.
    const int next = f > 0 ? std::max(s_.ecartMs, s_.noteMs) : s_.ecartMs;
    // After the fifth note the long wait replaces the note gap.
    if (++noteIndex_ >= int(s_.freq.size())) {
        phase_ = Phase::LoopWait;
        timer_->setInterval(s_.boucleMs);
    } else if (timer_->interval() != next) {
        timer_->setInterval(next);
    }
}
