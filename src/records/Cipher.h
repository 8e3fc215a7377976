#pragma once

#include "records/TallyportError.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

// A block cipher in the classic three-step form: bytes -> internal value, encipher the value,
// value -> bytes.
class TCipher
{
public:
    TCipher() = default;
    virtual ~TCipher() = default;
    TCipher(const TCipher&) = delete;
    TCipher& operator=(const TCipher&) = delete;

    virtual QString Algorithm() const = 0;
    virtual int BlockSize() const = 0;
    virtual void Initialize(const std::uint8_t* key, int keyBytes);
    virtual void EncodeValue(const std::uint8_t* src, std::uint8_t* dst) = 0;
    virtual void DecodeValue(const std::uint8_t* src, std::uint8_t* dst) = 0;
    virtual void ValueToStream(const std::uint8_t* src, std::uint8_t* dst);
    virtual void StreamToValue(const std::uint8_t* src, std::uint8_t* dst);

    // One block in byte form.
    void Encode(const std::uint8_t* src, std::uint8_t* dst);
    void Decode(const std::uint8_t* src, std::uint8_t* dst);
};

// Blowfish with 8-byte blocks whose two halves are big-endian 32-bit words, as in the published
// test vectors. The internal value of a block is the pair (L, R) in host order.
class TBlowFish : public TCipher
{
public:
    TBlowFish();
    ~TBlowFish() override;

    QString Algorithm() const override { return QStringLiteral("BlowFish"); }
    int BlockSize() const override { return 8; }
    void Initialize(const std::uint8_t* key, int keyBytes) override;
    void EncodeValue(const std::uint8_t* src, std::uint8_t* dst) override;
    void DecodeValue(const std::uint8_t* src, std::uint8_t* dst) override;
    void ValueToStream(const std::uint8_t* src, std::uint8_t* dst) override;
    void StreamToValue(const std::uint8_t* src, std::uint8_t* dst) override;

private:
    struct Key;
    std::unique_ptr<Key> FKey;
};

enum TPaddingMode : int
{
    pmStandard = 0
};

// The cipher refuses a text whose length is not a multiple of the block size with this.
class ECryptAssertion : public ETallyportError
{
public:
    ECryptAssertion();
};

// Block-mode driver with standard (PKCS#5) padding.
class TCrypt
{
public:
    TCrypt(const std::uint8_t* key, int keySize, std::unique_ptr<TCipher> cipher, const std::uint8_t* iv,
           int ivSize, TPaddingMode pm);
    TCrypt(const QByteArray& key, std::unique_ptr<TCipher> cipher, const QByteArray& iv, TPaddingMode pm);
    virtual ~TCrypt();
    TCrypt(const TCrypt&) = delete;
    TCrypt& operator=(const TCrypt&) = delete;

    int BlockSize() const { return FCipher->BlockSize(); }
    // Bytes of cipher text for inputSize plain bytes: always at least one pad byte.
    int OutputSize(int inputSize) const;

    virtual void StartEncode();
    virtual void StartDecode();
    // dst must hold OutputSize(size) bytes.
    void Encode(const std::uint8_t* src, std::uint8_t* dst, int size);
    // Deciphers size bytes of data in place and returns the plain length (size - pad value,
    // taken from the last byte); a size that is not a multiple of the block size throws
    // ECryptAssertion.
    int Decode(std::uint8_t* data, int size);
    // Whether size deciphered bytes end in the padding Encode writes (PKCS#5: the last byte p
    // is 1 to the block size and the last p bytes all equal p). Decode takes the pad value on
    // trust. Bytes enciphered under another key fail this but for a chance of about one in 256
    // per text. Under the same key and another IV only the first block deciphers wrong, so only
    // a text of one block (fewer than 8 plain bytes) fails, with the same chance of passing.
    bool PaddingIsValid(const std::uint8_t* plain, int size) const;

protected:
    virtual void EncodeBlock(const std::uint8_t* src, std::uint8_t* dst) = 0;
    virtual void DecodeBlock(const std::uint8_t* src, std::uint8_t* dst) = 0;
    void Padding(std::uint8_t* block, int used);

    TPaddingMode FPaddingMode;
    std::unique_ptr<TCipher> FCipher;
    std::vector<std::uint8_t> FInitialVector;
    std::vector<std::uint8_t> FVector;
    std::vector<std::uint8_t> FTempBlock;
};

class TCryptCBC : public TCrypt
{
public:
    using TCrypt::TCrypt;

protected:
    void EncodeBlock(const std::uint8_t* src, std::uint8_t* dst) override;
    void DecodeBlock(const std::uint8_t* src, std::uint8_t* dst) override;
};
