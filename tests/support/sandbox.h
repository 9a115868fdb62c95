#pragma once
// A fresh temporary folder per test, removed afterwards.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace vdh::test {

class Sandbox {
 public:
  Sandbox();
  ~Sandbox();
  const std::string& dir() const { return dir_; }
  // Full path of `rel` ("/"-separated) inside the sandbox.
  std::string path(std::string_view rel) const;
  // Writes a file, creating its folders; returns its full path.
  std::string write(std::string_view rel, std::string_view content) const;
  std::string read(std::string_view rel) const;
  bool exists(std::string_view rel) const;

 private:
  std::string dir_;
};

class SandboxTest : public ::testing::Test {
 protected:
  Sandbox box;
};

// Polls `cond` until it holds or `limit` passes; returns its last value.
bool waitFor(const std::function<bool()>& cond,
             std::chrono::milliseconds limit = std::chrono::milliseconds(5000));

}  // namespace vdh::test
