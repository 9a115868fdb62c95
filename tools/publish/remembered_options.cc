/*
 * Keeps a tree's publish options as a JSON object beside it and merges them into a later command
 * line. loadRemembered gives the stored pairs, withRemembered adds those to what was typed, and
 * toRemember reduces a list to what saveRemembered should store.
 */
#include "publish/remembered_options.h"

#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "base/files.h"
#include "publish/tree_writer.h"

namespace vdh::publish {

namespace {

const std::set<std::string> kOneOff = {"--version",       "--status-login", "--status-game",
                                       "--status-online", "--dry-run",      "--no-progress",
                                       "--unsigned",      "--no-news",      "--no-launcher"};
const std::set<std::string> kPaths = {"--client", "--out", "--launcher", "--news", "--key"};

// What each drop leaves out of the remembered options.
const std::map<std::string, std::set<std::string>> kDrops = {
    {"--unsigned", {"--key"}},
    {"--no-news", {"--news"}},
    {"--no-launcher", {"--launcher", "--launcher-name"}},
};

// Looks at the name alone, so a flag, whose value is empty, still counts as typed.
bool typed(const GivenOptions& options, const std::string& name) {
  for (const auto& [n, v] : options) {
    if (n == name) return true;
  }
  return false;
}

}  // namespace

std::string rememberedPathFor(const std::string& out) {
  return besideTree(out, ".publish-options.json");
}

GivenOptions loadRemembered(const std::string& path) {
  auto text = readWholeFile(path);
  if (!text.ok()) return {};
  // With exceptions off, broken JSON gives a discarded value, which fails the object test below.
  auto j = nlohmann::ordered_json::parse(text.value, nullptr, false);
  if (!j.is_object()) return {};
  GivenOptions options;
  for (const auto& [name, value] : j.items()) {
    if (value.is_string()) options.emplace_back(name, value.get<std::string>());
  }
  return options;
}

Error saveRemembered(const std::string& path, const GivenOptions& options) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  // A name given twice keeps its last value.
  for (const auto& [name, value] : options) j[name] = value;
  const std::string text = j.dump(1) + "\n";
  auto old = readWholeFile(path);
  // Identical text is not written again, so the file stays untouched when nothing changed.
  if (old.ok() && old.value == text) return {};
  return writeFileAtomic(path, text);
}

GivenOptions withRemembered(const GivenOptions& typedOptions, const GivenOptions& remembered) {
  std::set<std::string> left;
  // With --unsigned typed and --key and --news remembered, --key lands in left and only --news is
  // added.
  for (const auto& [drop, names] : kDrops) {
    if (typed(typedOptions, drop)) left.insert(names.begin(), names.end());
  }
  GivenOptions merged = typedOptions;
  for (const auto& [name, value] : remembered) {
    if (!typed(typedOptions, name) && !left.count(name)) merged.emplace_back(name, value);
  }
  return merged;
}

GivenOptions toRemember(const GivenOptions& options) {
  GivenOptions kept;
  for (const auto& [name, value] : options) {
    if (kOneOff.count(name)) continue;
    // An empty value is kept as it is, not resolved against the current folder; "../client" typed
    // in /srv/tools becomes /srv/client.
    const bool path = kPaths.count(name) && !value.empty();
    kept.emplace_back(name,
                      path ? fromPath(fs::absolute(toPath(value)).lexically_normal()) : value);
  }
  return kept;
}

}  // namespace vdh::publish
