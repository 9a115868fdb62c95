#pragma once
// The Windows desktop: each facility in a file of its own.

#include "ports/desktop.h"

namespace vdh::win {

class Win32Desktop final : public Desktop {
 public:
  void fatalMessage(const std::string& text) override;                  // fatal_message_win32.cc
  std::string openUrl(const std::string& url) override;                 // open_url_rundll32.cc
  std::optional<uint64_t> freeSpace(const std::string& path) override;  // free_space_win32.cc
  bool createShortcut(const std::string& exe,
                      const std::string& dir) override;  // shortcut_powershell.cc
  void pickFolder(void* owner,
                  std::function<void(std::string)> done) override;  // folder_picker_win32.cc
};

// The parent used by the free-space walk: the path without its last element;
// a volume root and "." are their own parents, a bare name's parent is ".".
std::string windowsParent(const std::string& path);

}  // namespace vdh::win
