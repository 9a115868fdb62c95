// launcher.ini: any bytes give some settings, never a crash, and the folder
// settings kept obey the path rules.

#include <cstdlib>

#include "base/path_rules.h"
#include "formats/launcher_ini.h"
#include "scratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vdh;
  Settings defaults;
  defaults.server = "https://padrao.example";
  // From the bytes: the file reading around it is the same for every input,
  // and writing a file per input would cut the executions tenfold.
  const Settings s = decodeLauncherIni(std::string(fuzz::bytes(data, size)), defaults);
  for (const std::string* rel : {&s.sysDir, &s.telasPasta, &s.telasArquivo}) {
    if (!safeRel(*rel)) std::abort();
  }
  if (s.server.empty()) std::abort();
  return 0;
}
