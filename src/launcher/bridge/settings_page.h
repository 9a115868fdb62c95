#pragma once
// The page's settings panel: the bandwidth cap and the simultaneous downloads
// as launcher.ini holds them now, saved back into it, and the game's folder.

#include <string>

#include "base/json.h"

namespace vdh {

class Launcher;

// {"limiteKbps": KiB/s (0: none), "downloads": 1-16, "pasta": the client folder}.
Json settingsForPage(const Launcher& l);

// Writes both values into launcher.ini, keeping its other lines; "" or the
// player's message. They take effect on the next start.
std::string saveSettingsFromPage(const Launcher& l, const std::string& limiteKbps,
                                 const std::string& downloads);

// Opens the client folder in the system's file manager; "" or the player's message.
std::string openGameFolder(const Launcher& l);

}  // namespace vdh
