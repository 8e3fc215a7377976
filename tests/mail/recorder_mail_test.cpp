// The recorder's notices end to end: keywords, send-state rules, POP before SMTP and SMTP
// authentication against real servers, decoding by an independent mail parser, and the
// retry rules under a set clock.

#include "MailPeers.h"
#include "RecorderMailFixture.h"
#include "RetryWalkStepGuard.h"
#include "mail/ThMailClients.h"
#include "records/DateTime.h"
#include "records/ThLockHolder.h"
#include "records/ThTimeRecorder.h"

#include <QJsonArray>
#include <gtest/gtest.h>
#include <new>
#include <thread>
#include <utility>

using namespace RecorderMail;

namespace {

// Converts a UTF-8 literal, so Japanese names and expected texts can be written directly.
QString s(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// The clock of the program, fixed by a test and moved between runs of the thread.
class ClockTest : public ::testing::Test
{
protected:
    // TDateTime counts days, so hoursAgo divides by 24. For example, hoursAgo(6) is now minus
    // 0.25.
    TDateTime now() const { return clock.NowValue(); }
    TDateTime hoursAgo(double h) const { return now() - h / 24.0; }

    // Fixes the program's clock at 9:00 on a fixed day for the fixture's lifetime. Retry windows
    // then depend only on what the test sets with AdvanceSecs.
    ClockGuard clock{QDateTime(QDate(2026, 12, 14), QTime(9, 0))};
};

// The SMTP server requires AUTH with these credentials. The password contains "Secret", so the
// trace checks below can search for that word.
MailPeers::SmtpServerOptions authOptions()
{
    MailPeers::SmtpServerOptions options;
    options.authUser = QStringLiteral("register");
    options.authPass = QStringLiteral("smtp-Secret-9");
    return options;
}

MailPeers::SmtpServerOptions refusingOptions()
{
    MailPeers::SmtpServerOptions options;
    options.refuseRcpt = QStringLiteral("refused*");
    return options;
}

// The recipients of the server's RCPT commands from the from-th on, in order, joined by
// spaces (readable when a comparison fails).
std::string rcptsFrom(const MailPeers::SmtpServer& server, qsizetype from)
{
    QStringList addresses;
    const QList<QJsonObject> rcpts = server.Events(QStringLiteral("rcpt"));
    for (qsizetype i = from; i < rcpts.size(); ++i)
        addresses << rcpts.at(i).value(QStringLiteral("address")).toString();
    return addresses.join(QLatin1Char(' ')).toStdString();
}

} // namespace

// ---------------------------------------------------------------------------------------
// Send state of a stamp record

TEST(UpdateMailSendResult, FollowsTheEntryAndExitTables)
{
    // Each row holds the state before an update and the expected state after each of the four
    // updates: entry sent, entry failed, exit sent and exit failed.
    struct Row
    {
        thResultSendMail before;
        thResultSendMail entrySent, entryFailed, exitSent, exitFailed;
    };
    // Reading a row: from rsWorkStartFail, a successful exit leaves rsWorkStartFail, because the
    // failed entry stays due. A failed exit turns it into rsWorkBothFail.
    const Row rows[] = {
        {rsNone, rsWorkStartSuccess, rsWorkStartFail, rsWorkFinishSuccess, rsWorkFinishFail},
        {rsWorkStartFail, rsWorkStartSuccess, rsWorkStartFail, rsWorkStartFail, rsWorkBothFail},
        {rsWorkStartSuccess, rsWorkStartSuccess, rsWorkStartFail, rsWorkBothSuccess, rsWorkFinishFail},
        // An exit result recorded before the entry's (a drain sends the newest notice first)
        // keeps its half: a failed exit stays due for a retry.
        {rsWorkFinishFail, rsWorkFinishFail, rsWorkBothFail, rsWorkFinishFail, rsWorkFinishFail},
        {rsWorkFinishSuccess, rsWorkBothSuccess, rsWorkStartFail, rsWorkFinishSuccess, rsWorkFinishSuccess},
        {rsWorkBothFail, rsWorkFinishFail, rsWorkBothFail, rsWorkBothFail, rsWorkBothFail},
        {rsWorkBothSuccess, rsWorkBothSuccess, rsWorkStartFail, rsWorkBothSuccess, rsWorkBothSuccess},
    };
    const TDateTime entry = DateTime::EncodeDateTime(2026, 12, 14, 9, 0);
    const TDateTime exit = DateTime::EncodeDateTime(2026, 12, 14, 17, 30);
    for (const Row& row : rows) {
        const struct
        {
            thStampMode mode;
            TDateTime time;
            bool sent;
            thResultSendMail expected;
        } cases[] = {{smWorkStart, entry, true, row.entrySent},
                     {smWorkStart, entry, false, row.entryFailed},
                     {smWorkFinish, exit, true, row.exitSent},
                     {smWorkFinish, exit, false, row.exitFailed}};
        for (const auto& c : cases) {
            // A fresh manager holding a single record is built for each case, so the four updates
            // of a row do not build on one another.
            TThWorkTimeInfoManager works;
            auto w = std::make_unique<TThWorkTimeInfo>();
            w->SetUserID(QStringLiteral("u1"));
            w->SetWorkStartDateTime(entry);
            w->SetWorkFinishDateTime(exit);
            w->SetResultSendMail(row.before);
            works.Add(std::move(w));
            // The time passed is the record's own stamp for that mode; the test below shows that
            // any other time matches nothing.
            works.UpdateMailSendResult(QStringLiteral("u1"), c.mode, c.time, c.sent);
            EXPECT_EQ(works.GetItem(0)->ResultSendMail(), c.expected)
                << "before " << int(row.before) << " mode " << int(c.mode) << " sent " << c.sent;
        }
    }
}

// Two u1 records share the same entry. Only the later one in the list, at index 1, is updated; the
// earlier one keeps rsNone.
TEST(UpdateMailSendResult, ChangesOnlyTheUsersNewestRecordWithExactlyThatTime)
{
    const TDateTime entry = DateTime::EncodeDateTime(2026, 12, 14, 9, 0);
    TThWorkTimeInfoManager works;
    for (const char* id : {"u1", "u1", "u2"}) {
        auto w = std::make_unique<TThWorkTimeInfo>();
        w->SetUserID(QString::fromLatin1(id));
        w->SetWorkStartDateTime(entry);
        works.Add(std::move(w));
    }
    works.UpdateMailSendResult(QStringLiteral("u1"), smWorkStart, entry, true);
    EXPECT_EQ(works.GetItem(0)->ResultSendMail(), rsNone);
    EXPECT_EQ(works.GetItem(1)->ResultSendMail(), rsWorkStartSuccess);
    EXPECT_EQ(works.GetItem(2)->ResultSendMail(), rsNone);

    // No tolerance on the time, rest modes and unknown users change nothing.
    works.UpdateMailSendResult(QStringLiteral("u2"), smWorkStart, entry + 1.0 / DateTime::MSecsPerDay, false);
    // Rest modes leave the send state alone, like the time that is 1 ms off and the unknown user
    // u3.
    works.UpdateMailSendResult(QStringLiteral("u2"), smRestStart, entry, false);
    works.UpdateMailSendResult(QStringLiteral("u2"), smRestFinish, entry, false);
    works.UpdateMailSendResult(QStringLiteral("u3"), smWorkStart, entry, false);
    EXPECT_EQ(works.GetItem(2)->ResultSendMail(), rsNone);
}

// Queuing stores a copy of the user. Changing the user's address afterward leaves the queued
// notice addressed as it was.
TEST(ReserveSendStampMailList, OwnsCopiesAndHandsNoticesOut)
{
    TThTimeRecorder recorder{QString(), QString()};
    TThUserInfo user;
    user.SetUserID(QStringLiteral("u1"));
    user.SetMail_1(QStringLiteral("a@example.jp"));
    // 1.5 and 2.5 are raw day values; only their round trip through the queue matters here.
    recorder.ReserveSendStampMail(user, 1.5, smWorkStart);
    recorder.ReserveSendStampMail(user, 2.5, smWorkFinish);
    user.SetMail_1(QStringLiteral("changed@example.jp"));

    TThReserveSendStampMailList& queue = *recorder.ThReserveSendStampMailList();
    ASSERT_EQ(queue.Count(), 2);
    EXPECT_EQ(queue.GetItem(0)->ThUserInfo()->Mail_1(), QStringLiteral("a@example.jp"));
    EXPECT_EQ(queue.GetItem(1)->ThStampMode(), smWorkFinish);
    EXPECT_EQ(queue.GetItem(1)->ThWorkTime(), 2.5);

    const TThReserveSendStampMailInfo* first = queue.GetItem(0);
    std::unique_ptr<TThReserveSendStampMailInfo> taken;
    // Remove returns the item's old index and hands ownership out through the second argument,
    // keeping the same object.
    EXPECT_EQ(queue.Remove(first, &taken), 0);
    EXPECT_EQ(taken.get(), first);
    EXPECT_EQ(queue.IndexOf(first), -1);
    // The item is no longer listed, so a second Remove returns -1.
    EXPECT_EQ(queue.Remove(first), -1);

    // SetItem puts the taken item back at index 0 and returns the item it replaced. That is the
    // exit notice, which moved to index 0 when the first item was removed.
    auto replaced = queue.SetItem(0, std::move(taken));
    EXPECT_EQ(replaced->ThStampMode(), smWorkFinish);
    EXPECT_EQ(queue.GetItem(0), first);
}

// ---------------------------------------------------------------------------------------
// Keywords

TEST(ReplaceMailKeyword, ReplacesEveryKeywordInAnyCaseInOrder)
{
    TThTimeRecorder recorder{QString(), QString()};
    TThMailClientsImpl::Install(recorder);
    auto group = std::make_unique<TThGroupInfo>();
    group->SetGroupID(7);
    group->SetGroupName(s("営業部"));
    recorder.ThGroupInfoManager()->Add(std::move(group));

    TThUserInfo user;
    user.SetUserID(QStringLiteral("u01"));
    // The name contains a keyword. The expected output shows it replaced as well, so the name is
    // substituted before the date keyword is processed.
    user.SetUserName(s("山田 #DATE# 太郎"));
    user.SetGroupID(7);
    // This copy belongs to group 99, which the manager does not have, so #GROUP# expands to
    // nothing.
    TThUserInfo orphan = user;
    orphan.SetUserName(s("佐藤"));
    orphan.SetGroupID(99);

    // The seconds are 59, yet #TIME# shows 09:05: minutes are cut off, not rounded.
    const TDateTime monday = DateTime::EncodeDateTime(2026, 12, 14, 9, 5, 59);
    const struct
    {
        QString tmpl;
        const TThUserInfo* user;
        thStampMode mode;
        TDateTime time;
        QString expected;
    } cases[] = {
        {QStringLiteral("#ID#/#id#/#Id# #ID#"), &user, smWorkStart, monday,
         QStringLiteral("u01/u01/u01 u01")},
        {QStringLiteral("#name#"), &user, smWorkStart, monday, s("山田 2026/12/14 太郎")},
        {QStringLiteral("[#GROUP#]"), &user, smWorkStart, monday, s("[営業部]")},
        {QStringLiteral("[#group#]"), &orphan, smWorkStart, monday, QStringLiteral("[]")},
        {QStringLiteral("#IO#"), &user, smWorkStart, monday, s("入室")},
        {QStringLiteral("#io#"), &user, smRestStart, monday, s("入室")},
        {QStringLiteral("#IO#"), &user, smWorkFinish, monday, s("退室")},
        {QStringLiteral("#IO#"), &user, smRestFinish, monday, s("退室")},
        {QStringLiteral("#IO#"), &user, static_cast<thStampMode>(9), monday, QStringLiteral("#IO#")},
        {QStringLiteral("#Date# #TIME# #week#"), &user, smWorkStart, monday, s("2026/12/14 09:05 月")},
        {QStringLiteral("[#DATE#|#TIME#|#WEEK#]"), &user, smWorkStart, 0, s("[||土]")},
        {QStringLiteral("[#DATE#|#TIME#]"), &user, smWorkStart, -1.5, QStringLiteral("[|]")},
        {QStringLiteral("no keywords #NAMES#"), &user, smWorkStart, monday,
         QStringLiteral("no keywords #NAMES#")},
    };
    // Keywords match in any letter case. Rest modes read as entry or exit, and an unknown mode
    // leaves #IO# as it is. A time of 0 or below leaves the date and time empty, while the weekday
    // of 0 is still filled in. #NAMES# is not a keyword and stays as written.
    for (const auto& c : cases)
        EXPECT_EQ(recorder.ReplaceMailKeyword(c.tmpl, *c.user, c.mode, c.time), c.expected)
            << c.tmpl.toStdString();
}

// ---------------------------------------------------------------------------------------
// Connections

TEST(RecorderMail, UserWithoutAddressOpensNoConnection)
{
    // Both servers behind the proxy are down; any attempt would show in its log.
    RecordingProxy proxy;
    QString error;
    ASSERT_TRUE(
        proxy.Start({{QStringLiteral("smtp"), ClosedPort()}, {QStringLiteral("pop3"), ClosedPort()}}, &error))
        << error.toStdString();
    // Ports at index 0 and 1 are the proxy's SMTP and POP3 fronts, in the order given to Start.
    auto recorder = MakeRecorder(proxy.Ports().at(0));
    TThConfigInfo& config = *recorder->ThConfigInfo();
    config.SetUsePopBeforeSmtpFlg(true);
    config.SetPop3Server(QStringLiteral("127.0.0.1"));
    config.SetPop3PortNo(proxy.Ports().at(1));
    config.SetUseSMTPAuthFlg(true);
    TThUserInfo& user = AddUser(*recorder, QStringLiteral("u1"), s("無宛先"), QString());

    // The mail lock is held for the direct sends, as in every other direct call of SendStampMail
    // here.
    TThLockHolder mail(recorder->MailLock());
    // Both calls report success for a user with no address, whatever the fourth argument. The
    // empty proxy log below shows that neither the POP3 login nor the SMTP connection was tried.
    EXPECT_TRUE(
        recorder->SendStampMail(user, DateTime::EncodeDateTime(2026, 12, 14, 9, 0), smWorkStart, true));
    EXPECT_TRUE(
        recorder->SendStampMail(user, DateTime::EncodeDateTime(2026, 12, 14, 9, 0), smWorkStart, false));
    EXPECT_TRUE(proxy.Log().isEmpty()) << proxy.Log().join(QLatin1Char('\n')).toStdString();
}

// A queued notice for a user with no address is recorded as sent and leaves the queue. No message
// is produced.
TEST(RecorderMail, QueuedNoticeOfUserWithoutAddressCountsAsSent)
{
    MailPeers::SmtpServer server;
    QString error;
    ASSERT_TRUE(server.Start(&error)) << error.toStdString();
    auto recorder = MakeRecorder(server.Port());
    TThUserInfo& user = AddUser(*recorder, QStringLiteral("u1"), s("無宛先"), QString());
    const TDateTime entry = DateTime::EncodeDateTime(2026, 12, 14, 9, 0);
    AddRecord(*recorder, user.UserID(), entry, 0);
    recorder->ReserveSendStampMail(user, entry, smWorkStart);

    const ThreadRun run = RunSendThread(*recorder);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.msgError, QString());
    EXPECT_EQ(recorder->ThReserveSendStampMailList()->Count(), 0);
    EXPECT_EQ(FindRecord(*recorder, user.UserID(), entry)->ResultSendMail(), rsWorkStartSuccess);
    EXPECT_TRUE(server.Messages().isEmpty());
}

