/*
 * Renders the JSON answers from a Release and the Options. Game files and the launcher pass
 * through patchableJson, which adds a chunks entry when r.chunks holds their digest; the package
 * uses plain fileJson and gets none. Empty links are left out rather than written as empty
 * strings, and ordered_json keeps keys in the order they are added, so the order of the statements
 * is the order in the output.
 */
#include "publish/manifest_json.h"

namespace vdh::publish {

namespace {

using J = nlohmann::ordered_json;

J fileJson(const Published& p) {
  return J{{"path", p.path}, {"size", p.size}, {"sha256", p.sha256}};
}

// A key older launchers pass over: they keep fetching the file whole.
J patchableJson(const Published& p, const Release& r) {
  J j = fileJson(p);
  if (auto it = r.chunks.find(p.sha256); it != r.chunks.end()) {
    const auto& c = it->second;
    j["chunks"] = J{{"path", c.path}, {"size", c.size}, {"sha256", c.sha256}};
  }
  return j;
}

std::string text(const J& j) {
  return j.dump(2) + "\n";
}

}  // namespace

std::string manifestJson(const Release& r, const Options& o) {
  J files = J::array();
  for (const auto& f : r.files) files.push_back(patchableJson(f, r));
  J m;
  // Both fields appear together or not at all: version 0 yields a manifest with neither.
  if (r.version > 0) {
    m["version"] = r.version;
    m["expires"] = r.expires;
  }
  m["files"] = files;
  if (r.launcher) m["launcher"] = patchableJson(*r.launcher, r);
  m["news"] = r.news;
  // Signed with the rest: the one outside link a launcher with release keys follows.
  if (!o.discord.empty()) m["discord"] = o.discord;
  J client = fileJson(r.package);
  client["unpacked"] = r.unpacked;
  if (!o.url.empty()) client["url"] = o.url;
  if (!o.pagina.empty()) client["pagina"] = o.pagina;
  m["client"] = client;
  return text(m);
}

std::string statusJson(const Options& o) {
  return text(J{{"name", o.serverName},
                {"login", o.statusLogin},
                {"game", o.statusGame},
                {"online", o.statusOnline}});
}

std::string configJson(const Options& o) {
  J c{{"name", o.serverName}};
  if (!o.discord.empty()) c["discord"] = o.discord;
  return text(c);
}

}  // namespace vdh::publish
