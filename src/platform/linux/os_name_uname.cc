// The Linux system's name for the log: os-release's PRETTY_NAME, the kernel and the machine.
#include <sys/utsname.h>

#include <fstream>
#include <string>

#include "platform/linux/linux_platform.h"

namespace vdh {

namespace {

std::string prettyName() {
  std::ifstream in("/etc/os-release");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("PRETTY_NAME=", 0) != 0) continue;
    std::string v = line.substr(12);
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'')) v = v.substr(1, v.size() - 2);
    return v;
  }
  return "Linux";
}

}  // namespace

std::string linuxOsName() {
  std::string name = prettyName();
  struct utsname u {};
  if (uname(&u) == 0) name += std::string(" (") + u.release + ", " + u.machine + ")";
  return name;
}

}  // namespace vdh
