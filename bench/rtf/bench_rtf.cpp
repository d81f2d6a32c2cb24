// Times the opening (RTF to document) and the saving (document to RTF, then to
// disk) of a generated 5 MB document holding 50 pictures and 200 tables, beside
// the floor: reading and writing the same bytes as they are. Times what the user
// waits for in the editor: "Ouvrir" in the window until it has painted the
// document, beside the reader alone on the same file (aim: within 2x). Times the
// documents whose cost is in their paragraphs (a million short ones, 400,000, a
// table of 100,000 rows) beside two figures: the document model's own cheapest
// way to hold the same paragraphs with their text already decoded (the floor of
// any reader that builds a QTextDocument), and the aim, the same bytes at the cost
// per byte of a document of long paragraphs. Each of the model's ways is printed
// too. Also times one keystroke's worth of edit in a 300-page document, and the
// table dialog's largest table inserted beside a plain text box inserting it and
// beside the opening of a document holding it. Prints one line per figure;
// "--table N" prints only the table's, for an N x N table.
#include "common/Forms.h"
#include "common/rtf/RtfDocument.h"
#include "platform/DataRoot.h"
#include "platform/Dialogs.h"
#include "platform/Memory.h"
#include "platform/SafeFile.h"
#include "tools/frmWPad.h"
#include "tools/frmWordPadTab.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QAction>
#include <QApplication>
#include <QTextEdit>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextTable>
#include <QTextDocumentFragment>
#include <QTextLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

QByteArray photo(int seed) {
    // Noise does not compress: pictures of a realistic weight.
    QImage img(220, 160, QImage::Format_RGB32);
    QRandomGenerator rng{quint32(seed)};
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, qRgb((x * 3 + seed) & 255, (y * 2) & 255, int(rng.bounded(256))));
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, seed % 2 ? "JPEG" : "PNG");
    return bytes;
}

void generate(QTextDocument &doc, qint64 targetBytes) {
    QTextCursor c(&doc);
    QTextCharFormat plain, bold, red;
    plain.setFontFamilies({QStringLiteral("Arial")});
    plain.setFontPointSize(12);
    bold = plain;
    bold.setFontWeight(QFont::Bold);
    red = plain;
    red.setForeground(QColor(200, 0, 0));
    red.setBackground(QColor(255, 255, 0));
    const QString line = QStringLiteral("Le cœur de l'été à L'Haÿ-les-Roses, où l'on dîne à 20 h ; ");
    QTextTableFormat tf;
    tf.setBorder(1);
    tf.setColumnWidthConstraints({QTextLength(QTextLength::FixedLength, 120), QTextLength(QTextLength::FixedLength, 120),
                                  QTextLength(QTextLength::FixedLength, 200)});
    for (int i = 0; i < 50; ++i) {
        c.insertImage(Rtf::pictureFormat(&doc, photo(i)));
        c.insertBlock();
        for (int t = 0; t < 4; ++t) {
            QTextTable *table = c.insertTable(6, 3, tf);
            for (int r = 0; r < 6; ++r)
                for (int k = 0; k < 3; ++k)
                    table->cellAt(r, k).firstCursorPosition().insertText(QStringLiteral("cellule %1.%2").arg(r).arg(k), plain);
            c.movePosition(QTextCursor::End);
        }
    }
    // Text up to the target size.
    int n = 0;
    while (Rtf::writeDocument(doc).size() < targetBytes) {
        for (int p = 0; p < 400; ++p, ++n) {
            c.insertText(line, plain);
            c.insertText(QStringLiteral("gras "), bold);
            c.insertText(QStringLiteral("rouge surligné"), red);
            c.insertText(line + QString::number(n), plain);
            c.insertBlock();
        }
    }
}

const QByteArray kHeader = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}"
                          "\\viewkind4\\uc1\\pard\\f0\\fs24 ";

