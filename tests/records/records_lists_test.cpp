// The user and group lists and the settings object.
#include "records/ThConfigInfo.h"
#include "records/ThGroupInfoManager.h"
#include "records/ThUserInfoManager.h"

#include <gtest/gtest.h>

namespace {

// Builds a user that the list takes ownership of through Add. The name is derived from the ID, so
// ID "ABC" gives "名前 ABC", which lets later checks tell whether a copy's edit reached the list.
std::unique_ptr<TThUserInfo> User(const QString& id, const QString& card, int group = 0)
{
    auto u = std::make_unique<TThUserInfo>();
    u->SetUserID(id);
    u->SetCardID(card);
    u->SetGroupID(group);
    u->SetUserName(QStringLiteral("名前 ") + id);
    return u;
}

// Builds a group with the given ID and name, ready to be handed to a manager through Add.
std::unique_ptr<TThGroupInfo> Group(int id, const QString& name)
{
    auto g = std::make_unique<TThGroupInfo>();
    g->SetGroupID(id);
    g->SetGroupName(name);
    return g;
}

} // namespace

// The group manager is never empty: group 0 named "未設定" is present from construction and survives
// Clear, so Count is 1, not 0, after both.
TEST(GroupList, AlwaysStartsWithGroupZeroNotSet)
{
    TThGroupInfoManager groups;
    ASSERT_EQ(groups.Count(), 1);
    EXPECT_EQ(groups.GetItem(0)->GroupID(), 0);
    EXPECT_EQ(groups.GetItem(0)->GroupName(), QStringLiteral("未設定"));
    groups.Add(Group(1, QStringLiteral("A")));
    groups.Add(Group(2, QStringLiteral("B")));
    groups.Clear();
    ASSERT_EQ(groups.Count(), 1);
    EXPECT_EQ(groups.GetItem(0)->GroupID(), 0);
    EXPECT_EQ(groups.GetItem(0)->GroupName(), QStringLiteral("未設定"));
    // A group built outside the manager starts at -1, which no real group uses.
    EXPECT_EQ(TThGroupInfo().GroupID(), -1); // a new group has no ID yet
}

// GetNewGroupID returns the smallest positive ID not yet taken. With 4, 2 and 1 present it gives
// 3; once 3 is added it gives 5; freeing 2 gives 2 again.
TEST(GroupList, NewGroupIdIsTheSmallestFreeOne)
{
    TThGroupInfoManager groups;
    EXPECT_EQ(groups.GetNewGroupID(), 1);
    // Out of order on purpose: the walk restarts from the first group at every match.
    groups.Add(Group(4, QStringLiteral("四")));
    groups.Add(Group(2, QStringLiteral("二")));
    groups.Add(Group(1, QStringLiteral("一")));
    EXPECT_EQ(groups.GetNewGroupID(), 3);
    groups.Add(Group(3, QStringLiteral("三")));
    EXPECT_EQ(groups.GetNewGroupID(), 5);
    // Index 2 holds group 2, because index 0 is the built-in group 0 and index 1 is group 4.
    groups.Delete(groups.IndexOf(groups.GetItem(2))); // group 2 freed
    EXPECT_EQ(groups.GetNewGroupID(), 2);
}

// When several groups share a name or an ID, both lookups answer from the one added last.
TEST(GroupList, LookupsByIdAndNameTakeTheLastMatch)
{
    TThGroupInfoManager groups;
    groups.Add(Group(1, QStringLiteral("同名")));
    groups.Add(Group(2, QStringLiteral("同名")));
    groups.Add(Group(2, QStringLiteral("後の二")));
    // Groups 1 and 2 are both named "同名", and the later one, 2, wins.
    EXPECT_EQ(groups.GetGroupID(QStringLiteral("同名")), 2);
    EXPECT_EQ(groups.GetGroupName(2), QStringLiteral("後の二"));
    // Group 0 is found like any other group. An unknown ID gives an empty name, and an unknown or
    // space-padded name gives -1.
    EXPECT_EQ(groups.GetGroupName(0), QStringLiteral("未設定"));
    EXPECT_TRUE(groups.GetGroupName(9).isEmpty());
    EXPECT_EQ(groups.GetGroupID(QStringLiteral("ない")), -1);
    EXPECT_EQ(groups.GetGroupID(QStringLiteral("同名 ")), -1); // exact comparison
    EXPECT_TRUE(groups.ExistsGroupID(1));
    EXPECT_FALSE(groups.ExistsGroupID(3));
    EXPECT_TRUE(groups.ExistsGroupName(QStringLiteral("後の二")));
    EXPECT_FALSE(groups.ExistsGroupName(QStringLiteral("後の")));

    // Names compare as the data file stores them: "〜" and "～" are one character there, "¥"
    // is "￥", but "\" is not.
    groups.Add(Group(5, QStringLiteral("～組")));
    groups.Add(Group(6, QStringLiteral("￥組")));
    // The two tilde forms name the same group, and so do "¥" and "￥", because the names are
    // compared in their stored code-page form.
    EXPECT_EQ(groups.GetGroupID(QStringLiteral("〜組")), 5);
    EXPECT_TRUE(groups.ExistsGroupName(QStringLiteral("〜組")));
    EXPECT_EQ(groups.GetGroupID(QStringLiteral("¥組")), 6);
    EXPECT_EQ(groups.GetGroupID(QStringLiteral("\\組")), -1);

    // A name the code page cannot hold is stored as "?組" but names no group, not even that one.
    groups.Add(Group(7, QStringLiteral("?組")));
    // Neither name fits the code page. They would be stored as "?組", yet they still must not find
    // group 7, which really is named "?組".
    for (const QString& unstorable : {QString::fromUtf16(u"\U00020BB7組"), QStringLiteral("ü組")}) {
        EXPECT_EQ(groups.GetGroupID(unstorable), -1) << unstorable.toStdString();
        EXPECT_FALSE(groups.ExistsGroupName(unstorable)) << unstorable.toStdString();
    }
    EXPECT_EQ(groups.GetGroupID(QStringLiteral("?組")), 7);
}

