// A hostile server on loopback: answers nested deep enough to exhaust a stack,
// bodies without end, and sizes whose sums wrap. Each must end as an
// unreadable answer or "not enough space", never as a crash, a process that
// grows without bound, or a space check that wrapped round.

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <mutex>
#include <thread>

#include "base/files.h"
#include "launcher/bridge/bridge.h"
#include "launcher/install/install_task.h"
#include "launcher/session/launcher.h"
#include "launcher/update/update_run.h"
#include "support/install_rig.h"

namespace vdh {
namespace {

using namespace std::chrono_literals;
using test::Reply;

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

const char* const kIncomplete = "A lista de atualizações veio incompleta. Tente de novo.";
const char* const kUnavailable =
    "O download do client ainda não está disponível. Tente de novo mais tarde.";

// Wrapped in an object, this gives depth + 1 levels: nested(63) makes the 64 that are still
// accepted, and nested(64) makes the 65 that are refused.
std::string nested(int depth) {
  return std::string(static_cast<size_t>(depth), '[') + "0" +
         std::string(static_cast<size_t>(depth), ']');
}

// The JSON around the text adds 11 bytes, so withText(4000) is 4011 bytes and fits the 4096-byte
// cap, while withText(5000) does not.
std::string withText(size_t n) {
  return R"({"motd":")" + std::string(n, 'a') + R"("})";
}

// Notes the thread each answer comes from; calls run on the test's thread,
// which stands for the window's.
class ThreadNotingView final : public WebView {
 public:
  void setFixedSize(int, int) override {}
  void bind(const std::string& name, BoundFn fn) override { bound[name] = std::move(fn); }
  // May run on a worker thread while the test polls answered(), so the text and the thread id are
  // stored together under the lock.
  void resolve(const std::string&, bool, const std::string& json) override {
    std::lock_guard lock(mu_);
    answer = json;
    answeredOn = std::this_thread::get_id();
  }
  // Once this returns true, the test can read answer and answeredOn without the lock, as long as
  // only one call was made and no second answer can arrive.
  bool answered() {
    std::lock_guard lock(mu_);
    return !answer.empty();
  }
  void navigate(const std::string&) override {}
  void run() override {}
  // Runs the function at once on the calling thread, so work dispatched by a worker is still
  // recorded under the worker's id.
  void dispatch(std::function<void()> fn) override { fn(); }
  void eval(const std::string&) override {}
  void terminate() override {}
  void* nativeHandle() override { return nullptr; }

  std::map<std::string, BoundFn> bound;
  std::string answer;
  std::thread::id answeredOn;

 private:
  std::mutex mu_;
};

class HostileServer : public ::testing::Test {
 protected:
  HostileServer() {
    auto& l = rig.l;
    l.setup().paths.exeDir = rig.box.path("app");
    l.setup().paths.dataDir = rig.box.path("data");
    makeDirs(l.setup().paths.dataDir);
    // The update runs need an existing client folder, so the executable and its ini file are put
    // there first.
    rig.box.write("client/system/q4.exe", "jogo");
    rig.box.write("client/system/vdh_client.ini", "");
    l.setClientDir(rig.box.path("client"));
    l.setup().timings.statusLimit = 3000ms;
    l.setup().timings.manifestLimit = 3000ms;
    l.setup().timings.downloadRetryPause = 1ms;
    // Small caps let a body of a few kilobytes cross the limit.
    l.setup().limits.statusBytes = 4096;
    l.setup().limits.manifestBytes = 64 * 1024;
  }

  // The last word of an update run against `manifest`.
  Json updateOutcome(const Reply& manifest) {
    rig.server.serve("/api/launcher", manifest);
    // Clearing the log keeps the previous row's onDone from being taken for this one's. If no
    // onDone arrives, the null result equals none of the expected arrays, so the test fails
    // instead of passing on stale data.
    rig.log.clear();
    update(updateContextOf(rig.l), false);
    auto done = rig.log.named("onDone");
    return done.empty() ? Json() : done.back().args;
  }

