#pragma once
// Unpacks the client package while it downloads: a thread follows the partial
// file as it grows, entry by entry, and stages every entry whose data arrived
// whole and matched its CRC-32. Whatever it cannot unpack this way (or does
// not reach) is extracted from the finished package as before, so following
// only ever saves time.

#include <cstdint>
#include <string>
#include <thread>

#include "base/cancel.h"
#include "base/tail_file.h"
#include "launcher/install/staged_entries.h"

namespace vdh {

namespace zip {
class LocalScan;
}  // namespace zip

class PackageFollower {
 public:
  PackageFollower(CancelPtr ctx, const std::string& partial, const std::string& stagingFolder);
  // Stops at once; the entry being staged is dropped, what was staged stays.
  ~PackageFollower();
  PackageFollower(const PackageFollower&) = delete;
  PackageFollower& operator=(const PackageFollower&) = delete;

  // The partial file now holds `held` bytes.
  void landed(int64_t held) { tail_.publish(static_cast<uint64_t>(held)); }
  // The held bytes are about to be dropped: stops following, lets the file go
  // before this returns, so that it may be cut or removed, and drops every
  // entry staged from them. A staged entry only counts while the bytes it came
  // from are part of the package whose SHA-256 is checked at the end: matched
  // by its CRC-32 alone, an entry from bytes a server sent before starting
  // over could be anything.
  void forget();
  // No more bytes come: stages what the held bytes allow, lets the file go,
  // and returns once that is done.
  void finish();

  // What was staged; read after `finish`.
  const StagedEntries& staged() const { return staged_; }

 private:
  void run();
  void follow();
  // False when staging should stop altogether (the disk refused a write).
  bool stage(zip::LocalScan& scan, const zip::Entry& e);
  void join();

  CancelPtr ctx_;
  TailFile tail_;
  StagedEntries staged_;
  std::thread thread_;
};

}  // namespace vdh
