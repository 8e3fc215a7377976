// The data file: a reference file written by an independent writer (make_datafile_fixture.py)
// is loaded field by field and saved back byte for byte; older, damaged and cut files load
// as far as they go and never crash.
#include "DataFileFixture.h"
#include "RecordsTestSupport.h"
#include "records/CodePage932.h"
#include "records/CryptUtils.h"
#include "records/ThTimeRecorder.h"

#include <QTemporaryDir>
#include <algorithm>
#include <climits>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

using namespace RecordsTest;

namespace {

// The recorder is built with this subject and body as its default mail text. A cleared data set
// carries them as its mail subject and body, and a loaded one keeps them as the defaults while the
// file supplies the current text.
const QString kSubject = QStringLiteral("既定の件名");
const QString kContent = QStringLiteral("既定の本文");

// Adds nothing to the fixture. The fixture supplies FixturePath, Path, WriteFile and Fixture,
// which the tests below use to reach the reference files and a scratch folder.
class DataFileTest : public DataFileFixture
{
};

// The settings a data set holds after a clear or a failed settings section. Mail subject and body
// equal the texts given to the constructor, not anything read from a file.
void ExpectDefaultSettings(const TThConfigInfo& c)
{
    EXPECT_FALSE(c.UseAdminPasswordFlg());
    EXPECT_TRUE(c.AdminPassword().isEmpty());
    EXPECT_FALSE(c.UseLogoFlg());
    EXPECT_TRUE(c.UseAutoInputEtcData());
    EXPECT_EQ(c.SmtpPortNo(), 25);
    EXPECT_EQ(c.Pop3PortNo(), 110);
    EXPECT_TRUE(c.SmtpServer().isEmpty());
    EXPECT_EQ(c.MailSubject(), kSubject);
    EXPECT_EQ(c.MailContent(), kContent);
    EXPECT_EQ(c.SendRetryLimitCount(), 1);
}

void ExpectDefaultWidths(const TThConfigInfo& c)
{
    // Default column widths, in the same order as the getters in actual below. The v112 test
    // writes these same fourteen values as the widths a save adds.
    const int expected[] = {180, 200, 200, 180, 180, 250, 250, 400, 180, 200, 200, 200, 200, 200};
    const int actual[] = {c.WidthTimeRecUserId(), c.WidthTimeRecName(), c.WidthTimeRecGroup(),
                          c.WidthTimeRecEnter(),  c.WidthTimeRecExit(), c.WidthTimeRecMail1(),
                          c.WidthTimeRecMail2(),  c.WidthTimeRecNote(), c.WidthUserUserId(),
                          c.WidthUserName(),      c.WidthUserGroup(),   c.WidthUserCardId(),
                          c.WidthUserMail1(),     c.WidthUserMail2()};
    // The index in the message names which column differs, since all fourteen share one assertion.
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(actual[i], expected[i]) << "width " << i;
}

// Everything of the reference data set except the column widths.
void ExpectFixtureContent(const TThTimeRecorder& rec)
{
    // The reference data set has two users, two groups and three stamp records. The cut test below
    // relies on these counts as upper bounds.
    const TThUserInfoManager& users = *rec.ThUserInfoManager();
    ASSERT_EQ(users.Count(), 2);
    const TThUserInfo& u1 = *users.GetItem(0);
    EXPECT_EQ(u1.UserID(), QStringLiteral("S0001"));
    // The name holds an ideographic space (U+3000) between the parts. It must survive the code
    // page conversion as that character, not as an ASCII space.
    EXPECT_EQ(u1.UserName(), QStringLiteral("山田\u3000太郎"));
    EXPECT_EQ(u1.GroupID(), 1);
    EXPECT_EQ(u1.CardID(), QStringLiteral("01010312841A2B3C"));
    EXPECT_TRUE(u1.Password().isEmpty());
    EXPECT_EQ(u1.Mail_1(), QStringLiteral("taro@example.jp"));
    EXPECT_TRUE(u1.Mail_2().isEmpty());
    const TThUserInfo& u2 = *users.GetItem(1);
    EXPECT_EQ(u2.UserID(), QStringLiteral("S0002"));
    // Mixes a wave-like tilde, a circled digit and half-width katakana, all of which the code page
    // holds, so they read back exactly.
    EXPECT_EQ(u2.UserName(), QStringLiteral("佐藤 花子～①ｻﾄｳ"));
    EXPECT_EQ(u2.GroupID(), 0);
    EXPECT_TRUE(u2.CardID().isEmpty());
    EXPECT_EQ(u2.Mail_1(), QStringLiteral("hanako@example.jp"));
    EXPECT_EQ(u2.Mail_2(), QStringLiteral("mother@example.jp"));

    const TThGroupInfoManager& groups = *rec.ThGroupInfoManager();
    ASSERT_EQ(groups.Count(), 2);
    EXPECT_EQ(groups.GetItem(0)->GroupID(), 0);
    EXPECT_EQ(groups.GetItem(0)->GroupName(), QStringLiteral("未設定"));
    EXPECT_EQ(groups.GetItem(1)->GroupID(), 1);
    EXPECT_EQ(groups.GetItem(1)->GroupName(), QStringLiteral("一年一組（火・木）"));

    const TThConfigInfo& c = *rec.ThConfigInfo();
    EXPECT_TRUE(c.UseAdminPasswordFlg());
    EXPECT_EQ(c.AdminPassword(), QStringLiteral("管理者pass"));
    EXPECT_TRUE(c.UseLogoFlg());
    EXPECT_FALSE(c.UseAppBGColorFlg());
    EXPECT_EQ(c.AppBGColor(), 0x00336699);
    EXPECT_FALSE(c.UseAutoInputEtcData());
    EXPECT_EQ(c.CsvTimeFormat(), tf10);
    EXPECT_TRUE(c.UseRoundWorkTimeFlg());
    EXPECT_EQ(c.WorkTimeRoundTiming(), rtMonth);
    EXPECT_EQ(c.WorkTimeRoundUnitMinutes(), 30);
    EXPECT_EQ(c.WorkTimeFractionProcess(), fpCeil);
    // The closing day is compared as an int, so a failure prints a number rather than whatever
    // type the getter returns.
    EXPECT_EQ(static_cast<int>(c.WorkTimeClosingDay()), 20);
    EXPECT_TRUE(c.UseSendMailFlg());
    EXPECT_EQ(c.SmtpServer(), QStringLiteral("smtp.example.jp"));
    EXPECT_EQ(c.SmtpPortNo(), 587);
    EXPECT_EQ(c.SmtpSenderMailAddress(), QStringLiteral("office@example.jp"));
    EXPECT_EQ(c.SmtpSenderName(), QStringLiteral("ひまわり学習塾"));
    EXPECT_TRUE(c.SmtpUseSSLFlg());
    EXPECT_TRUE(c.UseSMTPAuthFlg());
    EXPECT_EQ(c.SmtpAccount(), QStringLiteral("office"));
    EXPECT_EQ(c.SmtpPassword(), QStringLiteral("smtp-秘密!2024"));
    EXPECT_FALSE(c.UsePopBeforeSmtpFlg());
    EXPECT_EQ(c.Pop3Server(), QStringLiteral("pop.example.jp"));
    EXPECT_EQ(c.Pop3PortNo(), 995);
    EXPECT_TRUE(c.Pop3UseSslFlg());
    EXPECT_EQ(c.Pop3Account(), QStringLiteral("office-pop"));
    EXPECT_TRUE(c.Pop3Password().isEmpty());
    EXPECT_EQ(c.MailSubject(), QStringLiteral("【入退室】[NAME]さん"));
    EXPECT_EQ(c.MailContent(),
              QStringLiteral("いつもお世話になっております。\r\n[NAME]さんが[TIME]に[MODE]しました。"));
    EXPECT_TRUE(c.SendRetryMailFlg());
    EXPECT_EQ(c.SendRetryLimitCount(), 3);
    // Unlike MailSubject above, the defaults come from the constructor arguments and not from the
    // file.
    EXPECT_EQ(c.DefaultMailSubject(), kSubject);
    EXPECT_EQ(c.DefaultMailContent(), kContent);

    const TThWorkTimeInfoManager& recs = *rec.ThWorkTimeInfoManager();
    ASSERT_EQ(recs.Count(), 3);
    const TThWorkTimeInfo& r1 = *recs.GetItem(0);
    EXPECT_EQ(r1.UserID(), QStringLiteral("S0001"));
    EXPECT_EQ(r1.WorkStartDateTime(), DateTime::EncodeDateTime(2024, 5, 7, 8, 30));
    EXPECT_EQ(r1.WorkFinishDateTime(), DateTime::EncodeDateTime(2024, 5, 7, 17, 45, 30));
    EXPECT_TRUE(r1.Etc().isEmpty());
    EXPECT_FALSE(r1.ModifyFlg());
    // A record that was never modified stores a zero date-time.
    EXPECT_EQ(r1.ModifyDateTime(), 0.0);
    EXPECT_EQ(r1.ResultSendMail(), rsWorkBothSuccess);
    EXPECT_EQ(r1.RetryMailCountWorkStart(), 0);
    EXPECT_EQ(r1.RetryMailCountWorkFinish(), 0);
    const TThWorkTimeInfo& r2 = *recs.GetItem(1);
    EXPECT_EQ(r2.UserID(), QStringLiteral("S0002"));
    EXPECT_EQ(r2.WorkStartDateTime(), DateTime::EncodeDateTime(2024, 5, 7, 9, 0));
    EXPECT_EQ(r2.WorkFinishDateTime(), DateTime::EncodeDateTime(2024, 5, 7, 12, 0));
    EXPECT_EQ(r2.Etc(), QStringLiteral("早退（通院）"));
    EXPECT_TRUE(r2.ModifyFlg());
    EXPECT_EQ(r2.ModifyDateTime(), DateTime::EncodeDateTime(2024, 5, 8, 10, 15));
    EXPECT_EQ(r2.ResultSendMail(), rsWorkFinishFail);
    EXPECT_EQ(r2.RetryMailCountWorkStart(), 1);
    EXPECT_EQ(r2.RetryMailCountWorkFinish(), 2);
    const TThWorkTimeInfo& r3 = *recs.GetItem(2);
    EXPECT_EQ(r3.UserID(), QStringLiteral("S0001"));
    EXPECT_EQ(r3.WorkStartDateTime(), DateTime::EncodeDateTime(2024, 5, 8, 8, 25));
    // The third record is still open: its finish is zero and its mail result records only the
    // start.
    EXPECT_EQ(r3.WorkFinishDateTime(), 0.0);
    EXPECT_EQ(r3.ResultSendMail(), rsWorkStartSuccess);
}

// A cleared data set always keeps group 0, so the group count is 1 and not 0. Both settings and
// widths return to their defaults.
void ExpectCleared(const TThTimeRecorder& rec)
{
    EXPECT_EQ(rec.ThUserInfoManager()->Count(), 0);
    ASSERT_EQ(rec.ThGroupInfoManager()->Count(), 1);
    EXPECT_EQ(rec.ThGroupInfoManager()->GetItem(0)->GroupID(), 0);
    EXPECT_EQ(rec.ThWorkTimeInfoManager()->Count(), 0);
    ExpectDefaultSettings(*rec.ThConfigInfo());
    ExpectDefaultWidths(*rec.ThConfigInfo());
}

} // namespace

