// The notice of an added or edited record, sent through a real SMTP server (aiosmtpd): only one
// notice (the exit's when the record has an exit), its result recorded in the stored record,
// and no deadlock with the sending thread when the server stalls.
#include "MailPeers.h"
#include "RecorderMailFixture.h"
#include "WorkTimePageFixture.h"
#include "mail/ThSendMailThread.h"
#include "records/ThLockHolder.h"
#include "widgets/ImageButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QTimeEdit>
#include <gtest/gtest.h>

using namespace WorkTimePage;

namespace {

class WorkTimeNoticeTest : public ::testing::Test
{
protected:
    void Prepare(int smtpPort, int replyTimeoutMs = 3000)
    {
        FRecorder = RecorderMail::MakeRecorder(smtpPort, replyTimeoutMs);
        FRecorder->ThConfigInfo()->SetUseAutoInputEtcData(true);
        RecorderMail::AddUser(*FRecorder, QStringLiteral("P1"), QStringLiteral("生徒 一"),
                              QStringLiteral("parent@example.jp"));
    }

    // Adds a record for P1 with the send box ticked: entry 09:00, exit 10:00 when withExit.
    void AddWithNotice(TTabSheetWorkTime& page, bool withExit)
    {
        WhenDialogOpens([this, withExit] {
            TFormEditWorkTimeData& d = *FWindows.Edit;
            d.DTPWorkStartTime->setTime(QTime(9, 0));
            d.ChkBUseWorkFinishDateTime->setChecked(withExit);
            d.DTPWorkFinishTime->setTime(QTime(10, 0));
            d.ChkBSendMail->setChecked(true);
            QTest::mouseClick(d.ImgBtnOK, Qt::LeftButton);
        });
        page.ImgBtnAddWorkTimeClick();
    }

    const TThWorkTimeInfo& Stored(int i) { return *FRecorder->ThWorkTimeInfoManager()->GetItem(i); }

