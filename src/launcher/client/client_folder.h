#pragma once
// Where the client is: whether a folder holds one, which folder the launcher
// uses, the older layout beside the executable, and the suggested install folder.

#include <string>

#include "formats/launcher_ini.h"
#include "launcher/session/launcher_data_store.h"
#include "ports/platform.h"

namespace vdh {

// True when `folder` still holds an install's resume record: an install that
// stopped before its end, which the player can continue into the same folder.
bool installUnfinished(const std::string& folder);
// `s` names the system folder the client's marker files are in.
bool temClient(const Settings& s, const std::string& folder);
// The client folder to use at start: launcher.ini's, the one beside the
// launcher (`exeDir`), the one last installed into, or none ("").
std::string resolvedClient(const Settings& s, const std::string& exeDir, const Dados& dados);
bool temClientAntigo(const Settings& s, const std::string& exeDir);
std::string pastaSugerida(const Settings& s, const Platform& p, const std::string& exeDir,
                          const Dados& dados);

}  // namespace vdh
