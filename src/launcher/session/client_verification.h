#pragma once
// Whether an update run verified the client's files against a manifest the
// launcher accepted, and for which folder: Play starts only a client verified
// that way, never one a run failed to check or that nothing checked yet.

#include <mutex>
#include <optional>
#include <string>

namespace vdh {

class ClientVerification {
 public:
  // A run starts, or ends without verifying the client.
  void clear();
  // Every file of `folder` matched the manifest.
  void verified(std::string folder);
  // Whether `folder` is the folder the last run verified.
  bool covers(const std::string& folder) const;

 private:
  mutable std::mutex mu_;
  std::optional<std::string> folder_;
};

}  // namespace vdh
