// The stored-password cipher: Blowfish against the published vectors, CBC with standard
// padding under the installation key, and damaged cipher text.
#include "RecordsTestSupport.h"
#include "records/Cipher.h"
#include "records/CryptUtils.h"
#include "records/InstallSettings.h"

#include <gtest/gtest.h>

namespace {

QByteArray Hex(const char* h)
{
    return QByteArray::fromHex(h);
}

// The plain bytes of cipher text that passes the padding check; "refused" for one that fails.
QByteArray Decrypted(const QByteArray& cipher)
{
    QByteArray plain;
    return DecryptStringChecked(cipher, plain) ? plain : QByteArray("refused");
}

const auto* U8(const QByteArray& b)
{
    return reinterpret_cast<const std::uint8_t*>(b.constData());
}

class CipherTest : public ::testing::Test
{
protected:
    InstallSettingsGuard FSettings;
};

} // namespace

// Eric Young's Blowfish vectors (keys of 8 and 24 bytes, the latter exercising key cycling).
TEST_F(CipherTest, BlowfishReproducesThePublishedVectors)
{
    struct Vector
    {
        const char* key;
        const char* plain;
        const char* cipher;
    };
    const Vector vectors[] = {
        {"0000000000000000", "0000000000000000", "4ef997456198dd78"},
        {"ffffffffffffffff", "ffffffffffffffff", "51866fd5b85ecb8a"},
        {"3000000000000000", "1000000000000001", "7d856f9a613063f2"},
        {"0123456789abcdef", "1111111111111111", "61f9c3802281b096"},
        {"fedcba9876543210", "0123456789abcdef", "0aceab0fc6a0a28d"},
        {"f0e1d2c3b4a59687", "fedcba9876543210", "e87a244e2cc85e82"},
        {"f0e1d2c3b4a5968778695a4b3c2d1e0f0011223344556677", "fedcba9876543210", "05044b62fa52d080"},
    };
    for (const Vector& v : vectors) {
        SCOPED_TRACE(v.key);
        TBlowFish bf;
        const QByteArray key = Hex(v.key);
        bf.Initialize(U8(key), static_cast<int>(key.size()));
        std::uint8_t out[8];
        bf.Encode(U8(Hex(v.plain)), out);
        EXPECT_EQ(QByteArray(reinterpret_cast<char*>(out), 8).toHex(), QByteArray(v.cipher));
        std::uint8_t back[8];
        bf.Decode(out, back);
        EXPECT_EQ(QByteArray(reinterpret_cast<char*>(back), 8).toHex(), QByteArray(v.plain));
    }
    TBlowFish bf;
    EXPECT_EQ(bf.Algorithm(), QStringLiteral("BlowFish"));
    EXPECT_EQ(bf.BlockSize(), 8);
}

// The published CBC vector: three whole blocks of "7654321 Now is the time for ".
TEST_F(CipherTest, CbcChainsBlocksFromTheInitialVector)
{
    TCryptCBC crypt(Hex("0123456789abcdeff0e1d2c3b4a59687"), std::make_unique<TBlowFish>(),
                    Hex("fedcba9876543210"), pmStandard);
    const QByteArray plain("7654321 Now is the time for ", 24);
    QByteArray out(crypt.OutputSize(24), '\0');
    ASSERT_EQ(out.size(), 32);
    crypt.Encode(U8(plain), reinterpret_cast<std::uint8_t*>(out.data()), 24);
    EXPECT_EQ(out.left(24).toHex(), QByteArray("6b77b4d63006dee605b156e27403979358deb9e7154616d9"));
    // The vector starts again at every call.
    QByteArray again(32, '\0');
    crypt.Encode(U8(plain), reinterpret_cast<std::uint8_t*>(again.data()), 24);
    EXPECT_EQ(again, out);
    EXPECT_EQ(crypt.Decode(reinterpret_cast<std::uint8_t*>(again.data()), 32), 24);
    EXPECT_EQ(again.left(24), plain);

    QByteArray odd(12, '\0');
    EXPECT_THROW(crypt.Decode(reinterpret_cast<std::uint8_t*>(odd.data()), 12), ECryptAssertion);
}

