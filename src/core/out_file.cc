/*
 * Writes a file piece by piece through an unbuffered stream, giving newly created files mode 0644.
 */
#include "core/out_file.h"

#include "core/fs_util.h"

namespace vdh {

void setMode0644(const std::string& path) {
  using fs::perms;
  std::error_code ec;
  fs::permissions(toPath(path),
                  perms::owner_read | perms::owner_write | perms::group_read | perms::others_read,
                  fs::perm_options::replace, ec);
}

bool OutFile::open(const std::string& path, Mode mode) {
  // Must be asked before opening, which creates the file; an existing one keeps its permissions.
  const bool existed = exists(path);
  // Precedes open because libstdc++ ignores the request afterwards. Without a buffer, a failed
  // write shows in the call that made it.
  out_.rdbuf()->pubsetbuf(nullptr, 0);
  auto flags = std::ios::binary | std::ios::out;
  flags |= mode == Mode::Append ? std::ios::app : std::ios::trunc;
  out_.open(toPath(path), flags);
  if (!out_.is_open()) return false;
  if (!existed) setMode0644(path);
  return true;
}

bool OutFile::write(const char* data, size_t n) {
  out_.write(data, static_cast<std::streamsize>(n));
  return static_cast<bool>(out_);
}

bool OutFile::close() {
  if (!out_.is_open()) return true;
  out_.close();
  return static_cast<bool>(out_);
}

}  // namespace vdh
