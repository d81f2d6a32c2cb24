#pragma once
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// Plays a sound file inside the program, once, until it ends or is stopped.
// Its owner stops it by stopping or destroying it. Where there is no audio
// device the real player still goes through the file and reports its state.
class SoundPlayer : public QObject {
    Q_OBJECT
public:
    enum class State { Stopped, Playing, Failed };

    using QObject::QObject;
    ~SoundPlayer() override = default;
    virtual void play(const QString &path) = 0;  // from the start
    virtual void stop() = 0;
    virtual State state() const = 0;
    // Why the last play failed (empty otherwise).
    virtual QString errorString() const = 0;

Q_SIGNALS:
    void stateChanged(SoundPlayer::State state);
};

namespace Sound {
// A new player: Qt Multimedia, or the recording fake while one is installed.
std::unique_ptr<SoundPlayer> createPlayer();
}  // namespace Sound

// Test back end: every player created while it lives records here. A path in
// `unplayable` fails at once, as a file that is not audio does.
class RecordingSound {
public:
    RecordingSound();
    ~RecordingSound();
    RecordingSound(const RecordingSound &) = delete;
    RecordingSound &operator=(const RecordingSound &) = delete;

    QStringList plays;        // every play asked for, in order
    int stops = 0;            // stops of a playing player (explicit, or by its destruction)
    int playing = 0;          // players playing now
    QStringList unplayable;

    // Ends every playing sound as if the files had played to their end.
    void finishAll();

    // Internal: the fake players report here.
    struct Player;
    std::vector<Player *> players;
};
