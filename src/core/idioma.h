#pragma once
// Client language packs and the whole-file copy they share with the loading screens.

#include <set>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/manifest.h"

namespace vdh {

struct Launcher;

// The client languages, in the order every pass over them follows.
inline constexpr const char* kIdiomas[] = {"pt", "en"};

std::string idioma(Launcher& l);
std::string setIdioma(Launcher& l, const std::string& code);
bool idiomasDisponiveis(Launcher& l);
std::string pastaIdioma(const Launcher& l, const std::string& code);
Error aplicarIdioma(Launcher& l, const std::string& code);

// Pure target rules (used by the update run too).
std::string alvoIdioma(const std::string& sysDir, const std::string& packRelPath);
std::set<std::string> alvosIdioma(const Launcher& l, const std::vector<RemoteFile>& files);
bool ignorarNoManifesto(const std::string& rel, const std::set<std::string>& targets);

bool temArquivo(const std::string& folder);
Error copiarArquivo(const std::string& from, const std::string& to);

}  // namespace vdh
