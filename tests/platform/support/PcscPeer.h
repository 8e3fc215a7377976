#pragma once

#include "TestGuards.h"

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>

// A real PC/SC stack for tests: pcscd with the vsmartcard reader driver (vpcd) and a virtual
// FeliCa card (tests/peers/felica_card.py). Everything listens on loopback only.
//
// pcscd always puts its socket in /run/pcscd, and vpcd listens on every address. Where the
// test may create namespaces (root with CAP_SYS_ADMIN), pcscd runs in a mount and network
// namespace of its own: /run there is a temporary folder (the socket is reached through
// PCSCLITE_CSOCK_NAME) and the network holds loopback alone, so a system pcscd is neither used
// nor disturbed and several peers may run at once. Elsewhere (a container without
// CAP_SYS_ADMIN) pcscd runs in the machine's namespaces with a preloaded library that keeps
// vpcd on 127.0.0.1; /run/pcscd is then shared, so no other pcscd may run (tests using the
// peer hold the CTest resource lock "pcscd"), and Start() says so when one does.
class PcscPeer
{
public:
    // Chooses the way to run pcscd and points this process's PC/SC client at its socket.
    // pcsc-lite reads PCSCLITE_CSOCK_NAME once per process: construct the peer before the
    // first PC/SC call.
    PcscPeer();
    ~PcscPeer();
    PcscPeer(const PcscPeer&) = delete;
    PcscPeer& operator=(const PcscPeer&) = delete;

    QString SocketPath() const { return m_socketPath; }
    bool InOwnNamespaces() const { return m_ownNamespaces; }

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
    bool writeReaderConf(QString* error);
    void stopProcess(std::unique_ptr<QProcess>& process, QString* log);

    QTemporaryDir m_dir;
    bool m_ownNamespaces = false;
    QString m_socketPath;
    int m_vpcdPort = 35963;
    std::unique_ptr<QProcess> m_daemon;
    std::unique_ptr<QProcess> m_card;
    QString m_daemonLog;
    QString m_cardLog;
    EnvGuard m_socketEnv{"PCSCLITE_CSOCK_NAME"};
};
