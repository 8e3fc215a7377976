#pragma once

#include <QString>

// The program folder with a trailing "/": the folder of the running program, where data/,
// img/ and sound/ lie. Tests that run the windows from another executable set it to the
// folder of the built program.
QString StationProgramDir();
void SetProgramDirForTesting(const QString& dir);
