// The stored passwords: enciphered under the installation's key, refused as a whole only when
// none of them deciphers, and written back as the bytes they were read from while nobody changes
// them, so that another IV or one damaged field never alters a password for good.
#include "CipherKeyTexts.h"
#include "DamagedCipher.h"
#include "DataFileFixture.h"
#include "RecordsTestSupport.h"
#include "records/CodePage932.h"
#include "records/CryptUtils.h"
#include "records/ThTimeRecorder.h"

#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <string>

using namespace RecordsTest;

namespace {

const QString kSubject = QStringLiteral("既定の件名");
const QString kContent = QStringLiteral("既定の本文");

// The passwords of the reference file: the administrator's and SMTP's are longer than one
// cipher block, POP3's is empty.
const QString kAdmin = QStringLiteral("管理者pass");
const QString kSmtp = QStringLiteral("smtp-秘密!2024");

QByteArray Counted(const QString& plain)
{
    return Bytes().raw(EncryptString(CodePage932::FromUnicode(plain))).data();
}

// What the load traces for a stored password that does not decipher while another one does.
QString NotDecipheredTrace(const QString& field)
{
    return QStringLiteral("settings section: the stored %1 password does not decipher (damaged, or another "
                          "CipherIV); its bytes are kept")
        .arg(field);
}

class StoredPasswordTest : public DataFileFixture
{
protected:
    // Where a counted password field of the reference file starts, inside its settings section.
    static qsizetype FieldAt(const QByteArray& file, const QByteArray& field)
    {
        const Sections s = FindSections(file);
        const qsizetype at = file.indexOf(field, s.settings);
        return at > s.settings && at < s.records ? at : -1;
    }
    // The file saved from rec, the administrator window having put every password back as it
    // shows it (as its settings pages do on every change).
    QByteArray SavedAsShown(TThTimeRecorder& rec, const QString& name) const
    {
        TThConfigInfo& c = *rec.ThConfigInfo();
        c.SetAdminPassword(QString(c.AdminPassword()));
        c.SetSmtpPassword(QString(c.SmtpPassword()));
        c.SetPop3Password(QString(c.Pop3Password()));
        const QString out = Path(name);
        EXPECT_TRUE(rec.SaveToFile(out));
        return ReadBytes(out);
    }
};

} // namespace

TEST_F(StoredPasswordTest, PasswordFieldOfAnImpossibleLengthFailsTheSettings)
{
    const QByteArray fixture = Fixture();
    const Sections s = FindSections(fixture);
    struct Case
    {
        const char* name;
        QByteArray field; // the counted cipher field as the reference file holds it
    };
    const Case cases[] = {
        {"administrator password", Counted(kAdmin)},
        {"SMTP password", Counted(kSmtp)},
        {"POP3 password (empty)", Counted(QString())},
    };
    for (const Case& c : cases) {
        const qsizetype at = fixture.indexOf(c.field, s.settings);
        ASSERT_GT(at, s.settings) << c.name;
        ASSERT_LT(at, s.records) << c.name;
        const QByteArray cipher = c.field.mid(4);
        for (qsizetype length : {cipher.size() - 4, cipher.size() + 1, qsizetype(1), qsizetype(7)}) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(length) + " bytes");
            QByteArray damaged = cipher.left(length);
            damaged.append(QByteArray(std::max<qsizetype>(0, length - cipher.size()), '\x5a'));
            QByteArray file = fixture;
            file.replace(at, c.field.size(), Bytes().raw(damaged).data());

            TThTimeRecorder rec(kSubject, kContent);
            EXPECT_FALSE(rec.LoadFromFile(WriteFile(QStringLiteral("pw.dat"), file)));
            // The sections before it are there; the password is not taken for empty.
            EXPECT_EQ(rec.ThUserInfoManager()->Count(), 2);
            EXPECT_EQ(rec.ThGroupInfoManager()->Count(), 2);
        }
    }
}