TEST_F(DataFileTest, ReferenceFileLoadsEveryFieldAndSavesToTheSameBytes)
{
    // The constructor texts match kSubject and kContent, so DefaultMailSubject and
    // DefaultMailContent in ExpectFixtureContent can be checked.
    TThTimeRecorder rec(kSubject, kContent);
    ASSERT_TRUE(rec.LoadFromFile(FixturePath(QStringLiteral("access_v113.dat"))));
    ExpectFixtureContent(rec);
    const TThConfigInfo& c = *rec.ThConfigInfo();
    const int widths[] = {c.WidthTimeRecUserId(), c.WidthTimeRecName(), c.WidthTimeRecGroup(),
                          c.WidthTimeRecEnter(),  c.WidthTimeRecExit(), c.WidthTimeRecMail1(),
                          c.WidthTimeRecMail2(),  c.WidthTimeRecNote(), c.WidthUserUserId(),
                          c.WidthUserName(),      c.WidthUserGroup(),   c.WidthUserCardId(),
                          c.WidthUserMail1(),     c.WidthUserMail2()};
    // The reference file sets the widths to 101, 102, … 114 in getter order. A width read from the
    // wrong slot shows up as an off-by-n value.
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(widths[i], 101 + i);

    const QString out = Path(QStringLiteral("access.dat"));
    ASSERT_TRUE(rec.SaveToFile(out));
    // Comparing hex dumps rather than raw bytes makes a failure print a readable difference at the
    // first byte that moved.
    EXPECT_EQ(ReadBytes(out).toHex(), Fixture().toHex());

    // And what we wrote reads back to the same data set.
    TThTimeRecorder again(kSubject, kContent);
    ASSERT_TRUE(again.LoadFromFile(out));
    ExpectFixtureContent(again);
}

