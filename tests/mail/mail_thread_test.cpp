// The sending thread against real servers: a stamp on the main thread never waits for a
// server the thread is stuck on, a run with nothing to do connects nowhere, and the exit
// sequence waits for a run before it sends what was queued meanwhile. Also run under
// ThreadSanitizer (build with -DTALLYPORT_TSAN=ON).

#include "MailPeers.h"
#include "RecorderMailFixture.h"
#include "mail/ThMailClients.h"
#include "mail/ThSendMailThread.h"
#include "records/DateTime.h"
#include "records/ThLockHolder.h"
#include "records/ThTimeRecorder.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>

using namespace RecorderMail;

namespace {

QString s(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// A started thread whose finished() the test awaits later.
class StartedRun
{
public:
    explicit StartedRun(TThTimeRecorder& recorder) : FRecorder(recorder)
    {
        auto* thread = new TThSendMailThread(recorder);
        QObject::connect(thread, &TThSendMailThread::Completed, &FContext, [this](const QString& msgError) {
            FMsgError = msgError;
            FFinished = true;
        });
        FThread = thread;
        thread->start();
    }

    // The run has taken the mail lock (it holds it to its end).
    bool WaitUntilHoldingMailLock(int boundMs)
    {
        QDeadlineTimer deadline(boundMs);
        while (!deadline.hasExpired()) {
            if (!FRecorder.MailLock().tryLock())
                return true;
            FRecorder.MailLock().unlock();
            QThread::msleep(5);
        }
        return false;
    }

    bool Running() const { return !FFinished && FThread->isRunning(); }

    bool WaitFinished(int boundMs)
    {
        QDeadlineTimer deadline(boundMs);
        while (!FFinished && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        if (FFinished) {
            {
                TThLockHolder sync(FRecorder.MailLock());
            }
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        return FFinished;
    }

    QString MsgError() const { return FMsgError; }

    ~StartedRun()
    {
        if (!FFinished && !WaitFinished(120000))
            ADD_FAILURE() << "the sending thread did not end";
    }

private:
    TThTimeRecorder& FRecorder;
    QObject FContext;
    TThSendMailThread* FThread = nullptr;
    bool FFinished = false;
    QString FMsgError;
};

thResultSendMail stateOf(TThTimeRecorder& recorder, const QString& userID, TDateTime entry)
{
    TThLockHolder data(recorder.DataLock());
    TThWorkTimeInfo* w = FindRecord(recorder, userID, entry);
    return w ? w->ResultSendMail() : rsNone;
}

int queued(TThTimeRecorder& recorder)
{
    TThLockHolder data(recorder.DataLock());
    return recorder.ThReserveSendStampMailList()->Count();
}

} // namespace

TEST(SendMailThread, StampDoesNotWaitForAServerTheThreadIsStuckOn)
{
    MailPeers::FaultServer silent(QStringLiteral("silent"));
    QString error;
    ASSERT_TRUE(silent.Start(&error)) << error.toStdString();
    constexpr int kReplyTimeout = 4000;
    auto recorder = MakeRecorder(silent.Port(), kReplyTimeout);
    TThUserInfo& first =
        AddUser(*recorder, QStringLiteral("u1"), s("一郎"), QStringLiteral("ichiro@example.jp"));
    TThUserInfo& second =
        AddUser(*recorder, QStringLiteral("u2"), s("二郎"), QStringLiteral("jiro@example.jp"));
    const TDateTime entry1 = DateTime::EncodeDateTime(2026, 12, 14, 8, 0);
    AddRecord(*recorder, first.UserID(), entry1, 0);
    recorder->ReserveSendStampMail(first, entry1, smWorkStart);
    QTemporaryDir dir;

    StartedRun run(*recorder);
    ASSERT_TRUE(run.WaitUntilHoldingMailLock(5000));
    QThread::msleep(300); // well inside the wait for the silent server's greeting

    // A stamp: the rule, the queueing and the save under the data lock, as the station does.
    QElapsedTimer stamp;
    stamp.start();
    const TDateTime entry2 = DateTime::EncodeDateTime(2026, 12, 14, 8, 1);
    {
        TThLockHolder data(recorder->DataLock());
        QString msg;
        ASSERT_TRUE(recorder->ThWorkTimeInfoManager()->RegistWorkTimeStart(second.UserID(), entry2, msg));
        recorder->ReserveSendStampMail(second, entry2, smWorkStart);
        ASSERT_TRUE(recorder->SaveToFile(dir.filePath(QStringLiteral("access.dat"))));
    }
    const qint64 stampMs = stamp.elapsed();
    EXPECT_TRUE(run.Running()) << "the run was expected to be still waiting for the server";
    EXPECT_LT(stampMs, kReplyTimeout / 4) << "the stamp waited for the mail server";

    ASSERT_TRUE(run.WaitFinished(30000));
    EXPECT_EQ(run.MsgError(), QString());
    // The server never answered: both notices are recorded as failed and leave the queue.
    EXPECT_EQ(stateOf(*recorder, first.UserID(), entry1), rsWorkStartFail);
    EXPECT_EQ(stateOf(*recorder, second.UserID(), entry2), rsWorkStartFail);
    EXPECT_EQ(queued(*recorder), 0);
    ASSERT_TRUE(recorder->MailLock().tryLock());
    recorder->MailLock().unlock();
}

TEST(SendMailThread, RunWithNothingToDoConnectsNowhere)
{
    MailPeers::SmtpServer server;
    QString error;
    ASSERT_TRUE(server.Start(&error)) << error.toStdString();
    RecordingProxy proxy;
    ASSERT_TRUE(proxy.Start({{QStringLiteral("smtp"), server.Port()}}, &error)) << error.toStdString();
    auto recorder = MakeRecorder(proxy.Ports().at(0));
    recorder->ThConfigInfo()->SetSendRetryMailFlg(true);
    AddUser(*recorder, QStringLiteral("u1"), s("一郎"), QStringLiteral("ichiro@example.jp"));
    AddRecord(*recorder, QStringLiteral("u1"), DateTime::Now() - 0.1, 0, rsWorkStartSuccess);

    const ThreadRun run = RunSendThread(*recorder, 10000);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.msgError, QString());
    EXPECT_TRUE(proxy.Log().isEmpty()) << proxy.Log().join(QLatin1Char('\n')).toStdString();
}

TEST(SendMailThread, ExitWaitsForTheRunThenSendsWhatWasQueuedMeanwhile)
{
    // The run's server takes the message and never answers its end.
    MailPeers::FaultServer stall(QStringLiteral("stall-after-data"));
    MailPeers::SmtpServer good;
    QString error;
    ASSERT_TRUE(stall.Start(&error)) << error.toStdString();
    ASSERT_TRUE(good.Start(&error)) << error.toStdString();
    auto recorder = MakeRecorder(stall.Port(), 3000);
    TThUserInfo& first =
        AddUser(*recorder, QStringLiteral("u1"), s("一郎"), QStringLiteral("ichiro@example.jp"));
    TThUserInfo& second =
        AddUser(*recorder, QStringLiteral("u2"), s("二郎"), QStringLiteral("jiro@example.jp"));
    const TDateTime entry1 = DateTime::EncodeDateTime(2026, 12, 14, 8, 0);
    const TDateTime entry2 = DateTime::EncodeDateTime(2026, 12, 14, 8, 1);
    AddRecord(*recorder, first.UserID(), entry1, 0);
    recorder->ReserveSendStampMail(first, entry1, smWorkStart);

    StartedRun run(*recorder);
    QDeadlineTimer deadline(10000);
    while (!stall.ReceivedLines().contains(QStringLiteral(".")) && !deadline.hasExpired())
        QThread::msleep(20);
    ASSERT_TRUE(stall.ReceivedLines().contains(QStringLiteral(".")))
        << "the run did not reach the end of DATA";

    // A stamp during the drain: its notice stays queued for the next run or the exit.
    {
        TThLockHolder data(recorder->DataLock());
        QString msg;
        ASSERT_TRUE(recorder->ThWorkTimeInfoManager()->RegistWorkTimeStart(second.UserID(), entry2, msg));
        recorder->ReserveSendStampMail(second, entry2, smWorkStart);
        recorder->ThConfigInfo()->SetSmtpPortNo(good.Port());
    }

    // The exit sequence.
    {
        TThLockHolder mail(recorder->MailLock());
        // The run has ended its work: its notice is recorded, and it holds nothing any more.
        EXPECT_EQ(stateOf(*recorder, first.UserID(), entry1), rsWorkStartFail);
        EXPECT_EQ(queued(*recorder), 1);
        ASSERT_TRUE(recorder->MailServerAuthAndConnect());
        recorder->SendMailFromReserveSendStampMailList();
        recorder->MailServerDisconnect();
    }
    ASSERT_TRUE(run.WaitFinished(30000));
    EXPECT_EQ(run.MsgError(), QString());
    EXPECT_EQ(stateOf(*recorder, second.UserID(), entry2), rsWorkStartSuccess);
    EXPECT_EQ(queued(*recorder), 0);
    const auto messages = good.Messages();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.at(0).rcptTos, QStringList{QStringLiteral("jiro@example.jp")});
}
