/*
 * Keeps the registered TStationLink in a function-local static that SetStationLink overwrites.
 */
#include "widgets/StationLink.h"

namespace {

TStationLink& Link()
{
    static TStationLink link;
    return link;
}

} // namespace

const TStationLink& StationLink()
{
    return Link();
}

void SetStationLink(TStationLink link)
{
    Link() = std::move(link);
}