class PopBeforeSmtp : public ::testing::Test
{
protected:
    // A recording proxy sits in front of both servers and logs each command by connection number.
    // The tests can then check the order of the POP3 login and the SMTP sessions.
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(dovecot.Start(&error)) << error.toStdString();
        ASSERT_TRUE(smtp.Start(&error)) << error.toStdString();
        ASSERT_TRUE(proxy.Start(
            {{QStringLiteral("smtp"), smtp.Port()}, {QStringLiteral("pop3"), dovecot.Pop3Port()}}, &error))
            << error.toStdString();
        // Dovecot delays its answer to a wrong password by a few seconds.
        recorder = MakeRecorder(proxy.Ports().at(0), 15000);
        TThConfigInfo& config = *recorder->ThConfigInfo();
        config.SetUsePopBeforeSmtpFlg(true);
        config.SetPop3Server(QStringLiteral("127.0.0.1"));
        config.SetPop3PortNo(proxy.Ports().at(1));
        config.SetPop3Account(dovecot.Options().user);
        config.SetPop3Password(dovecot.Options().password);
        config.SetUseSMTPAuthFlg(true);
        config.SetSmtpAccount(smtp.Options().authUser);
        config.SetSmtpPassword(smtp.Options().authPass);
    }

    MailPeers::DovecotServer dovecot;
    MailPeers::SmtpServer smtp{authOptions()};
    RecordingProxy proxy;
    std::unique_ptr<TThTimeRecorder> recorder;
};

