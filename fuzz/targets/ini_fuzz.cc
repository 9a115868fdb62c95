// launcher.ini: any bytes give some settings, never a crash, and the folder
// settings kept obey the path rules.

#include <cstdlib>

#include "base/path_rules.h"
#include "launcher/install/launcher_copy.h"
#include "launcher/session/launcher.h"
#include "scratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vdh;
  static const std::string file = fuzz::scratchFile("launcher.ini");
  if (writeFileDirect(file, fuzz::bytes(data, size)).failed()) return 0;
  Platform platform;
  Launcher l(platform);
  readIni(l, file);
  for (const std::string* rel : {&l.sysDir, &l.telasPasta, &l.telasArquivo}) {
    if (!safeRel(*rel)) std::abort();
  }
  if (l.server.empty()) std::abort();
  return 0;
}
