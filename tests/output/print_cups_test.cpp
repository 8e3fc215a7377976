// Printing for real: a private CUPS server with a queue that writes each job to a file, a queue
// that refuses jobs, a paused queue, one that holds every job, a slow one and one whose file
// cannot be written. The print dialog finds the printers through CUPS like any program.
#include "CupsPeer.h"
#include "PrintTestSupport.h"
#include "PrinterSetupGuard.h"
#include "TestGuards.h"
#include "WidgetGuards.h"
#include "WidgetTestTools.h"
#include "output/CupsJobs.h"
#include "output/FormPrintMenu.h"
#include "output/PrintPages.h"
#include "output/PrinterSetupDialog.h"
#include "output/ThPrintManager.h"
#include "widgets/ImageButton.h"
#include "widgets/MessageDialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPageSize>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <cups/cups.h>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

using namespace printtest;

namespace {

void Click(TImageButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(10, 10));
}

// Waits until the print a click started has ended: the dialog closed as printed, or it is usable
// again (a job is followed with the dialog disabled).
bool WaitForPrint(TFormPrintMenu& menu)
{
    return QTest::qWaitFor([&] { return !menu.isVisible() || menu.isEnabled(); }, 20000);
}

int RunOpen(TFormPrintMenu& menu, const std::function<int()>& open, const std::function<void()>& steps)
{
    QTimer::singleShot(0, &menu, [&] {
        steps();
        EXPECT_TRUE(WaitForPrint(menu));
        if (menu.isVisible())
            Click(menu.ImgBtnCancel);
    });
    return open();
}

const QString kQueue = QStringLiteral("TallyportPDF");
const QString kRefusing = QStringLiteral("Refusing");
const QString kPaused = QStringLiteral("Paused");
const QString kFailing = QStringLiteral("Failing");
const QString kHeld = QStringLiteral("Held");
const QString kSlow = QStringLiteral("Slow");
const QString kRemoved = QStringLiteral("Removed");
// Instances of two queues, from the user's lpoptions: the system lists them, the server does not.
const QString kSlowDraft = kSlow + QStringLiteral("/draft");
const QString kHeldDraft = kHeld + QStringLiteral("/draft");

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
        // libcups reads the user's lpoptions below HOME, which it takes once per thread.
        Folders = std::make_unique<DataFoldersGuard>();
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
        ASSERT_TRUE(Peer->AddFileQueue(kHeld, Peer->OutputFolder() + QStringLiteral("/held.pdf")))
            << Peer->Error().toStdString();
        ASSERT_TRUE(Peer->SetQueueOption(kHeld, QStringLiteral("job-hold-until-default=indefinite")))
            << Peer->Error().toStdString();
        ASSERT_TRUE(Peer->AddSlowQueue(kSlow, Peer->OutputFolder() + QStringLiteral("/slow.pdf"), 2000))
            << Peer->Error().toStdString();
        ASSERT_TRUE(Peer->AddFileQueue(kQueue, JobFile, true, true)) << Peer->Error().toStdString();
        QDir().mkpath(Folders->Home() + QStringLiteral("/.cups"));
        QFile lpoptions(Folders->Home() + QStringLiteral("/.cups/lpoptions"));
        ASSERT_TRUE(lpoptions.open(QIODevice::WriteOnly));
        lpoptions.write(
            QStringLiteral("Dest %1 media=A4\nDest %2 media=A4\n").arg(kSlowDraft, kHeldDraft).toUtf8());
    }
    void TearDown() override
    {
        Peer.reset();
        Server.reset();
        Folders.reset();
    }

    static inline std::unique_ptr<DataFoldersGuard> Folders;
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
    ASSERT_EQ(menu.CBPrinterList->count(), 8);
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

