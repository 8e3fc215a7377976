#pragma once

#include "records/ThGroupInfo.h"
#include "records/ThGroupInfoManager.h"
#include "records/ThTimeRecorder.h"
#include "records/ThUserInfo.h"
#include "records/ThUserInfoManager.h"

#include <QString>
#include <memory>

// The school the test programs that are killed half-way fill their registers with: twelve
// classes ("1年1組" … "4年3組") and users "S00000" … with a card and a parent's address each;
// every thirteenth user is in no class.
inline QString SampleUserID(int i)
{
    return QStringLiteral("S%1").arg(i, 5, 10, QLatin1Char('0'));
}

inline void AddSampleGroupsAndUsers(TThTimeRecorder& rec, int users)
{
    for (int g = 1; g <= 12; ++g) {
        auto group = std::make_unique<TThGroupInfo>();
        group->SetGroupID(g);
        group->SetGroupName(QStringLiteral("%1年%2組").arg((g + 2) / 3).arg((g - 1) % 3 + 1));
        rec.ThGroupInfoManager()->Add(std::move(group));
    }
    for (int i = 0; i < users; ++i) {
        auto user = std::make_unique<TThUserInfo>();
        user->SetUserID(SampleUserID(i));
        user->SetUserName(QStringLiteral("利用者\u3000%1").arg(i));
        user->SetGroupID(i % 13);
        user->SetCardID(QStringLiteral("0101%1").arg(i, 12, 16, QLatin1Char('0')).toUpper());
        user->SetMail_1(QStringLiteral("parent%1@example.jp").arg(i));
        rec.ThUserInfoManager()->Add(std::move(user));
    }
}
