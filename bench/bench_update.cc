// Runs the launcher's update run against a server, as the page would start it,
// and prints how long it took and how many page events it raised.
//   bench_update ORIGIN CLIENT_DIR DATA_DIR DOWNLOADS [full]
// With "full" the run is a full check: every file hashed again.
// The hash cache is read from DATA_DIR and saved there, as the launcher does.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>

#include "base/files.h"
#include "launcher/session/data_folder.h"
#include "launcher/session/launcher.h"
#include "launcher/update/update_run.h"
#include "platform/linux/http_curl.h"
#include "support/test_platform.h"

namespace {

// Counts what would go to the page; the JSON of each event is still built.
class CountingSink final : public vdh::EventSink {
 public:
  void emit(const std::string& name, const vdh::Json& args) override {
    ++events;
    if (name == "onDone") last = args.dump();
  }
  std::atomic<int> events{0};
  std::string last;
};

}  // namespace

int main(int argc, char** argv) {
  const bool full = argc == 6 && std::string(argv[5]) == "full";
  if (argc != 5 && !full) {
    std::cerr << "usage: bench_update ORIGIN CLIENT_DIR DATA_DIR DOWNLOADS [full]\n";
    return 2;
  }
  vdh::Platform platform = vdh::test::testPlatform({});
  vdh::Launcher l(platform);
  l.setup().settings.server = argv[1];
  l.setup().settings.downloads = std::stoi(argv[4]);
  l.setHttp(vdh::newHttpClient(l.timings().httpClient()));
  l.setup().paths.dataDir = argv[3];
  vdh::makeDirs(l.setup().paths.dataDir);
  l.cache().load(vdh::hashCacheFile(l.setup().paths.dataDir));
  l.setClientDir(argv[2]);
  CountingSink sink;
  l.setPage(vdh::Page(nullptr, &sink));
  const auto start = std::chrono::steady_clock::now();
  vdh::update(vdh::updateContextOf(l), full);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  std::printf("%.3f %d %s\n", took.count(), sink.events.load(), sink.last.c_str());
  return sink.last.rfind("[true", 0) == 0 ? 0 : 1;
}
