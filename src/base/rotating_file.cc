/*
 * Appends lines to the current file, shifts the generations when the next line would not fit, and
 * reads the newest lines back across them. size_ is taken from the disk at each opening and then
 * counted along, so the limit also holds for a file left by an earlier run.
 */
#include "base/rotating_file.h"

#include <deque>

#include "base/files.h"

namespace vdh {

std::string RotatingFile::generation(int k) const {
  return k == 0 ? path_ : path_ + "." + std::to_string(k);
}

bool RotatingFile::openForAppend() {
  if (out_.is_open()) return true;
  auto st = statFile(path_);
  size_ = st.ok() ? st.value.size : 0;
  out_.open(toPath(path_), std::ios::binary | std::ios::app);
  return out_.is_open();
}

// Windows renames no open file, so the current one is closed before it moves.
void RotatingFile::rotate() {
  out_.close();
  // The oldest goes first to free its name, then each file moves up one, from the oldest down:
  // with three files, .1 becomes .2 before the current one becomes .1.
  removeFile(generation(limits_.files - 1));
  for (int k = limits_.files - 1; k > 0; --k) {
    if (exists(generation(k - 1))) (void)renameFile(generation(k - 1), generation(k));
  }
  // Covers a single-file limit, where nothing was renamed, and a rename that failed; the next
  // opening then starts empty.
  removeFile(path_);
}

bool RotatingFile::appendLine(std::string_view line) {
  const auto bytes = static_cast<int64_t>(line.size()) + 1;
  if (!openForAppend()) return false;
  // An empty file takes a line of any length, as rotating would gain nothing. With a limit of 100
  // and 95 bytes used, 4 characters plus newline still fit, 5 do not.
  if (size_ > 0 && size_ + bytes > limits_.maxBytes) {
    rotate();
    if (!openForAppend()) return false;
  }
  out_.write(line.data(), static_cast<std::streamsize>(line.size()));
  out_.put('\n');
  size_ += bytes;
  if (out_.good()) return true;
  // A refused write (a full disk) is tried afresh on the next line.
  out_.close();
  return false;
}

void RotatingFile::flush() {
  if (out_.is_open()) out_.flush();
}

std::vector<std::string> RotatingFile::lastLines(size_t n) {
  // Buffered lines must reach the file before it is read by name.
  flush();
  std::deque<std::string> lines;
  for (int k = 0; k < limits_.files && lines.size() < n; ++k) {
    auto text = readWholeFile(generation(k));
    if (!text.ok()) continue;
    std::deque<std::string> file;
    size_t start = 0;
    while (start < text.value.size()) {
      size_t end = text.value.find('\n', start);
      if (end == std::string::npos) end = text.value.size();
      file.emplace_back(text.value, start, end - start);
      start = end + 1;
    }
    // Files are visited newest first and lines taken from their ends, so pushing to the front
    // leaves the oldest first.
    while (!file.empty() && lines.size() < n) {
      lines.push_front(std::move(file.back()));
      file.pop_back();
    }
  }
  return {lines.begin(), lines.end()};
}

}  // namespace vdh
