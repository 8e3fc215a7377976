#pragma once

#include <QString>
#include <memory>

// One user of the register.
class TThUserInfo
{
public:
    std::unique_ptr<TThUserInfo> Clone() const { return std::make_unique<TThUserInfo>(*this); }

    const QString& UserID() const { return FUserID; }
    void SetUserID(const QString& v) { FUserID = v; }
    const QString& UserName() const { return FUserName; }
    void SetUserName(const QString& v) { FUserName = v; }
    int GroupID() const { return FGroupID; }
    void SetGroupID(int v) { FGroupID = v; }
    const QString& CardID() const { return FCardID; }
    void SetCardID(const QString& v) { FCardID = v; }
    // Kept empty by the whole program; the data file's slot for it is always written empty.
    const QString& Password() const { return FPassword; }
    void SetPassword(const QString& v) { FPassword = v; }
    const QString& Mail_1() const { return FMail_1; }
    void SetMail_1(const QString& v) { FMail_1 = v; }
    const QString& Mail_2() const { return FMail_2; }
    void SetMail_2(const QString& v) { FMail_2 = v; }

private:
    QString FUserID;
    QString FUserName;
    int FGroupID = 0;
    QString FCardID;
    QString FPassword;
    QString FMail_1;
    QString FMail_2;
};

// Whether a notice to the user has anywhere to go: either of the two addresses is set.
inline bool HasAddress(const TThUserInfo& user)
{
    return !user.Mail_1().isEmpty() || !user.Mail_2().isEmpty();
}