TEST_F(DataFileTest, Version112FileKeepsDefaultWidthsAndReadsRecordsAfterField32)
{
    const QByteArray v112 = ReadBytes(FixturePath(QStringLiteral("access_v112.dat")));
    TThTimeRecorder rec(kSubject, kContent);
    // A width set before the load must be gone afterwards. Otherwise the v112 file, which has no
    // widths, would leave 999 in place instead of the default 200.
    rec.ThConfigInfo()->SetWidthUserMail2(999); // loading clears first
    ASSERT_TRUE(rec.LoadFromFile(FixturePath(QStringLiteral("access_v112.dat"))));
    ExpectFixtureContent(rec);
    ExpectDefaultWidths(*rec.ThConfigInfo());

    // Saved again it is the current format: tags 113 and the widths after field 32.
    const QString out = Path(QStringLiteral("access.dat"));
    ASSERT_TRUE(rec.SaveToFile(out));
    // The sections are located in the v112 file by its own tag, so s.records is where the record
    // section starts in the older layout.
    const Sections s = FindSections(v112, "TLPT_112");
    Bytes widths;
    for (int w : {180, 200, 200, 180, 180, 250, 250, 400, 180, 200, 200, 200, 200, 200})
        widths.i32(w);
    // Fourteen i32 widths (56 bytes) are spliced in just before the record section, and every
    // section tag is renamed. Together these turn the v112 bytes into what a current save of the
    // same data must produce.
    QByteArray expected = v112.left(s.records) + widths.data() + v112.mid(s.records);
    expected.replace("TLPT_112", "TLPT_113");
    EXPECT_EQ(ReadBytes(out).toHex(), expected.toHex());
}

TEST_F(DataFileTest, SettingsTagWithoutVersionDigitsFailsTheLoadButKeepsUsersAndGroups)
{
    // Each tag lacks the version digits the reader needs, including one too short and an empty
    // one. Bytes().tag pads or trims each to the 12 bytes the replace below overwrites.
    for (const char* badTag : {"TLPT_abc", "TLPT_11x", "TL", ""}) {
        SCOPED_TRACE(badTag);
        QByteArray file = Fixture();
        const Sections s = FindSections(file);
        // Replaces exactly the 12-byte settings tag at s.settings and leaves every later byte
        // where it was.
        file.replace(s.settings, 12, Bytes().tag(badTag).data());

        TThTimeRecorder rec(kSubject, kContent);
        // The load reports failure, yet users and groups read before the bad tag stay loaded. The
        // settings and widths are left at their defaults rather than half read.
        EXPECT_FALSE(rec.LoadFromFile(WriteFile(QStringLiteral("badtag.dat"), file)));
        EXPECT_EQ(rec.ThUserInfoManager()->Count(), 2);
        EXPECT_EQ(rec.ThGroupInfoManager()->Count(), 2);
        ExpectDefaultSettings(*rec.ThConfigInfo());
        ExpectDefaultWidths(*rec.ThConfigInfo());
    }
}

TEST_F(DataFileTest, MissingFileLoadsAsAClearedDataSet)
{
    TThTimeRecorder rec(kSubject, kContent);
    ASSERT_TRUE(rec.LoadFromFile(FixturePath(QStringLiteral("access_v113.dat"))));
    // A file that does not exist is not a failure: the load answers true and clears what the
    // earlier load brought in.
    EXPECT_TRUE(rec.LoadFromFile(Path(QStringLiteral("no-such-file.dat"))));
    ExpectCleared(rec);
}

TEST_F(DataFileTest, ClearedDataSetSavesSixteenByteSectionsAndLoadsCleared)
{
    TThTimeRecorder rec(kSubject, kContent);
    const QString out = Path(QStringLiteral("empty.dat"));
    // A freshly built recorder is saved with no users, no records and only the implicit group 0.
    ASSERT_TRUE(rec.SaveToFile(out));
    const QByteArray file = ReadBytes(out);
    // A section tag is 12 bytes and a count 4, so each empty list section is 12 + 4 = 16 bytes.
    const QByteArray emptySection = Bytes().tag().i32(0).data();
    ASSERT_EQ(emptySection.size(), 16);
    EXPECT_EQ(file.left(16), emptySection);    // users
    EXPECT_EQ(file.mid(16, 16), emptySection); // groups: group 0 is not written
    EXPECT_EQ(file.right(16), emptySection);   // stamp records
    // The record section is the last 16 bytes, so FindSections must place it at file.size() − 16.
    EXPECT_EQ(FindSections(file).records, file.size() - 16);

    TThTimeRecorder again(kSubject, kContent);
    // A user added before the load must be dropped, which shows the load clears before it reads.
    again.ThUserInfoManager()->Add(std::make_unique<TThUserInfo>());
    ASSERT_TRUE(again.LoadFromFile(out));
    ExpectCleared(again);
}

