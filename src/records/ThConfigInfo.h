#pragma once

#include "records/Enums.h"
#include "records/Stream.h"

#include <QString>

// Every setting of the register, stored as the settings section of the data file, plus the
// default notice subject and body read from the mail template at start-up (not stored).
class TThConfigInfo
{
public:
    TThConfigInfo(const QString& defaultMailSubject, const QString& defaultMailContent);

    // Every stored setting back to its default; the templates take the kept defaults.
    void Clear();
    // Switches the administrator lock off and forgets the password.
    void ResetAdminPassword();
    // Whether typed opens the administrator window. A stored password that did not decipher
    // (a damaged field) reads as empty but opens it for nothing typed until a new one is set.
    bool AdminPasswordMatches(const QString& typed) const;

    // The settings section; false instead of an exception when anything fails. Saving empties
    // the administrator password first when the lock is off. A password not set to another
    // text in this run is written back as the bytes it was read from, never enciphered again:
    // a file read under another IV, or with one damaged password field, keeps its passwords
    // whole for when install.ini is put right or the field is set anew.
    bool SaveToStream(TStream& fs);
    // One exception to that: a section read whole none of whose stored passwords (fields
    // holding cipher text) decipher under the installation's key throws ECipherKeyMismatch
    // (CryptUtils.h). When some do, the key is right: each one that does not is traced (it is
    // damaged, or the file was written under another IV) and reads as empty.
    bool LoadFromStream(TStream& fs);

    // The format version from which the column widths are stored.
    static constexpr int WidthsVersion = 113;

