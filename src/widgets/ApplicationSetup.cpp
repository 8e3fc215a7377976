#include "widgets/ApplicationSetup.h"

#include "records/Trace.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

bool SetUpApplication()
{
    const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    QLocale::setDefault(japanese);

    // Installed once for the whole run; a second call (tests) finds it in place.
    static QTranslator* qtTexts = nullptr;
    if (qtTexts)
        return true;
    auto* translator = new QTranslator(QCoreApplication::instance());
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(japanese, QStringLiteral("qtbase"), QStringLiteral("_"), folder) ||
        !QCoreApplication::installTranslator(translator)) {
        qCWarning(lcTallyport).noquote()
            << QStringLiteral("Qt's Japanese texts not found in %1: Qt's dialogs stay in English")
                   .arg(folder);
        delete translator;
        return false;
    }
    qtTexts = translator;
    return true;
}
