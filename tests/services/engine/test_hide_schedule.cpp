// Zaza Veza's rules without a window: hide.dat, out.txt, xy.txt, the windows of
// the day, and the watch that hides and shows (fake flags and the real ".hidden").
#include "support/TestEnv.h"

#include "platform/HiddenFlag.h"
#include "services/engine/HideSchedule.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

using namespace timehide;

namespace {

// Trailing empty texts are dropped so that a case lists only what was read. An empty text between
// two times stays, because it shifts the pairs after it.
std::vector<QString> columns(const Entry &e) {
    std::vector<QString> out(e.times.begin(), e.times.end());
    while (!out.empty() && out.back().isEmpty())
        out.pop_back();
    return out;
}

Entry entry(const QString &path, const QStringList &times) {
    Entry e;
    e.path = path;
    // The list must not be longer than the array, which takes the 18 texts of nine windows; places
    // that are not filled stay empty.
    for (int i = 0; i < times.size(); ++i)
        e.times[i] = times[i];
    return e;
}

// n times of the form hh:mm:ss, one second apart, as a times line and as columns.
std::vector<QString> timeColumns(int n) {
    std::vector<QString> out;
    for (int i = 1; i <= n; ++i)
        out.push_back(QStringLiteral("00:00:%1").arg(i, 2, 10, QLatin1Char('0')));
    return out;
}
QByteArray times(int n) {
    QStringList t;
    for (const QString &c : timeColumns(n))
        t << c;
    return t.join(' ').toLatin1();
}

QByteArray manyEntries(int n) {
    QByteArray b;
    for (int i = 0; i < n; ++i)
        b += "/f" + QByteArray::number(i) + "\r\n08:00:00 09:00:00\r\n";
    return b;
}

}  // namespace