// Under the same key and another IV only the first block of each password deciphers wrong:
// passwords of more than a block pass the padding check and read as other text, and one of a
// single block (the empty POP3 password) fails it as a damaged field would, so its trace names
// both causes. Saved as they are, they keep their bytes, and with the IV put back every password
// is what it was; one changed meanwhile is enciphered anew.
TEST_F(StoredPasswordTest, AnotherVectorNeverAltersAStoredPassword)
{
    const QByteArray fixture = Fixture();
    InstallSettings otherVector;
    otherVector.SetCipherIV(QByteArray::fromHex("0001020304050607"));
    FSettings.Set(otherVector);
    {
        TraceGuard traces;
        TThTimeRecorder rec(kSubject, kContent);
        ASSERT_TRUE(rec.LoadFromFile(FixturePath(QStringLiteral("access_v113.dat"))));
        EXPECT_NE(rec.ThConfigInfo()->AdminPassword(), kAdmin);
        EXPECT_NE(rec.ThConfigInfo()->SmtpPassword(), kSmtp);
        EXPECT_TRUE(traces.All().contains(NotDecipheredTrace(QStringLiteral("POP3"))))
            << traces.All().toStdString();
        EXPECT_EQ(SavedAsShown(rec, QStringLiteral("kept.dat")).toHex(), fixture.toHex());
        rec.ThConfigInfo()->SetPop3Password(QStringLiteral("pop3-new-password"));
        ASSERT_TRUE(rec.SaveToFile(Path(QStringLiteral("changed.dat"))));
        TThTimeRecorder changed(kSubject, kContent);
        ASSERT_TRUE(changed.LoadFromFile(Path(QStringLiteral("changed.dat"))));
        EXPECT_EQ(changed.ThConfigInfo()->Pop3Password(), QStringLiteral("pop3-new-password"));
    }
    FSettings.Set(InstallSettings());
    TThTimeRecorder back(kSubject, kContent);
    ASSERT_TRUE(back.LoadFromFile(Path(QStringLiteral("kept.dat"))));
    EXPECT_EQ(back.ThConfigInfo()->AdminPassword(), kAdmin);
    EXPECT_EQ(back.ThConfigInfo()->SmtpPassword(), kSmtp);
    EXPECT_TRUE(back.ThConfigInfo()->Pop3Password().isEmpty());
}

// One damaged last block (or a single field enciphered under another key) while another stored
// password deciphers: the key is right, so the file loads; the field is traced, reads as empty
// and keeps its bytes on saving. A damaged administrator password opens the window for nothing
// typed until a new one is set.
TEST_F(StoredPasswordTest, OneDamagedPasswordIsTracedAndKeptWhileAnotherDeciphers)
{
    const QByteArray fixture = Fixture();
    InstallSettings otherKey;
    otherKey.SetCipherKey("another key text");
    struct Case
    {
        const char* name;
        QString plain;
        bool otherKeyField; // the field enciphered under another key instead of damaged
    };
    const Case cases[] = {
        {"administrator", kAdmin, false},
        {"SMTP", kSmtp, false},
        {"POP3", QString(), false},
        {"SMTP", kSmtp, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.otherKeyField ? ", another key" : ", damaged"));
        const QByteArray field = Counted(c.plain);
        const qsizetype at = FieldAt(fixture, field);
        ASSERT_GE(at, 0);
        QByteArray cipher = field.mid(4);
        if (c.otherKeyField) {
            FSettings.Set(otherKey);
            cipher = EncryptString(CodePage932::FromUnicode(c.plain));
            FSettings.Set(InstallSettings());
        } else {
            cipher = DamagedLastBlock(cipher);
        }
        QByteArray probe;
        ASSERT_FALSE(DecryptStringChecked(cipher, probe));
        QByteArray file = fixture;
        file.replace(at, field.size(), Bytes().raw(cipher).data());

        TraceGuard traces;
        TThTimeRecorder rec(kSubject, kContent);
        ASSERT_TRUE(rec.LoadFromFile(WriteFile(QStringLiteral("one.dat"), file)));
        const TThConfigInfo& config = *rec.ThConfigInfo();
        const QString name = QString::fromLatin1(c.name);
        EXPECT_EQ(config.AdminPassword(), name == QStringLiteral("administrator") ? QString() : kAdmin);
        EXPECT_EQ(config.SmtpPassword(), name == QStringLiteral("SMTP") ? QString() : kSmtp);
        EXPECT_TRUE(config.Pop3Password().isEmpty());
        EXPECT_TRUE(traces.All().contains(NotDecipheredTrace(name))) << traces.All().toStdString();
        EXPECT_FALSE(config.AdminPasswordMatches(QString()));
        EXPECT_EQ(config.AdminPasswordMatches(kAdmin), name != QStringLiteral("administrator"));
        EXPECT_EQ(SavedAsShown(rec, QStringLiteral("saved.dat")).toHex(), file.toHex());

        rec.ThConfigInfo()->SetAdminPassword(QStringLiteral("新しいpass"));
        EXPECT_TRUE(rec.ThConfigInfo()->AdminPasswordMatches(QStringLiteral("新しいpass")));
        EXPECT_FALSE(rec.ThConfigInfo()->AdminPasswordMatches(QString()));
    }
}

