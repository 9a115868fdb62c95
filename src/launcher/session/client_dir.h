#pragma once
// The client folder the launcher uses: the install task replaces it while
// other threads read it.

#include <mutex>
#include <string>

namespace vdh {

class ClientDir {
 public:
  std::string get() const;
  void set(std::string dir);

 private:
  mutable std::mutex mu_;
  std::string dir_;
};

}  // namespace vdh
