#include "core/idioma.h"

#include "core/launcher.h"

namespace vdh {

// Placeholder until the language packs land.
std::string idioma(Launcher&) {
  return "pt";
}
std::string setIdioma(Launcher& l, const std::string&) {
  return idioma(l);
}

}  // namespace vdh
