#include "WordPadFixture.h"

#include <QAbstractTextDocumentLayout>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QPushButton>
#include <QResizeEvent>
#include <QTextTable>
#include <QTimer>
#include <atomic>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <thread>

#include <pthread.h>
#include <time.h>

namespace {

// The height, in pixels, past which Qt's layout of a document without pages never ended.
constexpr int kOldLayoutBound = 8388607;

// The height, in pixels, past which the text box's scroll range overflowed.
constexpr int kOldScrollBound = 21474836;

// "Ligne 1" to "Ligne <count>", one paragraph each, in letters of `halfPoints` (24
// points by default): tall enough to pass a bound with few enough paragraphs to read
// and lay out in seconds.
QByteArray tallDocument(int count, int halfPoints = 48) {
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}"
                     "\\viewkind4\\uc1\\pard\\f0\\fs" + QByteArray::number(halfPoints) + " ";
    for (int i = 1; i <= count; ++i)
        rtf += "Ligne " + QByteArray::number(i) + "\\par\n";
    return rtf + "}";
}

// Watches the event loop of the test's thread: the longest the thread works between two
// turns, and an end of the program, with a message, once it has worked `limit` without
// turning (a layout that never ends would otherwise hold the test until ctest kills it).
// Counted in the thread's own processor time: on a machine shared with other builds the
// clock on the wall also counts the time the thread waited for a processor.
class LoopWatch {
public:
    explicit LoopWatch(std::chrono::seconds limit) {
        pthread_getcpuclockid(pthread_self(), &cpu_);
        lastTurn_ = worked();
        beat_.setInterval(10);
        QObject::connect(&beat_, &QTimer::timeout, [this] {
            const qint64 now = worked();
            longest_ = std::max(longest_, now - lastTurn_);
            lastTurn_ = now;
        });
        beat_.start();
        thread_ = std::thread([this, limit] {
            const qint64 limitMs = std::chrono::milliseconds(limit).count();
            while (!stop_) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                if (worked() - lastTurn_ > limitMs) {
                    std::fprintf(stderr, "FAILED: the event loop has not turned for %lld s of work: the program hangs\n",
                                 static_cast<long long>(limitMs / 1000));
                    std::fflush(stderr);
                    std::_Exit(1);
                }
            }
        });
    }
    ~LoopWatch() {
        stop_ = true;
        thread_.join();
    }
    // In milliseconds of the thread's work.
    qint64 longestWait() const { return longest_; }
    // Measures from here on (what the user waits for on purpose, such as the reading
    // of a file they open, is not a hang).
    void restart() { longest_ = 0; lastTurn_ = worked(); }

    // The processor time the test's thread has used, in milliseconds (readable from the watch's thread).
    qint64 worked() const {
        timespec t{};
        clock_gettime(cpu_, &t);
        return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
    }

private:

    clockid_t cpu_{};
    QTimer beat_;
    std::atomic<qint64> lastTurn_{0};
    qint64 longest_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Counts the times a widget is shown and hidden.
class ShowCount : public QObject {
public:
    explicit ShowCount(QWidget *w) { w->installEventFilter(this); }
    int shows = 0, hides = 0;

protected:
    bool eventFilter(QObject *, QEvent *e) override {
        shows += e->type() == QEvent::Show;
        hides += e->type() == QEvent::Hide;
        return false;
    }
};

