/*
 * Brings files into a served tree while leaving alone what is already right. put compares whole
 * contents and copy compares only size and time; both build a temporary file next to the target,
 * and copy then hands it to install for the final rename. prune deletes what a given list doesn't
 * name. Replaced and deleted files are counted in written_ and removed_, which add up over the
 * object's life.
 */
#include "publish/tree_writer.h"

#include <fstream>
#include <system_error>
#include <vector>

#include "base/files.h"

namespace vdh::publish {

std::string besideTree(const std::string& out, const std::string& suffix) {
  // A trailing slash has to go, or the suffix would name something inside the tree: "site/" with
  // ".x" must give "site.x", not "site/.x". A bare "/" is kept.
  std::string base = fromPath(toPath(out).lexically_normal());
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  return base + suffix;
}

namespace {

constexpr const char* kTempSuffix = ".publicando";

Error copyBytes(const std::string& from, const std::string& to,
                const std::function<void(int64_t)>& progress) {
  std::ifstream in(toPath(from), std::ios::binary);
  if (!in) return Error::plain(from + ": " + lastSystemError());
  std::ofstream out(toPath(to), std::ios::binary | std::ios::trunc);
  if (!out) return Error::plain(to + ": " + lastSystemError());
  std::string buf(1 << 20, '\0');
  while (in && out) {
    in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
    // The last read usually comes up short and sets the fail bit, so its bytes are written before
    // the loop tests the stream. A 2.5 MiB file goes out as 1, 1 and 0.5 MiB.
    out.write(buf.data(), in.gcount());
    if (progress && in.gcount() > 0) progress(in.gcount());
  }
  if (in.bad()) return Error::plain(from + ": " + lastSystemError());
  // Closing flushes the buffer, so a full disk may show up only here.
  out.close();
  if (!out) return Error::plain(to + ": " + lastSystemError());
  return {};
}

}  // namespace

std::string TreeWriter::path(const std::string& rel) const {
  return joinPath(root_, rel);
}

Error TreeWriter::put(const std::string& rel, const std::string& data) {
  std::string target = path(rel);
  auto old = readWholeFile(target);
  if (old.ok() && old.value == data) return {};
  if (!makeDirs(parentDir(target)))
    return Error::plain(parentDir(target) + ": " + lastSystemError());
  std::string tmp = target + kTempSuffix;
  if (auto e = writeFileDirect(tmp, data); e.failed()) return Error::plain(tmp + ": " + e.text);
  if (auto e = renameFile(tmp, target); e.failed()) {
    removeFile(tmp);
    return Error::plain(target + ": " + e.text);
  }
  ++written_;
  return {};
}

Error TreeWriter::copy(const std::string& rel, const std::string& source, int64_t size,
                       int64_t mtimeNs, const std::function<void(int64_t)>& progress) {
  std::string target = path(rel);
  auto st = statFile(target);
  if (st.ok() && !st.value.isDir && st.value.size == size && st.value.mtimeNs == mtimeNs) {
    // Skipped files still report their full size, so the progress total comes out the same.
    if (progress) progress(size);
    return {};
  }
  if (!makeDirs(parentDir(target)))
    return Error::plain(parentDir(target) + ": " + lastSystemError());
  std::string tmp = target + kTempSuffix;
  if (auto e = copyBytes(source, tmp, progress); e.failed()) {
    removeFile(tmp);
    return e;
  }
  // The next run compares this time, so without it the file would be copied again.
  setFileTimeNs(tmp, mtimeNs);
  return install(rel, tmp);
}

Error TreeWriter::install(const std::string& rel, const std::string& finished) {
  std::string target = path(rel);
  if (!makeDirs(parentDir(target)))
    return Error::plain(parentDir(target) + ": " + lastSystemError());
  // A failed rename deletes the finished file, so the caller can't retry with it.
  if (auto e = renameFile(finished, target); e.failed()) {
    removeFile(finished);
    return Error::plain(target + ": " + e.text);
  }
  ++written_;
  return {};
}

void TreeWriter::prune(const std::string& rel, const std::set<std::string>& keep) {
  auto base = toPath(path(rel));
  std::error_code ec;
  std::vector<fs::path> stale;
  for (auto it = fs::recursive_directory_iterator(base, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    if (it->is_directory()) continue;
    if (!keep.count(fromPath(it->path().lexically_relative(base)))) stale.push_back(it->path());
  }
  // Deleting waits until the walk is over, so the iterator never runs over a folder that is
  // changing. Emptied folders stay.
  for (const auto& p : stale) {
    if (fs::remove(p, ec)) ++removed_;
  }
}

}  // namespace vdh::publish
