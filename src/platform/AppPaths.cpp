#include "platform/AppPaths.h"

#include "records/FileAccess.h"
#include "records/UnitCommonProcess.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDevice>
#include <QStandardPaths>
#include <QUrl>
#include <optional>

namespace {

constexpr QFileDevice::Permissions kUserOnly =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

void createOneLevel(const QString& path, std::optional<QFileDevice::Permissions> permissions = std::nullopt)
{
    QDir dir;
    if (dir.exists(path))
        return;
    if (permissions)
        dir.mkdir(path, *permissions);
    else
        dir.mkdir(path);
}

} // namespace

QString ProgramDir()
{
    return IncludeTrailingPathDelimiter(QCoreApplication::applicationDirPath());
}

QString CommonAppDataDir()
{
    return IncludeTrailingPathDelimiter(
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
}

QString MyDocumentsDir()
{
    return IncludeTrailingPathDelimiter(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

QString AutoBackupDirIn(const QString& saveDir)
{
    return saveDir + QStringLiteral("backup/");
}

QString InitSaveDirs()
{
    const QString common = CommonAppDataDir();
    // Unlike the system folder of other platforms, the XDG data folder of a fresh account may
    // not exist yet; without it no data file could ever be saved.
    if (!QDir().exists(common))
        QDir().mkpath(common);

    const QString mirelo = common + QStringLiteral("MIRELO/");
    createOneLevel(mirelo);
    const QString saveDir = mirelo + QStringLiteral("Tallyport/");
    createOneLevel(saveDir, kUserOnly);
    // The daily backup runs before every stamp's save; with the folder in place that save is
    // never lost to a missing folder. In a data folder a group shares, the group may write it.
    MakeFolderForData(AutoBackupDirIn(saveDir));
    return saveDir;
}

void OpenUrl(const QString& url)
{
    QDesktopServices::openUrl(QUrl(url));
}
