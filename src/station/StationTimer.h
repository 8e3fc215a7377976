#pragma once

#include <functional>

class QObject;
class QTimer;

// One of the station's timers. Whether it is switched on is state the station reads (the
// reader timer doubles as the idle flag), so it is kept apart from the QTimer that delivers
// the ticks; with ticks driven by hand (tests) the flag still follows every switch.
class TStationTimer
{
public:
    TStationTimer(QObject* parent, int intervalMs, std::function<void()> onTimer);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool enabled);
    int Interval() const;

    // When set before the station is created, the timers never tick by themselves; tests call
    // the tick handlers and set the clock.
    static void SetManualTicks(bool manual);
    static bool ManualTicks();

private:
    QTimer* FTimer;
    bool FEnabled = false;
};