TEST_F(DataFileTest, TextCountsOfZeroOrLessReadAsEmptyAndConsumeNothing)
{
    const QByteArray fixture = Fixture();
    const Sections s = FindSections(fixture);
    Bytes users;
    users.tag().i32(1);
    // A negative count yields an empty text. The next i32 is read as the following field, so no
    // bytes are skipped for it.
    users.i32(-5);                              // user ID
    users.i32(0);                               // name
    users.i32(7);                               // group
    users.sjis(QStringLiteral("C1"));           // card
    // The password slot uses the same length rule. A count of −1 leaves the slot empty, and mail 1
    // is read from the very next bytes.
    users.i32(-1);                              // password slot
    users.sjis(QStringLiteral("a@example.jp")); // mail 1
    users.i32(INT_MIN);                         // mail 2
    // The rest of the reference file follows from the group section on, so groups, settings and
    // records stay the fixture's.
    users.append(fixture.mid(s.groups));

    TThTimeRecorder rec(kSubject, kContent);
    ASSERT_TRUE(rec.LoadFromFile(WriteFile(QStringLiteral("counts.dat"), users.data())));
    ASSERT_EQ(rec.ThUserInfoManager()->Count(), 1);
    const TThUserInfo& u = *rec.ThUserInfoManager()->GetItem(0);
    EXPECT_TRUE(u.UserID().isEmpty());
    EXPECT_TRUE(u.UserName().isEmpty());
    // Group 7 arrives intact only if the two non-positive counts before it consumed nothing.
    // Reading even one byte for either would shift this field.
    EXPECT_EQ(u.GroupID(), 7);
    EXPECT_EQ(u.CardID(), QStringLiteral("C1"));
    EXPECT_EQ(u.Mail_1(), QStringLiteral("a@example.jp"));
    EXPECT_TRUE(u.Mail_2().isEmpty());
    EXPECT_EQ(rec.ThGroupInfoManager()->Count(), 2);
    EXPECT_EQ(rec.ThWorkTimeInfoManager()->Count(), 3);
}

TEST_F(DataFileTest, ListCountsOfZeroOrLessReadNoEntries)
{
    const QByteArray fixture = Fixture();
    const Sections s = FindSections(fixture);
    for (int count : {0, -1, INT_MIN}) {
        SCOPED_TRACE(count);
        // Builds users, groups and records each with the same non-positive count. The reference
        // file's settings bytes (s.settings up to s.records) are placed between the groups and the
        // records.
        const QByteArray file = Bytes()
                                    .tag()
                                    .i32(count)
                                    .tag()
                                    .i32(count)
                                    .append(fixture.mid(s.settings, s.records - s.settings))
                                    .tag()
                                    .i32(count)
                                    .data();
        TThTimeRecorder rec(kSubject, kContent);
        ASSERT_TRUE(rec.LoadFromFile(WriteFile(QStringLiteral("zero.dat"), file)));
        EXPECT_EQ(rec.ThUserInfoManager()->Count(), 0);
        // Group 0 is always present, so a group list with no entries still counts 1.
        EXPECT_EQ(rec.ThGroupInfoManager()->Count(), 1);
        EXPECT_EQ(rec.ThWorkTimeInfoManager()->Count(), 0);
        // The port comes from the fixture's settings. It proves the reader found the settings
        // right after the empty group section.
        EXPECT_EQ(rec.ThConfigInfo()->SmtpPortNo(), 587); // the settings between were read
    }
}

