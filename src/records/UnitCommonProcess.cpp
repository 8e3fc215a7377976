#include "UnitCommonProcess.h"

#include <QDir>
#include <QFileInfo>

void FindFilesByExtension(const QString& dir, const QString& ext, QStringList& list, bool recurse)
{
    QString e = ext;
    if (e.startsWith(QLatin1Char('.')))
        e.remove(0, 1);
    const QString suffix = QLatin1Char('.') + e;
    QString base = dir;
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');

    const QDir d(dir);
    const QFileInfoList entries =
        d.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo& fi : entries) {
        if (!fi.fileName().endsWith(suffix, Qt::CaseInsensitive))
            continue;
        if (fi.isDir()) {
            if (recurse)
                FindFilesByExtension(base + fi.fileName(), e, list, recurse);
            continue;
        }
        list.append(base + fi.fileName());
    }
}
