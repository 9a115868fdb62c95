/*
 * Turns command lines into checked Options in two steps. readOptions pairs names with values and
 * rejects unknown names, then toOptions runs each value through the setter table and checks the
 * combinations. Keeping the pairs in between lets main merge remembered options before anything is
 * converted or required, while parseOptions chains the two steps with no merge. The keygen command
 * has a small parser of its own.
 */
#include "publish/options.h"

#include <functional>
#include <map>
#include <set>

#include "formats/release_stamp.h"

namespace vdh::publish {

namespace {

// stoll stops at the first character it cannot use, so the count it reports must cover the whole
// text: "30d" reads 30 but uses 2 of 3 characters and is refused. Text with no number, or one out
// of range, throws and is refused too. Negative numbers pass here; parseCount is what excludes
// them and zero.
bool parseWhole(const std::string& v, long long& out) {
  try {
    size_t used = 0;
    out = std::stoll(v, &used);
    return used == v.size();
  } catch (...) {
    return false;
  }
}

bool parseCount(const std::string& v, long long& out) {
  return parseWhole(v, out) && out > 0;
}

// A signed manifest stays valid a year at most: a tree its publisher forgot
// stops being accepted, and the expiry is far from any overflow. The launcher
// reads a stamp's signing time under the same bound.
constexpr long long kMaxExpiresDays = kLongestValiditySeconds / 86400;

bool parseDays(const std::string& v, long long& out) {
  return parseCount(v, out) && out <= kMaxExpiresDays;
}

// The range shown here follows kMaxExpiresDays, but usage() spells its maximum out by hand, so a
// change of the bound has to reach both.
std::string invalidValue(const std::string& option, const std::string& value) {
  std::string text = "Valor inválido para " + option + ": " + value;
  if (option == "--expires") text += " (de 1 a " + std::to_string(kMaxExpiresDays) + " dias)";
  return text;
}

// Matching is exact, letter case included: "True" and an empty value are refused, and `out` then
// keeps what it had.
bool parseBool(const std::string& v, bool& out) {
  if (v == "true" || v == "1" || v == "sim" || v == "yes") {
    out = true;
  } else if (v == "false" || v == "0" || v == "nao" || v == "não" || v == "no") {
    out = false;
  } else {
    return false;
  }
  return true;
}

}  // namespace

std::string usage() {
  return "Uso: vordhelm-publish --client PASTA --out PASTA [opções]\n"
         "     vordhelm-publish keygen --out PASTA   (cria release.key e release.pub)\n"
         "  --client PASTA        pasta do client (com system/q4.exe e system/vdh_client.ini)\n"
         "  --out PASTA           árvore que o servidor web publica (api/, atualizacoes/, ...)\n"
         "  --launcher ARQUIVO    build do launcher publicada em launcher/\n"
         "  --launcher-name NOME  nome dela em launcher/ (padrão: o nome do arquivo)\n"
         "  --news ARQUIVO        notícias: um array JSON de {date, title, text}\n"
         "  --system PASTA        pasta de sistema do client (padrão: system)\n"
         "  --server-name NOME    nome do servidor em api/status e api/config\n"
         "  --discord URL         endereço do Discord (no manifesto e em api/config)\n"
         "  --package-name NOME   nome do pacote em download/ (padrão: Q4Vordhelm)\n"
         "  --url URL             baixar o pacote deste endereço absoluto\n"
         "  --pagina URL          página onde o jogador baixa o client no navegador\n"
         "  --status-login B, --status-game B, --status-online N   api/status fixo (demo)\n"
         "  --key ARQUIVO         assina o manifesto com esta release.key (fora da árvore!)\n"
         "  --expires DIAS        validade do manifesto assinado (padrão: 30, máximo: 366)\n"
         "  --version N           versão do manifesto assinado (padrão: a hora em segundos)\n"
         "  --no-progress         sem barra de progresso\n"
         "  --dry-run             mostra o que mudaria (arquivos e bytes) sem gravar nada\n"
         "  --unsigned            publica sem assinatura uma árvore que era assinada\n"
         "  --no-news             publica sem as notícias que a árvore tinha\n"
         "  --no-launcher         deixa de publicar a build do launcher\n"
         "Cada publicação lembra as suas opções ao lado da árvore: repetir só\n"
         "--client e --out (ou só --out) publica de novo com as mesmas.\n"
         "     vordhelm-publish check PASTA|URL [--pub release.pub]   confere uma árvore\n";
}

namespace {

// A flag must stand both here and in the setter table. Missing here, it would swallow the next
// argument as its value; missing there, toOptions would call it unknown.
const std::set<std::string> kFlags = {"--no-progress", "--dry-run", "--unsigned", "--no-news",
                                      "--no-launcher"};

using Setters = std::map<std::string, std::function<bool(const std::string&)>>;

// Every option the publisher knows, and what it sets; the flags (kFlags) take no value.
Setters setters(Options& o) {
  // Each setter returns whether the value was acceptable. In `o.client = v, true` the assignment
  // happens first and the result is true, so plain text is accepted as it is, while numbers and
  // booleans return their parser's verdict. The lambdas hold a reference to `o`, which must
  // outlive the map. --no-launcher changes no field; its entry just makes the name known to
  // toOptions.
  return {
      {"--client", [&](auto& v) { return o.client = v, true; }},
      {"--launcher", [&](auto& v) { return o.launcher = v, true; }},
      {"--launcher-name", [&](auto& v) { return o.launcherName = v, true; }},
      {"--news", [&](auto& v) { return o.news = v, true; }},
      {"--out", [&](auto& v) { return o.out = v, true; }},
      {"--system", [&](auto& v) { return o.sysDir = v, true; }},
      {"--server-name", [&](auto& v) { return o.serverName = v, true; }},
      {"--discord", [&](auto& v) { return o.discord = v, true; }},
      {"--package-name", [&](auto& v) { return o.packageName = v, true; }},
      {"--pagina", [&](auto& v) { return o.pagina = v, true; }},
      {"--url", [&](auto& v) { return o.url = v, true; }},
      {"--key", [&](auto& v) { return o.key = v, true; }},
      {"--expires", [&](auto& v) { return parseDays(v, o.expiresDays); }},
      {"--version", [&](auto& v) { return parseCount(v, o.version); }},
      {"--status-login",
       [&](auto& v) { return o.statusGiven = true, parseBool(v, o.statusLogin); }},
      {"--status-game", [&](auto& v) { return o.statusGiven = true, parseBool(v, o.statusGame); }},
      {"--status-online",
       [&](auto& v) { return o.statusGiven = true, parseWhole(v, o.statusOnline); }},
      {"--no-progress", [&](auto&) { return o.showProgress = false, true; }},
      {"--dry-run", [&](auto&) { return o.dryRun = true, true; }},
      {"--unsigned", [&](auto&) { return o.unsignedOnPurpose = true, true; }},
      {"--no-news", [&](auto&) { return o.noNewsOnPurpose = true, true; }},
      {"--no-launcher", [&](auto&) { return true; }},
  };
}

}  // namespace

// An option that was not given and one given an empty value both come back as "", which main
// treats alike for --out.
std::string givenValue(const GivenOptions& given, const std::string& name) {
  for (const auto& [n, v] : given) {
    if (n == name) return v;
  }
  return "";
}

Result<GivenOptions> readOptions(const std::vector<std::string>& args) {
  using R = Result<GivenOptions>;
  // Serves only to build the table, whose keys are consulted here; no setter runs, so values are
  // not judged yet.
  Options probe;
  const auto known = setters(probe);
  GivenOptions given;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Help travels as a failure carrying the usage text, so main prints it to stderr and exits
    // with 2.
    if (a == "--help" || a == "-h") return R::failure(Error::plain(usage()));
    // Tested before the table lookup because flags are in the table as well. In `--dry-run --out
    // x` the flag is stored with an empty value and --out is still read as an option.
    if (kFlags.count(a)) {
      given.emplace_back(a, "");
      continue;
    }
    if (!known.count(a))
      return R::failure(Error::plain("Opção desconhecida: " + a + "\n" + usage()));
    if (i + 1 >= args.size()) return R::failure(Error::plain("Falta o valor de " + a));
    // Only the presence of a value matters at this stage: `--expires abc` is stored here and
    // refused by toOptions.
    given.emplace_back(a, args[++i]);
  }
  return R::success(given);
}

