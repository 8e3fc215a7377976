#include "records/InstallSettings.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSettings>
#include <optional>

namespace {

QMutex& settingsMutex()
{
    static QMutex m;
    return m;
}

std::optional<InstallSettings>& currentSettings()
{
    static std::optional<InstallSettings> s;
    return s;
}

} // namespace

InstallSettings::InstallSettings()
    : FResetPhrase(QStringLiteral("RESET_ADMIN_PHRASE")),
      FCipherKey(QByteArrayLiteral("Qw3RtY8uIoP2aSdF6gHjK9lZxC4vBn7MqW1eR5tY")),
      FCipherIV(QByteArray::fromHex("a7c3e91f0d2b6e48")),
      FManualUrl(QStringLiteral("https://www.mirelo.example/tallyport/manual/")),
      FFaqUrl(QStringLiteral("https://www.mirelo.example/tallyport/faq/")),
      FCardReader(QStringLiteral("pcsc"))
{
}

InstallSettings InstallSettings::LoadFromFile(const QString& path)
{
    InstallSettings s;
    if (path.isEmpty() || !QFileInfo::exists(path))
        return s;
    QSettings ini(path, QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("Tallyport"));
    s.FResetPhrase = ini.value(QStringLiteral("ResetPhrase"), s.FResetPhrase).toString();
    s.FCipherKey =
        ini.value(QStringLiteral("CipherKey"), QString::fromLatin1(s.FCipherKey)).toString().toLatin1();
    const QByteArray iv =
        QByteArray::fromHex(ini.value(QStringLiteral("CipherIV"), QString::fromLatin1(s.FCipherIV.toHex()))
                                .toString()
                                .toLatin1());
    if (iv.size() == 8)
        s.FCipherIV = iv;
    s.FManualUrl = ini.value(QStringLiteral("ManualUrl"), s.FManualUrl).toString();
    s.FFaqUrl = ini.value(QStringLiteral("FaqUrl"), s.FFaqUrl).toString();
    s.FCardReader = ini.value(QStringLiteral("CardReader"), s.FCardReader).toString();
    ini.endGroup();
    return s;
}

QString InstallSettings::DefaultFilePath()
{
    const QByteArray env = qgetenv("TALLYPORT_INSTALL_INI");
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath() + QStringLiteral("/data/install.ini");
    return {};
}

InstallSettings InstallSettings::Current()
{
    QMutexLocker lock(&settingsMutex());
    auto& s = currentSettings();
    if (!s)
        s = LoadFromFile(DefaultFilePath());
    return *s;
}

void InstallSettings::SetCurrent(const InstallSettings& settings)
{
    QMutexLocker lock(&settingsMutex());
    currentSettings() = settings;
}
