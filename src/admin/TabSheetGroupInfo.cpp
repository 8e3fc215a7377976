/*
 * Lists the recorder's groups and adds, renames and deletes them through FormEditGroupInfo and the
 * recorder. Each change holds the data lock only while reading or storing, never while a dialog is
 * open. After a change, the list is refilled and the owner is told to refill its search combos.
 * Rows stand for groups by position: FillGroupList adds one row per group in the manager's order,
 * so row n is the manager's n-th group. A group with ID 0 can be neither edited nor deleted.
 */
#include "admin/TabSheetGroupInfo.h"

#include "admin/FormConfig.h"
#include "admin/FormEditGroupInfo.h"
#include "records/ThGroupInfo.h"
#include "records/ThGroupInfoManager.h"
#include "records/ThLockHolder.h"
#include "records/ThTimeRecorder.h"
#include "records/Trace.h"
#include "widgets/FormConventions.h"
#include "widgets/ImageButton.h"
#include "widgets/MessageDialogs.h"
#include "widgets/StyledDialog.h"

#include <QEvent>
#include <QGroupBox>
#include <QListWidget>
#include <exception>

TTabSheetGroupInfo::TTabSheetGroupInfo(TFormConfig& owner, QWidget* parent) : QWidget(parent), FOwner(owner)
{
    setObjectName(QStringLiteral("TabSheetGroupInfo"));
    setFont(DialogFont(20));

    GBGroupList = new QGroupBox(QStringLiteral("グループ一覧"), this);
    GBGroupList->setObjectName(QStringLiteral("GBGroupList"));
    GBGroupList->setGeometry(6, 5, 440, 540);

    LBGroupList = new QListWidget(GBGroupList);
    LBGroupList->setObjectName(QStringLiteral("LBGroupList"));
    LBGroupList->setGeometry(12, 30, 416, 460);
    LBGroupList->setSelectionMode(QAbstractItemView::SingleSelection);
    LBGroupList->setUniformItemSizes(true);
    LBGroupList->setStyleSheet(QStringLiteral("QListWidget::item { height: 20px; }"));
    // The filter sits on the viewport, which is the widget that receives the list's mouse events.
    LBGroupList->viewport()->installEventFilter(this);

    auto makeButton = [this](TImageButton*& button, const char* name, const char* base, int x,
                             void (TTabSheetGroupInfo::*slot)()) {
        button = new TImageButton(QString::fromLatin1(base), GBGroupList);
        button->setObjectName(QString::fromLatin1(name));
        button->setGeometry(x, 502, 111, 25);
        button->setFocusPolicy(Qt::NoFocus);
        button->LoadStatePicture(TImageButton::Off);
        connect(button, &TImageButton::clicked, this, slot);
    };
    makeButton(ImgBtnAddGroup, "ImgBtnAddGroup", "btn_config_add", 12,
               &TTabSheetGroupInfo::ImgBtnAddGroupClick);
    makeButton(ImgBtnEditGroup, "ImgBtnEditGroup", "btn_config_edit", 134,
               &TTabSheetGroupInfo::ImgBtnEditGroupClick);
    makeButton(ImgBtnDeleteGroup, "ImgBtnDeleteGroup", "btn_config_delete", 256,
               &TTabSheetGroupInfo::ImgBtnDeleteGroupClick);
}

// Double-clicks on the list are consumed here and passed to LBGroupListDblClick; all other events
// go to the base filter.
bool TTabSheetGroupInfo::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == LBGroupList->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        LBGroupListDblClick();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TTabSheetGroupInfo::FillGroupList()
{
    // The list is cleared first, so a missing recorder leaves it empty.
    LBGroupList->clear();
    TThTimeRecorder* recorder = FOwner.ThTimeRecorder();
    if (!recorder)
        return;
    TThLockHolder lock(recorder->DataLock());
    for (const auto& group : *recorder->ThGroupInfoManager()) {
        LBGroupList->addItem(group->GroupName());
        qCDebug(lcTallyport).noquote()
            << QString::number(group->GroupID()) + QStringLiteral(" ->") + group->GroupName();
    }
}

