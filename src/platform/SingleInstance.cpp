#include "platform/SingleInstance.h"

#include "records/Trace.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <unistd.h>

namespace {

const QByteArray kRaiseRequest = QByteArrayLiteral("RAISE\n");
// Bounds for talking to the running copy: it answers from its event loop, which the station
// never blocks for long.
constexpr int kConnectTimeoutMs = 1000;
constexpr int kWriteTimeoutMs = 1000;
constexpr int kLockTimeoutMs = 3000;

QString runtimeFolder()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return dir;
}

} // namespace

SingleInstanceGuard::SingleInstanceGuard(const QString& name, QObject* parent)
    : QObject(parent),
      FServerPath(runtimeFolder() + QLatin1Char('/') + name + QLatin1Char('-') + QString::number(::getuid()))
{
}

SingleInstanceGuard::~SingleInstanceGuard()
{
    if (FServer)
        FServer->close(); // removes the socket file, so the next start runs as first copy
}

bool SingleInstanceGuard::askRunningCopy()
{
    QLocalSocket socket;
    socket.connectToServer(FServerPath);
    if (!socket.waitForConnected(kConnectTimeoutMs))
        return false;
    socket.write(kRaiseRequest);
    socket.waitForBytesWritten(kWriteTimeoutMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(kWriteTimeoutMs);
    return true;
}

bool SingleInstanceGuard::IsFirstInstance()
{
    if (FServer)
        return true;

    // Two copies starting at the same moment must not both decide they are first: the check
    // and the listening happen under a lock file (a lock left by a crashed copy is taken over).
    QLockFile lock(FServerPath + QStringLiteral(".lock"));
    lock.setStaleLockTime(0);
    // Without the lock (a copy hanging while it holds it) the check still runs, only unguarded.
    lock.tryLock(kLockTimeoutMs);

    if (askRunningCopy())
        return false;

    // Nobody answered: a socket file still there was left by a copy that crashed.
    QLocalServer::removeServer(FServerPath);
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(FServerPath)) {
        qCDebug(lcTallyport) << "Single-instance guard: cannot listen on" << FServerPath << ":"
                             << server->errorString();
        delete server;
        return true;
    }
    FServer = server;
    connect(FServer, &QLocalServer::newConnection, this, &SingleInstanceGuard::onNewConnection);
    return true; // the lock file goes with `lock`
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
