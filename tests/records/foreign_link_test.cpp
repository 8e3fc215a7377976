// The rule for symbolic links in shared folders that every write of a file the user chose
// applies before it opens the file: QSaveFile follows a link by itself, so the system's own
// protection of such links never sees it. The links of another user are made by giving them
// away, which only root may do: the tests skip elsewhere.
#include "RecordsTestSupport.h"
#include "records/WholeSaveFile.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>
#include <cerrno>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace RecordsTest;

namespace {

class ForeignLinkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        if (::geteuid() != 0)
            GTEST_SKIP() << "links of another user need root to be made";
        FTarget = Path(QStringLiteral("theirs.txt"));
        ASSERT_TRUE(WriteBytes(FTarget, "their own\n"));
    }

    QString Path(const QString& name) const { return FDir.filePath(name); }

    QTemporaryDir FDir;
    QString FTarget;
};

TEST_F(ForeignLinkTest, ALinkIsFollowedOnlyWhereTheSystemWouldFollowIt)
{
    const unsigned me = ::geteuid();
    struct Case
    {
        const char* what;
        int folderMode;
        unsigned folderOwner;
        unsigned linkOwner;
        bool refused;
    };
    const Case cases[] = {
        {"another user's link in a shared folder with the sticky bit", 01777, me, kOtherUserID, true},
        {"a link of one's own there", 01777, me, me, false},
        {"a link of the folder's owner", 01777, kOtherUserID, kOtherUserID, false},
        {"another user's link in a shared folder without the sticky bit", 0777, me, kOtherUserID, false},
        {"another user's link in a sticky folder others may not write", 01775, me, kOtherUserID, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = Path(QStringLiteral("shared%1").arg(++n));
        ASSERT_TRUE(MakeFolder(folder, c.folderMode, c.folderOwner));
        const QString link = folder + QStringLiteral("/ユーザー情報.csv");
        ASSERT_TRUE(MakeLinkOwnedBy(FTarget, link, c.linkOwner));
        EXPECT_EQ(ForeignLinkRefusal(link),
                  c.refused ? QStringLiteral("アクセスが拒否されました") : QString());
    }
}

TEST_F(ForeignLinkTest, EveryLinkOnTheWayToTheFileIsChecked)
{
    const QString shared = Path(QStringLiteral("shared"));
    ASSERT_TRUE(MakeFolder(shared, 01777, ::geteuid()));
    const QString planted = shared + QStringLiteral("/planted");
    ASSERT_TRUE(MakeLinkOwnedBy(FTarget, planted, kOtherUserID));
    // A link of one's own, written relative to its folder, that leads to the planted one.
    const QString mine = Path(QStringLiteral("mine.csv"));
    ASSERT_TRUE(MakeLinkOwnedBy(QStringLiteral("shared/planted"), mine, ::geteuid()));
    EXPECT_EQ(ForeignLinkRefusal(mine), QStringLiteral("アクセスが拒否されました"));

    // A planted link to nothing yet would have the file made where its owner wants it.
    const QString dangling = shared + QStringLiteral("/dangling.csv");
    ASSERT_TRUE(MakeLinkOwnedBy(Path(QStringLiteral("made-for-them")), dangling, kOtherUserID));
    EXPECT_FALSE(ForeignLinkRefusal(dangling).isEmpty());

    // No link: a plain file or a new name.
    EXPECT_TRUE(ForeignLinkRefusal(FTarget).isEmpty());
    EXPECT_TRUE(ForeignLinkRefusal(shared + QStringLiteral("/new.csv")).isEmpty());
}

TEST_F(ForeignLinkTest, OpenWholeRefusesAPlantedLinkAndFollowsOnesOwn)
{
    const QString shared = Path(QStringLiteral("shared"));
    ASSERT_TRUE(MakeFolder(shared, 01777, ::geteuid()));
    const QString planted = shared + QStringLiteral("/planted.csv");
    ASSERT_TRUE(MakeLinkOwnedBy(FTarget, planted, kOtherUserID));
    {
        QSaveFile file(planted);
        QString reason;
        EXPECT_FALSE(OpenWhole(file, reason));
        EXPECT_EQ(reason, QStringLiteral("アクセスが拒否されました"));
        EXPECT_FALSE(file.isOpen());
    }
    EXPECT_EQ(ReadBytes(FTarget), QByteArray("their own\n"));
    EXPECT_EQ(QFileInfo(planted).symLinkTarget(), FTarget);

    const QString mine = shared + QStringLiteral("/mine.csv");
    ASSERT_TRUE(MakeLinkOwnedBy(FTarget, mine, ::geteuid()));
    QSaveFile file(mine);
    QString reason;
    ASSERT_TRUE(OpenWhole(file, reason)) << reason.toStdString();
    ASSERT_TRUE(WriteWhole(file, "new\n", 4));
    ASSERT_TRUE(CommitWhole(file));
    EXPECT_EQ(ReadBytes(FTarget), QByteArray("new\n"));
    EXPECT_EQ(QFileInfo(mine).symLinkTarget(), FTarget) << "the link stays, its file takes the text";
}

} // namespace
