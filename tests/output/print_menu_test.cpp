// The print dialog on a system without printers, and what it does before any printer is
// involved: the lines it keeps, the pages its preview builds, the orientation it sets.
#include "PrintTestSupport.h"
#include "PrinterSetupGuard.h"
#include "WidgetGuards.h"
#include "WidgetTestTools.h"
#include "XDisplay.h"
#include "output/FormPreviewMetafileList.h"
#include "output/FormPrintMenu.h"
#include "output/PrintPages.h"
#include "output/PrinterSetupDialog.h"
#include "output/ThPrintManager.h"
#include "widgets/ImageButton.h"
#include "widgets/MessageDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QPrinter>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>

using namespace printtest;

namespace {

void Click(TImageButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(10, 10));
}

// Runs steps inside the dialog's modal loop; the steps end the dialog themselves.
int RunOpen(TFormPrintMenu& menu, const std::function<int()>& open, const std::function<void()>& steps)
{
    bool ran = false;
    QTimer::singleShot(0, &menu, [&] {
        steps();
        ran = true;
        if (menu.isVisible())
            Click(menu.ImgBtnCancel);
    });
    const int result = open();
    EXPECT_TRUE(ran);
    return result;
}

} // namespace

TEST(PrintMenu, WithoutPrintersBothButtonsAskForOne)
{
    DialogGuard seam;
    PrinterSetupGuard setup([](QPrinter&) { return true; });
    ImageFolderGuard skin{SkinFolder()};
    TFormPrintMenu menu;
    EXPECT_EQ(menu.CBPrinterList->count(), 0);
    EXPECT_TRUE(menu.CBPrintPageNumber->isChecked());
    const QStringList lines = QStringList{PrintHeaderLine(ptWorkTimeInfo)} + WorkTimeLines(3);
    const int result = RunOpen(
        menu, [&] { return menu.ShowModal(otNotCalculation, lines); },
        [&] {
            menu.grab().save(ShotFolder() + QStringLiteral("/print_menu.png"));
            Click(menu.ImgBtnPrint);
            Click(menu.ImgBtnPrinterConfig);
            EXPECT_TRUE(menu.isVisible());
        });
    EXPECT_EQ(result, 2);
    EXPECT_EQ(seam.MessageTexts(), (QStringList{QStringLiteral("プリンターを選択してください"),
                                                QStringLiteral("プリンターを選択してください")}));
    EXPECT_EQ(setup.Calls(), 0);
    EXPECT_EQ(menu.ThPrintManager().Count(), 0) << "nothing is built without a printer";
}

TEST(PrintMenu, KeepsTheLinesWithoutHeaderLines)
{
    ImageFolderGuard skin{SkinFolder()};
    TFormPrintMenu menu;
    const QString header = PrintHeaderLine(ptWorkTimeInfo);
    const QStringList data = WorkTimeLines(3);
    // Every line equal to the header goes, wherever it stands.
    RunOpen(
        menu, [&] { return menu.ShowModal(otCalculation, QStringList{header} + data + QStringList{header}); },
        [&] {
            EXPECT_EQ(menu.PrintCsvList(), data);
            EXPECT_EQ(menu.PrintTarget(), ptWorkTimeInfo);
            EXPECT_EQ(menu.OutputType(), otCalculation);
        });
    // A user opening drops the user header and keeps the stamp-record output type.
    const QStringList users = UserLines(2);
    RunOpen(
        menu, [&] { return menu.ShowModal(QStringList{PrintHeaderLine(ptUserInfo)} + users); },
        [&] {
            EXPECT_EQ(menu.PrintCsvList(), users);
            EXPECT_EQ(menu.PrintTarget(), ptUserInfo);
            EXPECT_EQ(menu.OutputType(), otCalculation);
        });
}