// The expected order is a POP3 login, then an SMTP session that only authenticates and quits, then
// a third session that authenticates again and sends.
TEST_F(PopBeforeSmtp, LogsInThenAuthenticatesThenSendsAuthenticatedAgain)
{
    TraceGuard traces;
    TThUserInfo& user =
        AddUser(*recorder, QStringLiteral("u1"), s("山田"), QStringLiteral("yamada@example.jp"));
    {
        TThLockHolder mail(recorder->MailLock());
        ASSERT_TRUE(
            recorder->SendStampMail(user, DateTime::EncodeDateTime(2026, 12, 14, 9, 0), smWorkStart, true));
    }

    const QStringList expected{
        QStringLiteral("1 pop3 OPEN"), QStringLiteral("1 pop3 USER"), QStringLiteral("1 pop3 PASS"),
        QStringLiteral("1 pop3 QUIT"), QStringLiteral("2 smtp OPEN"), QStringLiteral("2 smtp EHLO"),
        QStringLiteral("2 smtp AUTH"), QStringLiteral("2 smtp QUIT"), QStringLiteral("3 smtp OPEN"),
        QStringLiteral("3 smtp EHLO"), QStringLiteral("3 smtp AUTH"), QStringLiteral("3 smtp MAIL"),
        QStringLiteral("3 smtp RCPT"), QStringLiteral("3 smtp DATA"), QStringLiteral("3 smtp QUIT"),
    };
    // The leading number is the connection, so the test also checks that each step used a
    // connection of its own.
    EXPECT_EQ(proxy.Log(), expected) << proxy.Log().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(dovecot.Logins(), 1);
    const auto messages = smtp.Messages();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.at(0).authUser, QStringLiteral("register"));
    EXPECT_EQ(messages.at(0).rcptTos, QStringList{QStringLiteral("yamada@example.jp")});
    // Both passwords contain "Secret", so this checks that neither password reached the traces.
    EXPECT_FALSE(traces.All().contains(QStringLiteral("Secret")));
}

