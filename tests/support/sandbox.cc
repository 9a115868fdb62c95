/*
 * Gives a test its own directory tree on the real file system and deletes it when the object dies.
 * The constructor sets dir_ once, and path, write, read and exists all resolve relative names
 * against it. waitFor stands apart: it polls a condition that another thread is expected to bring
 * about.
 */
#include "support/sandbox.h"

#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "base/files.h"

namespace vdh::test {

Sandbox::Sandbox() {
  std::random_device rd;
  auto base = fs::temp_directory_path() /
              toPath("vdh-test-" + std::to_string(rd()) + "-" + std::to_string(rd()));
  fs::create_directories(base);
  dir_ = fromPath(base);
}

Sandbox::~Sandbox() {
  std::error_code ec;
  // Tests make folders read-only to provoke failures; give rights back first.
  for (auto it = fs::recursive_directory_iterator(toPath(dir_), ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // Happens before increment descends into this entry, so a subfolder stripped of its rights can
    // be listed by then.
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
  fs::remove_all(toPath(dir_), ec);
}

std::string Sandbox::path(std::string_view rel) const {
  return joinPath(dir_, rel);
}

std::string Sandbox::write(std::string_view rel, std::string_view content) const {
  auto p = path(rel);
  fs::create_directories(toPath(p).parent_path());
  std::ofstream out(toPath(p), std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  return p;
}

std::string Sandbox::read(std::string_view rel) const {
  // A file that cannot be opened reads as "", just like an empty one; exists() tells the two
  // apart.
  std::ifstream in(toPath(path(rel)), std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool Sandbox::exists(std::string_view rel) const {
  return vdh::exists(path(rel));
}

bool waitFor(const std::function<bool()>& cond, std::chrono::milliseconds limit) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (cond()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // One last look after the deadline, so cond is asked at least once even when limit is zero.
  return cond();
}

}  // namespace vdh::test
