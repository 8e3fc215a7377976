#include "StationPaths.h"

#include "AppPaths.h"

namespace {
QString g_programDirOverride;
}

QString StationProgramDir()
{
    QString dir = g_programDirOverride.isEmpty() ? ProgramDir() : g_programDirOverride;
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

void SetProgramDirForTesting(const QString& dir)
{
    g_programDirOverride = dir;
}
