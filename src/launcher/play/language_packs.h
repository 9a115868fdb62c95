#pragma once
// Client language packs: the chosen language, the packs on disk, and applying one.

#include <set>
#include <string>
#include <vector>

#include "base/error.h"
#include "formats/launcher_ini.h"
#include "launcher/play/play_context.h"
#include "launcher/session/launcher_data_store.h"

namespace vdh {

// The client languages, in the order every pass over them follows.
inline constexpr const char* kIdiomas[] = {"pt", "en"};

std::string idioma(const Dados& dados);
// Keeps the choice in launcher.json in the data folder `dataDir`.
std::string setIdioma(Dados& dados, const std::string& dataDir, const std::string& code);
bool idiomasDisponiveis(const Settings& s, const std::string& clientDir);
std::string pastaIdioma(const Settings& s, const std::string& clientDir, const std::string& code);
Error aplicarIdioma(const PlayContext& l, const std::string& code);

bool temArquivo(const std::string& folder);

}  // namespace vdh