// A refused POP3 login must stop the send, both in a direct call and in the sending thread. No
// SMTP traffic may follow either one.
TEST_F(PopBeforeSmtp, WrongPop3PasswordSendsNothing)
{
    TraceGuard traces;
    recorder->ThConfigInfo()->SetPop3Password(QStringLiteral("wrong-Pop-Secret"));
    TThUserInfo& user =
        AddUser(*recorder, QStringLiteral("u1"), s("山田"), QStringLiteral("yamada@example.jp"));
    const TDateTime entry = DateTime::EncodeDateTime(2026, 12, 14, 9, 0);
    {
        TThLockHolder mail(recorder->MailLock());
        EXPECT_FALSE(recorder->SendStampMail(user, entry, smWorkStart, true));
    }
    // The sending thread: the queued notice is recorded as failed, nothing reaches SMTP.
    AddRecord(*recorder, user.UserID(), entry, 0);
    // The same notice is queued this time, so the thread path is checked against the same refused
    // login.
    recorder->ReserveSendStampMail(user, entry, smWorkStart);
    const ThreadRun run = RunSendThread(*recorder);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(FindRecord(*recorder, user.UserID(), entry)->ResultSendMail(), rsWorkStartFail);
    EXPECT_EQ(recorder->ThReserveSendStampMailList()->Count(), 0);

    for (const QString& line : proxy.Log())
        EXPECT_FALSE(line.contains(QStringLiteral("smtp"))) << line.toStdString();
    EXPECT_TRUE(smtp.Events().isEmpty());
    EXPECT_TRUE(smtp.Messages().isEmpty());
    EXPECT_EQ(dovecot.Logins(), 0);
    // One authentication exception is traced per attempt, and there were two attempts: the direct
    // call and the thread.
    EXPECT_EQ(traces.Lines().filter(QStringLiteral("AuthMailServer Exception:")).size(), 2);
    EXPECT_FALSE(traces.All().contains(QStringLiteral("Secret")));
}

