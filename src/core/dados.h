#pragma once
// The persisted launcher data (launcher.json): the chosen client language and
// the folder the launcher last installed the client into.

#include <mutex>
#include <string>

namespace vdh {

struct DadosLauncher {
  std::string Idioma;
  std::string PastaClient;
};

// Encodes as launcher.json holds it: two-space indent, members in order,
// empty members left out, "{}" when both are empty, no trailing line feed.
std::string encodeDados(const DadosLauncher& d);
// Decodes launcher.json; any failure gives empty data.
DadosLauncher decodeDados(const std::string& text);

class Dados {
 public:
  DadosLauncher get() const;
  void setIdioma(std::string v);
  void setPastaClient(std::string v);

  void load(const std::string& path);
  // Serialised: two saves never interleave their writes of the file.
  void save(const std::string& path);

 private:
  mutable std::mutex mu_;  // the data lock
  std::mutex saveMu_;
  DadosLauncher d_;
};

struct Launcher;

std::string dadosPath(const Launcher& l);
void loadDados(Launcher& l);
void saveDados(Launcher& l);
// True when `folder` still holds an install's resume record: an install that
// stopped before its end, which the player can continue into the same folder.
bool installUnfinished(const std::string& folder);
bool temClient(const Launcher& l, const std::string& folder);
bool clientOk(const Launcher& l);
void resolveClient(Launcher& l);
bool temClientAntigo(const Launcher& l);
std::string pastaSugerida(const Launcher& l);

}  // namespace vdh
