// The topmost rule and the edit colour shared by every dialog.
#include "WidgetGuards.h"
#include "widgets/FormConventions.h"

#include <QApplication>
#include <QDialog>
#include <QPalette>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

bool TopMost(QWidget& w)
{
    const bool widgetFlag = w.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    if (w.windowHandle()) {
        EXPECT_EQ(w.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint), widgetFlag);
    }
    return widgetFlag;
}

TEST(FormConventions, TopMostTogglesOnAShownWindowWithoutHidingIt)
{
    QWidget form;
    form.show();
    SetFormTopMost(&form, true);
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(TopMost(form));
    SetFormTopMost(&form, false);
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(TopMost(form));
}

TEST(FormConventions, TopMostBeforeTheFirstShowIsKept)
{
    QWidget form;
    SetFormTopMost(&form, true);
    form.show();
    EXPECT_TRUE(TopMost(form));
}

// The dialogs apply the rule in their show handler; the modal loop must go on.
class TopMostDialog : public QDialog
{
protected:
    void showEvent(QShowEvent* event) override
    {
        QDialog::showEvent(event);
        SetFormTopMost(this);
    }
};

TEST(FormConventions, DialogFollowsTheBackdropFlagAndStaysInItsModalLoop)
{
    TopMostSourceGuard topMost;
    for (bool backColor : {true, false}) {
        SCOPED_TRACE(backColor);
        topMost.Set([backColor] { return backColor; });
        TopMostDialog dialog;
        bool visibleInLoop = false, topMostInLoop = !backColor;
        bool visibleAfterToggle = false;
        QTimer::singleShot(50, &dialog, [&] {
            visibleInLoop = dialog.isVisible();
            topMostInLoop = TopMost(dialog);
            // Changing the order while the modal loop runs must not end the loop.
            SetFormTopMost(&dialog, !backColor);
            visibleAfterToggle = dialog.isVisible();
            EXPECT_EQ(TopMost(dialog), !backColor);
        });
        QTimer::singleShot(100, &dialog, [&] { dialog.done(1); });
        QTimer::singleShot(5000, &dialog, [&] { dialog.done(99); }); // bound
        EXPECT_EQ(dialog.exec(), 1);
        EXPECT_TRUE(visibleInLoop);
        EXPECT_TRUE(visibleAfterToggle);
        EXPECT_EQ(topMostInLoop, backColor);
    }
}

TEST(FormConventions, EditColourIsTheInputColourOrTheButtonFace)
{
    const QPalette palette = QApplication::palette();
    EXPECT_EQ(GetEditColor(true), palette.color(QPalette::Active, QPalette::Base));
    EXPECT_EQ(GetEditColor(false), palette.color(QPalette::Active, QPalette::Button));
    EXPECT_NE(GetEditColor(true), GetEditColor(false));
}

} // namespace