TEST(RecorderMail, ReceivedNoticeDecodesToTheFilledTemplate)
{
    MailPeers::SmtpServer server;
    QString error;
    ASSERT_TRUE(server.Start(&error)) << error.toStdString();
    auto recorder = MakeRecorder(server.Port());
    auto group = std::make_unique<TThGroupInfo>();
    group->SetGroupID(3);
    group->SetGroupName(s("総務課"));
    recorder->ThGroupInfoManager()->Add(std::move(group));
    // A user with two addresses gets one message addressed to both. The second user has only a
    // second address, and that address alone is used.
    TThUserInfo& both = AddUser(*recorder, QStringLiteral("A-001"), s("山田 太郎"),
                                QStringLiteral("taro@example.jp"), QStringLiteral("taro.home@example.jp"));
    both.SetGroupID(3);
    TThUserInfo& second = AddUser(*recorder, QStringLiteral("A-002"), s("ｻﾄｳ 花子"), QString(),
                                  QStringLiteral("hanako@example.jp"));

    // The seconds of 8:58:30 do not appear: the subject shows 08:58.
    const TDateTime entry = DateTime::EncodeDateTime(2026, 12, 14, 8, 58, 30);
    const TDateTime exit = DateTime::EncodeDateTime(2026, 12, 19, 17, 3);
    {
        TThLockHolder mail(recorder->MailLock());
        ASSERT_TRUE(recorder->SendStampMail(both, entry, smWorkStart, true));
        ASSERT_TRUE(recorder->SendStampMail(second, exit, smWorkFinish, true));
    }
    const auto messages = server.Messages();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages.at(0).rcptTos,
              (QStringList{QStringLiteral("taro@example.jp"), QStringLiteral("taro.home@example.jp")}));
    EXPECT_EQ(messages.at(1).rcptTos, QStringList{QStringLiteral("hanako@example.jp")});

    const struct
    {
        const TThUserInfo* user;
        thStampMode mode;
        TDateTime time;
        QString subject;
        QString body;
    } expectations[] = {
        {&both, smWorkStart, entry, s("【入室】山田 太郎様 2026/12/14(月) 08:58"),
         s("山田 太郎様（ID A-001、総務課）\n2026/12/14（月）08:58 "
           "に入室しました。\nこのメールは送信専用です。\n")},
        // Half-width katakana travels as its full-width form in ISO-2022-JP.
        {&second, smWorkFinish, exit, s("【退室】サトウ 花子様 2026/12/19(土) 17:03"),
         s("サトウ 花子様（ID A-002、未設定）\n2026/12/19（土）17:03 "
           "に退室しました。\nこのメールは送信専用です。\n")},
    };
    for (int i = 0; i < 2; ++i) {
        const auto& e = expectations[i];
        // An independent parser decodes the raw DATA into JSON fields. An empty object means
        // decoding failed, and the reason is left in error.
        const QJsonObject decoded = DecodeWithPython(messages.at(i).data, &error);
        ASSERT_FALSE(decoded.isEmpty()) << error.toStdString();
        EXPECT_EQ(decoded.value(QStringLiteral("content_type")).toString(), QStringLiteral("text/plain"));
        EXPECT_EQ(decoded.value(QStringLiteral("charset")).toString().toLower(),
                  QStringLiteral("iso-2022-jp"));
        EXPECT_EQ(decoded.value(QStringLiteral("from_name")).toString(), s("入退室管理"));
        EXPECT_EQ(decoded.value(QStringLiteral("from_addr")).toString(),
                  QStringLiteral("register@example.jp"));
        EXPECT_TRUE(decoded.value(QStringLiteral("reply_to"))
                        .toString()
                        .contains(QStringLiteral("register@example.jp")));
        EXPECT_EQ(decoded.value(QStringLiteral("x_mailer")).toString(), QStringLiteral("Tallyport"));
        EXPECT_EQ(decoded.value(QStringLiteral("subject")).toString(), e.subject);
        QString body = decoded.value(QStringLiteral("body")).toString();
        // The mail's lines end in CR LF, so the CRs are removed before comparing with the template
        // text.
        body.remove(QLatin1Char('\r'));
        EXPECT_EQ(body, e.body);
        // The same texts as the recorder's own keyword replacement (which the preview shows),
        // apart from the kana width.
        if (i == 0) {
            // Only the first message is compared, since the second one's expected text has the
            // kana already widened.
            EXPECT_EQ(e.subject, recorder->ReplaceMailKeyword(SubjectTemplate(), *e.user, e.mode, e.time));
            EXPECT_EQ(e.body, recorder->ReplaceMailKeyword(BodyTemplate(), *e.user, e.mode, e.time)
                                  .remove(QLatin1Char('\r')));
        }
    }
}

// ---------------------------------------------------------------------------------------
// Retries

class RetryRules : public ClockTest
{
protected:
    // Retries are on with a limit of 3, and the server refuses any refused* recipient. The refused
    // case is counted, while any other recipient succeeds.
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(server.Start(&error)) << error.toStdString();
        recorder = MakeRecorder(server.Port());
        TThConfigInfo& config = *recorder->ThConfigInfo();
        config.SetSendRetryMailFlg(true);
        config.SetSendRetryLimitCount(3);
    }

    MailPeers::SmtpServer server{refusingOptions()};
    std::unique_ptr<TThTimeRecorder> recorder;
};

// The refused notice is resent once per run until its counter reaches 3. After that, nothing is
// due and later runs send nothing.
TEST_F(RetryRules, RefusedNoticeIsRetriedOncePerRunUpToTheLimit)
{
    const QString refused = QStringLiteral("refused-a@example.jp");
    AddUser(*recorder, QStringLiteral("a"), s("青木"), refused);
    // An exit of 0 means no exit stamp; the record starts out as a failed entry.
    TThWorkTimeInfo& w = AddRecord(*recorder, QStringLiteral("a"), hoursAgo(1), 0, rsWorkStartFail);

    for (int runNo = 1; runNo <= 5; ++runNo) {
        const ThreadRun run = RunSendThread(*recorder);
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.msgError, QString());
        // Run 1 expects 1 and run 5 expects 3: each run adds one attempt until the limit stops the
        // counter.
        const int expected = std::min(runNo, 3);
        EXPECT_EQ(CountRcpt(server, refused), expected) << "run " << runNo;
        EXPECT_EQ(w.RetryMailCountWorkStart(), expected) << "run " << runNo;
        EXPECT_EQ(w.ResultSendMail(), rsWorkStartFail);
    }
    EXPECT_FALSE(recorder->HasSendRetryMail());
    EXPECT_TRUE(server.Messages().isEmpty());
}

// A record is due only within 24 hours. The walk from the newest record ends at the first one that
// is too old.
TEST_F(RetryRules, OnlyTheLast24HoursAreRetried)
{
    AddUser(*recorder, QStringLiteral("old"), s("古川"), QStringLiteral("old@example.jp"));
    AddUser(*recorder, QStringLiteral("new"), s("新井"), QStringLiteral("new@example.jp"));
    // An older failure stands before a newer record that needs nothing: the walk ends at it.
    TThWorkTimeInfo& old = AddRecord(*recorder, QStringLiteral("old"), hoursAgo(24), 0, rsWorkStartFail);
    AddRecord(*recorder, QStringLiteral("new"), hoursAgo(2), 0, rsWorkStartSuccess);

    // At exactly 24 hours the record is still due; one second later it is not.
    EXPECT_TRUE(recorder->HasSendRetryMail()); // exactly 24 hours old: still due
    clock.AdvanceSecs(1);
    EXPECT_FALSE(recorder->HasSendRetryMail());
    ASSERT_TRUE(RunSendThread(*recorder).finished);
    // With nothing pending, the thread does not connect at all; the server records no events.
    EXPECT_TRUE(server.Events().isEmpty()); // nothing pending: no connection at all
    EXPECT_EQ(old.ResultSendMail(), rsWorkStartFail);
    EXPECT_EQ(old.RetryMailCountWorkStart(), 0);

    // Moving the clock back one second brings the record into the window again, and the resend
    // succeeds.
    clock.AdvanceSecs(-1);
    ASSERT_TRUE(RunSendThread(*recorder).finished);
    EXPECT_EQ(old.ResultSendMail(), rsWorkStartSuccess);
    ASSERT_EQ(server.Messages().size(), 1);
}

