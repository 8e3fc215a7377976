#include "records/ThConfigInfo.h"

#include "records/CodePage932.h"
#include "records/CryptUtils.h"
#include "records/DataFileIO.h"
#include "records/TallyportError.h"
#include "records/Trace.h"

using namespace DataFileIO;

namespace {

// The version is carried in the last three characters of the tag.
bool tagVersion(const QByteArray& tag, int& version)
{
    if (tag.size() < 3)
        return false;
    const QByteArray digits = tag.right(3);
    for (char c : digits)
        if (c < '0' || c > '9')
            return false;
    version = digits.toInt();
    return true;
}

} // namespace

TThConfigInfo::TThConfigInfo(const QString& defaultMailSubject, const QString& defaultMailContent)
    : FDefaultMailSubject(defaultMailSubject), FDefaultMailContent(defaultMailContent)
{
    Clear();
}

QString TThConfigInfo::ReadPassword(TStream& fs, TReadPassword& stored)
{
    stored = TReadPassword();
    stored.cipher = ReadStringFromStream(fs);
    QByteArray plain;
    stored.deciphered = DecryptStringChecked(stored.cipher, plain);
    stored.text = stored.deciphered ? CodePage932::ToUnicode(plain) : QString();
    stored.fromFile = true;
    return stored.text;
}

void TThConfigInfo::WritePassword(TStream& fs, const QString& text, const TReadPassword& stored)
{
    // The text a password deciphered to under another IV, or the empty text of a damaged field,
    // enciphered again would replace the stored password for good. Only setting another text
    // lets go of the bytes (SetPassword), so a field set anew and then emptied is the empty
    // password, not the damaged field it once was.
    if (stored.fromFile)
        WriteStringToStream(stored.cipher, fs);
    else
        WriteStringToStream(EncryptString(CodePage932::FromUnicode(text)), fs);
}

void TThConfigInfo::SetPassword(QString& field, TReadPassword& stored, const QString& text)
{
    if (text == field)
        return;
    field = text;
    stored = TReadPassword();
}

void TThConfigInfo::Clear()
{
    FAdminPasswordRead = TReadPassword();
    FSmtpPasswordRead = TReadPassword();
    FPop3PasswordRead = TReadPassword();
    FUseAdminPasswordFlg = false;
    FAdminPassword = QString();
    FUseLogoFlg = false;
    FUseAppBGColorFlg = false;
    FAppBGColor = 0;
    FUseAutoInputEtcData = true;
    FCsvTimeFormat = tf60;
    FUseRoundWorkTimeFlg = false;
    FWorkTimeRoundTiming = rtDay;
    FWorkTimeRoundUnitMinutes = 15;
    FWorkTimeFractionProcess = fpTrunc;
    FWorkTimeClosingDay = cd_EndOfMonth;
    FUseSendMailFlg = false;
    FSmtpServer = QString();
    FSmtpPortNo = 25;
    FSmtpSenderMailAddress = QString();
    FSmtpSenderName = QString();
    FSmtpUseSSLFlg = false;
    FUseSMTPAuthFlg = false;
    FSmtpAccount = QString();
    FSmtpPassword = QString();
    FUsePopBeforeSmtpFlg = false;
    FPop3Server = QString();
    FPop3PortNo = 110;
    FPop3UseSslFlg = false;
    FPop3Account = QString();
    FPop3Password = QString();
    FMailSubject = FDefaultMailSubject;
    FMailContent = FDefaultMailContent;
    FSendRetryMailFlg = false;
    FSendRetryLimitCount = 1;
    FWidthTimeRecUserId = 180;
    FWidthTimeRecName = 200;
    FWidthTimeRecGroup = 200;
    FWidthTimeRecEnter = 180;
    FWidthTimeRecExit = 180;
    FWidthTimeRecMail1 = 250;
    FWidthTimeRecMail2 = 250;
    FWidthTimeRecNote = 400;
    FWidthUserUserId = 180;
    FWidthUserName = 200;
    FWidthUserGroup = 200;
    FWidthUserCardId = 200;
    FWidthUserMail1 = 200;
    FWidthUserMail2 = 200;
}

void TThConfigInfo::ResetAdminPassword()
{
    FUseAdminPasswordFlg = false;
    FAdminPassword.clear();
    FAdminPasswordRead = TReadPassword();
}

