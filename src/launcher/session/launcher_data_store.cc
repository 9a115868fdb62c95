#include "launcher/session/launcher_data_store.h"

#include "base/files.h"
#include "launcher/session/data_folder.h"

namespace vdh {

LauncherData Dados::get() const {
  std::lock_guard lock(mu_);
  return d_;
}

void Dados::setIdioma(std::string v) {
  std::lock_guard lock(mu_);
  d_.Idioma = std::move(v);
}

void Dados::setClientFolder(std::string v) {
  std::lock_guard lock(mu_);
  d_.PastaClient = std::move(v);
}

void Dados::load(const std::string& path) {
  auto text = readWholeFile(path);
  LauncherData d = text.ok() ? decodeDados(text.value) : LauncherData{};
  std::lock_guard lock(mu_);
  d_ = std::move(d);
}

void Dados::save(const std::string& path) {
  // Two saves (language on the UI thread, install folder on the install task) share
  // the temporary file, so they take turns. The data is read inside the turn: read
  // before it, an older snapshot could be written after a newer one.
  std::lock_guard lock(saveMu_);
  std::string bytes = encodeDados(get());
  // The temporary file is renamed over launcher.json: removing the old file first
  // would lose both when the rename then fails.
  if (writeFileAtomic(path, bytes).failed()) return;
  setFileMode(path, FileMode::Readable);
}

void loadDados(Dados& dados, const std::string& dataDir) {
  dados.load(launcherDataFile(dataDir));
}

void saveDados(Dados& dados, const std::string& dataDir) {
  dados.save(launcherDataFile(dataDir));
}

}  // namespace vdh
