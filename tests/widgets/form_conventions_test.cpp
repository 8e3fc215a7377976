// The topmost rule, the edit colour, the typing limit and the long steps shared by every dialog.
#include "WidgetGuards.h"
#include "WidgetTestTools.h"
#include "widgets/FormConventions.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>
#include <stdexcept>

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

// A long step after a box's OK: when the work starts the box is off the screen and not painted
// again, every window shown is painted again whole under the wait cursor, and the cursor goes when
// the work ends, also when it throws; the exception reaches the caller.
TEST(FormConventions, ALongStepRepaintsEveryShownWindowUnderTheWaitCursorAndRestoresTheCursor)
{
    QWidget station;
    station.setGeometry(0, 0, 700, 500);
    station.show();
    QWidget admin;
    admin.setGeometry(100, 50, 400, 300);
    QWidget list(&admin); // opaque, as the administrator window's lists are
    list.setAutoFillBackground(true);
    list.setGeometry(0, 100, 400, 200);
    admin.show();
    QDialog box(&admin);
    box.setGeometry(200, 250, 300, 150); // half over the administrator window, half over the station
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&admin));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&station));
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);

    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "the work throws" : "the work ends");
        // The box is on the screen, painted, and closed by its OK; the step follows at once.
        box.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
        bool started = false;
        bool waitCursorAtWork = false;
        bool boxShownAtWork = true;
        PaintWatch paints([&] { return !started; });
        auto work = [&] {
            started = true;
            waitCursorAtWork = PaintWatch::WaitCursorShown();
            boxShownAtWork = box.isVisible();
            if (fails)
                throw std::runtime_error("work failed");
        };
        box.accept();
        if (fails)
            EXPECT_THROW(RunLongStep(work), std::runtime_error);
        else
            RunLongStep(work);
        EXPECT_TRUE(started);
        EXPECT_TRUE(waitCursorAtWork);
        EXPECT_FALSE(boxShownAtWork);
        EXPECT_TRUE(paints.NotPaintedUnderWaitCursor(&station, station.rect()).isEmpty());
        EXPECT_TRUE(paints.NotPaintedUnderWaitCursor(&admin, admin.rect()).isEmpty());
        EXPECT_EQ(paints.NotPaintedUnderWaitCursor(&box, box.rect()), QRegion(box.rect()))
            << "the closed box was painted again";
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
}

// A second click that came while the box closed (or a key) waits until the step is over: no other
// button is pressed before the work, and the click is not lost, also when the work throws.
TEST(FormConventions, InputThatCameBeforeALongStepIsHandledAfterIt)
{
    QWidget window;
    window.setGeometry(0, 0, 300, 200);
    QPushButton other(QStringLiteral("other"), &window);
    other.setGeometry(10, 10, 100, 30);
    QLineEdit edit(&window);
    edit.setGeometry(10, 60, 200, 30);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    edit.setFocus();

    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "the work throws" : "the work ends");
        QStringList happened;
        const QMetaObject::Connection clicked =
            QObject::connect(&other, &QPushButton::clicked, [&] { happened << QStringLiteral("click"); });
        edit.clear();
        const QPointF at(5, 5);
        QCoreApplication::postEvent(&other,
                                    new QMouseEvent(QEvent::MouseButtonPress, at, other.mapToGlobal(at),
                                                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
        QCoreApplication::postEvent(&other,
                                    new QMouseEvent(QEvent::MouseButtonRelease, at, other.mapToGlobal(at),
                                                    Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
        QCoreApplication::postEvent(
            &edit, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a")));
        QString textAtWork = QStringLiteral("unset");
        auto work = [&] {
            happened << QStringLiteral("work");
            textAtWork = edit.text();
            if (fails)
                throw std::runtime_error("work failed");
        };
        if (fails)
            EXPECT_THROW(RunLongStep(work), std::runtime_error);
        else
            RunLongStep(work);
        QCoreApplication::processEvents();
        EXPECT_EQ(happened, (QStringList{QStringLiteral("work"), QStringLiteral("click")}));
        EXPECT_EQ(textAtWork, QString());
        EXPECT_EQ(edit.text(), QStringLiteral("a")) << "the key was lost";
        QObject::disconnect(clicked);
    }
}

} // namespace

namespace {

// A window placed over another one opens over where that one really stands, else over the
// screen's middle, and wholly on the screen, its title bar included: placed against an owner at
// any edge, larger than the screen, or absent, a window never starts off the screen, where its
// title bar could not be taken to drag it.
TEST(FormConventions, PlacedWindowsStandOverTheirOwnerOrTheScreensMiddleAndWhollyOnTheScreen)
{
    QWidget probe;
    const QRect area = probe.screen()->availableGeometry();
    struct Case
    {
        const char* name;
        QRect owner; // empty: no owner on show
        QSize form;
        bool overOwner; // else over the screen's middle or held at an edge
    };
    const Case cases[] = {
        {"owner in the middle", QRect(area.center() - QPoint(200, 150), QSize(400, 300)), QSize(200, 100),
         true},
        {"no owner on show", QRect(), QSize(200, 100), false},
        {"owner at the top left, half off", QRect(area.topLeft() - QPoint(300, 250), QSize(400, 300)),
         QSize(300, 200), false},
        {"owner at the bottom right", QRect(area.bottomRight() - QPoint(100, 80), QSize(400, 300)),
         QSize(300, 200), false},
        {"window larger than the screen", QRect(area.center() - QPoint(200, 150), QSize(400, 300)),
         area.size() + QSize(100, 100), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget owner(nullptr, Qt::Window | Qt::FramelessWindowHint);
        if (!c.owner.isEmpty()) {
            owner.setGeometry(c.owner);
            owner.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
        }
        QDialog form(&owner);
        form.resize(c.form);
        CentreOver(&form, &owner);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        // The frame, title bar included, lies on the screen.
        const QRect frame = form.frameGeometry();
        EXPECT_GE(frame.top(), area.top()) << frame.y();
        EXPECT_GE(frame.left(), area.left()) << frame.x();
        if (c.form.width() < area.width() && c.form.height() < area.height()) {
            EXPECT_TRUE(area.contains(frame)) << frame.x() << "," << frame.y();
        }
        // Over the owner's middle or the screen's, as near as a frame not reported yet allows.
        const QPoint centre = c.owner.isEmpty() ? area.center() : c.owner.center();
        if (c.overOwner || c.owner.isEmpty()) {
            EXPECT_LE((frame.center() - centre).manhattanLength(), 32) << frame.x() << "," << frame.y();
        }
    }
}

} // namespace
