// A reader following a file that another thread appends to: it must see every
// published byte, never one beyond, and must not hang once the writer is done
// or the follow is called off. Runs under wine too, where the writer's and the
// reader's handles on one file must share it.

#include "base/tail_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "base/out_file.h"
#include "support/sandbox.h"

namespace vdh {
namespace {

using TailFileTest = test::SandboxTest;

TEST_F(TailFileTest, ReadsWhatIsPublishedAsItComesAndEndsWhenTheWriterDoes) {
  const std::string path = box.path("growing.part");
  TailFile tail(path);
  std::string seen;
  std::thread reader([&] {
    char buf[1000];
    for (uint64_t off = 0;;) {
      size_t n = tail.readSome(off, buf, sizeof buf);
      if (n == 0) return;
      seen.append(buf, n);
      off += n;
    }
  });
  OutFile out;
  ASSERT_TRUE(out.open(path, OutFile::Mode::Truncate));
  std::string written;
  for (int i = 0; i < 200; ++i) {
    std::string piece(37 + i, static_cast<char>('a' + i % 26));
    ASSERT_TRUE(out.write(piece.data(), piece.size()));
    written += piece;
    tail.publish(written.size());
    if (i % 50 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Written but never published: the reader must not take it.
  ASSERT_TRUE(out.write("unpublished", 11));
  tail.end();
  reader.join();
  out.close();
  EXPECT_EQ(seen.size(), written.size());
  EXPECT_TRUE(seen == written);
}

TEST_F(TailFileTest, StoppingWakesAWaitingReaderAndEveryLaterRead) {
  const std::string path = box.write("held.part", "0123456789");
  TailFile tail(path);
  tail.publish(4);
  char buf[16];
  EXPECT_EQ(tail.readSome(0, buf, sizeof buf), 4u);
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    tail.stop();
  });
  EXPECT_EQ(tail.readSome(4, buf, sizeof buf), 0u) << "waits for byte 4 until stopped";
  stopper.join();
  EXPECT_EQ(tail.readSome(0, buf, sizeof buf), 0u);

  TailFile missing(box.path("missing.part"));
  missing.publish(10);
  EXPECT_EQ(missing.readSome(0, buf, sizeof buf), 0u)
      << "a file that cannot be read ends the follow";
}

}  // namespace
}  // namespace vdh
