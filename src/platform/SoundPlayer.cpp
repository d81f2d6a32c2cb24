/*
 * Sound::createPlayer hands out a fake player while a RecordingSound is installed in g_recording,
 * and a QMediaPlayer wrapper otherwise. The wrapper folds Qt's playback, error and media status
 * signals into one state_ and emits stateChanged when it moves. The fake plays nothing: it changes
 * state at once and keeps the counters of its RecordingSound, reached through owner_ for as long
 * as that object lives.
 */
#include "platform/SoundPlayer.h"

#include "platform/RegularFile.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QUrl>
#include <algorithm>

namespace {

RecordingSound *g_recording = nullptr;

class MultimediaPlayer : public SoundPlayer {
public:
    MultimediaPlayer() {
        player_.setAudioOutput(&output_);
        // Anything but PlayingState counts as stopped, but a stop reported after a failure leaves
        // Failed in place, so the owner can still read why.
        connect(&player_, &QMediaPlayer::playbackStateChanged, this, [this](QMediaPlayer::PlaybackState s) {
            if (s == QMediaPlayer::PlayingState)
                change(State::Playing);
            else if (state_ != State::Failed)
                change(State::Stopped);
        });
        connect(&player_, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error, const QString &text) {
            fail(text);
        });
        connect(&player_, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus s) {
            if (s == QMediaPlayer::InvalidMedia)
                fail(player_.errorString());
        });
    }
    ~MultimediaPlayer() override { player_.stop(); }

    void play(const QString &path) override {
        error_.clear();
        // Reset without a signal: change() drops repeated states, and this lets a replay emit
        // Playing again and a second failure emit Failed again.
        state_ = State::Stopped;
        // The media back end opens the file by its name: a pipe would hold it.
        if (RegularFile::kindOf(path) != RegularFile::Kind::Regular) {
            fail(QStringLiteral("file not found"));
            return;
        }
        player_.stop();
        player_.setSource(QUrl::fromLocalFile(path));
        player_.play();
    }
    void stop() override {
        player_.stop();
        if (state_ == State::Playing)
            change(State::Stopped);
    }
    State state() const override { return state_; }
    QString errorString() const override { return error_; }

private:
    void change(State s) {
        if (s == state_)
            return;
        state_ = s;
        Q_EMIT stateChanged(s);
    }
    void fail(const QString &text) {
        // Set before the signal, so a listener called with Failed can already read the reason.
        error_ = text.isEmpty() ? QStringLiteral("unplayable") : text;
        player_.stop();
        change(State::Failed);
    }

    QMediaPlayer player_;
    QAudioOutput output_;
    State state_ = State::Stopped;
    QString error_;
};

}  // namespace

struct RecordingSound::Player : SoundPlayer {
    explicit Player(RecordingSound *owner) : owner_(owner) { owner_->players.push_back(this); }
    ~Player() override {
        if (owner_) {
            stop();
            auto &v = owner_->players;
            v.erase(std::remove(v.begin(), v.end(), this), v.end());
        }
    }
    void play(const QString &path) override {
        // A restart replaces the running sound without counting as a stop: play, play, stop leaves
        // two entries in plays, stops at 1, and playing going 1, 0, 1, 0.
        if (owner_ && state_ == State::Playing)
            --owner_->playing;
        error_.clear();
        if (owner_)
            owner_->plays << path;
        if (!owner_ || owner_->unplayable.contains(path)) {
            error_ = QStringLiteral("unplayable");
            set(State::Failed);
            return;
        }
        ++owner_->playing;
        set(State::Playing);
    }
    void stop() override {
        if (state_ != State::Playing)
            return;
        if (owner_) {
            ++owner_->stops;
            --owner_->playing;
        }
        set(State::Stopped);
    }
    // Ends the sound as a file that ran out: unlike stop(), it leaves stops alone. It needs a live
    // owner_, as it has when finishAll() calls it.
    void finish() {
        if (state_ != State::Playing)
            return;
        --owner_->playing;
        set(State::Stopped);
    }
    State state() const override { return state_; }
    QString errorString() const override { return error_; }
    void set(State s) {
        state_ = s;
        Q_EMIT stateChanged(s);
    }

    RecordingSound *owner_;
    State state_ = State::Stopped;
    QString error_;
};

RecordingSound::RecordingSound() { g_recording = this; }

RecordingSound::~RecordingSound() {
    // The players belong to whoever called createPlayer() and may outlive this object; with owner_
    // null they no longer touch the counters, and a later play() fails.
    for (Player *p : players)
        p->owner_ = nullptr;
    g_recording = nullptr;
}

void RecordingSound::finishAll() {
    const std::vector<Player *> all = players;
    for (Player *p : all)
        p->finish();
}

namespace Sound {

std::unique_ptr<SoundPlayer> createPlayer() {
    if (g_recording)
        return std::make_unique<RecordingSound::Player>(g_recording);
    return std::make_unique<MultimediaPlayer>();
}

}  // namespace Sound