bool TThConfigInfo::AdminPasswordMatches(const QString& typed) const
{
    // Still from the file means not set to another text since it was read.
    const bool damagedUnchanged = FAdminPasswordRead.fromFile && !FAdminPasswordRead.deciphered;
    return !damagedUnchanged && typed == FAdminPassword;
}

bool TThConfigInfo::SaveToStream(TStream& fs)
{
    try {
        if (!FUseAdminPasswordFlg)
            SetAdminPassword(QString());
        WriteTag(fs);
        WriteBool(fs, FUseAdminPasswordFlg);
        WritePassword(fs, FAdminPassword, FAdminPasswordRead);
        WriteBool(fs, FUseLogoFlg);
        WriteBool(fs, FUseAppBGColorFlg);
        WriteI32(fs, FAppBGColor);
        WriteBool(fs, FUseAutoInputEtcData);
        WriteU8(fs, FCsvTimeFormat);
        WriteBool(fs, FUseRoundWorkTimeFlg);
        WriteU8(fs, FWorkTimeRoundTiming);
        WriteI32(fs, FWorkTimeRoundUnitMinutes);
        WriteU8(fs, FWorkTimeFractionProcess);
        WriteU8(fs, FWorkTimeClosingDay);
        WriteBool(fs, FUseSendMailFlg);
        WriteText(fs, FSmtpServer);
        WriteI32(fs, FSmtpPortNo);
        WriteText(fs, FSmtpSenderMailAddress);
        WriteText(fs, FSmtpSenderName);
        WriteBool(fs, FSmtpUseSSLFlg);
        WriteBool(fs, FUseSMTPAuthFlg);
        WriteText(fs, FSmtpAccount);
        WritePassword(fs, FSmtpPassword, FSmtpPasswordRead);
        WriteBool(fs, FUsePopBeforeSmtpFlg);
        WriteText(fs, FPop3Server);
        WriteI32(fs, FPop3PortNo);
        WriteBool(fs, FPop3UseSslFlg);
        WriteText(fs, FPop3Account);
        WritePassword(fs, FPop3Password, FPop3PasswordRead);
        WriteText(fs, FMailSubject);
        WriteText(fs, FMailContent);
        WriteBool(fs, FSendRetryMailFlg);
        WriteI32(fs, FSendRetryLimitCount);
        WriteI32(fs, FWidthTimeRecUserId);
        WriteI32(fs, FWidthTimeRecName);
        WriteI32(fs, FWidthTimeRecGroup);
        WriteI32(fs, FWidthTimeRecEnter);
        WriteI32(fs, FWidthTimeRecExit);
        WriteI32(fs, FWidthTimeRecMail1);
        WriteI32(fs, FWidthTimeRecMail2);
        WriteI32(fs, FWidthTimeRecNote);
        WriteI32(fs, FWidthUserUserId);
        WriteI32(fs, FWidthUserName);
        WriteI32(fs, FWidthUserGroup);
        WriteI32(fs, FWidthUserCardId);
        WriteI32(fs, FWidthUserMail1);
        WriteI32(fs, FWidthUserMail2);
        return true;
    } catch (...) {
        qCWarning(lcTallyport).noquote() << QStringLiteral("settings section not saved: ") + ExceptionText();
        return false;
    }
}

