/*
 * Wraps the file system behind UTF-8 strings and reports its errors as values or booleans. Paths
 * enter through toPath and leave through fromPath. Safe replacement is built in layers:
 * writeFileAtomic fills a temporary sibling with writeFileDirect, and publishFile syncs it,
 * renames it over the target and syncs the folder.
 */
#include "core/fs_util.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <system_error>

#include "platform/durable.h"

namespace vdh {

fs::path toPath(std::string_view utf8) {
  return fs::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

std::string fromPath(const fs::path& p) {
  auto u8 = p.u8string();
  return std::string(reinterpret_cast<const char*>(u8.data()), u8.size());
}

// Leading separators are stripped because the path operator / lets a rooted right side replace the
// base. With "/" as separator, "data" and "\a\b" give "data/a/b".
std::string joinPath(const std::string& base, std::string_view rel) {
  std::string r(rel);
  for (auto& c : r) {
    if (c == '\\' || c == '/') c = static_cast<char>(fs::path::preferred_separator);
  }
  while (!r.empty() && r.front() == static_cast<char>(fs::path::preferred_separator)) r.erase(0, 1);
  if (base.empty()) return r;
  return fromPath(toPath(base) / toPath(r));
}

std::string parentDir(const std::string& path) {
  return fromPath(toPath(path).parent_path());
}

std::string fileName(const std::string& path) {
  return fromPath(toPath(path).filename());
}

static int64_t toUnixNs(fs::file_time_type t) {
  auto sys = std::chrono::file_clock::to_sys(t);
  return std::chrono::duration_cast<std::chrono::nanoseconds>(sys.time_since_epoch()).count();
}

Result<FileStat> statFile(const std::string& path) {
  std::error_code ec;
  auto p = toPath(path);
  auto st = fs::status(p, ec);
  if (ec) return Result<FileStat>::failure(Error::plain(ec.message()));
  FileStat out;
  out.isDir = fs::is_directory(st);
  // Directories keep the default size, as file_size has no portable meaning for them.
  if (!out.isDir) {
    out.size = static_cast<int64_t>(fs::file_size(p, ec));
    if (ec) return Result<FileStat>::failure(Error::plain(ec.message()));
  }
  auto t = fs::last_write_time(p, ec);
  if (ec) return Result<FileStat>::failure(Error::plain(ec.message()));
  out.mtimeNs = toUnixNs(t);
  return Result<FileStat>::success(out);
}

bool exists(const std::string& path) {
  std::error_code ec;
  // Looks at the link itself, so a dangling symbolic link counts as existing, whereas statFile
  // follows it and fails.
  return fs::exists(fs::symlink_status(toPath(path), ec));
}

bool isDir(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(toPath(path), ec);
}

bool removeFile(const std::string& path) {
  std::error_code ec;
  fs::remove(toPath(path), ec);
  // The final state decides, so a file that was already absent counts as removed.
  return !exists(path);
}

bool makeDirs(const std::string& path) {
  std::error_code ec;
  fs::create_directories(toPath(path), ec);
  // create_directories returns false for a folder that already exists, hence the separate check.
  return isDir(path);
}

// Reads through istream::read, which marks the stream bad when the file
// fails part-way; `ss << rdbuf()` would swallow that error and hand back a
// truncated file as if it were whole.
Result<std::string> readWholeFile(const std::string& path) {
  // Streams need not set errno, so it is cleared to keep an older, unrelated code out of the
  // message.
  errno = 0;
  std::ifstream in(toPath(path), std::ios::binary);
  if (!in) return Result<std::string>::failure(Error::plain(lastSystemError()));
  std::string data;
  char buf[64 * 1024];
  while (in) {
    in.read(buf, sizeof buf);
    data.append(buf, static_cast<size_t>(in.gcount()));
  }
  // Reaching the end sets the fail bit too, so success is judged by eof without bad. A 70,000-byte
  // file arrives as 65,536 and then 4,464 bytes, the short read ending the loop.
  if (in.bad() || !in.eof()) return Result<std::string>::failure(Error::plain(lastSystemError()));
  return Result<std::string>::success(std::move(data));
}

Error writeFileDirect(const std::string& path, std::string_view data) {
  errno = 0;
  std::ofstream out(toPath(path), std::ios::binary | std::ios::trunc);
  if (!out) return Error::plain(lastSystemError());
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
  // Closing flushes the buffered bytes, so a full disk may show only in the check after it.
  out.close();
  if (!out) return Error::plain(lastSystemError());
  return {};
}

Error renameFile(const std::string& from, const std::string& to) {
  std::error_code ec;
  fs::rename(toPath(from), toPath(to), ec);
  if (ec) return Error::plain(ec.message());
  return {};
}

Error publishFile(const std::string& from, const std::string& to) {
  // The contents must reach the disk before the rename, or a power cut could leave the final name
  // on an incomplete file.
  syncFile(from);
  if (auto e = renameFile(from, to)) return e;
  syncFolder(parentDir(to));
  return {};
}

Error writeFileAtomic(const std::string& path, std::string_view data) {
  // Staying in the target's folder keeps the rename on one volume. The name is fixed, so
  // concurrent writers of the same path must take turns.
  std::string tmp = path + ".tmp";
  if (auto e = writeFileDirect(tmp, data)) {
    removeFile(tmp);
    return e;
  }
  if (auto e = publishFile(tmp, path)) {
    removeFile(tmp);
    return e;
  }
  return {};
}

bool setFileTimeNs(const std::string& path, int64_t ns) {
  // The system clock may tick more coarsely than a nanosecond; with 100 ns ticks, 1,250 is stored
  // as 1,200.
  auto sys = std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(
          std::chrono::nanoseconds(ns)));
  std::error_code ec;
  fs::last_write_time(toPath(path), std::chrono::file_clock::from_sys(sys), ec);
  return !ec;
}

std::string lastSystemError() {
  int e = errno;
  if (e == 0) return "erro de entrada e saída";
  return std::generic_category().message(e);
}

}  // namespace vdh
