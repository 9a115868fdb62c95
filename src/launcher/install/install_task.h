#pragma once
// The install flow: folder rules, the install button, pause, and the install task.

#include <functional>
#include <string>

#include "base/cancel.h"
#include "base/error.h"
#include "base/json.h"
#include "launcher/client/install_folder_rules.h"

namespace vdh {

struct Launcher;

CheckedFolder validarPasta(const Launcher& l, const std::string& typed);

// What the page shows of the launcher (the answer to vdhInit), sent with
// onInstalled so that the page shows the new client; the bridge knows it.
using PageState = std::function<Json()>;

std::string instalarBotao(Launcher& l, const std::string& typed, PageState pageState);
void cancelarInstalacao(Launcher& l);
Error instalar(Launcher& l, const CancelPtr& ctx, const std::string& folder,
               const PageState& pageState);

// The folder picker behind "Alterar…": answers later with onFolder.
void escolherPasta(Launcher& l);

}  // namespace vdh
