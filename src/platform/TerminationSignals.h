#pragma once

#include <QObject>
#include <vector>

class QSocketNotifier;

// The system's requests to end the program (SIGTERM at shutdown, logout or from a service
// manager; SIGHUP when the session goes; SIGINT from a terminal), turned into a Qt signal on
// the thread that created this object, through its event loop: the handler only writes the
// signal's number into a socket pair, which a QSocketNotifier reads. One object per process;
// the handlers it installed are put back when it goes.
class TTerminationSignals : public QObject
{
    Q_OBJECT
public:
    explicit TTerminationSignals(QObject* parent = nullptr);
    ~TTerminationSignals() override;
    TTerminationSignals(const TTerminationSignals&) = delete;
    TTerminationSignals& operator=(const TTerminationSignals&) = delete;

    // False when the socket pair or a handler could not be set up (the signals then end the
    // program as they would without this object).
    bool IsActive() const { return FActive; }

Q_SIGNALS:
    // Delivered once per signal received, with its number.
    void Requested(int signalNumber);

private:
    void ReadPending();

    bool FActive = false;
    QSocketNotifier* FNotifier = nullptr;
    struct Previous;
    std::vector<Previous> FPrevious;
};
