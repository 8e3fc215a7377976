/*
 * Keeps a timer's enabled flag apart from its QTimer, which is parented and delivers ticks in the
 * parent's context; with manual ticks only the flag changes.
 */
#include "station/StationTimer.h"

#include <QObject>
#include <QTimer>

namespace {
bool g_manualTicks = false;
}

TStationTimer::TStationTimer(QObject* parent, int intervalMs, std::function<void()> onTimer)
    : FTimer(new QTimer(parent))
{
    FTimer->setInterval(intervalMs);
    QObject::connect(FTimer, &QTimer::timeout, parent, [onTimer = std::move(onTimer)] { onTimer(); });
}

void TStationTimer::SetEnabled(bool enabled)
{
    FEnabled = enabled;
    if (enabled && !g_manualTicks) {
        // Skipping start() on a running timer keeps its countdown, since start() would restart it.
        if (!FTimer->isActive())
            FTimer->start();
    } else {
        FTimer->stop();
    }
}

int TStationTimer::Interval() const
{
    return FTimer->interval();
}

void TStationTimer::SetManualTicks(bool manual)
{
    g_manualTicks = manual;
}

bool TStationTimer::ManualTicks()
{
    return g_manualTicks;
}
