/*
 * Sets up a launcher whose data, exe and client folders all lie inside one sandbox, and gives
 * tests file access to the client folder. The constructor hands the launcher the same root that
 * the file helpers prefix with "client/", so a file written here lands where the launcher was told
 * its client is.
 */
#include "support/client_tree.h"

#include "base/files.h"

namespace vdh::test {

namespace {

// A clock the caller supplies wins; only a null one is replaced by the tree's own clock_, so with
// a supplied clock, setting clock().ns does not reach the platform.
Facilities withClock(Facilities given, Clock& clock) {
  if (!given.clock) given.clock = &clock;
  return given;
}

}  // namespace

ClientTree::ClientTree(const Sandbox& box, std::string sysDir, Facilities given)
    : box_(box), sysDir_(std::move(sysDir)), platform_(testPlatform(withClock(given, clock_))) {
  launcher_ = std::make_unique<Launcher>(platform_);
  launcher_->setup().settings.sysDir = sysDir_;
  launcher_->setup().paths.dataDir = box_.path("data");
  launcher_->setup().paths.exeDir = box_.path("exe");
  makeDirs(launcher_->setup().paths.dataDir);
  makeDirs(clientRoot());
  launcher_->setClientDir(clientRoot());
}

void ClientTree::makeClient(std::string_view exeContent) {
  write(sysDir_ + "/q4.exe", exeContent);
  write(sysDir_ + "/vdh_client.ini", "");
}

std::string ClientTree::path(std::string_view rel) const {
  return box_.path("client/" + std::string(rel));
}

std::string ClientTree::write(std::string_view rel, std::string_view content) const {
  return box_.write("client/" + std::string(rel), content);
}

std::string ClientTree::read(std::string_view rel) const {
  return box_.read("client/" + std::string(rel));
}

bool ClientTree::exists(std::string_view rel) const {
  return box_.exists("client/" + std::string(rel));
}

void ClientTree::pack(std::string_view code, std::string_view rel, std::string_view content) const {
  write(sysDir_ + "/vdh_idioma/" + std::string(code) + "/" + std::string(rel), content);
}

}  // namespace vdh::test
