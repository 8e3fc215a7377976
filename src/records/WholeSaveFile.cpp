#include "records/WholeSaveFile.h"

#include "records/SystemReason.h"

#include <QFile>
#include <QSaveFile>
#include <cerrno>
#include <climits>
#include <sys/stat.h>
#include <unistd.h>

bool OpenWhole(QSaveFile& file, QString& reason)
{
    reason = ForeignLinkRefusal(file.fileName());
    if (!reason.isEmpty())
        return false;
    if (file.open(QIODevice::WriteOnly))
        return true;
    reason = FileReasonText(file);
    return false;
}

bool WriteWhole(QSaveFile& file, const char* data, qint64 size)
{
    while (size > 0) {
        const qint64 written = file.write(data, size);
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

bool CommitWhole(QSaveFile& file)
{
    if (file.error() != QFileDevice::NoError)
        return false;
    if (!file.flush()) {
        // Qt reports a flush the file took only part of without a reason; offered again, the
        // rest fails with the system's (no space, file too large).
        file.flush();
        return false;
    }
    return file.commit();
}

QString ForeignLinkRefusal(const QString& path)
{
    // As many links as the system follows in one lookup before it gives up.
    constexpr int kMaxLinks = 40;
    QByteArray current = QFile::encodeName(path);
    for (int hop = 0; hop <= kMaxLinks; ++hop) {
        struct stat linkInfo
        {
        };
        if (current.isEmpty() || ::lstat(current.constData(), &linkInfo) != 0 || !S_ISLNK(linkInfo.st_mode))
            return {}; // no link (or no file yet): nothing is followed
        if (hop == kMaxLinks)
            return SystemReasonText(ELOOP);

        const qsizetype slash = current.lastIndexOf('/');
        const QByteArray dir = slash < 0    ? QByteArray(".")
                               : slash == 0 ? QByteArray("/")
                                            : current.left(slash);
        struct stat dirInfo
        {
        };
        if (::stat(dir.constData(), &dirInfo) != 0)
            return SystemReasonText(errno);
        const bool shared = (dirInfo.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH);
        if (shared && linkInfo.st_uid != ::geteuid() && linkInfo.st_uid != dirInfo.st_uid)
            return SystemReasonText(EACCES);

        QByteArray target(PATH_MAX, '\0');
        const ssize_t n = ::readlink(current.constData(), target.data(), static_cast<size_t>(target.size()));
        if (n < 0)
            return SystemReasonText(errno);
        if (n >= target.size())
            return SystemReasonText(ENAMETOOLONG);
        target.truncate(n);
        current = target.startsWith('/') ? target : dir + '/' + target;
    }
    return {};
}
