#include "agenda/engine/FtpTransfer.h"

#include "platform/RegularFile.h"
#include "platform/SafeFile.h"

#include <QFile>
#include <QMetaObject>
#include <QPointer>
#include <QRegularExpression>
#include <QUrl>
#include <chrono>
#include <curl/curl.h>
#include <deque>
#include <mutex>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

void globalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct SList {
    curl_slist *list = nullptr;
    void add(const QByteArray &s) { list = curl_slist_append(list, s.constData()); }
    ~SList() { curl_slist_free_all(list); }
};

QByteArray &trustedCertificates() {
    static QByteArray path;
    return path;
}

// Failures that another way of speaking to the server would not mend.
bool isFinal(CURLcode c) {
    switch (c) {
    case CURLE_LOGIN_DENIED:
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_UPLOAD_FAILED:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_WRITE_ERROR:
    case CURLE_READ_ERROR:
    case CURLE_ABORTED_BY_CALLBACK:
    case CURLE_QUOTE_ERROR:
    case CURLE_FILESIZE_EXCEEDED:
    case CURLE_PARTIAL_FILE:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_CERTPROBLEM:
        return true;
    default:
        return false;
    }
}

bool isTlsFailure(CURLcode c) {
    switch (c) {
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_ISSUER_ERROR:
        return true;
    default:
        return false;
    }
}

}  // namespace

struct FtpTransfer::Job {
    bool get = true;
    FtpAccount account;
    QString host;
    int port = 21;
    QString remoteFile;
    QString localFile;
    qint64 maxBytes = 0;
    std::atomic<bool> cancelled{false};

    // Worker side.
    bool connectedTold = false;
    std::function<void(int)> tell;  // posts a state to the window's thread

    QByteArray url(const QString &file) const {
        const QString h = host.contains(':') ? "[" + host + "]" : host;
        // "%2F": the path starts at the server's root, whatever the login folder.
        return QByteArray("ftp://") + h.toUtf8() + ':' + QByteArray::number(port) + "/%2F" +
               QUrl::toPercentEncoding(file);
    }
};

FtpTransfer::FtpTransfer(QObject *parent) : QObject(parent) {
    globalInit();
    qRegisterMetaType<FtpTransfer::Result>();
}

FtpTransfer::~FtpTransfer() {
    if (job_)
        job_->cancelled = true;
    if (worker_.joinable())
        worker_.join();
}

QString FtpTransfer::checkRemoteName(const QString &name) {
    if (name.isEmpty())
        return QStringLiteral("nom de fichier distant vide");
    if (name == "." || name == "..")
        return QStringLiteral("nom de fichier distant interdit : %1").arg(name);
    for (QChar c : name) {
        if (c == '/' || c == '\\')
            return QStringLiteral("le nom de fichier distant ne peut contenir ni / ni \\");
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return QStringLiteral("le nom de fichier distant contient des caractères de contrôle");
    }
    return QString();
}

void FtpTransfer::setTrustedCertificatesForTests(const QString &pemFile) {
    trustedCertificates() = QFile::encodeName(pemFile);
}

bool FtpTransfer::parseHost(const QString &text, QString *host, int *port) {
    QString t = text.trimmed();
    if (t.startsWith(QStringLiteral("ftp://"), Qt::CaseInsensitive))
        t = t.mid(6);
    if (t.endsWith('/'))
        t.chop(1);
    static const QRegularExpression named(QStringLiteral("^([A-Za-z0-9._-]+)(?::([0-9]{1,5}))?$"));
    static const QRegularExpression v6(QStringLiteral("^\\[([0-9A-Fa-f:.]+)\\](?::([0-9]{1,5}))?$"));
    QRegularExpressionMatch m = named.match(t);
    if (!m.hasMatch())
        m = v6.match(t);
    if (!m.hasMatch())
        return false;
    const int p = m.captured(2).isEmpty() ? 21 : m.captured(2).toInt();
    if (p < 1 || p > 65535)
        return false;
    *host = m.captured(1);
    *port = p;
    return true;
}

bool FtpTransfer::startGet(const FtpAccount &account, const QString &remotePath, const QString &remoteFile,
                           const QString &localFile, qint64 maxBytes) {
    return startJob(true, account, remotePath, remoteFile, localFile, maxBytes);
}