  test::InstallRig rig;
};

TEST_F(HostileServer, StatusAnswersTooDeepOrTooLargeAreUnreachable) {
  struct Case {
    const char* name;
    Reply reply;
    bool reachable;
  };
  // Brackets inside a string are text and add no depth. The last body ends in valid JSON but
  // announces no length, so the cap has to be applied to the bytes as they arrive.
  const Case cases[] = {
      {"nested 50,000 deep", Reply::ok(R"({"x":)" + nested(50000) + "}"), false},
      {"one level past the limit", Reply::ok(R"({"x":)" + nested(64) + "}"), false},
      {"at the limit", Reply::ok(R"({"x":)" + nested(63) + "}"), true},
      {"brackets inside a text do not count", Reply::ok(R"({"x":")" + nested(100) + "\"}"), true},
      {"past the size cap", Reply::ok(withText(5000)), false},
      {"within the size cap", Reply::ok(withText(4000)), true},
      {"8 MB without a length", Reply::ok(std::string(8 << 20, ' ') + "{}").withoutLength(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    rig.server.serve("/api/status", c.reply);
    EXPECT_EQ(status(rig.l).value("reachable", false), c.reachable);
  }
}

TEST_F(HostileServer, StatusIsFetchedAndDecodedOffTheWindowsThread) {
  ThreadNotingView view;
  bindScriptFunctions(rig.l, view);
  // The reply is held back for 300 ms, so a call that waited for it could not return within the
  // 250 ms allowed below.
  rig.server.serve("/api/status", Reply::ok(R"({"online":3})").delayHeaders(300ms));
  const auto started = std::chrono::steady_clock::now();
  view.bound.at("vdhStatus")("1", "[]");
  EXPECT_LT(std::chrono::steady_clock::now() - started, 250ms) << "the window waited";
  ASSERT_TRUE(test::waitFor([&] { return view.answered(); }));
  EXPECT_NE(view.answeredOn, std::this_thread::get_id());
  EXPECT_EQ(Json::parse(view.answer)["online"], 3);
}

TEST_F(HostileServer, ManifestsTooDeepOrTooLargeAreUnreadable) {
  struct Case {
    const char* name;
    Reply manifest;
    Json outcome;
  };
  const Json incomplete = Json::array({false, kIncomplete});
  const Json upToDate = Json::array({true, "Seu client está atualizado."});
  // The accepted row reaches 42 levels: the object, the news array and 40 brackets. Its empty file
  // list means nothing to fetch, hence the up-to-date message.
  const Case cases[] = {
      {"news nested 50,000 deep", Reply::ok(R"({"files":[],"news":[)" + nested(50000) + "]}"),
       incomplete},
      {"a file nested past the limit", Reply::ok(R"({"files":)" + nested(70) + "}"), incomplete},
      {"past the size cap", Reply::ok(R"({"files":[],"x":")" + std::string(70000, 'a') + "\"}"),
       incomplete},
      {"without end", Reply::ok(std::string(16 << 20, ' ')).withoutLength(), incomplete},
      {"within the caps", Reply::ok(R"({"files":[],"news":[)" + nested(40) + "]}"), upToDate},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(updateOutcome(c.manifest), c.outcome);
  }
  // The install reads the same answer and refuses it the same way.
  rig.server.serve("/api/launcher",
                   Reply::ok(R"({"client":{"path":"p.zip","size":10,"x":)" + nested(100) + "}}"));
  // The refusal is the same but the wording differs: an install reports the download as
  // unavailable, not the update list as incomplete.
  EXPECT_EQ(instalar(rig.install(), CancelContext::root(), rig.box.path("novo")).text,
            kUnavailable);
}

TEST_F(HostileServer, SizeSumsThatWouldWrapMeanNotEnoughSpace) {
  // Package plus unpacked size past 2^64: the check must refuse, not wrap to
  // about 1 GiB and start the download.
  rig.desktop.fixedSpace = uint64_t{100} << 30;
  // Twice kMax is 2^64 - 2, which still fits in an unsigned 64-bit sum; anything added beyond 1
  // byte would wrap it.
  Json manifest = {{"client",
                    {{"path", "cliente/pacote.zip"},
                     {"size", kMax},
                     {"unpacked", kMax},
                     {"sha256", std::string(64, 'a')}}}};
  rig.server.serve("/api/launcher", Reply::ok(manifest.dump()));
  Error e = instalar(rig.install(), CancelContext::root(), rig.box.path("novo"));
  EXPECT_TRUE(e.text.starts_with("Espaço insuficiente em ")) << e.text;
  // No request for the package may have been made, which shows that the space check came before
  // the download.
  EXPECT_EQ(rig.server.hits("/download/cliente/pacote.zip"), 0);
}

TEST_F(HostileServer, UpdateTotalsOfHugeDeclaredSizesStayPositive) {
  Json files = Json::array();
  for (const char* name : {"a.u", "b.u", "c.u"}) {
    std::string content = std::string("conteudo de ") + name;
    // Three sizes of 2^62 add up to 2^63 + 2^62, more than a signed 64-bit total can hold. The
    // hashes match the short bodies really served, so the update succeeds despite the false sizes.
    files.push_back(
        {{"path", name}, {"size", int64_t{1} << 62}, {"sha256", test::sha256Hex(content)}});
    rig.server.serve(std::string("/atualizacoes/") + name, Reply::ok(content));
  }
  Json outcome = updateOutcome(Reply::ok(Json{{"files", files}}.dump()));
  EXPECT_EQ(outcome.at(0), true) << outcome.dump();
  auto progress = rig.log.named("onProgress");
  ASSERT_FALSE(progress.empty());
  // The total must stop at kMax in each event; a wrapped sum would turn negative.
  for (const auto& p : progress) EXPECT_EQ(p.args.at(1), kMax) << p.args.dump();
}

}  // namespace
}  // namespace vdh
