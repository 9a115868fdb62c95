// Downloads a URL the way the update run fetches a client file (side file,
// gathered writes, SHA-256 on its own thread, stall watch, hash check, rename
// into place) and prints how long it took.
//   bench_download URL SHA256 OUT
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>

#include "launcher/session/launcher.h"
#include "launcher/update/file_download.h"
#include "platform/linux/http_curl.h"
#include "support/test_platform.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: bench_download URL SHA256 OUT\n";
    return 2;
  }
  vdh::Platform platform = vdh::test::testPlatform({});
  vdh::Launcher l(platform);
  l.setHttp(vdh::newHttpClient(l.timings().httpClient()));
  int64_t bytes = 0;
  const auto start = std::chrono::steady_clock::now();
  vdh::Error e = vdh::downloadOnce(
      vdh::updateContextOf(l), argv[1], argv[3], argv[2], [&bytes](int64_t n) { bytes += n; },
      argv[3], std::nullopt);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  if (e.failed()) {
    std::cerr << e.text << "\n";
    return 1;
  }
  std::printf("%.3f %lld\n", took.count(), static_cast<long long>(bytes));
  return 0;
}
