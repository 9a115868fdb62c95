#pragma once
// The Linux desktop: each facility in a file of its own.

#include "ports/desktop.h"

namespace vdh {

class LinuxDesktop final : public Desktop {
 public:
  void fatalMessage(const std::string& text) override;                  // fatal_message_gtk.cc
  std::string openUrl(const std::string& url) override;                 // open_url_xdg.cc
  std::optional<uint64_t> freeSpace(const std::string& path) override;  // free_space_statvfs.cc
  std::string volumeName(const std::string& path) override;             // free_space_statvfs.cc
  bool createShortcut(const std::string& exe,
                      const std::string& dir) override;  // shortcut_desktop_entry.cc
  void pickFolder(void* owner,
                  std::function<void(std::string)> done) override;  // folder_picker_gtk.cc
};

}  // namespace vdh
