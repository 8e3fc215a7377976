#pragma once

#include <QString>
#include <functional>

class QWidget;

// What the windows below the station in the layers (the administrator window, its dialogs, the
// output windows) need of the station: its window, its paths, whether a card reader was found
// at start-up and its two sounds. The station registers them once it is created; until then
// every path is empty, there is no station window, no reader and no sound.
// Every folder path ends with "/".
struct TStationAccess
{
    std::function<QWidget*()> MainForm = [] { return static_cast<QWidget*>(nullptr); };
    std::function<QString()> GetSaveDirPath = [] { return QString(); };
    std::function<QString()> GetSaveFilePath = [] { return QString(); };
    std::function<QString()> GetAutoBackupDir = [] { return QString(); };
    std::function<QString()> GetLogoImgFilePath = [] { return QString(); };
    std::function<QString()> GetMyDocumentPath = [] { return QString(); };
    std::function<QString()> GetPathImgPath = [] { return QString(); };
    std::function<QString()> GetPathDataPath = [] { return QString(); };
    // The station's flag that a card reader is usable (its FInstalledFelicaPort).
    std::function<bool()> InstalledFelicaPort = [] { return false; };
    // Plays the station's success (true) or failure (false) sound.
    std::function<void(bool success)> PlayStampSound = [](bool) {};
};

const TStationAccess& StationAccess();
// Replaces what the station registered and returns it; a default-constructed one unregisters
// the station.
TStationAccess SetStationAccess(TStationAccess access);
