#pragma once

// Shared pieces of the administrator window's tests: a temporary data home and documents
// folder, a picture folder of the test's own, and the window opened over a recorder with the
// test's body run inside its modal loop.

#include "TestFiles.h"
#include "TestGuards.h"
#include "WidgetGuards.h"
#include "records/ThTimeRecorder.h"

#include <QByteArray>
#include <QColor>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>

class QAbstractItemView;
class QWidget;
class TFormConfig;

namespace AdminTest {

// The user's folders in a temporary folder while it lives (DataFoldersGuard), with the data
// folders and the documents folder made.
class DataHome
{
public:
    DataHome();
    DataHome(const DataHome&) = delete;
    DataHome& operator=(const DataHome&) = delete;

    bool Ok() const { return FFolders.IsValid(); }
    QString Root() const { return FFolders.Root(); }
    QString SaveDir() const;   // .../MIRELO/Tallyport/
    QString LiveFile() const;  // SaveDir() + "access.dat"
    QString BackupDir() const; // SaveDir() + "backup/"
    QString Documents() const; // the documents folder, with "/"
    // The station's paths below this home, as the station would register them.
    TStationAccess StationPaths() const;

private:
    DataFoldersGuard FFolders;
};

// The image buttons load their pictures from a folder of the test's own while it lives;
// each picture is a plain block of a colour chosen per file name.
class PictureFolder
{
public:
    PictureFolder();
    PictureFolder(const PictureFolder&) = delete;
    PictureFolder& operator=(const PictureFolder&) = delete;

    // Writes <baseName><ending> as a w × h picture of colour.
    void Add(const QString& fileName, const QColor& colour, int w = 120, int h = 36);
    QString Path() const { return FTmp.path() + QLatin1Char('/'); }

private:
    QTemporaryDir FTmp;
    ImageFolderGuard FImages;
};

// A recorder with the given default templates and its mail clients, and nothing else.
std::unique_ptr<TThTimeRecorder> NewRecorder(const QString& subject = QStringLiteral("subject"),
                                             const QString& content = QStringLiteral("body"));
// Adds a user to the recorder (group 0).
void AddUser(TThTimeRecorder& recorder, const QString& id, const QString& name,
             const QString& mail = QString());

// Opens the window over recorder, runs body inside its modal loop and closes it again.
void RunInAdminWindow(TFormConfig& form, TThTimeRecorder& recorder, const std::function<void()>& body);

// Puts the focus on list's second row (in its second column when it has more than one, where a
// move by cell has a cell on either side), presses key with modifiers there and gives the widget
// that has the focus after it.
QWidget* FocusAfterKey(QAbstractItemView& list, Qt::Key key, Qt::KeyboardModifiers modifiers = {});

// Tab and Shift+Tab take the focus out of list and leave its current cell; Down moves a row
// inside it. list needs three rows or more.
void ExpectTabLeavesAndArrowsMove(QAbstractItemView& list);

} // namespace AdminTest
