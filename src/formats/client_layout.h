#pragma once
// The game client's layout as the launcher and the publisher know it: the two
// files of its system folder by which a folder is known as a client.

namespace vdh {

inline constexpr const char* kClientExecutable = "q4.exe";
inline constexpr const char* kClientSettingsFile = "vdh_client.ini";
// launcher.ini's and the publisher's default system folder, and the one the
// older layout beside the launcher always used.
inline constexpr const char* kDefaultSystemFolder = "system";

}  // namespace vdh
