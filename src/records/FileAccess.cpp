#include "records/FileAccess.h"

#include "records/Stream.h"
#include "records/SystemReason.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr mode_t kOwnerAccess = S_IRUSR | S_IWUSR;

// Whether the file operations meet a file system without hard links (a test's stand-in).
std::atomic<bool> g_noHardLinks{false};

int RenameRefusingExisting(const char* from, const char* to)
{
    if (g_noHardLinks) {
        errno = EINVAL;
        return -1;
    }
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}
// As many links as the system follows in one path.
constexpr int kMaxLinks = 40;

QByteArray Encoded(const QString& path)
{
    return QFile::encodeName(path);
}

// The folder's group when the folder lets its group write, else false.
bool GroupMayWrite(const QString& folder, gid_t& group)
{
    struct stat st
    {
    };
    if (::stat(Encoded(folder).constData(), &st) != 0 || !S_ISDIR(st.st_mode) || (st.st_mode & S_IWGRP) == 0)
        return false;
    group = st.st_gid;
    return true;
}

// Gives fd the group of folder when that group may write there. True when fd has that group
// now; anyone can give a file a group of their own, an administrator any.
bool TakeSharedGroup(int fd, const QString& folder)
{
    gid_t group = 0;
    if (!GroupMayWrite(folder, group))
        return false;
    ::fchown(fd, static_cast<uid_t>(-1), group);
    struct stat now
    {
    };
    return ::fstat(fd, &now) == 0 && now.st_gid == group;
}

void KeepAccessOf(int fd, const struct stat& old)
{
    // Only an administrator can give a file away; anyone can give it a group of their own.
    bool groupKept =
        ::fchown(fd, old.st_uid, old.st_gid) == 0 || ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) == 0;
    if (!groupKept) {
        struct stat now
        {
        };
        groupKept = ::fstat(fd, &now) == 0 && now.st_gid == old.st_gid;
    }
    const mode_t kept = old.st_mode & (S_IRWXU | (groupKept ? S_IRWXG : 0));
    ::fchmod(fd, kept);
}

// Where the symbolic link at link leads, a relative target taken from link's folder; empty when
// it cannot be read.
QString LinkTarget(const QString& link)
{
    QByteArray target(PATH_MAX, '\0');
    const ssize_t n =
        ::readlink(Encoded(link).constData(), target.data(), static_cast<size_t>(target.size()));
    if (n <= 0 || n >= target.size())
        return {};
    target.truncate(n);
    const QString decoded = QFile::decodeName(target);
    return QDir::isRelativePath(decoded) ? QFileInfo(link).absolutePath() + QLatin1Char('/') + decoded
                                         : decoded;
}

// Whether a write may pass through the link: one of this account, or of the owner of the folder
// it lies in (who could have put anything there anyway).
bool MayWriteThrough(const QString& link, const struct stat& linkStat)
{
    if (linkStat.st_uid == ::geteuid())
        return true;
    struct stat folder
    {
    };
    return ::stat(Encoded(QFileInfo(link).absolutePath()).constData(), &folder) == 0 &&
           folder.st_uid == linkStat.st_uid;
}

// Where the symbolic links from a path lead: the last name reached and what is there.
struct TLinkEnd
{
    QString path;
    int links = 0;       // links followed to reach it
    int error = 0;       // why nothing could be looked at there (ELOOP: too many links)
    bool atLink = false; // stopped at a link: one not followed, or one that cannot be read
    mode_t mode = 0;
};

// Follows the links from path, as far as each may be written through when writing.
TLinkEnd FollowLinks(const QString& path, bool writing)
{
    TLinkEnd end;
    end.path = path;
    for (; end.links <= kMaxLinks; ++end.links) {
        struct stat st
        {
        };
        if (::lstat(Encoded(end.path).constData(), &st) != 0) {
            end.error = errno;
            return end;
        }
        end.mode = st.st_mode;
        if (!S_ISLNK(st.st_mode))
            return end;
        const QString next = writing && !MayWriteThrough(end.path, st) ? QString() : LinkTarget(end.path);
        if (next.isEmpty()) {
            end.atLink = true;
            return end;
        }
        end.path = next;
    }
    end.error = ELOOP;
    return end;
}

} // namespace

