/*
 * Remembers at most one verified folder, under a mutex.
 */
#include "launcher/session/client_verification.h"

namespace vdh {

void ClientVerification::clear() {
  std::lock_guard lock(mu_);
  folder_.reset();
}

void ClientVerification::verified(std::string folder) {
  std::lock_guard lock(mu_);
  folder_ = std::move(folder);
}

// Compares the exact text, so another spelling of the same folder is not covered.
bool ClientVerification::covers(const std::string& folder) const {
  std::lock_guard lock(mu_);
  return folder_ && *folder_ == folder;
}

}  // namespace vdh
