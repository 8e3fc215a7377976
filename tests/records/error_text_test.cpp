// The one routine that turns a caught exception into the text the error box and the traces show,
// and the reasons of failed file operations inside those texts.
#include "records/Stream.h"
#include "records/SystemReason.h"
#include "records/TallyportError.h"
#include "records/ThStringList.h"
#include "records/ThTimeRecorder.h"

#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

template <typename Throw> QString textOf(Throw raise)
{
    try {
        raise();
    } catch (...) {
        return ExceptionText();
    }
    return QStringLiteral("(nothing thrown)");
}

} // namespace

TEST(ExceptionText, GivesTheMessageOfAnyCaughtException)
{
    // Ours keep their QString: Japanese text arrives unchanged, also through a derived class.
    EXPECT_EQ(textOf([] { throw ETallyportError(QStringLiteral("保存に失敗しました")); }),
              QStringLiteral("保存に失敗しました"));
    struct EDerived : ETallyportError
    {
        using ETallyportError::ETallyportError;
    };
    EXPECT_EQ(textOf([] { throw EDerived(QStringLiteral("ディスクがいっぱいです")); }),
              QStringLiteral("ディスクがいっぱいです"));
    // what() of ours is the same text, for code that only knows std::exception.
    try {
        throw ETallyportError(QStringLiteral("カード"));
    } catch (const std::exception& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("カード"));
    }
    EXPECT_EQ(textOf([] { throw std::out_of_range("List index out of bounds (3)"); }),
              QStringLiteral("List index out of bounds (3)"));
    EXPECT_EQ(textOf([] { throw 42; }), QStringLiteral("unknown error"));
    // Outside a handler there is nothing to describe.
    EXPECT_EQ(ExceptionText(), QString());
}

// The reasons a user meets (a full disk, a read-only or locked folder, a folder that is gone, a
// file past the size limit) read in Japanese; any other is the system's own text.
TEST(SystemReasonText, CommonReasonsInJapaneseOthersAsTheSystemSays)
{
    const struct
    {
        int err;
        QString text;
    } cases[] = {
        {ENOSPC, QStringLiteral("ディスクの空き容量が不足しています")},
        {EROFS, QStringLiteral("読み取り専用のドライブです")},
        {EACCES, QStringLiteral("アクセスが拒否されました")},
        {EPERM, QStringLiteral("アクセスが拒否されました")},
        {ENOENT, QStringLiteral("ファイルまたはフォルダーが見つかりません")},
        {EFBIG, QStringLiteral("ファイルが大きすぎます")},
        {EIO, QString::fromLocal8Bit(std::strerror(EIO))},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SystemReasonText(c.err), c.text) << c.err;
}

// Every file the records layer opens, creates or reads names the file and the reason in the
// user's language when it fails.
TEST(SystemReasonText, FileErrorsNameTheFileAndTheReasonInJapanese)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString missing = dir.filePath(QStringLiteral("none.dat"));
    const QString inMissingFolder = dir.filePath(QStringLiteral("missing/access.dat"));
    const QString gone = QStringLiteral("ファイルまたはフォルダーが見つかりません");
    TThTimeRecorder recorder(QStringLiteral("s"), QStringLiteral("b"));
    const struct
    {
        const char* what;
        std::function<void()> fail;
        QString text;
    } cases[] = {
        {"reading a data file", [&] { TFileStream stream(missing, TFileStream::fmOpenRead); },
         missing + QStringLiteral(" を開けません: ") + gone},
        {"creating a file", [&] { TFileStream stream(inMissingFolder, TFileStream::fmCreate); },
         inMissingFolder + QStringLiteral(" を作成できません: ") + gone},
        {"saving the data file", [&] { recorder.SaveToFile(inMissingFolder); },
         inMissingFolder + QStringLiteral(" を作成できません: ") + gone},
        {"reading a list of lines", [&] { TthStringList().LoadFromFile(missing); },
         missing + QStringLiteral(" を開けません: ") + gone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(textOf(c.fail), c.text);
    }

    // A file Qt writes gives its reason the same way.
    QSaveFile save(inMissingFolder);
    EXPECT_FALSE(save.open(QIODevice::WriteOnly));
    EXPECT_EQ(FileReasonText(save), gone);
    QFile open(missing);
    EXPECT_FALSE(open.open(QIODevice::ReadOnly));
    EXPECT_EQ(FileReasonText(open), gone);
}
