#include "platform/DamagedFileAside.h"

#include "records/DateTime.h"
#include "records/FileAccess.h"
#include "records/SystemReason.h"
#include "records/TallyportError.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QString KeepDamagedFileAside(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return {};
    const QString base = path + QStringLiteral(".broken-") +
                         DateTime::CurrentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = base;
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = base + QLatin1Char('-') + QString::number(n);

    QString failure;
    const int from = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (from < 0) {
        failure = QStringLiteral("%1 を開けません: %2").arg(path, SystemReasonText(errno));
    } else {
        // The copy holds the same mail passwords as the data file: no one else may read it.
        const QString folder = QFileInfo(aside).absolutePath();
        const int to = ::open(QFile::encodeName(aside).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                              S_IRUSR | S_IWUSR);
        if (to < 0) {
            failure = QStringLiteral("%1 を作成できません: %2").arg(aside, SystemReasonText(errno));
        } else {
            ::fchmod(to, NewFileMode(folder));
            bool readFailed = false;
            if (const int err = CopyWhole(from, to, readFailed); err != 0)
                failure = readFailed
                              ? QStringLiteral("%1 を読み込めません: %2").arg(path, SystemReasonText(err))
                              : QStringLiteral("%1 に書き込めません: %2").arg(aside, SystemReasonText(err));
            if (::close(to) != 0 && failure.isEmpty())
                failure = QStringLiteral("%1 に書き込めません: %2").arg(aside, SystemReasonText(errno));
            if (!failure.isEmpty())
                ::unlink(QFile::encodeName(aside).constData());
        }
        ::close(from);
    }
    if (!failure.isEmpty())
        throw ETallyportError(QStringLiteral("読み込めなかったデータファイルを退避できませんでした: ") +
                              failure);
    return aside;
}
