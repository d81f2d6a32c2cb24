// The music alarm's keypad, time left and sound line, without a window.
#include "services/engine/MusicAlarmRules.h"

#include <gtest/gtest.h>

using namespace musicalarm;
using Outcome = Keypad::Outcome;

// Each row types its keys one at a time into a new Keypad. The colon comes with the second digit,
// so "07" already shows "07:". The fourth digit decides between a refused time, a missing sound
// and an armed alarm.
TEST(MusicAlarmRulesTest, KeypadFillsHoursAndMinutes) {
    struct Case {
        const char *keys;
        // Passed to type() with each key; when false, the four digits still show but the alarm
        // stays unarmed.
        bool canRing;
        const char *ha;      // shown after the last key
        Outcome last;        // what the last key did
        bool armed;
    };
    const std::vector<Case> cases = {
        {"0", true, "0", Outcome::Nothing, false},
        {"07", true, "07:", Outcome::Nothing, false},
        {"073", true, "07:3", Outcome::Nothing, false},
        {"0730", true, "07:30", Outcome::Armed, true},
        {"0730", false, "07:30", Outcome::NoSound, false},
        {"2500", true, "25:00", Outcome::InvalidTime, false},
        {"2360", true, "23:60", Outcome::InvalidTime, false},
        {"2359", true, "23:59", Outcome::Armed, true},
        {"0000", true, "00:00", Outcome::Armed, true},
        {"a0+7 3-0", true, "07:30", Outcome::Armed, true},  // other keys add nothing
        {"07309", true, "07:30", Outcome::Nothing, true},   // once armed nothing changes
        {"0730x", true, "07:30", Outcome::Nothing, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keys);
        Keypad k;
        Outcome last = Outcome::Nothing;
        // Each key overwrites the outcome, so only the last is compared: in "07309" the second 0
        // arms the alarm, then 9 gives Nothing while armed stays true.
        for (const char *p = c.keys; *p; ++p)
            last = k.type(QLatin1Char(*p), c.canRing);
        EXPECT_EQ(k.ha, QString::fromLatin1(c.ha));
        EXPECT_EQ(last, c.last);
        EXPECT_EQ(k.armed, c.armed);
    }
}

TEST(MusicAlarmRulesTest, AfterARefusedTimeTheCallerStartsAgain) {
    Keypad k;
    for (QChar c : QStringLiteral("250"))
        k.type(c, true);
    EXPECT_EQ(k.type(QLatin1Char('0'), true), Outcome::InvalidTime);
    // A refused time stays on display, like "25:00" in the table above, so clear() is what gives
    // the next digits an empty start.
    k.clear();
    for (QChar c : QStringLiteral("123"))
        k.type(c, true);
    EXPECT_EQ(k.type(QLatin1Char('4'), true), Outcome::Armed);
    EXPECT_EQ(k.ha, "12:34");
}

TEST(MusicAlarmRulesTest, MinuteOfTheDayAndTimeLeft) {
    EXPECT_EQ(Minut("07:30"), 450);
    EXPECT_EQ(Minut("00:00"), 0);
    EXPECT_EQ(Minut("23:59"), 1439);
    struct Case {
        const char *alarm, *now, *left;
    };
    const std::vector<Case> cases = {
        {"07:30", "23:10", "8:20"},   // across midnight
        {"12:05", "12:00", "0:05"},
        {"12:00", "12:00", "0:00"},
        {"11:59", "12:00", "23:59"},
        {"23:00", "00:00", "23:00"},
        {"10:10", "09:00", "1:10"},
    };
    // A negative difference wraps by one day: 07:30 is 450 and 23:10 is 1390, so 450 - 1390 + 1440
    // = 500 minutes, or "8:20". Equal times give "0:00", not a full day.
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.alarm) + " at " + c.now);
        EXPECT_EQ(timeLeft(Minut(c.alarm), Minut(c.now)), QString::fromLatin1(c.left));
    }
}

TEST(MusicAlarmRulesTest, ValidTimes) {
    for (const char *t : {"00:00", "23:59", "07:30"})
        EXPECT_TRUE(isValidTime(t)) << t;
    // The form is strictly two digits, colon, two digits: a missing leading zero or added seconds
    // is refused, as is an hour above 23 or a minute above 59.
    for (const char *t : {"24:00", "12:60", "7:30", "07-30", "", "0a:30", "07:30:00"})
        EXPECT_FALSE(isValidTime(t)) << t;
}

TEST(MusicAlarmRulesTest, SoundLineCutBeyond45Characters) {
    const QString p45 = "/" + QString(44, 'a');
    // One character over the limit: 9 + 9 + 28 = 46. The cut keeps the first 14 characters and the
    // last 28 around three dots, which makes 45 again.
    const QString p46 = "/musique/" + QString(9, 'b') + QString(28, 'z');
    ASSERT_EQ(p46.size(), 46);
    EXPECT_EQ(soundLine(p45), "Son : " + p45);
    EXPECT_EQ(soundLine(p46), "Son : /musique/bbbbb..." + QString(28, 'z'));
    EXPECT_EQ(soundLine(QString()), "Son : ");
}

TEST(MusicAlarmRulesTest, BoxTexts) {
    // The comparison is exact, including the CRLF breaks and the indent, four spaces here but
    // three in the invalid time text.
    EXPECT_EQ(keypadHelp(), QString::fromUtf8("Programmez l'alarme sur le pavé numérique : (touches 0 à 9)\r\n"
                                              "    hh de 00 à 23 (heures)\r\n    mm de 00 à 59 (minutes)"));
    EXPECT_EQ(invalidTimeText(),
              QString::fromUtf8("HEURE ERRONNEE\r\n   hh de 00 à 23 (heures)\r\n   mm de 00 à 59 (minutes)"));
    EXPECT_EQ(noSoundText(), QString::fromUtf8("Choisissez un fichier mp3\r\nPour que l'alarme se déclenche,\r\n"
                                               "Touche OUVRIR un fichier SON."));
}
