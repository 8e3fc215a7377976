// The print buttons of the administrator window's list pages: nothing listed gives a message;
// otherwise the print dialog opens with the lines of what is listed, in list order.
#include "WorkTimePageFixture.h"
#include "admin/TabSheetUserInfo.h"
#include "output/FormPreviewMetafileList.h"
#include "output/FormPrintMenu.h"
#include "output/PrintPages.h"
#include "widgets/ImageButton.h"

#include <QCheckBox>
#include <QCursor>
#include <QGuiApplication>
#include <QRadioButton>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>

using namespace WorkTimePage;

namespace {

// The windows a print button reaches, over a register with one group; declared in the order
// they are made, so that they go in the reverse one.
class PrintButtons : public ::testing::Test
{
protected:
    PrintButtons() { AddGroup(recorder, 1, QStringLiteral("一組")); }

    TWindows windows;
    TFormPreviewMetafileList preview;
    TFormPrintMenu print;
    DialogGuard seam;
    TThTimeRecorder recorder{QStringLiteral("s"), QStringLiteral("b")};
};

} // namespace

TEST_F(PrintButtons, StampRecordsGoToThePrintDialogAsListed)
{
    AddUser(recorder, QStringLiteral("B"), QStringLiteral("山田 太郎"), 1);
    AddUser(recorder, QStringLiteral("A"), QStringLiteral("佐藤 花子"), 1);
    AddRecord(recorder, QStringLiteral("B"), At(12, 14, 8, 0), At(12, 14, 9, 0));
    AddRecord(recorder, QStringLiteral("A"), At(12, 14, 9, 0), 0);
    AddRecord(recorder, QStringLiteral("B"), At(12, 14, 10, 0), 0);

    QStringList printed;
    thOutputTarget askedFor = otCSVFile;
    thPrintTarget target = ptUserInfo;
    thOutputType type = otNotCalculation;
    InWindow(windows, recorder, [&](TTabSheetWorkTime& page) {
        ASSERT_EQ(ListedIds(*windows.Config), (QStringList{"B", "A", "B"}));
        // Grouped by user: the A block first, then both B records.
        WhenDialogOpens([&] {
            askedFor = windows.Select->OutputTarget();
            windows.Select->RBCalculation->setChecked(true);
            // The wait cursor between the two dialogs runs the event loop: the act waits for
            // the print dialog itself.
            OnModal<TFormPrintMenu>([&](TFormPrintMenu*) {
                printed = print.PrintCsvList();
                target = print.PrintTarget();
                type = print.OutputType();
                RenderWidgetPng(&print, QStringLiteral("FormPrintMenu"));
                QTest::mouseClick(print.ImgBtnCancel, Qt::LeftButton);
            });
            QTest::mouseClick(windows.Select->ImgBtnOK, Qt::LeftButton);
        });
        QTest::mouseClick(page.ImgBtnWorkTimePrint, Qt::LeftButton);

        ASSERT_EQ(printed.size(), 3) << "the header line is not printed";
        EXPECT_TRUE(printed[0].startsWith(QStringLiteral("\"A\",\"佐藤 花子\",\"一組\",")));
        EXPECT_TRUE(printed[1].startsWith(QStringLiteral("\"B\",")));
        EXPECT_TRUE(printed[2].startsWith(QStringLiteral("\"B\",")));

        // A cancelled question opens no print dialog.
        WhenDialogOpens([&] { QTest::mouseClick(windows.Select->ImgBtnCancel, Qt::LeftButton); });
        printed.clear();
        page.ImgBtnWorkTimePrintClick();
        EXPECT_TRUE(printed.isEmpty());

        page.ChkBSearchConditionWorkTimeUserID->setChecked(true);
        page.FilterWorkTimeInfo();
        page.ImgBtnWorkTimePrintClick();
    });
    EXPECT_EQ(askedFor, otPrinter);
    EXPECT_EQ(target, ptWorkTimeInfo);
    EXPECT_EQ(type, otCalculation);
    EXPECT_EQ(seam.MessageTexts(), QStringList{QStringLiteral("印刷対象がありません")});
}

