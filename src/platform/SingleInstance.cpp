#include "platform/SingleInstance.h"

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
bool isPrivateFolder(const QString& path)
{
    struct stat st;
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

QString withoutTrailingSlash(const QString& path)
{
    QString p = QDir::cleanPath(path);
    return p == QStringLiteral("/") ? QString() : p;
}

// Copies on different data folders each run, so their sockets must not share a name.
QString dataFolderKey(const QString& dataDir)
{
    QString canonical = QFileInfo(dataDir).canonicalFilePath();
    if (canonical.isEmpty())
        canonical = QFileInfo(dataDir).absoluteFilePath();
    return QString::fromLatin1(
        QCryptographicHash::hash(QFile::encodeName(canonical), QCryptographicHash::Sha256).toHex().left(16));
}

} // namespace

SingleInstanceGuard::SingleInstanceGuard(const QString& dataDir, const QString& name, QObject* parent)
    : QObject(parent)
{
    const QString dataFolder = withoutTrailingSlash(dataDir);
    if (dataFolder.isEmpty())
        return; // nothing to guard: the program runs unguarded
    FLockPath = dataFolder + QLatin1Char('/') + name + QStringLiteral(".lock");
    const QString socketName = QLatin1Char('/') + name + QLatin1Char('-') + QString::number(::getuid()) +
                               QLatin1Char('-') + dataFolderKey(dataFolder);
    if (isPrivateFolder(dataFolder))
        FDataFolderServerPath = dataFolder + socketName;
    // The system's temporary folder is never used: anyone can make folders and sockets there.
    const QString runtime = withoutTrailingSlash(qEnvironmentVariable("XDG_RUNTIME_DIR"));
    FServerPath = isPrivateFolder(runtime) ? runtime + socketName : FDataFolderServerPath;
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
    if (FLockPath.isEmpty() || !isPrivateFolder(QFileInfo(FLockPath).path())) {
        qCWarning(lcTallyport) << "Single-instance guard: the data folder is missing or others can write it;"
                               << "running unguarded:" << QFileInfo(FLockPath).path();
        return LockState::Unavailable;
    }
    // Not inherited by programs the station starts: the lock goes with this process alone.
    const int fd = ::open(QFile::encodeName(FLockPath).constData(),
                          O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
    if (fd < 0) {
        qCWarning(lcTallyport) << "Single-instance guard: cannot open" << FLockPath << ":"
                               << std::strerror(errno) << "; running unguarded";
        return LockState::Unavailable;
    }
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
    qCWarning(lcTallyport) << "Single-instance guard: cannot lock" << FLockPath << ":" << std::strerror(error)
                           << "; running unguarded";
    return LockState::Unavailable;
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
