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
    : m_resetPhrase(QStringLiteral("RESET_ADMIN_PHRASE")),
      m_cipherKey(QByteArrayLiteral("Qw3RtY8uIoP2aSdF6gHjK9lZxC4vBn7MqW1eR5tY")),
      m_cipherIV(QByteArray::fromHex("a7c3e91f0d2b6e48")),
      m_manualUrl(QStringLiteral("https://www.mirelo.example/tallyport/manual/")),
      m_faqUrl(QStringLiteral("https://www.mirelo.example/tallyport/faq/")),
      m_cardReader(QStringLiteral("pcsc"))
{
}

InstallSettings InstallSettings::LoadFromFile(const QString& path)
{
    InstallSettings s;
    if (path.isEmpty() || !QFileInfo::exists(path))
        return s;
    QSettings ini(path, QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("Tallyport"));
    s.m_resetPhrase = ini.value(QStringLiteral("ResetPhrase"), s.m_resetPhrase).toString();
    s.m_cipherKey = ini.value(QStringLiteral("CipherKey"), QString::fromLatin1(s.m_cipherKey)).toString().toLatin1();
    const QByteArray iv = QByteArray::fromHex(
        ini.value(QStringLiteral("CipherIV"), QString::fromLatin1(s.m_cipherIV.toHex())).toString().toLatin1());
    if (iv.size() == 8)
        s.m_cipherIV = iv;
    s.m_manualUrl = ini.value(QStringLiteral("ManualUrl"), s.m_manualUrl).toString();
    s.m_faqUrl = ini.value(QStringLiteral("FaqUrl"), s.m_faqUrl).toString();
    s.m_cardReader = ini.value(QStringLiteral("CardReader"), s.m_cardReader).toString();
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
