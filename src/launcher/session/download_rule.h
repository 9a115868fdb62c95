#pragma once
// What every download attempt is held to (base/trickle_watch.h) and the share
// of the player's bandwidth cap it can count on.

#include <chrono>
#include <cstdint>

#include "base/trickle_watch.h"

namespace vdh {

struct Settings;
struct Timings;

// An attempt that averages less than this over Timings' floor window is
// ended: a server that trickles just enough for the stall rule would
// otherwise hold a download for days.
constexpr uint64_t kFloorBytesPerSecond = 4 * 1024;

// launcher.ini's limite_kbps in bytes per second, 0 for no cap.
int64_t capBytesPerSecond(const Settings& s);
// launcher.ini's downloads_simultaneos, within what the update run allows.
int downloadsAtOnce(const Settings& s);

// The stall time given and the floor for one of `sharing` downloads under way
// together. Under a cap the floor is at most half of each one's share, so that
// a download the player's own cap slows is never taken for a trickle.
TrickleRule downloadRule(const Settings& s, const Timings& t, std::chrono::milliseconds stallTime,
                         int sharing);

}  // namespace vdh
