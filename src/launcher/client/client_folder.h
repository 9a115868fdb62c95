#pragma once
// Where the client is: whether a folder holds one, which folder the launcher
// uses, the older layout beside the executable, and the suggested install folder.

#include <string>

namespace vdh {

struct Launcher;

bool temClient(const Launcher& l, const std::string& folder);
bool clientOk(const Launcher& l);
void resolveClient(Launcher& l);
bool temClientAntigo(const Launcher& l);
std::string pastaSugerida(const Launcher& l);

}  // namespace vdh