// The two failed notices are resent one per run: the entry first, which leaves rsWorkFinishFail,
// and the exit in the next run. The third run finds nothing left.
TEST_F(RetryRules, BothFailedSendsTheEntryFirstAndTheExitInALaterRun)
{
    AddUser(*recorder, QStringLiteral("c"), s("千葉"), QStringLiteral("chiba@example.jp"));
    const TDateTime entry = DateTime::FromQDateTime(QDateTime(QDate(2026, 12, 14), QTime(7, 10)));
    const TDateTime exit = DateTime::FromQDateTime(QDateTime(QDate(2026, 12, 14), QTime(8, 20)));
    TThWorkTimeInfo& w = AddRecord(*recorder, QStringLiteral("c"), entry, exit, rsWorkBothFail);

    ASSERT_TRUE(RunSendThread(*recorder).finished);
    EXPECT_EQ(w.ResultSendMail(), rsWorkFinishFail);
    ASSERT_TRUE(RunSendThread(*recorder).finished);
    EXPECT_EQ(w.ResultSendMail(), rsWorkBothSuccess);
    ASSERT_TRUE(RunSendThread(*recorder).finished);

    const auto messages = server.Messages();
    ASSERT_EQ(messages.size(), 2);
    QString error;
    // Each resent notice carries its stamp's own time, not the time of the retry.
    EXPECT_EQ(DecodeWithPython(messages.at(0).data, &error).value(QStringLiteral("subject")).toString(),
              s("【入室】千葉様 2026/12/14(月) 07:10"));
    EXPECT_EQ(DecodeWithPython(messages.at(1).data, &error).value(QStringLiteral("subject")).toString(),
              s("【退室】千葉様 2026/12/14(月) 08:20"));
    // Successful resends leave both retry counters at 0; only refused attempts are counted.
    EXPECT_EQ(w.RetryMailCountWorkStart(), 0);
    EXPECT_EQ(w.RetryMailCountWorkFinish(), 0);
}

TEST_F(RetryRules, LimitZeroRetriesNothingAndNoticesOffStillRetries)
{
    AddUser(*recorder, QStringLiteral("d"), s("土井"), QStringLiteral("doi@example.jp"));
    TThWorkTimeInfo& w =
        AddRecord(*recorder, QStringLiteral("d"), hoursAgo(3), hoursAgo(1), rsWorkFinishFail);

    // With a limit of 0, even a record whose counter is 0 is not due, and the thread makes no
    // connection.
    recorder->ThConfigInfo()->SetSendRetryLimitCount(0);
    EXPECT_FALSE(recorder->HasSendRetryMail());
    ASSERT_TRUE(RunSendThread(*recorder).finished);
    EXPECT_TRUE(server.Events().isEmpty());

    recorder->ThConfigInfo()->SetSendRetryLimitCount(1);
    // Turning notices off does not stop retries; the failed exit is still resent and delivered.
    recorder->ThConfigInfo()->SetUseSendMailFlg(false);
    ASSERT_TRUE(RunSendThread(*recorder).finished);
    EXPECT_EQ(w.ResultSendMail(), rsWorkBothSuccess);
    EXPECT_EQ(server.Messages().size(), 1);

    recorder->ThConfigInfo()->SetSendRetryMailFlg(false);
    w.SetResultSendMail(rsWorkFinishFail);
    // Turning retries off makes even a fresh failure not due.
    EXPECT_FALSE(recorder->HasSendRetryMail());
}

// An unreachable server fails the queued notice without using up the older failure's retry. Once
// reachable, both go out: the queued one succeeds, and the refused one is counted.
TEST_F(RetryRules, UnreachableServerRetriesNothingAndCountsNothing)
{
    AddUser(*recorder, QStringLiteral("e"), s("江口"), QStringLiteral("refused-e@example.jp"));
    TThUserInfo& f = AddUser(*recorder, QStringLiteral("f"), s("藤田"), QStringLiteral("fujita@example.jp"));
    TThWorkTimeInfo& failed = AddRecord(*recorder, QStringLiteral("e"), hoursAgo(2), 0, rsWorkStartFail);
    const TDateTime entry = hoursAgo(0.5);
    AddRecord(*recorder, f.UserID(), entry, 0);
    recorder->ReserveSendStampMail(f, entry, smWorkStart);
    recorder->ThConfigInfo()->SetSmtpPortNo(ClosedPort());

    const ThreadRun run = RunSendThread(*recorder);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.msgError, QString());
    EXPECT_EQ(failed.RetryMailCountWorkStart(), 0);
    EXPECT_EQ(failed.ResultSendMail(), rsWorkStartFail);
    EXPECT_EQ(FindRecord(*recorder, f.UserID(), entry)->ResultSendMail(), rsWorkStartFail);
    EXPECT_EQ(recorder->ThReserveSendStampMailList()->Count(), 0);

    // Reachable again: both failures go out once, the refused one is counted.
    recorder->ThConfigInfo()->SetSmtpPortNo(server.Port());
    ASSERT_TRUE(RunSendThread(*recorder).finished);
    EXPECT_EQ(FindRecord(*recorder, f.UserID(), entry)->ResultSendMail(), rsWorkStartSuccess);
    EXPECT_EQ(failed.RetryMailCountWorkStart(), 1);
    EXPECT_EQ(server.Messages().size(), 1);
}

