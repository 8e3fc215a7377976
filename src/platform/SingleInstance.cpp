#include "platform/SingleInstance.h"

#include "records/SystemReason.h"
#include "records/Trace.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray kRaiseRequest = QByteArrayLiteral("RAISE\n");
// Bounds for talking to the running copy: it answers from its event loop, which the station
// never blocks for long.
constexpr int kConnectTimeoutMs = 1000;
constexpr int kWriteTimeoutMs = 1000;

// A folder this user owns and no one else can write: nobody else can plant a socket or a lock
// file in it, nor take one away.
bool IsPrivateFolder(const QString& path)
{
    struct stat st;
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

QString WithoutTrailingSlash(const QString& path)
{
    QString p = QDir::cleanPath(path);
    return p == QStringLiteral("/") ? QString() : p;
}

// Copies on different data folders each run, so their sockets must not share a name.
QString DataFolderKey(const QString& dataDir)
{
    QString canonical = QFileInfo(dataDir).canonicalFilePath();
    if (canonical.isEmpty())
        canonical = QFileInfo(dataDir).absoluteFilePath();
    return QString::fromLatin1(
        QCryptographicHash::hash(QFile::encodeName(canonical), QCryptographicHash::Sha256).toHex().left(16));
}

// Why the lock file cannot be opened, with the two things that can stand at its name worded as
// such; err 0: something else that is no regular file (a pipe, a device).
QString LockReasonText(int err)
{
    switch (err) {
    case 0:
        return QStringLiteral("通常のファイルではありません");
    case EISDIR:
        return QStringLiteral("ファイルではなくフォルダーです");
    case ELOOP:
        return QStringLiteral("シンボリックリンクです");
    default:
        return SystemReasonText(err);
    }
}

} // namespace

SingleInstanceGuard::SingleInstanceGuard(const QString& dataDir, const QString& name, QObject* parent)
    : QObject(parent)
{
    const QString dataFolder = WithoutTrailingSlash(dataDir);
    if (dataFolder.isEmpty())
        return; // nothing to guard: the program runs unguarded
    FLockPath = dataFolder + QLatin1Char('/') + name + QStringLiteral(".lock");
    const QString socketName = QLatin1Char('/') + name + QLatin1Char('-') + QString::number(::getuid()) +
                               QLatin1Char('-') + DataFolderKey(dataFolder);
    if (IsPrivateFolder(dataFolder))
        FDataFolderServerPath = dataFolder + socketName;
    // The system's temporary folder is never used: anyone can make folders and sockets there.
    const QString runtime = WithoutTrailingSlash(qEnvironmentVariable("XDG_RUNTIME_DIR"));
    FServerPath = IsPrivateFolder(runtime) ? runtime + socketName : FDataFolderServerPath;
}

SingleInstanceGuard::~SingleInstanceGuard()
{
    if (FServer)
        FServer->close(); // removes the socket file
    if (FLockFd >= 0)
        ::close(FLockFd); // frees the data folder for the next start
}

SingleInstanceGuard::LockState SingleInstanceGuard::TakeLock()
{
    if (FLockPath.isEmpty()) {
        qCWarning(lcTallyport) << "Single-instance guard: no data folder; running unguarded";
        return LockState::Unavailable;
    }
    const QByteArray path = QFile::encodeName(FLockPath);
    const QString folder = QFileInfo(FLockPath).path();
    // Never through a link, and without blocking on a pipe planted at the name; not inherited by
    // programs the station starts, so the lock goes with this process alone.
    constexpr int kFlags = O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK;
    int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | kFlags, 0644);
    if (fd >= 0) {
        // The lock holds nothing secret: whoever may use the folder (a group, root) must be able
        // to open it to take the same lock, whatever the umask.
        ::fchmod(fd, 0644);
    } else if (errno == EEXIST) {
        fd = ::open(path.constData(), O_RDWR | kFlags);
        // Another account's lock file, or one on a read-only mount: flock needs no write access.
        if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS))
            fd = ::open(path.constData(), O_RDONLY | kFlags);
    }
    if (fd < 0) {
        const int error = errno;
        const bool noAccess = error == EACCES || error == EPERM || error == EROFS || error == ENOENT;
        if (noAccess && ::access(QFile::encodeName(folder).constData(), W_OK) != 0) {
            // Nothing can be saved in this folder either, so no copy can harm another's data.
            qCWarning(lcTallyport) << "Single-instance guard: the data folder cannot be written:" << folder
                                   << "; running unguarded";
            return LockState::Unavailable;
        }
        return Refuse(LockReasonText(error));
    }

    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int error = S_ISDIR(st.st_mode) ? EISDIR : 0;
        ::close(fd);
        return Refuse(LockReasonText(error));
    }
    // A lock file an earlier version made readable by its owner alone keeps the group out.
    if (st.st_uid == ::geteuid() && (st.st_mode & 0044) != 0044)
        ::fchmod(fd, (st.st_mode & 07777) | 0044);

    int rc;
    do
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc == 0) {
        FLockFd = fd;
        return LockState::Taken;
    }
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK)
        return LockState::HeldElsewhere;
    if (error == ENOLCK || error == ENOSYS || error == EOPNOTSUPP) {
        // Some network homes offer no locks at all; refusing would leave the program unusable.
        qCWarning(lcTallyport) << "Single-instance guard: the file system offers no locks for" << FLockPath
                               << ":" << std::strerror(error) << "; running unguarded";
        return LockState::Unavailable;
    }
    return Refuse(LockReasonText(error));
}