// `count` paragraphs of `line` (its "#" replaced by a running number).
QByteArray paragraphs(int count, const QByteArray &line) {
    QByteArray rtf = kHeader;
    rtf.reserve(qsizetype(count) * (line.size() + 8) + 100);
    const qsizetype mark = line.indexOf('#');
    for (int i = 0; i < count; ++i) {
        if (mark < 0) {
            rtf += line;
        } else {
            rtf += line.left(mark);
            rtf += QByteArray::number(i);
            rtf += line.mid(mark + 1);
        }
        rtf += "\\par\r\n";
    }
    rtf += '}';
    return rtf;
}

QByteArray tableRows(int count) {
    QByteArray rtf = kHeader;
    for (int i = 0; i < count; ++i) {
        rtf += "\\trowd\\trql\\cellx2000\\cellx4000\\pard\\intbl ligne ";
        rtf += QByteArray::number(i);
        rtf += "\\cell 12,50\\cell\\row\r\n";
    }
    rtf += "\\pard\\par}";
    return rtf;
}

// Resident memory of the process, in MB.
double residentMb() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> f = statm.readAll().split(' ');
    return f.size() > 1 ? f[1].toDouble() * 4096 / 1e6 : 0;
}

struct Read {
    qint64 ms = 0;
    double mb = 0;  // memory the document holds, once what its build freed is handed back
    int blocks = 0;
    bool ok = false;
};

Read timeRead(const QByteArray &rtf, int runs = 1) {
    Read best;
    for (int run = 0; run < runs; ++run) {
        Memory::releaseFreed();
        Read r;
        const double before = residentMb();
        QTextDocument doc;
        QElapsedTimer t;
        t.start();
        r.ok = Rtf::readDocument(rtf, &doc);
        r.ms = t.elapsed();
        Memory::releaseFreed();
        r.mb = residentMb() - before;
        r.blocks = doc.blockCount();
        if (run == 0 || r.ms < best.ms)
            best = r;
    }
    return best;
}

// One way of the document model to hold a document: the floor of a reader.
// The way makes its input (a text it takes whole), starts the clock, then builds.
struct Way {
    const char *what;
    std::function<void(QTextDocument &, QElapsedTimer &)> build;
    int runs = 2;  // the best of them counts: the machine may be busy with others
};

struct Built {
    qint64 ms = -1;
    int made = 0;    // paragraphs
    double mb = 0;   // memory the document holds, as for the reader
};

Built timeWay(const Way &w) {
    Built best;
    for (int run = 0; run < w.runs; ++run) {
        Memory::releaseFreed();
        const double before = residentMb();
        QTextDocument doc;
        doc.setUndoRedoEnabled(false);
        QElapsedTimer t;
        w.build(doc, t);
        const qint64 ms = t.elapsed();
        Memory::releaseFreed();
        if (best.ms < 0 || ms < best.ms)
            best = {ms, doc.blockCount(), residentMb() - before};
    }
    return best;
}

QTextCharFormat arial12() {
    QTextCharFormat f;
    f.setFontFamilies({QStringLiteral("Arial")});
    f.setFontPointSize(12);
    return f;
}

// The ways Qt offers to make `count` paragraphs of one look; the texts are made
// before the clock starts where the way takes them whole.
std::vector<Way> paragraphWays(int count, std::function<QString(int)> text, bool withHtml) {
    auto joined = [count, text](const QString &sep) {
        QString s;
        for (int i = 0; i < count; ++i) {
            if (i)
                s += sep;
            s += text(i);
        }
        return s;
    };
    std::vector<Way> ways{
        {"insertBlock, then insertText, a paragraph each",
         [count, text](QTextDocument &d, QElapsedTimer &t) {
             const QTextCharFormat f = arial12();
             t.start();
             QTextCursor c(&d);
             c.beginEditBlock();
             c.setBlockCharFormat(f);
             for (int i = 0; i < count; ++i) {
                 if (i)
                     c.insertBlock(QTextBlockFormat(), f);
                 c.insertText(text(i), f);
             }
             c.endEditBlock();
         }},
        {"one insertText, paragraphs joined by U+2029",
         [joined](QTextDocument &d, QElapsedTimer &t) {
             const QString all = joined(QString(QChar::ParagraphSeparator));
             t.start();
             QTextCursor c(&d);
             c.beginEditBlock();
             c.insertText(all, arial12());
             c.endEditBlock();
         }},
        {"setPlainText",
         [joined](QTextDocument &d, QElapsedTimer &t) {
             const QString all = joined(QStringLiteral("\n"));
             t.start();
             d.setPlainText(all);
         }},
        {"setMarkdown",
         [joined](QTextDocument &d, QElapsedTimer &t) {
             const QString all = joined(QStringLiteral("\n\n"));
             t.start();
             d.setMarkdown(all);
         },
         1},
    };
    if (withHtml) {
        ways.push_back({"setHtml", [joined](QTextDocument &d, QElapsedTimer &t) {
                            const QString p = QStringLiteral("<p style=\"font-family:Arial; font-size:12pt\">");
                            const QString all = p + joined(QStringLiteral("</p>") + p) + QStringLiteral("</p>");
                            t.start();
                            d.setHtml(all);
                        },
                        1});
    }
    return ways;
}

