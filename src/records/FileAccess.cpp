#include "records/FileAccess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr mode_t kOwnerAccess = S_IRUSR | S_IWUSR;

bool GroupMayWrite(const QString& folder)
{
    struct stat st
    {
    };
    return ::stat(QFile::encodeName(folder).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
           (st.st_mode & S_IWGRP) != 0;
}

} // namespace

mode_t NewFileMode(const QString& folder)
{
    return GroupMayWrite(folder) ? (kOwnerAccess | S_IRGRP | S_IWGRP) : kOwnerAccess;
}

void GiveAccessForTarget(int fd, const QString& target)
{
    struct stat old
    {
    };
    if (::stat(QFile::encodeName(target).constData(), &old) != 0 || !S_ISREG(old.st_mode)) {
        ::fchmod(fd, NewFileMode(QFileInfo(target).absolutePath()));
        return;
    }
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

bool MakeFolderForData(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    if (::mkdir(name.constData(), S_IRWXU) != 0)
        return errno == EEXIST && QFileInfo(path).isDir();
    const QString parent = QFileInfo(QDir::cleanPath(path)).absolutePath();
    if (GroupMayWrite(parent)) {
        struct stat st
        {
        };
        if (::stat(name.constData(), &st) == 0)
            ::chmod(name.constData(), (st.st_mode & S_ISGID) | S_IRWXU | S_IRWXG);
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
