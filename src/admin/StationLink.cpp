/*
 * Holds one process-wide station link and forwards calls to it, tolerating unset callbacks.
 */
#include "admin/StationLink.h"

#include <utility>

namespace StationLink {
namespace {

TStationLink& Link()
{
    static TStationLink link;
    return link;
}

} // namespace

TStationLink SetStationLink(TStationLink link)
{
    // Returns the old link so that a caller, such as a test, can put it back.
    return std::exchange(Link(), std::move(link));
}

bool InstalledFelicaPort()
{
    const auto& source = Link().InstalledFelicaPort;
    return source && source();
}

void PlayStampSound(bool success)
{
    if (const auto& play = Link().PlayStampSound)
        play(success);
}

} // namespace StationLink