TEST(HideListTest, ParsesTheListAsWritten) {
    using Fault = HideList::Fault;
    // The fault line counts from 1 and is 0 without a fault. Entries before the fault are kept;
    // the faulty one and those after it are dropped. With 19 texts under "/b", only "/a" remains
    // and "/c" is lost as well.
    struct Case {
        const char *name;
        QByteArray bytes;
        std::vector<std::pair<QString, std::vector<QString>>> entries;  // path, columns up to the last non-empty
        Fault fault;
        int faultLine;
    };
    const QString e = QString::fromUtf8("/home/zoé/Mes documents/été.txt");
    const std::vector<Case> cases = {
        {"CR LF", "C:\\a\r\n08:00:00 09:00:00\r\n/b\r\n10:00:00 11:00:00 12:00:00 13:00:00\r\n",
         {{"C:\\a", {"08:00:00", "09:00:00"}}, {"/b", {"10:00:00", "11:00:00", "12:00:00", "13:00:00"}}},
         Fault::None, 0},
        {"LF alone", "/a\n08:00:00 09:00:00\n/b\n\n", {{"/a", {"08:00:00", "09:00:00"}}, {"/b", {}}}, Fault::None, 0},
        {"no final line end", "/a\r\n08:00:00 09:00:00", {{"/a", {"08:00:00", "09:00:00"}}}, Fault::None, 0},
        {"empty file", "", {}, Fault::None, 0},
        {"empty lines at the end", "/a\r\n\r\n\r\n\r\n", {{"/a", {}}}, Fault::None, 0},
        // An empty path line closes the list: entries after it are named as lost.
        {"an empty path line before other entries", "/a\r\n\r\n\r\n/b\r\n01:00:00 02:00:00\r\n", {{"/a", {}}},
         Fault::EmptyPath, 3},
        {"a blank first line", "\r\n/b\r\n01:00:00 02:00:00\r\n", {}, Fault::EmptyPath, 1},
        // Every time is "hh:mm:ss" on the 24-hour clock.
        {"an hour of one digit", "/a\r\n08:00:00 09:00:00\r\n/b\r\n9:00:00 10:00:00\r\n",
         {{"/a", {"08:00:00", "09:00:00"}}}, Fault::BadTime, 4},
        {"words", "/a\r\nabc xyz\r\n", {}, Fault::BadTime, 2},
        {"24 hours", "/a\r\n08:00:00 24:00:00\r\n", {}, Fault::BadTime, 2},
        {"minutes beyond 59", "/a\r\n08:60:00 09:00:00\r\n", {}, Fault::BadTime, 2},
        {"seconds left out", "/a\r\n08:00 09:00\r\n", {}, Fault::BadTime, 2},
        {"the last second of the day", "/a\r\n00:00:00 23:59:59\r\n", {{"/a", {"00:00:00", "23:59:59"}}},
         Fault::None, 0},
        {"two blanks shift the pairs", "/a\r\n08:00:00  12:00:00\r\n", {{"/a", {"08:00:00", "", "12:00:00"}}},
         Fault::None, 0},
        {"a trailing blank gives an empty last text", "/a\r\n08:00:00 \r\n", {{"/a", {"08:00:00"}}}, Fault::None, 0},
        {"path kept unchanged, blanks and accents (UTF-8)", (" " + e + " \r\n08:00:00 09:00:00\r\n").toUtf8(),
         {{" " + e + " ", {"08:00:00", "09:00:00"}}}, Fault::None, 0},
        {"accents in Windows-1252", QByteArray("/d\xE9j\xE0\r\n\r\n"), {{QString::fromUtf8("/déjà"), {}}}, Fault::None, 0},
        {"18 texts", "/a\r\n" + times(18) + "\r\n", {{"/a", timeColumns(18)}}, Fault::None, 0},
        {"19 texts", "/a\r\n" + times(2) + "\r\n/b\r\n" + times(19) + "\r\n/c\r\n" + times(2) + "\r\n",
         {{"/a", timeColumns(2)}}, Fault::TooManyTimes, 4},
        {"18 texts and a trailing blank", "/a\r\n" + times(18) + " \r\n", {},
         Fault::TooManyTimes, 2},
        {"a path without its times line", "/a\r\n" + times(2) + "\r\n/b\r\n", {{"/a", timeColumns(2)}},
         Fault::MissingTimes, 4},
        {"a last path without a line end", "/a\r\n" + times(2) + "\r\n/b", {{"/a", timeColumns(2)}},
         Fault::MissingTimes, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const HideList list = parseHideList(c.bytes);
        ASSERT_EQ(list.entries.size(), c.entries.size());
        for (size_t i = 0; i < c.entries.size(); ++i) {
            EXPECT_EQ(list.entries[i].path, c.entries[i].first);
            EXPECT_EQ(columns(list.entries[i]), c.entries[i].second);
        }
        EXPECT_EQ(list.fault, c.fault);
        EXPECT_EQ(list.faultLine, c.faultLine);
        EXPECT_EQ(faultMessage(list).isEmpty(), c.fault == Fault::None);
    }
}

TEST(HideListTest, ThirtyOneEntriesAtMost) {
    const HideList full = parseHideList(manyEntries(31));
    EXPECT_EQ(full.entries.size(), 31u);
    EXPECT_EQ(full.fault, HideList::Fault::None);

    const HideList over = parseHideList(manyEntries(32));
    EXPECT_EQ(over.entries.size(), 31u);
    EXPECT_EQ(over.entries.back().path, "/f30");
    EXPECT_EQ(over.fault, HideList::Fault::TooManyEntries);
    EXPECT_EQ(over.faultLine, 63);
    EXPECT_EQ(faultMessage(over), QString::fromUtf8("Revoyez votre fichier hide.dat\rLigne 63 : plus de 31 "
                                                    "fichiers/dossiers sont listés.\r\rZaza Veza surveille "
                                                    "seulement les 31 premiers fichiers/dossiers."));
    // The message quotes the refused text itself, and its count is the number of entries kept
    // before the fault, here 1.
    EXPECT_EQ(faultMessage(parseHideList("/a\r\n08:00:00 12:00:00\r\n/b\r\n9:00:00 10:00:00\r\n")),
              QString::fromUtf8("Revoyez votre fichier hide.dat\rLigne 4 : « 9:00:00 » n'est pas une heure de la forme "
                                "hh:mm:ss.\r\rZaza Veza surveille seulement les 1 premiers fichiers/dossiers."));
    // With no entry kept, the last sentence says that nothing is watched instead of giving a count
    // of 0.
    EXPECT_EQ(faultMessage(parseHideList("\r\n/b\r\n08:00:00 09:00:00\r\n")),
              QString::fromUtf8("Revoyez votre fichier hide.dat\rLigne 1 : la ligne du chemin est vide.\r\r"
                                "Zaza Veza ne surveille aucun fichier/dossier."));
    EXPECT_EQ(faultMessage(parseHideList("/a\r\n")),
              QString::fromUtf8("Revoyez votre fichier hide.dat\rLigne 2 : la ligne des heures manque.\r\r"
                                "Zaza Veza ne surveille aucun fichier/dossier."));
}

TEST(HideListTest, DumpHoldsEachPathAndItsNonEmptyTimes) {
    // Each time is followed by a blank, the last one too, and the path and the times line both end
    // in a CR without LF.
    EXPECT_EQ(dumpBytes({entry("C:\\a", {"08:00:00", "09:00:00"})}), QByteArray("C:\\a\r08:00:00 09:00:00 \r"));
    // Empty times are skipped, so the dump does not show that the pairs were shifted. The é is
    // written as the single byte 0xE9, and an entry without times leaves an empty line. An empty
    // path ends the dump: neither its own time nor "/after" is written.
    EXPECT_EQ(dumpBytes({entry("/a", {"08:00:00", "", "12:00:00"}), entry(QString::fromUtf8("/é"), {}),
                         entry("", {"1"}), entry("/after", {})}),
              QByteArray("/a\r08:00:00 12:00:00 \r/\xE9\r\r"));
    EXPECT_EQ(dumpBytes({}), QByteArray());
}

TEST(HideListTest, WindowPlaceFile) {
    struct Case {
        QByteArray bytes;
        bool valid;
        int left, top;
        QString leftText, topText;
    };
    // A text counts as complete only with its CR. "4995" alone yields no text at all, while
    // "4995\r195" yields both texts but no valid place, for want of the second CR. The texts are
    // kept even where they give no usable number, as with "abc" or 99999999.
    const std::vector<Case> cases = {
        {"4995\r195\r", true, 4995, 195, "4995", "195"},
        {"-1500\r30\r", true, -1500, 30, "-1500", "30"},
        {"100\r\n200\r\n", true, 100, 200, "100", "\n200"},  // LF after CR, as an editor may leave it
        {"abc\r195\r", false, 0, 0, "abc", "195"},
        {"4995", false, 0, 0, "", ""},
        {"4995\r195", false, 0, 0, "4995", "195"},
        {"99999999\r1\r", false, 0, 0, "99999999", "1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bytes.toStdString());
        const Place p = parsePlace(c.bytes);
        EXPECT_EQ(p.valid, c.valid);
        EXPECT_EQ(p.leftText, c.leftText);
        EXPECT_EQ(p.topText, c.topText);
        if (c.valid) {
            EXPECT_EQ(p.left, c.left);
            EXPECT_EQ(p.top, c.top);
        }
    }
    EXPECT_EQ(placeBytes("4995", "195"), QByteArray("4995\r195\r"));
}

TEST(HideListTest, InsideAWindowOfTheDay) {
    struct Case {
        const char *now;
        QStringList times;
        bool inside;
    };
    const QStringList day = {"08:00:00", "12:00:00", "14:00:00", "18:00:00"};
    // Both ends are excluded. Window n is made of texts 2n - 1 and 2n, so the fifth starts at the
    // ninth text. A window such as 22:00:00 to 06:00:00 holds no moment, since no time of day is
    // both after its start and before its end.
    const std::vector<Case> cases = {
        {"07:59:59", day, false},
        {"08:00:00", day, false},  // the exact start is outside
        {"08:00:01", day, true},
        {"11:59:59", day, true},
        {"12:00:00", day, false},  // the exact end too
        {"13:00:00", day, false},
        {"14:00:05", day, true},
        {"18:00:00", day, false},
        {"23:00:00", {"22:00:00", "06:00:00"}, false},  // across midnight never
        {"03:00:00", {"22:00:00", "06:00:00"}, false},
        {"00:00:01", {"", "06:00:00"}, true},            // an empty start runs from midnight
        {"10:00:00", {"08:00:00", ""}, false},           // an empty end never matches
        {"10:00:00", {}, false},
        {"10:00:00", {"08:00:00", "", "12:00:00"}, false},  // shifted pairs: 08-"" and 12-""
        {"10:00:00", {"1", "2", "3", "4", "5", "6", "7", "8", "09:00:00", "11:00:00"}, true},  // the fifth window
        {"10:00:00", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15", "16",
                      "09:00:00", "11:00:00"}, true},  // the ninth
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.now) + " " + c.times.join(' ').toStdString());
        EXPECT_EQ(isInside(QString::fromLatin1(c.now), entry("/a", c.times)), c.inside);
    }
}

