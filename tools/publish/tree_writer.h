#pragma once
// Writes into the tree that a web server is serving: every file is written
// under a temporary name and renamed into place, so a request never sees half
// a file, and nothing is written when the content is already there.

#include <cstdint>
#include <functional>
#include <set>
#include <string>

#include "base/error.h"

namespace vdh::publish {

// A file of the publisher's own beside the tree at `out` (`<out><suffix>`), never
// inside it, so that the web server does not serve it.
std::string besideTree(const std::string& out, const std::string& suffix);

class TreeWriter {
 public:
  explicit TreeWriter(std::string root) : root_(std::move(root)) {}
  const std::string& root() const { return root_; }
  std::string path(const std::string& rel) const;

  // Writes `data` at `rel` unless the file already holds exactly that.
  Error put(const std::string& rel, const std::string& data);
  // Copies `source` to `rel` unless a file of the same size and time is there.
  Error copy(const std::string& rel, const std::string& source, int64_t size, int64_t mtimeNs,
             const std::function<void(int64_t)>& progress);
  // Moves a finished file (made beside the tree) to `rel`.
  Error install(const std::string& rel, const std::string& finished);
  // Removes the files below folder `rel` that are not in `keep` ("/"-separated, relative to `rel`).
  void prune(const std::string& rel, const std::set<std::string>& keep);

  int written() const { return written_; }
  int removed() const { return removed_; }

 private:
  std::string root_;
  int written_ = 0;
  int removed_ = 0;
};

}  // namespace vdh::publish
