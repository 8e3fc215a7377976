#pragma once

// Guards for the seams of the administrator layer (see TestGuards.h for the rules they follow).

#include "admin/StationLink.h"

#include <utility>

// What the administrator dialogs see of the station (the reader flag, the two sounds): the
// test's own functions while it lives; the link found on creation is back when it goes.
class StationLinkGuard
{
public:
    explicit StationLinkGuard(StationLink::TStationLink link)
        : FOld(StationLink::SetStationLink(std::move(link)))
    {
    }
    ~StationLinkGuard() { StationLink::SetStationLink(std::move(FOld)); }
    StationLinkGuard(const StationLinkGuard&) = delete;
    StationLinkGuard& operator=(const StationLinkGuard&) = delete;

private:
    StationLink::TStationLink FOld;
};
