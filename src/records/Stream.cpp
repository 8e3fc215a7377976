#include "records/Stream.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>


std::int64_t TStream::GetSize()
{
    const std::int64_t pos = Seek(0, soCurrent);
    const std::int64_t size = Seek(0, soEnd);
    Seek(pos, soBeginning);
    return size;
}

void TStream::ReadBuffer(void* buffer, std::int64_t count)
{
    if (count != 0 && Read(buffer, count) != count)
        throw EStreamError(QStringLiteral("Stream read error"));
}

void TStream::WriteBuffer(const void* buffer, std::int64_t count)
{
    if (count != 0 && Write(buffer, count) != count)
        throw EStreamError(QStringLiteral("Stream write error"));
}

// ---------------------------------------------------------------------------------------------

namespace {
QString systemError(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}
} // namespace

TFileStream::TFileStream(const QString& fileName, Mode mode) : m_fileName(fileName)
{
    const QByteArray path = QFile::encodeName(fileName);
    if (mode == fmOpenRead) {
        m_fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        if (m_fd < 0)
            throw EFileError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, systemError(errno)));
    } else {
        m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (m_fd < 0)
            throw EFileError(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, systemError(errno)));
    }
}

TFileStream::TFileStream(int fd, const QString& fileName) : m_fd(fd), m_fileName(fileName) {}

TFileStream::~TFileStream()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::int64_t TFileStream::Read(void* buffer, std::int64_t count)
{
    auto* p = static_cast<char*>(buffer);
    std::int64_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(m_fd, p + done, static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            m_lastError = errno;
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
    const auto* p = static_cast<const char*>(buffer);
    std::int64_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(m_fd, p + done, static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            m_lastError = n < 0 ? errno : ENOSPC;
            break;
        }
        done += n;
    }
    return done;
}

std::int64_t TFileStream::Seek(std::int64_t offset, TSeekOrigin origin)
{
    const int whence = origin == soBeginning ? SEEK_SET : origin == soCurrent ? SEEK_CUR : SEEK_END;
    const off_t r = ::lseek(m_fd, static_cast<off_t>(offset), whence);
    if (r < 0)
        throw EStreamError(QStringLiteral("Stream seek error: %1").arg(systemError(errno)));
    return r;
}

void TFileStream::SetSize(std::int64_t newSize)
{
    if (::ftruncate(m_fd, static_cast<off_t>(newSize)) != 0)
        throw EStreamError(QStringLiteral("Stream size error: %1").arg(systemError(errno)));
}

std::int64_t TFileStream::GetSize()
{
    struct stat st {};
    if (::fstat(m_fd, &st) != 0)
        throw EStreamError(QStringLiteral("Stream size error: %1").arg(systemError(errno)));
    return st.st_size;
}

void TFileStream::Sync()
{
    if (::fsync(m_fd) != 0)
        throw EStreamError(QStringLiteral("Stream write error: %1").arg(systemError(errno)));
}

// ---------------------------------------------------------------------------------------------

std::int64_t TMemoryStream::Read(void* buffer, std::int64_t count)
{
    if (count <= 0 || m_pos >= m_data.size())
        return 0;
    const std::int64_t n = std::min<std::int64_t>(count, m_data.size() - m_pos);
    std::memcpy(buffer, m_data.constData() + m_pos, static_cast<size_t>(n));
    m_pos += n;
    return n;
}

std::int64_t TMemoryStream::Write(const void* buffer, std::int64_t count)
{
    if (count <= 0)
        return 0;
    if (m_pos + count > m_data.size())
        m_data.resize(m_pos + count);
    std::memcpy(m_data.data() + m_pos, buffer, static_cast<size_t>(count));
    m_pos += count;
    return count;
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin)
{
    std::int64_t target = offset;
    if (origin == soCurrent)
        target = m_pos + offset;
    else if (origin == soEnd)
        target = m_data.size() + offset;
    m_pos = std::max<std::int64_t>(0, target);
    return m_pos;
}

void TMemoryStream::SetSize(std::int64_t newSize)
{
    m_data.resize(std::max<std::int64_t>(0, newSize));
    m_pos = std::min<std::int64_t>(m_pos, m_data.size());
}
