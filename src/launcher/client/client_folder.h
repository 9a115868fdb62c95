#pragma once
// Where the client is: whether a folder holds one, which folder the launcher
// uses, the older layout beside the executable, and the suggested install folder.

#include <string>

namespace vdh {

struct Launcher;

// True when `folder` still holds an install's resume record: an install that
// stopped before its end, which the player can continue into the same folder.
bool installUnfinished(const std::string& folder);
bool temClient(const Launcher& l, const std::string& folder);
bool clientOk(const Launcher& l);
void resolveClient(Launcher& l);
bool temClientAntigo(const Launcher& l);
std::string pastaSugerida(const Launcher& l);

}  // namespace vdh
