#include "support/FtpServer.h"
#include "support/TestEnv.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <vector>

// Lives beside the FTP server, which the benchmarks also build without the rest of the test support.
QString python3() {
    static const QString found = [] {
        if (QFileInfo(QStringLiteral("/usr/bin/python3")).isExecutable())
            return QStringLiteral("/usr/bin/python3");
        const QString onPath = QStandardPaths::findExecutable(QStringLiteral("python3"));
        return onPath.isEmpty() ? QStringLiteral("python3") : onPath;
    }();
    return found;
}

namespace {

const char *kScript = R"PY(
import sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer

root, rate = sys.argv[1], int(sys.argv[2])
cert = sys.argv[7] if len(sys.argv) > 7 else ''
users = DummyAuthorizer()
users.add_user(sys.argv[3], sys.argv[4], root, perm='elradfmwMT')
users.add_user(sys.argv[5], sys.argv[6], root, perm='elr')

Base = FTPHandler
if cert:
    from pyftpdlib.handlers import TLS_FTPHandler
    Base = TLS_FTPHandler
class Handler(Base):
    pass
if cert:
    Handler.certfile = cert
    Handler.tls_control_required = False
    Handler.tls_data_required = False
Handler.authorizer = users
# A refused login answers at once: the client's handling is what the tests check,
# not the server's three-second brake on password guessing.
Handler.auth_failed_timeout = 0
if rate > 0:
    class Slow(ThrottledDTPHandler):
        read_limit = rate
        write_limit = rate
    Handler.dtp_handler = Slow

server = FTPServer(('127.0.0.1', 0), Handler)
print(server.address[1], flush=True)
server.serve_forever()
)PY";

}  // namespace

FtpServer::FtpServer(int bytesPerSecond, bool offerTls) : rate_(bytesPerSecond), tls_(offerTls) {}

FtpServer::~FtpServer() { stop(); }

QString FtpServer::python() {
    // Whether it has pyftpdlib shows when the server starts: asking beforehand
    // would cost every test program one more interpreter start.
    return python3();
}

bool FtpServer::start(QString *error) {
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        stop();
        return false;
    };
    const QString py = python();
    if (py.isEmpty())
        return fail("python3 avec pyftpdlib introuvable");
    const QString script = scriptDir_.path() + "/ftpserver.py";
    QFile f(script);
    if (!f.open(QIODevice::WriteOnly) || f.write(kScript) < 0)
        return fail("script du serveur non écrit");
    f.close();
    QStringList args{script, root(), QString::number(rate_), kWriter, kWriterPassword, kReader, kReaderPassword};
    if (tls_) {
        const QString serverPem = scriptDir_.path() + "/server.pem";
        QProcess openssl;
        // An elliptic-curve key: made at once, where an RSA key takes a noticeable while.
        openssl.start("openssl", {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                                  "-nodes", "-days", "2", "-subj",
                                  "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout",
                                  serverPem, "-out", certificate()});
        if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0)
            return fail("certificat de test non créé (openssl)");
        // pyftpdlib takes the key and the certificate from one file.
        QFile key(serverPem), crt(certificate());
        if (!key.open(QIODevice::ReadWrite | QIODevice::Append) || !crt.open(QIODevice::ReadOnly))
            return fail("certificat de test illisible");
        key.write(crt.readAll());
        key.close();
        args << serverPem;
    }
    process_ = std::make_unique<QProcess>();
    process_->setStandardErrorFile(scriptDir_.path() + "/server.log");
    process_->start(py, args);
    if (!process_->waitForStarted(20000))
        return fail("le serveur ne démarre pas");
    QDeadlineTimer deadline(20000);
    QByteArray line;
    while (!line.contains('\n') && !deadline.hasExpired()) {
        if (process_->state() != QProcess::Running) {
            QFile log(scriptDir_.path() + "/server.log");
            const QByteArray why = log.open(QIODevice::ReadOnly) ? log.readAll().right(300) : QByteArray();
            return fail(why.contains("pyftpdlib") ? QStringLiteral("python3 avec pyftpdlib introuvable")
                                                  : QStringLiteral("le serveur s'est arrêté : ") + QString::fromUtf8(why));
        }
        process_->waitForReadyRead(200);
        line += process_->readAllStandardOutput();
    }
    bool ok = false;
    port_ = line.trimmed().toInt(&ok);
    if (!ok || port_ <= 0)
        return fail("port du serveur inconnu");
    return true;
}

void FtpServer::stop() {
    if (process_) {
        process_->kill();
        process_->waitForFinished(10000);
        process_.reset();
    }
}

bool FtpServer::running() const { return process_ && process_->state() == QProcess::Running; }

QByteArray FtpServer::read(const QString &name) const {
    QFile f(path(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void FtpServer::write(const QString &name, const QByteArray &bytes) const {
    QFile f(path(name));
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

bool FtpServer::exists(const QString &name) const { return QFileInfo::exists(path(name)); }

qint64 FtpServer::size(const QString &name) const { return QFileInfo(path(name)).size(); }

struct SilentServer::Impl {
    QTcpServer server;
    std::vector<QTcpSocket *> kept;
};

SilentServer::SilentServer() : d_(std::make_unique<Impl>()) {
    d_->server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&d_->server, &QTcpServer::newConnection, [this] {
        while (QTcpSocket *s = d_->server.nextPendingConnection())
            d_->kept.push_back(s);  // held open, never answered
    });
}

SilentServer::~SilentServer() = default;

int SilentServer::port() const { return d_->server.serverPort(); }
