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
    QByteArray out(crypt->OutputSize(n), '\0');
    crypt->Encode(reinterpret_cast<const std::uint8_t*>(plain.constData()),
                  reinterpret_cast<std::uint8_t*>(out.data()), n);
    return out;
}

QByteArray DecryptString(const QByteArray& cipher)
{
    const int n = static_cast<int>(cipher.size());
    if (n == 0)
        return {};
    auto crypt = makeCrypt();
    QByteArray copy = cipher;
    const int plainLength = crypt->Decode(reinterpret_cast<std::uint8_t*>(copy.data()), n);
    if (plainLength <= 0)
        return {};
    copy.truncate(plainLength);
    return copy;
}

bool DecryptStringChecked(const QByteArray& cipher, QByteArray& plain)
{
    plain.clear();
    const int n = static_cast<int>(cipher.size());
    if (n == 0)
        return true;
    auto crypt = makeCrypt();
    QByteArray copy = cipher;
    auto* data = reinterpret_cast<std::uint8_t*>(copy.data());
    const int plainLength = crypt->Decode(data, n);
    if (!crypt->PaddingIsValid(data, n))
        return false;
    copy.truncate(plainLength);
    plain = copy;
    return true;
}

ECipherKeyMismatch::ECipherKeyMismatch()
    : ETallyportError(
          QStringLiteral("データファイルは別の暗号キーで書き込まれているため、読み込めません。\r\n\r\n"
                         "install.ini の CipherKey と CipherIV を、このデータファイルを書き込んだときの値に"
                         "戻してください。"))
{
}