// A damaged field set anew lets go of its bytes for good: emptied again in the same run, it is
// saved as the empty password, not as the damaged field it was read as.
TEST_F(StoredPasswordTest, DamagedPasswordSetAnewAndEmptiedIsNeverTheDamagedFieldAgain)
{
    const QByteArray fixture = Fixture();
    struct Case
    {
        const char* name;
        QString plain;
        void (TThConfigInfo::*set)(const QString&);
        const QString& (TThConfigInfo::*get)() const;
    };
    const Case cases[] = {
        {"administrator", kAdmin, &TThConfigInfo::SetAdminPassword, &TThConfigInfo::AdminPassword},
        {"SMTP", kSmtp, &TThConfigInfo::SetSmtpPassword, &TThConfigInfo::SmtpPassword},
        {"POP3", QString(), &TThConfigInfo::SetPop3Password, &TThConfigInfo::Pop3Password},
    };
    const QString anew = QStringLiteral("新しいpass-2025");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray field = Counted(c.plain);
        const qsizetype at = FieldAt(fixture, field);
        ASSERT_GE(at, 0);
        const QByteArray damaged = DamagedLastBlock(field.mid(4));
        QByteArray file = fixture;
        file.replace(at, field.size(), Bytes().raw(damaged).data());

        TThTimeRecorder rec(kSubject, kContent);
        ASSERT_TRUE(rec.LoadFromFile(WriteFile(QStringLiteral("damaged.dat"), file)));
        TThConfigInfo& config = *rec.ThConfigInfo();
        (config.*c.set)(anew);
        ASSERT_TRUE(rec.SaveToFile(Path(QStringLiteral("anew.dat"))));
        TThTimeRecorder anewBack(kSubject, kContent);
        ASSERT_TRUE(anewBack.LoadFromFile(Path(QStringLiteral("anew.dat"))));
        EXPECT_EQ((anewBack.ThConfigInfo()->*c.get)(), anew);

        (config.*c.set)(QString());
        const QString out = Path(QStringLiteral("emptied.dat"));
        ASSERT_TRUE(rec.SaveToFile(out));
        QByteArray expected = fixture;
        expected.replace(at, field.size(), Counted(QString()));
        EXPECT_EQ(ReadBytes(out).toHex(), expected.toHex());

        TraceGuard traces;
        TThTimeRecorder back(kSubject, kContent);
        ASSERT_TRUE(back.LoadFromFile(out));
        EXPECT_TRUE((back.ThConfigInfo()->*c.get)().isEmpty());
        EXPECT_FALSE(traces.All().contains(QStringLiteral("does not decipher")))
            << traces.All().toStdString();
        // Nothing typed opens an empty administrator password, where the damaged one opened for nothing.
        EXPECT_EQ(back.ThConfigInfo()->AdminPasswordMatches(QString()), c.plain == kAdmin);
    }
}

