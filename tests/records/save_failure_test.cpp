// Saving is all or nothing: a write that the disk refuses (here a real EFBIG from a file-size
// limit) fails the save with the text of the section being written, traces the system's reason
// beside it, and the previous data file stays as it was, loadable, with no temporary file left
// beside it.
#include "RecordsTestSupport.h"
#include "records/ThTimeRecorder.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace RecordsTest;

namespace {

// A data set whose four sections are each larger than any buffer a save may put in front of
// the file, so that each of them has writes that reach the disk while it is being written.
constexpr qsizetype kLargestBuffer = 128 * 1024;

void FillLarge(TThTimeRecorder& rec)
{
    for (int i = 0; i < 3000; ++i) {
        auto u = std::make_unique<TThUserInfo>();
        u->SetUserID(QStringLiteral("U%1").arg(i, 5, 10, QLatin1Char('0')));
        u->SetUserName(QStringLiteral("利用者 %1 さん").arg(i));
        u->SetMail_1(QStringLiteral("user%1@example.jp").arg(i));
        rec.ThUserInfoManager()->Add(std::move(u));
    }
    for (int i = 1; i <= 8000; ++i) {
        auto g = std::make_unique<TThGroupInfo>();
        g->SetGroupID(i);
        g->SetGroupName(QStringLiteral("グループ %1").arg(i));
        rec.ThGroupInfoManager()->Add(std::move(g));
    }
    rec.ThConfigInfo()->SetMailContent(QString(80000, QChar(u'本')));
    QString msg;
    for (int i = 0; i < 4000; ++i)
        rec.ThWorkTimeInfoManager()->RegistWorkTimeStart(
            QStringLiteral("U%1").arg(i % 3000, 5, 10, QLatin1Char('0')), 45000 + i, msg);
}

qsizetype SectionSize(const std::function<bool(TStream&)>& write)
{
    TMemoryStream m;
    EXPECT_TRUE(write(m));
    return m.Size();
}

} // namespace

TEST(SaveFailure, RefusedWriteKeepsThePreviousFileAndNamesTheSection)
{
    InstallSettingsGuard installation;
    LogRulesGuard quiet(QStringLiteral("tallyport.debug=false"));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("access.dat"));

    // The file on disk: the reference data set.
    TThTimeRecorder old(QStringLiteral("s"), QStringLiteral("b"));
    ASSERT_TRUE(old.LoadFromFile(FixturePath(QStringLiteral("access_v113.dat"))));
    ASSERT_TRUE(old.SaveToFile(target));
    const QByteArray before = ReadBytes(target);

    TThTimeRecorder rec(QStringLiteral("s"), QStringLiteral("b"));
    FillLarge(rec);
    const qsizetype users = SectionSize([&](TStream& s) { return rec.ThUserInfoManager()->SaveToStream(s); });
    const qsizetype groups =
        SectionSize([&](TStream& s) { return rec.ThGroupInfoManager()->SaveToStream(s); });
    const qsizetype settings = SectionSize([&](TStream& s) { return rec.ThConfigInfo()->SaveToStream(s); });
    const qsizetype records =
        SectionSize([&](TStream& s) { return rec.ThWorkTimeInfoManager()->SaveToStream(s); });
    const qsizetype ends[] = {users, users + groups, users + groups + settings,
                              users + groups + settings + records};
    const char* texts[] = {"UserInfomanager save Failed", "GroupInfomanager save Failed",
                           "ConfigClass save Failed", "workTimeInfo save Failed"};
    const QString tooLarge = QStringLiteral("Stream write error: ファイルが大きすぎます");
    const QString traces[] = {QStringLiteral("users section not saved: ") + tooLarge,
                              QStringLiteral("groups section not saved: ") + tooLarge,
                              QStringLiteral("settings section not saved: ") + tooLarge,
                              QStringLiteral("stamp-record section not saved: ") + tooLarge};

    // With the limit at the first byte of a section, the block that holds that byte is the
    // first write to fail, and it is written while that section is: whatever the buffer's
    // size, as long as the section is larger.
    for (int section = 0; section < 4; ++section) {
        SCOPED_TRACE(texts[section]);
        const qsizetype start = section == 0 ? 0 : ends[section - 1];
        ASSERT_GT(ends[section] - start, kLargestBuffer) << "section too small for the test";
        std::string what;
        QStringList traced;
        {
            TraceGuard trace;
            FileSizeLimitGuard limit(static_cast<rlim_t>(start));
            ASSERT_TRUE(limit.Ok());
            try {
                rec.SaveToFile(target);
                ADD_FAILURE() << "save reported success";
            } catch (const ESaveError& e) {
                what = e.what();
            }
            traced = trace.Lines();
        }
        EXPECT_EQ(what, texts[section]);
        EXPECT_EQ(traced, QStringList{traces[section]});
        EXPECT_EQ(ReadBytes(target), before);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("access.dat")});
    }

    // The last block, written only after the last section, counts too.
    {
        const qsizetype total = ends[3];
        TraceGuard trace;
        FileSizeLimitGuard limit(static_cast<rlim_t>(total - 1));
        ASSERT_TRUE(limit.Ok());
        EXPECT_THROW(rec.SaveToFile(target), ESaveError);
        EXPECT_EQ(trace.Lines(), QStringList{QStringLiteral("last block not saved: ファイルが大きすぎます")});
    }
    EXPECT_EQ(ReadBytes(target), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("access.dat")});

    TThTimeRecorder reloaded(QStringLiteral("s"), QStringLiteral("b"));
    ASSERT_TRUE(reloaded.LoadFromFile(target));
    EXPECT_EQ(reloaded.ThUserInfoManager()->Count(), 2);
    EXPECT_EQ(reloaded.ThWorkTimeInfoManager()->Count(), 3);

    // Without the limit the same data set saves, replacing the file.
    ASSERT_TRUE(rec.SaveToFile(target));
    EXPECT_EQ(ReadBytes(target).size(), ends[3]);
    EXPECT_EQ(FileMode(target), 0600);
}

