/*
 * Fetches one run of missing chunks with a single HTTP range request and writes it straight to its
 * offset in the side file. The request runs on a child cancel context, which a watch on the
 * receiving rate can cancel without ending the caller's. Each piece of the body is written first
 * and hashed next, so a chunk that fails its check is already on disk when the fetch is refused.
 * The sink's own verdict outranks how the transfer ended.
 */
#include "launcher/update/delta_range.h"

#include <fstream>
#include <memory>

#include "base/files.h"
#include "base/path_rules.h"

namespace vdh {

namespace {

constexpr size_t kBuffer = 256 * 1024;

class RangeSink final : public HttpSink {
 public:
  RangeSink(const RangeFetch& f, const ChunkIndex& index, std::unique_ptr<Sha256> sha,
            const ByteCounter& received, CancelPtr attempt)
      : f_(f),
        index_(index),
        sha_(std::move(sha)),
        received_(received),
        attempt_(std::move(attempt)),
        chunk_(f.range.first),
        chunkLeft_(index.chunks[f.range.first].length) {}

  bool onResponse(int status, const Headers& headers) override {
    // A server that fails may do better on the next attempt; any other answer
    // (a whole body for a range, a file gone) leaves the file to come whole.
    if (status >= 500) return fail(RangeOutcome::Broken);
    if (status != 206) return fail(RangeOutcome::Refused);
    // Content-Range counts the last byte inclusively while stop is one past it: start 100 and stop
    // 200 expect "bytes 100-199/".
    const std::string expected =
        "bytes " + std::to_string(f_.range.start) + "-" + std::to_string(f_.range.stop - 1) + "/";
    if (headerValue(headers, "Content-Range").rfind(expected, 0) != 0) {
      return fail(RangeOutcome::Refused);
    }
    // Without trunc the chunks already held in the file survive, but opening fails unless the file
    // exists.
    out_.open(toPath(f_.side), std::ios::binary | std::ios::in | std::ios::out);
    if (!out_) return fail(RangeOutcome::Broken);
    out_.seekp(static_cast<std::streamoff>(f_.range.start));
    auto attempt = attempt_;
    watch_ = std::make_unique<TrickleWatch>(f_.rule, [attempt] { attempt->cancel(); });
    return true;
  }

  bool onBody(const char* data, size_t n) override {
    // Compares with what is left, so nothing is written past the range: with 900 of 1000 bytes in,
    // a piece of 101 is refused.
    if (n > f_.range.stop - f_.range.start - got_) return fail(RangeOutcome::Refused);
    if (!out_.write(data, static_cast<std::streamsize>(n))) return fail(RangeOutcome::Broken);
    if (watch_) watch_->received(n);
    if (!check(data, n)) return fail(RangeOutcome::Refused);
    got_ += n;
    if (received_) received_(static_cast<int64_t>(n));
    return true;
  }

  RangeOutcome finish(const HttpResult& result) {
    if (watch_) watch_->stop();
    out_.close();
    if (outcome_ != RangeOutcome::Complete) return outcome_;
    // Closing flushes, so a late write error shows only here; a file never opened also fails to
    // close and counts as Broken.
    if (out_.fail()) return RangeOutcome::Broken;
    const bool whole =
        result.outcome == HttpResult::Outcome::Complete && got_ == f_.range.stop - f_.range.start;
    return whole ? RangeOutcome::Complete : RangeOutcome::Broken;
  }

 private:
  // Hashes what arrived, comparing every chunk that it completes.
  bool check(const char* data, size_t n) {
    while (n > 0) {
      // A piece may span chunks: with 300 bytes left in this one, 500 arriving are split into 300
      // and 200.
      const size_t take = static_cast<size_t>(std::min<uint64_t>(chunkLeft_, n));
      sha_->update(data, take);
      data += take;
      n -= take;
      chunkLeft_ -= take;
      if (chunkLeft_ > 0) continue;
      if (chunkHashOfHex(sha_->hexDigest()) != index_.chunks[chunk_].hash) return false;
      // After the last chunk chunkLeft_ stays 0; the length check in onBody keeps further bytes
      // from getting here.
      if (++chunk_ < f_.range.end) chunkLeft_ = index_.chunks[chunk_].length;
    }
    return true;
  }

  bool fail(RangeOutcome o) {
    outcome_ = o;
    return false;
  }

  const RangeFetch& f_;
  const ChunkIndex& index_;
  std::unique_ptr<Sha256> sha_;
  const ByteCounter& received_;
  CancelPtr attempt_;
  std::unique_ptr<TrickleWatch> watch_;
  std::fstream out_;
  size_t chunk_;
  uint64_t chunkLeft_;
  uint64_t got_ = 0;
  RangeOutcome outcome_ = RangeOutcome::Complete;
};

}  // namespace

RangeOutcome fetchRange(HttpClient& http, const Sha256Factory& newSha, const RangeFetch& f,
                        const ChunkIndex& index, const ByteCounter& received,
                        const CancelPtr& cancel) {
  CancelPtr attempt = cancel->child();
  RangeSink sink(f, index, newSha(), received, attempt);
  HttpRequest request;
  request.url = f.url;
  request.headers.push_back(
      {"Range", "bytes=" + std::to_string(f.range.start) + "-" + std::to_string(f.range.stop - 1)});
  request.bufferSize = kBuffer;
  request.cancel = attempt;
  const auto result = http.get(request, sink);
  const auto outcome = sink.finish(result);
  attempt->cancel();
  return outcome;
}

}  // namespace vdh
