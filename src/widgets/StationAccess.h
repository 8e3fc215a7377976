#pragma once

#include <QString>
#include <functional>

class QWidget;

// What the windows below the station in the layers (the administrator window, its dialogs, the
// output windows) need of the station: its window and its paths. The station registers them
// once it is created; until then every path is empty and there is no station window.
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
};

const TStationAccess& StationAccess();
// Replaces what the station registered; a default-constructed one unregisters it.
void SetStationAccess(TStationAccess access);