Result<Options> toOptions(const GivenOptions& given) {
  using R = Result<Options>;
  Options o;
  auto takes = setters(o);
  // Pairs are applied in order, so when a name occurs twice the later value stands. The first
  // unacceptable value ends the whole conversion.
  for (const auto& [name, value] : given) {
    auto it = takes.find(name);
    // Checked again because the pairs may include remembered ones, which did not pass through
    // readOptions.
    if (it == takes.end())
      return R::failure(Error::plain("Opção desconhecida: " + name + "\n" + usage()));
    if (!it->second(value)) return R::failure(Error::plain(invalidValue(name, value)));
  }
  if (o.client.empty() || o.out.empty()) {
    return R::failure(Error::plain("--client e --out são obrigatórios.\n" + usage()));
  }
  // The name has to be a single path component: "a/b", "a\b" and "c:a" are all refused, as is an
  // empty name.
  if (o.packageName.empty() || o.packageName.find_first_of("/\\:") != std::string::npos) {
    return R::failure(Error::plain("Nome de pacote inválido: " + o.packageName));
  }
  // Looks at the finished Options rather than the pairs, so the order in which the two were given
  // makes no difference; the news check below works likewise.
  if (!o.key.empty() && o.unsignedOnPurpose) {
    return R::failure(Error::plain("--key e --unsigned juntos: escolha um."));
  }
  if (!o.news.empty() && o.noNewsOnPurpose) {
    return R::failure(Error::plain("--news e --no-news juntos: escolha um."));
  }
  return R::success(o);
}

Result<Options> parseOptions(const std::vector<std::string>& args) {
  auto given = readOptions(args);
  if (!given.ok()) return Result<Options>::failure(given.error);
  return toOptions(given.value);
}

Result<KeygenOptions> parseKeygenOptions(const std::vector<std::string>& args) {
  using R = Result<KeygenOptions>;
  KeygenOptions k;
  // Accepts exactly two arguments: a missing or empty folder, or anything extra, gets the usage
  // line instead.
  if (args.size() == 2 && args[0] == "--out" && !args[1].empty()) {
    k.out = args[1];
    return R::success(k);
  }
  return R::failure(Error::plain("Uso: vordhelm-publish keygen --out PASTA"));
}

}  // namespace vdh::publish