TEST(SaveFailure, DataFileGivesOthersNoAccessEvenWhenItDid)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("access.dat"));
    ASSERT_TRUE(WriteBytes(target, "old"));
    ASSERT_TRUE(QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ReadGroup | QFileDevice::ReadOther));
    TThTimeRecorder rec(QStringLiteral("s"), QStringLiteral("b"));
    ASSERT_TRUE(rec.SaveToFile(target));
    EXPECT_EQ(FileMode(target), 0640);
}

TEST(SaveFailure, UncreatableFileIsReported)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TThTimeRecorder rec(QStringLiteral("s"), QStringLiteral("b"));
    EXPECT_THROW(rec.SaveToFile(dir.filePath(QStringLiteral("missing/access.dat"))), EFileError);

    // Written whole but not renamed into place (a folder holds the name): the save fails and
    // takes its temporary file with it.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("access.dat")));
    ASSERT_TRUE(WriteBytes(dir.filePath(QStringLiteral("access.dat/inside")), "x"));
    EXPECT_THROW(rec.SaveToFile(dir.filePath(QStringLiteral("access.dat"))), EFileError);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("access.dat")});
}

TEST(SaveFailure, TracesTheElapsedTimeOfLoadAndSave)
{
    QStringList messages;
    {
        LogRulesGuard traced(QStringLiteral("tallyport.debug=true"));
        TraceGuard traces;
        QTemporaryDir dir;
        TThTimeRecorder rec(QStringLiteral("s"), QStringLiteral("b"));
        const QString target = dir.filePath(QStringLiteral("access.dat"));
        rec.SaveToFile(target);
        rec.LoadFromFile(target);
        rec.LoadFromFile(dir.filePath(QStringLiteral("none.dat")));
        messages = traces.Messages();
    }

    const QRegularExpression save(QStringLiteral("^Save Complete : \\d\\d\\.\\d\\d\\d$"));
    const QRegularExpression load(QStringLiteral("^Load Complete : \\d\\d\\.\\d\\d\\d$"));
    ASSERT_EQ(messages.size(), 3) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(save.match(messages[0]).hasMatch()) << messages[0].toStdString();
    EXPECT_TRUE(load.match(messages[1]).hasMatch()) << messages[1].toStdString();
    EXPECT_TRUE(load.match(messages[2]).hasMatch()) << messages[2].toStdString();
}
