/*
 * Starts the local FTP servers that tests connect to: two run as python child processes, and a
 * silent one lives inside the test process. A constructor records options; start() then writes an
 * embedded script to a temporary folder, launches it with those options as positional arguments,
 * and reads the port the system chose from the script's first output line. Options therefore have
 * to be set before start(), and a port means something only after it has succeeded. What a child
 * sees comes back through log files in that folder, which fileConnections() and commands() read,
 * while FtpServer's file helpers work on its root folder directly on disk.
 */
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
    // The static is filled on the first call, so the search runs once per process and later calls
    // return the same answer even if PATH changes.
    static const QString found = [] {
        // This fixed path wins over PATH: another python3 found earlier on PATH is ignored as long
        // as this one is executable.
        if (QFileInfo(QStringLiteral("/usr/bin/python3")).isExecutable())
            return QStringLiteral("/usr/bin/python3");
        const QString onPath = QStandardPaths::findExecutable(QStringLiteral("python3"));
        // With no python3 on PATH the bare name is still returned, so a missing interpreter shows
        // up as a process that does not start, not as an empty string here.
        return onPath.isEmpty() ? QStringLiteral("python3") : onPath;
    }();
    return found;
}

namespace {

// The arguments are positional and must keep the order start() builds: 1 root, 2 rate, 3 and 4
// writer, 5 and 6 reader, 7 the account without a password, 8 the PEM file or empty for plain FTP,
// 9 clear data only, 10 journal, 11 no private address. The reader's permissions 'elr' hold no
// writing letter. Binding to port 0 lets the system pick a free port, and the flush matters
// because stdout is a pipe: without it the number would sit in python's buffer while start()
// waits.
const char *kScript = R"PY(
import os, sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer

root, rate = sys.argv[1], int(sys.argv[2])
cert = sys.argv[8] if len(sys.argv) > 8 else ''
clear_data_only = len(sys.argv) > 9 and sys.argv[9] == '1'
journal = sys.argv[10] if len(sys.argv) > 10 else ''
no_private_address = len(sys.argv) > 11 and sys.argv[11] == '1'
users = DummyAuthorizer()
users.add_user(sys.argv[3], sys.argv[4], root, perm='elradfmwMT')
users.add_user(sys.argv[5], sys.argv[6], root, perm='elr')
users.add_user(sys.argv[7], '', root, perm='elradfmwMT')

Base = FTPHandler
if cert:
    from pyftpdlib.handlers import TLS_FTPHandler
    Base = TLS_FTPHandler
class Handler(Base):
    def note(self, verb, path):
        if journal:
            with open(journal, 'a') as j:
                j.write('%s %s %s\n' % (verb, os.path.basename(path),
                                         'private' if getattr(self, '_prot', False) else 'clear'))
    def on_file_sent(self, path):
        self.note('RETR', path)
    def on_file_received(self, path):
        self.note('STOR', path)
if clear_data_only:
    # TLS on the login and the commands, never on the data connection.
    def refuse_private(self, line):
        if line.upper() == 'P':
            self.respond('534 Chiffrement de la connexion de donnees refuse')
        else:
            Base.ftp_PROT(self, line)
    Handler.ftp_PROT = refuse_private
if no_private_address:
    # "PROT P" taken, then no address for an encrypted data connection: the
    # session fails before opening one; a session without "PROT P" is served.
    def address_or_refusal(verb):
        def answer(self, line):
            if getattr(self, '_prot', False):
                self.respond('425 Pas de connexion de donnees chiffree possible')
            else:
                getattr(Base, verb)(self, line)
        return answer
    Handler.ftp_PASV = address_or_refusal('ftp_PASV')
    Handler.ftp_EPSV = address_or_refusal('ftp_EPSV')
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

// The two TLS variants count only together with offerTls. FtpServer(0, false, true, true) is a
// plain server: authority_ and clearDataOnly_ end up false, and authority() returns an empty path.
FtpServer::FtpServer(int bytesPerSecond, bool offerTls, bool signedByAuthority, bool clearDataOnly)
    : rate_(bytesPerSecond), tls_(offerTls), authority_(offerTls && signedByAuthority),
      clearDataOnly_(offerTls && clearDataOnly) {}

// The body runs before the members are destroyed, so the child is gone before the temporary
// folders with its root, script and logs are removed.
FtpServer::~FtpServer() { stop(); }

QString FtpServer::python() {
    // Whether it has pyftpdlib shows when the server starts: asking beforehand
    // would cost every test program one more interpreter start.
    return python3();
}

// Works in order: script, certificate if TLS is on, launch, then the wait for the port. True means
// the port line was read, which the script prints once its socket is bound, so a client may
// connect right away.
bool FtpServer::start(QString *error) {
    // Gives each failing step the same exit: keep the reason if the caller wants it, then stop(),
    // which accepts that no process exists yet. After a failure running() is false.
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        stop();
        return false;
    };
    const QString py = python();
    if (py.isEmpty())
        return fail("python3 avec pyftpdlib introuvable");
    // The script, keys and logs go to scriptDir_, apart from the served root, so they never show
    // up in a listing or among the files a test looks at.
    const QString script = scriptDir_.path() + "/ftpserver.py";
    QFile f(script);
    if (!f.open(QIODevice::WriteOnly) || f.write(kScript) < 0)
        return fail("script du serveur non écrit");
    // Closing flushes QFile's buffer; python opens the script by name and would otherwise find it
    // incomplete.
    f.close();
    // These fill argv[1] to argv[7]. A rate of 0 leaves the transfers unthrottled, and kOpen has
    // no password argument because the script gives that account an empty one.
    QStringList args{script, root(), QString::number(rate_), kWriter, kWriterPassword, kReader, kReaderPassword,
                     kOpen};
    // Both branches below leave the same two files: the server's private key in server.pem and its
    // certificate at certificate(). The code after them relies on that.
    if (tls_) {
        const QString serverPem = scriptDir_.path() + "/server.pem";
        const auto openssl = [](const QStringList &args) {
            QProcess p;
            p.start("openssl", args);
            // A missing openssl also gives false, since waitForFinished() fails for a process that
            // never started. One still running after the minute is killed when p goes out of
            // scope.
            return p.waitForFinished(60000) && p.exitCode() == 0;
        };
        // Elliptic-curve keys: made at once, where an RSA key takes a noticeable while.
        const QStringList newKey{"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
        // With -x509, req signs the certificate with its own new key. The subjectAltName entry is
        // needed because the tests connect to an address, and clients match an address against the
        // IP entries there.
        if (!authority_) {
            if (!openssl(QStringList{"req", "-x509"} + newKey +
                         QStringList{"-days", "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                                     "-keyout", serverPem, "-out", certificate()}))
                return fail("certificat de test non créé (openssl)");
        } else {
            // In this branch the server's extensions come from a file, since x509 -req reads them
            // from -extfile. CA:FALSE marks the result as a server certificate that cannot sign
            // others.
            const QString dir = scriptDir_.path();
            QFile ext(dir + "/ext.cnf");
            if (!ext.open(QIODevice::WriteOnly) || ext.write("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n") < 0)
                return fail("certificat de test non créé (extensions)");
            ext.close();
            // Three steps whose order matters: create the authority, create the server's key and
            // signing request, then sign that request with the authority's key. Each reads what
            // earlier ones wrote, and || stops at the first that fails.
            if (!openssl(QStringList{"req", "-x509"} + newKey +
                         QStringList{"-days", "2", "-subj", "/CN=Autorite de test Corvane", "-addext",
                                     "basicConstraints=critical,CA:TRUE", "-addext",
                                     "keyUsage=critical,keyCertSign,cRLSign", "-keyout", dir + "/ca.key", "-out",
                                     authority()}) ||
                !openssl(QStringList{"req"} + newKey +
                         QStringList{"-subj", "/CN=127.0.0.1", "-keyout", serverPem, "-out", dir + "/server.csr"}) ||
                !openssl({"x509", "-req", "-in", dir + "/server.csr", "-CA", authority(), "-CAkey", dir + "/ca.key",
                          "-CAcreateserial", "-days", "2", "-extfile", ext.fileName(), "-out", certificate()}))
                return fail("certificat de test non créé (openssl)");
        }
        // pyftpdlib takes the key and the certificate from one file.
        QFile key(serverPem), crt(certificate());
        // Append puts the certificate after the private key already in the file; writing from the
        // start would overwrite the key.
        if (!key.open(QIODevice::ReadWrite | QIODevice::Append) || !crt.open(QIODevice::ReadOnly))
            return fail("certificat de test illisible");
        key.write(crt.readAll());
        // Flushes the certificate to disk before the server process loads the file.
        key.close();
        args << serverPem;
    } else {
        // Keeps argv[8] occupied. Without this placeholder the next three arguments would move
        // down one place and the "0" or "1" would be taken for a certificate path.
        args << QString();
    }
    // argv[9] to argv[11]. The files.log name must match the one fileConnections() opens.
    args << (clearDataOnly_ ? "1" : "0") << scriptDir_.path() + "/files.log" << (noPrivateDataAddress_ ? "1" : "0");
    process_ = std::make_unique<QProcess>();
    // Keeps stdout for the port number alone, lets the server log without anyone draining a pipe,
    // and leaves a text to quote if it dies during startup.
    process_->setStandardErrorFile(scriptDir_.path() + "/server.log");
    process_->start(py, args);
    // Tells only that the interpreter was launched; an import that fails is noticed in the loop
    // below.
    if (!process_->waitForStarted(20000))
        return fail("le serveur ne démarre pas");
    QDeadlineTimer deadline(20000);
    QByteArray line;
    // Waits for the newline, not just for some bytes: if "49152\n" arrived in two pieces, parsing
    // after the first could give port 49. The 200 ms slices let an early exit be noticed well
    // before the 20 seconds are over.
    while (!line.contains('\n') && !deadline.hasExpired()) {
        if (process_->state() != QProcess::Running) {
            QFile log(scriptDir_.path() + "/server.log");
            // A python traceback ends with the error itself, so the last 300 bytes hold the useful
            // part. A tail that names pyftpdlib is reported as the module missing.
            const QByteArray why = log.open(QIODevice::ReadOnly) ? log.readAll().right(300) : QByteArray();
            return fail(why.contains("pyftpdlib") ? QStringLiteral("python3 avec pyftpdlib introuvable")
                                                  : QStringLiteral("le serveur s'est arrêté : ") + QString::fromUtf8(why));
        }
        process_->waitForReadyRead(200);
        line += process_->readAllStandardOutput();
    }
    bool ok = false;
    // After a timeout the line has no complete number, toInt() clears ok, and the start fails
    // instead of handing out port 0.
    port_ = line.trimmed().toInt(&ok);
    if (!ok || port_ <= 0)
        return fail("port du serveur inconnu");
    return true;
}

// Kills without a farewell, so a transfer in progress breaks off, and waits up to 10 seconds for
// the process to go. Resetting the pointer makes a second call harmless and lets start() run
// again, on a port that may differ. The root's files stay, so read() and size() still work
// afterwards.
void FtpServer::stop() {
    if (process_) {
        process_->kill();
        process_->waitForFinished(10000);
        process_.reset();
    }
}

bool FtpServer::running() const { return process_ && process_->state() == QProcess::Running; }

// Reads the disk, not the FTP service, so it works with the server stopped. A missing file and an
// empty one both give an empty array; exists() tells them apart.
QByteArray FtpServer::read(const QString &name) const {
    QFile f(path(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Places the file without a transfer, so it adds nothing to fileConnections().
void FtpServer::write(const QString &name, const QByteArray &bytes) const {
    QFile f(path(name));
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

bool FtpServer::exists(const QString &name) const { return QFileInfo::exists(path(name)); }

// Also 0 for a file that does not exist.
qint64 FtpServer::size(const QString &name) const { return QFileInfo(path(name)).size(); }

// The script adds a line from pyftpdlib's callbacks for completed transfers, so one cut halfway is
// not listed. The log appears with the first such transfer; until then the list is empty.
QStringList FtpServer::fileConnections() const {
    QFile f(scriptDir_.path() + "/files.log");
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
}

// The sockets belong to the QTcpServer, which is their parent and deletes them; the vector only
// points at them.
struct SilentServer::Impl {
    QTcpServer server;
    std::vector<QTcpSocket *> kept;
};

// Port 0 asks the system for a free one. The handler captures this, which is sound because the
// connection ends with the server that d_ owns.
SilentServer::SilentServer() : d_(std::make_unique<Impl>()) {
    d_->server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&d_->server, &QTcpServer::newConnection, [this] {
        // One signal may stand for several waiting connections, so the queue is emptied each time.
        while (QTcpSocket *s = d_->server.nextPendingConnection())
            d_->kept.push_back(s);  // held open, never answered
    });
}

// Defined here because unique_ptr needs the complete Impl to delete it, and the header only
// declares that type.
SilentServer::~SilentServer() = default;

int SilentServer::port() const { return d_->server.serverPort(); }

namespace {

// Each connection gets its own thread; the lock guards what they share: the session count, the
// file names, the journal and the held sockets. A verb is journalled before it is answered. A
// fault without its own RETR branch sends half the content: 10 bytes become 5. PASV splits the
// port into two bytes, so 40000 is sent as 156,64. The drip sender times its slices from the
// start: at 1000 bytes a second, 300 bytes are due at 0.3 s, so delays do not add up. HUGE must
// equal kHugeSize.
const char *kMisbehavingScript = R"PY(
import socket, sys, threading, time
fault, path, name, rate, journal = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), sys.argv[5]
delay = int(sys.argv[6])
data_ports = sys.argv[7]
data = open(path, 'rb').read()
HUGE = 659554304
SIZED = ('honest', 'cut', 'silent', 'halfsilent', 'drip', 'latesized', 'renameover')
# The files at the root, for the servers that rename: the agenda is there from the start.
files = {name}
sessions = [0]
lock = threading.Lock()
held = []

def unreachable_port():
    # Bound and never listened on, and held so nobody else takes it: a connection is refused.
    s = socket.socket()
    s.bind(('127.0.0.1', 0))
    with lock:
        held.append(s)
    return s.getsockname()[1]

def endless(d, pattern):
    # `rate` bytes a second in ten slices, until the client leaves.
    step = max(1, rate // 10)
    piece = (pattern * (step // len(pattern) + 1))[:step]
    try:
        while True:
            d.sendall(piece)
            time.sleep(0.1)
    except OSError:
        pass

def session(conn):
    with lock:
        sessions[0] += 1
        first = sessions[0] == 1
    f = conn.makefile('rb')
    def say(text):
        conn.sendall((text + '\r\n').encode('latin-1'))
    say('220 pret')
    passive = None
    renaming = None
    def data_conn():
        d, _ = passive.accept()
        return d
    try:
        while True:
            line = f.readline()
            if not line:
                break
            verb, _, arg = line.decode('latin-1').strip().partition(' ')
            verb = verb.upper()
            with lock:
                with open(journal, 'a') as j:
                    j.write(verb + '\n')
            if verb == 'AUTH':
                if fault == 'brokentls' and first:
                    say('234 TLS')
                    conn.recv(4096)
                    conn.sendall(b'ceci n est pas du TLS\r\n' * 8)
                    break
                say('500 pas de TLS')
            elif verb == 'USER':
                say('331 mot de passe')
            elif verb == 'PASS':
                say('230 bienvenue')
            elif verb == 'PWD':
                say('257 "/"')
            elif verb == 'CWD':
                say('250 ok')
            elif verb == 'TYPE':
                say('200 ok')
            elif verb in ('EPSV', 'PASV'):
                if data_ports == 'none' or (verb == 'EPSV' and data_ports == 'epsv'):
                    passive = None
                    port = unreachable_port()
                else:
                    passive = socket.socket()
                    passive.bind(('127.0.0.1', 0))
                    passive.listen(1)
                    port = passive.getsockname()[1]
                if verb == 'EPSV':
                    say('229 Entering Extended Passive Mode (|||%d|)' % port)
                else:
                    say('227 Entering Passive Mode (127,0,0,1,%d,%d)' % (port >> 8, port & 255))
            elif verb == 'SIZE':
                if fault == 'huge':
                    say('213 %d' % HUGE)
                elif fault in SIZED:
                    say('213 %d' % len(data))
                elif fault == 'late':
                    say('502 SIZE non disponible')
                else:
                    say('500 SIZE non pris en charge')
            elif verb in ('RETR', 'STOR', 'LIST') and passive is None:
                say('425 pas de connexion de donnees')
            elif verb == 'RETR':
                say('150 envoi')
                d = data_conn()
                if fault == 'endless':
                    endless(d, b'\0')
                elif fault == 'huge':
                    try:
                        while True:
                            d.sendall(b'\0' * 65536)
                    except OSError:
                        pass
                elif fault in ('honest', 'endlesslist', 'late', 'latesized'):
                    d.sendall(data)
                elif fault == 'silent':
                    time.sleep(3600)
                elif fault == 'drip':
                    # Ten even slices a second: the pace of a slow line, not bursts.
                    step = max(1, rate // 10)
                    start = time.monotonic()
                    sent = 0
                    while sent < len(data):
                        d.sendall(data[sent:sent + step])
                        sent += step
                        pause = start + sent / rate - time.monotonic()
                        if pause > 0:
                            time.sleep(pause)
                else:
                    d.sendall(data[:len(data) // 2])
                    if fault in ('stall', 'halfsilent'):
                        time.sleep(3600)
                d.close()
                if fault in ('late', 'latesized'):
                    # The whole file is there and its connection closed: the answer lags.
                    time.sleep(delay)
                say('226 transfert termine')
            elif verb == 'STOR':
                say('150 reception')
                d = data_conn()
                got = 0
                while True:
                    if fault == 'drip':
                        # Takes `rate` bytes a second, as a slow line would.
                        chunk = d.recv(max(1, rate // 10))
                        time.sleep(0.1)
                    elif fault in ('renameover', 'takesome'):
                        # `rate` bytes a second, read in large gulps as a throttled server does.
                        chunk = d.recv(65536)
                        time.sleep(len(chunk) / rate)
                    else:
                        chunk = d.recv(65536)
                    if not chunk:
                        break
                    got += len(chunk)
                    if fault == 'takesome' and got >= len(data):
                        # Has taken what it could and takes nothing more, nor answers.
                        time.sleep(3600)
                d.close()
                with lock:
                    files.add(arg.lstrip('/'))
                say('226 recu')
            elif verb == 'DELE':
                with lock:
                    files.discard(arg.lstrip('/'))
                say('250 supprime')
            elif verb == 'RNFR':
                renaming = arg.lstrip('/')
                say('350 ok')
            elif verb == 'RNTO':
                target = arg.lstrip('/')
                with lock:
                    if fault == 'renameover' and target in files:
                        # As many Windows-hosted servers: no renaming onto an existing file.
                        say('553 le fichier existe deja')
                        continue
                    files.discard(renaming)
                    files.add(target)
                say('250 ok')
            elif verb == 'LIST':
                say('150 liste')
                d = data_conn()
                d.sendall(('-rw-r--r--   1 owner group %d Jan 01 00:00 %s\r\n' % (len(data), name)).encode('latin-1'))
                if fault == 'endlesslist':
                    endless(d, b'-rw-r--r--   1 owner group 274 Jan 01 00:00 autre.dat\r\n')
                d.close()
                say('226 ok')
            elif verb == 'QUIT':
                say('221 au revoir')
                break
            else:
                say('502 non')
    except OSError:
        pass
    conn.close()

listener = socket.socket()
listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
listener.bind(('127.0.0.1', 0))
listener.listen(8)
print(listener.getsockname()[1], flush=True)
while True:
    c, _ = listener.accept()
    threading.Thread(target=session, args=(c,), daemon=True).start()
)PY";

}  // namespace

// Stores the scenario and nothing more; the content reaches the disk, and the server runs, only
// with start().
MisbehavingFtpServer::MisbehavingFtpServer(Fault fault, const QString &name, const QByteArray &content,
                                           int bytesPerSecond, int replyDelay)
    : fault_(fault), name_(name), content_(content), rate_(bytesPerSecond), replyDelay_(replyDelay) {}

// Verbs from all sessions share one list, in the order they were handled. Since the script closes
// the journal before answering, a command whose reply has reached the client is already here.
QStringList MisbehavingFtpServer::commands() const {
    QFile f(dir_.path() + "/commands.log");
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(f.readAll()).split('\n', Qt::SkipEmptyParts);
}

// Some scenarios sleep for an hour inside a session, so the process is killed instead of being
// left to finish.
MisbehavingFtpServer::~MisbehavingFtpServer() {
    if (process_) {
        process_->kill();
        process_->waitForFinished(10000);
    }
}

// Follows the same port handshake as FtpServer::start(), but the script imports only python's
// standard library, so pyftpdlib is not needed.
bool MisbehavingFtpServer::start(QString *error) {
    // Unlike FtpServer's version this leaves process_ alone; a child already launched lives until
    // the destructor.
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    const QString script = dir_.path() + "/misbehaving.py", data = dir_.path() + "/content";
    QFile s(script), d(data);
    // The content must be written in full, because the script derives both the SIZE answer and the
    // halfway point from the length of this file.
    if (!s.open(QIODevice::WriteOnly) || s.write(kMisbehavingScript) < 0 || !d.open(QIODevice::WriteOnly) ||
        d.write(content_) != content_.size())
        return fail("script du serveur non écrit");
    s.close();
    // The script reads the whole content once at startup, so the bytes must be flushed before the
    // launch.
    d.close();
    // Indexed by the value of Fault, so the order must follow the enum and a new fault needs its
    // entry at the same place. Fault::Drip is 7 and picks "drip"; the script compares these exact
    // words.
    const char *faults[] = {"short",   "stall",       "huge", "honest",    "cut",        "silent",
                            "halfsilent", "drip",     "brokentls", "endless", "endlesslist", "late",
                            "latesized",  "renameover", "takesome"};
    process_ = std::make_unique<QProcess>();
    process_->setStandardErrorFile(dir_.path() + "/server.log");
    // Indexed by DataPorts in the same way. "epsv" spoils the EPSV answer alone and "none" spoils
    // PASV too; the script tests for neither in the case of "usable", so both give a listening
    // port.
    const char *ports[] = {"usable", "epsv", "none"};
    // The rate is raised to at least 1 because the script divides by it when pacing transfers; the
    // default of 0 thus means one byte a second in the paced scenarios.
    process_->start(python3(), {script, faults[int(fault_)], data, name_, QString::number(std::max(1, rate_)),
                                dir_.path() + "/commands.log", QString::number(replyDelay_),
                                ports[int(dataPorts_)]});
    if (!process_->waitForStarted(20000))
        return fail("le serveur ne démarre pas");
    QDeadlineTimer deadline(20000);
    QByteArray line;
    // A child that dies early ends the loop as well; its line then holds no port and the check
    // below reports the failure.
    while (!line.contains('\n') && !deadline.hasExpired() && process_->state() == QProcess::Running) {
        process_->waitForReadyRead(200);
        line += process_->readAllStandardOutput();
    }
    bool ok = false;
    port_ = line.trimmed().toInt(&ok);
    return ok && port_ > 0 ? true : fail("port du serveur inconnu");
}
