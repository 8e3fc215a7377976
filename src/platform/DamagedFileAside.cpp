#include "platform/DamagedFileAside.h"

#include "records/DateTime.h"
#include "records/FileAccess.h"
#include "records/SystemReason.h"
#include "records/TallyportError.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

// Gives the whole copy at from the name base, or base-2, base-3 … when that is taken, and
// never replaces a file. 0, or the system's error; name is the name tried last.
int NameCopy(const QByteArray& from, const QString& base, QString& name)
{
    for (int n = 1;; ++n) {
        name = n == 1 ? base : base + QLatin1Char('-') + QString::number(n);
        if (RenameNoReplace(from, QFile::encodeName(name)))
            return 0;
        if (errno != EEXIST)
            return errno;
    }
}

} // namespace

QString KeepDamagedFileAside(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return {};
    const QString base = path + QStringLiteral(".broken-") +
                         DateTime::CurrentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // The name the copy is known by in the messages, also before it has it.
    QString aside = base;

    QString failure;
    const int from = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (from < 0) {
        failure = QStringLiteral("%1 を開けません: %2").arg(path, SystemReasonText(errno));
    } else {
        // The copy is written under the name of a save's temporary file, which the next start
        // removes, and takes its own name only once whole and on the disk: a copy cut short (the
        // program killed, the disk full) never passes for a good one.
        QByteArray temporary = QFile::encodeName(path) + ".tmp-XXXXXX";
        const int to = ::mkostemp(temporary.data(), O_CLOEXEC);
        if (to < 0) {
            failure = QStringLiteral("%1 を作成できません: %2").arg(aside, SystemReasonText(errno));
        } else {
            // It holds the same mail passwords as the file it copies: nobody may read it who
            // may not read that file.
            GiveAccessOfCopy(to, from);
            bool readFailed = false;
            if (const int err = CopyWhole(from, to, readFailed); err != 0)
                failure = readFailed
                              ? QStringLiteral("%1 を読み込めません: %2").arg(path, SystemReasonText(err))
                              : QStringLiteral("%1 に書き込めません: %2").arg(aside, SystemReasonText(err));
            if (::close(to) != 0 && failure.isEmpty())
                failure = QStringLiteral("%1 に書き込めません: %2").arg(aside, SystemReasonText(errno));
            if (failure.isEmpty()) {
                if (const int err = NameCopy(temporary, base, aside); err != 0)
                    failure = QStringLiteral("%1 を作成できません: %2").arg(aside, SystemReasonText(err));
            }
            if (!failure.isEmpty())
                ::unlink(temporary.constData());
        }
        ::close(from);
    }
    if (!failure.isEmpty())
        throw ETallyportError(QStringLiteral("読み込めなかったデータファイルを退避できませんでした: ") +
                              failure);
    SyncFolderOf(aside);
    return aside;
}
