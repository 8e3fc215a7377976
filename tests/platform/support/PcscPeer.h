#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// A real PC/SC stack for tests: pcscd with the vsmartcard reader driver (vpcd) and a virtual
// FeliCa card (tests/peers/felica_card.py).
//
// pcscd always puts its socket in /run/pcscd and vpcd listens on every address, so the daemon
// runs in its own mount and network namespaces: /run is a temporary folder there (the socket
// is reached through PCSCLITE_CSOCK_NAME) and the network holds loopback alone. A system pcscd
// is neither disturbed nor used, and several tests may run at once. Creating namespaces needs
// root (CAP_SYS_ADMIN); without it Start() fails with the reason.
class PcscPeer
{
public:
    // Points this process's PC/SC client at the private daemon's socket. pcsc-lite reads
    // PCSCLITE_CSOCK_NAME once per process, so construct the peer before the first PC/SC call.
    PcscPeer();
    ~PcscPeer();
    PcscPeer(const PcscPeer&) = delete;
    PcscPeer& operator=(const PcscPeer&) = delete;

    QString SocketPath() const;

    // Starts pcscd and waits (bounded) until its socket exists.
    bool StartDaemon(QString* error);
    void StopDaemon();
    bool DaemonRunning() const;

    // Lays a card with this IDm (16 hex digits) on the reader: starts the card script and
    // waits (bounded) until it is connected to the reader driver.
    bool InsertCard(const QString& idm, QString* error);
    // Takes the card away: stops the card script.
    void RemoveCard();

    // What pcscd and the card script printed, for failure messages.
    QString Log() const;

private:
    void stopProcess(std::unique_ptr<QProcess>& process, QString* log);

    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_daemon;
    std::unique_ptr<QProcess> m_card;
    QString m_daemonLog;
    QString m_cardLog;
};
