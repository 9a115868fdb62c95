#pragma once
// The install flow: folder rules, the install button, pause, and the install task.

#include <string>

#include "base/cancel.h"
#include "base/error.h"
#include "launcher/client/install_folder_rules.h"

namespace vdh {

struct Launcher;

CheckedFolder validarPasta(const Launcher& l, const std::string& typed);

std::string instalarBotao(Launcher& l, const std::string& typed);
void cancelarInstalacao(Launcher& l);
Error instalar(Launcher& l, const CancelPtr& ctx, const std::string& folder);

// The folder picker behind "Alterar…": answers later with onFolder.
void escolherPasta(Launcher& l);

}  // namespace vdh