// A table of `rows` rows of two cells, each cell's text inserted in its place.
void modelTable(QTextDocument &d, QElapsedTimer &t, int rows) {
    const QTextCharFormat f = arial12();
    t.start();
    QTextCursor c(&d);
    c.beginEditBlock();
    QTextTableFormat tf;
    tf.setColumnWidthConstraints({QTextLength(QTextLength::FixedLength, 2000 / 15.0),
                                  QTextLength(QTextLength::FixedLength, 2000 / 15.0)});
    QTextTable *table = c.insertTable(rows, 2, tf);
    for (int r = 0; r < rows; ++r) {
        for (int j = 0; j < 2; ++j) {
            QTextCursor cc = table->cellAt(r, j).firstCursorPosition();
            cc.setBlockCharFormat(f);
            cc.insertText(j ? QStringLiteral("12,50") : QStringLiteral("ligne %1").arg(r), f);
        }
    }
    c.endEditBlock();  // the document's first paragraph now follows the table
}

// "Ouvrir" in the editor until the window has painted the document.
qint64 timeWindowOpen(const QString &path, ScriptedDialogs &dialogs, bool *shown) {
    frmWPad &w = Forms::get<frmWPad>();
    w.show();
    w.repaint();
    QCoreApplication::processEvents();
    dialogs.answerText(path);
    QElapsedTimer t;
    t.start();
    w.MenuOpen->trigger();
    w.repaint();
    const qint64 ms = t.elapsed();
    *shown = w.windowTitle().endsWith(path) && !w.RichTextBox1->document()->isEmpty();
    w.hide();
    Forms::unload<frmWPad>();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return ms;
}


// The reader as the window uses it: the file's bytes read, then the document built.
qint64 timeReaderOnFile(const QString &path) {
    QElapsedTimer t;
    t.start();
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    QTextDocument doc;
    Rtf::readDocument(f.readAll(), &doc);
    return t.elapsed();
}

// The best of `runs`, after one untimed run: each figure and its floor are taken
// with the file and the reader equally warm.
qint64 bestOf(int runs, const std::function<qint64()> &timed) {
    timed();
    qint64 best = -1;
    for (int i = 0; i < runs; ++i) {
        const qint64 ms = timed();
        if (best < 0 || ms < best)
            best = ms;
    }
    return best;
}

bool laidOutToTheEnd(QTextDocument *doc) {
    const QTextLayout *last = doc->lastBlock().layout();
    return last && last->lineCount() > 0;
}

// Waits until the box's layout has reached the end of its text (at most `seconds`).
bool waitLaidOut(QTextEdit *box, int seconds) {
    QElapsedTimer t;
    t.start();
    while (!laidOutToTheEnd(box->document())) {
        if (t.elapsed() > seconds * 1000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    QTest::qWait(100);
    return true;
}

// What an action holds the program for: from the action until the box is painted
// again and the events it posted are handled. The best of three.
qint64 timeHold(QTextEdit *box, const std::function<void()> &action, int runs = 3) {
    qint64 best = -1;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        action();
        box->viewport()->repaint();
        QCoreApplication::processEvents();
        const qint64 ms = t.elapsed();
        if (best < 0 || ms < best)
            best = ms;
    }
    return best;
}

// A click near the top of the text, at the end of its first line.
void clickNearTheTop(QTextEdit *box) {
    QTextCursor c(box->document());
    c.movePosition(QTextCursor::EndOfLine);
    QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, box->cursorRect(c).center());
}

