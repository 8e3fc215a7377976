#include "widgets/StationAccess.h"

namespace {

TStationAccess& Access()
{
    static TStationAccess access;
    return access;
}

} // namespace

const TStationAccess& StationAccess()
{
    return Access();
}

void SetStationAccess(TStationAccess access)
{
    Access() = std::move(access);
}
