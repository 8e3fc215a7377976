/*
 * Enciphers and deciphers byte strings with Blowfish in CBC mode under the key and IV of the
 * current install settings, and words the refusal shown when stored ciphers cannot be read. Each
 * call builds a fresh TCrypt, so every string is chained from the IV on its own.
 */
#include "records/CryptUtils.h"

#include "records/Cipher.h"
#include "records/InstallSettings.h"

namespace {
std::unique_ptr<TCrypt> makeCrypt()
{
    const InstallSettings& s = InstallSettings::Current();
    return std::make_unique<TCryptCBC>(s.CipherKey(), std::make_unique<TBlowFish>(), s.CipherIV(),
                                       pmStandard);
}
} // namespace

QByteArray EncryptString(const QByteArray& plain)
{
    auto crypt = makeCrypt();
    const int n = static_cast<int>(plain.size());
    // A 5-byte string gives 8 cipher bytes, a 16-byte one gives 24.
    QByteArray out(crypt->OutputSize(n), '\0');
    crypt->Encode(reinterpret_cast<const std::uint8_t*>(plain.constData()),
                  reinterpret_cast<std::uint8_t*>(out.data()), n);
    return out;
}

namespace {
// Deciphers cipher; paddingValid tells whether its plain bytes end in the padding EncryptString
// writes. Empty cipher text is an empty plain text with valid padding.
QByteArray Decipher(const QByteArray& cipher, bool& paddingValid)
{
    paddingValid = true;
    const int n = static_cast<int>(cipher.size());
    if (n == 0)
        return {};
    auto crypt = makeCrypt();
    // Decode works in place, so a copy of the const input is deciphered.
    QByteArray copy = cipher;
    auto* data = reinterpret_cast<std::uint8_t*>(copy.data());
    // A length that is not a multiple of 8 throws ECryptAssertion out of this function.
    const int plainLength = crypt->Decode(data, n);
    paddingValid = crypt->PaddingIsValid(data, n);
    // A pad value at or above the length leaves no plain bytes to return.
    if (plainLength <= 0)
        return {};
    copy.truncate(plainLength);
    return copy;
}
} // namespace

bool DecryptStringChecked(const QByteArray& cipher, QByteArray& plain)
{
    bool paddingValid = false;
    plain = Decipher(cipher, paddingValid);
    // On failed padding no partial plain text is handed back.
    if (!paddingValid)
        plain.clear();
    return paddingValid;
}

namespace {
QString CipherKeyRefusalText(ECipherKeyMismatch::Cause cause, const QString& backupDir)
{
    if (cause == ECipherKeyMismatch::Cause::OtherKey)
        return QStringLiteral(
            "データファイルは別の暗号キーで書き込まれているため、読み込めません。\r\n\r\n"
            "install.ini の CipherKey と CipherIV を、このデータファイルを書き込んだときの値に"
            "戻してください。");
    // An empty backupDir names the backup folder only in general.
    const QString folder = backupDir.isEmpty() ? QStringLiteral("バックアップフォルダー")
                                               : QStringLiteral("バックアップフォルダー %1 ").arg(backupDir);
    return QStringLiteral("データファイルに保存されたパスワードを読み込めません。install.ini の CipherKey か "
                          "CipherIV がこのデータファイルを書き込んだときの値と違うか、データファイルが"
                          "破損しています。\r\n\r\n"
                          "install.ini の CipherKey と CipherIV を書き込んだときの値に戻すか、") +
           folder + QStringLiteral("のバックアップをデータファイルとしてコピーしてください。");
}
} // namespace

// The message is first built without a folder; TextWithBackupFolder rebuilds it once the caller
// knows the backup path.
ECipherKeyMismatch::ECipherKeyMismatch(Cause cause)
    : ETallyportError(CipherKeyRefusalText(cause, QString())), FCause(cause)
{
}

QString ECipherKeyMismatch::TextWithBackupFolder(const QString& backupDir) const
{
    return CipherKeyRefusalText(FCause, backupDir);
}
