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
