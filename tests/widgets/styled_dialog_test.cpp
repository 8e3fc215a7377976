// The base every dialog shares: its look, the hidden result buttons, no key bound to OK or
// Cancel, the window manager's close taking the Cancel path, and the topmost rule on show.
#include "WidgetGuards.h"
#include "widgets/FormConventions.h"
#include "widgets/StyledDialog.h"

#include <QFontInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Wraps TStyledDialog with an edit and result buttons. It counts Cancel clicks and records the
// topmost flag that FormShow sees.
class SampleDialog : public TStyledDialog
{
public:
    explicit SampleDialog(bool withCancel = true)
    {
        ApplyDialogStyle(QStringLiteral("パスワード設定"), QSize(300, 150));
        Edit = new QLineEdit(this);
        BtnOK = AddResultButton(QStringLiteral("BtnOK"), QStringLiteral("設定"), mrOk);
        // Without a Cancel button, the window manager's close can still be checked.
        if (withCancel) {
            BtnCancel = AddResultButton(QStringLiteral("BtnCancel"), QStringLiteral("キャンセル"), mrCancel);
            QObject::connect(BtnCancel, &QPushButton::clicked, [this] { ++CancelClicks; });
        }
    }

    // The zero timer runs whileShown only once ExecModal's modal loop is going; the return value
    // is the dialog's result.
    int Run(const std::function<void()>& whileShown)
    {
        QTimer::singleShot(0, this, [this, whileShown] {
            whileShown();
            // Bound: a dialog that did not close by itself closes with a result the test can tell apart.
            if (isVisible())
                done(99);
        });
        return ExecModal();
    }

    QLineEdit* Edit = nullptr;
    QPushButton* BtnOK = nullptr;
    QPushButton* BtnCancel = nullptr;
    int CancelClicks = 0;
    bool ShowWorkSawTopMost = false;

protected:
    // Records the topmost flag at the moment FormShow is called and sets focus on the edit, which
    // the last test checks.
    void FormShow() override
    {
        ShowWorkSawTopMost = windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        Edit->setFocus();
    }
};

TEST(StyledDialog, SharedLookAndHiddenResultButtons)
{
    SampleDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("パスワード設定"));
    EXPECT_EQ(dialog.minimumSize(), QSize(300, 150));
    EXPECT_EQ(dialog.maximumSize(), QSize(300, 150));
    EXPECT_EQ(dialog.palette().color(QPalette::Window), QColor(0xF5, 0xF7, 0xF8));
    EXPECT_EQ(dialog.font().pixelSize(), 20);
    EXPECT_EQ(QFontInfo(dialog.font()).family(), QStringLiteral("IPAPGothic"));
    EXPECT_FALSE(dialog.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(dialog.windowFlags().testFlag(Qt::WindowSystemMenuHint));
    // Hidden, unfocusable and never auto-default, these buttons can be reached only by code.
    for (QPushButton* b : {dialog.BtnOK, dialog.BtnCancel}) {
        EXPECT_TRUE(b->isHidden());
        EXPECT_EQ(b->focusPolicy(), Qt::NoFocus);
        EXPECT_FALSE(b->autoDefault());
    }
    // A hidden button's click still ends the dialog with its result.
    EXPECT_EQ(dialog.Run([&] { dialog.BtnOK->click(); }), mrOk);
    EXPECT_EQ(dialog.Run([&] { dialog.BtnCancel->click(); }), mrCancel);
}

TEST(StyledDialog, NoKeyEndsTheDialog)
{
    SampleDialog dialog;
    bool visible = false;
    // A result of 99 means that none of the three keys ended the dialog, so the bound in Run
    // closed it.
    EXPECT_EQ(dialog.Run([&] {
        for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter})
            QTest::keyClick(dialog.Edit, key);
        visible = dialog.isVisible();
    }),
              99);
    EXPECT_TRUE(visible);
    EXPECT_EQ(dialog.CancelClicks, 0);
}

TEST(StyledDialog, WindowManagerCloseTakesTheCancelPath)
{
    SampleDialog dialog;
    // Closing counts one Cancel click, so close goes through the Cancel button. The bare dialog
    // has no Cancel button and still returns mrCancel.
    EXPECT_EQ(dialog.Run([&] { dialog.close(); }), mrCancel);
    EXPECT_EQ(dialog.CancelClicks, 1);

    SampleDialog bare(false);
    EXPECT_EQ(bare.Run([&] { bare.close(); }), mrCancel);
}

TEST(StyledDialog, TopMostRuleRunsBeforeTheShowWork)
{
    TopMostSourceGuard topMost;
    for (bool backColor : {true, false}) {
        SCOPED_TRACE(backColor);
        // The flag FormShow saw must follow what the source returns, for both true and false.
        topMost.Set([backColor] { return backColor; });
        SampleDialog dialog;
        QWidget* focused = nullptr;
        dialog.Run([&] {
            focused = dialog.focusWidget();
            // Clicking OK ends each pass with mrOk rather than by the 99 bound.
            dialog.BtnOK->click();
        });
        EXPECT_EQ(dialog.ShowWorkSawTopMost, backColor);
        EXPECT_EQ(focused, dialog.Edit);
    }
}

} // namespace
