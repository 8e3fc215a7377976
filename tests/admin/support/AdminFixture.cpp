/*
 * Builds the administrator window, its three dialogs and a recorder of the test's own for each
 * test, and answers modal dialogs by polling. ModalAnswers checks the active modal widget every 5
 * ms. It hands each new one, other than the administrator window, to the next queued handler; with
 * no handler queued, it cancels a known dialog and counts it. SetUp creates the dialog seam and
 * guards before the forms, and ModalAnswers last. TearDown checks the answer counts first, then
 * destroys everything in reverse order.
 */
#include "AdminFixture.h"

#include "admin/UserListModel.h"
#include "records/ThUserInfoManager.h"
#include "widgets/ImageButton.h"

#include <QApplication>
#include <QDir>
#include <QItemSelectionModel>
#include <QTableView>

namespace AdminTest {

ModalAnswers::ModalAnswers()
{
    FTimer.setInterval(5);
    QObject::connect(&FTimer, &QTimer::timeout, [this] { Poll(); });
    FTimer.start();
}

ModalAnswers::~ModalAnswers()
{
    FTimer.stop();
}

void ModalAnswers::Poll()
{
    QWidget* modal = QApplication::activeModalWidget();
    // The administrator window is skipped because InsideConfig holds it open as the frame.
    // FHandled keeps a dialog that is still closing from taking a second handler on the next tick.
    if (!modal || modal == FormConfig || modal == FHandled)
        return;
    FHandled = modal;
    // The same window may open again later: forget it once the event loop has moved on.
    QTimer::singleShot(0, &FTimer, [this] { FHandled = nullptr; });
    // A modal that is not one of the three dialogs is only counted here, not closed.
    if (FHandlers.empty()) {
        ++FUnexpected;
        if (modal == FormEditUserInfo)
            FormEditUserInfo->ImgBtnCancelClick();
        else if (modal == FormEditGroupInfo)
            FormEditGroupInfo->ImgBtnCancelClick();
        else if (modal == FormImportUserInfo)
            FormImportUserInfo->ImgBtnCancelClick();
        return;
    }
    // The handler is popped before it runs, so a dialog it opens in a nested modal loop gets the
    // following handler, not this one again.
    auto handler = std::move(FHandlers.front());
    FHandlers.pop_front();
    handler();
}

void AdminFixture::SetUp()
{
    Seam = std::make_unique<DialogGuard>();
    FImages = std::make_unique<::ImageFolderGuard>(QStringLiteral(TALLYPORT_BINARY_DIR "/bin/img/"));
    TStationAccess station;
    station.InstalledFelicaPort = [this] { return ReaderFound; };
    station.PlayStampSound = [this](bool ok) { Sounds.append(ok); };
    FLink = std::make_unique<StationAccessGuard>(std::move(station));
    FRecorder = std::make_unique<TThTimeRecorder>(QStringLiteral("件名"), QStringLiteral("本文"));
    FConfig = std::make_unique<TFormConfig>();
    FEditGroup = std::make_unique<TFormEditGroupInfo>();
    FEditUser = std::make_unique<TFormEditUserInfo>();
    FImport = std::make_unique<TFormImportUserInfo>();
    // Created after the forms and reset before them, so a poll never looks at a destroyed dialog.
    Modals = std::make_unique<ModalAnswers>();
}

void AdminFixture::TearDown()
{
    // These counts are read before the reset that destroys them.
    EXPECT_EQ(Modals->Unexpected(), 0) << "a dialog opened that the test did not answer";
    EXPECT_EQ(Modals->Pending(), 0) << "a queued dialog answer was not used";
    Modals.reset();
    FImport.reset();
    FEditUser.reset();
    FEditGroup.reset();
    FConfig.reset();
    FRecorder.reset();
    FLink.reset();
    FImages.reset();
    Seam.reset();
}

void AdminFixture::InsideConfig(const std::function<void()>& body)
{
    // The single shot fires only once ShowModal's loop is running, so body sees the open window.
    // done(2) ends the loop. Capturing by reference holds because ShowModal blocks until then.
    QTimer::singleShot(0, FormConfig, [&] {
        body();
        FormConfig->done(2);
    });
    FormConfig->ShowModal(*FRecorder);
}

void AdminFixture::AddUser(const QString& id, const QString& name, const QString& card, const QString& mail1,
                           const QString& mail2, int group)
{
    auto user = std::make_unique<TThUserInfo>();
    user->SetUserID(id);
    user->SetUserName(name);
    user->SetCardID(card);
    user->SetMail_1(mail1);
    user->SetMail_2(mail2);
    user->SetGroupID(group);
    FRecorder->ThUserInfoManager()->Add(std::move(user));
}

int AdminFixture::AddGroup(const QString& name)
{
    auto group = std::make_unique<TThGroupInfo>();
    // The new ID is taken before the group is added, so it is the one the manager hands out next.
    const int id = FRecorder->ThGroupInfoManager()->GetNewGroupID();
    group->SetGroupID(id);
    group->SetGroupName(name);
    FRecorder->ThGroupInfoManager()->Add(std::move(group));
    return id;
}

TThUserInfo* AdminFixture::StoredUser(const QString& id) const
{
    for (const auto& u : *FRecorder->ThUserInfoManager())
        if (u->UserID() == id)
            return u.get();
    return nullptr;
}

QStringList AdminFixture::ListedIDs() const
{
    QStringList ids;
    for (const auto& u : FormConfig->PreviewUserInfoManager())
        ids.append(u->UserID());
    return ids;
}

void AdminFixture::SelectIDs(const QStringList& ids)
{
    TTabSheetUserInfo& page = *FormConfig->TabSheetUserInfo;
    QItemSelectionModel* selection = page.LVUserInfoList->selectionModel();
    selection->clearSelection();
    const TThUserInfoManager& listed = FormConfig->PreviewUserInfoManager();
    // Rows of the preview manager are used as model rows, and Rows widens each match to the whole
    // line.
    for (int row = 0; row < listed.Count(); ++row)
        if (ids.contains(listed.GetItem(row)->UserID()))
            selection->select(page.UserListModel()->index(row, 0),
                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

QString AdminFixture::Snapshot(QWidget* widget, const QString& name)
{
    const QString dir = QStringLiteral(TALLYPORT_BINARY_DIR "/tests/admin/pictures");
    QDir().mkpath(dir);
    const QString path = dir + QLatin1Char('/') + name + QStringLiteral(".png");
    widget->grab().save(path);
    return path;
}

} // namespace AdminTest
