#include "widgets/ApplicationSetup.h"

#include "records/Trace.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cstring>

namespace {

// Qt's texts for failed file, process, network, picture and library operations end up inside
// the program's own error texts and traces ("SendMail Exception:" with the socket's error): those
// keep Qt's English wording, as every trace does; the common reasons a file or picture fails for
// the program words in Japanese itself (records/SystemReason.h, PictureReasonText). All else Qt
// says (its dialogs, menus, buttons, calendars) is translated.
constexpr const char* kUntranslatedContexts[] = {
    "QAbstractSocket",
    "QNativeSocketEngine",
    "QSocks5SocketEngine",
    "QHttpSocketEngine",
    "QSslSocket",
    "QHostInfo",
    "QHostInfoAgent",
    "QDnsLookup",
    "QDnsLookupRunnable",
    "QTcpServer",
    "QLocalServer",
    "QLocalSocket",
    "QFtp",
    "QHttp",
    "QIODevice",
    "QFile",
    "QFileDevice",
    "QSaveFile",
    "QProcess",
    "QSharedMemory",
    "QSystemSemaphore",
    "QImageReader",
    "QImageWriter",
    "QTgaFile",
    "QLibrary",
    "QPluginLoader",
    "QJsonParseError",
    "QRegularExpression",
    "QCommandLineParser",
    "QStandardPaths",
};
// Whole families: QtNetwork's access classes, the XML readers.
constexpr const char* kUntranslatedPrefixes[] = {"QNetwork", "QXml"};

bool StaysUntranslated(const char* context)
{
    if (!context)
        return false;
    for (const char* name : kUntranslatedContexts) {
        if (std::strcmp(context, name) == 0)
            return true;
    }
    for (const char* prefix : kUntranslatedPrefixes) {
        if (std::strncmp(context, prefix, std::strlen(prefix)) == 0)
            return true;
    }
    return false;
}

class TQtTextsTranslator : public QTranslator
{
public:
    using QTranslator::QTranslator;

    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                      int n = -1) const override
    {
        if (StaysUntranslated(context))
            return {};
        const QString translated = QTranslator::translate(context, sourceText, disambiguation, n);
        // Qt 6 asks for the file types of the file dialogs' lists ("Drive", "Folder", "File")
        // under a context its Japanese catalogue does not hold yet; the catalogue has the same
        // texts under the file dialog's.
        if (translated.isEmpty() && context && std::strcmp(context, "QAbstractFileIconProvider") == 0)
            return QTranslator::translate("QFileDialog", sourceText, disambiguation, n);
        return translated;
    }
};

} // namespace

bool SetUpApplication()
{
    const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    QLocale::setDefault(japanese);

    // Installed once for the whole run; a second call (tests) finds it in place.
    static QTranslator* qtTexts = nullptr;
    if (qtTexts)
        return true;
    auto* translator = new TQtTextsTranslator(QCoreApplication::instance());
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
