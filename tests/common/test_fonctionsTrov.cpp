/*
 * Fixes the exact results of the text, date, time and CSV helpers, and the message boxes that some
 * of them show. Most tests are a table of cases run through one loop, which names the failing
 * input. Helpers that change their argument in place get a fresh variable for each case, and both
 * the answer and the changed value are checked. Shown boxes are recorded in dialogs, which loops
 * that expect one clear before each case, so that a count of 1 belongs to that case alone. Helpers
 * that use the current time read Clock, which is fixed beforehand.
 */
#include "common/fonctionsTrov.h"
#include "platform/Clock.h"
#include "support/TestEnv.h"

#include <QLocale>

#include <cmath>
#include <limits>

using namespace fonctionsTrov;

namespace {

// Adds nothing to the parent; it gives these tests a suite name of their own.
class FonctionsTrovTest : public CorvaneTest {};

const QString kMsgHeure = "L'heure n'est pas correcte.\nFormat de l'heure hh:mm:ss ou hh:mm\nVeuillez rectifier.";
const QString kMsgDate = "La date n'est pas correcte.\nFormat de la date jj/mm/aaaa\nVeuillez rectifier.";

}  // namespace

TEST_F(FonctionsTrovTest, NettoieTexteCsvReplacesSemicolonsThenQuotes) {
    // Each semicolon becomes a comma and each quote a space, so the length stays the same: seven
    // characters in, seven out. ChampCsv, by contrast, removes both.
    EXPECT_EQ(NettoieTexteCsv("a;b\"c\";"), "a,b c ,");
    EXPECT_EQ(NettoieTexteCsv(""), "");
    EXPECT_EQ(NettoieTexteCsv("Réunion élève"), "Réunion élève");
}

TEST_F(FonctionsTrovTest, MoisNamesEveryMonthInFrench) {
    const char *noms[] = {"Janvier", "Février", "Mars",      "Avril",   "Mai",      "Juin",
                          "Juillet", "Août",    "Septembre", "Octobre", "Novembre", "Décembre"};
    for (int m = 1; m <= 12; ++m) {
        // Pads the month to two digits, as in "15/03/2024". The form without padding is covered by
        // "1/2/2024" below.
        const QString t = QStringLiteral("15/%1/2024").arg(m, 2, 10, QLatin1Char('0'));
        EXPECT_EQ(Mois(t), QString::fromUtf8(noms[m - 1])) << t.toStdString();
    }
    EXPECT_EQ(Mois("15/08/2024"), QString::fromUtf8("Août"));
    EXPECT_EQ(Mois("1/2/2024"), QString::fromUtf8("Février"));
    EXPECT_TRUE(dialogs->shown.empty());
}

TEST_F(FonctionsTrovTest, MoisOfAWrongDateShowsTheErrorAndGivesEmpty) {
    for (const char *t : {"", "pas une date", "31/02/2024", "15/13/2024"}) {
        dialogs->clear();
        EXPECT_EQ(Mois(t), "") << t;
        ASSERT_EQ(dialogs->shown.size(), 1u) << t;
        EXPECT_EQ(dialogs->shown[0].caption, "Corvane");
        EXPECT_TRUE(dialogs->shown[0].text.startsWith("Erreur dans Function Mois()\n\n"));
        // Something must follow the heading, but its wording is left open.
        EXPECT_GT(dialogs->shown[0].text.size(), QString("Erreur dans Function Mois()\n\n").size());
    }
}

TEST_F(FonctionsTrovTest, TestChronoComparesDatesThenTimesAsTimes) {
    const QDate d(2024, 3, 5);
    struct Cas {
        QDate d1;
        const char *h1;
        QDate d2;
        const char *h2;
        bool attendu;
    } cas[] = {
        {d, "10:00:00", d, "10:00:00", false},             // equal moments
        {d, "9:00:00", d, "10:00:00", true},               // "9:" > "1" as text, earlier as time
        {d, "10:00:00", d, "9:00:00", false},
        {d, "23:59:59", d.addDays(1), "00:00:00", true},   // the date decides first
        {d.addDays(1), "00:00:00", d, "23:59:59", false},
        {d, "09:30", d, "09:30:01", true},                 // short forms are times too
        {d, " 9:30 ", d, "09:29:59", false},
        {d, "00:00:00", d, "0:00:01", true},
        {d, "9:5", d, "9:05:01", true},                    // one-digit minutes and seconds
        {d, "9:05:7", d, "9:5:6", false},
    };
    for (const auto &c : cas) {
        EXPECT_EQ(TestChrono(c.d1, c.h1, c.d2, c.h2), c.attendu) << c.h1 << " / " << c.h2;
    }
    EXPECT_TRUE(dialogs->shown.empty());
}