// User lookups compare IDs and card numbers exactly, so case and trailing spaces matter. The
// lookup methods hand back a separate copy rather than the listed object.
TEST(UserList, LookupsCompareExactlyAndReturnCopies)
{
    TThUserInfoManager users;
    users.Add(User(QStringLiteral("ABC"), QStringLiteral("CARD1"), 3));
    users.Add(User(QStringLiteral("NOCARD"), QString()));
    users.Add(User(QStringLiteral("ABC"), QStringLiteral("CARD2")));
    users.Add(User(QStringLiteral("NOCARD2"), QString()));

    EXPECT_TRUE(users.ExistsUserID(QStringLiteral("ABC")));
    EXPECT_FALSE(users.ExistsUserID(QStringLiteral("abc")));
    EXPECT_FALSE(users.ExistsUserID(QStringLiteral("ABC ")));
    // An empty card ID is matched by any user who has no card, so it counts as existing here.
    EXPECT_TRUE(users.ExistsCardID(QString())); // as soon as one user has no card
    EXPECT_TRUE(users.IsUsedGroupID(3));
    EXPECT_FALSE(users.IsUsedGroupID(4));

    auto first = users.GetUserInfoObjectFromUserID(QStringLiteral("ABC"));
    ASSERT_TRUE(first);
    // Two users share ID "ABC"; the lookup returns the earlier one in list order, unlike the group
    // lookups.
    EXPECT_EQ(first->CardID(), QStringLiteral("CARD1")); // the first in list order
    EXPECT_NE(first.get(), users.GetItem(0));
    // Renaming the returned copy leaves the listed user's name unchanged.
    first->SetUserName(QStringLiteral("変更"));
    EXPECT_EQ(users.GetItem(0)->UserName(), QStringLiteral("名前 ABC"));

    auto noCard = users.GetUserInfoObjectFromCardID(QString());
    ASSERT_TRUE(noCard);
    EXPECT_EQ(noCard->UserID(), QStringLiteral("NOCARD"));
    EXPECT_FALSE(users.GetUserInfoObjectFromUserID(QStringLiteral("abc")));
    EXPECT_FALSE(users.GetUserInfoObjectFromCardID(QStringLiteral("card1")));

    EXPECT_EQ(users.IndexOf(users.GetItem(2)), 2);
    TThUserInfo stranger;
    // IndexOf matches by pointer, so an object that is not in the list gives -1.
    EXPECT_EQ(users.IndexOf(&stranger), -1);

    // Clone makes a separate copy of every user, so clearing the original leaves the copy's four
    // users in place.
    auto copy = users.Clone();
    ASSERT_EQ(copy->Count(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NE(copy->GetItem(i), users.GetItem(i));
        EXPECT_EQ(copy->GetItem(i)->CardID(), users.GetItem(i)->CardID());
    }
    users.Clear();
    EXPECT_EQ(users.Count(), 0);
    EXPECT_EQ(copy->Count(), 4);
}

// The constructor's two texts become the default mail subject and body. Clear puts back these
// defaults along with every other setting checked by expectDefaults.
TEST(Settings, DefaultsOnConstructionAndAfterClear)
{
    TThConfigInfo c(QStringLiteral("件名"), QStringLiteral("本文"));
    const auto expectDefaults = [&] {
        EXPECT_FALSE(c.UseAdminPasswordFlg());
        EXPECT_TRUE(c.AdminPassword().isEmpty());
        EXPECT_FALSE(c.UseLogoFlg());
        EXPECT_FALSE(c.UseAppBGColorFlg());
        EXPECT_EQ(c.AppBGColor(), 0);
        EXPECT_TRUE(c.UseAutoInputEtcData());
        EXPECT_EQ(c.CsvTimeFormat(), tf60);
        EXPECT_FALSE(c.UseRoundWorkTimeFlg());
        EXPECT_EQ(c.WorkTimeRoundTiming(), rtDay);
        EXPECT_EQ(c.WorkTimeRoundUnitMinutes(), 15);
        EXPECT_EQ(c.WorkTimeFractionProcess(), fpTrunc);
        EXPECT_EQ(c.WorkTimeClosingDay(), cd_EndOfMonth);
        EXPECT_FALSE(c.UseSendMailFlg());
        EXPECT_TRUE(c.SmtpServer().isEmpty());
        EXPECT_EQ(c.SmtpPortNo(), 25);
        EXPECT_TRUE(c.SmtpSenderMailAddress().isEmpty());
        EXPECT_TRUE(c.SmtpSenderName().isEmpty());
        EXPECT_FALSE(c.SmtpUseSSLFlg());
        EXPECT_FALSE(c.UseSMTPAuthFlg());
        EXPECT_TRUE(c.SmtpAccount().isEmpty());
        EXPECT_TRUE(c.SmtpPassword().isEmpty());
        EXPECT_FALSE(c.UsePopBeforeSmtpFlg());
        EXPECT_TRUE(c.Pop3Server().isEmpty());
        EXPECT_EQ(c.Pop3PortNo(), 110);
        EXPECT_FALSE(c.Pop3UseSslFlg());
        EXPECT_TRUE(c.Pop3Account().isEmpty());
        EXPECT_TRUE(c.Pop3Password().isEmpty());
        EXPECT_EQ(c.MailSubject(), QStringLiteral("件名"));
        EXPECT_EQ(c.MailContent(), QStringLiteral("本文"));
        EXPECT_FALSE(c.SendRetryMailFlg());
        EXPECT_EQ(c.SendRetryLimitCount(), 1);
        // The column widths are listed in a fixed order, and the expected array follows the same
        // order index by index.
        const int widths[] = {c.WidthTimeRecUserId(), c.WidthTimeRecName(), c.WidthTimeRecGroup(),
                              c.WidthTimeRecEnter(),  c.WidthTimeRecExit(), c.WidthTimeRecMail1(),
                              c.WidthTimeRecMail2(),  c.WidthTimeRecNote(), c.WidthUserUserId(),
                              c.WidthUserName(),      c.WidthUserGroup(),   c.WidthUserCardId(),
                              c.WidthUserMail1(),     c.WidthUserMail2()};
        const int expected[] = {180, 200, 200, 180, 180, 250, 250, 400, 180, 200, 200, 200, 200, 200};
        for (int i = 0; i < 14; ++i)
            EXPECT_EQ(widths[i], expected[i]) << "width " << i;
    };
    expectDefaults();

    c.SetUseAdminPasswordFlg(true);
    c.SetAdminPassword(QStringLiteral("pw"));
    c.SetSmtpPortNo(587);
    c.SetPop3PortNo(995);
    c.SetUseAutoInputEtcData(false);
    c.SetMailSubject(QStringLiteral("編集した件名"));
    c.SetMailContent(QStringLiteral("編集した本文"));
    c.SetWidthUserMail2(1);
    // Any closing day other than the end-of-month default shows whether Clear resets this setting.
    c.SetWorkTimeClosingDay(static_cast<thWorkTimeClosingDay>(15));
    c.Clear();
    expectDefaults();
    EXPECT_EQ(c.DefaultMailSubject(), QStringLiteral("件名"));
    EXPECT_EQ(c.DefaultMailContent(), QStringLiteral("本文"));
}

// ResetAdminPassword turns the lock off and empties the administrator password. The SMTP and POP3
// passwords, the logo flag and the mail subject all stay as they were.
TEST(Settings, ResetAdminPasswordTouchesNothingElse)
{
    TThConfigInfo c(QStringLiteral("s"), QStringLiteral("b"));
    c.SetUseAdminPasswordFlg(true);
    c.SetAdminPassword(QStringLiteral("pw"));
    c.SetSmtpPassword(QStringLiteral("smtp"));
    c.SetPop3Password(QStringLiteral("pop"));
    c.SetUseLogoFlg(true);
    c.SetMailSubject(QStringLiteral("x"));
    c.ResetAdminPassword();
    EXPECT_FALSE(c.UseAdminPasswordFlg());
    EXPECT_TRUE(c.AdminPassword().isEmpty());
    EXPECT_EQ(c.SmtpPassword(), QStringLiteral("smtp"));
    EXPECT_EQ(c.Pop3Password(), QStringLiteral("pop"));
    EXPECT_TRUE(c.UseLogoFlg());
    EXPECT_EQ(c.MailSubject(), QStringLiteral("x"));
}
