// The recorder reaches its mail side only through the TThMailClients interface: the data layer
// builds and links without the mail layer, and the recorder's mail members forward.
#include "records/TallyportError.h"
#include "records/ThMailClients.h"
#include "records/ThTimeRecorder.h"
#include "records/ThUserInfo.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

// Notes each call by its name; on destruction notes how many notices the recorder still queues.
class TRecordingMailClients : public TThMailClients
{
public:
    // Keeps references to the recorder that will own this object and to the caller's list, so both
    // must outlive it; the destructor below depends on the recorder still being usable when it
    // runs.
    TRecordingMailClients(TThTimeRecorder& recorder, QStringList& calls) : FRecorder(recorder), FCalls(calls)
    {
    }
    ~TRecordingMailClients() override
    {
        // Counts the recorder's reserve queue while the recorder is being torn down, so the count
        // is only readable if the recorder destroys its clients before that queue; after one
        // ReserveSendStampMail this notes "destroyed with 1 queued".
        FCalls << QStringLiteral("destroyed with %1 queued")
                      .arg(FRecorder.ThReserveSendStampMailList()->Count());
    }

    QString ReplaceMailKeyword(const QString& str, const TThUserInfo&, thStampMode, TDateTime) const override
    {
        FCalls << QStringLiteral("ReplaceMailKeyword");
        // The appended mark shows the recorder returns the client's text unchanged: "#ID#" comes
        // back as "#ID#!".
        return str + QStringLiteral("!");
    }
    bool SendStampMail(const TThUserInfo&, TDateTime, thStampMode, bool connect) override
    {
        // Returning the connect flag itself shows both the argument and the result pass through:
        // false in gives false out, true in gives true.
        return note(QStringLiteral("SendStampMail"), connect);
    }
    void SetupSmtp() override { note(QStringLiteral("SetupSmtp")); }
    void SetupPop3() override { note(QStringLiteral("SetupPop3")); }
    bool AuthMailServer() override { return note(QStringLiteral("AuthMailServer")); }
    bool SendMail(const TThUserInfo&, const QString&, const QString&) override
    {
        return note(QStringLiteral("SendMail"));
    }
    bool HasReserveSendStampMail() override { return note(QStringLiteral("HasReserveSendStampMail")); }
    bool HasSendRetryMail() override { return note(QStringLiteral("HasSendRetryMail")); }
    void SendRetryMail() override { note(QStringLiteral("SendRetryMail")); }
    void SendMailFromReserveSendStampMailList() override
    {
        note(QStringLiteral("SendMailFromReserveSendStampMailList"));
    }
    void UpdateMailSendResultAllFalse() override { note(QStringLiteral("UpdateMailSendResultAllFalse")); }
    bool MailServerAuthAndConnect() override { return note(QStringLiteral("MailServerAuthAndConnect")); }
    void MailServerDisconnect() override { note(QStringLiteral("MailServerDisconnect")); }

private:
    // Every bool member answers with the default true, so each EXPECT_TRUE in the test holds only
    // if the recorder returned the client's answer.
    bool note(const QString& name, bool result = true)
    {
        FCalls << name;
        return result;
    }

    // Neither reference is owned; the recorder owns this object, not the reverse.
    TThTimeRecorder& FRecorder;
    QStringList& FCalls;
};

} // namespace

TEST(RecorderMailSeam, MembersForwardToTheInstalledClientsWhichGoFirstOnDestruction)
{
    QStringList calls;
    TThUserInfo user;
    {
        TThTimeRecorder recorder(QStringLiteral("s"), QStringLiteral("b"));
        // Ownership moves into the recorder, while the clients hold a reference back to it; the
        // cycle is why destruction order matters.
        recorder.SetMailClients(std::make_unique<TRecordingMailClients>(recorder, calls));
        EXPECT_EQ(recorder.ReplaceMailKeyword(QStringLiteral("#ID#"), user, smWorkStart, 0),
                  QStringLiteral("#ID#!"));
        EXPECT_FALSE(recorder.SendStampMail(user, 0, smWorkStart, false));
        EXPECT_TRUE(recorder.SendStampMail(user, 0, smWorkStart, true));
        recorder.SetupSmtp();
        recorder.SetupPop3();
        EXPECT_TRUE(recorder.AuthMailServer());
        EXPECT_TRUE(recorder.SendMail(user, QString(), QString()));
        EXPECT_TRUE(recorder.HasReserveSendStampMail());
        EXPECT_TRUE(recorder.HasSendRetryMail());
        recorder.SendRetryMail();
        recorder.SendMailFromReserveSendStampMailList();
        recorder.UpdateMailSendResultAllFalse();
        EXPECT_TRUE(recorder.MailServerAuthAndConnect());
        recorder.MailServerDisconnect();
        // Absent from the expected calls because it reaches no client member; it only queues one
        // notice on the recorder for the destructor to count.
        recorder.ReserveSendStampMail(user, 0, smWorkStart);
    }
    // Order matters: one entry per forwarded call in the order made, then the destructor's note
    // from the closing brace above.
    const QStringList expected{
        QStringLiteral("ReplaceMailKeyword"),
        QStringLiteral("SendStampMail"),
        QStringLiteral("SendStampMail"),
        QStringLiteral("SetupSmtp"),
        QStringLiteral("SetupPop3"),
        QStringLiteral("AuthMailServer"),
        QStringLiteral("SendMail"),
        QStringLiteral("HasReserveSendStampMail"),
        QStringLiteral("HasSendRetryMail"),
        QStringLiteral("SendRetryMail"),
        QStringLiteral("SendMailFromReserveSendStampMailList"),
        QStringLiteral("UpdateMailSendResultAllFalse"),
        QStringLiteral("MailServerAuthAndConnect"),
        QStringLiteral("MailServerDisconnect"),
        // The queue is still there when the clients close.
        QStringLiteral("destroyed with 1 queued"),
    };
    EXPECT_EQ(calls, expected);
}

TEST(RecorderMailSeam, WithoutInstalledClientsMailMembersRaiseTheProgramError)
{
    TThTimeRecorder recorder(QStringLiteral("s"), QStringLiteral("b"));
    TThUserInfo user;
    // With no clients installed, both a sending and a connecting member throw instead of reporting
    // false.
    EXPECT_THROW(recorder.SendStampMail(user, 0, smWorkStart, true), ETallyportError);
    EXPECT_THROW(recorder.MailServerAuthAndConnect(), ETallyportError);
    // Nothing to hand over on destruction: the recorder ends quietly.
}
