// The print buttons of the administrator window's list pages: nothing listed gives a message;
// otherwise the print dialog opens with the lines of what is listed, in list order. The work after
// the boxes of the print and CSV buttons runs under the wait cursor.
#include "WorkTimePageFixture.h"
#include "admin/TabSheetUserInfo.h"
#include "output/FormPreviewMetafileList.h"
#include "output/FormPrintMenu.h"
#include "output/PrintPages.h"
#include "widgets/ImageButton.h"

#include <QCheckBox>
#include <QFile>
#include <QGuiApplication>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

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
// has gone, every window behind it is painted again whole under the wait cursor (the station too,
// where the box, centred over the station, stands out below a moved administrator window), all
// before the print dialog opens. The wait cursor stays until the print dialog is up and painted,
// and goes then.
TEST_F(PrintButtons, TheOutputTypeBoxClosesBeforeTheLinesAreMadeUnderTheWaitCursor)
{
    AddUser(recorder, QStringLiteral("A"), QStringLiteral("佐藤 花子"), 1);
    AddRecord(recorder, QStringLiteral("A"), At(12, 14, 9, 0), 0);
    QWidget station;
    station.setGeometry(0, 0, 1400, 1000);
    station.show();
    TStationAccess access = StationPaths();
    access.MainForm = [&station] { return &station; };
    StationAccessGuard stationShown{access};

    QRect box;
    bool cursorGoneWithPrintUp = false;
    std::unique_ptr<PaintWatch> paints;
    PaintWatch printPaints;
    InWindow(windows, recorder, [&](TTabSheetWorkTime& page) {
        // The administrator window moved up: its lower edge crosses the box.
        windows.Config->move(windows.Config->x(), 500 - windows.Config->height());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(windows.Config));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&station));
        WhenDialogOpens([&] {
            box = windows.Select->frameGeometry();
            OnModal<TFormPrintMenu>([&](TFormPrintMenu*) {
                cursorGoneWithPrintUp =
                    QTest::qWaitFor([] { return QGuiApplication::overrideCursor() == nullptr; }, 5000);
                QTest::mouseClick(print.ImgBtnCancel, Qt::LeftButton);
            });
            paints = std::make_unique<PaintWatch>(
                [&] { return !windows.Select->isVisible() && !print.isVisible(); });
            QTest::mouseClick(windows.Select->ImgBtnOK, Qt::LeftButton);
        });
        QTest::mouseClick(page.ImgBtnWorkTimePrint, Qt::LeftButton);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    });
    ASSERT_TRUE(paints);
    ASSERT_TRUE(box.intersects(windows.Config->frameGeometry()) && box.bottom() > 500)
        << "the box stands out below the administrator window";
    EXPECT_TRUE(paints->NotPaintedUnderWaitCursor(windows.Config, windows.Config->rect()).isEmpty())
        << "the administrator window was not painted whole under the wait cursor before the print dialog";
    EXPECT_TRUE(paints->NotPaintedUnderWaitCursor(&station, AreaOn(&station, box)).isEmpty())
        << "the station under the box was not painted again before the lines were made";
    EXPECT_TRUE(printPaints.NotPaintedUnderWaitCursor(&print, print.rect()).isEmpty())
        << "the usual cursor came back before the print dialog was up";
    EXPECT_TRUE(cursorGoneWithPrintUp);
    EXPECT_TRUE(seam.Messages().isEmpty());
}

// Both CSV exports write the file after the save dialog: the dialog has gone and the window is
// painted again under the wait cursor before anything is written; the cursor goes when the file
// is written, and before the error box when it cannot be.
TEST_F(PrintButtons, CsvExportsWriteUnderTheWaitCursorAfterTheSaveDialog)
{
    AddUser(recorder, QStringLiteral("A"), QStringLiteral("佐藤 花子"), 1);
    AddRecord(recorder, QStringLiteral("A"), At(12, 14, 9, 0), 0);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    InWindow(windows, recorder, [&](TTabSheetWorkTime& workTimePage) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(windows.Config));
        TTabSheetUserInfo& userPage = *windows.Config->TabSheetUserInfo;
        userPage.FilterUserInfo();
        const struct
        {
            const char* name;
            std::function<void()> click;
        } exports[] = {
            {"stamp records",
             [&] {
                 WhenDialogOpens([&] { QTest::mouseClick(windows.Select->ImgBtnOK, Qt::LeftButton); });
                 QTest::mouseClick(workTimePage.ImgBtnWorkTimeSaveToCSV, Qt::LeftButton);
             }},
            {"users", [&] { QTest::mouseClick(userPage.ImgBtnUserInfoSaveToCSV, Qt::LeftButton); }},
        };
        for (const auto& csv : exports) {
            for (const bool writable : {true, false}) {
                SCOPED_TRACE(std::string(csv.name) + (writable ? ", written" : ", not written"));
                const QString path = dir.filePath(writable ? QStringLiteral("%1.csv").arg(csv.name)
                                                           : QStringLiteral("missing/%1.csv").arg(csv.name));
                seam.Clear();
                seam.QueueFiles({path});
                QList<bool> waitCursorAtBox;
                seam.AnswerWith([&](const TMessageRequest&) {
                    waitCursorAtBox << PaintWatch::WaitCursorShown();
                    return true;
                });
                PaintWatch paints([&] {
                    return QApplication::activeModalWidget() == windows.Config && !QFile::exists(path);
                });
                csv.click();
                seam.AnswerWith({});
                EXPECT_TRUE(
                    paints.NotPaintedUnderWaitCursor(windows.Config, windows.Config->rect()).isEmpty())
                    << "the window was not painted under the wait cursor before the file was written";
                EXPECT_EQ(QFile::exists(path), writable);
                EXPECT_EQ(waitCursorAtBox, writable ? QList<bool>{} : QList<bool>{false});
                EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
            }
        }
        RenderWidgetPng(windows.Config, QStringLiteral("FormConfig_after_csv_exports"));
    });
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
