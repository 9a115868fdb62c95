/*
 * Guards one path with a mutex; readers get their own copy.
 */
#include "launcher/session/client_dir.h"

namespace vdh {

std::string ClientDir::get() const {
  std::lock_guard lock(mu_);
  return dir_;
}

void ClientDir::set(std::string dir) {
  std::lock_guard lock(mu_);
  dir_ = std::move(dir);
}

}  // namespace vdh