TEST_F(FonctionsTrovTest, TestChronoWithAnUnreadableMomentShowsItsBoxAndGivesFalse) {
    const QDate d(2024, 3, 5);
    struct Cas {
        QDate d1;
        const char *h1;
        QDate d2;
        const char *h2;
    } cas[] = {
        {d, "", d, "10:00:00"},
        {d, "10:00:00", d, "25:00:00"},
        {d, "abc", d.addDays(1), "10:00:00"},
        {QDate(), "10:00:00", d, "10:00:00"},
        {d, "10:00:00", QDate(), "11:00:00"},
        {d, "10h00", d, "11:00:00"},
    };
    for (const auto &c : cas) {
        dialogs->clear();
        EXPECT_FALSE(TestChrono(c.d1, c.h1, c.d2, c.h2)) << c.h1 << " / " << c.h2;
        ASSERT_EQ(dialogs->shown.size(), 1u);
        EXPECT_EQ(dialogs->shown[0].text, "Erreur de date et/ou d'heure");
        EXPECT_EQ(dialogs->shown[0].caption, "TestChrono");
        EXPECT_EQ(dialogs->shown[0].style, Msg::OkOnly);
    }
}

TEST_F(FonctionsTrovTest, NbToStrPadsAndCutsOnTheLeft) {
    struct Cas {
        qint64 n;
        int longueur;
        const char *attendu;
    } cas[] = {
        {7, 3, "007"}, {1234, 3, "234"}, {-5, 3, "0-5"}, {5, 0, ""}, {0, 3, "000"},
        {42, 2, "42"}, {2024, 4, "2024"}, {3, 1, "3"}, {5, -1, "???NbToStr"},
    };
    for (const auto &c : cas)
        EXPECT_EQ(NbToStr(c.n, c.longueur), c.attendu) << c.n << "," << c.longueur;
}

TEST_F(FonctionsTrovTest, WeekdayNames) {
    struct Cas {
        int n;
        const char *nom;
    } cas[] = {
        {0, "samedi"},   {1, "dimanche"},  {2, "lundi"},     {3, "mardi"},       {4, "mercredi"},
        {5, "jeudi"},    {6, "vendredi"},  {7, "samedi"},    {8, "dimanche"},    {9, "lundi"},
        {10, "mardi"},   {11, "mercredi"}, {12, "jeudi"},    {13, "vendredi"},   {14, "samedi"},
        {15, "ErreurJour"}, {-1, "ErreurJour"}, {100, "ErreurJour"},
    };
    for (const auto &c : cas)
        EXPECT_EQ(NomJourNum(c.n), c.nom) << c.n;

    // 3 March 2024 is a Sunday.
    const char *semaine[] = {"dimanche", "lundi", "mardi", "mercredi", "jeudi", "vendredi", "samedi"};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(NomJour(QDate(2024, 3, 3).addDays(i)), semaine[i]);
    // An invalid date has its own text, not the "ErreurJour" that NomJourNum gives.
    EXPECT_EQ(NomJour(QDate()), "erreur jour");
}

TEST_F(FonctionsTrovTest, DateCourteKeepsTwoYearDigits) {
    EXPECT_EQ(DateCourte(QDate(2007, 3, 5)), "05/03/07");
    EXPECT_EQ(DateCourte(QDate(1999, 12, 31)), "31/12/99");
    // The century is lost: 2100 comes out just as 2000 would, so this form cannot be turned back
    // into a date reliably.
    EXPECT_EQ(DateCourte(QDate(2100, 1, 1)), "01/01/00");
}

