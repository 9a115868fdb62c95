#include "base/file_copy.h"

#include <cerrno>
#include <fstream>
#include <system_error>
#include <vector>

#include "base/files.h"

namespace vdh {

namespace {

constexpr size_t kBlock = 1 << 20;

// The whole copy goes through a side file so a half-written target never
// appears under its real name; the side file never outlives a failure.
Error streamInto(std::ifstream& in, const std::string& tmp) {
  errno = 0;
  std::ofstream out(toPath(tmp), std::ios::binary | std::ios::trunc);
  if (!out) return Error::plain(lastSystemError());
  setFileMode(tmp, FileMode::Readable);
  std::vector<char> buf(kBlock);
  while (in) {
    in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
    if (in.bad()) return Error::plain(lastSystemError());
    if (in.gcount() > 0 && !out.write(buf.data(), in.gcount())) {
      return Error::plain(lastSystemError());
    }
  }
  out.close();
  if (!out) return Error::plain(lastSystemError());
  return {};
}

}  // namespace

Error copyFileBlocks(const std::string& from, const std::string& to) {
  errno = 0;
  std::ifstream in(toPath(from), std::ios::binary);
  if (!in || isDir(from)) return Error::plain(lastSystemError());
  if (auto e = streamInto(in, to); e.failed()) {
    removeFile(to);
    return e;
  }
  return {};
}

// Streams block by block rather than holding the whole file: client files can
// be large and the copy runs while the window waits.
Error copiarArquivo(const std::string& from, const std::string& to) {
  errno = 0;
  std::ifstream in(toPath(from), std::ios::binary);
  if (!in || isDir(from)) return Error::plain(lastSystemError());
  std::string parent = parentDir(to);
  if (!parent.empty()) {
    std::error_code ec;
    fs::create_directories(toPath(parent), ec);
    if (!isDir(parent)) return Error::plain(ec ? ec.message() : "não é uma pasta: " + parent);
  }
  std::string tmp = tempFileOf(to);
  if (auto e = streamInto(in, tmp); e.failed()) {
    removeFile(tmp);
    return e;
  }
  removeFile(to);
  if (auto e = publishFile(tmp, to); e.failed()) {
    removeFile(tmp);
    return e;
  }
  return {};
}

}  // namespace vdh
