// The station's start after trouble: what a killed save left behind is removed before the
// data file is loaded, and a damaged password field is taken for damage (the restore
// question), not for an empty password that would open the administrator window to anyone.
#include "records/CodePage932.h"
#include "records/CryptUtils.h"
#include "station_fixture.h"

#include <QFileInfo>

using namespace StationTest;

namespace {

const QString kQuestion =
    QStringLiteral("保存データが破損しているか別アプリケーションによりロックされているためデータの読み込みに"
                   "失敗しました。\r\n\r\n"
                   "保持しているデータを消去しバックアップから復元を行う場合は、[はい]を選択してください。");

QByteArray Counted(const QByteArray& bytes)
{
    QByteArray out(4, '\0');
    const auto n = static_cast<quint32>(bytes.size());
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<char>((n >> (8 * i)) & 0xFF);
    return out + bytes;
}

} // namespace

class StationRecoveryTest : public StationFixture
{
};

TEST_F(StationRecoveryTest, StartRemovesTemporaryFilesOfKilledSavesAndKeepsTheData)
{
    WriteDataFile([](TThTimeRecorder& r) {
        r.ThUserInfoManager()->Add(
            MakeUser(QStringLiteral("U001"), QStringLiteral("山田太郎"), QStringLiteral("01")));
    });
    const QString backup = SaveDir() + QStringLiteral("backup/");
    // Full-size copies, as a save killed after writing and before renaming leaves them.
    const QByteArray data = ReadBytes(DataFile());
    WriteBytes(SaveDir() + QStringLiteral("access.dat.tmp-Ab12Cd"), data);
    WriteBytes(SaveDir() + QStringLiteral("access.dat.tmp-zz99ZZ"), data.left(data.size() / 2));
    WriteBytes(backup + QStringLiteral("2024_05_06.dat.tmp-q1w2e3"), data);
    WriteBytes(backup + QStringLiteral("2024_05_05.dat"), data);

    StartStation();
    EXPECT_TRUE(Seam().Messages().isEmpty()) << Seam().MessageTexts().join(u'\n').toStdString();
    EXPECT_EQ(Recorder().ThUserInfoManager()->Count(), 1);
    EXPECT_EQ(QDir(SaveDir()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("access.dat")});
    EXPECT_EQ(QDir(backup).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("2024_05_05.dat")});
}

TEST_F(StationRecoveryTest, DamagedPasswordFieldAsksTheRestoreQuestion)
{
    WriteDataFile([](TThTimeRecorder& r) {
        r.ThConfigInfo()->SetUseAdminPasswordFlg(true);
        r.ThConfigInfo()->SetAdminPassword(QStringLiteral("ひみつ"));
    });
    // The enciphered password with four bytes too many: a length no cipher text has.
    const QByteArray field = Counted(EncryptString(CodePage932::FromUnicode(QStringLiteral("ひみつ"))));
    QByteArray bytes = ReadBytes(DataFile());
    const qsizetype at = bytes.indexOf(field);
    ASSERT_GT(at, 0);
    bytes.replace(at, field.size(), Counted(field.mid(4) + QByteArray(4, '\x5a')));
    WriteBytes(DataFile(), bytes);

    Seam().QueueAnswers({false});
    StartStation();
    ASSERT_EQ(Seam().Messages().size(), 1);
    EXPECT_EQ(Seam().Messages().first().kind, TMessageKind::Question);
    EXPECT_EQ(Seam().Messages().first().text, kQuestion);
    EXPECT_TRUE(FormMain->TerminateRequested());
    DestroyStationForms();
    EXPECT_EQ(ReadBytes(DataFile()), bytes);
}
