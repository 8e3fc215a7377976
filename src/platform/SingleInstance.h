#pragma once

#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

// One running copy of the program per user. The first copy listens on a local socket named
// after the guard in the user's runtime folder; a later start connects to it, asks it to bring
// its station window to the front, and is told to end.
class SingleInstanceGuard : public QObject
{
    Q_OBJECT
public:
    explicit SingleInstanceGuard(const QString& name = QStringLiteral("MIRELO_TALLYPORT"),
                                 QObject* parent = nullptr);
    ~SingleInstanceGuard() override;

    // True: this is the first copy and it now listens for later starts (also when listening
    // failed; the program then runs unguarded, as it would without the guard). False: another
    // copy runs and has been asked to raise its window; this copy should end.
    bool IsFirstInstance();

    // The socket's path: "<runtime folder>/<name>-<uid>".
    QString ServerPath() const { return FServerPath; }

Q_SIGNALS:
    // In the first copy: a later start asked for the station window to come to the front
    // (and to be restored when minimised).
    void raiseRequested();

private:
    void onNewConnection();
    void onRequestReadable(QLocalSocket* socket);
    bool askRunningCopy();

    QString FServerPath;
    QLocalServer* FServer = nullptr;
};
