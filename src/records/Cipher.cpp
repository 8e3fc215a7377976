/*
 * Blowfish block enciphering wrapped in a CBC driver with PKCS#5 padding. TCipher turns a block of
 * bytes into an internal value, enciphers it and turns it back, and TBlowFish supplies the
 * big-endian word layout over OpenSSL's Blowfish. TCrypt owns the cipher, keeps the IV and the
 * running chain vector, and splits a text into blocks that TCryptCBC chains. Encode and Decode
 * each restart the chain from the IV, so every call stands alone.
 */
#include "records/Cipher.h"

#define OPENSSL_SUPPRESS_DEPRECATED
#include <algorithm>
#include <cstring>
#include <openssl/blowfish.h>
#include <openssl/crypto.h>

void TCipher::Initialize(const std::uint8_t*, int) {}

void TCipher::ValueToStream(const std::uint8_t* src, std::uint8_t* dst)
{
    std::memcpy(dst, src, static_cast<size_t>(BlockSize()));
}

void TCipher::StreamToValue(const std::uint8_t* src, std::uint8_t* dst)
{
    std::memcpy(dst, src, static_cast<size_t>(BlockSize()));
}

void TCipher::Encode(const std::uint8_t* src, std::uint8_t* dst)
{
    // The scratch blocks hold 16 bytes, so a cipher's BlockSize must not exceed 16.
    std::uint8_t a[16];
    std::uint8_t b[16];
    StreamToValue(src, a);
    EncodeValue(a, b);
    ValueToStream(b, dst);
}

void TCipher::Decode(const std::uint8_t* src, std::uint8_t* dst)
{
    std::uint8_t a[16];
    std::uint8_t b[16];
    StreamToValue(src, a);
    DecodeValue(a, b);
    ValueToStream(b, dst);
}

// ---------------------------------------------------------------------------------------------

struct TBlowFish::Key
{
    BF_KEY bf{};
};

TBlowFish::TBlowFish() : FKey(std::make_unique<Key>()) {}
TBlowFish::~TBlowFish()
{
    // The key schedule is wiped before the Key is freed.
    OPENSSL_cleanse(&FKey->bf, sizeof FKey->bf);
}

void TBlowFish::Initialize(const std::uint8_t* key, int keyBytes)
{
    // Blowfish keys are at most 72 bytes; the key schedule cycles a shorter key.
    BF_set_key(&FKey->bf, std::min(keyBytes, 72), key);
}

// Bytes 01 02 03 04 05 06 07 08 give L = 0x01020304 and R = 0x05060708, stored in host order.
void TBlowFish::StreamToValue(const std::uint8_t* src, std::uint8_t* dst)
{
    BF_LONG v[2];
    for (int i = 0; i < 2; ++i)
        v[i] = (static_cast<BF_LONG>(src[i * 4]) << 24) | (static_cast<BF_LONG>(src[i * 4 + 1]) << 16) |
               (static_cast<BF_LONG>(src[i * 4 + 2]) << 8) | static_cast<BF_LONG>(src[i * 4 + 3]);
    std::memcpy(dst, v, sizeof v);
}

void TBlowFish::ValueToStream(const std::uint8_t* src, std::uint8_t* dst)
{
    BF_LONG v[2];
    std::memcpy(v, src, sizeof v);
    for (int i = 0; i < 2; ++i) {
        dst[i * 4 + 0] = static_cast<std::uint8_t>(v[i] >> 24);
        dst[i * 4 + 1] = static_cast<std::uint8_t>(v[i] >> 16);
        dst[i * 4 + 2] = static_cast<std::uint8_t>(v[i] >> 8);
        dst[i * 4 + 3] = static_cast<std::uint8_t>(v[i]);
    }
}

void TBlowFish::EncodeValue(const std::uint8_t* src, std::uint8_t* dst)
{
    BF_LONG v[2];
    std::memcpy(v, src, sizeof v);
    BF_encrypt(v, &FKey->bf);
    std::memcpy(dst, v, sizeof v);
}

void TBlowFish::DecodeValue(const std::uint8_t* src, std::uint8_t* dst)
{
    BF_LONG v[2];
    std::memcpy(v, src, sizeof v);
    BF_decrypt(v, &FKey->bf);
    std::memcpy(dst, v, sizeof v);
}

// ---------------------------------------------------------------------------------------------

ECryptAssertion::ECryptAssertion() : ETallyportError(QStringLiteral("アサートの失敗 (CryptUtils)")) {}

