// Printing for real: a private CUPS server with a queue that writes each job to a file, a queue
// that refuses jobs, a paused queue and one whose file cannot be written. The print dialog finds
// the printers through CUPS like any program.
#include "CupsPeer.h"
#include "PrintTestSupport.h"
#include "PrinterSetupGuard.h"
#include "TestGuards.h"
#include "WidgetGuards.h"
#include "output/FormPrintMenu.h"
#include "output/PrintPages.h"
#include "output/PrinterSetupDialog.h"
#include "output/ThPrintManager.h"
#include "widgets/ImageButton.h"
#include "widgets/MessageDialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPageSize>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <cups/cups.h>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

using namespace printtest;

namespace {

void Click(TImageButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(10, 10));
}

int RunOpen(TFormPrintMenu& menu, const std::function<int()>& open, const std::function<void()>& steps)
{
    QTimer::singleShot(0, &menu, [&] {
        steps();
        if (menu.isVisible())
            Click(menu.ImgBtnCancel);
    });
    return open();
}

const QString kQueue = QStringLiteral("TallyportPDF");
const QString kRefusing = QStringLiteral("Refusing");
const QString kPaused = QStringLiteral("Paused");
const QString kFailing = QStringLiteral("Failing");

// Points libcups at another print server while it lives. libcups reads CUPS_SERVER once and
// keeps the server and its connection, so it is told to read it again, also when the guard goes.
class CupsServerGuard
{
public:
    explicit CupsServerGuard(const QString& server)
    {
        FServer.emplace("CUPS_SERVER", server);
        cupsSetServer(nullptr);
    }
    ~CupsServerGuard()
    {
        FServer.reset();
        cupsSetServer(nullptr);
    }
    CupsServerGuard(const CupsServerGuard&) = delete;
    CupsServerGuard& operator=(const CupsServerGuard&) = delete;

private:
    std::optional<EnvGuard> FServer;
};

// One server for the whole program: CUPS clients remember the server they first asked.
class CupsEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        Peer = std::make_unique<TCupsPeer>();
        Server = std::make_unique<EnvGuard>("CUPS_SERVER", Peer->Server());
        ASSERT_TRUE(Peer->Start()) << Peer->Error().toStdString();
        JobFile = Peer->OutputFolder() + QStringLiteral("/job.pdf");
        ASSERT_TRUE(
            Peer->AddFileQueue(kRefusing, Peer->OutputFolder() + QStringLiteral("/refused.pdf"), false))
            << Peer->Error().toStdString();
        ASSERT_TRUE(Peer->AddFileQueue(kPaused, Peer->OutputFolder() + QStringLiteral("/paused.pdf")))
            << Peer->Error().toStdString();
        ASSERT_TRUE(Peer->Pause(kPaused)) << Peer->Error().toStdString();
        // The device is a file below a plain file: the server cannot open it, even as root.
        const QString blocker = Peer->OutputFolder() + QStringLiteral("/blocker");
        QFile(blocker).open(QIODevice::WriteOnly);
        ASSERT_TRUE(Peer->AddFileQueue(kFailing, blocker + QStringLiteral("/failing.pdf")))
            << Peer->Error().toStdString();
        ASSERT_TRUE(Peer->AddFileQueue(kQueue, JobFile, true, true)) << Peer->Error().toStdString();
    }
    void TearDown() override
    {
        Peer.reset();
        Server.reset();
    }

    static inline std::unique_ptr<TCupsPeer> Peer;
    static inline std::unique_ptr<EnvGuard> Server;
    static inline QString JobFile;
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new CupsEnvironment);

} // namespace

