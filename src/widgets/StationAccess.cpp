/*
 * Keeps the single registered TStationAccess in a function-local static; SetStationAccess swaps it
 * and returns the previous one.
 */
#include "widgets/StationAccess.h"

#include <utility>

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

TStationAccess SetStationAccess(TStationAccess access)
{
    return std::exchange(Access(), std::move(access));
}
