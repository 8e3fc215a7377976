#pragma once

#include <QByteArray>
#include <QString>

// Settings of the installation that the data file does not hold: the administrator reset
// phrase, the key text and IV of the stored-password cipher, the manual and FAQ addresses and
// the card-reader backend. They are read from data/install.ini beside the program (or the file
// named by TALLYPORT_INSTALL_INI); a missing file or key keeps the built-in default.
class InstallSettings
{
public:
    InstallSettings(); // the defaults

    static InstallSettings LoadFromFile(const QString& path);
    // The settings in force, loaded once on first use.
    static InstallSettings Current();
    // Replaces the settings in force (start-up with another file, tests).
    static void SetCurrent(const InstallSettings& settings);
    // The file Current() reads when nothing was set.
    static QString DefaultFilePath();

    QString ResetPhrase() const { return m_resetPhrase; }
    QByteArray CipherKey() const { return m_cipherKey; }
    QByteArray CipherIV() const { return m_cipherIV; }
    QString ManualUrl() const { return m_manualUrl; }
    QString FaqUrl() const { return m_faqUrl; }
    QString CardReader() const { return m_cardReader; }

    void SetResetPhrase(const QString& v) { m_resetPhrase = v; }
    void SetCipherKey(const QByteArray& v) { m_cipherKey = v; }
    void SetCipherIV(const QByteArray& v) { m_cipherIV = v; }
    void SetManualUrl(const QString& v) { m_manualUrl = v; }
    void SetFaqUrl(const QString& v) { m_faqUrl = v; }
    void SetCardReader(const QString& v) { m_cardReader = v; }

private:
    QString m_resetPhrase;
    QByteArray m_cipherKey;
    QByteArray m_cipherIV;
    QString m_manualUrl;
    QString m_faqUrl;
    QString m_cardReader;
};