// Every possible cut of the reference file: the load fails, nothing crashes, and whatever
// was read whole before the cut stays.
TEST_F(DataFileTest, FileCutAtAnyByteFailsAndKeepsWhatWasReadWhole)
{
    const QByteArray fixture = Fixture();
    const Sections s = FindSections(fixture);
    ASSERT_GT(s.groups, 0);
    ASSERT_GT(s.settings, s.groups);
    ASSERT_GT(s.records, s.settings);
    const QString path = Path(QStringLiteral("cut.dat"));
    // Each cut is a strict prefix, from an empty file up to one byte short. Unlike the missing
    // file above, even an empty existing file makes the load answer false.
    for (qsizetype cut = 0; cut < fixture.size(); ++cut) {
        SCOPED_TRACE(cut);
        ASSERT_TRUE(WriteBytes(path, fixture.left(cut)));
        TThTimeRecorder rec(kSubject, kContent);
        EXPECT_FALSE(rec.LoadFromFile(path));
        // Whatever is kept never exceeds the reference set's two users, two groups and three
        // records, so no entry is invented from partial bytes.
        EXPECT_LE(rec.ThUserInfoManager()->Count(), 2);
        EXPECT_LE(rec.ThGroupInfoManager()->Count(), 2);
        EXPECT_LE(rec.ThWorkTimeInfoManager()->Count(), 3);
        // Once the cut reaches the group section, the user section was read whole. Likewise, a cut
        // at or past the settings keeps both groups.
        if (cut >= s.groups) {
            EXPECT_EQ(rec.ThUserInfoManager()->Count(), 2);
        }
        if (cut >= s.settings) {
            EXPECT_EQ(rec.ThGroupInfoManager()->Count(), 2);
        }
        if (cut < s.settings + 13) { // the settings tag and the lock switch
            ExpectDefaultSettings(*rec.ThConfigInfo());
        }
    }

    // One cut per section, looked at closely.
    const auto load = [&](qsizetype cut, TThTimeRecorder& rec) {
        // Every probe overwrites the same scratch file with a fresh prefix before loading it.
        EXPECT_TRUE(WriteBytes(path, fixture.left(cut)));
        return rec.LoadFromFile(path);
    };
    {
        SCOPED_TRACE("inside the second user");
        TThTimeRecorder rec(kSubject, kContent);
        // One byte short of the group section lands inside the second user. Only S0001, which was
        // read whole, is kept, and only the implicit group 0.
        EXPECT_FALSE(load(s.groups - 1, rec));
        ASSERT_EQ(rec.ThUserInfoManager()->Count(), 1);
        EXPECT_EQ(rec.ThUserInfoManager()->GetItem(0)->UserID(), QStringLiteral("S0001"));
        EXPECT_EQ(rec.ThGroupInfoManager()->Count(), 1);
    }
    {
        SCOPED_TRACE("inside the group's name");
        TThTimeRecorder rec(kSubject, kContent);
        // Two bytes before the settings is inside the last group's name. The users are all kept,
        // but the group whose name was cut is not added.
        EXPECT_FALSE(load(s.settings - 2, rec));
        EXPECT_EQ(rec.ThUserInfoManager()->Count(), 2);
        EXPECT_EQ(rec.ThGroupInfoManager()->Count(), 1);
    }
    {
        SCOPED_TRACE("after the logo switch");
        // tag 12, lock 1, enciphered password 4 + 16, logo 1
        TThTimeRecorder rec(kSubject, kContent);
        // 12 + 1 + 20 + 1 = 34 bytes into the settings ends right after the logo switch. Fields
        // read up to there take the file's values, and every later field stays default, such as
        // colour 0 and port 25.
        EXPECT_FALSE(load(s.settings + 12 + 1 + 20 + 1, rec));
        const TThConfigInfo& c = *rec.ThConfigInfo();
        EXPECT_TRUE(c.UseAdminPasswordFlg());
        EXPECT_EQ(c.AdminPassword(), QStringLiteral("管理者pass"));
        EXPECT_TRUE(c.UseLogoFlg());
        EXPECT_EQ(c.AppBGColor(), 0);
        EXPECT_TRUE(c.UseAutoInputEtcData());
        EXPECT_EQ(c.SmtpPortNo(), 25);
        EXPECT_EQ(rec.ThWorkTimeInfoManager()->Count(), 0);
    }
    {
        SCOPED_TRACE("inside the last record");
        TThTimeRecorder rec(kSubject, kContent);
        // One byte short cuts the third record. The first two records, all settings and the last
        // width (114 = 101 + 13) are kept.
        EXPECT_FALSE(load(fixture.size() - 1, rec));
        EXPECT_EQ(rec.ThUserInfoManager()->Count(), 2);
        EXPECT_EQ(rec.ThGroupInfoManager()->Count(), 2);
        EXPECT_EQ(rec.ThConfigInfo()->SmtpPassword(), QStringLiteral("smtp-秘密!2024"));
        EXPECT_EQ(rec.ThConfigInfo()->WidthUserMail2(), 114);
        ASSERT_EQ(rec.ThWorkTimeInfoManager()->Count(), 2);
        EXPECT_EQ(rec.ThWorkTimeInfoManager()->GetItem(1)->Etc(), QStringLiteral("早退（通院）"));
    }
}

// A password field whose length no cipher text can have is damage, not "no password": the
// settings section fails, so the caller asks before going on with the data.
TEST_F(DataFileTest, PasswordSlotOfAUserIsDiscardedAndWrittenEmpty)
{
    const QByteArray fixture = Fixture();
    const Sections s = FindSections(fixture);
    Bytes users;
    // A user whose password slot holds a real text, "ひみつ", between the card and the mail fields.
    users.tag().i32(1).sjis(QStringLiteral("S0009")).sjis(QStringLiteral("鈴木")).i32(0).sjis(QString());
    users.sjis(QStringLiteral("ひみつ")).sjis(QString()).sjis(QString());
    users.append(fixture.mid(s.groups));

    TThTimeRecorder rec(kSubject, kContent);
    ASSERT_TRUE(rec.LoadFromFile(WriteFile(QStringLiteral("pw.dat"), users.data())));
    ASSERT_EQ(rec.ThUserInfoManager()->Count(), 1);
    // The load reads past the slot but keeps nothing of it. The name and the following fields
    // still land in place.
    EXPECT_TRUE(rec.ThUserInfoManager()->GetItem(0)->Password().isEmpty());
    EXPECT_EQ(rec.ThUserInfoManager()->GetItem(0)->UserName(), QStringLiteral("鈴木"));

    // A password set in memory is not saved either: the expected bytes below hold a zero count in
    // the password slot.
    rec.ThUserInfoManager()->GetItem(0)->SetPassword(QStringLiteral("set in memory"));
    const QString out = Path(QStringLiteral("access.dat"));
    ASSERT_TRUE(rec.SaveToFile(out));
    // An empty text is written as a bare i32 count of 0. After the ID and name come group 0, then
    // empty card, password, mail 1 and mail 2.
    const QByteArray expectedUsers = Bytes()
                                         .tag()
                                         .i32(1)
                                         .sjis(QStringLiteral("S0009"))
                                         .sjis(QStringLiteral("鈴木"))
                                         .i32(0)
                                         .i32(0)
                                         .i32(0)
                                         .i32(0)
                                         .i32(0)
                                         .data();
    EXPECT_EQ(ReadBytes(out).left(expectedUsers.size()).toHex(), expectedUsers.toHex());
}

