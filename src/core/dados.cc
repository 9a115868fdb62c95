#include "core/dados.h"

#include "core/events.h"
#include "core/fs_util.h"
#include "core/json_depth.h"
#include "core/json_strict.h"
#include "core/launcher.h"
#include "core/paths.h"

namespace vdh {

namespace {

// A member that is absent or null reads as empty; any other non-string type fails the decoding.
bool readMember(const Json& obj, const char* key, std::string& out) {
  auto it = obj.find(key);
  return it == obj.end() || readString(*it, out);
}

std::string systemFile(const std::string& folder, const std::string& sysDir, const char* name) {
  return joinPath(folder, replaceAll(sysDir, "/", "\\") + "\\" + name);
}

std::string driveRuleFolder(const Launcher& l) {
  std::string volume = windowsVolume(l.exeDir);
  bool share = volume.size() >= 2 && (volume[0] == '\\' || volume[0] == '/') &&
               (volume[1] == '\\' || volume[1] == '/');
  if (volume.empty() || share) {
    volume = l.platform.env ? l.platform.env->value("SystemDrive") : "";
    if (volume.empty()) volume = "C:";
  }
  return volume + "\\Q4 Vord Helm";
}

std::string homeRuleFolder(const Launcher& l) {
  std::string home = l.platform.env ? l.platform.env->value("HOME") : "";
  if (!home.empty()) return joinPath(home, "Q4 Vord Helm");
  return joinPath(parentDir(l.exeDir), "Q4 Vord Helm");
}

}  // namespace

std::string encodeDados(const DadosLauncher& d) {
  Json obj = Json::object();
  if (!d.Idioma.empty()) obj["idioma"] = d.Idioma;
  if (!d.PastaClient.empty()) obj["pasta_client"] = d.PastaClient;
  return obj.dump(2, ' ', false, Json::error_handler_t::replace);
}

DadosLauncher decodeDados(const std::string& text) {
  if (!jsonNestingWithin(text)) return {};
  Json obj = Json::parse(text, nullptr, false);
  DadosLauncher d;
  if (obj.is_discarded() || !obj.is_object()) return {};
  if (!readMember(obj, "idioma", d.Idioma) || !readMember(obj, "pasta_client", d.PastaClient)) {
    return {};
  }
  return d;
}

DadosLauncher Dados::get() const {
  std::lock_guard lock(mu_);
  return d_;
}

void Dados::setIdioma(std::string v) {
  std::lock_guard lock(mu_);
  d_.Idioma = std::move(v);
}

void Dados::setPastaClient(std::string v) {
  std::lock_guard lock(mu_);
  d_.PastaClient = std::move(v);
}

void Dados::load(const std::string& path) {
  auto text = readWholeFile(path);
  DadosLauncher d = text.ok() ? decodeDados(text.value) : DadosLauncher{};
  std::lock_guard lock(mu_);
  d_ = std::move(d);
}

void Dados::save(const std::string& path) {
  std::string bytes = encodeDados(get());
  // Two saves (language on the UI thread, install folder on the install task) share
  // the temporary file, so they take turns.
  std::lock_guard lock(saveMu_);
  // The temporary file is renamed over launcher.json: removing the old file first
  // would lose both when the rename then fails.
  if (writeFileAtomic(path, bytes)) return;
  std::error_code ec;
  fs::permissions(toPath(path),
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                      fs::perms::others_read,
                  fs::perm_options::replace, ec);
}

std::string dadosPath(const Launcher& l) {
  return joinPath(l.dataDir, "launcher.json");
}

void loadDados(Launcher& l) {
  l.dados.load(dadosPath(l));
}

void saveDados(Launcher& l) {
  l.dados.save(dadosPath(l));
}

// An install writes the package's resume record ("<package>.part.json") before
// the first byte and removes it after its last step, so a folder that holds
// one is an install that a crash or a power cut interrupted.
bool installUnfinished(const std::string& folder) {
  std::error_code ec;
  for (fs::directory_iterator it(toPath(folder), ec), end; !ec && it != end; it.increment(ec)) {
    if (fromPath(it->path().filename()).ends_with(".part.json")) return true;
  }
  return false;
}

bool temClient(const Launcher& l, const std::string& folder) {
  if (folder.empty() || installUnfinished(folder)) return false;
  auto exe = statFile(systemFile(folder, l.sysDir, "q4.exe"));
  if (!exe.ok() || exe.value.isDir) return false;
  return exists(systemFile(folder, l.sysDir, "vdh_client.ini"));
}

bool clientOk(const Launcher& l) {
  return temClient(l, l.clientDir());
}

void resolveClient(Launcher& l) {
  if (!l.iniClient.empty()) {
    l.setClientDir(l.iniClient);
  } else if (temClient(l, l.exeDir)) {
    l.setClientDir(l.exeDir);
  } else if (std::string saved = l.dados.get().PastaClient; temClient(l, saved)) {
    l.setClientDir(saved);
  } else {
    l.setClientDir("");
  }
}

bool temClientAntigo(const Launcher& l) {
  // The older layout always used "system", whatever launcher.ini names now.
  return exists(systemFile(l.exeDir, "system", "q4.exe")) && !temClient(l, l.exeDir) &&
         !installUnfinished(l.exeDir);
}

std::string pastaSugerida(const Launcher& l) {
  std::string saved = l.dados.get().PastaClient;
  if (!saved.empty() && !temClient(l, saved)) return saved;
  if (!l.instalarEm.empty()) return l.instalarEm;
  if (l.platform.pathStyle == PathStyle::Windows) return driveRuleFolder(l);
  return homeRuleFolder(l);
}

}  // namespace vdh
