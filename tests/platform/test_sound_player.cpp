// The program's own sound player on Qt Multimedia: it reports what it does with
// a real file, an audio device or not, and refuses a file that is not audio.
#include "support/TestEnv.h"

#include "platform/SoundPlayer.h"

#include <QFile>
#include <QtEndian>
#include <QtTest/QTest>

namespace {

// A short mono 16-bit WAV of silence.
QByteArray wavOfSilence(int ms) {
    const quint32 rate = 8000;
    const quint32 dataBytes = rate * 2 * quint32(ms) / 1000;
    QByteArray b;
    auto u32 = [&b](quint32 v) { v = qToLittleEndian(v); b.append(reinterpret_cast<const char *>(&v), 4); };
    auto u16 = [&b](quint16 v) { v = qToLittleEndian(v); b.append(reinterpret_cast<const char *>(&v), 2); };
    b += "RIFF";
    u32(36 + dataBytes);
    b += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    b += "data";
    u32(dataBytes);
    b += QByteArray(int(dataBytes), '\0');
    return b;
}

class SoundPlayerTest : public CorvaneTest {};

}  // namespace

TEST_F(SoundPlayerTest, PlaysAFileAndRefusesOneThatIsNotAudio) {
    const QString wav = tmp->path() + "/son.wav";
    const QString notAudio = tmp->path() + "/texte.mp3";
    {
        QFile f(wav);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(wavOfSilence(1000));
        QFile g(notAudio);
        ASSERT_TRUE(g.open(QIODevice::WriteOnly));
        g.write(QByteArray(4096, 'x'));
    }
    std::unique_ptr<SoundPlayer> player = Sound::createPlayer();
    std::vector<SoundPlayer::State> states;
    QObject::connect(player.get(), &SoundPlayer::stateChanged, [&states](SoundPlayer::State s) { states.push_back(s); });

    // Played to its end: playing, then stopped, never failed.
    player->play(wav);
    EXPECT_TRUE(waitFor([&] { return player->state() != SoundPlayer::State::Stopped; }, 10000));
    EXPECT_EQ(player->state(), SoundPlayer::State::Playing) << player->errorString().toStdString();
    EXPECT_TRUE(waitFor([&] { return player->state() != SoundPlayer::State::Playing; }, 10000));
    EXPECT_EQ(player->state(), SoundPlayer::State::Stopped) << player->errorString().toStdString();
    EXPECT_EQ(states, (std::vector<SoundPlayer::State>{SoundPlayer::State::Playing, SoundPlayer::State::Stopped}));

    // Stopped by its owner.
    player->play(wav);
    EXPECT_TRUE(waitFor([&] { return player->state() == SoundPlayer::State::Playing; }, 10000));
    player->stop();
    EXPECT_EQ(player->state(), SoundPlayer::State::Stopped);

    player->play(notAudio);
    EXPECT_TRUE(waitFor([&] { return player->state() == SoundPlayer::State::Failed; }, 10000));
    EXPECT_FALSE(player->errorString().isEmpty());

    player->play(tmp->path() + "/absent.mp3");
    EXPECT_EQ(player->state(), SoundPlayer::State::Failed);
    EXPECT_FALSE(states.empty());
}