TEST_F(DataFileTest, SecondGroupZeroFromADamagedFileDoesNotTearTheNextSave)
{
    const QByteArray fixture = Fixture();
    const Sections s = FindSections(fixture);
    // A damaged group list with count 2: a second group 0 under another name, and group 4.
    const QByteArray groups = Bytes()
                                  .tag()
                                  .i32(2)
                                  .i32(0)
                                  .sjis(QStringLiteral("二つ目の0"))
                                  .i32(4)
                                  .sjis(QStringLiteral("四組"))
                                  .data();
    const QByteArray file = fixture.left(s.groups) + groups + fixture.mid(s.settings);

    TThTimeRecorder rec(kSubject, kContent);
    ASSERT_TRUE(rec.LoadFromFile(WriteFile(QStringLiteral("dup0.dat"), file)));
    // Three groups are held in memory: the implicit group 0 plus both entries read from the file.
    ASSERT_EQ(rec.ThGroupInfoManager()->Count(), 3);
    const QString out = Path(QStringLiteral("access.dat"));
    ASSERT_TRUE(rec.SaveToFile(out));

    TThTimeRecorder again(kSubject, kContent);
    ASSERT_TRUE(again.LoadFromFile(out));
    // After save and load only group 0 and group 4 remain, so the extra group 0 was not written.
    // All three records still read after it, which shows the group count written matches the
    // entries written.
    ASSERT_EQ(again.ThGroupInfoManager()->Count(), 2);
    EXPECT_EQ(again.ThGroupInfoManager()->GetGroupName(4), QStringLiteral("四組"));
    EXPECT_EQ(again.ThWorkTimeInfoManager()->Count(), 3);
}

TEST_F(DataFileTest, StampRecordsKeepTextsOfAnyKindAcrossSaveAndLoad)
{
    // IDs of several kinds: full-width text, 70 and 300 characters, empty, and short ASCII. This
    // checks that length and kind do not disturb the fields that follow.
    const QString ids[] = {QStringLiteral("生徒０１"), QString(70, QLatin1Char('L')),
                           QString(300, QChar(u'長')), QString(), QStringLiteral("S1")};
    // The last note holds a character outside the BMP. It is stored as a single "?", so it comes
    // back as "? は ? になる".
    const QString notes[] = {QStringLiteral("ID-12 メモ"), QString(), QString(5000, QLatin1Char('n')),
                             QStringLiteral("ｶﾅ"), QStringLiteral("😀 は ? になる")};
    TThTimeRecorder rec(kSubject, kContent);
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 5; ++i) {
            auto w = std::make_unique<TThWorkTimeInfo>();
            w->SetUserID(ids[i]);
            w->SetEtc(notes[i]);
            // Start times run 45000 + round × 5 + i, so record n (0–9) has 45000 + n. The negative
            // retry counts check that signed values survive.
            w->SetWorkStartDateTime(45000 + round * 5 + i);
            w->SetRetryMailCountWorkFinish(-i);
            rec.ThWorkTimeInfoManager()->Add(std::move(w));
        }
    }
    const QString out = Path(QStringLiteral("texts.dat"));
    ASSERT_TRUE(rec.SaveToFile(out));
    TThTimeRecorder again(kSubject, kContent);
    ASSERT_TRUE(again.LoadFromFile(out));
    ASSERT_EQ(again.ThWorkTimeInfoManager()->Count(), 10);
    for (int n = 0; n < 10; ++n) {
        SCOPED_TRACE(n);
        const TThWorkTimeInfo& w = *again.ThWorkTimeInfoManager()->GetItem(n);
        EXPECT_EQ(w.UserID(), ids[n % 5]);
        // Only the fifth text of each round changes. Every other note must come back exactly as
        // written.
        EXPECT_EQ(w.Etc(), n % 5 == 4 ? QStringLiteral("? は ? になる") : notes[n % 5]);
        EXPECT_EQ(w.WorkStartDateTime(), 45000 + n);
        EXPECT_EQ(w.RetryMailCountWorkFinish(), -(n % 5));
    }
}

TEST_F(DataFileTest, BooleansReadAnyNonZeroByteAsTrue)
{
    QByteArray file = Fixture();
    const Sections s = FindSections(file);
    // The logo switch sits after the 12-byte tag, the 1-byte lock and the 20-byte enciphered
    // password. 0x7f there must read as true, not only 1.
    file[s.settings + 12 + 1 + 20] = char(0x7f); // the logo switch
    TThTimeRecorder rec(kSubject, kContent);
    ASSERT_TRUE(rec.LoadFromFile(WriteFile(QStringLiteral("bool.dat"), file)));
    EXPECT_TRUE(rec.ThConfigInfo()->UseLogoFlg());
}

TEST_F(DataFileTest, DeletingAGroupOrAUserWithItsRecords)
{
    TThTimeRecorder rec(kSubject, kContent);
    ASSERT_TRUE(rec.LoadFromFile(FixturePath(QStringLiteral("access_v113.dat"))));

    // Group 0 cannot be deleted and an unknown ID reports false. In both cases the group list is
    // left unchanged.
    EXPECT_FALSE(rec.DeleteGroupInfo(0));
    EXPECT_FALSE(rec.DeleteGroupInfo(42));
    EXPECT_EQ(rec.ThGroupInfoManager()->Count(), 2);
    EXPECT_TRUE(rec.DeleteGroupInfo(1));
    ASSERT_EQ(rec.ThGroupInfoManager()->Count(), 1);
    EXPECT_EQ(rec.ThGroupInfoManager()->GetItem(0)->GroupID(), 0);
    // Deleting a group does not move its users to another group. Their ID now resolves to an empty
    // group name.
    EXPECT_EQ(rec.ThUserInfoManager()->GetItem(0)->GroupID(), 1); // users keep the ID
    EXPECT_TRUE(rec.ThGroupInfoManager()->GetGroupName(1).isEmpty());

    // S0001 has two of the three reference records. Deleting the user removes both, leaving
    // S0002's single record.
    EXPECT_TRUE(rec.DeleteUserInfoAndWorkTimeData(QStringLiteral("S0001")));
    ASSERT_EQ(rec.ThUserInfoManager()->Count(), 1);
    EXPECT_EQ(rec.ThUserInfoManager()->GetItem(0)->UserID(), QStringLiteral("S0002"));
    ASSERT_EQ(rec.ThWorkTimeInfoManager()->Count(), 1);
    EXPECT_EQ(rec.ThWorkTimeInfoManager()->GetItem(0)->UserID(), QStringLiteral("S0002"));

    // Records of an ID that no user has are removed all the same.
    TThWorkTimeInfo orphan;
    orphan.SetUserID(QStringLiteral("GONE"));
    orphan.SetWorkStartDateTime(DateTime::EncodeDateTime(2024, 1, 1, 9));
    QString msg;
    // A record is registered for an ID that no user has, bringing the count back to two.
    ASSERT_TRUE(rec.ThWorkTimeInfoManager()->RegistWorkTimeObject(orphan.UserID(), orphan, msg));
    ASSERT_EQ(rec.ThWorkTimeInfoManager()->Count(), 2);
    EXPECT_TRUE(rec.DeleteUserInfoAndWorkTimeData(QStringLiteral("GONE")));
    EXPECT_EQ(rec.ThWorkTimeInfoManager()->Count(), 1);
    EXPECT_EQ(rec.ThUserInfoManager()->Count(), 1);
    // IDs compare exactly.
    EXPECT_TRUE(rec.DeleteUserInfoAndWorkTimeData(QStringLiteral("s0002")));
    EXPECT_EQ(rec.ThUserInfoManager()->Count(), 1);
}

