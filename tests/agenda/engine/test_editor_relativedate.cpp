/*
 * Checks the French wording that RelativeDate gives for the distance between two dates, forward
 * and back, up to two million days. The table test hands its reference day straight to phrase and
 * needs no clock, while the AFairePour test first fixes Clock to a known second. The remaining
 * tests cover the default locale, invalid input and the weekday label.
 */
#include "agenda/engine/RelativeDate.h"
#include "platform/Clock.h"
#include "support/TestEnv.h"

#include <QLocale>

namespace {

struct PhraseCase {
    qint64 days;  // from today
    // With 0 a past date reads "Fait"; with 1, and also with -3, it reads "A faire". Today's
    // wording is the same for 0 and 1.
    int options;
    const char *expected;
};

const QDate kToday(2026, 3, 15);

}  // namespace

class EditorRelativeDate : public CorvaneTest {};

TEST_F(EditorRelativeDate, PhrasesByDistance) {
    // Rows come in pairs around each change of unit: 20 and 21 days, 63 and 64, 731 and 732.
    // Counts round down. The months fit days / 30.5: 91 gives 2.98, so 2; 92 gives 3.02, so 3; 731
    // gives 23.97, so 23.
    const PhraseCase cases[] = {
        {0, 0, "A faire Aujourd'hui"},
        {0, 1, "A faire Aujourd'hui"},
        {1, 0, "A faire Demain"},
        {2, 0, "A faire après-demain"},
        {3, 0, "A faire dans 3 jours"},
        {20, 0, "A faire dans 20 jours"},
        {21, 0, "A faire dans 3 semaines"},
        {27, 1, "A faire dans 3 semaines"},
        {28, 0, "A faire dans 4 semaines"},
        {63, 0, "A faire dans 9 semaines"},
        {64, 0, "A faire dans 2 mois"},
        {91, 0, "A faire dans 2 mois"},
        {92, 0, "A faire dans 3 mois"},
        {731, 0, "A faire dans 23 mois"},
        {732, 0, "A faire dans 2 ans"},
        {1095, 0, "A faire dans 3 ans"},
        {2000000, 0, "A faire dans 5479 ans"},
        {2000001, 0, ""},
        {-1, 0, "Fait hier"},
        {-1, 1, "A faire hier"},
        {-1, -3, "A faire hier"},
        {-2, 0, "Fait il y a 2 jours"},
        {-10, 0, "Fait il y a 10 jours"},
        {-10, 1, "A faire il y a 10 jours"},
        {-21, 0, "Fait il y a 3 semaines"},
        {-64, 1, "A faire il y a 2 mois"},
        {-800, 0, "Fait il y a 2 ans"},
        {-2000001, 1, ""},
    };
    for (const PhraseCase &c : cases) {
        const QDate target = kToday.addDays(c.days);
        EXPECT_EQ(RelativeDate::phrase(kToday, target, c.options), QString::fromUtf8(c.expected))
            << "days " << c.days << " options " << c.options;
    }
}

TEST_F(EditorRelativeDate, UsesTheProgramClockAndIgnoresTheTimeOfDay) {
    // One second before midnight, so the single second added below changes the day.
    Clock::setFixed(QDateTime(kToday, QTime(23, 59, 59)));
    EXPECT_EQ(RelativeDate::AFairePour(QDateTime(kToday.addDays(1), QTime(0, 0, 1))), QString("A faire Demain"));
    EXPECT_EQ(RelativeDate::AFairePour(QDateTime(kToday, QTime(0, 0, 0)), 1), QString("A faire Aujourd'hui"));
    EXPECT_EQ(RelativeDate::AFairePour(kToday.addDays(-1), 0), QString("Fait hier"));
    Clock::advance(1);  // midnight: yesterday's "today" is now yesterday
    EXPECT_EQ(RelativeDate::AFairePour(kToday), QString("Fait hier"));
}

TEST_F(EditorRelativeDate, SameWordingWhateverTheLocale) {
    // The default locale is global to the process. The checks are EXPECT, not ASSERT, so a failure
    // still reaches the line that restores it.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(RelativeDate::phrase(kToday, kToday.addDays(100), 0), QString("A faire dans 3 mois"));
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(RelativeDate::phrase(kToday, kToday.addDays(-5), 0), QString("Fait il y a 5 jours"));
    QLocale::setDefault(saved);
}

TEST_F(EditorRelativeDate, InvalidDateGivesNoPhrase) {
    EXPECT_EQ(RelativeDate::phrase(kToday, QDate(), 0), QString());
    EXPECT_EQ(RelativeDate::countText(0), QString());
}

TEST_F(EditorRelativeDate, DayLabelIsWeekdayThenDate) {
    // 15/12/2025 is a Monday.
    const QString label = RelativeDate::dayLabel(QDate(2025, 12, 15));
    EXPECT_TRUE(label.endsWith(QStringLiteral(" 15/12/2025"))) << label.toStdString();
    // Lower-cased first, so the test leaves the capital of the weekday open.
    EXPECT_EQ(label.left(5).toLower(), QString("lundi"));
}