TEST_F(RetryRules, AnyStepSizeResendsTheSameNoticesNewestFirst)
{
    // Users: a, c, e and f with an address, r refused by the server, "nomail" without any, and
    // "twice" listed twice, first without an address (the first one counts); "ghost" is not
    // listed. Times in hours before now (exit 0: none), in list order.
    struct Row
    {
        const char* user;
        double entry;
        double exit;
        thResultSendMail state;
        int startCount;
        int finishCount;
        thResultSendMail stateAfter;
        int startAfter;
        int finishAfter;
    };
    // Walking from the list's end toward its start gives, in turn: c sent, f skipped as sent, and
    // a sent with its counter kept at 2. Then f is sent, e is skipped twice with its retries used
    // up, r is refused and counted to 3, c's entry is sent, and ghost, twice and nomail are
    // skipped. Finally a is sent, and the 25-hour record ends the walk.
    const Row rows[] = {
        {"a", 25, 24.5, rsWorkStartFail, 0, 0, rsWorkStartFail, 0, 0}, // older than 24 hours: the end
        {"a", 23, 22, rsWorkStartFail, 1, 0, rsWorkStartSuccess, 1, 0},
        {"nomail", 20, 0, rsWorkStartFail, 0, 0, rsWorkStartFail, 0, 0},
        {"twice", 19, 0, rsWorkStartFail, 0, 0, rsWorkStartFail, 0, 0},
        {"ghost", 18, 17, rsWorkFinishFail, 0, 0, rsWorkFinishFail, 0, 0},
        {"c", 12, 11, rsWorkBothFail, 0, 0, rsWorkFinishFail, 0, 0}, // the entry notice only
        {"r", 10, 9, rsWorkFinishFail, 0, 2, rsWorkFinishFail, 0, 3},
        {"e", 8, 7, rsWorkFinishFail, 0, 3, rsWorkFinishFail, 0, 3},  // retries used up
        {"e", 6, 5, rsWorkBothFail, 3, 0, rsWorkBothFail, 3, 0},      // entry used up: no exit either
        {"f", 4, 3, rsWorkStartFail, 0, 0, rsWorkStartSuccess, 0, 0}, // two records, one entry time
        {"a", 4, 0, rsWorkStartFail, 2, 0, rsWorkStartSuccess, 2, 0},
        {"f", 2, 1, rsWorkStartSuccess, 0, 0, rsWorkStartSuccess, 0, 0},
        {"c", 1, 0, rsWorkStartFail, 0, 0, rsWorkStartSuccess, 0, 0},
    };
    // The last record stands out of entry-time order, as in a damaged file: walked first.
    const Row outOfOrder = {"e", 9, 0, rsWorkStartFail, 0, 0, rsWorkStartSuccess, 0, 0};
    // This matches the row walk above, with the appended e first.
    const std::string expected = "e@example.jp c@example.jp a@example.jp f@example.jp refused-r@example.jp "
                                 "c@example.jp a@example.jp";

    // Step sizes of 0, 1, 2, 3 and 5 must all produce the same sends and states. How the walk is
    // split into steps must not change what it does.
    for (const int recordsPerStep : {0, 1, 2, 3, 5}) { // 0: the built-in step, one for this list
        SCOPED_TRACE(testing::Message() << recordsPerStep << " records per step");
        // Each step size gets its own recorder and fresh records; only the server is shared.
        auto rec = MakeRecorder(server.Port());
        rec->ThConfigInfo()->SetSendRetryMailFlg(true);
        rec->ThConfigInfo()->SetSendRetryLimitCount(3);
        for (const char* id : {"a", "c", "e", "f"})
            AddUser(*rec, QString::fromLatin1(id), QString::fromLatin1(id),
                    QString::fromLatin1(id) + QStringLiteral("@example.jp"));
        AddUser(*rec, QStringLiteral("r"), QStringLiteral("r"), QString(),
                QStringLiteral("refused-r@example.jp"));
        AddUser(*rec, QStringLiteral("nomail"), QStringLiteral("nomail"), QString());
        AddUser(*rec, QStringLiteral("twice"), QStringLiteral("twice"), QString());
        AddUser(*rec, QStringLiteral("twice"), QStringLiteral("twice"), QStringLiteral("twice@example.jp"));
        std::vector<TThWorkTimeInfo*> records;
        for (const Row& row : rows) {
            TThWorkTimeInfo& w = AddRecord(*rec, QString::fromLatin1(row.user), hoursAgo(row.entry),
                                           row.exit > 0 ? hoursAgo(row.exit) : 0, row.state);
            w.SetRetryMailCountWorkStart(row.startCount);
            w.SetRetryMailCountWorkFinish(row.finishCount);
            records.push_back(&w);
        }
        auto appended = std::make_unique<TThWorkTimeInfo>();
        appended->SetUserID(QString::fromLatin1(outOfOrder.user));
        appended->SetWorkStartDateTime(hoursAgo(outOfOrder.entry));
        appended->SetResultSendMail(outOfOrder.state);
        TThWorkTimeInfo& last = *appended;
        rec->ThWorkTimeInfoManager()->Add(std::move(appended));
        // Sets how many records each step visits; no callback runs between steps here.
        RetryWalkStepGuard steps(recordsPerStep, {});
        // The server keeps events from earlier step sizes, so only the events after this count are
        // compared.
        const qsizetype before = server.Events(QStringLiteral("rcpt")).size();

        EXPECT_TRUE(rec->HasSendRetryMail());
        ASSERT_TRUE(RunSendThread(*rec).finished);
        EXPECT_EQ(rcptsFrom(server, before), expected);
        for (size_t i = 0; i < std::size(rows); ++i) {
            SCOPED_TRACE(testing::Message() << "row " << i);
            EXPECT_EQ(records[i]->ResultSendMail(), rows[i].stateAfter);
            EXPECT_EQ(records[i]->RetryMailCountWorkStart(), rows[i].startAfter);
            EXPECT_EQ(records[i]->RetryMailCountWorkFinish(), rows[i].finishAfter);
        }
        EXPECT_EQ(last.ResultSendMail(), outOfOrder.stateAfter);
    }
}

