#pragma once

#include <QString>
#include <memory>

// One group; ID 0 is the built-in group every user belongs to until another is chosen.
class TThGroupInfo
{
public:
    std::unique_ptr<TThGroupInfo> Clone() const { return std::make_unique<TThGroupInfo>(*this); }

    int GroupID() const { return FGroupID; }
    void SetGroupID(int v) { FGroupID = v; }
    const QString& GroupName() const { return FGroupName; }
    void SetGroupName(const QString& v) { FGroupName = v; }

private:
    int FGroupID = -1;
    QString FGroupName;
};
