#include "OutputTestSupport.h"

#include <QDir>
#include <QFile>
#include <QPixmap>

TTestImageFolder::TTestImageFolder()
{
    const QDir drawn(QStringLiteral(TALLYPORT_BINARY_DIR "/bin/img"));
    for (const QString& name : drawn.entryList({QStringLiteral("*.png")}, QDir::Files))
        QFile::copy(drawn.filePath(name), FDir.filePath(name));
}

QString RenderWidgetPng(QWidget* widget, const QString& name)
{
    const QString folder = QStringLiteral(TALLYPORT_BINARY_DIR "/test-pictures");
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    widget->grab().save(path);
    return path;
}
