/*
 * Finds users by ID, card or group with linear scans that stop at the first match, hands out deep
 * copies owned by the caller, and reads and writes the users section of the data file. The section
 * is a tag, a 32-bit count, then seven slots per user in fixed order: ID, name, group, card,
 * password, first and second mail address. Save and load catch every exception, trace it and
 * return false, so the recorder still runs the later sections.
 */
#include "records/ThUserInfoManager.h"

#include "records/DataFileIO.h"
#include "records/TallyportError.h"
#include "records/Trace.h"

using namespace DataFileIO;

bool TThUserInfoManager::ExistsUserID(const QString& userID) const
{
    for (const auto& u : FItems)
        if (u->UserID() == userID)
            return true;
    return false;
}

bool TThUserInfoManager::ExistsCardID(const QString& cardID) const
{
    for (const auto& u : FItems)
        if (u->CardID() == cardID)
            return true;
    return false;
}

bool TThUserInfoManager::IsUsedGroupID(int groupID) const
{
    for (const auto& u : FItems)
        if (u->GroupID() == groupID)
            return true;
    return false;
}

std::unique_ptr<TThUserInfo> TThUserInfoManager::GetUserInfoObjectFromUserID(const QString& userID) const
{
    for (const auto& u : FItems)
        if (u->UserID() == userID)
            return u->Clone();
    return nullptr;
}

std::unique_ptr<TThUserInfo> TThUserInfoManager::GetUserInfoObjectFromCardID(const QString& cardID) const
{
    for (const auto& u : FItems)
        if (u->CardID() == cardID)
            return u->Clone();
    return nullptr;
}

std::unique_ptr<TThUserInfoManager> TThUserInfoManager::Clone() const
{
    auto copy = std::make_unique<TThUserInfoManager>();
    // Sizes the copy's storage once, so a large register copies without repeated growth.
    copy->Reserve(FItems.size());
    for (const auto& u : FItems)
        copy->Add(u->Clone());
    return copy;
}

bool TThUserInfoManager::SaveToStream(TStream& fs) const
{
    try {
        WriteTag(fs);
        WriteI32(fs, Count());
        for (const auto& u : FItems) {
            WriteText(fs, u->UserID());
            WriteText(fs, u->UserName());
            WriteI32(fs, u->GroupID());
            WriteText(fs, u->CardID());
            // Password() is never saved; a zero 32-bit value fills its slot so the layout keeps
            // seven slots.
            WriteI32(fs, 0); // the password slot is always empty
            WriteText(fs, u->Mail_1());
            WriteText(fs, u->Mail_2());
        }
        return true;
    } catch (...) {
        qCWarning(lcTallyport).noquote() << QStringLiteral("users section not saved: ") + ExceptionText();
        return false;
    }
}

bool TThUserInfoManager::LoadFromStream(TStream& fs)
{
    try {
        ReadTag(fs);
        // A count of zero or less reads no users and still returns true.
        const std::int32_t count = ReadI32(fs);
        for (std::int32_t i = 0; i < count; ++i) {
            auto u = std::make_unique<TThUserInfo>();
            u->SetUserID(ReadText(fs));
            u->SetUserName(ReadText(fs));
            u->SetGroupID(ReadI32(fs));
            u->SetCardID(ReadText(fs));
            // Read only to keep the following slots aligned, so every loaded user has an empty
            // password.
            ReadStringFromStream(fs); // whatever a file holds here is discarded
            u->SetMail_1(ReadText(fs));
            u->SetMail_2(ReadText(fs));
            // Users already in the list stay, since loading appends; on a failure midway, the
            // users read so far are kept.
            Add(std::move(u));
        }
        return true;
    } catch (...) {
        qCWarning(lcTallyport).noquote() << QStringLiteral("users section not read: ") + ExceptionText();
        return false;
    }
}
