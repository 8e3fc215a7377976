/*
 * Implements the stream base and two streams: TFileStream moves bytes through POSIX descriptor
 * calls, and TMemoryStream through a QByteArray with its own position. Read and Write loop past
 * interrupted and partial system calls and leave the errno of a short transfer in FLastError.
 * ReadBuffer and WriteBuffer read it right after the transfer to put the system's reason into
 * their message, while FReadFailure keeps the first read-side failure for later inspection.
 */
#include "records/Stream.h"

#include "records/SystemReason.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::int64_t TStream::GetSize()
{
    // The caller's position is restored after measuring, so asking for the size leaves no visible
    // move.
    const std::int64_t pos = Seek(0, soCurrent);
    const std::int64_t size = Seek(0, soEnd);
    Seek(pos, soBeginning);
    return size;
}

namespace {

// A short read at the end of the data has no reason: the text stays as it is.
QString ShortTransferText(const QString& text, int err)
{
    return err == 0 ? text : text + QStringLiteral(": ") + SystemReasonText(err);
}

QString FileFailureText(const QString& fileName, bool writing, int err)
{
    return (writing ? QStringLiteral("%1 に書き込めません: %2") : QStringLiteral("%1 を読み込めません: %2"))
        .arg(fileName, SystemReasonText(err));
}

} // namespace

void TStream::ReadBuffer(void* buffer, std::int64_t count)
{
    // A zero count never calls Read; LastError is read right after the transfer, so it describes
    // this one.
    if (count != 0 && Read(buffer, count) != count)
        throw EStreamError(ShortTransferText(QStringLiteral("Stream read error"), LastError()));
}

void TStream::WriteBuffer(const void* buffer, std::int64_t count)
{
    if (count != 0 && Write(buffer, count) != count)
        throw EStreamError(ShortTransferText(QStringLiteral("Stream write error"), LastError()));
}

// ---------------------------------------------------------------------------------------------

TFileStream::TFileStream(const QString& fileName, Mode mode) : FFileName(fileName), FWriting(mode == fmCreate)
{
    const QByteArray path = QFile::encodeName(fileName);
    if (mode == fmOpenRead) {
        FFd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        if (FFd < 0)
            throw EFileUnreadable(
                QStringLiteral("%1 を開けません: %2").arg(fileName, SystemReasonText(errno)));
    } else {
        // O_TRUNC empties an existing file; the 0600 mode applies only when the file is created.
        FFd = ::open(path.constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (FFd < 0)
            throw EFileError(
                QStringLiteral("%1 を作成できません: %2").arg(fileName, SystemReasonText(errno)));
    }
}

TFileStream::TFileStream(int fd, const QString& fileName)
    : FFd(fd), FFileName(fileName), FWriting((::fcntl(fd, F_GETFL) & O_ACCMODE) != O_RDONLY)
{
}

TFileStream::~TFileStream()
{
    if (FFd >= 0)
        ::close(FFd);
}

std::int64_t TFileStream::Read(void* buffer, std::int64_t count)
{
    // Cleared first, so a transfer that fell short only at the end of the file reports no reason.
    FLastError = 0;
    auto* p = static_cast<char*>(buffer);
    std::int64_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(FFd, p + done, static_cast<size_t>(count - done));
        // A signal interrupting the call is not a failure; the same transfer is tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            FLastError = errno;
            // Only the first failure is kept, so later reads cannot hide its cause.
            if (FReadFailure == 0)
                FReadFailure = errno;
            break;
        }
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

std::int64_t TFileStream::Write(const void* buffer, std::int64_t count)
{
    FLastError = 0;
    const auto* p = static_cast<const char*>(buffer);
    std::int64_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(FFd, p + done, static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that moves nothing without an errno is given ENOSPC, so the message still
            // names a reason.
            FLastError = n < 0 ? errno : ENOSPC;
            break;
        }
        done += n;
    }
    return done;
}

std::int64_t TFileStream::Seek(std::int64_t offset, TSeekOrigin origin)
{
    const int whence = origin == soBeginning ? SEEK_SET : origin == soCurrent ? SEEK_CUR : SEEK_END;
    const off_t r = ::lseek(FFd, static_cast<off_t>(offset), whence);
    if (r < 0)
        ThrowFailure(errno);
    return r;
}

void TFileStream::ThrowFailure(int err)
{
    // Seek and size failures count as read failures only on a stream opened for reading.
    if (!FWriting && FReadFailure == 0)
        FReadFailure = err;
    throw EStreamError(FileFailureText(FFileName, FWriting, err));
}

void TFileStream::SetSize(std::int64_t newSize)
{
    // A size change is worded as a write failure whatever the mode.
    if (::ftruncate(FFd, static_cast<off_t>(newSize)) != 0)
        throw EStreamError(FileFailureText(FFileName, true, errno));
}

std::int64_t TFileStream::GetSize()
{
    struct stat st
    {
    };
    if (::fstat(FFd, &st) != 0)
        ThrowFailure(errno);
    return st.st_size;
}

void TFileStream::Sync()
{
    if (::fsync(FFd) != 0)
        throw EStreamError(FileFailureText(FFileName, true, errno));
}

// ---------------------------------------------------------------------------------------------

std::int64_t TMemoryStream::Read(void* buffer, std::int64_t count)
{
    // A position past the end, left by a Seek, reads nothing rather than failing.
    if (count <= 0 || FPos >= FData.size())
        return 0;
    const std::int64_t n = std::min<std::int64_t>(count, FData.size() - FPos);
    std::memcpy(buffer, FData.constData() + FPos, static_cast<size_t>(n));
    FPos += n;
    return n;
}

std::int64_t TMemoryStream::Write(const void* buffer, std::int64_t count)
{
    if (count <= 0)
        return 0;
    // Writing past the end grows the array to cover the written range.
    if (FPos + count > FData.size())
        FData.resize(FPos + count);
    std::memcpy(FData.data() + FPos, buffer, static_cast<size_t>(count));
    FPos += count;
    return count;
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin)
{
    std::int64_t target = offset;
    if (origin == soCurrent)
        target = FPos + offset;
    else if (origin == soEnd)
        target = FData.size() + offset;
    // Negative targets clamp to 0: with size 10, Seek(-20, soEnd) gives 0. Positions past the end
    // are kept.
    FPos = std::max<std::int64_t>(0, target);
    return FPos;
}

void TMemoryStream::SetSize(std::int64_t newSize)
{
    FData.resize(std::max<std::int64_t>(0, newSize));
    // Shrinking keeps the position within the new size.
    FPos = std::min<std::int64_t>(FPos, FData.size());
}
