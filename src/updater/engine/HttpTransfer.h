#pragma once
#include <QByteArray>
#include <QString>
#include <atomic>

// HTTP through libcurl, HTTP and HTTPS only.
namespace HttpTransfer {

struct Page {
    bool completed = false;  // the transfer is over (not abandoned through `abort`)
    QByteArray body;
};

// Fetches a page; blocks, so the caller runs it off the window's thread. As in
// a browser, a transfer that fails (no server, a refused, reset or cut
// connection) still completes, with an empty document; an error status
// completes with the server's document. `abort` set from elsewhere ends the
// transfer soon after.
Page fetchPage(const QString &url, const std::atomic_bool *abort = nullptr);

// What one download may take, whether or not the server announces a length.
struct Limits {
    qint64 largestBytes = 1024LL * 1024 * 1024;  // more is no setup of ours
    int totalSeconds = 30 * 60;                  // the whole transfer, however slow
    int stallSeconds = 30;                       // nothing received for that long: the server is gone
};

// Downloads `url` to `target`: the data go to a temporary file beside it, which
// takes the target's name only when the whole transfer succeeded (status 200,
// the announced length received, within `limits`). On failure nothing is left
// at `target` nor beside it. Blocks until the transfer ends; `abort` set from
// elsewhere (a signal handler) ends it soon after, as a failure.
bool downloadFile(const QString &url, const QString &target, const Limits &limits = {},
                  const std::atomic_bool *abort = nullptr);

// Removes the temporary files that downloads of setups whose names start with
// `namePrefix` (and of their signatures) left in `folder` when the updater was
// killed mid-way.
void removeAbandonedDownloads(const QString &folder, const QString &namePrefix);

}  // namespace HttpTransfer
