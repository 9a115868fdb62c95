#pragma once
// Client language packs: the chosen language, the packs on disk, and applying one.

#include <set>
#include <string>
#include <vector>

#include "base/error.h"

namespace vdh {

struct Launcher;

// The client languages, in the order every pass over them follows.
inline constexpr const char* kIdiomas[] = {"pt", "en"};

std::string idioma(Launcher& l);
std::string setIdioma(Launcher& l, const std::string& code);
bool idiomasDisponiveis(Launcher& l);
std::string pastaIdioma(const Launcher& l, const std::string& code);
Error aplicarIdioma(Launcher& l, const std::string& code);

bool temArquivo(const std::string& folder);

}  // namespace vdh
