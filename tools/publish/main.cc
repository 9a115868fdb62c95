// vordhelm-publish: turns a client folder and a launcher build into the tree
// that a community's web server serves to the launcher.

#include <cstdio>
#include <string>
#include <vector>

#include "publish/options.h"
#include "publish/publisher.h"
#include "publish/release_key.h"
#include "publish/remembered_options.h"
#include "publish/tree_check.h"

namespace {

// Exit codes follow the same scheme as main: 2 for a command line that cannot be used, 1 for a
// failure while working, 0 for success.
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

// `vordhelm-publish check TREE [--pub release.pub]...`: 0 when a player would
// meet no fault in the tree, 1 when one would.
int check(const std::vector<std::string>& args) {
  using namespace vdh::publish;
  CheckOptions o;
  for (size_t i = 0; i < args.size(); ++i) {
    // The extra increment consumes the key file's name, so `check site --pub a.pub --pub b.pub`
    // gives the tree "site" and two key files.
    if (args[i] == "--pub" && i + 1 < args.size()) {
      o.keyFiles.push_back(args[++i]);
    } else if (o.tree.empty() && args[i].rfind("--", 0) != 0) {
      o.tree = args[i];
    } else {
      // An emptied tree leads to the usage message below. A second tree, an unknown option and a
      // --pub without a value all end here, even if a tree was already read.
      o.tree.clear();
      break;
    }
  }
  if (o.tree.empty()) {
    std::fprintf(stderr, "Uso: vordhelm-publish check PASTA|URL [--pub release.pub]\n");
    return 2;
  }
  const CheckReport r = checkTree(o);
  for (const auto& f : r.faults) std::printf("  %s\n", f.c_str());
  // Printed whether or not there are faults; the exit code depends on the faults alone.
  if (!r.signature.empty()) std::printf("Manifesto: %s.\n", r.signature.c_str());
  if (r.faults.empty()) {
    std::printf("Árvore conferida: %d arquivos, nenhum problema.\n", r.checked);
    return 0;
  }
  std::printf("Árvore conferida: %d arquivos, %zu problema(s).\n", r.checked, r.faults.size());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vdh::publish;
  std::vector<std::string> args(argv + 1, argv + argc);
  // Subcommands are recognised only as the first argument, which is cut off so that their parsers
  // see just their own options.
  if (!args.empty() && args[0] == "keygen") return keygen({args.begin() + 1, args.end()});
  if (!args.empty() && args[0] == "check") return check({args.begin() + 1, args.end()});
  auto typed = readOptions(args);
  if (!typed.ok()) {
    std::fprintf(stderr, "%s\n", typed.error.text.c_str());
    return 2;
  }
  // The remembered options are found through the output folder, so --out has to be typed: it is
  // read before the merge, and without it nothing is loaded.
  const std::string out = givenValue(typed.value, "--out");
  const std::string remembered = out.empty() ? "" : rememberedPathFor(out);
  const GivenOptions given =
      withRemembered(typed.value, remembered.empty() ? GivenOptions{} : loadRemembered(remembered));
  // Required options are checked only now, after the merge, so a --client remembered from an
  // earlier publish satisfies the check.
  auto opts = toOptions(given);
  if (!opts.ok()) {
    std::fprintf(stderr, "%s\n", opts.error.text.c_str());
    return 2;
  }
  Report report;
  if (auto e = publish(opts.value, report); e.failed()) {
    std::fprintf(stderr, "vordhelm-publish: %s\n", e.text.c_str());
    return 1;
  }
  // Leaves before the options are saved, so a trial run does not alter what the next publish
  // remembers.
  if (opts.value.dryRun) {
    std::printf("%s", describeChanges(report.changes).c_str());
    return 0;
  }
  // The tree is already published here, so a failure only warns and the exit code stays 0. Saving
  // last also keeps the options of a failed publish from being remembered.
  if (auto e = saveRemembered(remembered, toRemember(given)); e.failed()) {
    std::fprintf(stderr, "vordhelm-publish: as opções não foram lembradas: %s\n", e.text.c_str());
  }
  std::printf("Publicado: %d arquivos, %d com hash calculado, %d gravados, %d removidos%s.\n",
              report.files, report.hashed, report.written, report.removed,
              report.packageBuilt ? ", pacote novo" : "");
  // Zero means unsigned, in line with manifestJson, which writes a version only when it is above
  // zero.
  if (report.signedVersion > 0) {
    std::printf("Manifesto assinado: versão %lld, vale até %s.\n", report.signedVersion,
                report.expiresText.c_str());
  } else {
    std::printf(
        "Árvore sem assinatura: launchers compilados com uma chave vão recusá-la (use --key).\n");
  }
  return 0;
}