// A plain text box given the same document, at the editor's size, Qt's own page size.
struct PlainBox {
    QTextEdit box;
    explicit PlainBox(const QByteArray &rtf, QSize size) {
        box.resize(size);
        auto *doc = new QTextDocument(&box);
        doc->setDefaultFont(QFont(QStringLiteral("Arial"), 12));
        Rtf::readDocument(rtf, doc);
        box.setDocument(doc);
        box.show();
    }
};

struct EditorFigures {
    qint64 key = -1, selectAll = -1, end = -1, resize = -1;
    bool laidOut = false, typed = false;
};

// The editor's figures on a document: a letter near the top once the layout has
// ended, select-all, Ctrl+End, and a wider window at the end.
EditorFigures editorFigures(const QString &path, ScriptedDialogs &dialogs, bool endAndResize) {
    EditorFigures f;
    frmWPad &w = Forms::get<frmWPad>();
    w.show();
    dialogs.answerText(path);
    w.MenuOpen->trigger();
    QTextEdit *box = w.RichTextBox1;
    f.laidOut = waitLaidOut(box, 300);
    clickNearTheTop(box);
    const QString before = box->document()->firstBlock().text();
    f.key = timeHold(box, [box] { QTest::keyClick(box, Qt::Key_Z); });
    f.typed = box->document()->firstBlock().text() == before + QStringLiteral("zzz");
    f.selectAll = timeHold(box, [box] { QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier); }, 1);
    if (endAndResize) {
        clickNearTheTop(box);
        f.end = timeHold(box, [box] { QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier); }, 1);
        // The window made wider once its resize timer has laid the box out (the mouse is up).
        f.resize = timeHold(box, [&w] {
            w.resize(w.width() + 100, w.height());
            QTest::qWait(150);
        }, 1) - 150;
    }
    w.hide();
    Forms::unload<frmWPad>();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return f;
}

struct PlainFigures {
    qint64 key = -1, selectAll = -1;
};

PlainFigures plainFigures(const QByteArray &rtf, QSize size) {
    PlainFigures f;
    PlainBox plain(rtf, size);
    if (!waitLaidOut(&plain.box, 300))
        return f;
    clickNearTheTop(&plain.box);
    f.key = timeHold(&plain.box, [&plain] { QTest::keyClick(&plain.box, Qt::Key_Z); });
    f.selectAll = timeHold(&plain.box, [&plain] { QTest::keyClick(&plain.box, Qt::Key_A, Qt::ControlModifier); }, 1);
    return f;
}

// Turns the event loop until the box's layout has reached the end of its text, then
// paints it: what the user waits for before the whole text shows.
void untilLaidOutAndPainted(QTextEdit *box) {
    while (!laidOutToTheEnd(box->document()))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    box->viewport()->repaint();
    QCoreApplication::processEvents();
}

// The RTF document holding the table dialog's table of `rows` x `columns`, as the
// editor builds it for a text `widthTwips` wide: its fragment in a small document.
QString tableDocument(int rows, int columns, int widthTwips) {
    QString fragment, error;
    modWordPad::tableFragment(QString::number(rows), QString::number(columns), QStringLiteral("1"), true,
                              QLocale::c(), widthTwips, 0, &fragment, &error);
    return QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}"
                          "{\\colortbl ;\\red0\\green0\\blue0;}\\viewkind4\\uc1\\pard\\f0\\fs24 ")
           + fragment + QStringLiteral("}");
}