// What the data file stores of a text: each character as its one or two bytes, a character the
// code page holds only in a full-width form of its own as that form ("～", "￥", "￣", "―"),
// and a character outside the code page (or a lone surrogate) as "?".
TEST(CodePage932Text, KnownCharactersAndOnesOutsideTheCodePage)
{
    // Covers ASCII, kana, a circled digit, a full-width tilde, half-width katakana and a kanji. It
    // also has the four characters stored in full-width form, a backslash and tilde, an emoji (one
    // surrogate pair), a lone high surrogate, and a trailing letter.
    const QString text = QStringLiteral("Aあ①～ｱ漢〜¥‾—\\~") + QString::fromUtf16(u"\U0001F600") +
                         QChar(0xD800) + QStringLiteral("z");
    const QByteArray expected("A\x82\xA0\x87\x40\x81\x60\xB1\x8A\xBF\x81\x60\x81\x8F\x81\x50\x81\x5C\\~??z");
    // Both conversion paths must give the same bytes: the one that returns a QByteArray and the
    // one that writes into a caller's buffer.
    EXPECT_EQ(CodePage932::FromUnicode(text), expected);
    // Two bytes per UTF-16 unit is enough room: no character takes more than two bytes, and a
    // surrogate pair becomes a single "?".
    QByteArray buffer(2 * text.size(), '\0');
    // WriteFromUnicode returns the end of what it wrote. The buffer is cut to that length before
    // comparing.
    buffer.truncate(CodePage932::WriteFromUnicode(buffer.data(), text) - buffer.data());
    EXPECT_EQ(buffer, expected);
    // The last three bytes, two "?" and "z", are dropped because "?" would read back as itself,
    // not as the emoji or surrogate. The rest reads back with the four look-alikes in their
    // full-width forms.
    EXPECT_EQ(CodePage932::ToUnicode(expected.left(expected.size() - 3)),
              QStringLiteral("Aあ①～ｱ漢～￥￣―\\~"));
}

TEST(CodePage932Text, HeldTextsAndTextsThatComeBackUnchanged)
{
    // held: nothing would be stored as "?"; exact: the data file gives the text back unchanged.
    const struct
    {
        QString text;
        // held means CanEncode: nothing in the text would become "?".
        bool held;
        // exact means RoundTrips: a save and load gives the text back character for character. A
        // text can be held without being exact.
        bool exact;
    } cases[] = {
        {QString(), true, true},
        {QStringLiteral("plain ASCII ?\\~"), true, true},
        {QStringLiteral("山田 花子①～ｱ髙　￥￣―"), true, true}, // NEC and IBM extensions are in the code page
        {QStringLiteral("8:00〜17:00"), true, false},           // the wave dash comes back as U+FF5E
        {QStringLiteral("x") + QChar(0x00A5), true, false},     // the yen sign comes back full-width
        {QStringLiteral("x") + QChar(0x203E), true, false},     // so does the overline
        {QString::fromUtf16(u"\U00020BB7野 花子"), false, false}, // a surname outside the code page
        {QString::fromUtf16(u"smile \U0001F600"), false, false},
        {QStringLiteral("a") + QChar(0xD800), false, false}, // a lone surrogate
        {QStringLiteral("ü"), false, false},                 // Latin-1, not in the code page
        {QStringLiteral("¦"), false, false},                 // nor is the broken bar
        {QString(QChar::ReplacementCharacter), false, false},
    };
    for (const auto& c : cases) {
        // The text is printed with each failure, because the case struct carries no label.
        EXPECT_EQ(CodePage932::CanEncode(c.text), c.held) << c.text.toStdString();
        EXPECT_EQ(CodePage932::RoundTrips(c.text), c.exact) << c.text.toStdString();
    }
}

