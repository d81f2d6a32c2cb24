// Times the opening (RTF to document) and the saving (document to RTF, then to
// disk) of a generated 5 MB document holding 50 pictures and 200 tables, beside
// the floor: reading and writing the same bytes as they are. Also times one
// keystroke's worth of edit in a 300-page document. Prints one line per figure.
#include "common/rtf/RtfDocument.h"
#include "platform/SafeFile.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextTable>

#include <cstdio>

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

}  // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir tmp;
    const QString path = tmp.path() + QStringLiteral("/gros.rtf");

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

    std::printf("%-34s %10s %10s\n", "5 MB, 50 pictures, 200 tables", "ms", "floor ms");
    std::printf("%-34s %10lld %10lld  (%s, %.1f MB, %d pictures, %d tables, %d paragraphs)\n", "open (read + build)",
                (long long)openMs, (long long)floorRead, read ? "read" : "REFUSED", raw.size() / 1e6, pictures, tables,
                doc.blockCount());
    std::printf("%-34s %10lld %10lld  (%s, %s)\n", "save (write + safe rewrite)", (long long)saveMs,
                (long long)floorWrite, written ? "written" : "FAILED", saved == bytes ? "same bytes" : "DIFFERENT");
    std::printf("%-34s %10.1f %10s\n", "keystroke in the model (us)", keyUs, "-");
    return read && written && saved == bytes && pictures == 50 && tables == 200 ? 0 : 1;
}
