#pragma once
// The launcher data (launcher.json) held in memory for every thread, and its
// load and save in the data folder.

#include <mutex>
#include <string>

#include "formats/launcher_data.h"

namespace vdh {

class Dados {
 public:
  LauncherData get() const;
  void setIdioma(std::string v);
  void setClientFolder(std::string v);

  void load(const std::string& path);
  // Serialised: two saves never interleave their writes of the file.
  void save(const std::string& path);

 private:
  mutable std::mutex mu_;  // the data lock
  std::mutex saveMu_;
  LauncherData d_;
};

// launcher.json in the data folder `dataDir`.
void loadDados(Dados& dados, const std::string& dataDir);
void saveDados(Dados& dados, const std::string& dataDir);

}  // namespace vdh