// A short IV is padded with zeros (a 5-byte IV gets three zero bytes), IV bytes past the block
// size are ignored, and a negative ivSize counts as 0.
TCrypt::TCrypt(const std::uint8_t* key, int keySize, std::unique_ptr<TCipher> cipher, const std::uint8_t* iv,
               int ivSize, TPaddingMode pm)
    : FPaddingMode(pm), FCipher(std::move(cipher))
{
    const auto bs = static_cast<size_t>(FCipher->BlockSize());
    FInitialVector.assign(bs, 0);
    std::copy_n(iv, std::min(bs, static_cast<size_t>(std::max(ivSize, 0))), FInitialVector.begin());
    FVector = FInitialVector;
    FTempBlock.assign(bs, 0);
    FCipher->Initialize(key, keySize);
}

TCrypt::TCrypt(const QByteArray& key, std::unique_ptr<TCipher> cipher, const QByteArray& iv, TPaddingMode pm)
    : TCrypt(reinterpret_cast<const std::uint8_t*>(key.constData()), static_cast<int>(key.size()),
             std::move(cipher), reinterpret_cast<const std::uint8_t*>(iv.constData()),
             static_cast<int>(iv.size()), pm)
{
}

TCrypt::~TCrypt()
{
    OPENSSL_cleanse(FVector.data(), FVector.size());
    OPENSSL_cleanse(FTempBlock.data(), FTempBlock.size());
}

int TCrypt::OutputSize(int inputSize) const
{
    const int bs = BlockSize();
    // Rounds up past the next multiple so at least one pad byte fits: 10 bytes give (10+8)/8*8 =
    // 16, and 8 bytes also give 16, one whole block of padding.
    return (inputSize + bs) / bs * bs;
}

void TCrypt::StartEncode()
{
    FVector = FInitialVector;
}

void TCrypt::StartDecode()
{
    FVector = FInitialVector;
}

void TCrypt::Padding(std::uint8_t* block, int used)
{
    const int bs = BlockSize();
    const auto pad = static_cast<std::uint8_t>(bs - used);
    std::fill(block + used, block + bs, pad);
}

void TCrypt::Encode(const std::uint8_t* src, std::uint8_t* dst, int size)
{
    StartEncode();
    const int bs = BlockSize();
    int pos = 0;
    for (; pos + bs <= size; pos += bs)
        EncodeBlock(src + pos, dst + pos);
    std::vector<std::uint8_t> last(static_cast<size_t>(bs));
    // rest runs from 0 to bs-1: for 10 bytes one full block is chained, then the last block holds
    // 2 bytes and six bytes of 6; for 8 bytes the last block is all 8s.
    const int rest = size - pos;
    std::copy_n(src + pos, rest, last.begin());
    Padding(last.data(), rest);
    EncodeBlock(last.data(), dst + pos);
}

int TCrypt::Decode(std::uint8_t* data, int size)
{
    const int bs = BlockSize();
    // Checked before StartDecode, so a refused text leaves the chain vector as it was.
    if (size % bs != 0)
        throw ECryptAssertion();
    StartDecode();
    for (int pos = 0; pos < size; pos += bs)
        DecodeBlock(data + pos, data + pos);
    if (size == 0)
        return 0;
    // The last plain byte is taken as the pad length unchecked; PaddingIsValid is the test for it.
    return size - data[size - 1];
}

bool TCrypt::PaddingIsValid(const std::uint8_t* plain, int size) const
{
    const int bs = BlockSize();
    if (size < bs || size % bs != 0)
        return false;
    const int pad = plain[size - 1];
    if (pad < 1 || pad > bs)
        return false;
    return std::all_of(plain + size - pad, plain + size, [pad](std::uint8_t b) { return b == pad; });
}

void TCryptCBC::EncodeBlock(const std::uint8_t* src, std::uint8_t* dst)
{
    const int bs = BlockSize();
    for (int i = 0; i < bs; ++i)
        FVector[static_cast<size_t>(i)] ^= src[i];
    FCipher->Encode(FVector.data(), FVector.data());
    std::copy_n(FVector.begin(), bs, dst);
}

void TCryptCBC::DecodeBlock(const std::uint8_t* src, std::uint8_t* dst)
{
    const int bs = BlockSize();
    // The cipher block is saved before dst is written because Decode passes the same pointer as
    // src and dst; it becomes the chain vector for the next block.
    std::copy_n(src, bs, FTempBlock.begin());
    FCipher->Decode(FTempBlock.data(), dst);
    for (int i = 0; i < bs; ++i)
        dst[i] ^= FVector[static_cast<size_t>(i)];
    FVector = FTempBlock;
}
