// The gathering writer must put every delivered byte in the file once and in
// order, hand the follower (the digest) exactly the bytes written, stop at the
// first refused write, and hold no more buffers than it was given.

#include "base/gather_writer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <random>

#include "base/out_file.h"
#include "ports/platform.h"
#include "ports/sha256.h"
#include "support/sandbox.h"

namespace vdh {
namespace {

using namespace std::chrono_literals;

std::string randomBytes(size_t n, uint32_t seed) {
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(gen());
  return s;
}

std::string oneShotSha(const std::string& data) {
  const auto sha = osPlatform().createSha256();
  sha->update(data.data(), data.size());
  return sha->hexDigest();
}

// Feeds `data` in random pieces of 1..maxPiece bytes; the first error ends it.
Error feed(GatherWriter& w, const std::string& data, size_t maxPiece, uint32_t seed) {
  std::mt19937 gen(seed);
  std::uniform_int_distribution<size_t> piece(1, maxPiece);
  for (size_t at = 0; at < data.size();) {
    const size_t n = std::min(piece(gen), data.size() - at);
    if (Error e = w.add(data.data() + at, n); e.failed()) return e;
    at += n;
  }
  return {};
}

using GatherWriterTest = test::SandboxTest;

TEST_F(GatherWriterTest, FileAndDigestMatchTheDeliveriesForAnySizes) {
  struct Case {
    size_t total;
    size_t bufferSize;
    size_t maxPiece;
  };
  const Case cases[] = {
      {0, 4096, 100},         // nothing arrives
      {3, 4096, 100},         // less than one buffer: followed on the caller's thread
      {4096, 4096, 4096},     // exactly one buffer
      {3 * 4096, 4096, 777},  // whole buffers
      {100'003, 4096, 9000},  // deliveries larger than a buffer
      {3 * 1024 * 1024 + 5, size_t{1} << 20, 256 * 1024},  // the sizes of a real download
  };
  for (const auto& c : cases)
    for (bool eager : {false, true}) {
      SCOPED_TRACE(testing::Message()
                   << c.total << " bytes, buffers of " << c.bufferSize << (eager ? ", eager" : ""));
      const std::string data = randomBytes(c.total, static_cast<uint32_t>(c.total));
      OutFile file;
      ASSERT_TRUE(file.open(box.path("out.bin"), OutFile::Mode::Truncate));
      std::vector<size_t> writes;
      const auto sha = osPlatform().createSha256();
      {
        GatherWriter w(
            [&](const char* p, size_t n) {
              writes.push_back(n);
              return file.write(p, n) ? Error{} : Error::plain("write");
            },
            [&](const char* p, size_t n) { sha->update(p, n); }, {c.bufferSize, 3, eager});
        ASSERT_TRUE(feed(w, data, c.maxPiece, 1).ok());
        ASSERT_TRUE(w.flush().ok());
        EXPECT_EQ(w.written(), c.total);
        // flush() waits for the follower: the digest is complete before the writer goes.
        EXPECT_EQ(sha->hexDigest(), oneShotSha(data));
      }
      ASSERT_TRUE(file.close());
      EXPECT_EQ(box.read("out.bin"), data);
      if (eager) continue;  // eager writes follow the disk's pace, not the buffer size
      EXPECT_EQ(writes.size(), (c.total + c.bufferSize - 1) / c.bufferSize);
      for (size_t i = 0; i + 1 < writes.size(); ++i) EXPECT_EQ(writes[i], c.bufferSize);
    }
}

// A download that goes quiet must have what it received in the file, not in
// a buffer waiting to fill: a kill then keeps those bytes.
TEST_F(GatherWriterTest, EagerlyTheBytesOfAQuietTransferReachTheFileWithoutAFlush) {
  std::atomic<size_t> written{0};
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  GatherWriter w(
      [&](const char*, size_t n) {
        released.wait();  // the disk is busy with the first write meanwhile
        written += n;
        return Error{};
      },
      nullptr, {4096, 4, true});
  ASSERT_TRUE(w.add("first", 5).ok());
  ASSERT_TRUE(w.add("second", 6).ok());  // gathered: the writer is still busy
  ASSERT_TRUE(w.add("third", 5).ok());
  release.set_value();
  EXPECT_TRUE(test::waitFor([&] { return written == 16; }))
      << "the writer takes what gathered once it is free; " << written << " written";
  EXPECT_TRUE(w.flush().ok());
}

TEST_F(GatherWriterTest, ARefusedWriteStopsEverythingAfterIt) {
  const size_t bs = 1000;
  const std::string data = randomBytes(10 * bs, 5);
  std::string onDisk;
  std::string followed;
  int calls = 0;
  GatherWriter w(
      [&](const char* p, size_t n) {
        if (++calls == 3) return Error::plain("No space left on device");
        onDisk.append(p, n);
        return Error{};
      },
      [&](const char* p, size_t n) { followed.append(p, n); }, {bs, 2});
  // The write runs beside the deliveries: its refusal shows at the next call.
  Error e = feed(w, data, 300, 9);
  if (e.ok()) e = w.flush();
  EXPECT_EQ(e.text, "No space left on device");
  EXPECT_EQ(w.add("x", 1).text, "No space left on device");
  EXPECT_EQ(w.flush().text, "No space left on device");
  EXPECT_EQ(calls, 3) << "nothing is written after the refusal";
  EXPECT_EQ(w.written(), 2 * bs);
  EXPECT_EQ(onDisk, data.substr(0, 2 * bs));
  EXPECT_EQ(followed, onDisk) << "the follower sees only bytes that were written";
}

TEST_F(GatherWriterTest, ASlowFollowerHoldsTheWriterAtItsBuffers) {
  const size_t bs = 4096;
  const size_t buffers = 3;
  const std::string data = randomBytes(12 * bs, 3);
  std::atomic<size_t> writes{0};
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::string followed;
  GatherWriter w(
      [&](const char*, size_t) {
        ++writes;
        return Error{};
      },
      [&](const char* p, size_t n) {
        released.wait();
        followed.append(p, n);
      },
      {bs, buffers});
  auto feeding = std::async(std::launch::async, [&] {
    Error e = feed(w, data, 5000, 4);
    return e.ok() ? w.flush() : e;
  });
  ASSERT_TRUE(test::waitFor([&] { return writes == buffers; }));
  EXPECT_EQ(feeding.wait_for(100ms), std::future_status::timeout);
  EXPECT_EQ(writes, buffers) << "no buffer beyond the ring while the follower is busy";
  release.set_value();
  ASSERT_EQ(feeding.wait_for(10s), std::future_status::ready);
  EXPECT_TRUE(feeding.get().ok());
  EXPECT_EQ(writes, 12u);
  EXPECT_EQ(followed, data);
}

}  // namespace
}  // namespace vdh
