#include "core/play.h"

#include "core/launcher.h"

namespace vdh {

// Placeholder until Play lands.
std::string play(Launcher&) {
  return "Ainda não disponível.";
}
void sortearTela(Launcher&) {}

}  // namespace vdh