    bool UseAdminPasswordFlg() const { return FUseAdminPasswordFlg; }
    void SetUseAdminPasswordFlg(bool v) { FUseAdminPasswordFlg = v; }
    const QString& AdminPassword() const { return FAdminPassword; }
    // A password set to another text forgets the bytes it was read from; the same text again
    // (as the administrator pages set every field they save) changes nothing.
    void SetAdminPassword(const QString& v) { SetPassword(FAdminPassword, FAdminPasswordRead, v); }
    bool UseLogoFlg() const { return FUseLogoFlg; }
    void SetUseLogoFlg(bool v) { FUseLogoFlg = v; }
    bool UseAppBGColorFlg() const { return FUseAppBGColorFlg; }
    void SetUseAppBGColorFlg(bool v) { FUseAppBGColorFlg = v; }
    int AppBGColor() const { return FAppBGColor; }
    void SetAppBGColor(int v) { FAppBGColor = v; }
    bool UseAutoInputEtcData() const { return FUseAutoInputEtcData; }
    void SetUseAutoInputEtcData(bool v) { FUseAutoInputEtcData = v; }
    thCsvTimeFormat CsvTimeFormat() const { return FCsvTimeFormat; }
    void SetCsvTimeFormat(thCsvTimeFormat v) { FCsvTimeFormat = v; }
    bool UseRoundWorkTimeFlg() const { return FUseRoundWorkTimeFlg; }
    void SetUseRoundWorkTimeFlg(bool v) { FUseRoundWorkTimeFlg = v; }
    thWorkTimeRoundTiming WorkTimeRoundTiming() const { return FWorkTimeRoundTiming; }
    void SetWorkTimeRoundTiming(thWorkTimeRoundTiming v) { FWorkTimeRoundTiming = v; }
    int WorkTimeRoundUnitMinutes() const { return FWorkTimeRoundUnitMinutes; }
    void SetWorkTimeRoundUnitMinutes(int v) { FWorkTimeRoundUnitMinutes = v; }
    thWorkTimeFractionProcess WorkTimeFractionProcess() const { return FWorkTimeFractionProcess; }
    void SetWorkTimeFractionProcess(thWorkTimeFractionProcess v) { FWorkTimeFractionProcess = v; }
    thWorkTimeClosingDay WorkTimeClosingDay() const { return FWorkTimeClosingDay; }
    void SetWorkTimeClosingDay(thWorkTimeClosingDay v) { FWorkTimeClosingDay = v; }
    bool UseSendMailFlg() const { return FUseSendMailFlg; }
    void SetUseSendMailFlg(bool v) { FUseSendMailFlg = v; }
    const QString& SmtpServer() const { return FSmtpServer; }
    void SetSmtpServer(const QString& v) { FSmtpServer = v; }
    int SmtpPortNo() const { return FSmtpPortNo; }
    void SetSmtpPortNo(int v) { FSmtpPortNo = v; }
    const QString& SmtpSenderMailAddress() const { return FSmtpSenderMailAddress; }
    void SetSmtpSenderMailAddress(const QString& v) { FSmtpSenderMailAddress = v; }
    const QString& SmtpSenderName() const { return FSmtpSenderName; }
    void SetSmtpSenderName(const QString& v) { FSmtpSenderName = v; }
    bool SmtpUseSSLFlg() const { return FSmtpUseSSLFlg; }
    void SetSmtpUseSSLFlg(bool v) { FSmtpUseSSLFlg = v; }
    bool UseSMTPAuthFlg() const { return FUseSMTPAuthFlg; }
    void SetUseSMTPAuthFlg(bool v) { FUseSMTPAuthFlg = v; }
    const QString& SmtpAccount() const { return FSmtpAccount; }
    void SetSmtpAccount(const QString& v) { FSmtpAccount = v; }
    const QString& SmtpPassword() const { return FSmtpPassword; }
    void SetSmtpPassword(const QString& v) { SetPassword(FSmtpPassword, FSmtpPasswordRead, v); }
    bool UsePopBeforeSmtpFlg() const { return FUsePopBeforeSmtpFlg; }
    void SetUsePopBeforeSmtpFlg(bool v) { FUsePopBeforeSmtpFlg = v; }
    const QString& Pop3Server() const { return FPop3Server; }
    void SetPop3Server(const QString& v) { FPop3Server = v; }
    int Pop3PortNo() const { return FPop3PortNo; }
    void SetPop3PortNo(int v) { FPop3PortNo = v; }
    bool Pop3UseSslFlg() const { return FPop3UseSslFlg; }
    void SetPop3UseSslFlg(bool v) { FPop3UseSslFlg = v; }
    const QString& Pop3Account() const { return FPop3Account; }
    void SetPop3Account(const QString& v) { FPop3Account = v; }
    const QString& Pop3Password() const { return FPop3Password; }
    void SetPop3Password(const QString& v) { SetPassword(FPop3Password, FPop3PasswordRead, v); }
    const QString& MailSubject() const { return FMailSubject; }
    void SetMailSubject(const QString& v) { FMailSubject = v; }
    const QString& MailContent() const { return FMailContent; }
    void SetMailContent(const QString& v) { FMailContent = v; }
    bool SendRetryMailFlg() const { return FSendRetryMailFlg; }
    void SetSendRetryMailFlg(bool v) { FSendRetryMailFlg = v; }
    int SendRetryLimitCount() const { return FSendRetryLimitCount; }
    void SetSendRetryLimitCount(int v) { FSendRetryLimitCount = v; }
    int WidthTimeRecUserId() const { return FWidthTimeRecUserId; }
    void SetWidthTimeRecUserId(int v) { FWidthTimeRecUserId = v; }
    int WidthTimeRecName() const { return FWidthTimeRecName; }
    void SetWidthTimeRecName(int v) { FWidthTimeRecName = v; }
    int WidthTimeRecGroup() const { return FWidthTimeRecGroup; }
    void SetWidthTimeRecGroup(int v) { FWidthTimeRecGroup = v; }
    int WidthTimeRecEnter() const { return FWidthTimeRecEnter; }
    void SetWidthTimeRecEnter(int v) { FWidthTimeRecEnter = v; }
    int WidthTimeRecExit() const { return FWidthTimeRecExit; }
    void SetWidthTimeRecExit(int v) { FWidthTimeRecExit = v; }
    int WidthTimeRecMail1() const { return FWidthTimeRecMail1; }
    void SetWidthTimeRecMail1(int v) { FWidthTimeRecMail1 = v; }
    int WidthTimeRecMail2() const { return FWidthTimeRecMail2; }
    void SetWidthTimeRecMail2(int v) { FWidthTimeRecMail2 = v; }
    int WidthTimeRecNote() const { return FWidthTimeRecNote; }
    void SetWidthTimeRecNote(int v) { FWidthTimeRecNote = v; }
    int WidthUserUserId() const { return FWidthUserUserId; }
    void SetWidthUserUserId(int v) { FWidthUserUserId = v; }
    int WidthUserName() const { return FWidthUserName; }
    void SetWidthUserName(int v) { FWidthUserName = v; }
    int WidthUserGroup() const { return FWidthUserGroup; }
    void SetWidthUserGroup(int v) { FWidthUserGroup = v; }
    int WidthUserCardId() const { return FWidthUserCardId; }
    void SetWidthUserCardId(int v) { FWidthUserCardId = v; }
    int WidthUserMail1() const { return FWidthUserMail1; }
    void SetWidthUserMail1(int v) { FWidthUserMail1 = v; }
    int WidthUserMail2() const { return FWidthUserMail2; }
    void SetWidthUserMail2(int v) { FWidthUserMail2 = v; }
    const QString& DefaultMailSubject() const { return FDefaultMailSubject; }
    const QString& DefaultMailContent() const { return FDefaultMailContent; }

private:
    // A password field as it was read: its cipher bytes, the text they gave, and whether they
    // deciphered at all. Not from the file (cleared, reset, or the password set to another
    // text since): the password is enciphered on saving.
    struct TReadPassword
    {
        QByteArray cipher;
        QString text;
        bool fromFile = false;
        bool deciphered = false;
    };
    static QString ReadPassword(TStream& fs, TReadPassword& stored);
    static void WritePassword(TStream& fs, const QString& text, const TReadPassword& stored);
    static void SetPassword(QString& field, TReadPassword& stored, const QString& text);

