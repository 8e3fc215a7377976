// The user dialog against real peers: the card read through pcscd with a virtual FeliCa card
// (and with no reader service at all), and the test notices through a real SMTP server.
#include "AdminFixture.h"
#include "MailPeers.h"
#include "PcscPeer.h"
#include "mail/ThMailClients.h"
#include "records/ThLockHolder.h"
#include "widgets/ImageButton.h"

#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QSemaphore>
#include <QTest>
#include <thread>

using namespace AdminTest;

namespace {

class UserDialogPeersTest : public AdminFixture
{
protected:
    // Opens the add dialog, runs body inside it and cancels it.
    void InsideDialog(const std::function<void(TFormEditUserInfo&)>& body)
    {
        TThUserInfo user;
        Modals->Queue([&] {
            body(*FormEditUserInfo);
            FormEditUserInfo->ImgBtnCancelClick();
        });
        FormEditUserInfo->ShowModal(user, Recorder(), true);
    }
};

TEST_F(UserDialogPeersTest, CardReadThroughTheRealReaderService)
{
    PcscPeer peer; // before the first PC/SC call of this process
    CardReaderGuard reader(QStringLiteral("pcsc"));

    // No reader service: the reader cannot be opened.
    InsideDialog([&](TFormEditUserInfo& d) {
        d.lblCardID->setText("FFFFFFFFFFFFFFFF");
        d.ImgBtnReadCardInfoClick();
        EXPECT_TRUE(d.lblCardID->text().isEmpty());
    });
    EXPECT_EQ(Seam->MessageTexts(),
              (QStringList{"カードリーダーが認識できません", "読み取りに失敗しました"}));
    EXPECT_EQ(Sounds, (QList<bool>{false, false}));

    QString error;
    ASSERT_TRUE(peer.StartDaemon(&error)) << error.toStdString();
    ASSERT_TRUE(peer.InsertCard(QStringLiteral("012E3F00A00B0CFF"), &error)) << error.toStdString();
    InsideDialog([&](TFormEditUserInfo& d) {
        // The reader shows up a moment after the service starts.
        QDeadlineTimer deadline(20000);
        do {
            Seam->Clear();
            Sounds.clear();
            d.ImgBtnReadCardInfoClick();
            if (!d.lblCardID->text().isEmpty())
                break;
            QTest::qWait(200);
        } while (!deadline.hasExpired());
        EXPECT_EQ(d.lblCardID->text(), QStringLiteral("012E3F00A00B0CFF")) << peer.Log().toStdString();
        EXPECT_EQ(Sounds, QList<bool>{true});
        EXPECT_TRUE(Seam->MessageTexts().isEmpty());
    });
    peer.RemoveCard();
    peer.StopDaemon();
}

class TestMailTest : public UserDialogPeersTest
{
protected:
    void SetUp() override
    {
        UserDialogPeersTest::SetUp();
        QString error;
        ASSERT_TRUE(FServer.Start(&error)) << error.toStdString();
        TThConfigInfo& config = *Recorder().ThConfigInfo();
        config.SetUseSendMailFlg(true);
        config.SetSmtpServer(QStringLiteral("127.0.0.1"));
        config.SetSmtpPortNo(FServer.Port());
        config.SetSmtpSenderMailAddress(QStringLiteral("register@example.jp"));
        config.SetSmtpSenderName(QStringLiteral("入退室管理"));
        config.SetMailSubject(QStringLiteral("[%USER_NAME%] %INOUT%"));
        config.SetMailContent(QStringLiteral("%USER_ID% %GROUP%"));
        TThMailClientsImpl::Of(Recorder()).SetReplyTimeout(5000);
        AddGroup(QStringLiteral("1組"));
    }

    MailPeers::SmtpServer FServer;
};

TEST_F(TestMailTest, NoticeGoesToTheChosenAddressAfterTheQuestion)
{
    InsideDialog([&](TFormEditUserInfo& d) {
        d.EditUserID->setText("T1");
        d.EditUserName->setText(QStringLiteral("試験太郎"));
        d.EditMail_2->setText("taro@example.jp");

        d.ImgBtnSendTestMailClick(1);
        EXPECT_EQ(Seam->MessageTexts(),
                  QStringList{"「メール１」に入力されたメールアドレスの形式が正しくありません"});

        Seam->Clear();
        Seam->QueueAnswers({false});
        d.ImgBtnSendTestMailClick(2);
        EXPECT_EQ(Seam->MessageTexts(),
                  QStringList{"「taro@example.jp」にテストメールを送信してよろしいですか？"});

        Seam->Clear();
        Seam->QueueAnswers({true});
        d.ImgBtnSendTestMail_2->clicked();
        EXPECT_EQ(Seam->MessageTexts(),
                  (QStringList{"「taro@example.jp」にテストメールを送信してよろしいですか？",
                               "「taro@example.jp」にテストメールを送信しました"}));
    });
    const auto messages = FServer.Messages();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.at(0).rcptTos, QStringList{"taro@example.jp"});
    EXPECT_EQ(Recorder().ThUserInfoManager()->Count(), 0) << "a test notice stores nothing";

    // A server that is gone: the failure message.
    FServer.Stop();
    Seam->Clear();
    InsideDialog([&](TFormEditUserInfo& d) {
        d.EditUserID->setText("T1");
        d.EditMail_1->setText("taro@example.jp");
        Seam->QueueAnswers({true});
        d.ImgBtnSendTestMailClick(1);
    });
    EXPECT_EQ(Seam->MessageTexts().value(1),
              QStringLiteral("送信に失敗しました。設定に誤りがある可能性があります"));
}

// A test notice while another thread (the sending thread's way) holds the mail lock and then
// wants the data lock: the dialog waits for the mail lock without holding the data lock, so
// both finish.
TEST_F(TestMailTest, WaitsForTheMailLockWithoutHoldingTheDataLock)
{
    QSemaphore mailTaken;
    std::atomic<bool> dataTaken{false};
    std::thread sender([&] {
        TThLockHolder mail(Recorder().MailLock());
        mailTaken.release();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        TThLockHolder data(Recorder().DataLock());
        dataTaken = true;
    });
    ASSERT_TRUE(mailTaken.tryAcquire(1, 5000));
    InsideDialog([&](TFormEditUserInfo& d) {
        d.EditUserID->setText("T1");
        d.EditMail_1->setText("taro@example.jp");
        Seam->QueueAnswers({true});
        d.ImgBtnSendTestMailClick(1);
    });
    sender.join();
    EXPECT_TRUE(dataTaken);
    EXPECT_EQ(Seam->MessageTexts().value(1),
              QStringLiteral("「taro@example.jp」にテストメールを送信しました"));
    EXPECT_EQ(FServer.Messages().size(), 1);
}

TEST_F(TestMailTest, SettingOffRefusesBeforeTheAddressIsLookedAt)
{
    Recorder().ThConfigInfo()->SetUseSendMailFlg(false);
    InsideDialog([&](TFormEditUserInfo& d) {
        d.EditMail_1->clear();
        d.ImgBtnSendTestMailClick(1);
    });
    EXPECT_EQ(Seam->MessageTexts(), QStringList{"「メール送信設定画面」で「打刻時にメール配信を行う」にチェッ"
                                                "クが入っていないため送信できません"});
    EXPECT_TRUE(FServer.Events().isEmpty()) << "the server was not contacted";
}

} // namespace
