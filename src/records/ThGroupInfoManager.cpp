/*
 * Keeps the group list for the data file. The constructor and Clear always put back built-in group
 * 0, lookups scan every group in list order, and the stream methods move the user-made groups in
 * and out of the groups section. Name lookups compare code page 932 stored forms, so they agree
 * with what the file would keep. Loading appends to whatever the list already holds, which leaves
 * group 0 in front.
 */
#include "records/ThGroupInfoManager.h"

#include "records/CodePage932.h"
#include "records/DataFileIO.h"
#include "records/TallyportError.h"
#include "records/Trace.h"

using namespace DataFileIO;

TThGroupInfoManager::TThGroupInfoManager()
{
    // Qualified so the constructor runs this class's Clear, which puts group 0 in the list from
    // the start.
    TThGroupInfoManager::Clear();
}

QString TThGroupInfoManager::DefaultGroupName()
{
    return QStringLiteral("未設定");
}

void TThGroupInfoManager::Clear()
{
    ClearItems();
    auto g = std::make_unique<TThGroupInfo>();
    g->SetGroupID(0);
    g->SetGroupName(DefaultGroupName());
    Add(std::move(g));
}

QString TThGroupInfoManager::GetGroupName(int groupID) const
{
    // Scans every group, so the last one with the ID answers; an unknown ID gives an empty name.
    QString name;
    for (const auto& g : FItems)
        if (g->GroupID() == groupID)
            name = g->GroupName();
    return name;
}

int TThGroupInfoManager::GetGroupID(const QString& groupName) const
{
    if (!CodePage932::CanEncode(groupName))
        return -1;
    const QString stored = CodePage932::StoredForm(groupName);
    int id = -1;
    for (const auto& g : FItems)
        if (CodePage932::StoredForm(g->GroupName()) == stored)
            id = g->GroupID();
    return id;
}

int TThGroupInfoManager::GetNewGroupID() const
{
    // Gives the smallest free ID from 1 up: each hit bumps the candidate and restarts the scan, so
    // with IDs 0, 1, 2 and 4 the candidate goes 1, 2, 3 and 3 is returned.
    int candidate = 1;
    bool met = true;
    while (met) {
        met = false;
        for (const auto& g : FItems) {
            if (g->GroupID() == candidate) {
                ++candidate;
                met = true;
                break;
            }
        }
    }
    return candidate;
}

bool TThGroupInfoManager::ExistsGroupID(int groupID) const
{
    for (const auto& g : FItems)
        if (g->GroupID() == groupID)
            return true;
    return false;
}

bool TThGroupInfoManager::ExistsGroupName(const QString& groupName) const
{
    if (!CodePage932::CanEncode(groupName))
        return false;
    const QString stored = CodePage932::StoredForm(groupName);
    for (const auto& g : FItems)
        if (CodePage932::StoredForm(g->GroupName()) == stored)
            return true;
    return false;
}

bool TThGroupInfoManager::SaveToStream(TStream& fs) const
{
    try {
        WriteTag(fs);
        // The count is that of the groups actually written: a damaged file can bring in a
        // second group with ID 0, and a count of Count() - 1 would then tear the file.
        std::int32_t written = 0;
        for (const auto& g : FItems)
            if (g->GroupID() != 0)
                ++written;
        WriteI32(fs, written);
        for (const auto& g : FItems) {
            if (g->GroupID() == 0)
                continue;
            WriteI32(fs, g->GroupID());
            WriteText(fs, g->GroupName());
        }
        return true;
    } catch (...) {
        qCWarning(lcTallyport).noquote() << QStringLiteral("groups section not saved: ") + ExceptionText();
        return false;
    }
}

bool TThGroupInfoManager::LoadFromStream(TStream& fs)
{
    try {
        ReadTag(fs);
        // A count of zero or less reads no groups; groups read before a failure stay in the list,
        // and false is returned.
        const std::int32_t count = ReadI32(fs);
        for (std::int32_t i = 0; i < count; ++i) {
            auto g = std::make_unique<TThGroupInfo>();
            g->SetGroupID(ReadI32(fs));
            g->SetGroupName(ReadText(fs));
            Add(std::move(g));
        }
        return true;
    } catch (...) {
        qCWarning(lcTallyport).noquote() << QStringLiteral("groups section not read: ") + ExceptionText();
        return false;
    }
}
