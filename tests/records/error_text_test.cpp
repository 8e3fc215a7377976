// The one routine that turns a caught exception into the text the error box and the traces show,
// and the reasons of failed file operations inside those texts.
#include "RecordsTestSupport.h"
#include "records/NkBufferedStream.h"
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
#include <fcntl.h>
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

// A transfer that falls short gives the system's reason when there is one (a full disk, a
// folder read as a file), also through the buffer in front of the file; a failed seek, size or
// sync names the file as one that cannot be read or written, by how it is open.
TEST(SystemReasonText, StreamErrorsGiveTheSystemsReason)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString data = dir.filePath(QStringLiteral("access.dat"));
    ASSERT_TRUE(WriteBytes(data, "abcd"));
    ASSERT_TRUE(QFile::setPermissions(data, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    const QString created = dir.filePath(QStringLiteral("new.dat"));
    // The system's device that answers every write with a full disk.
    const QString full = QStringLiteral("/dev/full");
    const QString noSpace = QStringLiteral("ディスクの空き容量が不足しています");
    const QString invalid = QString::fromLocal8Bit(std::strerror(EINVAL));
    char buffer[8] = {};
    const auto takeOver = [](const QString& path, int flags) {
        const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC, 0600);
        if (fd < 0)
            throw std::runtime_error("cannot open " + path.toStdString());
        return fd;
    };
    const struct
    {
        const char* what;
        std::function<void()> fail;
        QString text;
    } cases[] = {
        {"a full disk",
         [&] {
             TFileStream stream(full, TFileStream::fmCreate);
             stream.WriteBuffer("abcd", 4);
         },
         QStringLiteral("Stream write error: ") + noSpace},
        {"a full disk behind the buffer",
         [&] {
             TFileStream file(full, TFileStream::fmCreate);
             TNkBufferedStream stream(file, 4);
             stream.WriteBuffer("abcdefgh", 8);
         },
         QStringLiteral("Stream write error: ") + noSpace},
        {"a folder read as a file",
         [&] {
             TFileStream stream(dir.path(), TFileStream::fmOpenRead);
             stream.ReadBuffer(buffer, 4);
         },
         QStringLiteral("Stream read error: ") + QString::fromLocal8Bit(std::strerror(EISDIR))},
        // The end of the data is no system error, nor is the failure of an earlier transfer.
        {"the end of the data after a refused write",
         [&] {
             TFileStream stream(data, TFileStream::fmOpenRead);
             EXPECT_EQ(stream.Write("x", 1), 0);
             stream.ReadBuffer(buffer, 8);
         },
         QStringLiteral("Stream read error")},
        {"a seek before the start of a file being read",
         [&] { TFileStream(data, TFileStream::fmOpenRead).Seek(-1, soBeginning); },
         data + QStringLiteral(" を読み込めません: ") + invalid},
        {"a seek before the start of a file being written",
         [&] { TFileStream(created, TFileStream::fmCreate).Seek(-1, soBeginning); },
         created + QStringLiteral(" に書き込めません: ") + invalid},
        {"a seek in a descriptor taken over for reading",
         [&] { TFileStream(takeOver(data, O_RDONLY), data).Seek(-1, soBeginning); },
         data + QStringLiteral(" を読み込めません: ") + invalid},
        {"a seek in a descriptor taken over for writing",
         [&] { TFileStream(takeOver(created, O_RDWR), data).Seek(-1, soBeginning); },
         data + QStringLiteral(" に書き込めません: ") + invalid},
        {"a size below zero", [&] { TFileStream(created, TFileStream::fmCreate).SetSize(-1); },
         created + QStringLiteral(" に書き込めません: ") + invalid},
        // A device keeps nothing to sync; the error names the file the stream was given.
        {"a sync the system refuses", [&] { TFileStream(takeOver(full, O_WRONLY), data).Sync(); },
         data + QStringLiteral(" に書き込めません: ") + invalid},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(textOf(c.fail), c.text);
    }
}