void GiveAccessForTarget(int fd, const QString& target)
{
    struct stat old
    {
    };
    if (::stat(Encoded(target).constData(), &old) != 0 || !S_ISREG(old.st_mode)) {
        const bool shared = TakeSharedGroup(fd, QFileInfo(target).absolutePath());
        ::fchmod(fd, shared ? (kOwnerAccess | S_IRGRP | S_IWGRP) : kOwnerAccess);
        return;
    }
    KeepAccessOf(fd, old);
}

void GiveAccessOfCopy(int fd, int from)
{
    struct stat old
    {
    };
    if (::fstat(from, &old) != 0) {
        ::fchmod(fd, kOwnerAccess);
        return;
    }
    KeepAccessOf(fd, old);
}

bool MakeFolderForData(const QString& path)
{
    const QByteArray name = Encoded(path);
    if (::mkdir(name.constData(), S_IRWXU) != 0)
        return errno == EEXIST && QFileInfo(path).isDir();
    // Through a descriptor: the name may meanwhile lead elsewhere in a folder others write.
    const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        if (TakeSharedGroup(fd, QFileInfo(QDir::cleanPath(path)).absolutePath())) {
            struct stat st
            {
            };
            if (::fstat(fd, &st) == 0)
                ::fchmod(fd, (st.st_mode & S_ISGID) | S_IRWXU | S_IRWXG);
        }
        ::close(fd);
    }
    return true;
}

int CopyWhole(int from, int to, bool& readFailed)
{
    constexpr size_t kBlock = 1 << 20;
    std::unique_ptr<char[]> buffer(new char[kBlock]);
    readFailed = false;
    for (;;) {
        const ssize_t n = ::read(from, buffer.get(), kBlock);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            readFailed = true;
            return errno;
        }
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(to, buffer.get() + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return w < 0 ? errno : ENOSPC;
            done += w;
        }
    }
    return ::fsync(to) == 0 ? 0 : errno;
}

bool HardLink(const QByteArray& from, const QByteArray& to)
{
    if (g_noHardLinks) {
        errno = EPERM;
        return false;
    }
    return ::link(from.constData(), to.constData()) == 0;
}

bool NoHardLinks(int err)
{
    return err == EPERM || err == EOPNOTSUPP || err == ENOSYS;
}

void SetNoHardLinksForTesting(bool on)
{
    g_noHardLinks = on;
}

bool RenameNoReplace(const QByteArray& from, const QByteArray& to)
{
    if (RenameRefusingExisting(from.constData(), to.constData()) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the flag: a hard link refuses an existing name just the same.
    if (HardLink(from, to)) {
        ::unlink(from.constData());
        return true;
    }
    if (!NoHardLinks(errno))
        return false;
    const int placeholder =
        ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (placeholder < 0)
        return false;
    ::close(placeholder);
    if (::rename(from.constData(), to.constData()) != 0) {
        const int err = errno;
        ::unlink(to.constData());
        errno = err;
        return false;
    }
    return true;
}

void SyncFolderOf(const QString& path)
{
    const int fd =
        ::open(Encoded(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

QString FileToReplace(const QString& path)
{
    const TLinkEnd end = FollowLinks(path, true);
    if (end.error != 0) {
        if (end.links == 0)
            return path; // nothing there yet (or nothing to follow): the save says why
        throw EFileError(QStringLiteral("%1 を作成できません: %2")
                             .arg(path, end.error == ENOENT ? MissingLinkTargetText(QDir::cleanPath(end.path))
                                                            : SystemReasonText(end.error)));
    }
    return !end.atLink && S_ISREG(end.mode) ? end.path : path;
}

QString MissingLinkTarget(const QString& path)
{
    const TLinkEnd end = FollowLinks(path, false);
    return end.links > 0 && end.error == ENOENT ? QDir::cleanPath(end.path) : QString();
}

QString MissingLinkTargetText(const QString& target)
{
    return QStringLiteral("リンク先の %1 が見つかりません").arg(target);
}
