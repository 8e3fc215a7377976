#pragma once

#include "records/OwningList.h"
#include "records/Stream.h"
#include "records/ThGroupInfo.h"

// The group list; it always holds the built-in group 0 "未設定", first.
class TThGroupInfoManager : public TOwningList<TThGroupInfo>
{
public:
    TThGroupInfoManager();

    // Frees every group and puts group 0 back.
    void Clear() override;
    QString GetGroupName(int groupID) const;
    // Names compare as the data file stores them ("〜組" is "～組"): two names it stores alike
    // are one name. A name the code page cannot hold names no group, not even the
    // "?組" the file would keep of "𠮷組". The last group of the name answers.
    int GetGroupID(const QString& groupName) const;
    int GetNewGroupID() const;
    bool ExistsGroupID(int groupID) const;
    bool ExistsGroupName(const QString& groupName) const;

    // The groups section of the data file (group 0 is never written); false instead of an exception.
    bool SaveToStream(TStream& fs) const;
    bool LoadFromStream(TStream& fs);

    static QString DefaultGroupName();
};
