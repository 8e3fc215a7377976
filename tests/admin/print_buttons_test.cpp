// The print buttons of the administrator window's list pages: nothing listed gives a message;
// otherwise the print dialog opens with the lines of what is listed, in list order.
#include "WorkTimePageFixture.h"
#include "admin/TabSheetUserInfo.h"
#include "output/FormPreviewMetafileList.h"
#include "output/FormPrintMenu.h"
#include "output/PrintPages.h"
#include "widgets/ImageButton.h"

#include <QCheckBox>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace WorkTimePage;

TEST(PrintButtons, StampRecordsGoToThePrintDialogAsListed)
{
    TWindows windows;
    TFormPreviewMetafileList preview;
    TFormPrintMenu print;
    DialogGuard seam;
    TThTimeRecorder recorder{QStringLiteral("s"), QStringLiteral("b")};
    AddGroup(recorder, 1, QStringLiteral("一組"));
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
            WhenDialogOpens([&] {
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

TEST(PrintButtons, UsersGoToThePrintDialogAsListed)
{
    TWindows windows;
    TFormPreviewMetafileList preview;
    TFormPrintMenu print;
    DialogGuard seam;
    TThTimeRecorder recorder{QStringLiteral("s"), QStringLiteral("b")};
    AddGroup(recorder, 1, QStringLiteral("一組"));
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
