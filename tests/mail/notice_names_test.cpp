// Notices for names written with IBM extension kanji (髙橋, 山﨑, 德永): sent through a real
// SMTP server, the message is 7-bit throughout, and the ISO-2022-JP decoder of browsers and
// mail programs (the WHATWG one, here Node's TextDecoder in strict mode) turns subject, sender
// name and body back into the right characters.
#include "MailPeers.h"
#include "RecorderMailFixture.h"
#include "records/DateTime.h"
#include "records/ThLockHolder.h"
#include "records/ThTimeRecorder.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace RecorderMail;

namespace {

// The message as the WHATWG decoder reads it; an empty object (and *error) when it refuses.
QJsonObject DecodeWithWhatwg(const QByteArray& message, QString* error)
{
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    if (node.isEmpty()) {
        *error = QStringLiteral("node (Debian package nodejs) is needed for this test");
        return {};
    }
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("notice.eml")));
    if (!f.open(QIODevice::WriteOnly) || f.write(message) != message.size()) {
        *error = QStringLiteral("cannot write the message");
        return {};
    }
    f.close();
    QProcess p;
    p.start(node, {SourcePath(QStringLiteral("tests/mail/support/whatwg_decode.js")), f.fileName()});
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *error =
            QStringLiteral("the decoder refused the message: ") + QString::fromUtf8(p.readAllStandardError());
        return {};
    }
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

} // namespace

TEST(NoticeNames, IbmExtensionKanjiReachTheReaderIntact)
{
    MailPeers::SmtpServer server;
    QString error;
    ASSERT_TRUE(server.Start(&error)) << error.toStdString();
    auto recorder = MakeRecorder(server.Port());
    recorder->ThConfigInfo()->SetSmtpSenderName(QStringLiteral("山﨑塾 入退室"));
    const TDateTime stamp = DateTime::EncodeDateTime(2026, 12, 14, 8, 5);

    struct Case
    {
        QString id;
        QString name;
    };
    const Case cases[] = {
        {QStringLiteral("t1"), QStringLiteral("髙橋 一郎")},
        {QStringLiteral("y1"), QStringLiteral("山﨑 花子")},
        {QStringLiteral("t2"), QStringLiteral("德永ⅱ ｶﾞｸ")},
    };
    for (const Case& c : cases) {
        const TThUserInfo& user = AddUser(*recorder, c.id, c.name, c.id + QStringLiteral("@example.jp"));
        TThLockHolder mailLock(recorder->MailLock());
        ASSERT_TRUE(recorder->SendStampMail(user, stamp, smWorkStart, true)) << c.name.toStdString();
    }

    const auto messages = server.Messages();
    ASSERT_EQ(messages.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name.toStdString());
        const QJsonObject decoded = DecodeWithWhatwg(messages.at(i).data, &error);
        ASSERT_FALSE(decoded.isEmpty()) << error.toStdString();
        EXPECT_FALSE(decoded.value(QStringLiteral("eight_bit")).toBool());
        EXPECT_EQ(decoded.value(QStringLiteral("transfer_encoding")).toString(), QStringLiteral("7bit"));
        // Half-width kana travel as full-width ones.
        QString shown = c.name;
        shown.replace(QStringLiteral("ｶﾞｸ"), QStringLiteral("ガク"));
        EXPECT_EQ(decoded.value(QStringLiteral("subject")).toString(),
                  QStringLiteral("【入室】") + shown + QStringLiteral("様 2026/12/14(月) 08:05"));
        EXPECT_EQ(decoded.value(QStringLiteral("from_name")).toString(), QStringLiteral("山﨑塾 入退室"));
        EXPECT_TRUE(decoded.value(QStringLiteral("body"))
                        .toString()
                        .startsWith(shown + QStringLiteral("様（ID ") + c.id))
            << decoded.value(QStringLiteral("body")).toString().toStdString();
    }
}
