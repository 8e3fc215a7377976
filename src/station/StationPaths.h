#pragma once

#include <QString>

// The program folder with a trailing "/": the folder of the running program, where data/,
// img/ and sound/ lie. Tests that run the windows from another executable set it to the
// folder of the built program.
QString StationProgramDir();
void SetProgramDirForTesting(const QString& dir);

// Every folder and file the station reads or writes, in one place; every folder ends with "/".
// The program's own files lie below StationProgramDir(); the data lies in the save folder that
// Init() makes below the common data folder.
class TStationPaths
{
public:
    // The shipped resources.
    static QString DataPath();
    static QString ImgPath();
    static QString SoundPath();
    static QString MailTemplateFile();

    // Creates the save folder and its backup/ folder where missing (failures surface at the
    // first load or save) and finds the documents folder.
    static TStationPaths Init();

    QString SaveDir() const { return FSaveDir; }
    QString SaveFile() const { return FSaveDir + QStringLiteral("access.dat"); }
    QString AutoBackupDir() const;
    QString LogoImgFile() const { return FSaveDir + QStringLiteral("logo.png"); }
    QString MyDocumentDir() const { return FMyDocumentDir; }

private:
    QString FSaveDir;
    QString FMyDocumentDir;
};
