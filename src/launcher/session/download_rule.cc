/*
 * Turns the player's bandwidth and download settings into the limits a download runs under.
 */
#include "launcher/session/download_rule.h"

#include <algorithm>
#include <limits>

#include "formats/launcher_ini.h"
#include "launcher/session/timings.h"

namespace vdh {

namespace {

constexpr int kMostAtOnce = 16;

}  // namespace

int64_t capBytesPerSecond(const Settings& s) {
  // A cap past what a count of bytes holds is no cap.
  if (s.limiteKbps <= 0 || s.limiteKbps > std::numeric_limits<int64_t>::max() / 1024) return 0;
  // Cannot overflow, as the check above divided the maximum instead of multiplying the setting.
  return s.limiteKbps * 1024;
}

int downloadsAtOnce(const Settings& s) {
  return std::clamp(s.downloads, 1, kMostAtOnce);
}

TrickleRule downloadRule(const Settings& s, const Timings& t, std::chrono::milliseconds stallTime,
                         int sharing) {
  uint64_t floor = kFloorBytesPerSecond;
  if (const int64_t cap = capBytesPerSecond(s); cap > 0) {
    // With a cap of 10240 bytes per second and 4 downloads, 10240 / 8 gives a floor of 1280
    // instead of 4096. The 1s keep the divisor and the floor above zero.
    const auto halfShare = static_cast<uint64_t>(cap / (2 * std::max(sharing, 1)));
    floor = std::min(floor, std::max<uint64_t>(halfShare, 1));
  }
  return {stallTime, t.downloadFloorWindow, floor};
}

}  // namespace vdh
