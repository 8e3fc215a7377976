/*
 * Indexes users by ID in one pass; the contains check keeps the first of any duplicates.
 */
#include "output/UserLookup.h"

#include "records/ThUserInfoManager.h"

TUserLookup::TUserLookup(const TThUserInfoManager& users)
{
    FUsers.reserve(users.Count());
    for (const auto& user : users)
        if (!FUsers.contains(user->UserID()))
            FUsers.insert(user->UserID(), user.get());
}