void TTabSheetGroupInfo::ImgBtnAddGroupClick()
{
    RunShowingErrors(this, [&] {
        TThTimeRecorder* recorder = FOwner.ThTimeRecorder();
        if (!recorder || !FormEditGroupInfo)
            return;
        // A default group is filled in by the dialog, and the manager receives a Clone of it.
        TThGroupInfo group;
        if (FormEditGroupInfo->ShowModal(group, *recorder) != mrOk)
            return;
        {
            TThLockHolder lock(recorder->DataLock());
            recorder->ThGroupInfoManager()->Add(group.Clone());
        }
        FillGroupList();
        FOwner.FillSearchCombos(imAdd);
        ShowMessage(QStringLiteral("追加しました"), this);
    });
}

void TTabSheetGroupInfo::LBGroupListDblClick()
{
    // A double-click with no row selected does nothing.
    if (LBGroupList->currentRow() >= 0 && !LBGroupList->selectedItems().isEmpty())
        ImgBtnEditGroupClick();
}

void TTabSheetGroupInfo::ImgBtnEditGroupClick()
{
    RunShowingErrors(this, [&] {
        TThTimeRecorder* recorder = FOwner.ThTimeRecorder();
        if (!recorder || !FormEditGroupInfo)
            return;
        // currentRow can remain set while nothing is selected, so the selection decides whether a
        // row counts.
        const int index = LBGroupList->selectedItems().isEmpty() ? -1 : LBGroupList->currentRow();
        if (index < 0) {
            ShowMessage(QStringLiteral("編集するグループをリストから選択してください"), this);
            return;
        }
        std::unique_ptr<TThGroupInfo> copy;
        {
            TThLockHolder lock(recorder->DataLock());
            const TThGroupInfoManager& groups = *recorder->ThGroupInfoManager();
            // An index past the end of the manager ends the click without a message.
            if (index >= groups.Count())
                return;
            // The dialog edits a copy, so the stored group changes only if the dialog returns
            // mrOk.
            copy = groups.GetItem(index)->Clone();
        }
        if (copy->GroupID() == 0) {
            ShowMessage(QStringLiteral("このグループ名は編集できません"), this);
            return;
        }
        if (FormEditGroupInfo->ShowModal(*copy, *recorder) != mrOk)
            return;
        {
            TThLockHolder lock(recorder->DataLock());
            // The stored group is found again by ID rather than by index, because the lock was
            // released while the dialog was open; only the name is copied back.
            for (const auto& stored : *recorder->ThGroupInfoManager()) {
                if (stored->GroupID() == copy->GroupID()) {
                    stored->SetGroupName(copy->GroupName());
                    break;
                }
            }
        }
        FillGroupList();
        FOwner.FillSearchCombos(imEdit);
        ShowMessage(QStringLiteral("編集しました"), this);
    });
}

void TTabSheetGroupInfo::ImgBtnDeleteGroupClick()
{
    RunShowingErrors(this, [&] {
        TThTimeRecorder* recorder = FOwner.ThTimeRecorder();
        if (!recorder)
            return;
        const int index = LBGroupList->selectedItems().isEmpty() ? -1 : LBGroupList->currentRow();
        if (index < 0) {
            ShowMessage(QStringLiteral("削除するグループをリストから選択してください"), this);
            return;
        }
        // The refusal is chosen under the lock and shown only after it is released.
        QString refusal;
        bool deleted = false;
        {
            TThLockHolder lock(recorder->DataLock());
            const TThGroupInfoManager& groups = *recorder->ThGroupInfoManager();
            if (index >= groups.Count())
                return;
            // Checked in order: the ID-0 group, a group still used by some user, and a failed
            // delete; each gets its own message.
            const int groupID = groups.GetItem(index)->GroupID();
            if (groupID == 0)
                refusal = QStringLiteral("このグループ名は削除できません");
            else if (recorder->ThUserInfoManager()->IsUsedGroupID(groupID))
                refusal = QStringLiteral("このグループ名を使用しているユーザーがいるため削除できません");
            else if (recorder->DeleteGroupInfo(groupID))
                deleted = true;
            else
                refusal = QStringLiteral("グループの削除に失敗しました");
        }
        if (!deleted) {
            ShowMessage(refusal, this);
            return;
        }
        FillGroupList();
        // After a delete, the combos are refilled with imEdit, just as after an edit.
        FOwner.FillSearchCombos(imEdit);
        ShowMessage(QStringLiteral("削除しました"), this);
    });
}