SingleInstanceGuard::LockState SingleInstanceGuard::Refuse(const QString& reason)
{
    qCWarning(lcTallyport).noquote()
        << QStringLiteral("Single-instance guard: cannot use the lock file %1: %2").arg(FLockPath, reason);
    FRefusal = QStringLiteral("ロックファイル %1 を使用できません: %2").arg(FLockPath, reason);
    return LockState::Refused;
}

bool SingleInstanceGuard::AskRunningCopy(const QString& path)
{
    if (path.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(kConnectTimeoutMs))
        return false;
    socket.write(kRaiseRequest);
    socket.waitForBytesWritten(kWriteTimeoutMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(kWriteTimeoutMs);
    return true;
}

void SingleInstanceGuard::Listen()
{
    if (FServerPath.isEmpty()) {
        qCDebug(lcTallyport) << "Single-instance guard: no private folder for the socket;"
                             << "later starts end without raising this copy";
        return;
    }
    // This copy holds the data folder's lock, and the folder is ours alone: a socket file
    // still there was left by a copy of this data folder that crashed.
    QLocalServer::removeServer(FServerPath);
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(FServerPath)) {
        qCDebug(lcTallyport) << "Single-instance guard: cannot listen on" << FServerPath << ":"
                             << server->errorString();
        delete server;
        return;
    }
    FServer = server;
    connect(FServer, &QLocalServer::newConnection, this, &SingleInstanceGuard::onNewConnection);
}

bool SingleInstanceGuard::IsFirstInstance()
{
    if (FDecided)
        return FFirst;
    FDecided = true;

    switch (TakeLock()) {
    case LockState::Taken:
        Listen();
        FFirst = true;
        break;
    case LockState::HeldElsewhere:
        // The running copy may have been started without a private runtime folder, or with
        // another one; then it listens in the data folder, or nowhere this copy can reach.
        if (!AskRunningCopy(FServerPath) && FDataFolderServerPath != FServerPath)
            AskRunningCopy(FDataFolderServerPath);
        qCDebug(lcTallyport)
            << "Single-instance guard: another copy runs on this data folder; this start ends";
        FFirst = false;
        break;
    case LockState::Unavailable:
        FFirst = true;
        break;
    case LockState::Refused:
        FFirst = false;
        break;
    }
    return FFirst;
}

void SingleInstanceGuard::onNewConnection()
{
    while (QLocalSocket* socket = FServer->nextPendingConnection()) {
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onRequestReadable(socket); });
        // A later copy writes its request and goes at once; what it wrote is still read.
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            if (socket->bytesAvailable() > 0)
                onRequestReadable(socket);
            socket->deleteLater();
        });
        if (socket->bytesAvailable() > 0)
            onRequestReadable(socket);
    }
}

void SingleInstanceGuard::onRequestReadable(QLocalSocket* socket)
{
    if (!socket->canReadLine()) {
        // A well-behaved later copy sends one short line; anything longer is not ours.
        if (socket->bytesAvailable() > kRaiseRequest.size())
            socket->abort();
        return;
    }
    const QByteArray line = socket->readLine(kRaiseRequest.size() + 1);
    if (line == kRaiseRequest)
        Q_EMIT raiseRequested();
    socket->disconnectFromServer();
}
