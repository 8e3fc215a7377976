// The topmost rule, the edit colour and the typing limit shared by every dialog.
#include "WidgetGuards.h"
#include "widgets/FormConventions.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPalette>
#include <QTest>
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

// A stored text longer than the typing limit shows whole and can be corrected in place, but
// typing never makes it longer; once it is edited down to the limit, the limit holds again.
TEST(FormConventions, StoredTextsLongerThanTheTypingLimitShowWholeAndCannotGrow)
{
    QLineEdit edit;
    SetTypingLimit(&edit, 5);
    edit.show();
    edit.setFocus();

    QTest::keyClicks(&edit, QStringLiteral("abcdefg"));
    EXPECT_EQ(edit.text(), QStringLiteral("abcde")) << "typing stops at the limit";

    SetStoredText(&edit, QStringLiteral("ABCDEFGHIJ"));
    EXPECT_EQ(edit.text(), QStringLiteral("ABCDEFGHIJ"));
    QTest::keyClick(&edit, Qt::Key_End);
    QTest::keyClicks(&edit, QStringLiteral("x"));
    EXPECT_EQ(edit.text(), QStringLiteral("ABCDEFGHIJ")) << "no longer than it was stored";

    // A typo in the middle: delete and retype, the caret stays where the user works.
    edit.setCursorPosition(3);
    QTest::keyClick(&edit, Qt::Key_Backspace);
    QTest::keyClicks(&edit, QStringLiteral("c"));
    EXPECT_EQ(edit.text(), QStringLiteral("ABcDEFGHIJ"));
    EXPECT_EQ(edit.cursorPosition(), 3);

    // Edited down to the limit: the limit is back, with the caret where it was.
    edit.setCursorPosition(2);
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(&edit, Qt::Key_Delete);
    EXPECT_EQ(edit.text(), QStringLiteral("ABHIJ"));
    EXPECT_EQ(edit.maxLength(), 5);
    EXPECT_EQ(edit.cursorPosition(), 2);
    QTest::keyClicks(&edit, QStringLiteral("zz"));
    EXPECT_EQ(edit.text(), QStringLiteral("ABHIJ"));

    // Emptied or filled with a short text by the program: the limit holds for what follows.
    SetStoredText(&edit, QStringLiteral("0123456789"));
    edit.clear();
    QTest::keyClicks(&edit, QStringLiteral("abcdefg"));
    EXPECT_EQ(edit.text(), QStringLiteral("abcde"));
    SetStoredText(&edit, QStringLiteral("0123456789"));
    SetStoredText(&edit, QStringLiteral("ab"));
    QTest::keyClick(&edit, Qt::Key_End);
    QTest::keyClicks(&edit, QStringLiteral("cdefg"));
    EXPECT_EQ(edit.text(), QStringLiteral("abcde"));
    EXPECT_EQ(edit.maxLength(), 5);
}

} // namespace
