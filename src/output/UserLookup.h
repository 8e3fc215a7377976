#pragma once

#include <QHash>
#include <QString>

class TThUserInfo;
class TThUserInfoManager;

// The users of a list by their ID, built once per search, sort or export instead of one scan
// of the user list per record. The first user with an ID wins, as with the list's own lookup.
// The pointers stay valid while the list is neither changed nor freed (hold its lock).
class TUserLookup
{
public:
    explicit TUserLookup(const TThUserInfoManager& users);

    // Null when no user has that ID.
    const TThUserInfo* Find(const QString& userID) const { return FUsers.value(userID, nullptr); }

private:
    QHash<QString, const TThUserInfo*> FUsers;
};
