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

    QString ResetPhrase() const { return FResetPhrase; }
    QByteArray CipherKey() const { return FCipherKey; }
    QByteArray CipherIV() const { return FCipherIV; }
    QString ManualUrl() const { return FManualUrl; }
    QString FaqUrl() const { return FFaqUrl; }
    QString CardReader() const { return FCardReader; }

    void SetResetPhrase(const QString& v) { FResetPhrase = v; }
    void SetCipherKey(const QByteArray& v) { FCipherKey = v; }
    void SetCipherIV(const QByteArray& v) { FCipherIV = v; }
    void SetManualUrl(const QString& v) { FManualUrl = v; }
    void SetFaqUrl(const QString& v) { FFaqUrl = v; }
    void SetCardReader(const QString& v) { FCardReader = v; }

private:
    QString FResetPhrase;
    QByteArray FCipherKey;
    QByteArray FCipherIV;
    QString FManualUrl;
    QString FFaqUrl;
    QString FCardReader;
};