// The lines of a long list take seconds to make after the output-type box's OK: by then the box
// has gone, the window behind it is painted again and the wait cursor shows, all before the
// print dialog opens; the print dialog opens with the usual cursor.
TEST_F(PrintButtons, TheOutputTypeBoxClosesBeforeTheLinesAreMadeUnderTheWaitCursor)
{
    AddUser(recorder, QStringLiteral("A"), QStringLiteral("佐藤 花子"), 1);
    AddRecord(recorder, QStringLiteral("A"), At(12, 14, 9, 0), 0);

    // What the window behind the box shows on each paint from the OK on, and the cursor then.
    struct Paint
    {
        bool boxShown;
        bool printShown;
        bool waitCursor;
    };
    QList<Paint> paints;
    bool waitCursorAtPrint = true;
    struct PaintWatch : QObject
    {
        std::function<void()> onPaint;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                onPaint();
            return QObject::eventFilter(watched, event);
        }
    } watch;
    auto waitCursor = [] {
        return QGuiApplication::overrideCursor() &&
               QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor;
    };
    watch.onPaint = [&] { paints.append({windows.Select->isVisible(), print.isVisible(), waitCursor()}); };
    InWindow(windows, recorder, [&](TTabSheetWorkTime& page) {
        WhenDialogOpens([&] {
            OnModal<TFormPrintMenu>([&](TFormPrintMenu*) {
                waitCursorAtPrint = waitCursor();
                QTest::mouseClick(print.ImgBtnCancel, Qt::LeftButton);
            });
            windows.Config->installEventFilter(&watch);
            QTest::mouseClick(windows.Select->ImgBtnOK, Qt::LeftButton);
        });
        QTest::mouseClick(page.ImgBtnWorkTimePrint, Qt::LeftButton);
        windows.Config->removeEventFilter(&watch);
    });
    EXPECT_TRUE(std::any_of(paints.cbegin(), paints.cend(), [](const Paint& p) {
        return !p.boxShown && !p.printShown && p.waitCursor;
    })) << "the window behind the box was not painted under the wait cursor before the print dialog";
    EXPECT_FALSE(waitCursorAtPrint);
    EXPECT_TRUE(seam.Messages().isEmpty());
}

TEST_F(PrintButtons, UsersGoToThePrintDialogAsListed)
{
    AddUser(recorder, QStringLiteral("U2"), QStringLiteral("山田 太郎"), 1,
            QStringLiteral("taro@example.jp"));
    AddUser(recorder, QStringLiteral("U1"), QStringLiteral("佐藤 花子"), 1);

    QStringList printed;
    QStringList listed;
    thPrintTarget target = ptWorkTimeInfo;
    InWindow(windows, recorder, [&](TTabSheetWorkTime&) {
        TTabSheetUserInfo& page = *windows.Config->TabSheetUserInfo;
        page.FilterUserInfo();
        for (const auto& user : windows.Config->PreviewUserInfoManager())
            listed << user->UserID();
        WhenDialogOpens([&] {
            printed = print.PrintCsvList();
            target = print.PrintTarget();
            QTest::mouseClick(print.ImgBtnCancel, Qt::LeftButton);
        });
        QTest::mouseClick(page.ImgBtnUserInfoPrint, Qt::LeftButton);

        // Nothing listed: an empty user ID matches no user.
        page.ChkBSearchConditionUserInfoUserID->setChecked(true);
        page.FilterUserInfo();
        page.ImgBtnUserInfoPrintClick();
    });
    ASSERT_EQ(listed.size(), 2);
    ASSERT_EQ(printed.size(), 2) << "no header line";
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(printed[i].startsWith(QLatin1Char('"') + listed[i] + QStringLiteral("\","))) << i;
    EXPECT_EQ(target, ptUserInfo);
    EXPECT_EQ(seam.MessageTexts(), QStringList{QStringLiteral("印刷対象がありません")});
}
