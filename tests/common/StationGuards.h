#pragma once

// Guards for the seams of the station layer (see TestGuards.h for the rules they follow).

#include "station/FormMain.h"
#include "station/StationPaths.h"
#include "station/StationTimer.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The station's sounds are recorded instead of played; played again when the guard goes.
class SoundGuard
{
public:
    SoundGuard()
    {
        TFormMain::SetPlaySoundHandler([this](const QByteArray& wav) { FPlayed.append(wav); });
    }
    ~SoundGuard() { TFormMain::SetPlaySoundHandler({}); }
    SoundGuard(const SoundGuard&) = delete;
    SoundGuard& operator=(const SoundGuard&) = delete;

    // The sound data handed to the output, oldest first.
    const QList<QByteArray>& Played() const { return FPlayed; }
    void Clear() { FPlayed.clear(); }

private:
    QList<QByteArray> FPlayed;
};

// The station's timers never tick by themselves: the test calls their handlers. Taken into
// account when the station is created, so the guard is made before it.
class ManualTicksGuard
{
public:
    ManualTicksGuard() { TStationTimer::SetManualTicks(true); }
    ~ManualTicksGuard() { TStationTimer::SetManualTicks(false); }
    ManualTicksGuard(const ManualTicksGuard&) = delete;
    ManualTicksGuard& operator=(const ManualTicksGuard&) = delete;
};

// The folder the station takes for its program folder (img/, sound/, data/ below it), with a
// trailing "/"; by default the one the build lays the resources in. The running program's
// own folder again when the guard goes.
class ProgramDirGuard
{
public:
    ProgramDirGuard() : ProgramDirGuard(BuildProgramDir()) {}
    explicit ProgramDirGuard(const QString& dir) { Set(dir); }
    ~ProgramDirGuard() { SetProgramDirForTesting(QString()); }
    ProgramDirGuard(const ProgramDirGuard&) = delete;
    ProgramDirGuard& operator=(const ProgramDirGuard&) = delete;

    void Set(const QString& dir) { SetProgramDirForTesting(dir); }

    static QString BuildProgramDir() { return QStringLiteral(TALLYPORT_BINARY_DIR "/bin/"); }
};
