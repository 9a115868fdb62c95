#include "base/files.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <system_error>

#include "base/durable.h"
#include "base/file_status.h"
#include "base/text_encoding.h"

namespace vdh {

fs::path toPath(std::string_view utf8) {
  // Windows paths are UTF-16, and the conversion throws on bytes that are not
  // UTF-8 (a launcher.ini saved in Windows-1252). Repaired, such a path names
  // nothing that exists, which is how every caller treats it. POSIX paths are
  // bytes and pass as they are.
  if constexpr (fs::path::preferred_separator == L'\\') {
    if (!validUtf8(utf8)) return toPath(repairedUtf8(utf8));
  }
  return fs::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

std::string fromPath(const fs::path& p) {
  auto u8 = p.u8string();
  return std::string(reinterpret_cast<const char*>(u8.data()), u8.size());
}

namespace {

bool isSeparator(char c) {
  return c == '/' || c == static_cast<char>(fs::path::preferred_separator);
}

// Whether fs::path would join the two by putting one separator between them:
// no drive letter, network server or other root name in either part (Windows
// spells those with ':' or two leading separators), and text the Windows
// conversion keeps as it is. A client check joins a path for every file, and
// splitting both parts into elements through fs::path cost more than the rest
// of checking an unchanged file.
bool joinsPlainly(std::string_view base, std::string_view rel) {
  if (base.back() == ':' || rel.find(':') != std::string_view::npos) return false;
  if (base.size() >= 2 && isSeparator(base[0]) && isSeparator(base[1])) return false;
  if constexpr (fs::path::preferred_separator == L'\\') {
    return validUtf8(base) && validUtf8(rel);
  }
  return true;
}

}  // namespace

std::string joinPath(const std::string& base, std::string_view rel) {
  std::string r(rel);
  for (auto& c : r) {
    if (c == '\\' || c == '/') c = static_cast<char>(fs::path::preferred_separator);
  }
  while (!r.empty() && r.front() == static_cast<char>(fs::path::preferred_separator)) r.erase(0, 1);
  if (base.empty()) return r;
  if (joinsPlainly(base, r)) {
    if (isSeparator(base.back())) return base + r;
    return base + static_cast<char>(fs::path::preferred_separator) + r;
  }
  return fromPath(toPath(base) / toPath(r));
}

std::string parentDir(const std::string& path) {
  return fromPath(toPath(path).parent_path());
}

std::string fileName(const std::string& path) {
  return fromPath(toPath(path).filename());
}

std::pair<std::string_view, std::string_view> splitFolder(std::string_view path) {
#ifdef _WIN32
  const size_t cut = path.find_last_of("/\\");
#else
  const size_t cut = path.rfind('/');
#endif
  if (cut == std::string_view::npos) return {".", path};
  // A file right below the root keeps the root as its folder.
  return {path.substr(0, cut == 0 ? 1 : cut), path.substr(cut + 1)};
}

Result<FileStat> statFile(const std::string& path) {
  auto st = readFileStatus(path);
  if (!st.ok()) return Result<FileStat>::failure(st.error);
  return Result<FileStat>::success(FileStat{st.value.size, st.value.mtimeNs, st.value.isDir});
}

bool exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(toPath(path), ec));
}

bool isDir(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(toPath(path), ec);
}

bool removeFile(const std::string& path) {
  std::error_code ec;
  fs::remove(toPath(path), ec);
  return !exists(path);
}

bool removeTree(const std::string& path) {
  std::error_code ec;
  fs::remove_all(toPath(path), ec);
  return !exists(path);
}

bool makeDirs(const std::string& path) {
  std::error_code ec;
  fs::create_directories(toPath(path), ec);
  return isDir(path);
}

// Reads through istream::read, which marks the stream bad when the file
// fails part-way; `ss << rdbuf()` would swallow that error and hand back a
// truncated file as if it were whole.
Result<std::string> readWholeFile(const std::string& path) {
  errno = 0;
  std::ifstream in(toPath(path), std::ios::binary);
  if (!in) return Result<std::string>::failure(Error::plain(lastSystemError()));
  std::string data;
  char buf[64 * 1024];
  while (in) {
    in.read(buf, sizeof buf);
    data.append(buf, static_cast<size_t>(in.gcount()));
  }
  if (in.bad() || !in.eof()) return Result<std::string>::failure(Error::plain(lastSystemError()));
  return Result<std::string>::success(std::move(data));
}

Error writeFileDirect(const std::string& path, std::string_view data) {
  errno = 0;
  std::ofstream out(toPath(path), std::ios::binary | std::ios::trunc);
  if (!out) return Error::plain(lastSystemError());
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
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
  syncFile(from);
  if (auto e = renameFile(from, to); e.failed()) return e;
  syncFolder(parentDir(to));
  return {};
}

std::string tempFileOf(const std::string& path) {
  return path + ".tmp";
}

namespace {

Error writeThenRename(const std::string& path, std::string_view data,
                      Error (*rename)(const std::string&, const std::string&)) {
  std::string tmp = tempFileOf(path);
  if (auto e = writeFileDirect(tmp, data); e.failed()) {
    removeFile(tmp);
    return e;
  }
  if (auto e = rename(tmp, path); e.failed()) {
    removeFile(tmp);
    return e;
  }
  return {};
}

}  // namespace

Error writeFileAtomic(const std::string& path, std::string_view data) {
  return writeThenRename(path, data, publishFile);
}

Error writeFileReplacing(const std::string& path, std::string_view data) {
  return writeThenRename(path, data, renameFile);
}

bool setFileTimeNs(const std::string& path, int64_t ns) {
  return writeFileTime(path, ns);
}

std::string lastSystemError() {
  int e = errno;
  if (e == 0) return "erro de entrada e saída";
  return std::generic_category().message(e);
}

void setFileMode(const std::string& path, FileMode mode) {
  using fs::perms;
  perms bits = perms::owner_read | perms::owner_write | perms::group_read | perms::others_read;
  if (mode == FileMode::Executable) {
    bits |= perms::owner_exec | perms::group_exec | perms::others_exec;
  }
  std::error_code ec;
  fs::permissions(toPath(path), bits, fs::perm_options::replace, ec);
}

}  // namespace vdh
