// The mail server page and the backup page in the window as the program opens it, through the
// station's administrator button: typed settings reach the data file when the window closes,
// and a restore from the automatic-backup list replaces what the station saves afterwards.
#include "BackupPageFixture.h"
#include "admin/TabSheetBackup.h"
#include "admin/TabSheetMailConfig.h"
#include "station_admin_fixture.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTableWidget>
#include <stdexcept>

using namespace StationAdminTest;

namespace {

class MailBackupStation : public StationAdminFixture
{
};

TEST_F(MailBackupStation, TypedMailSettingsReachTheDataFileWhenTheWindowCloses)
{
    StartStation();
    const bool opened = OpenAdmin([&] {
        ClickMenu(FormConfig->ImgBtnMenuConfigMail);
        TTabSheetMailConfig& page = *FormConfig->TabSheetMailConfig;
        QTest::mouseClick(page.ChkBSendMail, Qt::LeftButton);
        QTest::keyClicks(page.EditSmtpAddress, QStringLiteral("smtp.example.jp"));
        QTest::mouseClick(page.ChkBUseSmtpSsl, Qt::LeftButton);
        QTest::mouseClick(page.ChkBSmtpAuth, Qt::LeftButton);
        QTest::keyClicks(page.EditSmtpAccount, QStringLiteral("office"));
        QTest::keyClicks(page.EditSmtpPassword, QStringLiteral("Pass-1234"));
        ClickClose();
    });
    ASSERT_TRUE(opened);
    EXPECT_FALSE(ReadBytes(DataFile()).contains("Pass-1234")); // stored enciphered
    const auto stored = LoadBack(DataFile());
    const TThConfigInfo& config = *stored->ThConfigInfo();
    EXPECT_TRUE(config.UseSendMailFlg());
    EXPECT_EQ(config.SmtpServer(), QStringLiteral("smtp.example.jp"));
    EXPECT_TRUE(config.SmtpUseSSLFlg());
    EXPECT_EQ(config.SmtpPortNo(), 465);
    EXPECT_TRUE(config.UseSMTPAuthFlg());
    EXPECT_EQ(config.SmtpAccount(), QStringLiteral("office"));
    EXPECT_EQ(config.SmtpPassword(), QStringLiteral("Pass-1234"));
}

TEST_F(MailBackupStation, RestoreFromTheListIsWhatTheStationSavesAfterwards)
{
    WriteDataFile(
        [](TThTimeRecorder& r) { r.ThConfigInfo()->SetSmtpServer(QStringLiteral("before.example.jp")); });
    StartStation();
    QStringList rows;
    const bool opened = OpenAdmin([&] {
        // Opening made the daily backup of the data as they were.
        TTabSheetMailConfig& mail = *FormConfig->TabSheetMailConfig;
        ClickMenu(FormConfig->ImgBtnMenuConfigMail);
        mail.EditSmtpAddress->setText(QStringLiteral("changed.example.jp"));
        ClickMenu(FormConfig->ImgBtnMenuBackup);
        QTableWidget* list = FormConfig->TabSheetBackup->LVBackupFileList;
        for (int row = 0; row < list->rowCount(); ++row)
            rows << list->item(row, 0)->text();
        list->selectRow(0);
        Seam().QueueAnswers({true});
        QTest::mouseClick(FormConfig->TabSheetBackup->ImgBtnRestoreFromAutoBackup, Qt::LeftButton);
        EXPECT_EQ(mail.EditSmtpAddress->text(), QStringLiteral("before.example.jp"));
        ClickClose();
    });
    ASSERT_TRUE(opened);
    EXPECT_EQ(rows, QStringList{FNow.addDays(-1).toString(QStringLiteral("yyyy_MM_dd"))});
    EXPECT_TRUE(Seam().MessageTexts().contains(QStringLiteral("復元しました")));
    EXPECT_EQ(LoadBack(DataFile())->ThConfigInfo()->SmtpServer(), QStringLiteral("before.example.jp"));
}

// A restore whose copy does not load puts the previous data file back; when that file cannot
// be read either, memory holds data no file holds: the program ends as after a failed reload,
// and the station writes nothing over the file.
TEST_F(MailBackupStation, RestoreThatCannotReadThePreviousFileBackEndsTheProgram)
{
    WriteDataFile(
        [](TThTimeRecorder& r) { r.ThConfigInfo()->SetSmtpServer(QStringLiteral("before.example.jp")); });
    StartStation();
    const QString backup = SaveDir() + QStringLiteral("chosen.dat");
    ASSERT_TRUE(QFile::copy(DataFile(), backup));
    const QByteArray damaged("not a data file");
    ASSERT_TRUE(WriteBytes(DataFile(), damaged));
    // The opening fills the pages; the restore's first filling fails.
    int fills = 0;
    LoadAllTabsProbeGuard probe([&fills] {
        if (++fills == 2)
            throw std::runtime_error("page failed");
    });
    BackupPageTest::FailingOps ops;
    ops.CorruptCopy = true;
    TScopedBackupFileOps useOps(ops);
    Seam().Clear();
    const bool opened = OpenAdmin([&] { FormConfig->TabSheetBackup->RestoreFromBackupFile(backup); });
    ASSERT_TRUE(opened);
    EXPECT_EQ(Seam().MessageTexts(),
              (QStringList{BackupPageTest::kLoadFailed, ProgramEndsMessage(BackupPageTest::kMaybeDamaged)}));
    EXPECT_TRUE(FormConfig->ProgramEnding());
    EXPECT_TRUE(FormMain->SkipExitWork());
    EXPECT_TRUE(FormMain->EndedByError());
    DestroyStationForms();
    EXPECT_EQ(ReadBytes(DataFile()), damaged);
    EXPECT_FALSE(QFileInfo::exists(SaveDir() + QStringLiteral("access.old")));
}

} // namespace
