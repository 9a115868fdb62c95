#include "support/test_platform.h"

#include "support/map_environment.h"

namespace vdh::test {

namespace {

class NoDesktop final : public Desktop {
 public:
  void fatalMessage(const std::string&) override {}
  std::string openUrl(const std::string&) override { return "sem navegador"; }
  std::optional<uint64_t> freeSpace(const std::string&) override { return std::nullopt; }
  bool createShortcut(const std::string&, const std::string&) override { return false; }
  // Calls done before returning, with "" for no folder, so a caller waiting for the callback is
  // not left hanging.
  void pickFolder(void*, std::function<void(std::string)> done) override { done(""); }
};

class NoProcesses final : public ProcessStarter {
 public:
  StartResult start(const ProcessStart&) override { return refused(); }
  StartResult startGame(const std::string&, const std::string&) override { return refused(); }
  StartResult startElevated(const std::string&, const std::string&) override { return refused(); }
  int runAndWait(const ProcessStart&) override { return -1; }

 private:
  static StartResult refused() { return {false, false, "não há como iniciar programas"}; }
};

// Creates one T on first use and never deletes it, so the reference stays valid until the process
// ends, even while static objects are being destroyed. Every call with the same T returns the same
// object.
template <class T>
T& lifelong() {
  static auto* one = new T();
  return *one;
}

}  // namespace

// The HTTP client, web view and HTTP server factories return null pointers. A test that needs one
// has to supply it separately, as UpdateFixture does with setHttp.
Platform testPlatform(Facilities given) {
  return Platform{
      .pathStyle = PathStyle::Posix,
      .launcherCopyName = "Vordhelm-Launcher",
      .exePath = "",
      .env = given.env ? *given.env : lifelong<MapEnvironment>(),
      .clock = given.clock ? *given.clock : lifelong<SystemClock>(),
      .process = given.process ? *given.process : lifelong<NoProcesses>(),
      .desktop = given.desktop ? *given.desktop : lifelong<NoDesktop>(),
      .createHttp = [](const HttpClientSettings&) { return std::unique_ptr<HttpClient>(); },
      // Hashes and signatures are the machine's own: no test needs them absent.
      .createSha256 = osPlatform().createSha256,
      .verifyP256 = osPlatform().verifyP256,
      .createWebView = [](const WindowOptions&) { return std::unique_ptr<WebView>(); },
      .createHttpServer = [] { return std::unique_ptr<HttpServer>(); },
      .dataRoot = [](const Environment&) { return std::string(); },
      .osName = "sistema de teste",
  };
}

}  // namespace vdh::test