TEST(HideListTest, EntryLinesAndHeights) {
    // p80 has exactly 80 characters and is still shown whole; p81 has 1 + 34 + 11 + 35 = 81 and is
    // shortened.
    const QString p80 = "/" + QString(79, 'x');
    const QString p81 = "/" + QString(34, 'a') + QString(11, 'm') + QString(35, 'z');
    EXPECT_EQ(shortenedPath(p80), p80);
    // The first 35 and the last 35 characters stay around six dots, 76 in all; the eleven "m" in
    // the middle fall out.
    EXPECT_EQ(shortenedPath(p81), "/" + QString(34, 'a') + "......" + QString(35, 'z'));
    EXPECT_EQ(entryLine(2, "C:\\a"), "fichier 2 : C:\\a");
    EXPECT_EQ(openingHeight(1), 1300);
    EXPECT_EQ(finishedHeight(1), 1240);
    EXPECT_EQ(finishedHeight(0), 1045);
    // Each entry after the first adds 255, so 31 entries give 8890. An empty list has its own
    // height, 1045, which this rule would not give: 1240 - 255 = 985.
    EXPECT_EQ(finishedHeight(31), 30 * 255 + 1240);
}

class HideWatchTest : public CorvaneTest {};

TEST_F(HideWatchTest, HidesOnEnteringAndShowsOnLeavingOnceEach) {
    // Nothing hands the fake to the watch; declaring it is enough to put it in place of the real
    // flags. Its map gives the state of each path it knows, and has to be filled before start(),
    // which reads those states.
    FakeHiddenFlags flags;
    flags.flags = {{"/dossier", false}, {"/deja", true}, {"/cache-hors", true}};
    HideWatch w;
    ASSERT_TRUE(w.start({entry("/dossier", {"08:00:00", "12:00:00"}), entry("/deja", {"08:00:00", "12:00:00"}),
                         entry("/cache-hors", {})},
                        nullptr));
    using Kind = Change::Kind;
    auto kinds = [](const std::vector<Change> &v) {
        std::vector<std::pair<int, Kind>> out;
        for (const Change &c : v)
            out.push_back({c.index, c.kind});
        return out;
    };
    // Inside: the path not hidden yet is hidden, the one hidden at opening stays as it
    // was, and the hidden path that has no window is shown.
    EXPECT_EQ(kinds(w.check("08:00:05")),
              (std::vector<std::pair<int, Kind>>{{0, Kind::Hidden}, {2, Kind::Shown}}));
    EXPECT_TRUE(w.check("08:00:10").empty());
    EXPECT_TRUE(w.check("11:59:55").empty());
    // Leaving: both show.
    EXPECT_EQ(kinds(w.check("12:00:00")), (std::vector<std::pair<int, Kind>>{{0, Kind::Shown}, {1, Kind::Shown}}));
    EXPECT_TRUE(w.check("12:00:05").empty());
    // One hiding and three showings: "/dossier" was hidden and shown, "/deja" and "/cache-hors"
    // were only shown. Finding "/deja" hidden at opening caused no change.
    ASSERT_EQ(flags.changes.size(), 4u);
    EXPECT_FALSE(flags.flags["/dossier"]);
    EXPECT_FALSE(flags.flags["/deja"]);
}

