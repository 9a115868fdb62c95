// Installs a client package the way the install task does: the resumable,
// verified download into the folder, unpacked while it arrives. Prints nothing on
// success; the failure's message otherwise.
//   bench_install URL SIZE SHA256 FOLDER
#include <iostream>
#include <string>

#include "base/files.h"
#include "launcher/install/package_install.h"
#include "launcher/session/launcher.h"
#include "platform/linux/desktop_linux.h"
#include "platform/linux/http_curl.h"
#include "support/test_platform.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: bench_install URL SIZE SHA256 FOLDER\n";
    return 2;
  }
  vdh::SystemClock clock;
  vdh::LinuxDesktop desktop;
  vdh::Platform platform = vdh::test::testPlatform({.clock = &clock, .desktop = &desktop});
  vdh::Launcher l(platform);
  l.setHttp(vdh::newHttpClient(l.timings().httpClient()));

  vdh::ClientPkg pkg;
  pkg.Path = "pacote.zip";
  pkg.URL = argv[1];
  pkg.Size = std::stoll(argv[2]);
  pkg.SHA256 = argv[3];
  const std::string folder = argv[4];
  vdh::makeDirs(folder);
  const std::string package = vdh::joinPath(folder, "pacote.zip");

  auto ctx = vdh::CancelContext::root();
  if (auto e = vdh::downloadAndInstall(vdh::installContextOf(l, {}), ctx, folder, package, pkg);
      e.failed()) {
    std::cerr << e.text << "\n";
    return 1;
  }
  return 0;
}
