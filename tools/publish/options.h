#pragma once
// The publisher's command line.

#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "formats/client_layout.h"

namespace vdh::publish {

struct Options {
  std::string client;        // the client folder
  std::string launcher;      // the launcher build (optional)
  std::string launcherName;  // its name under launcher/ (default: the build's file name)
  std::string news;          // a JSON array of news entries (optional)
  std::string out;           // the server tree
  std::string sysDir = kDefaultSystemFolder;
  std::string serverName = "Q4 Vordhelm";
  std::string discord;
  std::string packageName = "Q4Vordhelm";
  std::string pagina;
  std::string url;
  bool statusLogin = true;
  bool statusGame = true;
  long long statusOnline = 0;
  bool showProgress = true;  // still only on a terminal
  std::string key;           // release.key: sign the manifest (none: an unsigned tree)
  long long expiresDays = 30;
  long long version = 0;         // 0: the publish time in seconds
  long long deltaMin = 1 << 20;  // files from this size on get a chunk index; 0: none
};

// `vordhelm-publish keygen --out DIR`.
struct KeygenOptions {
  std::string out;
};

// The options, or the text to show (usage or the error).
Result<Options> parseOptions(const std::vector<std::string>& args);
std::string usage();
Result<KeygenOptions> parseKeygenOptions(const std::vector<std::string>& args);

}  // namespace vdh::publish
