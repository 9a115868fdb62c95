#pragma once
// Helpers of the update-run tests: a window stand-in that records what is
// posted to it, and a recording process starter over the real one.

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/linux/process_posix.h"
#include "ports/process.h"
#include "ports/webview.h"

namespace vdh::test {

// The one stand-in of these tests: no window is needed to see that the
// self-update asks the message loop to end.
class RecordingWebView final : public WebView {
 public:
  void setFixedSize(int, int) override {}
  void bind(const std::string&, BoundFn) override {}
  void resolve(const std::string&, bool, const std::string&) override {}
  void navigate(const std::string&) override {}
  void run() override {}
  void dispatch(std::function<void()> fn) override {
    std::lock_guard lock(mu_);
    posted.push_back(std::move(fn));
  }
  void eval(const std::string&) override {}
  void terminate() override { ++terminated; }
  void* nativeHandle() override { return nullptr; }

  // Runs what was posted, as the UI thread would.
  void runPosted() {
    std::vector<std::function<void()>> now;
    {
      std::lock_guard lock(mu_);
      now.swap(posted);
    }
    for (auto& fn : now) fn();
  }
  size_t postedCount() {
    std::lock_guard lock(mu_);
    return posted.size();
  }

  int terminated = 0;

 private:
  std::mutex mu_;
  std::vector<std::function<void()>> posted;
};

// The launcher's own starter, recording what it was asked to start.
class SpawnStarter final : public ProcessStarter {
 public:
  StartResult start(const ProcessStart& p) override {
    StartResult r = real_.start(p);
    if (r.ok) {
      std::lock_guard lock(mu_);
      started.push_back(p);
    }
    return r;
  }
  StartResult startGame(const std::string& exe, const std::string& workDir) override {
    return start(ProcessStart{exe, {}, workDir, {}});
  }
  StartResult startElevated(const std::string& exe, const std::string& workDir) override {
    return start(ProcessStart{exe, {}, workDir, {}});
  }
  int runAndWait(const ProcessStart&) override { return -1; }

  std::vector<ProcessStart> started;

 private:
  PosixProcessStarter real_;
  std::mutex mu_;
};

}  // namespace vdh::test