bool FtpTransfer::startPut(const FtpAccount &account, const QString &localFile, const QString &remotePath,
                           const QString &remoteFile) {
    return startJob(false, account, remotePath, remoteFile, localFile, 0);
}

bool FtpTransfer::startJob(bool get, const FtpAccount &account, const QString &remotePath, const QString &remoteFile,
                           const QString &localFile, qint64 maxBytes) {
    auto job = std::make_shared<Job>();
    job->get = get;
    job->account = account;
    job->remoteFile = remoteFile;
    job->localFile = localFile;
    job->maxBytes = maxBytes;
    if (!remotePath.isEmpty() && remotePath != "/") {
        last_ = {Outcome::Error, QStringLiteral("dossier distant non pris en charge : %1").arg(remotePath)};
        return false;
    }
    return start(job);
}

void FtpTransfer::cancel() {
    if (job_)
        job_->cancelled = true;
}

namespace {

struct Download {
    SafeFile *out = nullptr;
    qint64 received = 0;
    qint64 maxBytes = 0;
    bool tooLarge = false;
};

size_t writeToSafeFile(char *data, size_t size, size_t n, void *user) {
    auto *d = static_cast<Download *>(user);
    d->received += qint64(size * n);
    // A server that gave no size (or a wrong one) cannot fill the disk.
    if (d->maxBytes > 0 && d->received > d->maxBytes) {
        d->tooLarge = true;
        return 0;
    }
    return d->out->write(data, qint64(size * n)) ? size * n : 0;
}

// The listing asked for one file is a few lines: a server that sends more (or
// never stops) cannot fill memory.
constexpr qint64 kMaxListingBytes = 64 * 1024;

struct Listing {
    QByteArray bytes;
    bool tooLong = false;
};

size_t appendToListing(char *data, size_t size, size_t n, void *user) {
    auto *l = static_cast<Listing *>(user);
    if (l->bytes.size() + qint64(size * n) > kMaxListingBytes) {
        l->tooLong = true;
        return 0;
    }
    l->bytes.append(data, qsizetype(size * n));
    return size * n;
}

// The size of `name` in a LIST answer (Unix "-rw-r--r-- 1 u g SIZE mon dd hh:mm name"
// or DOS "mm-dd-yy hh:mmAM SIZE name"); -1 when the listing does not show it.
qint64 sizeInListing(const QByteArray &listing, const QString &name) {
    for (const QByteArray &raw : listing.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (!line.endsWith(QLatin1Char(' ') + name))
            continue;
        const QStringList f = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        bool ok = false;
        qint64 n = -1;
        if (f.size() >= 9 && f.at(0).startsWith(QLatin1Char('-')))
            n = f.at(4).toLongLong(&ok);
        else if (f.size() >= 4)
            n = f.at(2).toLongLong(&ok);
        if (ok && n >= 0)
            return n;
    }
    return -1;
}

// "0 octet", "2 octets", and with a participle "1 octet reçu", "2 octets reçus".
QString bytesText(qint64 n, const QString &participle = QString()) {
    const bool plural = n >= 2;
    QString t = QString::number(n) + (plural ? QStringLiteral(" octets") : QStringLiteral(" octet"));
    if (!participle.isEmpty())
        t += QLatin1Char(' ') + participle + (plural ? QStringLiteral("s") : QString());
    return t;
}

// Whether the file's bytes still move fast enough to finish: watched from the
// server's "150" (its data connection opens) until every byte has moved or the
// data connection that carries them has closed. Each command sent on a handle is
// watched from its own start: a rename after a long upload owes nothing to the
// upload's pace.
struct Pace {
    using Clock = std::chrono::steady_clock;
    bool starting = false;  // the server has just announced the data
    bool watching = false;
    bool dataEnded = false;  // the file's data connection is closed: only the server's last answer remains
    qint64 lastBytes = 0;
    Clock::time_point lastMove;
    std::deque<std::pair<Clock::time_point, qint64>> samples;  // (when, bytes moved by then)
    QString why;  // set when the transfer was ended for its pace

