#include "core/install.h"

#include "core/launcher.h"

namespace vdh {

// Placeholder until the install flow lands.
std::string instalarBotao(Launcher&, const std::string&) {
  return "Ainda não disponível.";
}
void cancelarInstalacao(Launcher&) {}
void escolherPasta(Launcher&) {}

}  // namespace vdh
