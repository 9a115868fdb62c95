#pragma once
// The install flow: folder rules, the install button, pause, and the install task.

#include <string>

#include "base/cancel.h"
#include "base/error.h"
#include "formats/launcher_ini.h"
#include "launcher/client/install_folder_rules.h"
#include "launcher/install/install_context.h"
#include "launcher/session/page.h"
#include "launcher/session/work_gate.h"
#include "ports/platform.h"

namespace vdh {

CheckedFolder validarPasta(const Platform& p, const Settings& s, const std::string& typed);

std::string instalarBotao(const InstallContext& l, const std::string& typed);
void cancelarInstalacao(WorkGate& work);
Error instalar(const InstallContext& l, const CancelPtr& ctx, const std::string& folder);

// The folder picker behind "Alterar…": answers later with onFolder.
void escolherPasta(const Platform& p, const Page& page);

}  // namespace vdh