// The table dialog's table inserted in a new document: from "Ok" until the box has
// laid its text out to the end and painted it.
qint64 timeEditorTable(int rows, int columns, bool *whole) {
    frmWPad &w = Forms::get<frmWPad>();
    w.show();
    QTest::qWait(50);
    w.button(QStringLiteral("Tab"))->click();
    frmWordPadTab &tab = Forms::get<frmWordPadTab>();
    tab.txtTab[0]->setText(QString::number(rows));
    tab.txtTab[1]->setText(QString::number(columns));
    tab.OptLarg[0]->setChecked(true);
    QElapsedTimer t;
    t.start();
    tab.cmdOk->click();
    while (!w.isEnabled() || w.RichTextBox1->document()->rootFrame()->childFrames().isEmpty())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    untilLaidOutAndPainted(w.RichTextBox1);
    const qint64 ms = t.elapsed();
    const QList<QTextFrame *> frames = w.RichTextBox1->document()->rootFrame()->childFrames();
    const auto *table = frames.size() == 1 ? qobject_cast<QTextTable *>(frames.front()) : nullptr;
    *whole = table && table->rows() == rows && table->columns() == columns;
    w.hide();
    Forms::unload<frmWPad>();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return ms;
}

// The floor: the same table's RTF built, read and inserted by one insertion into a
// plain text box of the editor's size, until laid out to the end and painted.
qint64 timePlainTable(int rows, int columns, QSize size, bool *whole) {
    PlainBox plain(QByteArray("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\pard\\par}"), size);
    waitLaidOut(&plain.box, 10);
    QElapsedTimer t;
    t.start();
    QTextDocument part;
    Rtf::readDocument(tableDocument(rows, columns, int((size.width() - 8) * 15)).toLatin1(), &part);
    QTextCursor c = plain.box.textCursor();
    c.insertFragment(QTextDocumentFragment(&part));
    untilLaidOutAndPainted(&plain.box);
    const qint64 ms = t.elapsed();
    QTextTable *table = nullptr;
    for (QTextFrame *frame : plain.box.document()->rootFrame()->childFrames())
        table = qobject_cast<QTextTable *>(frame);
    *whole = table && table->rows() == rows && table->columns() == columns;
    return ms;
}

// "Ouvrir" of a document holding the same table, until laid out to the end and painted:
// the editor's reading of as much text.
qint64 timeEditorOpenTable(int rows, int columns, QSize size, const QString &path, ScriptedDialogs &dialogs) {
    SafeFile::writeWhole(path, tableDocument(rows, columns, int((size.width() - 8) * 15)).toLatin1());
    frmWPad &w = Forms::get<frmWPad>();
    w.show();
    QTest::qWait(50);
    dialogs.answerText(path);
    QElapsedTimer t;
    t.start();
    w.MenuOpen->trigger();
    untilLaidOutAndPainted(w.RichTextBox1);
    const qint64 ms = t.elapsed();
    w.hide();
    Forms::unload<frmWPad>();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return ms;
}

