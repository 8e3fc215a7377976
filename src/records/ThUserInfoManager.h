#pragma once

#include "records/OwningList.h"
#include "records/Stream.h"
#include "records/ThUserInfo.h"

class TThUserInfoManager : public TOwningList<TThUserInfo>
{
public:
    bool ExistsUserID(const QString& userID) const;
    bool ExistsCardID(const QString& cardID) const;
    bool IsUsedGroupID(int groupID) const;
    // Copies of the first matching user, owned by the caller; null when none matches.
    std::unique_ptr<TThUserInfo> GetUserInfoObjectFromUserID(const QString& userID) const;
    std::unique_ptr<TThUserInfo> GetUserInfoObjectFromCardID(const QString& cardID) const;
    std::unique_ptr<TThUserInfoManager> Clone() const;

    // The users section of the data file; false instead of an exception when anything fails.
    bool SaveToStream(TStream& fs) const;
    bool LoadFromStream(TStream& fs);
};