// Over the whole BMP: a character the code page holds reads back as itself or as the one
// full-width form that looks like it, never as another-looking character ("¥" as "\", "‾" as
// "~").
TEST(CodePage932Text, EveryHeldCharacterReadsBackLookingAsTyped)
{
    // The only characters allowed to read back as something else, each mapped to its one
    // full-width twin. The test requires this map to match exactly.
    const std::map<char16_t, char16_t> lookAlikes = {
        {u'\u00A2', u'\uFFE0'}, // ¢ ￠
        {u'\u00A3', u'\uFFE1'}, // £ ￡
        {u'\u00A5', u'\uFFE5'}, // ¥ ￥
        {u'\u00AC', u'\uFFE2'}, // ¬ ￢
        {u'\u2014', u'\u2015'}, // — ―
        {u'\u2016', u'\u2225'}, // ‖ ∥
        {u'\u203E', u'\uFFE3'}, // ‾ ￣
        {u'\u2212', u'\uFF0D'}, // − －
        {u'\u301C', u'\uFF5E'}, // 〜 ～
    };
    std::map<char16_t, char16_t> found;
    // Covers every BMP code unit, surrogates included. A lone surrogate must be neither held nor
    // given back as itself.
    for (std::uint32_t u = 0; u < 0x10000; ++u) {
        const QString c(QChar(static_cast<char16_t>(u)));
        const QString back = CodePage932::StoredForm(c);
        // A character is held exactly when its stored form is not "?". The one exception is "?"
        // itself, which is held and stored as "?".
        EXPECT_EQ(CodePage932::CanEncode(c), back != QStringLiteral("?") || u == u'?') << std::hex << u;
        if (CodePage932::CanEncode(c) && back != c)
            found[static_cast<char16_t>(u)] = back.size() == 1 ? back.at(0).unicode() : u'?';
    }
    EXPECT_EQ(found, lookAlikes);
}

// The stored form is what the converter gives back, character by character and for a text
// of them all, surrogate pairs and lone surrogates included.
TEST(CodePage932Text, TheStoredFormIsTheTextWrittenAndReadBack)
{
    QString all;
    // The loop appends one character outside the BMP after every 97th code unit, starting at
    // U+0000. Adjacent units U+DBFF and U+DC00 also end up next to each other and form a valid
    // pair.
    for (std::uint32_t u = 0; u < 0x10000; ++u) {
        const QString c(QChar(static_cast<char16_t>(u)));
        EXPECT_EQ(CodePage932::StoredForm(c), CodePage932::ToUnicode(CodePage932::FromUnicode(c)))
            << std::hex << u;
        all += c;
        if (u % 97 == 0)
            all += QString::fromUtf16(u"\U00020BB7");
    }
    // The whole text must give the same result as converting it at once, so the pairing of
    // surrogates across neighbours is checked as well.
    EXPECT_EQ(CodePage932::StoredForm(all), CodePage932::ToUnicode(CodePage932::FromUnicode(all)));
}

// A data file read and saved again keeps its bytes: every code reads as a character that is
// written back as that code, or, for a character the code page has two codes of (NEC row 13 and
// the IBM extensions, lead bytes 87, ED, EE and FA), as its other code. No code reads as a
// character that is written in a full-width form, so that rule never changes a stored byte.
TEST(CodePage932Text, EveryStoredCodeIsWrittenBackAsItWasRead)
{
    auto check = [](const QByteArray& code) {
        const QString text = CodePage932::ToUnicode(code);
        // Skips codes that decode to more or less than one character, or to the replacement
        // character, since these hold no character of the code page.
        if (text.size() != 1 || text.at(0) == QChar::ReplacementCharacter)
            return; // no character of the code page
        const QByteArray again = CodePage932::FromUnicode(text);
        const auto lead = static_cast<unsigned char>(code.at(0));
        const std::string hex = code.toHex().toStdString();
        if (again != code) {
            // Only two-byte codes with these lead bytes may come back as another code. Even then,
            // the other code must read as the same character.
            EXPECT_TRUE(code.size() == 2 && (lead == 0x87 || lead == 0xED || lead == 0xEE || lead == 0xFA))
                << hex;
            EXPECT_EQ(CodePage932::ToUnicode(again), text) << hex;
        }
    };
    // Every single byte is tried. A lead byte alone decodes to no single character and is skipped
    // by check.
    for (int b = 0; b < 0x100; ++b)
        check(QByteArray(1, static_cast<char>(b)));
    // Every lead from 0x81 to 0xFC is paired with every trail from 0x40 to 0xFC. Pairs that are
    // not characters are skipped by check.
    for (int lead = 0x81; lead <= 0xFC; ++lead)
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            const char code[] = {static_cast<char>(lead), static_cast<char>(trail)};
            check(QByteArray(code, 2));
        }
}

// A user name, a group name and a note with the characters that are stored in full-width form
// read back in that form after a save and a load.
TEST_F(DataFileTest, FullWidthFormsAreWhatTheFileGivesBack)
{
    // The four characters the code page stores in full-width form, after a kanji that needs no
    // change. Stored is what a save and load gives back.
    const QString typed = QStringLiteral("波〜¥‾—");
    const QString stored = QStringLiteral("波～￥￣―");
    TThTimeRecorder rec(kSubject, kContent);
    auto group = std::make_unique<TThGroupInfo>();
    group->SetGroupID(1);
    group->SetGroupName(typed);
    rec.ThGroupInfoManager()->Add(std::move(group));
    auto user = std::make_unique<TThUserInfo>();
    user->SetUserID(QStringLiteral("u1"));
    user->SetUserName(typed);
    user->SetGroupID(1);
    rec.ThUserInfoManager()->Add(std::move(user));
    auto w = std::make_unique<TThWorkTimeInfo>();
    w->SetUserID(QStringLiteral("u1"));
    w->SetEtc(typed);
    w->SetWorkStartDateTime(45000);
    rec.ThWorkTimeInfoManager()->Add(std::move(w));
    const QString out = Path(QStringLiteral("full-width.dat"));
    ASSERT_TRUE(rec.SaveToFile(out));

    TThTimeRecorder again(kSubject, kContent);
    ASSERT_TRUE(again.LoadFromFile(out));
    // Group name, user name and note each take the same full-width forms, so every text field goes
    // through the same conversion.
    EXPECT_EQ(again.ThGroupInfoManager()->GetGroupName(1), stored);
    EXPECT_EQ(again.ThUserInfoManager()->GetItem(0)->UserName(), stored);
    EXPECT_EQ(again.ThWorkTimeInfoManager()->GetItem(0)->Etc(), stored);
    // The group is found by either form.
    EXPECT_EQ(again.ThGroupInfoManager()->GetGroupID(typed), 1);
    EXPECT_EQ(again.ThGroupInfoManager()->GetGroupID(stored), 1);
}
