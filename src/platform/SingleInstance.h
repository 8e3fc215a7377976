#pragma once

#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

// One running copy of the program per data folder. The first copy takes an exclusive lock on
// a file in the data folder and holds it for the whole run (the system drops it when the
// process ends, also in a crash), so copies started from another session, from cron or as
// another user's `sudo -u` never work on the same data file at once. The first copy also
// listens on a local socket in a folder only this user can write; a later start that finds
// the lock taken connects to it where it can, asks it to bring its station window to the
// front, and ends.
class SingleInstanceGuard : public QObject
{
    Q_OBJECT
public:
    // dataDir: the folder of the data file this copy is about to read.
    explicit SingleInstanceGuard(const QString& dataDir,
                                 const QString& name = QStringLiteral("MIRELO_TALLYPORT"),
                                 QObject* parent = nullptr);
    ~SingleInstanceGuard() override;

    // True: this is the first copy; it holds the data folder's lock and listens for later
    // starts (when the lock or the socket cannot be had, the program runs unguarded, as it
    // would without the guard). False: another copy holds the lock and has been asked to raise
    // its window where it could be reached; this copy should end without touching the data.
    bool IsFirstInstance();

    // The lock file: "<data folder>/<name>.lock".
    QString LockPath() const { return FLockPath; }
    // The socket's path: "<folder>/<name>-<uid>-<key of the data folder>", the folder being
    // $XDG_RUNTIME_DIR when it is private to this user, else the data folder when that is;
    // empty when neither is.
    QString ServerPath() const { return FServerPath; }

Q_SIGNALS:
    // In the first copy: a later start asked for the station window to come to the front
    // (and to be restored when minimised).
    void raiseRequested();

private:
    enum class LockState
    {
        Taken,
        HeldElsewhere,
        Unavailable
    };

    LockState TakeLock();
    void Listen();
    bool AskRunningCopy(const QString& path);
    void onNewConnection();
    void onRequestReadable(QLocalSocket* socket);

    QString FLockPath;
    QString FServerPath;
    // The socket path in the data folder: a copy without a private runtime folder listens
    // there, so a later start tries it too.
    QString FDataFolderServerPath;
    int FLockFd = -1;
    bool FDecided = false;
    bool FFirst = true;
    QLocalServer* FServer = nullptr;
};
