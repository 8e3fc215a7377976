#include "StationPaths.h"

#include "AppPaths.h"
#include "UnitCommonProcess.h"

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