    // False, with `why` set, when the transfer must end.
    bool check(const FtpAccount &account, bool get, qint64 total, qint64 now) {
        const Clock::time_point t = Clock::now();
        if (starting) {
            starting = false;
            watching = true;
            lastBytes = now;
            lastMove = t;
            samples.assign(1, {t, now});
        }
        // Every byte there, or the data connection closed: what remains is the
        // server's last answer, bounded by its own wait.
        if (!watching || dataEnded || (total > 0 && now >= total))
            return true;
        const QString sofar = bytesText(now, get ? QStringLiteral("reçu") : QStringLiteral("envoyé")) +
                              (total > 0 ? QStringLiteral(" sur ") + QString::number(total) : QString());
        if (now != lastBytes) {
            lastBytes = now;
            lastMove = t;
        }
        // An upload moves when the server acknowledges it, and a server that reads
        // slowly acknowledges in large steps: its silence is judged over the window,
        // and says no more than that (the server may still be reading).
        const int stall = std::max(1, get ? account.stallSeconds
                                          : std::max(account.stallSeconds, account.paceWindowSeconds));
        if (t - lastMove >= std::chrono::seconds(stall)) {
            why = (get ? QStringLiteral("le serveur a cessé d'envoyer le fichier : rien reçu depuis %1 s (%2)")
                       : QStringLiteral("les données envoyées n'ont pas été acquittées par le serveur depuis %1 s (%2)"))
                      .arg(stall)
                      .arg(sofar);
            return false;
        }
        const int window = std::max(1, account.paceWindowSeconds);
        samples.emplace_back(t, now);
        while (samples.size() > 1 && samples[1].first <= t - std::chrono::seconds(window))
            samples.pop_front();
        if (account.minimumBytesPerSecond > 0 && samples.front().first <= t - std::chrono::seconds(window)) {
            const qint64 moved = now - samples.front().second;
            if (moved < account.minimumBytesPerSecond * window && !endsInTime(account, total - now, moved, window)) {
                why = (get ? QStringLiteral("le serveur envoie trop lentement pour finir : %1 en %2 s, moins de %3 "
                                            "par seconde (%4)")
                           : QStringLiteral("le serveur reçoit trop lentement pour finir : %1 en %2 s, moins de %3 "
                                            "par seconde (%4)"))
                          .arg(bytesText(moved))
                          .arg(window)
                          .arg(bytesText(account.minimumBytesPerSecond))
                          .arg(sofar);
                return false;
            }
        }
        return true;
    }

    // Whether `left` bytes, at `moved` bytes per `window` seconds, arrive within the
    // horizon: a slow transfer that ends within a couple of minutes is let end. Of no known size,
    // nothing tells when it would end: under the floor, it ends.
    static bool endsInTime(const FtpAccount &account, qint64 left, qint64 moved, int window) {
        if (moved <= 0 || left < 0)
            return false;
        const qint64 horizon = std::max(account.paceHorizonSeconds, window);
        // left / (moved / window) <= horizon, in integers.
        return left * window <= moved * horizon;
    }
};

// The bytes the system still holds for the peer on `socket` (sent and not yet
// acknowledged, or not sent at all); 0 where the system does not tell.
qint64 unsentBytes(curl_socket_t socket) {
#ifdef TIOCOUTQ
    int n = 0;
    if (socket != CURL_SOCKET_BAD && ioctl(socket, TIOCOUTQ, &n) == 0 && n > 0)
        return n;
#else
    Q_UNUSED(socket);
#endif
    return 0;
}

// One command on the handle (the file, its listing, the renaming) and its data
// connection. An upload is counted by what has left this machine, not by what the
// system took into its buffers: a whole agenda fits there at once, and the server's
// last answer, which curl awaits a minute, only comes once it has all arrived.
struct Watch {
    FtpTransfer::Job *job = nullptr;
    Pace pace;
    bool authAccepted = false;
    bool dataAddressGiven = false;  // the next socket opened carries the data
    bool dataConnectionOpened = false;  // by any command of the handle so far
    curl_socket_t dataSocket = CURL_SOCKET_BAD;
    std::vector<curl_socket_t> commandSockets;  // the connection to the server, kept across commands
    qint64 uploadTotal = 0;
    qint64 handedOver = 0;  // the upload's bytes given to the system
    bool allRead = false;   // the upload's file read to its end: every byte handed over

    void reset() {
        pace = Pace{};
        dataAddressGiven = false;
        dataSocket = CURL_SOCKET_BAD;
        handedOver = 0;
        allRead = false;
    }
    // A transfer ended for its pace (or cancelled) while awaiting the server's last
    // answer: the connection is dropped, not closed with a QUIT that such a server
    // would leave unanswered for another wait.
    void hangUp() {
        for (const curl_socket_t s : commandSockets)
            ::shutdown(s, SHUT_RDWR);
    }
    // The upload's bytes that have really left.
    qint64 uploaded() const { return std::max<qint64>(0, handedOver - unsentBytes(dataSocket)); }

