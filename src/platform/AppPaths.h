#pragma once

#include <QString>

// Folders of the program and its data. Every folder path ends with "/".

// The folder of the running program file (data/, img/ and sound/ lie beside it).
QString ProgramDir();
// The per-user application data folder: $XDG_DATA_HOME, or ~/.local/share.
QString CommonAppDataDir();
// The user's documents folder.
QString MyDocumentsDir();

// The folder of the daily backups inside the save folder saveDir.
QString AutoBackupDirIn(const QString& saveDir);

// Creates the data folders when missing: CommonAppDataDir() + "MIRELO/", its "Tallyport/"
// and that folder's "backup/" (the last two readable by the user alone, since the data file
// holds mail passwords). Failures are not reported here; loading and saving then fail in
// their own way. Returns the save folder, CommonAppDataDir() + "MIRELO/Tallyport/".
QString InitSaveDirs();

// Opens a web page (the manual, the FAQ) in the user's browser; like the shell's "open", a
// failure is not reported.
void OpenUrl(const QString& url);