// One path under two entries whose windows overlap stays hidden through both.
TEST_F(HideWatchTest, APathListedTwiceStaysHiddenThroughBothWindows) {
    FakeHiddenFlags flags;
    flags.flags = {{"/x", false}, {"/y", false}};
    HideWatch w;
    ASSERT_TRUE(w.start({entry("/x", {"08:00:00", "12:00:00"}), entry("/y", {"09:00:00", "10:00:00"}),
                         entry("/x", {"10:00:00", "14:00:00"})},
                        nullptr));
    // At 11:00:00 both windows of "/x" apply. At 12:00:00 the first has ended, but the second
    // still keeps the path hidden. 14:00:00, the exact end of the second, is outside both.
    const struct {
        const char *now;
        bool xHidden;
    } steps[] = {{"08:30:00", true}, {"11:00:00", true}, {"12:00:00", true}, {"13:59:55", true},
                 {"14:00:00", false}, {"15:00:00", false}};
    for (const auto &step : steps) {
        SCOPED_TRACE(step.now);
        w.check(step.now);
        EXPECT_EQ(flags.flags["/x"], step.xHidden);
        // Both entries remember the state of the path they share, even while the window of just
        // one applies; a differing memory would make them work against each other.
        EXPECT_EQ(w.rememberedHidden(0), step.xHidden);
        EXPECT_EQ(w.rememberedHidden(2), step.xHidden);
    }
    // Hidden once and shown once, each entry's line told of both.
    std::vector<std::pair<QString, bool>> xChanges;
    for (const auto &c : flags.changes)
        if (c.path == "/x")
            xChanges.push_back({c.path, c.hidden});
    EXPECT_EQ(xChanges, (std::vector<std::pair<QString, bool>>{{"/x", true}, {"/x", false}}));
}

