/*
 * Runs a thread that reads the partial file as it grows and unpacks its entries into the staging
 * folder. The downloading side publishes the held length through the tail file; the scan reads
 * behind it, and each entry that copies without error is noted in the staged set. That set has no
 * lock, so it is to be read or cleared only after the thread has been joined, which both finish
 * and forget do.
 */
#include "launcher/install/package_follower.h"

#include "base/durable.h"
#include "base/files.h"
#include "base/out_file.h"
#include "base/stream_copy.h"
#include "formats/zip_local_scan.h"

namespace vdh {

PackageFollower::PackageFollower(CancelPtr ctx, const std::string& partial,
                                 const std::string& stagingFolder)
    : ctx_(std::move(ctx)), tail_(partial) {
  staged_.folder = stagingFolder;
  // Started last, once the folder is set, because the thread reads it straight away.
  thread_ = std::thread([this] { run(); });
}

PackageFollower::~PackageFollower() {
  tail_.stop();
  join();
}

void PackageFollower::forget() {
  tail_.stop();
  join();
  staged_.clear();
}

void PackageFollower::finish() {
  tail_.end();
  join();
}

void PackageFollower::join() {
  if (thread_.joinable()) thread_.join();
}

void PackageFollower::run() {
  follow();
  // Closed on the thread itself, so a completed join also means the partial file has been let go.
  tail_.close();
}

void PackageFollower::follow() {
  if (!makeDirs(staged_.folder)) return;
  zip::LocalScan scan(
      [this](uint64_t offset, char* buf, size_t n) { return tail_.readSome(offset, buf, n); });
  while (!ctx_->cancelled()) {
    auto e = scan.next();
    if (!e) return;
    if (e->isDir) continue;
    if (!stage(scan, *e)) return;
  }
}

bool PackageFollower::stage(zip::LocalScan& scan, const zip::Entry& e) {
  auto data = scan.openData();
  if (!data.ok()) return true;  // a method only the finished package can tell about
  const std::string path = staged_.pathAt(e.localHeaderOffset);
  OutFile out;
  if (!out.open(path, OutFile::Mode::Truncate)) return false;
  // Tells a disk that refuses writes from an entry that fails to unpack: the first ends all
  // staging, the second only drops this entry and the scan goes on.
  bool refused = false;
  Writer write = [&out, &refused](const char* p, size_t n) {
    if (out.write(p, n)) return Error{};
    refused = true;
    return Error::plain("gravação recusada");
  };
  CopyResult copied = copyCtx(ctx_, write, data.value->reader(), nullptr);
  if (!out.close()) refused = true;
  if (copied.error.failed() || refused) {
    removeFile(path);
    return !refused;
  }
  // Most of a client is staged: its way to the disk starts now, long before
  // the install waits for it.
  startWriteback(path);
  staged_.add(e);
  return true;
}

}  // namespace vdh
