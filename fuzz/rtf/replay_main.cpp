// Runs the fuzz target over every file of the given folders (ctest's seed replay).
#include <QDir>
#include <QFile>
#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

int main(int argc, char **argv) {
    int runs = 0;
    for (int i = 1; i < argc; ++i) {
        const QDir dir(QString::fromLocal8Bit(argv[i]));
        // Subfolders are not entered, and sorting by name makes the inputs run in the same order
        // each time.
        for (const QString &name : dir.entryList(QDir::Files, QDir::Name)) {
            QFile f(dir.filePath(name));
            if (!f.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "cannot read %s\n", qPrintable(f.fileName()));
                return 1;
            }
            const QByteArray b = f.readAll();
            LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(b.constData()), size_t(b.size()));
            ++runs;
        }
    }
    std::printf("%d inputs replayed\n", runs);
    // A run that found no file fails, so an empty or mistyped folder cannot pass for a successful
    // replay.
    return runs > 0 ? 0 : 1;
}
