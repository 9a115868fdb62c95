/*
 * Writes a file through an unbuffered stream, each call reporting whether the stream is still
 * good.
 */
#include "base/out_file.h"

#include "base/files.h"

namespace vdh {

bool OutFile::open(const std::string& path, Mode mode) {
  // Asked before open creates the file, so that a file already there keeps its mode.
  const bool existed = exists(path);
  // Must precede open: some standard libraries ignore the request afterwards.
  out_.rdbuf()->pubsetbuf(nullptr, 0);
  auto flags = std::ios::binary | std::ios::out;
  flags |= mode == Mode::Append ? std::ios::app : std::ios::trunc;
  out_.open(toPath(path), flags);
  if (!out_.is_open()) return false;
  if (!existed) setFileMode(path, FileMode::Readable);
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
