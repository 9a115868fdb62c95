#pragma once
// The install flow: folder rules, the install button, pause, and the install task.

#include <string>

#include "core/cancel.h"
#include "core/error.h"
#include "platform/platform.h"

namespace vdh {

struct Launcher;

struct PastaValidada {
  std::string folder;   // cleaned, when accepted
  std::string message;  // non-empty when refused
};
PastaValidada validarPasta(const Launcher& l, const std::string& typed);

std::string instalarBotao(Launcher& l, const std::string& typed);
void cancelarInstalacao(Launcher& l);
Error instalar(Launcher& l, const CancelPtr& ctx, const std::string& folder);

// The folder picker behind "Alterar…": answers later with onFolder.
void escolherPasta(Launcher& l);
// Joins "Q4 Vord Helm" unless the chosen folder already bears that name.
std::string pastaDoPicker(const std::string& chosen, PathStyle style);

}  // namespace vdh