// The paragraphs the layout has placed so far: it places them in order, and a placed
// one has lines. Looked up by halves, so that the probe makes no layout of its own.
int laidOutBlocks(const QTextDocument *doc) {
    auto placed = [doc](int n) { return doc->findBlockByNumber(n).layout()->lineCount() > 0; };
    int low = 0, high = doc->blockCount();  // the first `low` are placed, none from `high` on
    while (low < high) {
        const int mid = low + (high - low) / 2;
        if (placed(mid))
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

// The bottom of the last placed paragraph, in the document's pixels.
qreal laidOutBottom(const QTextDocument *doc) {
    const int placed = laidOutBlocks(doc);
    if (placed == 0)
        return 0;
    const QTextLayout *last = doc->findBlockByNumber(placed - 1).layout();
    return last->position().y() + last->boundingRect().bottom();
}

// Ctrl+End shows the last paragraph with the caret in view, past `beyond` pixels;
// a page up and back down return there; Ctrl+Home goes back to the top.
void endShowsAndPagesBack(QTextEdit &box, int count, int beyond) {
    QScrollBar *bar = box.verticalScrollBar();
    QTest::keyClick(&box, Qt::Key_End, Qt::ControlModifier);
    EXPECT_TRUE(box.textCursor().atEnd());
    EXPECT_EQ(box.document()->lastBlock().text(), QStringLiteral("Ligne %1").arg(count));
    EXPECT_GT(bar->value(), beyond);
    EXPECT_TRUE(box.viewport()->rect().contains(box.cursorRect())) << box.cursorRect().y();
    const int atEnd = bar->value();
    QTest::keyClick(&box, Qt::Key_PageUp);
    EXPECT_LT(bar->value(), atEnd);
    QTest::keyClick(&box, Qt::Key_PageDown);
    EXPECT_EQ(bar->value(), atEnd);
    QTest::keyClick(&box, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_LT(bar->value(), 10);
}

}  // namespace

// A document taller than the old bound: the program keeps answering while it is laid
// out, after a resize lays it out again, and once closed; it shows and scrolls to its end.
TEST_F(WordPadTest, TallDocumentKeepsTheProgramAnswering) {
    frmWPad &w = open();
    const int count = 240000;
    const QString path = file("haut.rtf");
    write(path, tallDocument(count));
    dialogs->answerText(path);
    w.MenuOpen->trigger();
    ASSERT_EQ(w.windowTitle(), "Dravost : Assistant - " + path);
    EXPECT_EQ(box().document()->firstBlock().text(), "Ligne 1");
    QScrollBar *bar = box().verticalScrollBar();

    LoopWatch watch(std::chrono::seconds(10));
    // 1. The background layout goes past the old bound, the loop turning all the while.
    EXPECT_TRUE(waitFor([&] { return bar->maximum() > kOldLayoutBound + 1000000; }, 120000)) << bar->maximum();
    EXPECT_LT(watch.longestWait(), 2000);

    // 2. The end shows: Ctrl+End, then a page up and back down; Ctrl+Home goes back up.
    endShowsAndPagesBack(box(), count, kOldLayoutBound);

    // 3. A wider window lays the text out again from the top: the end is reached
    // at once all the same.
    w.resize(w.width() + 200, w.height());
    EXPECT_TRUE(waitFor([&] { return box().width() == w.width() - Form::tw(225); })) << box().width();
    QTest::keyClick(&box(), Qt::Key_End, Qt::ControlModifier);
    EXPECT_TRUE(box().textCursor().atEnd());
    EXPECT_GT(bar->value(), kOldLayoutBound);
    EXPECT_TRUE(box().viewport()->rect().contains(box().cursorRect())) << box().cursorRect().y();

    // 4. Opened again and closed while it is laid out: the close is handled at once.
    dialogs->answerText(path);
    w.MenuOpen->trigger();
    watch.restart();
    EXPECT_TRUE(waitFor([&] { return bar->maximum() > kOldLayoutBound; }, 120000)) << bar->maximum();
    const qint64 asked = watch.worked();
    QMetaObject::invokeMethod(&w, &QWidget::close, Qt::QueuedConnection);
    EXPECT_TRUE(waitFor([] { return !Forms::exists<frmWPad>(); }, 120000));
    EXPECT_LT(watch.worked() - asked, 2000);
    EXPECT_LT(watch.longestWait(), 2000);
}

// A document taller than the box's scroll range once could be: its scroll bar stays, the
// text is laid out once and the program then rests; the range reaches its end, which
// Ctrl+End shows; a short document brings back a box without a scroll bar.
TEST_F(WordPadTest, TallerDocumentKeepsItsScrollBarAndReachesItsEnd) {
    frmWPad &w = open();
    const int count = 170000;
    const QString path = file("tres-haut.rtf");
    write(path, tallDocument(count, 144));
    dialogs->answerText(path);
    w.MenuOpen->trigger();
    ASSERT_EQ(w.windowTitle(), "Dravost : Assistant - " + path);
    QScrollBar *bar = box().verticalScrollBar();
    ShowCount seen(bar);
    int layouts = 0;
    qreal height = 0;
    QObject::connect(box().document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged,
                     [&](const QSizeF &size) {
                         ++layouts;
                         height = size.height();
                     });

    // Laid out to its end, and its whole height said.
    auto laidOutAndSaid = [&] {
        QTextDocument *doc = box().document();
        return laidOutBlocks(doc) == doc->blockCount() && height == doc->documentLayout()->documentSize().height();
    };

    LoopWatch watch(std::chrono::seconds(10));
    // 1. Laid out to its end in the background, step by step, past the bound, without
    // the bar ever going; the range is the document's height.
    EXPECT_TRUE(waitFor(laidOutAndSaid, 120000)) << height;
    EXPECT_GT(layouts, 1);
    EXPECT_GT(height, kOldScrollBound);
    EXPECT_EQ(bar->maximum(), int(height) - box().viewport()->height());
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(seen.hides, 0);

    // 2. Then nothing more happens: no layout again, no bar coming and going.
    const int laidOut = layouts;
    QTest::qWait(1500);
    EXPECT_EQ(layouts, laidOut);
    EXPECT_EQ(seen.hides, 0);

    // 3. Ctrl+End shows the last line; a page up and back down; the wheel; Ctrl+Home.
    endShowsAndPagesBack(box(), count, kOldScrollBound);

    // 4. A taller window keeps the range to the end.
    const int before = bar->maximum();
    w.resize(w.width(), w.height() + 100);
    EXPECT_TRUE(waitFor([&] { return bar->maximum() == before - 100; })) << bar->maximum() << " " << before;
    EXPECT_EQ(seen.hides, 0);
    // A wider one lays the text out again, in the background as the first time.
    height = 0;
    const int before2 = layouts;
    w.resize(w.width() + 200, w.height());
    EXPECT_TRUE(waitFor([&] { return height > kOldScrollBound; }, 120000)) << height;
    EXPECT_EQ(bar->maximum(), int(height) - box().viewport()->height());
    EXPECT_TRUE(waitFor(laidOutAndSaid, 120000)) << height;
    EXPECT_GT(height, kOldScrollBound);
    EXPECT_EQ(bar->maximum(), int(height) - box().viewport()->height());
    EXPECT_EQ(seen.hides, 0);
    EXPECT_GT(layouts - before2, 1);

    // 5. Opened again and taken to its end at once, while it is laid out: the end shows
    // and the bar stays.
    dialogs->answerText(path);
    w.MenuOpen->trigger();
    ShowCount seenAgain(bar);
    QTest::keyClick(&box(), Qt::Key_End, Qt::ControlModifier);
    EXPECT_TRUE(box().textCursor().atEnd());
    EXPECT_GT(bar->value(), kOldScrollBound);
    EXPECT_TRUE(box().viewport()->rect().contains(box().cursorRect())) << box().cursorRect().y();
    QTest::qWait(500);
    EXPECT_EQ(seenAgain.hides, 0);
    EXPECT_TRUE(box().viewport()->rect().contains(box().cursorRect())) << box().cursorRect().y();

    // 6. A new, short document: no scroll bar.
    w.MenuNew->trigger();
    EXPECT_TRUE(waitFor([&] { return !bar->isVisible(); })) << bar->maximum();
    EXPECT_EQ(bar->maximum(), 0);
}

// Opening a long text reads it and lays out what the box shows; the rest is laid out
// in the background, the program answering meanwhile. So over an empty document and
// over itself; the caret taken to the end at once shows the end; a wider window lays
// out its first screen again, not the whole text.
TEST_F(WordPadTest, OpeningLaysOutTheFirstScreenAndTheRestInTheBackground) {
    frmWPad &w = open();
    const int count = 400000;
    const QString path = file("long.rtf");
    write(path, tallDocument(count, 24));
    QScrollBar *bar = box().verticalScrollBar();
    for (const char *over : {"an empty document", "itself"}) {
        SCOPED_TRACE(over);
        // Whether the new text was ever laid out whole during the open: looked at each time
        // the box sets its scroll range, as it does once it holds the text.
        QTextDocument *before = box().document();
        bool laidOutWhole = false;
        QObject probe;
        QObject::connect(bar, &QScrollBar::rangeChanged, &probe, [&] {
            QTextDocument *now = box().document();
            laidOutWhole = laidOutWhole || (now != before && laidOutBlocks(now) == now->blockCount());
        });
        dialogs->answerText(path);
        w.MenuOpen->trigger();
        ASSERT_EQ(w.windowTitle(), "Dravost : Assistant - " + path);
        QTextDocument *doc = box().document();
        ASSERT_EQ(doc->blockCount(), count);

        // 1. The open laid out the first screen, never the whole text.
        EXPECT_FALSE(laidOutWhole);
        EXPECT_GE(laidOutBottom(doc), box().viewport()->height());
        EXPECT_LT(laidOutBlocks(doc), count / 10);

        // 2. The rest follows in the background, to the end.
        EXPECT_TRUE(waitFor([&] { return laidOutBlocks(doc) == count; }, 120000)) << laidOutBlocks(doc);
        EXPECT_TRUE(waitFor([&] { return bar->maximum() >= laidOutBottom(doc) - box().viewport()->height(); }))
            << bar->maximum();
    }

    // 3. A wider window lays its first screen out again, the rest in the background:
    // looked at as soon as its resize timer has laid the window out.
    QTextDocument *doc = box().document();
    const int wider = box().width() + 100;
    int placed = -1;
    qreal bottom = -1;
    QObject::connect(w.TimerResize, &QTimer::timeout, doc, [&] {
        if (box().width() == wider && placed < 0) {
            placed = laidOutBlocks(doc);
            bottom = laidOutBottom(doc);
        }
    });
    w.resize(w.width() + 100, w.height());
    ASSERT_TRUE(waitFor([&] { return placed >= 0; })) << box().width();
    EXPECT_GE(bottom, box().viewport()->height());
    EXPECT_LT(placed, count / 10);
    EXPECT_TRUE(waitFor([&] { return laidOutBlocks(doc) == count; }, 120000)) << laidOutBlocks(doc);

    // 4. Opened again and taken to its end at once: the end shows, and stays shown once
    // the layout has said how tall the text is.
    dialogs->answerText(path);
    w.MenuOpen->trigger();
    ASSERT_LT(laidOutBlocks(box().document()), count / 10);
    QTest::keyClick(&box(), Qt::Key_End, Qt::ControlModifier);
    EXPECT_TRUE(box().textCursor().atEnd());
    for (int look = 1; look <= 2; ++look) {
        SCOPED_TRACE(look);
        EXPECT_EQ(laidOutBlocks(box().document()), count);
        EXPECT_GE(bar->maximum() + box().viewport()->height(), laidOutBottom(box().document()));
        EXPECT_TRUE(box().viewport()->rect().contains(box().cursorRect())) << box().cursorRect().y();
        QTest::qWait(300);
    }
}

// A document exactly as tall as the box shows no scroll bar, one a pixel taller does;
// neither is laid out again and again.
TEST_F(WordPadTest, DocumentOneScreenTallHasNoScrollBar) {
    frmWPad &w = open();
    const QString path = file("un-ecran.rtf");
    write(path, tallDocument(12));
    dialogs->answerText(path);
    w.MenuOpen->trigger();
    QTextDocument *doc = box().document();
    const int height = int(std::ceil(doc->documentLayout()->documentSize().height()));
    QScrollBar *bar = box().verticalScrollBar();
    const struct {
        int viewport;
        bool bar;
    } cases[] = {{height, false}, {height - 1, true}, {height, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.viewport);
        w.resize(w.width(), w.height() + c.viewport - box().viewport()->height());
        ASSERT_TRUE(waitFor([&] { return box().viewport()->height() == c.viewport; })) << box().viewport()->height();
        EXPECT_TRUE(waitFor([&] { return bar->isVisible() == c.bar; })) << bar->maximum();
        ShowCount seen(bar);
        int layouts = 0;
        QObject::connect(doc->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, &seen,
                         [&] { ++layouts; });
        QTest::qWait(300);
        EXPECT_EQ(seen.shows + seen.hides, 0);
        EXPECT_EQ(layouts, 0);
        EXPECT_EQ(bar->isVisible(), c.bar);
        EXPECT_EQ(bar->maximum(), c.bar ? 1 : 0);
    }
}

namespace {

// Marks every paragraph's layout, its cells' too, with a text option of our own: Qt
// gives a paragraph its own option again whenever it lays it out, and leaves it alone
// when it only moves it.
const QTextOption &marker() {
    static const QTextOption option = [] {
        QTextOption o;
        o.setTabStopDistance(1234.5);
        return o;
    }();
    return option;
}
void markLayouts(QTextDocument *doc) {
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        b.layout()->setTextOption(marker());
}
// The paragraphs laid out again since they were marked.
int laidOutAgain(QTextDocument *doc) {
    int again = 0;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        again += b.layout()->textOption().tabStopDistance() != marker().tabStopDistance();
    return again;
}

// "Ligne 1" to "Ligne <count>" after a table of `rows` x `columns` empty cells (none
// when 0), in letters of `halfPoints`.
QByteArray tableThenLines(int rows, int columns, int count, int halfPoints) {
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}"
                     "\\viewkind4\\uc1\\pard\\f0\\fs" + QByteArray::number(halfPoints) + " Avant\\par\n";
    for (int r = 0; r < rows; ++r) {
        rtf += "\\trowd";
        for (int c = 1; c <= columns; ++c)
            rtf += "\\cellx" + QByteArray::number(c * 300);
        rtf += "\\pard\\intbl";
        for (int c = 0; c < columns; ++c)
            rtf += " \\cell";
        rtf += "\\row\n";
    }
    rtf += "\\pard ";
    for (int i = 1; i <= count; ++i)
        rtf += "Ligne " + QByteArray::number(i) + "\\par\n";
    return rtf + "}";
}

}  // namespace

// A letter typed near the top of a long text lays out its own paragraph again and only
// moves the ones after it: in a text under the height where Qt's own layout would never
// end, in one past it, and after a small table. Past many table cells the text goes
// without pages, where the table is moved, not laid out again. Each time the letter is
// there and the end still shows.
TEST_F(WordPadTest, AKeyLaysOutItsOwnParagraphAndMovesTheRest) {
    const struct {
        const char *what;
        int rows, columns, count, halfPoints;
        int mostParagraphsAgain;  // among the paragraphs after the caret, cells included
    } cases[] = {
        {"200,000 paragraphs", 0, 0, 200000, 24, 3},
        {"past the bound", 0, 0, 240000, 48, 3},
        {"a small table first", 3, 3, 200000, 24, 3 + 9},
        // Many cells: the paragraphs after the caret are laid out again, never the cells.
        {"a large table first", 100, 30, 2000, 24, 2000 + 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        frmWPad &w = open();
        const QString path = file("long.rtf");
        write(path, tableThenLines(c.rows, c.columns, c.count, c.halfPoints));
        dialogs->answerText(path);
        w.MenuOpen->trigger();
        ASSERT_EQ(w.windowTitle(), "Dravost : Assistant - " + path);
        QTextDocument *doc = box().document();
        const int blocks = doc->blockCount();
        ASSERT_TRUE(waitFor([&] { return laidOutBlocks(doc) == blocks; }, 120000)) << laidOutBlocks(doc);
        if (c.halfPoints == 48)
            EXPECT_GT(doc->documentLayout()->documentSize().height(), kOldLayoutBound);
        QTest::qWait(50);

        // A click in the first paragraph, then a letter.
        QTest::mouseClick(box().viewport(), Qt::LeftButton, {}, box().cursorRect(QTextCursor(doc)).center() + QPoint(2, 0));
        ASSERT_EQ(box().textCursor().blockNumber(), 0);
        markLayouts(doc);
        QTest::keyClick(&box(), Qt::Key_Z);
        EXPECT_TRUE(doc->firstBlock().text().contains('z')) << doc->firstBlock().text().toStdString();
        EXPECT_LE(laidOutAgain(doc), c.mostParagraphsAgain);
        if (c.rows > 0 && c.rows * c.columns > 2000) {
            // Not one cell of the large table laid out again.
            int cellsAgain = 0;
            for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
                cellsAgain += QTextCursor(b).currentTable() != nullptr &&
                              b.layout()->textOption().tabStopDistance() != marker().tabStopDistance();
            EXPECT_EQ(cellsAgain, 0);
        }

        // The end still shows where it is.
        QTest::keyClick(&box(), Qt::Key_End, Qt::ControlModifier);
        EXPECT_EQ(doc->lastBlock().text(), QStringLiteral("Ligne %1").arg(c.count));
        EXPECT_TRUE(box().viewport()->rect().contains(box().cursorRect())) << box().cursorRect().y();

        Forms::unload<frmWPad>();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

namespace {

// The document's one table at its top level, if any.
QTextTable *tableIn(QTextDocument *doc) {
    for (QTextFrame *frame : doc->rootFrame()->childFrames())
        if (auto *t = qobject_cast<QTextTable *>(frame))
            return t;
    return nullptr;
}

// Counts the new widths a widget takes.
class WidthWatch : public QObject {
public:
    int changes = 0;
    bool eventFilter(QObject *, QEvent *e) override {
        if (e->type() == QEvent::Resize) {
            const auto *resize = static_cast<const QResizeEvent *>(e);
            changes += resize->oldSize().width() != resize->size().width();
        }
        return false;
    }
};

}  // namespace

// A table with more cells than the text lays out with pages, inserted by the table
// dialog: its cells are laid out once as they arrive, and once for each new width
// the box takes (its scroll bar coming), never again for the height without pages
// nor twice at a width. It arrives whole, the caret in its first cell, and one undo takes it
// away, the text before it as it was.
TEST_F(WordPadTest, ALargeTableIsLaidOutOnceAsItArrives) {
    const struct {
        const char *what;
        const char *before;  // typed first, the table going at its end
    } cases[] = {
        {"in an empty text", ""},
        {"after a paragraph", "avant"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        frmWPad &w = open();
        type(QString::fromLatin1(c.before));
        QTextDocument *doc = box().document();
        click("Tab");
        frmWordPadTab &tab = Forms::get<frmWordPadTab>();
        tab.txtTab[0]->setText("50");
        tab.txtTab[1]->setText("50");
        // Each time the layout reports, whether the first cell has been laid out anew
        // since it last reported (Qt gives a paragraph its own option again each time).
        int firstCellLayouts = 0;
        auto count = [&] {
            QTextTable *t = tableIn(doc);
            if (!t)
                return;
            QTextLayout *layout = t->cellAt(0, 0).firstCursorPosition().block().layout();
            if (layout->lineCount() > 0 && layout->textOption().tabStopDistance() != marker().tabStopDistance()) {
                ++firstCellLayouts;
                layout->setTextOption(marker());
            }
        };
        const QMetaObject::Connection watch =
            QObject::connect(doc->documentLayout(), &QAbstractTextDocumentLayout::update, doc, count);
        WidthWatch widths;
        box().viewport()->installEventFilter(&widths);
        QTest::mouseClick(tab.cmdOk, Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return w.isEnabled() && laidOutBlocks(doc) == doc->blockCount(); }, 60000));
        QTest::qWait(100);
        count();
        QObject::disconnect(watch);
        box().viewport()->removeEventFilter(&widths);
        EXPECT_EQ(firstCellLayouts, 1 + widths.changes);

        QTextTable *t = tableIn(doc);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->rows(), 50);
        EXPECT_EQ(t->columns(), 50);
        EXPECT_EQ(box().textCursor().position(), t->cellAt(0, 0).firstCursorPosition().position());
        EXPECT_TRUE(box().textCursor().currentTable() == t);

        box().undo();
        EXPECT_EQ(tableIn(doc), nullptr);
        EXPECT_EQ(box().toPlainText(), QString::fromLatin1(c.before));

        Forms::unload<frmWPad>();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A text holding many cells, made wider and narrower: each time it is laid out at the
// box's new width, and its scroll bar still takes the caret to the end.
TEST_F(WordPadTest, ATextWithManyCellsFollowsTheBoxsWidth) {
    frmWPad &w = open();
    const QString path = file("cases.rtf");
    write(path, tableThenLines(60, 50, 300, 24));
    dialogs->answerText(path);
    w.MenuOpen->trigger();
    QTextDocument *doc = box().document();
    ASSERT_TRUE(waitFor([&] { return laidOutBlocks(doc) == doc->blockCount(); }, 60000));
    for (const int wider : {160, -240}) {
        SCOPED_TRACE(wider);
        ASSERT_NE(tableIn(doc), nullptr);
        const int before = box().viewport()->width();
        w.resize(w.width() + wider, w.height());
        ASSERT_TRUE(waitFor([&] { return box().viewport()->width() != before; }));
        ASSERT_TRUE(waitFor([&] { return laidOutBlocks(doc) == doc->blockCount(); }, 60000));
        QTest::qWait(200);
        EXPECT_EQ(doc->pageSize().width(), box().viewport()->width());
        QTest::keyClick(&box(), Qt::Key_End, Qt::ControlModifier);
        EXPECT_EQ(doc->lastBlock().text(), QStringLiteral("Ligne 300"));
        EXPECT_TRUE(box().viewport()->rect().contains(box().cursorRect())) << box().cursorRect().y();
        QTest::keyClick(&box(), Qt::Key_Home, Qt::ControlModifier);
    }
}