// Expected bytes from an independent Blowfish (the one the data-file fixture was made with)
// under the default key text and IV.
TEST_F(CipherTest, EncryptStringLengthsAndRoundTrips)
{
    struct Case
    {
        int length;
        const char* cipher;
    };
    const Case cases[] = {
        {0, "5359d193a765b1b3"},
        {1, "de7964173ea89e6c"},
        {7, "b2e181d1ce7bbff5"},
        {8, "8ae2c62ff4a1eee536559e3482a1c949"},
        {9, "8ae2c62ff4a1eee520c36272e10cf71c"},
        {16, "8ae2c62ff4a1eee5440a4bc17c12db07983a9585124b0734"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        QByteArray plain;
        for (int i = 0; i < c.length; ++i)
            plain.append(static_cast<char>('A' + i));
        const QByteArray cipher = EncryptString(plain);
        EXPECT_EQ(cipher.size(), 8 * (c.length / 8 + 1));
        EXPECT_EQ(cipher.toHex(), QByteArray(c.cipher));
        EXPECT_EQ(EncryptString(plain), cipher); // no salt: the same bytes every time
        EXPECT_EQ(Decrypted(cipher), plain);
    }

    // Any byte values survive, zero bytes and invalid Shift_JIS included.
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(static_cast<char>(i));
    EXPECT_EQ(Decrypted(EncryptString(all)), all);
    EXPECT_EQ(Decrypted(EncryptString(QByteArray("\0\0\x81", 3))), QByteArray("\0\0\x81", 3));
}

TEST_F(CipherTest, DamagedCipherTextIsRefused)
{
    EXPECT_TRUE(Decrypted(QByteArray()).isEmpty());
    // A length EncryptString never makes is refused, so a damaged field cannot read as an
    // empty password.
    for (int n : {1, 7, 9, 12, 15})
        EXPECT_THROW(Decrypted(QByteArray(n, 'x')), ECryptAssertion) << n;

    // Choose the last plain byte by enciphering a block that ends in it: a pad value larger
    // than the data, exactly the data, zero, and one whose pad bytes do not repeat it.
    for (int pad : {0x20, 0xff, 16, 17, 0, 3}) {
        SCOPED_TRACE(pad);
        QByteArray plain(15, 'p');
        plain.append(static_cast<char>(pad));
        EXPECT_EQ(Decrypted(EncryptString(plain).left(16)), QByteArray("refused")); // pad block dropped
    }

    // A damaged byte in the first block spoils the text and, through the chain, the pad block.
    QByteArray cipher = EncryptString("password");
    cipher[0] = static_cast<char>(cipher[0] ^ 1);
    EXPECT_EQ(Decrypted(cipher), QByteArray("refused"));
}

TEST_F(CipherTest, KeyAndVectorComeFromTheInstallation)
{
    const QByteArray underDefault = EncryptString("secret");
    InstallSettings other;
    other.SetCipherIV(Hex("0001020304050607"));
    FSettings.Set(other);
    const QByteArray underOther = EncryptString("secret");
    EXPECT_NE(underOther, underDefault);
    EXPECT_EQ(Decrypted(underOther), QByteArray("secret"));
    EXPECT_NE(Decrypted(underDefault), QByteArray("secret"));
}

// The check that tells a data file written under another key: the padding EncryptString writes
// always passes, whatever the text; anything else in the last block fails.
TEST_F(CipherTest, PaddingCheckAcceptsWhatEncodeWritesAndNothingElse)
{
    TCryptCBC crypt(QByteArray("key"), std::make_unique<TBlowFish>(), Hex("0001020304050607"), pmStandard);
    struct Case
    {
        const char* plain; // deciphered bytes in hexadecimal
        bool valid;
    };
    const Case cases[] = {
        {"0808080808080808", true},                 // an empty text
        {"4141414141414101", true},                 // seven bytes and one pad byte
        {"41414141414141410808080808080808", true}, // a whole block of text, a block of pad
        {"4141414141030303", true},
        {"4141414141410303", false}, // fewer pad bytes than the pad value
        {"4141414141040303", false},
        {"4141414141414100", false}, // zero, and values past the block size
        {"4141414141414109", false},
        {"09090909090909090909090909090909", false},
        {"41414141414141ff", false},
        {"", false},
        {"080808", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plain);
        const QByteArray plain = Hex(c.plain);
        EXPECT_EQ(crypt.PaddingIsValid(U8(plain), static_cast<int>(plain.size())), c.valid);
    }
}

TEST_F(CipherTest, CheckedDecryptionRefusesTextsEncipheredUnderAnotherKeyOrVector)
{
    // Every length a password has passes under the key it was written with; no cipher text at
    // all is an empty password.
    QByteArray plain;
    for (int length = 0; length <= 24; ++length, plain.append(static_cast<char>(0x80 + length))) {
        QByteArray back("x");
        EXPECT_TRUE(DecryptStringChecked(EncryptString(plain), back)) << length;
        EXPECT_EQ(back, plain);
    }
    QByteArray back("x");
    EXPECT_TRUE(DecryptStringChecked(QByteArray(), back));
    EXPECT_TRUE(back.isEmpty());
    EXPECT_THROW(DecryptStringChecked(QByteArray(12, 'x'), back), ECryptAssertion);

    const QByteArray texts[] = {QByteArray(), QByteArray("secret"), QByteArray("a password of 24 bytes!!")};
    QList<QByteArray> underDefault;
    for (const QByteArray& text : texts)
        underDefault << EncryptString(text);
    struct Other
    {
        const char* name;
        QByteArray key;
        QByteArray iv;
        qsizetype texts; // how many of them fail: the vector reaches only the first block
    };
    const InstallSettings defaults;
    const Other others[] = {
        {"another key", QByteArray("another key text"), defaults.CipherIV(), 3},
        {"empty key", QByteArray(), defaults.CipherIV(), 3},
        {"another vector", defaults.CipherKey(), Hex("0001020304050607"), 2},
    };
    for (const Other& o : others) {
        InstallSettings settings;
        settings.SetCipherKey(o.key);
        settings.SetCipherIV(o.iv);
        FSettings.Set(settings);
        for (qsizetype i = 0; i < o.texts; ++i) {
            SCOPED_TRACE(std::string(o.name) + ", text " + std::to_string(i));
            QByteArray result("x");
            EXPECT_FALSE(DecryptStringChecked(underDefault.at(i), result));
            EXPECT_TRUE(result.isEmpty());
        }
    }
}