// Making, drawing and handing over the pages of a long list take seconds after the question's Yes:
// by then the question has gone, the dialog is painted again whole under the wait cursor before a
// page is made, and the cursor is gone when the job is followed to its end; the error box of a
// printer that refuses comes with the usual cursor.
TEST(PrintCups, ThePrintStepRunsUnderTheWaitCursorAfterTheQuestionHasGone)
{
    DialogGuard seam;
    ImageFolderGuard skin{SkinFolder()};
    for (const QString& queue : {kQueue, kRefusing}) {
        SCOPED_TRACE(queue.toStdString());
        TFormPrintMenu menu;
        QRect question;
        QList<bool> waitCursorAtBox;
        seam.Clear();
        seam.AnswerWith([&](const TMessageRequest& request) {
            waitCursorAtBox << (QGuiApplication::overrideCursor() != nullptr);
            if (request.kind == TMessageKind::Question)
                question = ShowAndCloseBox(&menu);
            return true;
        });
        std::unique_ptr<PaintWatch> paints;
        RunOpen(
            menu, [&] { return menu.ShowModal(otNotCalculation, WorkTimeLines(35)); },
            [&] {
                menu.CBPrinterList->setCurrentIndex(menu.CBPrinterList->findText(queue));
                ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
                paints = std::make_unique<PaintWatch>([&] { return menu.ThPrintManager().Count() == 0; });
                Click(menu.ImgBtnPrint);
                if (queue == kQueue)
                    RenderWidgetPng(&menu, QStringLiteral("FormPrintMenu_print_step"));
            });
        seam.AnswerWith({});
        ASSERT_TRUE(paints);
        EXPECT_FALSE(question.isEmpty());
        EXPECT_TRUE(paints->NotPaintedUnderWaitCursor(&menu, menu.rect()).isEmpty())
            << "the dialog was not painted under the wait cursor before the pages were made";
        EXPECT_EQ(menu.ThPrintManager().Count(), 2);
        EXPECT_EQ(waitCursorAtBox, queue == kQueue ? QList<bool>{false} : (QList<bool>{false, false}));
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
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

// An instance of a queue that the print dialog lists prints on that queue.
TEST(PrintCups, AnInstanceOfAQueuePrints)
{
    DialogGuard seam;
    seam.SetDefaultAnswer(true);
    ImageFolderGuard skin{SkinFolder()};
    const QString slowFile = CupsEnvironment::Peer->OutputFolder() + QStringLiteral("/slow.pdf");
    QFile::remove(slowFile);
    TFormPrintMenu menu;
    ASSERT_GE(menu.CBPrinterList->findText(kSlowDraft), 0) << "the system lists the instance";
    const int result = RunOpen(
        menu, [&] { return menu.ShowModal(UserLines(3)); },
        [&] {
            menu.CBPrinterList->setCurrentIndex(menu.CBPrinterList->findText(kSlowDraft));
            Click(menu.ImgBtnPrint);
        });
    EXPECT_EQ(result, 1) << seam.MessageTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(seam.MessageTexts(), QStringList{QStringLiteral("印刷を開始してよろしいですか？")});
    EXPECT_TRUE(CupsEnvironment::Peer->WaitForJobFile(kSlow, slowFile));
}

// Until no job of queue is left unfinished; false on time-out.
bool QueueDrains(const QString& queue)
{
    return QTest::qWaitFor(
        [&] { return CupsEnvironment::Peer->JobCount(queue, QStringLiteral("not-completed")) == 0; }, 20000);
}

// Jobs the server accepts and then does not print, a printer removed after the dialog listed it,
// and a server that cannot be reached: the error box says which, the dialog stays open and the
// wait stays short. A job reported as not printed is cancelled: nothing of it prints later, also
// when the print is tried again from the dialog and the queue is resumed afterwards.
TEST(PrintCups, AJobThatIsNotPrintedIsNoSuccess)
{
    TCupsPeer& peer = *CupsEnvironment::Peer;
    const QString pausedFile = peer.OutputFolder() + QStringLiteral("/paused.pdf");
    int newestOnDefault = 0;
    struct Case
    {
        QString queue;
        QString server; // empty: the private server
        QStringList expected;
        int attempts;                     // the print is tried again after each box
        std::function<void()> before;     // runs before the dialog lists the printers
        std::function<void()> listed;     // runs once it has listed them
        std::function<void()> afterwards; // runs once it has closed
    };
    const Case cases[] = {
        {kPaused,
         {},
         {QStringLiteral("プリンターが一時停止しています: ") + kPaused,
          QStringLiteral("印刷ジョブは取り消しました")},
         2,
         {},
         {},
         [&] {
             // Resumed, the queue prints what it still holds: nothing.
             ASSERT_TRUE(peer.Resume(kPaused)) << peer.Error().toStdString();
             EXPECT_TRUE(QueueDrains(kPaused));
             EXPECT_FALSE(QFile::exists(pausedFile));
             ASSERT_TRUE(peer.Pause(kPaused)) << peer.Error().toStdString();
         }},
        {kHeld,
         {},
         {QStringLiteral("印刷ジョブが保留されました: ") + kHeld,
          QStringLiteral("印刷ジョブは取り消しました")},
         2,
         {},
         {},
         {}},
        // An instance prints on its queue, and its job is followed there.
        {kHeldDraft,
         {},
         {QStringLiteral("印刷ジョブが保留されました: ") + kHeldDraft,
          QStringLiteral("印刷ジョブは取り消しました")},
         1,
         {},
         {},
         {}},
        {kFailing,
         {},
         {QStringLiteral("印刷に失敗しました: ") + kFailing, QStringLiteral("印刷ジョブが停止しました"),
          QStringLiteral("印刷ジョブは取り消しました")},
         1,
         {},
         {},
         {}},
        {kRemoved,
         {},
         {QStringLiteral("印刷に失敗しました: ") + kRemoved, QStringLiteral("プリンターが見つかりません")},
         2,
         [&] {
             newestOnDefault = NewestOwnJobId(kQueue);
             ASSERT_TRUE(peer.AddFileQueue(kRemoved, peer.OutputFolder() + QStringLiteral("/removed.pdf")))
                 << peer.Error().toStdString();
         },
         [&] { ASSERT_TRUE(peer.RemoveQueue(kRemoved)) << peer.Error().toStdString(); },
         [&] { EXPECT_EQ(NewestOwnJobId(kQueue), newestOnDefault) << "nothing went to another printer"; }},
        {kQueue,
         QStringLiteral("127.0.0.1:9"),
         {QStringLiteral("印刷に失敗しました: ") + kQueue,
          QStringLiteral("プリンターサーバーに接続できません")},
         1,
         {},
         {},
         {}},
        // Another printer than the one the printer object had: the server lists none now.
        {kRefusing,
         QStringLiteral("127.0.0.1:9"),
         {QStringLiteral("印刷に失敗しました: ") + kRefusing,
          QStringLiteral("プリンターサーバーに接続できません")},
         1,
         {},
         {},
         {}},
    };
    ImageFolderGuard skin{SkinFolder()};
    // One case at a time: a failed assertion ends its case only.
    auto run = [&](const Case& c) {
        SCOPED_TRACE(c.queue.toStdString() + " " + c.server.toStdString());
        DialogGuard seam;
        bool waitCursorUnderBox = false;
        seam.AnswerWith([&](const TMessageRequest& request) {
            if (request.kind == TMessageKind::Error)
                waitCursorUnderBox = QGuiApplication::overrideCursor() != nullptr;
            return true;
        });
        if (c.before)
            c.before();
        // The printers are listed while the server answers, as when it goes away later.
        TFormPrintMenu menu;
        if (c.listed)
            c.listed();
        std::optional<CupsServerGuard> server;
        if (!c.server.isEmpty())
            server.emplace(c.server);
        QElapsedTimer clock;
        clock.start();
        const int result = RunOpen(
            menu, [&] { return menu.ShowModal(UserLines(3)); },
            [&] {
                menu.CBPrinterList->setCurrentIndex(menu.CBPrinterList->findText(c.queue));
                for (int i = 0; i < c.attempts; ++i) {
                    Click(menu.ImgBtnPrint);
                    EXPECT_TRUE(WaitForPrint(menu));
                    EXPECT_TRUE(menu.isVisible()) << "the dialog stays open";
                }
            });
        EXPECT_LT(clock.elapsed(), 10000 * c.attempts) << "the job is followed for a few seconds at most";
        EXPECT_EQ(result, 2);
        ASSERT_EQ(seam.Messages().size(), 2 * c.attempts);
        for (int i = 0; i < c.attempts; ++i) {
            const TMessageRequest& box = seam.Messages()[2 * i + 1];
            EXPECT_EQ(box.kind, TMessageKind::Error);
            for (const QString& part : c.expected)
                EXPECT_TRUE(box.text.contains(part)) << box.text.toStdString();
            EXPECT_FALSE(box.text.contains(QStringLiteral("No such file"))) << box.text.toStdString();
        }
        EXPECT_FALSE(waitCursorUnderBox) << "the wait cursor is gone before the box";
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        server.reset();
        // Nothing is left on the queue to print later; the server has no removed queue to ask.
        EXPECT_EQ(peer.JobCount(c.queue.section(QLatin1Char('/'), 0, 0), QStringLiteral("not-completed")),
                  c.queue == kRemoved ? -1 : 0);
        if (c.afterwards)
            c.afterwards();
    };
    for (const Case& c : cases)
        run(c);
}

// A job is followed until the server has printed it (or a few seconds at most) while the window
// keeps running: it repaints and its timers fire, disabled under the wait cursor, and the dialog
// closes as printed when the job is done.
TEST(PrintCups, TheWindowKeepsRunningWhileAJobIsFollowed)
{
    DialogGuard seam;
    seam.SetDefaultAnswer(true);
    ImageFolderGuard skin{SkinFolder()};
    const QString slowFile = CupsEnvironment::Peer->OutputFolder() + QStringLiteral("/slow.pdf");
    QFile::remove(slowFile);
    TFormPrintMenu menu;
    QElapsedTimer clock;
    qint64 lastTick = -1;
    qint64 longestGap = 0;
    int ticksWhileFollowing = 0;
    bool blockedUnderWaitCursor = true;
    QTimer ticker;
    ticker.setInterval(20);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        if (lastTick >= 0)
            longestGap = std::max(longestGap, now - lastTick);
        lastTick = now;
        if (menu.isVisible() && !menu.isEnabled()) {
            ++ticksWhileFollowing;
            blockedUnderWaitCursor = blockedUnderWaitCursor && QGuiApplication::overrideCursor() != nullptr;
        }
    });
    const int result = RunOpen(
        menu, [&] { return menu.ShowModal(UserLines(3)); },
        [&] {
            menu.CBPrinterList->setCurrentIndex(menu.CBPrinterList->findText(kSlow));
            clock.start();
            ticker.start();
            Click(menu.ImgBtnPrint);
            EXPECT_LT(clock.elapsed(), 1500) << "the click does not wait for the job";
            EXPECT_TRUE(menu.isVisible());
            EXPECT_FALSE(menu.isEnabled()) << "nothing can be clicked while the job is followed";
            EXPECT_NE(QGuiApplication::overrideCursor(), nullptr);
            QTest::qWait(300);
            menu.grab().save(ShotFolder() + QStringLiteral("/print_menu_following.png"));
            EXPECT_TRUE(WaitForPrint(menu));
            ticker.stop();
        });
    EXPECT_EQ(result, 1) << "printed";
    EXPECT_GE(ticksWhileFollowing, 20) << "the job takes two seconds";
    EXPECT_LT(longestGap, 1000);
    EXPECT_TRUE(blockedUnderWaitCursor);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(CupsEnvironment::Peer->WaitForJobFile(kSlow, slowFile));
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
// never kept. The settings dialog offers printer and paper, and what is chosen in it is what the
// print dialog keeps and prints on. It offers no orientation: the pages set it when they print.
TEST(PrintCups, PrinterSettingsDialogKeepsPrinterAndPaper)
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
                EXPECT_TRUE(dialog.findChildren<QRadioButton*>().isEmpty()) << "no orientation row";
                for (const QLabel* label : dialog.findChildren<QLabel*>())
                    EXPECT_NE(label->text(), QStringLiteral("印刷の向き"));
                QTest::mouseClick(dialog.BtnCancel, Qt::LeftButton);
            });
            EXPECT_EQ(menu.Printer().printerName(), kQueue) << "cancelled: nothing kept";
            EXPECT_TRUE(paperIs(QPageSize::A4));
            const QPageLayout::Orientation orientation = menu.Printer().pageLayout().orientation();

            inSettings([&](TPrinterSetupDialog& dialog) {
                dialog.CBPrinter->setCurrentIndex(dialog.CBPrinter->findText(kRefusing));
                dialog.CBPaper->setCurrentIndex(dialog.CBPaper->findText(QStringLiteral("A5")));
                dialog.grab().save(ShotFolder() + QStringLiteral("/printer_setup.png"));
                QTest::mouseClick(dialog.BtnOK, Qt::LeftButton);
            });
            EXPECT_EQ(menu.CBPrinterList->currentText(), kRefusing);
            EXPECT_EQ(menu.Printer().printerName(), kRefusing);
            EXPECT_TRUE(paperIs(QPageSize::A5));
            EXPECT_EQ(menu.Printer().pageLayout().orientation(), orientation) << "the dialog leaves it";

            // Back on the printer that prints: the job goes out on A5, landscape as the pages are.
            inSettings([&](TPrinterSetupDialog& dialog) {
                EXPECT_EQ(dialog.CBPaper->currentText(), QStringLiteral("A5")) << "the kept paper is shown";
                dialog.CBPrinter->setCurrentIndex(dialog.CBPrinter->findText(kQueue));
                QTest::mouseClick(dialog.BtnOK, Qt::LeftButton);
            });
            EXPECT_EQ(menu.CBPrinterList->currentText(), kQueue);
            EXPECT_TRUE(paperIs(QPageSize::A5));
            QFile::remove(jobFile);
            Click(menu.ImgBtnPrint);
            EXPECT_TRUE(WaitForPrint(menu));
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