TEST(PrintCups, TwoPagesReachThePrinterAsTheyArePreviewed)
{
    DialogGuard seam;
    ImageFolderGuard skin{SkinFolder()};
    TFormPrintMenu menu;
    ASSERT_EQ(menu.CBPrinterList->count(), 4);
    EXPECT_EQ(menu.CBPrinterList->currentText(), kQueue) << "the system's default printer is selected";

    // No: nothing is built or printed, the dialog stays.
    seam.QueueAnswers({false, true});
    const int result = RunOpen(
        menu, [&] { return menu.ShowModal(otNotCalculation, WorkTimeLines(35)); },
        [&] {
            menu.grab().save(ShotFolder() + QStringLiteral("/print_menu_printers.png"));
            Click(menu.ImgBtnPrint);
            EXPECT_TRUE(menu.isVisible());
            EXPECT_EQ(menu.ThPrintManager().Count(), 0);
            Click(menu.ImgBtnPrint);
        });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(seam.MessageTexts(), (QStringList{QStringLiteral("印刷を開始してよろしいですか？"),
                                                QStringLiteral("印刷を開始してよろしいですか？")}));
    ASSERT_EQ(menu.ThPrintManager().Count(), 2);

    ASSERT_TRUE(CupsEnvironment::Peer->WaitForJobFile(kQueue, CupsEnvironment::JobFile));
    int pageCount = 0;
    double width = 0;
    double height = 0;
    QString error;
    ASSERT_TRUE(PdfInfo(CupsEnvironment::JobFile, pageCount, width, height, error)) << error.toStdString();
    EXPECT_EQ(pageCount, 2);
    EXPECT_NEAR(width, 841.9, 1.0) << "A4 landscape";
    EXPECT_NEAR(height, 595.3, 1.0);

    const QList<QImage> printed = Rasterise(CupsEnvironment::JobFile, 100, error);
    ASSERT_EQ(printed.size(), 2) << error.toStdString();
    for (int i = 0; i < 2; ++i) {
        const QImage previewed = RenderPage(*menu.ThPrintManager().GetItem(i), printed[i].size());
        // Poppler and Qt smooth text edges and hairlines differently; compared square by square
        // (8 × 8 pixels at 100 dpi) the grid and every glyph stand at the same place.
        EXPECT_LT(DifferingBlockShare(printed[i], previewed, 8, 24), 0.01) << "page " << i + 1;
    }
    // The pages differ from each other, so the comparison tells them apart.
    EXPECT_GT(DifferingBlockShare(printed[0],
                                  RenderPage(*menu.ThPrintManager().GetItem(1), printed[0].size()), 8, 24),
              0.01);
}

TEST(PrintCups, ARefusingPrinterGivesTheErrorBoxNotSuccess)
{
    DialogGuard seam;
    seam.SetDefaultAnswer(true);
    ImageFolderGuard skin{SkinFolder()};
    TFormPrintMenu menu;
    const int result = RunOpen(
        menu, [&] { return menu.ShowModal(UserLines(3)); },
        [&] {
            menu.CBPrinterList->setCurrentIndex(menu.CBPrinterList->findText(kRefusing));
            Click(menu.ImgBtnPrint);
            EXPECT_TRUE(menu.isVisible()) << "the dialog stays open";
        });
    EXPECT_EQ(result, 2);
    ASSERT_EQ(seam.Messages().size(), 2);
    EXPECT_EQ(seam.Messages()[1].kind, TMessageKind::Error);
    EXPECT_TRUE(seam.Messages()[1].text.contains(kRefusing)) << seam.Messages()[1].text.toStdString();
    EXPECT_FALSE(QFile::exists(CupsEnvironment::Peer->OutputFolder() + QStringLiteral("/refused.pdf")));
}

