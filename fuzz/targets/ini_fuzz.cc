// launcher.ini: any bytes give some settings, never a crash, and the folder
// settings kept obey the path rules.

#include <cstdlib>

#include "base/files.h"
#include "base/path_rules.h"
#include "formats/launcher_ini.h"
#include "scratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vdh;
  static const std::string file = fuzz::scratchFile("launcher.ini");
  if (writeFileDirect(file, fuzz::bytes(data, size)).failed()) return 0;
  Settings defaults;
  defaults.server = "https://padrao.example";
  const Settings s = readLauncherIni(file, defaults);
  for (const std::string* rel : {&s.sysDir, &s.telasPasta, &s.telasArquivo}) {
    if (!safeRel(*rel)) std::abort();
  }
  if (s.server.empty()) std::abort();
  return 0;
}
