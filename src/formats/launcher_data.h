#pragma once
// The persisted launcher data (launcher.json): the chosen client language and
// the folder the launcher last installed the client into.

#include <string>

namespace vdh {

struct LauncherData {
  std::string Idioma;
  std::string PastaClient;
};

// Encodes as launcher.json holds it: two-space indent, members in order,
// empty members left out, "{}" when both are empty, no trailing line feed.
std::string encodeDados(const LauncherData& d);
// Decodes launcher.json; any failure gives empty data.
LauncherData decodeDados(const std::string& text);

}  // namespace vdh
