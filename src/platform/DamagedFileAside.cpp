#include "platform/DamagedFileAside.h"

#include "records/DateTime.h"
#include "records/TallyportError.h"

#include <QFile>
#include <QFileInfo>

QString KeepDamagedFileAside(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return {};
    const QString base = path + QStringLiteral(".broken-") +
                         DateTime::CurrentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = base;
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = base + QLatin1Char('-') + QString::number(n);
    if (!QFile::copy(path, aside)) {
        throw ETallyportError(
            QStringLiteral("読み込めなかったデータファイルを退避できませんでした: %1").arg(aside));
    }
    // The copy holds the same mail passwords as the data file: readable by the user alone.
    QFile::setPermissions(aside, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return aside;
}
