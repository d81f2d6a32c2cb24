// One upload and one download of a 27 MB agenda (100,000 records) through the
// FTP transfer layer, against a local pyftpdlib server, with the plain copy of
// the same file on this disk beside each figure as the floor. A figure or a
// floor that could not be measured fails the run.
#include "BenchReport.h"
#include "agenda/engine/EvAgenda.h"
#include "agenda/engine/FtpTransfer.h"
#include "support/FtpServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

// Writes a synthetic agenda to a temporary folder, then times four steps in turn: a plain copy,
// the upload, a plain copy of the file the server received, and the download. The order matters,
// since the second copy and the download both need the uploaded file. Problems go to the shared
// report, whose finish() gives the exit code on each path out. A failed floor is noted and the run
// goes on, while a failed transfer ends it.
int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    BenchReport &report = BenchReport::process();
    const int records = argc > 1 ? atoi(argv[1]) : 100000;
    QTemporaryDir dir;
    const QString agenda = dir.path() + "/agenda.dat";
    {
        // One buffer serves for each record; only its first byte changes, cycling A to Z, so
        // record 25 starts with Z and record 26 with A again.
        QByteArray rec(EvAgenda::kLength, ' ');
        // The enclosing block closes the file, flushing its buffer, before the copy and the upload
        // read it.
        QFile f(agenda);
        bool written = f.open(QIODevice::WriteOnly);
        for (int i = 0; written && i < records; ++i) {
            rec[0] = char('A' + i % 26);
            written = f.write(rec) == rec.size();
        }
        if (!written) {
            report.notMeasured("upload and download", "the agenda to send could not be written");
            return report.finish();
        }
    }
    const double mb = double(records) * EvAgenda::kLength / 1e6;
    FtpServer server;
    QString why;
    if (!server.start(&why)) {
        report.notMeasured("upload and download", "the FTP server did not start: " + why.toStdString());
        return report.finish();
    }
    const FtpAccount account{server.hostText(), FtpServer::kWriter, FtpServer::kWriterPassword, 60};
    FtpTransfer t;
    QElapsedTimer timer;
    // This program has nothing else to do while a transfer runs: it waits for its end.
    FtpTransfer::Result r;
    // The slot is connected before busy() is tested. A transfer that has already ended would emit
    // nothing more, and exec() would never return, so its result is taken from lastResult()
    // instead.
    const auto waitForTheEnd = [&t, &r] {
        QEventLoop loop;
        const auto c = QObject::connect(&t, &FtpTransfer::finished, &loop, [&](const FtpTransfer::Result &res) {
            r = res;
            loop.quit();
        });
        if (t.busy())
            loop.exec();
        else
            r = t.lastResult();
        QObject::disconnect(c);
    };

    timer.start();
    const bool copiedUp = QFile::copy(agenda, dir.path() + "/copy-up.dat");
    const double copyUp = timer.nsecsElapsed() / 1e9;
    if (!copiedUp)
        report.notMeasured("upload, its floor", "the plain copy failed");
    timer.start();
    // A refused start is not waited for; its reason is read from lastResult().
    if (!t.startPut(account, agenda, "/", "agenda.dat"))
        r = t.lastResult();
    else
        waitForTheEnd();
    const double up = timer.nsecsElapsed() / 1e9;
    if (r.outcome != FtpTransfer::Outcome::Ok) {
        report.notMeasured("upload", "the transfer failed: " + r.error.toStdString());
        report.notMeasured("download", "nothing was sent to fetch");
        return report.finish();
    }

    timer.start();
    const bool copiedDown = QFile::copy(server.path("agenda.dat"), dir.path() + "/copy-down.dat");
    const double copyDown = timer.nsecsElapsed() / 1e9;
    if (!copiedDown)
        report.notMeasured("download, its floor", "the plain copy failed");
    timer.start();
    // Fetched under another name, so that the agenda sent stays intact for the comparison below.
    if (!t.startGet(account, "/", "agenda.dat", dir.path() + "/agendaTmp.dat"))
        r = t.lastResult();
    else
        waitForTheEnd();
    const double down = timer.nsecsElapsed() / 1e9;
    if (r.outcome != FtpTransfer::Outcome::Ok) {
        report.notMeasured("download", "the transfer failed: " + r.error.toStdString());
        return report.finish();
    }
    // Compared after the clock has stopped, so these reads don't count in the download's time.
    QFile sent(agenda), fetched(dir.path() + "/agendaTmp.dat");
    if (!sent.open(QIODevice::ReadOnly) || !fetched.open(QIODevice::ReadOnly) || sent.readAll() != fetched.readAll())
        report.notMeasured("download", "the file fetched is not the agenda sent");
    std::printf("agenda of %d records, %.1f MB\n", records, mb);
    std::printf("upload   %.3f s (%.0f MB/s)   floor: plain copy %.3f s\n", up, mb / up, copyUp);
    std::printf("download %.3f s (%.0f MB/s)   floor: plain copy %.3f s\n", down, mb / down, copyDown);
    return report.finish();
}
