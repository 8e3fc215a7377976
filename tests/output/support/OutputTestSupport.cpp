/*
 * Copies every PNG of the build tree's image folder into the temporary folder whose path the guard
 * makes the image folder.
 */
#include "OutputTestSupport.h"

#include <QDir>
#include <QFile>

TTestImageFolder::TTestImageFolder()
{
    const QDir drawn(QStringLiteral(TALLYPORT_BINARY_DIR "/bin/img"));
    for (const QString& name : drawn.entryList({QStringLiteral("*.png")}, QDir::Files))
        QFile::copy(drawn.filePath(name), FDir.filePath(name));
}
