/*
 * Resolves the station's files and folders. The program folder is ProgramDir() unless a test
 * override is set. The shipped data, image and sound folders and the mail template lie below that
 * folder, and Init() sets the save and documents folders once at start-up.
 */
#include "station/StationPaths.h"

#include "platform/AppPaths.h"
#include "records/UnitCommonProcess.h"

namespace {
QString g_programDirOverride;
}

QString StationProgramDir()
{
    // An empty override means none. A set override gets a trailing delimiter here, so callers can
    // append "data/" directly.
    return g_programDirOverride.isEmpty() ? ProgramDir() : IncludeTrailingPathDelimiter(g_programDirOverride);
}

void SetProgramDirForTesting(const QString& dir)
{
    g_programDirOverride = dir;
}

QString TStationPaths::DataPath()
{
    return StationProgramDir() + QStringLiteral("data/");
}

QString TStationPaths::ImgPath()
{
    return StationProgramDir() + QStringLiteral("img/");
}

QString TStationPaths::SoundPath()
{
    return StationProgramDir() + QStringLiteral("sound/");
}

QString TStationPaths::MailTemplateFile()
{
    return DataPath() + QStringLiteral("mail.dat");
}

QString TStationPaths::AutoBackupDir() const
{
    return AutoBackupDirIn(FSaveDir);
}

TStationPaths TStationPaths::Init()
{
    TStationPaths paths;
    paths.FMyDocumentDir = MyDocumentsDir();
    // Creates MIRELO/Tallyport/ and its backup/ folder below the common data folder, so a
    // stamp's daily backup finds its folder.
    paths.FSaveDir = InitSaveDirs();
    return paths;
}