    // Before the data connection closes with the upload all handed over: waits until
    // the system has sent it, under the same rules, so the server's last answer is
    // awaited from the moment the data has really left.
    void drainUpload() {
        handedOver = uploadTotal;
        // Looked at often at first (a fast line empties the buffers at once), then every 100 ms.
        int pauseMs = 1;
        while (!job->cancelled && pace.why.isEmpty()) {
            const qint64 now = uploaded();
            if (now >= uploadTotal || !pace.check(job->account, false, uploadTotal, now))
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
            pauseMs = std::min(100, pauseMs * 2);
        }
    }
};

// What the server's replies tell: "234" answers AUTH TLS; "227" or "229" gives the
// data connection's address; "150" or "125" opens the data of the file (or of the listing).
size_t serverReply(char *data, size_t size, size_t n, void *user) {
    auto *w = static_cast<Watch *>(user);
    const QByteArray code = size * n >= 4 && data[3] == ' ' ? QByteArray(data, 3) : QByteArray();
    if (code == "234")
        w->authAccepted = true;
    else if (code == "227" || code == "229")
        w->dataAddressGiven = true;
    else if (code == "150" || code == "125")
        w->pace.starting = true;
    return size * n;
}

// Whether the file's own connection was encrypted. Under CURLUSESSL_TRY libcurl
// goes on in clear when the server refuses "PROT P", and under CURLUSESSL_CONTROL
// it asks for clear ("PROT C"): only the commands and their answers tell.
struct DataProtection {
    bool privateAsked = false;  // the last command sent was "PROT P"
    bool privateData = false;   // the server took it
    bool dataOpened = false;    // "150" or "125": a data connection carried something
};

int watchProtection(CURL *, curl_infotype type, char *data, size_t size, void *user) {
    auto *p = static_cast<DataProtection *>(user);
    const QByteArray line = QByteArray::fromRawData(data, qsizetype(size));
    if (type == CURLINFO_HEADER_OUT) {
        p->privateAsked = line.startsWith("PROT P");
    } else if (type == CURLINFO_HEADER_IN) {
        if (p->privateAsked)
            p->privateData = line.startsWith('2');
        p->privateAsked = false;
        if (line.startsWith("150") || line.startsWith("125"))
            p->dataOpened = true;
    }
    return 0;
}

int socketOpened(void *user, curl_socket_t socket, curlsocktype) {
    auto *w = static_cast<Watch *>(user);
    if (w->dataAddressGiven) {
        w->dataAddressGiven = false;
        w->dataConnectionOpened = true;
        // A data connection opened after another one closed (EPSV's port out of reach,
        // PASV asked on the same command): this one carries the file, the watch goes on.
        w->dataSocket = socket;
        w->pace.dataEnded = false;
    } else {
        w->commandSockets.push_back(socket);
    }
    return CURL_SOCKOPT_OK;
}

int socketClosing(void *user, curl_socket_t socket) {
    auto *w = static_cast<Watch *>(user);
    std::erase(w->commandSockets, socket);
    if (socket == w->dataSocket) {
        if (!w->job->get && w->allRead)
            w->drainUpload();
        w->dataSocket = CURL_SOCKET_BAD;
        w->pace.dataEnded = true;
    }
    return ::close(socket);
}

struct Upload {
    QFile *in = nullptr;
    Watch *watch = nullptr;
};

// curl asks for more only once what it had is handed over, and closes the data
// connection only once the last piece is: the file read to its end is then all
// with the system.
size_t readFromFile(char *data, size_t size, size_t n, void *user) {
    auto *u = static_cast<Upload *>(user);
    const qint64 got = u->in->read(data, qint64(size * n));
    if (got >= 0 && u->in->pos() >= u->in->size())
        u->watch->allRead = true;
    return got < 0 ? CURL_READFUNC_ABORT : size_t(got);
}

struct Progress {
    CURL *curl = nullptr;
    Watch *watch = nullptr;
};

int progress(void *user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal, curl_off_t ulnow) {
    auto *p = static_cast<Progress *>(user);
    Watch &w = *p->watch;
    FtpTransfer::Job &job = *w.job;
    if (job.cancelled || !w.pace.why.isEmpty())
        return 1;
    if (!job.connectedTold) {
        curl_off_t connect = 0;
        if (curl_easy_getinfo(p->curl, CURLINFO_CONNECT_TIME_T, &connect) == CURLE_OK && connect > 0) {
            job.connectedTold = true;
            job.tell(FtpTransfer::HostResolved);
            job.tell(FtpTransfer::Connecting);
            job.tell(FtpTransfer::Connected);
        }
    }
    if (job.get)
        return w.pace.check(job.account, true, dltotal, dlnow) ? 0 : 1;
    w.handedOver = ulnow;
    return w.pace.check(job.account, false, ultotal, w.uploaded()) ? 0 : 1;
}

// How much of the session goes over TLS. There is no way in clear once the
// server offered TLS: ControlAndData falls back to plain FTP only for a server
// that never offered it.
enum class Tls { ControlAndData, Required, ControlOnly };

// Why a transfer failed, in the user's words (the library's own texts are English).
QString reasonFor(CURLcode rc, long reply, const FtpTransfer::Job &job) {
    const QString file = QStringLiteral("/") + job.remoteFile;
    QString why;
    switch (rc) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        why = QStringLiteral("adresse du serveur ftp invalide : %1").arg(job.host);
        break;
    case CURLE_COULDNT_RESOLVE_HOST:
        why = QStringLiteral("serveur ftp introuvable : %1").arg(job.host);
        break;
    case CURLE_COULDNT_CONNECT:
        why = QStringLiteral("connexion impossible au serveur ftp %1 (port %2)").arg(job.host).arg(job.port);
        break;
    case CURLE_OPERATION_TIMEDOUT:
        why = QStringLiteral("le serveur ftp ne répond pas (plus de %1 s d'attente)")
                  .arg(std::max(1, job.account.timeoutSeconds));
        break;
    case CURLE_LOGIN_DENIED:
        why = QStringLiteral("connexion refusée par le serveur ftp : nom d'utilisateur ou mot de passe incorrect");
        break;
    case CURLE_REMOTE_FILE_NOT_FOUND:
        why = QStringLiteral("le fichier %1 n'existe pas sur le serveur ftp").arg(file);
        break;
    case CURLE_REMOTE_ACCESS_DENIED:
        why = QStringLiteral("accès refusé par le serveur ftp");
        break;
    case CURLE_FTP_COULDNT_RETR_FILE:
        why = QStringLiteral("le serveur ftp refuse d'envoyer le fichier %1").arg(file);
        break;
    case CURLE_UPLOAD_FAILED:
        why = QStringLiteral("le serveur ftp refuse le fichier envoyé");
        break;
    case CURLE_QUOTE_ERROR:
        why = QStringLiteral("le serveur ftp refuse de donner au fichier envoyé son nom %1").arg(file);
        break;
    case CURLE_PARTIAL_FILE:
        why = QStringLiteral("fichier reçu incomplet");
        break;
    case CURLE_WRITE_ERROR:
        why = QStringLiteral("écriture impossible du fichier local %1").arg(job.localFile);
        break;
    case CURLE_READ_ERROR:
        why = QStringLiteral("lecture impossible du fichier local %1").arg(job.localFile);
        break;
    case CURLE_OUT_OF_MEMORY:
        why = QStringLiteral("mémoire insuffisante pour le transfert");
        break;
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
        why = QStringLiteral("connexion coupée par le serveur ftp");
        break;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_FTP_WEIRD_PASS_REPLY:
    case CURLE_FTP_WEIRD_PASV_REPLY:
    case CURLE_FTP_WEIRD_227_FORMAT:
        why = QStringLiteral("réponse du serveur ftp incompréhensible");
        break;
    case CURLE_FTP_ACCEPT_FAILED:
    case CURLE_FTP_ACCEPT_TIMEOUT:
    case CURLE_FTP_CANT_GET_HOST:
    case CURLE_FTP_PORT_FAILED:
    case CURLE_FTP_COULDNT_SET_TYPE:
    case CURLE_FTP_PRET_FAILED:
        why = QStringLiteral("connexion de données impossible avec le serveur ftp");
        break;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CIPHER:
        why = QStringLiteral("échec de la négociation TLS avec le serveur ftp");
        break;
    case CURLE_USE_SSL_FAILED:
        why = QStringLiteral("le serveur ftp refuse le chiffrement TLS demandé");
        break;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_ISSUER_ERROR:
        why = QStringLiteral("certificat du serveur ftp refusé");
        break;
    case CURLE_SSL_CACERT_BADFILE:
        why = QStringLiteral("certificats de confiance illisibles");
        break;
    case CURLE_FILESIZE_EXCEEDED:
        why = QStringLiteral("le fichier distant dépasse la taille permise");
        break;
    case CURLE_ABORTED_BY_CALLBACK:
        why = QStringLiteral("transfert interrompu");
        break;
    default:
        why = QStringLiteral("échec du transfert ftp (erreur libcurl n° %1)").arg(int(rc));
        break;
    }
    if (reply >= 400)
        why += QStringLiteral(" (réponse du serveur %1)").arg(reply);
    return why;
}

