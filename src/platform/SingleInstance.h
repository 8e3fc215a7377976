#pragma once

#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

// One running copy of the program per data folder. The first copy takes an exclusive lock on
// a file in the data folder and holds it for the whole run (the system drops it when the
// process ends, also in a crash), so copies started from another session, from cron or as
// another account sharing the folder never work on the same data file at once. Where the lock
// cannot be had although the folder can be written, the program does not start; it runs without
// the lock only on a folder nothing can be saved in, or on a file system that offers no locks.
// The first copy also listens on a local socket in a folder only this user can write; a later
// start that finds the lock taken connects to it where it can, asks it to bring its station
// window to the front, and ends.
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
    // starts (or runs unguarded where no lock can exist, see above). False: this copy ends
    // without touching the data, either because another copy holds the lock and has been asked
    // to raise its window where it could be reached, or because the lock file cannot be used
    // (Refusal() tells why).
    bool IsFirstInstance();
    // Why the lock file cannot be used, naming it, in the program's words; empty otherwise.
    QString Refusal() const { return FRefusal; }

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
        Unavailable, // no lock can exist here: the program runs unguarded
        Refused      // a lock could exist but cannot be had: the program must not start
    };

    LockState TakeLock();
    LockState Refuse(const QString& reason);
    void Listen();
    bool AskRunningCopy(const QString& path);
    void onNewConnection();
    void onRequestReadable(QLocalSocket* socket);

    QString FLockPath;
    QString FServerPath;
    QString FRefusal;
    // The socket path in the data folder: a copy without a private runtime folder listens
    // there, so a later start tries it too.
    QString FDataFolderServerPath;
    int FLockFd = -1;
    bool FDecided = false;
    bool FFirst = true;
    QLocalServer* FServer = nullptr;
};
