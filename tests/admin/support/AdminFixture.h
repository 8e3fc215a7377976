#pragma once

// The administrator window's user and group pages for real inside the test process: the frame
// and the three dialogs created as the program creates them, over a recorder of the test's own.
// Message boxes and file dialogs are answered by the dialog seam; the station's reader flag and
// sounds come from the test. Modal dialogs that a click opens are answered by handlers queued
// before the click.

#include "PlatformGuards.h"
#include "WidgetGuards.h"
#include "admin/FormConfig.h"
#include "admin/FormEditGroupInfo.h"
#include "admin/FormEditUserInfo.h"
#include "admin/FormImportUserInfo.h"
#include "admin/TabSheetGroupInfo.h"
#include "admin/TabSheetUserInfo.h"
#include "platform/FelicaLib.h"
#include "records/ThTimeRecorder.h"
#include "widgets/MessageDialogs.h"

#include <QImage>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace AdminTest {

// Answers the modal dialogs opened while it lives: each new modal window (other than the
// administrator window) gets the next queued handler, which must close it. A modal window
// with no handler left is cancelled through its hidden cancel button and counted as a fault.
class ModalAnswers
{
public:
    ModalAnswers();
    ~ModalAnswers();
    ModalAnswers(const ModalAnswers&) = delete;
    ModalAnswers& operator=(const ModalAnswers&) = delete;

    void Queue(std::function<void()> handler) { FHandlers.push_back(std::move(handler)); }
    int Unexpected() const { return FUnexpected; }
    int Pending() const { return static_cast<int>(FHandlers.size()); }

private:
    void Poll();

    QTimer FTimer;
    QWidget* FHandled = nullptr;
    std::deque<std::function<void()>> FHandlers;
    int FUnexpected = 0;
};

class AdminFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    TThTimeRecorder& Recorder() { return *FRecorder; }
    TTabSheetUserInfo& UserPage() { return *FormConfig->TabSheetUserInfo; }
    TTabSheetGroupInfo& GroupPage() { return *FormConfig->TabSheetGroupInfo; }

    // Runs body while the administrator window is open over the recorder (its modal loop), then
    // closes the window.
    void InsideConfig(const std::function<void()>& body);

    // Adds a stored user (and nothing else); group 0 unless given.
    void AddUser(const QString& id, const QString& name, const QString& card = {}, const QString& mail1 = {},
                 const QString& mail2 = {}, int group = 0);
    int AddGroup(const QString& name);
    // The stored user with this ID, or null.
    TThUserInfo* StoredUser(const QString& id) const;
    // The user IDs of the listed rows, in row order.
    QStringList ListedIDs() const;
    // Selects the listed rows with these user IDs (and no other).
    void SelectIDs(const QStringList& ids);

    // Saves a picture of the widget to build/tests/admin/<name>.png and returns the path.
    QString Snapshot(QWidget* widget, const QString& name);

    std::unique_ptr<DialogGuard> Seam;
    std::unique_ptr<ModalAnswers> Modals;
    QList<bool> Sounds; // true: success sound, false: failure sound
    bool ReaderFound = true;

private:
    std::unique_ptr<TThTimeRecorder> FRecorder;
    std::unique_ptr<StationAccessGuard> FLink;
    std::unique_ptr<::ImageFolderGuard> FImages;
    std::unique_ptr<TFormConfig> FConfig;
    std::unique_ptr<TFormEditUserInfo> FEditUser;
    std::unique_ptr<TFormEditGroupInfo> FEditGroup;
    std::unique_ptr<TFormImportUserInfo> FImport;
};

} // namespace AdminTest
