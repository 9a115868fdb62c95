// launcher.json: whatever the file holds, what is read survives being written
// and read again unchanged.

#include <cstdlib>

#include "formats/launcher_data.h"
#include "scratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vdh;
  LauncherData d = decodeDados(std::string(fuzz::bytes(data, size)));
  LauncherData again = decodeDados(encodeDados(d));
  if (again.Idioma != d.Idioma || again.PastaClient != d.PastaClient) std::abort();
  return 0;
}
