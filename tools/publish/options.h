#pragma once
// The publisher's command line.

#include <optional>
#include <string>
#include <utility>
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
  long long version = 0;  // 0: the publish time in seconds
  // The admin's explicit word that this publish drops what the tree has.
  bool unsignedOnPurpose = false;  // --unsigned: a signed tree becomes unsigned
  bool noNewsOnPurpose = false;    // --no-news: the tree's news go
  bool statusGiven = false;        // a --status-* option: api/status is rewritten
  bool dryRun = false;             // list what would change, write nothing
};

// The options as typed, in order: each option's name and its value ("" for a
// flag). What a publish remembers and repeats is a list of these.
using GivenOptions = std::vector<std::pair<std::string, std::string>>;

// `vordhelm-publish keygen --out DIR`.
struct KeygenOptions {
  std::string out;
};

// The options, or the text to show (usage or the error).
Result<Options> parseOptions(const std::vector<std::string>& args);
// The same in two steps: the command line read into names and values, and
// names and values (typed, or typed and remembered) turned into options.
Result<GivenOptions> readOptions(const std::vector<std::string>& args);
Result<Options> toOptions(const GivenOptions& given);
// The value of `name` in `given`, "" when it is not there.
std::string givenValue(const GivenOptions& given, const std::string& name);
std::string usage();
Result<KeygenOptions> parseKeygenOptions(const std::vector<std::string>& args);

}  // namespace vdh::publish
