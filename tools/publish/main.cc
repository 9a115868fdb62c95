// vordhelm-publish: turns a client folder and a launcher build into the tree
// that a community's web server serves to the launcher.

#include <cstdio>
#include <string>
#include <vector>

#include "publish/options.h"
#include "publish/publisher.h"
#include "publish/release_key.h"

namespace {

int keygen(const std::vector<std::string>& args) {
  using namespace vdh::publish;
  auto opts = parseKeygenOptions(args);
  if (!opts.ok()) {
    std::fprintf(stderr, "%s\n", opts.error.text.c_str());
    return 2;
  }
  std::string publicLine;
  if (auto e = makeKeyPair(opts.value.out, publicLine); e.failed()) {
    std::fprintf(stderr, "vordhelm-publish: %s\n", e.text.c_str());
    return 1;
  }
  std::printf(
      "Chave criada em %s:\n"
      "  release.key  chave privada: guarde fora do servidor e não a compartilhe\n"
      "  release.pub  chave pública, para compilar o launcher (-DVDH_TRUSTED_KEYS=...):\n%s\n",
      opts.value.out.c_str(), publicLine.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vdh::publish;
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && args[0] == "keygen") return keygen({args.begin() + 1, args.end()});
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
  if (report.signedVersion > 0) {
    std::printf("Manifesto assinado: versão %lld, vale até %s.\n", report.signedVersion,
                report.expiresText.c_str());
  } else {
    std::printf(
        "Árvore sem assinatura: launchers compilados com uma chave vão recusá-la (use --key).\n");
  }
  return 0;
}
