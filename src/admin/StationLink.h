#pragma once

#include <functional>

// What the administrator dialogs need of the station window, which lives in a layer above
// them: whether a card reader was found at start-up, and the station's two sounds. The station
// registers these when it creates the windows; tests register their own.
namespace StationLink {

struct TStationLink
{
    // The station's flag that a card reader is usable (its FInstalledFelicaPort).
    std::function<bool()> InstalledFelicaPort;
    // Plays the station's success (true) or failure (false) sound.
    std::function<void(bool success)> PlayStampSound;
};

// Installs the link; returns the one installed before.
TStationLink SetStationLink(TStationLink link);

// False while no station is registered.
bool InstalledFelicaPort();
// Nothing happens while no station is registered.
void PlayStampSound(bool success);

} // namespace StationLink