CURLcode perform(FtpTransfer::Job &job, Tls tls, bool verify, FtpTransfer::Result *result, QString *why) {
    CURL *curl = curl_easy_init();
    if (!curl) {
        *why = QStringLiteral("libcurl indisponible");
        return CURLE_FAILED_INIT;
    }
    const int t = std::max(1, job.account.timeoutSeconds);
    const QByteArray user = job.account.user.trimmed().toUtf8();
    const QByteArray password = job.account.password.toUtf8();
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, long(t));
    curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(t));
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
    // TRY: TLS when the server offers it, plain FTP when it does not. ALL: TLS or
    // nothing. CONTROL: the login and the commands only (the password is what must
    // not travel in clear).
    curl_easy_setopt(curl, CURLOPT_USE_SSL,
                     long(tls == Tls::ControlAndData ? CURLUSESSL_TRY
                          : tls == Tls::Required     ? CURLUSESSL_ALL
                                                     : CURLUSESSL_CONTROL));
    if (!trustedCertificates().isEmpty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, trustedCertificates().constData());
    if (!verify) {
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 0L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 0L);
    }
    if (!user.isEmpty())
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());

    Watch watch;
    watch.job = &job;
    Pace &pace = watch.pace;
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, serverReply);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &watch);
    DataProtection protection;
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, watchProtection);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &protection);
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);  // the commands reach watchProtection only
    curl_easy_setopt(curl, CURLOPT_SOCKOPTFUNCTION, socketOpened);
    curl_easy_setopt(curl, CURLOPT_SOCKOPTDATA, &watch);
    curl_easy_setopt(curl, CURLOPT_CLOSESOCKETFUNCTION, socketClosing);
    curl_easy_setopt(curl, CURLOPT_CLOSESOCKETDATA, &watch);
    // Every command on the handle starts its own watch.
    const auto performStep = [&] {
        watch.reset();
        return curl_easy_perform(curl);
    };

    Progress prog{curl, &watch};
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &prog);

    CURLcode rc;
    if (job.get) {
        const QByteArray url = job.url(job.remoteFile);
        curl_easy_setopt(curl, CURLOPT_URL, url.constData());
        SafeFile out(job.localFile);
        if (!out.open()) {
            *why = out.errorString();
            curl_easy_cleanup(curl);
            return CURLE_WRITE_ERROR;
        }
        Download d{&out, 0, job.maxBytes, false};
        if (job.maxBytes > 0)
            curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(job.maxBytes));
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeToSafeFile);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &d);
        rc = performStep();
        if (rc == CURLE_FILESIZE_EXCEEDED || d.tooLarge) {
            *why = QStringLiteral("le fichier distant dépasse %1 octets").arg(job.maxBytes);
            result->fileRefused = true;
            rc = CURLE_FILESIZE_EXCEEDED;
        } else if (rc == CURLE_ABORTED_BY_CALLBACK && !pace.why.isEmpty()) {
            // Stopped sending, or too slowly to finish: the file did not arrive.
            *why = pace.why;
            result->fileRefused = true;
        } else if (rc == CURLE_WRITE_ERROR && !out.errorString().isEmpty()) {
            *why = out.errorString();
        } else if (rc == CURLE_PARTIAL_FILE) {
            // The connection closed before the announced end: said in the user's words.
            curl_off_t announced = -1;
            curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
            *why = announced >= 0
                       ? QStringLiteral("fichier reçu incomplet : %1 octets sur %2").arg(d.received).arg(announced)
                       : QStringLiteral("fichier reçu incomplet : %1 octets").arg(d.received);
        }
        if (rc == CURLE_OK) {
            // A "226" after part of the file is no proof: the length must be the one the server gives.
            curl_off_t announced = -1;
            curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
            qint64 expected = announced;
            if (expected < 0) {
                Listing listing;
                const QByteArray dir = job.url(QString()) + '/';
                const QByteArray list = "LIST " + job.remoteFile.toUtf8();
                curl_easy_setopt(curl, CURLOPT_URL, dir.constData());
                curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, list.constData());
                curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendToListing);
                curl_easy_setopt(curl, CURLOPT_WRITEDATA, &listing);
                curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(0));
                if (performStep() == CURLE_OK)
                    expected = sizeInListing(listing.bytes, job.remoteFile);
                else if (listing.tooLong)
                    *why = QStringLiteral("le serveur ne donne pas la taille de %1 : sa liste de fichiers dépasse "
                                          "%2 octets, fichier reçu non vérifiable")
                               .arg(job.remoteFile)
                               .arg(kMaxListingBytes);
            }
            result->fileRefused = expected != d.received;
            if (expected < 0) {
                result->sizeUnchecked = true;
                if (why->isEmpty())
                    *why = QStringLiteral("le serveur ne donne pas la taille de %1 : fichier reçu non vérifiable")
                               .arg(job.remoteFile);
                rc = CURLE_PARTIAL_FILE;
            } else if (expected != d.received) {
                *why = QStringLiteral("fichier reçu incomplet : %1 octets sur %2").arg(d.received).arg(expected);
                rc = CURLE_PARTIAL_FILE;
            }
        }
        if (rc == CURLE_PARTIAL_FILE)
            result->fileRefused = true;
        if (rc == CURLE_OK && !out.commit()) {
            *why = out.errorString();
            rc = CURLE_WRITE_ERROR;
        }
    } else {
        QFile in(job.localFile);
        if (!RegularFile::openForReading(in)) {
            *why = (in.exists() ? QStringLiteral("lecture impossible du fichier local %1")
                                : QStringLiteral("fichier local introuvable : %1"))
                       .arg(job.localFile);
            curl_easy_cleanup(curl);
            return CURLE_READ_ERROR;
        }
        const QString part = FtpTransfer::uploadName(job.remoteFile);
        const QByteArray url = job.url(part);
        curl_easy_setopt(curl, CURLOPT_URL, url.constData());
        curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(in.size()));
        watch.uploadTotal = in.size();
        Upload up{&in, &watch};
        curl_easy_setopt(curl, CURLOPT_READFUNCTION, readFromFile);
        curl_easy_setopt(curl, CURLOPT_READDATA, &up);
        // Once the whole file is there, it takes the target's name in one step.
        SList rename;
        rename.add("RNFR " + part.toUtf8());
        rename.add("RNTO " + job.remoteFile.toUtf8());
        curl_easy_setopt(curl, CURLOPT_POSTQUOTE, rename.list);
        rc = performStep();
        if (rc == CURLE_ABORTED_BY_CALLBACK && !pace.why.isEmpty())
            *why = pace.why;
        if (rc == CURLE_QUOTE_ERROR && !job.cancelled) {
            // Servers that refuse to rename over an existing file: remove the old
            // one first. The new file is complete on the server by then.
            SList retry;
            // Named from the root: these commands run before any change of folder,
            // in the login folder, while the agendas live at the root.
            retry.add("*DELE /" + job.remoteFile.toUtf8());
            retry.add("RNFR /" + part.toUtf8());
            retry.add("RNTO /" + job.remoteFile.toUtf8());
            const QByteArray dir = job.url(QString());
            curl_easy_setopt(curl, CURLOPT_URL, dir.constData());
            curl_easy_setopt(curl, CURLOPT_UPLOAD, 0L);
            curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
            curl_easy_setopt(curl, CURLOPT_POSTQUOTE, nullptr);
            curl_easy_setopt(curl, CURLOPT_QUOTE, retry.list);
            rc = performStep();
        }
    }
    // The login went over TLS, yet the file's connection ran in clear: said in the log.
    if (watch.authAccepted && protection.dataOpened && !protection.privateData)
        result->fileInClear = true;
    // The server took "PROT P" and this try failed: a try after it that carries the
    // file in clear does so not by refusal, but because the encrypted data
    // connection failed, or because this try failed before opening one.
    if (rc != CURLE_OK && protection.privateData) {
        if (watch.dataConnectionOpened)
            result->encryptedDataFailed = true;
        else
            result->failedBeforeData = true;
    }
    if (rc == CURLE_OK) {
        curl_off_t n = 0;
        curl_easy_getinfo(curl, job.get ? CURLINFO_SIZE_DOWNLOAD_T : CURLINFO_SIZE_UPLOAD_T, &n);
        result->bytes = n;
        // The server took the AUTH command: the session ran over TLS.
        result->tls = tls != Tls::ControlAndData || watch.authAccepted;
    } else if (why->isEmpty()) {
        long code = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
        *why = reasonFor(rc, code, job);
    }
    if (job.cancelled || !pace.why.isEmpty())
        watch.hangUp();
    curl_easy_cleanup(curl);
    return rc;
}

}  // namespace