TEST_F(FonctionsTrovTest, VerifHeureNormalisesAndChecks) {
    struct Cas {
        const char *saisie;
        const char *apres;
        bool valide;
    } cas[] = {
        {"9:30", "09:30:00", true},
        {" 14:05 ", "14:05:00", true},
        {"9:30:00", "09:30:00", true},
        {"00:00:00", "00:00:00", true},
        {"23:59:59", "23:59:59", true},
        {"24:00", "24:00:00", false},
        {"1430", "01430:00", false},
        {"23:60:00", "23:60:00", false},
        {"23:59:60", "23:59:60", false},
        {"7:5", "7:5", false},              // three characters: left as it was
        {"", "", false},
        {"ab:cd", "ab:cd:00", false},
        {"+9:30", "+9:30:00", false},       // a sign is not a digit
        {"12-30-00", "12-30-00", false},
        {"12:30:00:00", "12:30:00:00", false},
    };
    for (const auto &c : cas) {
        QString t = c.saisie;
        EXPECT_EQ(VerifHeure(t, true), c.valide) << c.saisie;
        EXPECT_EQ(t, c.apres) << c.saisie;
    }
    EXPECT_TRUE(dialogs->shown.empty());
}

TEST_F(FonctionsTrovTest, VerifHeureMessageUnlessQuiet) {
    QString t = "25:00";
    EXPECT_FALSE(VerifHeure(t, false));
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->shown[0].caption, "Format de l'Heure");
    EXPECT_EQ(dialogs->shown[0].text, kMsgHeure);
    EXPECT_EQ(dialogs->shown[0].style, Msg::OkOnly);

    t = "10:00";
    EXPECT_TRUE(VerifHeure(t, false));
    // Still one box, the one from the wrong time: a valid time adds none even when messages are
    // on.
    EXPECT_EQ(dialogs->shown.size(), 1u);
}

TEST_F(FonctionsTrovTest, VerifDateChecksFormAndCalendar) {
    struct Cas {
        const char *saisie;
        const char *apres;
        bool valide;
    } cas[] = {
        {"01/01/2024", "01/01/2024", true},
        {"  01/01/2024  ", "01/01/2024", true},
        {"29/02/2024", "29/02/2024", true},
        {"29/02/2023", "29/02/2023", false},  // no such day: refused like any wrong date
        {"29/02/1900", "29/02/1900", false},
        {"29/02/2000", "29/02/2000", true},
        {"31/04/2024", "31/04/2024", false},
        {"30/04/2024", "30/04/2024", true},
        {"31/12/9999", "31/12/9999", true},
        {"01/01/1753", "01/01/1753", true},
        {"00/01/2024", "00/01/2024", false},
        {"01/13/2024", "01/13/2024", false},
        {"01/00/2024", "01/00/2024", false},
        {"01/01/1752", "01/01/1752", false},
        {"1/1/2024", "1/1/2024", false},
        {"01-01-2024", "01-01-2024", false},
        {"aa/01/2024", "aa/01/2024", false},
        {"01/01/20x4", "01/01/20x4", false},
        {"+1/01/2024", "+1/01/2024", false},
        {"", "", false},
    };
    for (const auto &c : cas) {
        QString t = c.saisie;
        EXPECT_EQ(VerifDate(t, true), c.valide) << c.saisie;
        EXPECT_EQ(t, c.apres) << c.saisie;
    }
    EXPECT_TRUE(dialogs->shown.empty());
}

TEST_F(FonctionsTrovTest, VerifDateMessageUnlessQuiet) {
    // Two dates missing from the calendar and one in the wrong form all give the same box.
    for (const char *faux : {"31/04/2024", "29/02/2023", "1/1/2024"}) {
        dialogs->clear();
        QString t = faux;
        EXPECT_FALSE(VerifDate(t, false));
        ASSERT_EQ(dialogs->shown.size(), 1u) << faux;
        EXPECT_EQ(dialogs->shown[0].caption, "Format de la date");
        EXPECT_EQ(dialogs->shown[0].text, kMsgDate);
        EXPECT_EQ(dialogs->shown[0].style, Msg::OkOnly);
    }
}

