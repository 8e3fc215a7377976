#pragma once

// The stamp-record page as the program has it: the administrator window, the stamp-record
// dialog and the output-type question created once, the recorder shown in the window, today
// fixed at 2026-12-14 12:00, the user's folders in a temporary folder and the drawn pictures.
// Message boxes and file dialogs are answered by the test's DialogGuard.

#include "TestGuards.h"
#include "WidgetGuards.h"
#include "WidgetTestTools.h"
#include "admin/FormConfig.h"
#include "admin/FormEditWorkTimeData.h"
#include "admin/TabSheetWorkTime.h"
#include "output/FormSelectOutputType.h"
#include "records/ThTimeRecorder.h"
#include "widgets/MessageDialogs.h"

#include <QStringList>
#include <functional>
#include <memory>

namespace WorkTimePage {

TDateTime At(int month, int day, int hour, int minute);

// The station's paths as the program has them (the documents folder below the test's home).
TStationAccess StationPaths();

class TWindows
{
public:
    TWindows();
    ~TWindows();
    TWindows(const TWindows&) = delete;
    TWindows& operator=(const TWindows&) = delete;

    DataFoldersGuard Folders;
    ClockGuard Clock{QDateTime(QDate(2026, 12, 14), QTime(12, 0))};
    ImageFolderGuard Images{QStringLiteral(TALLYPORT_BINARY_DIR "/bin/img/")};
    StationAccessGuard Station{StationPaths()};
    TFormConfig* Config = nullptr;
    TFormEditWorkTimeData* Edit = nullptr;
    TFormSelectOutputType* Select = nullptr;
};

// Adds a group, a user or a stored record to the recorder (records appended in the order given).
void AddGroup(TThTimeRecorder& recorder, int id, const QString& name);
TThUserInfo& AddUser(TThTimeRecorder& recorder, const QString& id, const QString& name, int group,
                     const QString& mail1 = QString(), const QString& mail2 = QString());
TThWorkTimeInfo& AddRecord(TThTimeRecorder& recorder, const QString& userID, TDateTime entry, TDateTime exit,
                           const QString& etc = QString());

// Opens the administrator window on recorder; act runs inside its modal loop with the
// stamp-record page, then the window closes.
void InWindow(TWindows& windows, TThTimeRecorder& recorder,
              const std::function<void(TTabSheetWorkTime&)>& act);

// Runs act inside the next modal dialog's loop (scheduled now, run once the dialog shows); a
// dialog act leaves open is cancelled.
void WhenDialogOpens(const std::function<void()>& act);

// "ID yyyy/mm/dd hh:nn" of every listed record, in list order.
QStringList Listed(TFormConfig& config);
// The user IDs of the listed records, in list order.
QStringList ListedIds(TFormConfig& config);

// Selects the given rows of the list (replacing the selection).
void SelectRows(TTabSheetWorkTime& page, const QList<int>& rows);

} // namespace WorkTimePage
