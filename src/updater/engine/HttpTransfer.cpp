#include "updater/engine/HttpTransfer.h"

#include "platform/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <curl/curl.h>

namespace HttpTransfer {

namespace {

struct Curl {
    Curl() {
        static const bool once = (curl_global_init(CURL_GLOBAL_DEFAULT), true);
        (void)once;
        handle = curl_easy_init();
    }
    ~Curl() {
        if (handle)
            curl_easy_cleanup(handle);
    }
    CURL *handle = nullptr;
};

void commonOptions(CURL *h, const QByteArray &url) {
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, 20L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_USERAGENT, "Corvane updater");
}

size_t appendToArray(char *data, size_t size, size_t count, void *user) {
    auto *out = static_cast<QByteArray *>(user);
    if (out->size() > 4 * 1024 * 1024)  // a listing page is small
        return 0;
    out->append(data, static_cast<qsizetype>(size * count));
    return size * count;
}

int abortWhenAsked(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto *abort = static_cast<const std::atomic_bool *>(user);
    return abort && abort->load() ? 1 : 0;
}

struct Download {
    SafeFile *file;
    qint64 written = 0;
    qint64 largest;
};

// The cap holds for every answer: a length announced or not (chunked, or until
// the connection closes), the write that would pass it ends the transfer.
size_t appendToFile(char *data, size_t size, size_t count, void *user) {
    auto *d = static_cast<Download *>(user);
    const qint64 n = static_cast<qint64>(size * count);
    if (d->written + n > d->largest || !d->file->write(data, n))
        return 0;
    d->written += n;
    return size * count;
}

}  // namespace

Page fetchPage(const QString &url, const std::atomic_bool *abort) {
    Page page;
    Curl curl;
    if (!curl.handle)
        return page;
    commonOptions(curl.handle, url.toUtf8());
    curl_easy_setopt(curl.handle, CURLOPT_WRITEFUNCTION, appendToArray);
    curl_easy_setopt(curl.handle, CURLOPT_WRITEDATA, &page.body);
    curl_easy_setopt(curl.handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl.handle, CURLOPT_XFERINFOFUNCTION, abortWhenAsked);
    curl_easy_setopt(curl.handle, CURLOPT_XFERINFODATA, abort);
    curl_easy_setopt(curl.handle, CURLOPT_TIMEOUT, 120L);
    const CURLcode rc = curl_easy_perform(curl.handle);
    if (abort && abort->load())
        return page;
    // Like a browser, an error status still ends in a document and a failed
    // connection in an empty one; only the content tells whether the listing is there.
    if (rc != CURLE_OK)
        page.body.clear();
    page.completed = true;
    return page;
}

bool downloadFile(const QString &url, const QString &target, const Limits &limits, const std::atomic_bool *abort) {
    QFile::remove(target);
    Curl curl;
    if (!curl.handle)
        return false;
    // The partial file is SafeFile's temporary one beside the target: it only
    // takes the target's name on commit.
    SafeFile file(target);
    if (!file.open())
        return false;
    Download download {&file, 0, limits.largestBytes};
    commonOptions(curl.handle, url.toUtf8());
    curl_easy_setopt(curl.handle, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl.handle, CURLOPT_WRITEFUNCTION, appendToFile);
    curl_easy_setopt(curl.handle, CURLOPT_WRITEDATA, &download);
    // An announced length over the cap is refused before the first byte.
    curl_easy_setopt(curl.handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.largestBytes));
    curl_easy_setopt(curl.handle, CURLOPT_TIMEOUT, static_cast<long>(limits.totalSeconds));
    curl_easy_setopt(curl.handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl.handle, CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits.stallSeconds));
    curl_easy_setopt(curl.handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl.handle, CURLOPT_XFERINFOFUNCTION, abortWhenAsked);
    curl_easy_setopt(curl.handle, CURLOPT_XFERINFODATA, abort);
    const CURLcode rc = curl_easy_perform(curl.handle);
    long status = 0;
    curl_easy_getinfo(curl.handle, CURLINFO_RESPONSE_CODE, &status);
    if (rc != CURLE_OK || status != 200 || (abort && abort->load())) {
        file.abandon();
        return false;
    }
    return file.commit();
}

void removeAbandonedDownloads(const QString &folder, const QString &namePrefix) {
    // SafeFile's temporary names: "." + the target's name + ".tmp-" + hex digits.
    const QRegularExpression leftover(QStringLiteral("^\\.") + QRegularExpression::escape(namePrefix) +
                                          QStringLiteral(".*\\.exe(\\.sig)?\\.tmp-[0-9a-f]+$"),
                                      QRegularExpression::CaseInsensitiveOption);
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo &f : files)
        if (leftover.match(f.fileName()).hasMatch())
            QFile::remove(f.absoluteFilePath());
}

}  // namespace HttpTransfer