TEST_F(FonctionsTrovTest, SecEnHeureLongAndShortForms) {
    struct Cas {
        qint64 secondes;
        bool court;
        const char *texte;
        qint64 apres;
    } cas[] = {
        {3725, false, "1:02:05", 3725},
        {3725, true, "01:02", 3725},
        {-60, false, "23:59:00", 86400 - 60},
        {90000, false, "25:00:00", 90000},
        {0, false, "0:00:00", 0},
        {0, true, "00:00", 0},
        {28800, true, "08:00", 28800},
        {29109, false, "8:05:09", 29109},
        {86399, false, "23:59:59", 86399},
        {-86400, false, "0:00:00", 0},
        {-90000, false, "-1:00:00", -3600},  // the day is added once only
        {36000, true, "10:00", 36000},
    };
    for (const auto &c : cas) {
        qint64 s = c.secondes;
        EXPECT_EQ(SecEnHeure(s, c.court), c.texte) << c.secondes;
        EXPECT_EQ(s, c.apres) << c.secondes;
    }
}

TEST_F(FonctionsTrovTest, HeureEnSecReadsTimesAndGivesZeroOtherwise) {
    struct Cas {
        const char *texte;
        qint64 secondes;
    } cas[] = {
        {"00:00:00", 0},    {"0:00", 0},         {"9:30", 34200},    {"09:30", 34200},
        {"9:30:15", 34215}, {"23:59:59", 86399}, {" 10:00:00 ", 36000},
        {"24:00:00", 0},    {"10:60", 0},        {"", 0},            {"abc", 0},
        {"10", 0},          {"10:5", 36300},     {"123:00", 0},      {"10:00:00:00", 0},
        {"10h00", 0},       {"-1:00", 0},        {"9:5", 32700},     {"9:05:7", 32707},
        {"9:", 0},          {"9:05:", 0},        {"9:005", 0},
    };
    for (const auto &c : cas)
        EXPECT_EQ(HeureEnSec(c.texte), c.secondes) << c.texte;
    EXPECT_TRUE(dialogs->shown.empty());
}

TEST_F(FonctionsTrovTest, SoustraireWrapsOnceAndCountsOn) {
    struct Cas {
        const char *heure;
        qint64 minutes;
        const char *attendu;
    } cas[] = {
        {"10:00:00", 15, "9:45:00"},
        {"00:10:00", 15, "23:55:00"},
        {"pas une heure", 15, "23:45:00"},
        {"10:00:00", -30, "10:30:00"},
        {"23:00:00", -120, "25:00:00"},
        {"10:00:00", 0, "10:00:00"},
        {"00:00:00", 2880, "-24:00:00"},
    };
    for (const auto &c : cas)
        EXPECT_EQ(soustraire(c.heure, c.minutes), c.attendu) << c.heure << " - " << c.minutes;
    EXPECT_TRUE(dialogs->shown.empty());
}

TEST_F(FonctionsTrovTest, SoustraireOverflowShowsItsBoxAndKeepsTheTime) {
    // 40000000 minutes are 2400000000 seconds, above the signed 32-bit limit of 2147483647; the
    // last value is too large even as minutes. The cast comes before the shift because shifting a
    // plain int by 40 is undefined.
    for (qint64 minutes : {qint64(40000000), qint64(-40000000), qint64(1) << 40}) {
        dialogs->clear();
        EXPECT_EQ(soustraire("10:00:00", minutes), "10:00:00") << minutes;
        ASSERT_EQ(dialogs->shown.size(), 1u);
        EXPECT_EQ(dialogs->shown[0].caption, "Corvane");
        EXPECT_TRUE(dialogs->shown[0].text.endsWith(" dans fonction soustraire (temps)"));
    }
}

TEST_F(FonctionsTrovTest, NomEstampilleFromTheClock) {
    Clock::setFixed(QDateTime(QDate(2007, 3, 5), QTime(9, 4, 3)));
    EXPECT_EQ(NomEstampille("save_agenda.dat"), "2007-03-05_09-04-03_save_agenda.dat");
    EXPECT_EQ(NomEstampille(""), "2007-03-05_09-04-03_");
    Clock::setFixed(QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59)));
    EXPECT_EQ(NomEstampille("x"), "2024-12-31_23-59-59_x");
}