    TWindows FWindows;
    std::unique_ptr<TThTimeRecorder> FRecorder;
    DialogGuard FSeam;
};

TEST_F(WorkTimeNoticeTest, AddWithAnExitSendsOnlyTheExitNoticeAndRecordsIt)
{
    MailPeers::SmtpServer server;
    QString error;
    ASSERT_TRUE(server.Start(&error)) << error.toStdString();
    Prepare(server.Port());
    InWindow(FWindows, *FRecorder, [&](TTabSheetWorkTime& page) { AddWithNotice(page, true); });
    EXPECT_EQ(FSeam.MessageTexts(), QStringList{"追加しました"});
    ASSERT_EQ(server.Messages().size(), 1);
    const QJsonObject mail = RecorderMail::DecodeWithPython(server.Messages()[0].data, &error);
    EXPECT_TRUE(mail.value(QStringLiteral("subject")).toString().contains(QStringLiteral("10:00")))
        << mail.value(QStringLiteral("subject")).toString().toStdString();
    ASSERT_EQ(FRecorder->ThWorkTimeInfoManager()->Count(), 1);
    EXPECT_EQ(Stored(0).ResultSendMail(), rsWorkFinishSuccess);
}

TEST_F(WorkTimeNoticeTest, EditOfARecordWithoutExitSendsTheEntryNotice)
{
    MailPeers::SmtpServer server;
    QString error;
    ASSERT_TRUE(server.Start(&error)) << error.toStdString();
    Prepare(server.Port());
    AddRecord(*FRecorder, QStringLiteral("P1"), At(12, 14, 8, 0), 0);
    InWindow(FWindows, *FRecorder, [&](TTabSheetWorkTime& page) {
        SelectRows(page, {0});
        WhenDialogOpens([&] {
            FWindows.Edit->EditEtc->setText(QStringLiteral("遅刻"));
            FWindows.Edit->ChkBSendMail->setChecked(true);
            QTest::mouseClick(FWindows.Edit->ImgBtnOK, Qt::LeftButton);
        });
        page.ImgBtnEditWorkTimeClick();
    });
    EXPECT_EQ(FSeam.MessageTexts(), QStringList{"編集しました"});
    ASSERT_EQ(server.Messages().size(), 1);
    const QJsonObject mail = RecorderMail::DecodeWithPython(server.Messages()[0].data, &error);
    EXPECT_TRUE(mail.value(QStringLiteral("subject")).toString().contains(QStringLiteral("08:00")));
    EXPECT_EQ(Stored(0).ResultSendMail(), rsWorkStartSuccess);
    EXPECT_EQ(Stored(0).Etc(), QStringLiteral("遅刻"));
}

// The row shows the state of the last search: the failed notice shows once the list is rebuilt.
TEST_F(WorkTimeNoticeTest, AFailedNoticeIsRecordedSilentlyAndShowsAtTheNextSearch)
{
    Prepare(RecorderMail::ClosedPort());
    QString before, after;
    InWindow(FWindows, *FRecorder, [&](TTabSheetWorkTime& page) {
        AddWithNotice(page, true);
        before = page.LVWorkTimeInfoList->model()->index(0, 7).data().toString();
        page.FilterWorkTimeInfo();
        after = page.LVWorkTimeInfoList->model()->index(0, 7).data().toString();
    });
    EXPECT_EQ(FSeam.MessageTexts(), QStringList{"追加しました"});
    EXPECT_EQ(Stored(0).ResultSendMail(), rsWorkFinishFail);
    EXPECT_EQ(before, QString());
    EXPECT_EQ(after, QStringLiteral("[退室送信失敗]"));
}

// The sending thread holds the mail lock on a server that never answers the message; the page's
// notice waits for it without holding the data lock, which the thread needs to finish.
TEST_F(WorkTimeNoticeTest, AStalledServerDoesNotDeadlockWithTheSendingThread)
{
    MailPeers::FaultServer stall(QStringLiteral("stall-after-data"));
    QString error;
    ASSERT_TRUE(stall.Start(&error)) << error.toStdString();
    Prepare(stall.Port(), 2000);
    TThUserInfo& user = *FRecorder->ThUserInfoManager()->GetItem(0);
    const TDateTime queued = At(12, 14, 7, 0);
    RecorderMail::AddRecord(*FRecorder, QStringLiteral("P1"), queued, 0);
    {
        TThLockHolder lock(FRecorder->DataLock());
        FRecorder->ReserveSendStampMail(user, queued, smWorkStart);
    }

    bool threadDone = false;
    auto* thread = new TThSendMailThread(*FRecorder);
    QObject::connect(thread, &TThSendMailThread::Completed, [&](const QString&) { threadDone = true; });
    thread->start();
    // Wait until the thread is inside the stalled exchange (it holds the mail lock).
    QDeadlineTimer inside(15000);
    while (!stall.ReceivedLines().join(QLatin1Char('\n')).contains(QStringLiteral("DATA")) &&
           !inside.hasExpired())
        QTest::qWait(20);
    ASSERT_FALSE(inside.hasExpired()) << stall.Output().toStdString();

    QElapsedTimer clock;
    clock.start();
    InWindow(FWindows, *FRecorder, [&](TTabSheetWorkTime& page) { AddWithNotice(page, false); });
    const qint64 elapsed = clock.elapsed();
    QDeadlineTimer end(30000);
    while (!threadDone && !end.hasExpired())
        QTest::qWait(20);
    EXPECT_TRUE(threadDone);
    EXPECT_LT(elapsed, 30000);
    EXPECT_EQ(FSeam.MessageTexts(), QStringList{"追加しました"});
    {
        TThLockHolder sync(FRecorder->MailLock());
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    TThLockHolder lock(FRecorder->DataLock());
    ASSERT_EQ(FRecorder->ThWorkTimeInfoManager()->Count(), 2);
    EXPECT_EQ(Stored(0).ResultSendMail(), rsWorkStartFail); // the thread's notice
    EXPECT_EQ(Stored(1).ResultSendMail(), rsWorkStartFail); // the page's notice
}

} // namespace
