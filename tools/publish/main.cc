// vordhelm-publish: turns a client folder and a launcher build into the tree
// that a community's web server serves to the launcher.

#include <cstdio>
#include <string>
#include <vector>

#include "publish/options.h"
#include "publish/publisher.h"

int main(int argc, char** argv) {
  using namespace vdh::publish;
  std::vector<std::string> args(argv + 1, argv + argc);
  auto opts = parseOptions(args);
  if (!opts.ok()) {
    std::fprintf(stderr, "%s\n", opts.error.text.c_str());
    return 2;
  }
  Report report;
  if (auto e = publish(opts.value, report); e.failed()) {
    std::fprintf(stderr, "vordhelm-publish: %s\n", e.text.c_str());
    return 1;
  }
  std::printf("Publicado: %d arquivos, %d com hash calculado, %d gravados, %d removidos%s.\n",
              report.files, report.hashed, report.written, report.removed,
              report.packageBuilt ? ", pacote novo" : "");
  return 0;
}
