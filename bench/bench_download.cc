// Downloads a URL through the launcher's HTTP client into a file, hashing the
// bytes as they are written (as a file download does), and prints the hash.
// With --no-hash it only writes: the client's own cost, apart from hashing.
#include <cstdio>
#include <iostream>
#include <string>

#include "ports/http.h"
#include "ports/sha256.h"

namespace {

class FileSink : public vdh::HttpSink {
 public:
  FileSink(FILE* out, bool hash) : out_(out), hash_(hash) {}
  bool onResponse(int status, const vdh::Headers&) override { return status == 200; }
  bool onBody(const char* data, size_t n) override {
    if (std::fwrite(data, 1, n, out_) != n) return false;
    if (hash_) sha.update(data, n);
    return true;
  }
  vdh::Sha256 sha;

 private:
  FILE* out_;
  bool hash_;
};

}  // namespace

int main(int argc, char** argv) {
  bool hash = true;
  if (argc == 4 && std::string(argv[1]) == "--no-hash") {
    hash = false;
    ++argv;
    --argc;
  }
  if (argc != 3) {
    std::cerr << "usage: bench_download [--no-hash] URL OUT\n";
    return 2;
  }
  FILE* out = std::fopen(argv[2], "wb");
  if (!out) return 1;
  auto http = vdh::newHttpClient(vdh::HttpClientSettings{});
  FileSink sink(out, hash);
  vdh::HttpRequest req;
  req.url = argv[1];
  req.bufferSize = 256 * 1024;
  auto r = http->get(req, sink);
  std::fclose(out);
  if (r.outcome != vdh::HttpResult::Outcome::Complete) {
    std::cerr << "download failed: " << r.error << "\n";
    return 1;
  }
  std::cout << sink.sha.hexDigest() << "\n";
  return 0;
}