// A file whose stored passwords all fail under the installation's key was written under another
// key: it is refused, whatever the key. When it holds a single stored password (the others have
// no cipher text), a damaged field looks the same, and the text names both causes and, where the
// station knows it, the backup folder.
TEST_F(StoredPasswordTest, NoStoredPasswordDecipheringRefusesTheFile)
{
    InstallSettings otherKey;
    otherKey.SetCipherKey("another key text");
    InstallSettings emptyKey;
    emptyKey.SetCipherKey(QByteArray());
    for (const char* name : {"access_v113.dat", "access_v112.dat"}) {
        for (const InstallSettings& other : {otherKey, emptyKey}) {
            SCOPED_TRACE(std::string(name) + ", key \"" + other.CipherKey().toStdString() + "\"");
            FSettings.Set(other);
            TThTimeRecorder rec(kSubject, kContent);
            try {
                rec.LoadFromFile(FixturePath(QString::fromLatin1(name)));
                ADD_FAILURE() << "loaded under another key";
            } catch (const ECipherKeyMismatch& e) {
                EXPECT_EQ(e.WhatCause(), ECipherKeyMismatch::Cause::OtherKey);
                EXPECT_EQ(e.Message(), kOtherCipherKeyText);
            }
        }
    }
    FSettings.Set(InstallSettings());

    // Only the SMTP password stored, and damaged.
    const QByteArray fixture = Fixture();
    QByteArray file = fixture;
    for (const QString& plain : {kAdmin, QString()}) {
        const QByteArray field = Counted(plain);
        file.replace(FieldAt(file, field), field.size(), Bytes().i32(0).data());
    }
    const QByteArray smtp = Counted(kSmtp);
    const qsizetype at = FieldAt(file, smtp);
    ASSERT_GE(at, 0);
    QByteArray damaged = smtp;
    damaged[damaged.size() - 1] = static_cast<char>(damaged[damaged.size() - 1] ^ 0x5a);
    QByteArray probe;
    ASSERT_FALSE(DecryptStringChecked(damaged.mid(4), probe));
    file.replace(at, smtp.size(), damaged);
    const QString path = WriteFile(QStringLiteral("single.dat"), file);
    TThTimeRecorder rec(kSubject, kContent);
    try {
        rec.LoadFromFile(path);
        ADD_FAILURE() << "loaded a file whose only password does not decipher";
    } catch (const ECipherKeyMismatch& e) {
        EXPECT_EQ(e.WhatCause(), ECipherKeyMismatch::Cause::OtherKeyOrDamage);
        const QString text = e.TextWithBackupFolder(QStringLiteral("/srv/tally/backup/"));
        for (const char* part :
             {"CipherKey", "CipherIV", "破損", "バックアップフォルダー /srv/tally/backup/ "})
            EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part << ": " << text.toStdString();
    }
    EXPECT_EQ(ReadBytes(path), file);

    // Every field without cipher text: empty passwords, which tell nothing of the key.
    file.replace(FieldAt(file, damaged), damaged.size(), Bytes().i32(0).data());
    TThTimeRecorder none(kSubject, kContent);
    EXPECT_TRUE(none.LoadFromFile(WriteFile(QStringLiteral("none.dat"), file)));

    // A settings section that is also cut short is damage, as any cut file.
    FSettings.Set(otherKey);
    TThTimeRecorder cut(kSubject, kContent);
    EXPECT_FALSE(cut.LoadFromFile(
        WriteFile(QStringLiteral("cut.dat"), fixture.left(FindSections(fixture).records - 6))));
    // Saved, it keeps none of the bytes it was read with: what was read is enciphered anew, and
    // the file loads whole.
    ASSERT_TRUE(cut.SaveToFile(Path(QStringLiteral("cut-saved.dat"))));
    TThTimeRecorder again(kSubject, kContent);
    EXPECT_TRUE(again.LoadFromFile(Path(QStringLiteral("cut-saved.dat"))));
}

TEST_F(StoredPasswordTest, SavingWithTheLockOffForgetsTheAdministratorPassword)
{
    TThTimeRecorder rec(kSubject, kContent);
    ASSERT_TRUE(rec.LoadFromFile(FixturePath(QStringLiteral("access_v113.dat"))));
    rec.ThConfigInfo()->SetUseAdminPasswordFlg(false);
    const QString out = Path(QStringLiteral("access.dat"));
    ASSERT_TRUE(rec.SaveToFile(out));
    EXPECT_TRUE(rec.ThConfigInfo()->AdminPassword().isEmpty());

    const QByteArray file = ReadBytes(out);
    const Sections s = FindSections(file);
    // Lock switch 0, then the empty password enciphered: one block of eight pad bytes.
    EXPECT_EQ(file.mid(s.settings + 12, 13).toHex(), QByteArray("00080000005359d193a765b1b3"));
    TThTimeRecorder again(kSubject, kContent);
    ASSERT_TRUE(again.LoadFromFile(out));
    EXPECT_FALSE(again.ThConfigInfo()->UseAdminPasswordFlg());
    EXPECT_TRUE(again.ThConfigInfo()->AdminPassword().isEmpty());
}
