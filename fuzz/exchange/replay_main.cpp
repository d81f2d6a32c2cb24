// Replays files (or every file of the folders given) through the fuzz target,
// so that any compiler builds it and ctest runs it over the seeds.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

int main(int argc, char **argv) {
    int fichiers = 0;
    for (int i = 1; i < argc; ++i) {
        const QString chemin = QString::fromLocal8Bit(argv[i]);
        QStringList liste;
        if (QFileInfo(chemin).isDir()) {
            QDirIterator it(chemin, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext())
                liste << it.next();
            liste.sort();
        } else {
            liste << chemin;
        }
        for (const QString &f : liste) {
            QFile file(f);
            if (!file.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "cannot read %s\n", qPrintable(f));
                return 2;
            }
            const QByteArray octets = file.readAll();
            LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(octets.constData()), size_t(octets.size()));
            ++fichiers;
        }
    }
    std::printf("%d input(s) replayed\n", fichiers);
    return fichiers > 0 ? 0 : 2;
}