// Jobs the server accepts and then does not print, and a server that cannot be reached: the
// error box says which, the dialog stays open, and the wait stays short.
TEST(PrintCups, AJobThatIsNotPrintedIsNoSuccess)
{
    struct Case
    {
        QString queue;
        QString server; // empty: the private server
        QStringList expected;
    };
    const Case cases[] = {
        {kPaused,
         {},
         {QStringLiteral("プリンターが一時停止しています: ") + kPaused,
          QStringLiteral("印刷ジョブはプリンターが再開されるまで待機します")}},
        {kFailing,
         {},
         {QStringLiteral("印刷に失敗しました: ") + kFailing, QStringLiteral("印刷ジョブが停止しました")}},
        {kQueue,
         QStringLiteral("127.0.0.1:9"),
         {QStringLiteral("印刷に失敗しました: ") + kQueue,
          QStringLiteral("プリンターサーバーに接続できません")}},
    };
    ImageFolderGuard skin{SkinFolder()};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.queue.toStdString() + " " + c.server.toStdString());
        DialogGuard seam;
        bool waitCursorUnderBox = false;
        seam.AnswerWith([&](const TMessageRequest& request) {
            if (request.kind == TMessageKind::Error)
                waitCursorUnderBox = QGuiApplication::overrideCursor() != nullptr;
            return true;
        });
        // The printers are listed while the server answers, as when it goes away later.
        TFormPrintMenu menu;
        std::optional<CupsServerGuard> server;
        if (!c.server.isEmpty())
            server.emplace(c.server);
        QElapsedTimer clock;
        clock.start();
        const int result = RunOpen(
            menu, [&] { return menu.ShowModal(UserLines(3)); },
            [&] {
                menu.CBPrinterList->setCurrentIndex(menu.CBPrinterList->findText(c.queue));
                Click(menu.ImgBtnPrint);
                EXPECT_TRUE(menu.isVisible()) << "the dialog stays open";
            });
        EXPECT_LT(clock.elapsed(), 10000) << "the job is followed for a few seconds at most";
        EXPECT_EQ(result, 2);
        ASSERT_EQ(seam.Messages().size(), 2);
        const TMessageRequest& box = seam.Messages()[1];
        EXPECT_EQ(box.kind, TMessageKind::Error);
        for (const QString& part : c.expected)
            EXPECT_TRUE(box.text.contains(part)) << box.text.toStdString();
        EXPECT_FALSE(box.text.contains(QStringLiteral("No such file"))) << box.text.toStdString();
        EXPECT_FALSE(waitCursorUnderBox) << "the wait cursor is gone before the box";
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
}

TEST(PrintCups, PrinterSettingsPickAPrinterAndKeepLandscape)
{
    ImageFolderGuard skin{SkinFolder()};
    TFormPrintMenu menu;
    QList<QPageLayout::Orientation> seenByDialog;
    PrinterSetupGuard setup([&](QPrinter& printer) {
        seenByDialog << printer.pageLayout().orientation();
        printer.setPrinterName(kRefusing);
        printer.setPageOrientation(QPageLayout::Portrait);
        return true;
    });
    RunOpen(
        menu, [&] { return menu.ShowModal(otNotCalculation, WorkTimeLines(2)); },
        [&] {
            menu.MakePages();
            Click(menu.ImgBtnPrinterConfig);
        });
    EXPECT_EQ(setup.Calls(), 1);
    EXPECT_EQ(seenByDialog, QList<QPageLayout::Orientation>{QPageLayout::Landscape});
    EXPECT_EQ(menu.CBPrinterList->currentText(), kRefusing);
    EXPECT_EQ(menu.Printer().pageLayout().orientation(), QPageLayout::Landscape);
}

