// The card reader over its three backends; the PC/SC one against a real pcscd with the
// vsmartcard reader driver and a virtual FeliCa card.
#include "PcscPeer.h"
#include "PlatformGuards.h"
#include "TestGuards.h"
#include "platform/CardReader.h"
#include "platform/FelicaLib.h"
#include "records/InstallSettings.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Reads until `done` holds for the result and card ID, or the time is up; the reader service
// notices cards and readers on its own schedule (a few hundred milliseconds).
bool readUntil(const std::function<bool(bool, const QString&)>& done, bool& result, QString& cardId,
               int timeoutMs = 10000)
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        result = ReadFelicaCardID(cardId);
        if (done(result, cardId))
            return true;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(100);
    }
}

class FileBackendTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    void writeCardFile(const QByteArray& content) { ASSERT_TRUE(m_card.Put(content)); }

    QTemporaryDir m_dir;
    CardFileGuard m_card{m_dir.filePath(QStringLiteral("card.txt"))};
};

TEST_F(FileBackendTest, CardOnTheReaderGivesItsIdmInUpperCaseHex)
{
    struct Case
    {
        const char* content; // nullptr: no card file at all
        const char* cardId;
    };
    const Case cases[] = {
        {"012E3F00A00B0CFF", "012E3F00A00B0CFF"},
        {"012e3f00a00b0cff\n", "012E3F00A00B0CFF"},
        {"0000000000000000", "0000000000000000"},
        {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF"},
        {"", ""},      // reader open, no card
        {" \n", ""},   // likewise
        {nullptr, ""}, // likewise
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content ? c.content : "(no file)");
        m_card.Lift();
        if (c.content)
            writeCardFile(c.content);
        QString cardId = QStringLiteral("left over");
        EXPECT_TRUE(ReadFelicaCardID(cardId));
        EXPECT_EQ(cardId, QString::fromLatin1(c.cardId));
        EXPECT_EQ(FelicaLiveHandles(), 0);
    }
}

TEST_F(FileBackendTest, ErrorWhilePollingReachesTheCallerAfterTheReaderIsClosed)
{
    for (const QByteArray& content :
         {QByteArray("012E3F"), QByteArray("012E3F00A00B0CFX"), QByteArray("012E3F00A00B0CFF00")}) {
        SCOPED_TRACE(content.constData());
        writeCardFile(content);
        QString cardId = QStringLiteral("left over");
        EXPECT_THROW(ReadFelicaCardID(cardId), EFelicaError);
        EXPECT_TRUE(cardId.isEmpty());
        EXPECT_EQ(FelicaLiveHandles(), 0);
    }
}

TEST(CardReaderBackend, NoneOpensNoReader)
{
    CardReaderGuard reader(QStringLiteral("none"));
    QString cardId = QStringLiteral("left over");
    EXPECT_FALSE(ReadFelicaCardID(cardId));
    EXPECT_TRUE(cardId.isEmpty());
    EXPECT_EQ(FelicaLiveHandles(), 0);
}

TEST(CardReaderBackend, UnknownBackendIsAnErrorOfTheReaderLibrary)
{
    CardReaderGuard reader(QStringLiteral("usb-pasori"));
    QString cardId;
    EXPECT_THROW(ReadFelicaCardID(cardId), EFelicaError);
    EXPECT_EQ(FelicaLiveHandles(), 0);
}

TEST(CardReaderBackend, InstallationSettingChoosesTheBackend)
{
    InstallSettingsGuard installation(InstallSettings::Current());
    QTemporaryDir dir;
    const QString cardFile = dir.filePath(QStringLiteral("card"));
    {
        QFile f(cardFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("0102030405060708");
    }
    InstallSettings settings = InstallSettings::Current();
    settings.SetCardReader(QStringLiteral("file:") + cardFile);
    installation.Set(settings);
    QString cardId;
    EXPECT_TRUE(ReadFelicaCardID(cardId));
    EXPECT_EQ(cardId, QStringLiteral("0102030405060708"));

    settings.SetCardReader(QStringLiteral("None"));
    installation.Set(settings);
    EXPECT_FALSE(ReadFelicaCardID(cardId));
}

// One scenario over the whole life of the reader service: none running, running without a
// card, a card laid on the reader, the card taken away, the service gone again.
TEST(RealPcscReader, ReaderServiceAndCardAsTheStationSeesThem)
{
    PcscPeer peer; // before the first PC/SC call of this process
    CardReaderGuard reader(QStringLiteral("pcsc"));
    bool result = true;
    QString cardId = QStringLiteral("left over");

    result = ReadFelicaCardID(cardId);
    EXPECT_FALSE(result) << "no reader service runs yet";
    EXPECT_TRUE(cardId.isEmpty());

    QString error;
    ASSERT_TRUE(peer.StartDaemon(&error)) << error.toStdString();
    EXPECT_TRUE(readUntil([](bool r, const QString&) { return r; }, result, cardId))
        << "the reader never opened\n"
        << peer.Log().toStdString();
    EXPECT_TRUE(cardId.isEmpty()) << "no card lies on the reader";

    ASSERT_TRUE(peer.InsertCard(QStringLiteral("012E3F00A00B0CFF"), &error)) << error.toStdString();
    EXPECT_TRUE(readUntil([](bool r, const QString& id) { return r && !id.isEmpty(); }, result, cardId))
        << peer.Log().toStdString();
    EXPECT_EQ(cardId, QStringLiteral("012E3F00A00B0CFF"));
    // Read again: nothing is kept between calls, the answer stays the same.
    EXPECT_TRUE(ReadFelicaCardID(cardId));
    EXPECT_EQ(cardId, QStringLiteral("012E3F00A00B0CFF"));

    peer.RemoveCard();
    EXPECT_TRUE(readUntil([](bool r, const QString& id) { return r && id.isEmpty(); }, result, cardId))
        << "the card was taken away, yet reads " << cardId.toStdString();

    peer.StopDaemon();
    EXPECT_TRUE(readUntil([](bool r, const QString&) { return !r; }, result, cardId));
    EXPECT_TRUE(cardId.isEmpty());
    EXPECT_EQ(FelicaLiveHandles(), 0);
}

} // namespace
