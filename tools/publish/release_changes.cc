/*
 * Compares the manifest being served with the release about to replace it, and words the result
 * for the terminal. Client files and the launcher build go through the same comparison, the
 * launcher as a list of at most one entry. The changes found are then turned into lines and
 * totals.
 */
#include "publish/release_changes.h"

#include <map>

#include "base/size_text.h"

namespace vdh::publish {

namespace {

void compare(std::vector<FileChange>& out, const std::vector<RemoteFile>& served,
             const std::vector<Published>& next, const std::string& prefix) {
  // Holds pointers into next, which outlives the map; a path listed twice keeps its last entry.
  std::map<std::string, const Published*> byPath;
  for (const auto& p : next) byPath[p.path] = &p;
  std::map<std::string, bool> seen;
  for (const auto& f : served) {
    seen[f.Path] = true;
    auto it = byPath.find(f.Path);
    if (it == byPath.end()) {
      // The size 0 keeps a removal out of the download total.
      out.push_back({FileChange::Kind::Removed, prefix + f.Path, 0});
    } else if (it->second->sha256 != f.SHA256 || it->second->size != f.Size) {
      out.push_back({FileChange::Kind::Changed, prefix + f.Path, it->second->size});
    }
  }
  for (const auto& p : next) {
    if (!seen.count(p.path)) out.push_back({FileChange::Kind::Added, prefix + p.path, p.size});
  }
}

// Below 1 MiB the exact count is shown: 1048575 stays in bytes, 1048576 goes through gb.
std::string sizeText(int64_t n) {
  return n < (int64_t{1} << 20) ? std::to_string(n) + " bytes" : gb(n);
}

}  // namespace

std::vector<FileChange> changesBetween(const Manifest& served, const Release& next) {
  std::vector<FileChange> out;
  compare(out, served.Files, next.files, "");
  std::vector<RemoteFile> servedLauncher;
  if (served.Launcher) servedLauncher.push_back(*served.Launcher);
  std::vector<Published> nextLauncher;
  if (next.launcher) nextLauncher.push_back(*next.launcher);
  compare(out, servedLauncher, nextLauncher, "launcher/");
  return out;
}

std::string describeChanges(const std::vector<FileChange>& changes) {
  // Indexed by FileChange::Kind, like count below, so the order must stay Added, Changed, Removed.
  static const char* kMark[] = {"novo     ", "alterado ", "removido "};
  std::string text;
  int count[3] = {0, 0, 0};
  int64_t bytes = 0;
  for (const auto& c : changes) {
    const int k = static_cast<int>(c.kind);
    ++count[k];
    bytes += c.size;
    text += "  " + std::string(kMark[k]) + c.path;
    if (c.kind != FileChange::Kind::Removed) text += " (" + sizeText(c.size) + ")";
    text += "\n";
  }
  text += "Mudariam " + std::to_string(count[0]) + " novo(s), " + std::to_string(count[1]) +
          " alterado(s), " + std::to_string(count[2]) + " removido(s): " + sizeText(bytes) +
          " a baixar por jogador. Nada foi gravado (--dry-run).\n";
  return text;
}

}  // namespace vdh::publish