TEST_F(HideWatchTest, AFlagThatCannotChangeIsReportedOnceAndTriedAgain) {
    FakeHiddenFlags flags;
    flags.flags = {{"/verrou", false}};
    flags.locked = {"/verrou"};
    HideWatch w;
    ASSERT_TRUE(w.start({entry("/verrou", {"08:00:00", "12:00:00"})}, nullptr));
    const std::vector<Change> first = w.check("09:00:00");
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].kind, Change::Kind::HideFailed);
    EXPECT_EQ(first[0].error, "refused");
    EXPECT_TRUE(w.check("09:00:05").empty());
    EXPECT_TRUE(w.check("09:00:10").empty());
    // The attempts go on although nothing more is reported: three checks, three refusals.
    EXPECT_EQ(flags.refusals, 3);
    // The memory follows the flag as it is, not as it was wanted, so the next check still finds a
    // difference and tries again.
    EXPECT_FALSE(w.rememberedHidden(0));

    flags.locked.clear();
    const std::vector<Change> later = w.check("09:00:15");
    ASSERT_EQ(later.size(), 1u);
    EXPECT_EQ(later[0].kind, Change::Kind::Hidden);
    EXPECT_TRUE(w.rememberedHidden(0));

    // The path removed meanwhile: showing it fails, reported once.
    flags.flags.erase("/verrou");
    // 12:00:00 is already outside the window, so the watch tries to show a path that the fake no
    // longer knows. Later attempts stay silent, as they did for hiding.
    const std::vector<Change> gone = w.check("12:00:00");
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_EQ(gone[0].kind, Change::Kind::ShowFailed);
    EXPECT_TRUE(w.check("12:00:05").empty());
}

TEST_F(HideWatchTest, AnUnreadablePathStopsTheStart) {
    FakeHiddenFlags flags;
    flags.flags = {{"/a", false}, {"/c", false}};
    HideWatch w;
    int failed = -1;
    // "/b" is not in the fake's map, so its state cannot be read and its position, 1, comes back
    // through failed. The window of "/a" would apply at 10:00:00; the empty check below therefore
    // shows that a refused start keeps no entry, not even one read before the failure.
    EXPECT_FALSE(w.start({entry("/a", {"", "23:59:59"}), entry("/b", {}), entry("/c", {})}, &failed));
    EXPECT_EQ(failed, 1);
    EXPECT_TRUE(w.entries().empty());
    EXPECT_TRUE(w.check("10:00:00").empty());
    EXPECT_TRUE(flags.changes.empty());
}

// On this machine's own file system the desktop's ".hidden" list carries the flag.
TEST_F(HideWatchTest, RealFolderListsTheNameInItsHiddenFile) {
    const QString dir = tmp->path() + "/zone";
    ASSERT_TRUE(QDir().mkpath(dir + QString::fromUtf8("/dossier à cacher")));
    const QString file = dir + QString::fromUtf8("/notes d'été.txt");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    // Hiding works on the folder's list and not on the file, so a file that cannot be written is
    // hidden all the same.
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0444), 0);  // read-only, and must stay so
    // On such a volume the flag is carried another way, and the list expected below would not
    // appear.
    if (HiddenFlag::methodFor(file) != HiddenFlag::Method::HiddenList)
        GTEST_SKIP() << "the temporary folder lies on a FAT or NTFS volume";

    HideWatch w;
    // The folder is given with a trailing slash, which must not reach the list: the name expected
    // there is "dossier à cacher" alone.
    ASSERT_TRUE(w.start({entry(file, {"08:00:00", "09:00:00"}),
                         entry(dir + QString::fromUtf8("/dossier à cacher/"), {"08:00:00", "09:00:00"})},
                        nullptr));
    EXPECT_EQ(w.check("08:30:00").size(), 2u);
    QFile list(dir + "/.hidden");
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    // One UTF-8 name per line, in sorted order, although the entries were given the other way
    // round.
    EXPECT_EQ(QString::fromUtf8(list.readAll()), QString::fromUtf8("dossier à cacher\nnotes d'été.txt\n"));
    list.close();
    EXPECT_EQ(HiddenFlag::state(file), HiddenFlag::State::Hidden);
    EXPECT_TRUE(QFileInfo::exists(file));  // nothing renamed

    EXPECT_EQ(w.check("09:00:00").size(), 2u);
    // The list is removed when its last name leaves, so hiding and showing again leave no empty
    // file in the folder.
    EXPECT_FALSE(QFileInfo::exists(dir + "/.hidden"));
    EXPECT_EQ(HiddenFlag::state(file), HiddenFlag::State::Shown);
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u);
}
