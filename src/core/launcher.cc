/*
 * Guards the client folder and the busy state with separate locks. Whoever gets true from
 * tryBeginWork must call endWork, which also drops the cancel function, or later attempts keep
 * being refused.
 */
#include "core/launcher.h"

namespace vdh {

std::string Launcher::clientDir() const {
  std::lock_guard lock(clientDirMu_);
  return clientDir_;
}

void Launcher::setClientDir(std::string dir) {
  std::lock_guard lock(clientDirMu_);
  clientDir_ = std::move(dir);
}

bool Launcher::tryBeginWork(std::function<void()> cancelFn) {
  std::lock_guard lock(busy);
  if (working) return false;
  working = true;
  cancel = std::move(cancelFn);
  return true;
}

void Launcher::endWork() {
  std::lock_guard lock(busy);
  working = false;
  cancel = nullptr;
}

bool Launcher::isWorking() {
  std::lock_guard lock(busy);
  return working;
}

}  // namespace vdh
