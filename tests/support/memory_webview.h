#pragma once
// The web-view host interface held in memory: it records what is bound, how
// each call is answered and what script reaches the page, and lets a test
// call a bound function as the page would.

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "ports/webview.h"

namespace vdh::test {

class MemoryWebView final : public WebView {
 public:
  struct Answer {
    std::string seq;
    bool ok = false;
    std::string json;
  };

  void setFixedSize(int, int) override {}
  void bind(const std::string& name, BoundFn fn) override {
    std::lock_guard lock(mu_);
    order_.push_back(name);
    fns_[name] = std::move(fn);
  }
  void resolve(const std::string& seq, bool ok, const std::string& json) override {
    // Notified under the lock: the caller that waits may end the test, and
    // this host with it, as soon as it sees the answer.
    std::lock_guard lock(mu_);
    answers_.push_back({seq, ok, json});
    answered_.notify_all();
  }
  void navigate(const std::string&) override {}
  void run() override {}
  // Runs at once on the caller's thread: enough for a recording host.
  void dispatch(std::function<void()> fn) override { fn(); }
  void eval(const std::string& js) override {
    std::lock_guard lock(mu_);
    scripts_.push_back(js);
  }
  void terminate() override {
    std::lock_guard lock(mu_);
    terminated_ = true;
  }
  void* nativeHandle() override { return nullptr; }

  // Calls `name` with the JSON array text `args`; the answer it got, if any.
  Answer call(const std::string& name, const std::string& args) {
    BoundFn fn;
    std::string seq;
    {
      std::lock_guard lock(mu_);
      fn = fns_.at(name);
      seq = std::to_string(++calls_);
    }
    fn(seq, args);
    // A function that works on a thread of its own answers later.
    std::unique_lock lock(mu_);
    const Answer* found = nullptr;
    answered_.wait_for(lock, std::chrono::seconds(20), [&] {
      for (const auto& a : answers_) {
        if (a.seq == seq) found = &a;
      }
      return found != nullptr;
    });
    if (found) return *found;
    return {seq, false, "<no answer>"};
  }
  std::vector<std::string> order() const {
    std::lock_guard lock(mu_);
    return order_;
  }
  std::vector<std::string> scripts() const {
    std::lock_guard lock(mu_);
    return scripts_;
  }
  bool terminated() const {
    std::lock_guard lock(mu_);
    return terminated_;
  }

 private:
  mutable std::mutex mu_;
  std::condition_variable answered_;
  std::vector<std::string> order_;
  std::map<std::string, BoundFn> fns_;
  std::vector<Answer> answers_;
  std::vector<std::string> scripts_;
  int calls_ = 0;
  bool terminated_ = false;
};

}  // namespace vdh::test
