#include "OutputTestSupport.h"

#include "widgets/ImageButton.h"

#include <QDir>
#include <QFile>
#include <QPixmap>

TTestImageFolder::TTestImageFolder()
{
    const QDir drawn(QStringLiteral(TALLYPORT_BINARY_DIR "/bin/img"));
    for (const QString& name : drawn.entryList({QStringLiteral("*.png")}, QDir::Files))
        QFile::copy(drawn.filePath(name), FDir.filePath(name));
    const QStringList needed = {QStringLiteral("btn_save"),
                                QStringLiteral("btn_select_type_printer"),
                                QStringLiteral("btn_config_add"),
                                QStringLiteral("btn_config_edit"),
                                QStringLiteral("btn_config_delete"),
                                QStringLiteral("btn_config_csv_output"),
                                QStringLiteral("btn_config_list_print"),
                                QStringLiteral("btn_search")};
    for (const QString& base : needed)
        for (const char* ending : {"_off.png", "_over.png", "_on.png"}) {
            const QString target = FDir.filePath(base + QLatin1String(ending));
            if (!QFile::exists(target))
                QFile::copy(drawn.filePath(QStringLiteral("btn_cancel") + QLatin1String(ending)), target);
        }
    TImageButton::SetImageFolderProvider([path = Path()] { return path; });
}

TTestImageFolder::~TTestImageFolder()
{
    TImageButton::SetImageFolderProvider({});
}

QString RenderWidgetPng(QWidget* widget, const QString& name)
{
    const QString folder = QStringLiteral(TALLYPORT_BINARY_DIR "/test-pictures");
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    widget->grab().save(path);
    return path;
}