TEST(PrintMenu, PreviewBuildsThePagesWithTheBoxAsItStands)
{
    ImageFolderGuard skin{SkinFolder()};
    TFormPrintMenu menu;
    TFormPreviewMetafileList preview;
    std::vector<std::pair<int, bool>> seen; // page count, page numbers on
    QList<bool> cursorGoneWithPreviewUp;
    // The wait cursor stays from the click until the preview is up and painted, then goes.
    PaintWatch paints;
    auto previewOnce = [&] {
        // The wait cursor while the pages are built runs the event loop: the check waits for the
        // preview itself.
        OnModal<TFormPreviewMetafileList>([&](TFormPreviewMetafileList* shown) {
            seen.emplace_back(menu.ThPrintManager().Count(),
                              menu.ThPrintManager().GetItem(0)->PrintPageNumber());
            cursorGoneWithPreviewUp << QTest::qWaitFor(
                [] { return QGuiApplication::overrideCursor() == nullptr; }, 5000);
            shown->close();
        });
        Click(menu.ImgBtnPreview);
    };
    RunOpen(
        menu,
        [&] {
            return menu.ShowModal(otCalculation, WorkTimeLines(3, QStringLiteral("A")) +
                                                     WorkTimeLines(3, QStringLiteral("B")));
        },
        [&] {
            previewOnce();
            menu.CBPrintPageNumber->setChecked(false);
            previewOnce();
        });
    EXPECT_EQ(seen, (std::vector<std::pair<int, bool>>{{2, true}, {2, false}}));
    EXPECT_TRUE(paints.NotPaintedUnderWaitCursor(&preview, preview.rect()).isEmpty())
        << "the usual cursor came back before the preview was up";
    EXPECT_EQ(cursorGoneWithPreviewUp, (QList<bool>{true, true}));
    // The box stays as left for the next opening.
    EXPECT_FALSE(menu.CBPrintPageNumber->isChecked());
}

// The preview belongs to the print dialog in the window system, as every other dialog belongs to
// its opener: transient for it, and of a window type the window system keeps an owner for (X11
// writes WM_TRANSIENT_FOR for dialogs only). The owner is read back from X11 itself: off X11 the
// test runs itself again on a private X display.
TEST(PrintMenu, PreviewBelongsToThePrintDialog)
{
    const bool onX11 = QGuiApplication::platformName() == QLatin1String("xcb");
    if (!onX11) {
        const XDisplay display;
        ASSERT_FALSE(display.Name().isEmpty()) << "Xvfb (package xvfb) is needed for this test";
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), display.Name());
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=PrintMenu.PreviewBelongsToThePrintDialog")});
        ASSERT_TRUE(child.waitForFinished(60000));
        const QString output = QString::fromLocal8Bit(child.readAll());
        EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
    }

    ImageFolderGuard skin{SkinFolder()};
    TFormPrintMenu menu;
    TFormPreviewMetafileList preview(&menu);
    RunOpen(
        menu, [&] { return menu.ShowModal(UserLines(3)); },
        [&] {
            bool shown = false;
            OnModal<TFormPreviewMetafileList>([&](TFormPreviewMetafileList*) {
                shown = true;
                ASSERT_NE(preview.windowHandle(), nullptr);
                ASSERT_NE(menu.windowHandle(), nullptr);
                EXPECT_EQ(preview.windowHandle()->transientParent(), menu.windowHandle());
                EXPECT_EQ(preview.windowHandle()->type(), Qt::Dialog);
                if (onX11) {
                    QProcess xprop;
                    xprop.start(QStringLiteral("xprop"),
                                {QStringLiteral("-id"), QString::number(preview.winId()),
                                 QStringLiteral("WM_TRANSIENT_FOR")});
                    ASSERT_TRUE(xprop.waitForFinished(5000));
                    EXPECT_EQ(xprop.readAllStandardOutput().trimmed().toStdString(),
                              "WM_TRANSIENT_FOR(WINDOW): window id # 0x" +
                                  QByteArray::number(menu.winId(), 16).toStdString());
                    QTest::qWait(500); // the X server maps the windows
                    preview.screen()->grabWindow(0).save(ShotFolder() +
                                                         QStringLiteral("/preview_owned_x11.png"));
                }
                preview.close();
            });
            Click(menu.ImgBtnPreview);
            EXPECT_TRUE(shown);
        });
}

TEST(PrintMenu, OrientationFollowsTheFirstPage)
{
    ImageFolderGuard skin{SkinFolder()};
    TFormPrintMenu menu;
    menu.Printer().setPageOrientation(QPageLayout::Portrait);
    menu.SetPrinterOrientation();
    EXPECT_EQ(menu.Printer().pageLayout().orientation(), QPageLayout::Portrait) << "no pages, no change";
    RunOpen(
        menu, [&] { return menu.ShowModal(UserLines(1)); }, [&] { menu.MakePages(); });
    menu.SetPrinterOrientation();
    EXPECT_EQ(menu.Printer().pageLayout().orientation(), QPageLayout::Landscape);
}