TEST_F(RetryRules, WalkGivesTheLockBackBetweenStepsAndEndsWhereTheListChangedUnderIt)
{
    // Each user's address is the id followed by the domain, so sends can be read back by user.
    const auto addressOf = [](const QString& id) -> QString { return id + QStringLiteral("@example.jp"); };
    for (const char* id : {"u0", "u1", "u2", "u3", "u4"})
        AddUser(*recorder, QString::fromLatin1(id), QString::fromLatin1(id),
                addressOf(QString::fromLatin1(id)));
    for (int i = 0; i < 5; ++i)
        AddRecord(*recorder, QStringLiteral("u%1").arg(i), hoursAgo(20 - 4 * i), 0, rsWorkStartFail);

    // Each step visits one record. Between steps another thread takes the lock, as a touch or
    // the administrator window would, and changes the lists.
    int step = 0;
    bool lockHeld = false;
    const auto betweenSteps = [&] {
        ++step;
        std::thread other([&] {
            // If the lock cannot be taken at once, the walk is holding it between steps. The flag
            // is set, and the list is left unchanged.
            if (!recorder->DataLock().tryLock()) {
                lockHeld = true;
                return;
            }
            recorder->DataLock().unlock();
            // The lock is taken properly once the probe has shown it free; the changes below
            // happen under it, as a real writer's would.
            TThLockHolder data(recorder->DataLock());
            TThUserInfoManager& users = *recorder->ThUserInfoManager();
            TThWorkTimeInfoManager& works = *recorder->ThWorkTimeInfoManager();
            switch (step) {
            case 1: // u4 visited: a touch appends a record, and the user u2 goes (its record stays)
                AddRecord(*recorder, QStringLiteral("u0"), hoursAgo(2), 0, rsWorkStartFail);
                for (int i = 0; i < users.Count(); ++i)
                    if (users.GetItem(i)->UserID() == QStringLiteral("u2"))
                        users.Delete(i--);
                break;
            case 3: { // u2's record visited (skipped: no user): it goes, and a touch makes a
                      // record in the very storage it had, as the allocator may well do
                const int index = works.IndexOf(FindRecord(*recorder, QStringLiteral("u2"), hoursAgo(12)));
                // The record is removed from the list, destroyed, and a new one is built at the
                // same address. The walk must see that the list changed, even though a pointer it
                // holds now points to a live record.
                TThWorkTimeInfo* storage = works.Extract(index).release();
                storage->~TThWorkTimeInfo();
                auto* touch = new (storage) TThWorkTimeInfo();
                touch->SetUserID(QStringLiteral("u1"));
                touch->SetWorkStartDateTime(hoursAgo(1));
                works.Add(std::unique_ptr<TThWorkTimeInfo>(touch));
                break;
            }
            default:
                break;
            }
        });
        other.join();
    };
    RetryWalkStepGuard steps(1, betweenSteps);

    // The thread's check for pending work stops at the first due record, u4, in the first
    // step; then the resends walk. The appended record lies above the walk, which goes on;
    // the deletion ends it.
    ASSERT_TRUE(RunSendThread(*recorder).finished);
    EXPECT_FALSE(lockHeld) << "the walk held the data lock between steps";
    // Three callbacks ran: after u4, after u3, and after u2's record, where the walk ended on
    // seeing the list change.
    EXPECT_EQ(step, 3);
    // Each notice once; u1's and u0's, not reached when the walk ended, wait for the next run.
    EXPECT_EQ(rcptsFrom(server, 0), "u4@example.jp u3@example.jp");

    ASSERT_TRUE(RunSendThread(*recorder).finished);
    EXPECT_FALSE(lockHeld);
    // The second run walks u1's touch record first, which is not due. It then sends u0 at 2 hours,
    // skips u4 and u3, which were sent before, and sends u1 at 16 hours and u0 at 20 hours.
    EXPECT_EQ(rcptsFrom(server, 2), "u0@example.jp u1@example.jp u0@example.jp");
    for (const auto& [id, entry] : {std::pair{"u0", 2.0}, std::pair{"u1", 16.0}, std::pair{"u0", 20.0}})
        EXPECT_EQ(FindRecord(*recorder, QString::fromLatin1(id), hoursAgo(entry))->ResultSendMail(),
                  rsWorkStartSuccess)
            << id << " " << entry;

    // Nothing due: the thread's check walks all six records, in six steps, and connects to
    // nothing.
    const int stepsBefore = step;
    const qsizetype eventsBefore = server.Events().size();
    ASSERT_TRUE(RunSendThread(*recorder).finished);
    EXPECT_FALSE(lockHeld) << "the check for pending work held the data lock through the walk";
    // Six records in six steps leave five gaps between them, so the callback runs 5 times.
    EXPECT_EQ(step - stepsBefore, 5);
    EXPECT_EQ(server.Events().size(), eventsBefore);
}

// Destroying the recorder with a notice still queued empties the queue without connecting. One
// send exception is traced for the dropped notice.
TEST(RecorderMail, DestroyingTheRecorderDrainsTheQueueWithoutConnecting)
{
    MailPeers::SmtpServer server;
    QString error;
    ASSERT_TRUE(server.Start(&error)) << error.toStdString();
    TraceGuard traces;
    {
        auto recorder = MakeRecorder(server.Port());
        TThUserInfo& user =
            AddUser(*recorder, QStringLiteral("u1"), s("山田"), QStringLiteral("yamada@example.jp"));
        recorder->ReserveSendStampMail(user, DateTime::EncodeDateTime(2026, 12, 14, 9, 0), smWorkStart);
    }
    EXPECT_TRUE(server.Events().isEmpty());
    EXPECT_EQ(traces.Lines().filter(QStringLiteral("SendMail Exception:")).size(), 1);
}