bool TThConfigInfo::LoadFromStream(TStream& fs)
{
    // Every password is checked, and the section read to its end first: a section that is also
    // damaged is damage, which the start answers with its question.
    const auto readSection = [&]() -> bool {
        int version = 0;
        if (!tagVersion(ReadTag(fs), version))
            return false;
        FUseAdminPasswordFlg = ReadBool(fs);
        FAdminPassword = ReadPassword(fs, FAdminPasswordRead);
        FUseLogoFlg = ReadBool(fs);
        FUseAppBGColorFlg = ReadBool(fs);
        FAppBGColor = ReadI32(fs);
        FUseAutoInputEtcData = ReadBool(fs);
        FCsvTimeFormat = static_cast<thCsvTimeFormat>(ReadU8(fs));
        FUseRoundWorkTimeFlg = ReadBool(fs);
        FWorkTimeRoundTiming = static_cast<thWorkTimeRoundTiming>(ReadU8(fs));
        FWorkTimeRoundUnitMinutes = ReadI32(fs);
        FWorkTimeFractionProcess = static_cast<thWorkTimeFractionProcess>(ReadU8(fs));
        FWorkTimeClosingDay = static_cast<thWorkTimeClosingDay>(ReadU8(fs));
        FUseSendMailFlg = ReadBool(fs);
        FSmtpServer = ReadText(fs);
        FSmtpPortNo = ReadI32(fs);
        FSmtpSenderMailAddress = ReadText(fs);
        FSmtpSenderName = ReadText(fs);
        FSmtpUseSSLFlg = ReadBool(fs);
        FUseSMTPAuthFlg = ReadBool(fs);
        FSmtpAccount = ReadText(fs);
        FSmtpPassword = ReadPassword(fs, FSmtpPasswordRead);
        FUsePopBeforeSmtpFlg = ReadBool(fs);
        FPop3Server = ReadText(fs);
        FPop3PortNo = ReadI32(fs);
        FPop3UseSslFlg = ReadBool(fs);
        FPop3Account = ReadText(fs);
        FPop3Password = ReadPassword(fs, FPop3PasswordRead);
        FMailSubject = ReadText(fs);
        FMailContent = ReadText(fs);
        FSendRetryMailFlg = ReadBool(fs);
        FSendRetryLimitCount = ReadI32(fs);
        // Files before this version end the section here and keep the default widths.
        if (version < WidthsVersion)
            return true;
        FWidthTimeRecUserId = ReadI32(fs);
        FWidthTimeRecName = ReadI32(fs);
        FWidthTimeRecGroup = ReadI32(fs);
        FWidthTimeRecEnter = ReadI32(fs);
        FWidthTimeRecExit = ReadI32(fs);
        FWidthTimeRecMail1 = ReadI32(fs);
        FWidthTimeRecMail2 = ReadI32(fs);
        FWidthTimeRecNote = ReadI32(fs);
        FWidthUserUserId = ReadI32(fs);
        FWidthUserName = ReadI32(fs);
        FWidthUserGroup = ReadI32(fs);
        FWidthUserCardId = ReadI32(fs);
        FWidthUserMail1 = ReadI32(fs);
        FWidthUserMail2 = ReadI32(fs);
        return true;
    };
    // A section that is not read whole is damage: what it held is no stored password to keep,
    // and the texts read so far are enciphered anew, as any text set in this run.
    const auto forgetRead = [this] {
        FAdminPasswordRead = TReadPassword();
        FSmtpPasswordRead = TReadPassword();
        FPop3PasswordRead = TReadPassword();
    };
    try {
        if (!readSection()) {
            forgetRead();
            return false;
        }
    } catch (...) {
        qCWarning(lcTallyport).noquote() << QStringLiteral("settings section not read: ") + ExceptionText();
        forgetRead();
        return false;
    }
    struct Field
    {
        const char* name;
        const TReadPassword& password;
    };
    const Field fields[] = {
        {"administrator", FAdminPasswordRead}, {"SMTP", FSmtpPasswordRead}, {"POP3", FPop3PasswordRead}};
    int stored = 0;
    int failed = 0;
    for (const Field& f : fields) {
        if (f.password.cipher.isEmpty())
            continue; // no cipher text: an empty password, which tells nothing of the key
        ++stored;
        if (!f.password.deciphered)
            ++failed;
    }
    if (failed == 0)
        return true;
    if (failed == stored) {
        qCWarning(lcTallyport).noquote()
            << QStringLiteral("settings section: no stored password deciphers under the installation's "
                              "cipher key (%1 stored)")
                   .arg(stored);
        throw ECipherKeyMismatch(stored == 1 ? ECipherKeyMismatch::Cause::OtherKeyOrDamage
                                             : ECipherKeyMismatch::Cause::OtherKey);
    }
    // Another password deciphers, so the key is right. This field is damaged, or the file was
    // written under another CipherIV: that deciphers the first block wrong, and a password of one
    // block then fails its padding check like a damaged one. Either way it reads as empty and
    // keeps its bytes until it is set to another text.
    for (const Field& f : fields)
        if (!f.password.deciphered)
            qCWarning(lcTallyport).noquote()
                << QStringLiteral("settings section: the stored %1 password does not decipher (damaged, or "
                                  "another CipherIV); its bytes are kept")
                       .arg(QLatin1String(f.name));
    return true;
}