// The table's three figures, side by side.
bool tableFigures(int size, QSize boxSize, const QString &path, ScriptedDialogs &dialogs) {
    bool editorWhole = false, plainWhole = false;
    const qint64 editorMs = timeEditorTable(size, size, &editorWhole);
    const qint64 plainMs = timePlainTable(size, size, boxSize, &plainWhole);
    const qint64 openMs = timeEditorOpenTable(size, size, boxSize, path, dialogs);
    auto ratio = [](qint64 a, qint64 b) { return b > 0 ? double(a) / double(b) : 0.0; };
    const QString what = QStringLiteral("table %1 x %1 inserted").arg(size);
    std::printf("\n%-34s %10s %10s %10s\n", "table (window, until painted)", "ms", "floor ms", "Ouvrir ms");
    std::printf("%-34s %10lld %10lld %10lld  (floor: a plain text box reading and inserting the same table; x%.2f; "
                "x%.2f Ouvrir of a document holding it%s)\n",
                qPrintable(what), (long long)editorMs, (long long)plainMs, (long long)openMs, ratio(editorMs, plainMs),
                ratio(editorMs, openMs), editorWhole && plainWhole ? "" : "; NOT WHOLE");
    return editorWhole && plainWhole;
}
}  // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ScriptedDialogs dialogs;  // the file chooser's answers; no box may stop a benchmark
    QTemporaryDir tmp;
    DataRoot::setRoot(tmp.path());
    const QString path = tmp.path() + QStringLiteral("/gros.rtf");

    // "--table N": the table's figures alone, for an N x N table.
    const QStringList args = app.arguments();
    if (const qsizetype at = args.indexOf(QStringLiteral("--table")); at >= 0 && at + 1 < args.size()) {
        frmWPad &w = Forms::get<frmWPad>();
        const QSize boxSize = w.RichTextBox1->size();
        Forms::unload<frmWPad>();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return tableFigures(args[at + 1].toInt(), boxSize, tmp.path() + QStringLiteral("/tableau.rtf"), dialogs) ? 0
                                                                                                                 : 1;
    }

    QTextDocument source;
    generate(source, 5 * 1000 * 1000);
    const QByteArray bytes = Rtf::writeDocument(source);
    SafeFile::writeWhole(path, bytes);

    QElapsedTimer t;
    // Floor: the file's bytes read, then written back, as they are.
    t.start();
    QFile in(path);
    in.open(QIODevice::ReadOnly);
    const QByteArray raw = in.readAll();
    in.close();
    const qint64 floorRead = t.elapsed();
    t.restart();
    SafeFile::writeWhole(path + QStringLiteral(".copie"), raw);
    const qint64 floorWrite = t.elapsed();

    QTextDocument doc;
    t.restart();
    QFile again(path);
    again.open(QIODevice::ReadOnly);
    const bool read = Rtf::readDocument(again.readAll(), &doc);
    const qint64 openMs = t.elapsed();
    t.restart();
    const QByteArray saved = Rtf::writeDocument(doc);
    const bool written = SafeFile::writeWhole(path, saved);
    const qint64 saveMs = t.elapsed();

    int pictures = 0, tables = 0;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            pictures += it.fragment().charFormat().isImageFormat();
    for (auto it = doc.rootFrame()->begin(); !it.atEnd(); ++it)
        tables += qobject_cast<QTextTable *>(it.currentFrame()) != nullptr;

    // One keystroke in a long document: an insertion and the selection's look, no RTF involved.
    QTextCursor typing(&doc);
    typing.setPosition(doc.characterCount() / 2);
    t.restart();
    for (int i = 0; i < 1000; ++i)
        typing.insertText(QStringLiteral("x"));
    const double keyUs = t.nsecsElapsed() / 1000.0 / 1000.0;

    // The window beside the reader on the same file, each the best of two after a
    // run of its own, so that both find the file and the reader equally warm.
    bool shown = false;
    const qint64 readerMs = bestOf(2, [&] { return timeReaderOnFile(path); });
    const qint64 windowMs = bestOf(2, [&] { return timeWindowOpen(path, dialogs, &shown); });

    std::printf("%-34s %10s %10s\n", "5 MB, 50 pictures, 200 tables", "ms", "floor ms");
    std::printf("%-34s %10lld %10lld  (%s, %.1f MB, %d pictures, %d tables, %d paragraphs)\n", "open (read + build)",
                (long long)openMs, (long long)floorRead, read ? "read" : "REFUSED", raw.size() / 1e6, pictures, tables,
                doc.blockCount());
    std::printf("%-34s %10lld %10lld  (%s, %s)\n", "save (write + safe rewrite)", (long long)saveMs,
                (long long)floorWrite, written ? "written" : "FAILED", saved == bytes ? "same bytes" : "DIFFERENT");
    std::printf("%-34s %10lld %10lld  (floor: the reader alone; x%.2f, aim x2 at most; %s)\n",
                "window: Ouvrir until painted", (long long)windowMs, (long long)readerMs,
                readerMs > 0 ? double(windowMs) / double(readerMs) : 0.0, shown ? "shown" : "NOT SHOWN");
    std::printf("%-34s %10.1f %10s\n", "keystroke in the model (us)", keyUs, "-");

    // Documents whose cost is in their paragraphs, beside the cost per byte of long
    // ones (the aim) and beside the model's own cheapest way to hold them (the floor).
    QByteArray longLine(1000, 'x');
    for (int k = 0; k < longLine.size(); k += 7)
        longLine[k] = ' ';
    const QByteArray longDoc = paragraphs(6000, longLine);
    const Read longRead = timeRead(longDoc);
    const double nsPerByte = double(longRead.ms) * 1e6 / double(longDoc.size());
    auto shortText = [](int) { return QStringLiteral("a"); };
    auto numbered = [](int i) { return QStringLiteral("Ligne %1").arg(i); };
    struct Case {
        const char *what;
        QByteArray rtf;
        int blocks;
        std::vector<Way> ways;
    } cases[] = {
        {"1,000,000 short paragraphs", paragraphs(1000000, "a"), 1000000, paragraphWays(1000000, shortText, false)},
        {"400,000 paragraphs", paragraphs(400000, "Ligne #"), 400000, paragraphWays(400000, numbered, true)},
        // Its cells and the paragraphs around it.
        {"table of 100,000 rows", tableRows(100000), 200002,
         {{"insertTable, then each cell's text", [](QTextDocument &d, QElapsedTimer &t) { modelTable(d, t, 100000); }}}},
    };
    std::printf("\n%-34s %10s %10s %10s %10s\n", "documents (reader)", "ms", "ns a byte", "model ms", "aim ms");
    std::printf("%-34s %10lld %10.0f %10s %10s  (%.1f MB, %.0f MB held)\n", "6 MB of long paragraphs",
                (long long)longRead.ms, nsPerByte, "-", "-", longDoc.size() / 1e6, longRead.mb);
    bool ok = longRead.ok;
    std::vector<std::vector<std::pair<const char *, Built>>> wayTimes;
    for (Case &c : cases) {
        const Read r = timeRead(c.rtf, 2);
        const double aimMs = nsPerByte * double(c.rtf.size()) / 1e6;
        std::vector<std::pair<const char *, Built>> times;
        qint64 model = -1;
        double modelMb = 0;
        for (const Way &w : c.ways) {
            const Built b = timeWay(w);
            times.push_back({w.what, b});
            if (b.made == c.blocks && (model < 0 || b.ms < model)) {
                model = b.ms;
                modelMb = b.mb;
            }
        }
        wayTimes.push_back(times);
        std::printf("%-34s %10lld %10.0f %10lld %10.0f  (%.1f MB; x%.2f the model, x%.1f the aim; %.0f MB held, "
                    "the model's %.0f MB; %d paragraphs%s)\n",
                    c.what, (long long)r.ms, double(r.ms) * 1e6 / double(c.rtf.size()), (long long)model, aimMs,
                    c.rtf.size() / 1e6, model > 0 ? double(r.ms) / double(model) : 0.0,
                    aimMs > 0 ? double(r.ms) / aimMs : 0.0, r.mb, modelMb, r.blocks,
                    r.ok && r.blocks == c.blocks ? "" : ", WRONG");
        ok = ok && r.ok && r.blocks == c.blocks && model >= 0;
    }
    for (size_t k = 0; k < wayTimes.size(); ++k) {
        std::printf("\n%-48s %10s\n", (std::string("the model's ways: ") + cases[k].what).c_str(), "ms");
        for (const auto &[what, b] : wayTimes[k]) {
            std::printf("  %-46s %10lld  (%.0f MB held%s)\n", what, (long long)b.ms, b.mb,
                        b.made == cases[k].blocks
                            ? ""
                            : qPrintable(QStringLiteral(", %1 paragraphs: not the same").arg(b.made)));
        }
    }
    // The window on the largest of them, beside the reader on the same file, as warm.
    const QString shortPath = tmp.path() + QStringLiteral("/courts.rtf");
    SafeFile::writeWhole(shortPath, cases[0].rtf);
    const qint64 aloneMs = bestOf(1, [&] { return timeReaderOnFile(shortPath); });
    bool shortShown = false;
    const qint64 shortWindowMs = bestOf(1, [&] { return timeWindowOpen(shortPath, dialogs, &shortShown); });
    std::printf("%-34s %10lld %10lld  (floor: the reader alone; x%.2f, aim x2 at most; %s)\n",
                "window: Ouvrir 1,000,000 paragraphs", (long long)shortWindowMs, (long long)aloneMs,
                aloneMs > 0 ? double(shortWindowMs) / double(aloneMs) : 0.0, shortShown ? "shown" : "NOT SHOWN");

    // Typing in a long text once its layout has ended: a letter near the top and
    // select-all, beside a plain text box holding the same document with Qt's own
    // page size; past the height where Qt's own layout never ends (where no plain box
    // can show it), beside the document's opening in the window.
    const QString midPath = tmp.path() + QStringLiteral("/200000.rtf");
    const QByteArray midRtf = paragraphs(200000, "Ligne #");
    SafeFile::writeWhole(midPath, midRtf);
    const EditorFigures mid = editorFigures(midPath, dialogs, false);
    QSize boxSize;
    {
        frmWPad &w = Forms::get<frmWPad>();
        boxSize = w.RichTextBox1->size();
        Forms::unload<frmWPad>();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    const PlainFigures plain = plainFigures(midRtf, boxSize);
    const EditorFigures tall = editorFigures(shortPath, dialogs, true);
    std::printf("\n%-34s %10s %10s\n", "typing (window, best of three)", "ms", "floor ms");
    auto ratio = [](qint64 a, qint64 b) { return b > 0 ? double(a) / double(b) : 0.0; };
    std::printf("%-34s %10lld %10lld  (floor: a plain text box, Qt's own page size; x%.2f, aim x1.5 at most%s)\n",
                "key, 200,000 paragraphs", (long long)mid.key, (long long)plain.key, ratio(mid.key, plain.key),
                mid.laidOut && mid.typed ? "" : "; NOT TYPED");
    std::printf("%-34s %10lld %10lld  (floor: the same in a plain text box; x%.2f)\n", "select-all, 200,000 paragraphs",
                (long long)mid.selectAll, (long long)plain.selectAll, ratio(mid.selectAll, plain.selectAll));
    std::printf("%-34s %10lld %10lld  (floor: Ouvrir of the same document; x%.2f, aim x1 at most%s)\n",
                "key, 1,000,000 paragraphs", (long long)tall.key, (long long)shortWindowMs, ratio(tall.key, shortWindowMs),
                tall.laidOut && tall.typed ? "" : "; NOT TYPED");
    std::printf("%-34s %10lld %10lld  (floor: Ouvrir of the same document; x%.2f)\n", "select-all, 1,000,000 paragraphs",
                (long long)tall.selectAll, (long long)shortWindowMs, ratio(tall.selectAll, shortWindowMs));
    std::printf("%-34s %10lld %10lld  (floor: Ouvrir of the same document; x%.2f)\n", "Ctrl+End, 1,000,000 paragraphs",
                (long long)tall.end, (long long)shortWindowMs, ratio(tall.end, shortWindowMs));
    std::printf("%-34s %10lld %10lld  (floor: Ouvrir of the same document; x%.2f)\n",
                "wider window at the end, 1,000,000", (long long)tall.resize, (long long)shortWindowMs,
                ratio(tall.resize, shortWindowMs));
    const bool typed = mid.laidOut && mid.typed && tall.laidOut && tall.typed && plain.key >= 0 && mid.key >= 0 &&
                       tall.key >= 0 && tall.end >= 0 && tall.resize >= 0;

    // The table dialog's largest table, beside a plain text box inserting the same table.
    const bool tableWhole = tableFigures(255, boxSize, tmp.path() + QStringLiteral("/tableau.rtf"), dialogs);

    return read && written && saved == bytes && pictures == 50 && tables == 200 && shown && shortShown && ok && typed &&
                   tableWhole
               ? 0
               : 1;
}