TEST_F(FonctionsTrovTest, ChampCsvCleansInOrderAndEncloses) {
    struct Cas {
        const char *texte;
        const char *guillemet;
        const char *attendu;
    } cas[] = {
        {"Rendez-vous chez le Maire", "\"", "\"Rendez-vous chez le Maire\""},
        {"  a\"b\"  ", "\"", "\"ab\""},
        {"\" x \"", "", "x"},                    // quotes go before the blanks are trimmed
        {"a;b;c", "\"", "\"abc\""},
        {"l1\r\nl2\rl3\nl4", "\"", "\"l1\nl2\rl3\nl4\""},
        {"tab\there", "", "tab\there"},
        {"", "\"", "\"\""},
        {"", "", ""},
        {"\t x \t", "", "\t x \t"},              // only spaces are blanks
    };
    for (const auto &c : cas)
        EXPECT_EQ(ChampCsv(c.texte, c.guillemet), QString::fromUtf8(c.attendu)) << c.texte;
}

TEST_F(FonctionsTrovTest, ChampCsvTrimsBeforeRemovingSemicolons) {
    // " ;a; " -> trimmed ";a;" -> "a": the blanks went before the ";" did.
    EXPECT_EQ(ChampCsv(" ;a; ", ""), "a");
    // The semicolons shield the inner spaces from trimming, so these survive once the semicolons
    // are gone.
    EXPECT_EQ(ChampCsv("; a ;", ""), " a ");
}

TEST_F(FonctionsTrovTest, DateTexteAndTexteDate) {
    EXPECT_EQ(DateTexte(QDate(2007, 3, 5)), "05/03/2007");
    // The year is padded to four digits as well, which TexteDate requires: it refuses "05/03/07".
    EXPECT_EQ(DateTexte(QDate(100, 1, 1)), "01/01/0100");
    EXPECT_EQ(DateTexte(QDate()), "");

    struct Cas {
        const char *texte;
        QDate date;
    } cas[] = {
        {"05/03/2007", QDate(2007, 3, 5)}, {"5/3/2007", QDate(2007, 3, 5)}, {" 29/02/2024 ", QDate(2024, 2, 29)},
        {"29/02/2023", QDate()},           {"31/04/2024", QDate()},         {"05/03/07", QDate()},
        {"05-03-2007", QDate()},           {"", QDate()},                   {"a/b/cdef", QDate()},
        {"005/03/2007", QDate()},
    };
    for (const auto &c : cas)
        EXPECT_EQ(TexteDate(c.texte), c.date) << c.texte;
}

TEST_F(FonctionsTrovTest, OleDatesBothWays) {
    struct Cas {
        double ole;
        QDate date;
    } cas[] = {
        {0.0, QDate(1899, 12, 30)},       {1.0, QDate(1899, 12, 31)},     {2.0, QDate(1900, 1, 1)},
        {39146.0, QDate(2007, 3, 5)},     {39146.75, QDate(2007, 3, 5)},  {-1.0, QDate(1899, 12, 29)},
        {-1.5, QDate(1899, 12, 29)},      {45351.0, QDate(2024, 2, 29)},  {-657434.0, QDate(100, 1, 1)},
        {2958465.0, QDate(9999, 12, 31)}, {2958465.999, QDate(9999, 12, 31)},
    };
    for (const auto &c : cas) {
        EXPECT_EQ(OleVersDate(c.ole), c.date) << c.ole;
        // The way back from a date has no time of day, so only whole numbers can be compared.
        if (c.ole == std::trunc(c.ole)) {
            EXPECT_EQ(DateVersOle(c.date), c.ole) << c.ole;
        }
    }
    // NaN compares false with both limits, so a test for "too small or too large" alone would let
    // it through. 1e300 fits no integer type, so the range has to be checked before converting.
    for (double faux : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                        -std::numeric_limits<double>::infinity(), -657435.0, 2958466.0, 1e300, -1e300})
        EXPECT_FALSE(OleVersDate(faux).isValid()) << faux;
    // Zero is also the number of a real day, 30 December 1899, so the result alone does not reveal
    // an invalid date.
    EXPECT_EQ(DateVersOle(QDate()), 0.0);
}