// Qt's own print dialog stood here: it confirmed with "Print" and offered page ranges that are
// never kept. The settings dialog offers printer, paper and orientation, and what is chosen in it
// is what the print dialog keeps and prints on.
TEST(PrintCups, PrinterSettingsDialogKeepsPrinterPaperAndOrientation)
{
    DialogGuard seam;
    seam.SetDefaultAnswer(true);
    ImageFolderGuard skin{SkinFolder()};
    TFormPrintMenu menu;
    ASSERT_EQ(menu.CBPrinterList->currentText(), kQueue);
    // Answers the real dialog from inside its modal loop.
    auto inSettings = [&](const std::function<void(TPrinterSetupDialog&)>& steps) {
        bool ran = false;
        QTimer::singleShot(0, &menu, [&] {
            auto* dialog = qobject_cast<TPrinterSetupDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            steps(*dialog);
            ran = true;
        });
        Click(menu.ImgBtnPrinterConfig);
        EXPECT_TRUE(ran);
    };
    auto paperIs = [&](QPageSize::PageSizeId id) {
        return menu.Printer().pageLayout().pageSize().isEquivalentTo(QPageSize(id));
    };
    const QString jobFile = CupsEnvironment::JobFile;
    RunOpen(
        menu, [&] { return menu.ShowModal(UserLines(3)); },
        [&] {
            inSettings([&](TPrinterSetupDialog& dialog) {
                EXPECT_EQ(dialog.BtnOK->text(), QStringLiteral("OK"));
                EXPECT_EQ(dialog.BtnCancel->text(), QStringLiteral("キャンセル"));
                EXPECT_EQ(dialog.CBPrinter->currentText(), kQueue);
                EXPECT_EQ(dialog.CBPaper->currentText(), QStringLiteral("A4"));
                EXPECT_EQ(dialog.CBPaper->count(), 3);
                // Another printer keeps the paper chosen when it has it too.
                dialog.CBPaper->setCurrentIndex(dialog.CBPaper->findText(QStringLiteral("A5")));
                dialog.CBPrinter->setCurrentIndex(dialog.CBPrinter->findText(kPaused));
                EXPECT_EQ(dialog.CBPaper->currentText(), QStringLiteral("A5"));
                QTest::mouseClick(dialog.RBLandscape, Qt::LeftButton);
                QTest::mouseClick(dialog.BtnCancel, Qt::LeftButton);
            });
            EXPECT_EQ(menu.Printer().printerName(), kQueue) << "cancelled: nothing kept";
            EXPECT_TRUE(paperIs(QPageSize::A4));
            EXPECT_EQ(menu.Printer().pageLayout().orientation(), QPageLayout::Portrait);

            inSettings([&](TPrinterSetupDialog& dialog) {
                dialog.CBPrinter->setCurrentIndex(dialog.CBPrinter->findText(kRefusing));
                dialog.CBPaper->setCurrentIndex(dialog.CBPaper->findText(QStringLiteral("A5")));
                QTest::mouseClick(dialog.RBLandscape, Qt::LeftButton);
                dialog.grab().save(ShotFolder() + QStringLiteral("/printer_setup.png"));
                QTest::mouseClick(dialog.BtnOK, Qt::LeftButton);
            });
            EXPECT_EQ(menu.CBPrinterList->currentText(), kRefusing);
            EXPECT_EQ(menu.Printer().printerName(), kRefusing);
            EXPECT_TRUE(paperIs(QPageSize::A5));
            EXPECT_EQ(menu.Printer().pageLayout().orientation(), QPageLayout::Landscape);

            // Back on the printer that prints, portrait: the job goes out on A5. The pages are
            // landscape, so the print turns the sheet (the dialog's orientation rule).
            inSettings([&](TPrinterSetupDialog& dialog) {
                EXPECT_EQ(dialog.CBPaper->currentText(), QStringLiteral("A5")) << "the kept paper is shown";
                EXPECT_TRUE(dialog.RBLandscape->isChecked()) << "the kept orientation is shown";
                dialog.CBPrinter->setCurrentIndex(dialog.CBPrinter->findText(kQueue));
                QTest::mouseClick(dialog.RBPortrait, Qt::LeftButton);
                QTest::mouseClick(dialog.BtnOK, Qt::LeftButton);
            });
            EXPECT_EQ(menu.CBPrinterList->currentText(), kQueue);
            EXPECT_TRUE(paperIs(QPageSize::A5));
            EXPECT_EQ(menu.Printer().pageLayout().orientation(), QPageLayout::Portrait);
            QFile::remove(jobFile);
            Click(menu.ImgBtnPrint);
            EXPECT_FALSE(menu.isVisible()) << "printed";
        });
    ASSERT_TRUE(CupsEnvironment::Peer->WaitForJobFile(kQueue, jobFile));
    int pageCount = 0;
    double width = 0;
    double height = 0;
    QString error;
    ASSERT_TRUE(PdfInfo(jobFile, pageCount, width, height, error)) << error.toStdString();
    EXPECT_NEAR(width, 595.3, 1.0) << "A5 landscape";
    EXPECT_NEAR(height, 419.5, 1.0);
}
