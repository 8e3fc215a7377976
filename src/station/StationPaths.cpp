#include "station/StationPaths.h"

#include "platform/AppPaths.h"
#include "records/UnitCommonProcess.h"

namespace {
QString g_programDirOverride;
}

QString StationProgramDir()
{
    return g_programDirOverride.isEmpty() ? ProgramDir() : IncludeTrailingPathDelimiter(g_programDirOverride);
}

void SetProgramDirForTesting(const QString& dir)
{
    g_programDirOverride = dir;
}