TEST_F(FonctionsTrovTest, TextFormsIgnoreTheLocale) {
    const QLocale avant;
    Clock::setFixed(QDateTime(QDate(2007, 3, 5), QTime(9, 4, 3)));
    // The three locales differ in date order, month names, separators and, for Arabic, possibly
    // the digits. None of it may reach these texts, which are stored and read back in fixed forms.
    for (const QLocale &loc : {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German, QLocale::Germany),
                               QLocale(QLocale::Arabic, QLocale::Egypt)}) {
        QLocale::setDefault(loc);
        SCOPED_TRACE(loc.name().toStdString());
        EXPECT_EQ(DateTexte(QDate(2007, 3, 5)), "05/03/2007");
        EXPECT_EQ(TexteDate("05/03/2007"), QDate(2007, 3, 5));
        EXPECT_EQ(DateCourte(QDate(2007, 3, 5)), "05/03/07");
        EXPECT_EQ(Mois("05/03/2007"), "Mars");
        EXPECT_EQ(NomJour(QDate(2007, 3, 5)), "lundi");
        EXPECT_EQ(NomEstampille("n"), "2007-03-05_09-04-03_n");
        EXPECT_EQ(NbToStr(1234567, 9), "001234567");
        // SecEnHeure may change its argument, so it needs a variable, and a fresh one for each
        // locale.
        qint64 s = 3725;
        EXPECT_EQ(SecEnHeure(s, false), "1:02:05");
        EXPECT_EQ(HeureEnSec("9:30:15"), 34215);
        EXPECT_EQ(soustraire("10:00:00", 15), "9:45:00");
        QString d = "29/02/2024";
        EXPECT_TRUE(VerifDate(d, true));
    }
    QLocale::setDefault(avant);
    EXPECT_TRUE(dialogs->shown.empty());
}

TEST_F(FonctionsTrovTest, CStringBufferGrowsBy256) {
    CStringBuffer b;
    EXPECT_EQ(b.count(), 0);
    EXPECT_EQ(b.capacity(), 0);
    EXPECT_EQ(b.Value(), "");

    QString attendu;
    for (int i = 0; i < 300; ++i) {
        const QString t = QString::number(i) + u',';
        b.Append(t);
        attendu += t;
        // Capacity counts appended pieces, not characters, and grows when a piece no longer fits:
        // the 256th (i = 255) fills the first block, the 257th (i = 256) brings the second.
        if (i == 0) {
            EXPECT_EQ(b.capacity(), 256);
        }
        if (i == 255) {
            EXPECT_EQ(b.capacity(), 256);
        }
        if (i == 256) {
            EXPECT_EQ(b.capacity(), 512);
        }
    }
    EXPECT_EQ(b.count(), 300);
    EXPECT_EQ(b.capacity(), 512);
    EXPECT_EQ(b.Value(), attendu);

    // Store drops what was there and starts again with one piece, so the capacity falls from 512
    // back to 256 instead of being kept.
    b.Store("seul");
    EXPECT_EQ(b.count(), 1);
    EXPECT_EQ(b.capacity(), 256);
    EXPECT_EQ(b.Value(), "seul");

    b.Clear();
    EXPECT_EQ(b.count(), 0);
    EXPECT_EQ(b.capacity(), 0);
    EXPECT_EQ(b.Value(), "");
}

TEST_F(FonctionsTrovTest, NomHorodateNamesCopiesByDateTimeAndTheRemoteAgenda) {
    Clock::setFixed(QDateTime(QDate(2024, 3, 7), QTime(9, 5, 3)));
    // Month and day are not padded here, but the time is, and apostrophes separate its parts.
    // NomEstampille pads everything and uses hyphens, so the two kinds of name are not
    // interchangeable.
    EXPECT_EQ(fonctionsTrov::NomHorodate("agenda.dat"), "2024-3-7_09'05'03_agenda.dat");
    // The one-shot replacement is used once, then the remote name again.
    fonctionsTrov::nomSauvegarde = "ancien.dat";
    EXPECT_EQ(fonctionsTrov::NomHorodate("agenda.dat"), "2024-3-7_09'05'03_ancien.dat");
    EXPECT_TRUE(fonctionsTrov::nomSauvegarde.isEmpty());
    Clock::setFixed(QDateTime(QDate(2024, 10, 12), QTime(23, 59, 59)));
    EXPECT_EQ(fonctionsTrov::NomHorodate("agenda.dat"), "2024-10-12_23'59'59_agenda.dat");
}
