#pragma once
#include <QByteArray>
#include <QString>
#include <atomic>

// HTTP through libcurl, HTTP and HTTPS only.
namespace HttpTransfer {

struct Page {
    bool completed = false;  // a document came back (an error page counts, as in a browser)
    QByteArray body;
};

// Fetches a page; blocks, so the caller runs it off the window's thread. A
// connection that fails completes with an empty document; `abort` set from
// elsewhere ends the transfer soon after.
Page fetchPage(const QString &url, const std::atomic_bool *abort = nullptr);

// Downloads `url` to `target`: the data go to a temporary file beside it, which
// takes the target's name only when the whole transfer succeeded (status 200,
// the announced length received). On failure nothing is left at `target` nor
// beside it. Blocks until the transfer ends; a server that stalls for
// `stallSeconds` fails the transfer.
bool downloadFile(const QString &url, const QString &target, int stallSeconds = 30);

}  // namespace HttpTransfer