bool FtpTransfer::start(std::shared_ptr<Job> job) {
    if (busy_) {
        last_ = {Outcome::Error, QStringLiteral("un transfert est déjà en cours")};
        return false;
    }
    if (!parseHost(job->account.host, &job->host, &job->port)) {
        last_ = {Outcome::Error, QStringLiteral("nom d'hôte ftp invalide : %1").arg(job->account.host.trimmed())};
        return false;
    }
    const QString bad = checkRemoteName(job->remoteFile);
    if (!bad.isEmpty()) {
        last_ = {Outcome::Error, bad};
        return false;
    }
    if (worker_.joinable())
        worker_.join();
    job->tell = [this](int code) {
        QMetaObject::invokeMethod(this, [this, code] { Q_EMIT stateChanged(code); }, Qt::QueuedConnection);
    };
    job_ = job;
    busy_ = true;
    last_ = Result{};
    Q_EMIT stateChanged(ResolvingHost);
    worker_ = std::thread([this, job] {
        Result r;
        QString why;
        bool verify = true;
        CURLcode rc = perform(*job, Tls::ControlAndData, verify, &r, &why);
        if (rc == CURLE_PEER_FAILED_VERIFICATION && !job->cancelled) {
            // The server offered TLS with a certificate that cannot be verified (self-signed,
            // as on many home servers): the session stays encrypted, unverified, never in clear.
            // Nothing but AUTH TLS went out before the check, the password least of all.
            verify = false;
            r.tlsUnverified = true;
            why.clear();
            rc = perform(*job, Tls::Required, verify, &r, &why);
        }
        if (rc != CURLE_OK && !isFinal(rc) && !job->cancelled) {
            // Some servers take TLS on the login but not on the data connection.
            const QString first = why;
            const CURLcode firstRc = rc;
            why.clear();
            rc = perform(*job, Tls::ControlOnly, verify, &r, &why);
            // A server without TLS at all: the reason is the first try's.
            if (rc == CURLE_USE_SSL_FAILED && !isTlsFailure(firstRc) && !r.tlsUnverified) {
                rc = firstRc;
                why = first;
            }
        }
        // Never a try in clear after TLS failed: the password would travel with it.
        if (rc != CURLE_OK && isTlsFailure(rc) && !job->cancelled) {
            r.tlsRefused = true;
            why = QStringLiteral("connexion chiffrée (TLS) impossible, transfert arrêté pour ne pas envoyer le "
                                 "mot de passe en clair : ") +
                  why;
        }
        if (job->cancelled)
            r.outcome = Outcome::Cancelled;
        else if (rc == CURLE_OK)
            r.outcome = Outcome::Ok;
        else
            r.outcome = Outcome::Error;
        if (r.outcome != Outcome::Ok)
            r.error = why;
        QMetaObject::invokeMethod(this, [this, r] { finish(r); }, Qt::QueuedConnection);
    });
    return true;
}

void FtpTransfer::finish(const Result &r) {
    if (worker_.joinable())
        worker_.join();
    if (r.outcome == Outcome::Ok) {
        if (!job_->connectedTold) {
            Q_EMIT stateChanged(HostResolved);
            Q_EMIT stateChanged(Connecting);
            Q_EMIT stateChanged(Connected);
        }
        Q_EMIT stateChanged(ResponseCompleted);
        Q_EMIT stateChanged(Disconnected);
    } else if (r.outcome == Outcome::Error) {
        Q_EMIT stateChanged(Failed);
    }
    last_ = r;
    busy_ = false;
    Q_EMIT finished(r);
}
