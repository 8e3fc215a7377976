/*
 * Helpers for the stamp-record page's tests. TWindows holds the folder, clock, image and station
 * guards and creates the three windows after them. AddGroup, AddUser and AddRecord fill a recorder
 * and, where they return something, return the object now held by its manager. InWindow and
 * WhenDialogOpens queue work with zero-delay timers before a modal loop starts, so the work runs
 * inside that loop and then closes the window or dialog. Listed and ListedIds read the window's
 * preview list, not the recorder.
 */
#include "WorkTimePageFixture.h"

#include "platform/AppPaths.h"
#include "records/UnitCommonProcess.h"
#include "widgets/ImageButton.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QItemSelectionModel>
#include <QTableView>
#include <QTimer>

namespace WorkTimePage {

TDateTime At(int month, int day, int hour, int minute)
{
    // Every test time falls in one fixed year, so only month, day, hour and minute vary.
    return DateTime::EncodeDateTime(2026, month, day, hour, minute);
}

TStationAccess StationPaths()
{
    TStationAccess access;
    // Only the documents getter is set; the other getters of the access stay empty.
    access.GetMyDocumentPath = [] { return MyDocumentsDir(); };
    return access;
}

TWindows::TWindows()
{
    // Members are initialised before the constructor body runs, so every guard is active when the
    // windows are created.
    Config = new TFormConfig();
    Edit = new TFormEditWorkTimeData();
    Select = new TFormSelectOutputType();
}

TWindows::~TWindows()
{
    // Windows are deleted in reverse order of creation, and before the guard members are
    // destroyed.
    delete Select;
    delete Edit;
    delete Config;
}

void AddGroup(TThTimeRecorder& recorder, int id, const QString& name)
{
    auto g = std::make_unique<TThGroupInfo>();
    g->SetGroupID(id);
    g->SetGroupName(name);
    recorder.ThGroupInfoManager()->Add(std::move(g));
}

TThUserInfo& AddUser(TThTimeRecorder& recorder, const QString& id, const QString& name, int group,
                     const QString& mail1, const QString& mail2)
{
    auto u = std::make_unique<TThUserInfo>();
    u->SetUserID(id);
    u->SetUserName(name);
    u->SetGroupID(group);
    u->SetMail_1(mail1);
    u->SetMail_2(mail2);
    // The reference is taken before the move; moving the unique_ptr does not move the object it
    // points to.
    TThUserInfo& stored = *u;
    recorder.ThUserInfoManager()->Add(std::move(u));
    return stored;
}

TThWorkTimeInfo& AddRecord(TThTimeRecorder& recorder, const QString& userID, TDateTime entry, TDateTime exit,
                           const QString& etc)
{
    auto w = std::make_unique<TThWorkTimeInfo>();
    w->SetUserID(userID);
    w->SetWorkStartDateTime(entry);
    w->SetWorkFinishDateTime(exit);
    w->SetEtc(etc);
    TThWorkTimeInfo& stored = *w;
    recorder.ThWorkTimeInfoManager()->Add(std::move(w));
    return stored;
}

void InWindow(TWindows& windows, TThTimeRecorder& recorder,
              const std::function<void(TTabSheetWorkTime&)>& act)
{
    TFormConfig* config = windows.Config;
    // act is captured by copy, so the caller's function may end before the timer fires. done(0)
    // after act ends the modal loop, so ShowModal returns.
    QTimer::singleShot(0, config, [config, act] {
        act(*config->TabSheetWorkTime);
        config->done(0);
    });
    config->ShowModal(recorder);
}

void WhenDialogOpens(const std::function<void()>& act)
{
    QTimer::singleShot(0, [act] {
        // The dialog is read before act runs; it is rejected only if it is still the visible
        // active modal widget afterwards.
        QWidget* dialog = QApplication::activeModalWidget();
        act();
        // A dialog the act left open (a refused OK) is cancelled, so no test waits on it.
        if (dialog && dialog->isVisible() && QApplication::activeModalWidget() == dialog)
            static_cast<QDialog*>(dialog)->reject();
    });
}

QStringList Listed(TFormConfig& config)
{
    QStringList out;
    // Iterates the window's preview list, so the order is the page's list order.
    for (const auto& w : config.PreviewWorkTimeInfoManager())
        out << w->UserID() + QLatin1Char(' ') + FormatDateTimeText(w->WorkStartDateTime());
    return out;
}

QStringList ListedIds(TFormConfig& config)
{
    QStringList out;
    for (const auto& w : config.PreviewWorkTimeInfoManager())
        out << w->UserID();
    return out;
}

void SelectRows(TTabSheetWorkTime& page, const QList<int>& rows)
{
    QItemSelectionModel* selection = page.LVWorkTimeInfoList->selectionModel();
    selection->clearSelection();
    QAbstractItemModel* model = page.LVWorkTimeInfoList->model();
    // Column 0 with the Rows flag selects the whole row.
    for (int row : rows)
        selection->select(model->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

} // namespace WorkTimePage