    TReadPassword FAdminPasswordRead;
    TReadPassword FSmtpPasswordRead;
    TReadPassword FPop3PasswordRead;
    bool FUseAdminPasswordFlg = false;
    QString FAdminPassword;
    bool FUseLogoFlg = false;
    bool FUseAppBGColorFlg = false;
    int FAppBGColor = 0;
    bool FUseAutoInputEtcData = true;
    thCsvTimeFormat FCsvTimeFormat = tf60;
    bool FUseRoundWorkTimeFlg = false;
    thWorkTimeRoundTiming FWorkTimeRoundTiming = rtDay;
    int FWorkTimeRoundUnitMinutes = 15;
    thWorkTimeFractionProcess FWorkTimeFractionProcess = fpTrunc;
    thWorkTimeClosingDay FWorkTimeClosingDay = cd_EndOfMonth;
    bool FUseSendMailFlg = false;
    QString FSmtpServer;
    int FSmtpPortNo = 25;
    QString FSmtpSenderMailAddress;
    QString FSmtpSenderName;
    bool FSmtpUseSSLFlg = false;
    bool FUseSMTPAuthFlg = false;
    QString FSmtpAccount;
    QString FSmtpPassword;
    bool FUsePopBeforeSmtpFlg = false;
    QString FPop3Server;
    int FPop3PortNo = 110;
    bool FPop3UseSslFlg = false;
    QString FPop3Account;
    QString FPop3Password;
    QString FMailSubject;
    QString FMailContent;
    QString FDefaultMailSubject;
    QString FDefaultMailContent;
    bool FSendRetryMailFlg = false;
    int FSendRetryLimitCount = 1;
    int FWidthTimeRecUserId = 180;
    int FWidthTimeRecName = 200;
    int FWidthTimeRecGroup = 200;
    int FWidthTimeRecEnter = 180;
    int FWidthTimeRecExit = 180;
    int FWidthTimeRecMail1 = 250;
    int FWidthTimeRecMail2 = 250;
    int FWidthTimeRecNote = 400;
    int FWidthUserUserId = 180;
    int FWidthUserName = 200;
    int FWidthUserGroup = 200;
    int FWidthUserCardId = 200;
    int FWidthUserMail1 = 200;
    int FWidthUserMail2 = 200;
};
