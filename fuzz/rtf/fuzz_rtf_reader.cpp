// Any bytes as an RTF file: the reader never crashes, and whatever it reads the
// writer saves to a file that reads back to the same bytes.
#include "common/rtf/RtfDocument.h"

#include <QGuiApplication>
#include <QTextDocument>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void require(bool ok, const char *what) {
    if (!ok) {
        std::fprintf(stderr, "RTF reader rule broken: %s\n", what);
        std::abort();
    }
}

// Fonts and images need a GUI application; one for the whole run.
void application() {
    static int argc = 1;
    static char name[] = "fuzz_rtf_reader";
    static char *argv[] = {name, nullptr};
    if (!QGuiApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QGuiApplication(argc, argv);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    application();
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QTextDocument doc;
    doc.setPlainText(QStringLiteral("avant"));
    QString error;
    if (!Rtf::readDocument(bytes, &doc, &error)) {
        require(!error.isEmpty(), "a refused file says why");
        require(doc.toPlainText() == QStringLiteral("avant"), "a refused file leaves the document alone");
        return 0;
    }
    const QByteArray saved = Rtf::writeDocument(doc);
    for (char c : saved)
        require(uchar(c) < 0x80, "the writer writes ASCII only");
    QTextDocument again;
    require(Rtf::readDocument(saved, &again, &error), "a saved document reads back");
    require(Rtf::writeDocument(again) == saved, "a saved document saves again to the same bytes");
    return 0;
}
