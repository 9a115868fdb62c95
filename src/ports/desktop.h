#pragma once
// The desktop shell: message box, browser, disk space, shortcut, folder picker.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace vdh {

// The folder picker's prompt, the same on every system.
inline constexpr const char* kFolderPickerPrompt =
    "Escolha onde instalar o client do Q4 Vord Helm (precisa de bastante espaço livre):";

class Desktop {
 public:
  virtual ~Desktop() = default;
  // Shows the fatal start-up message (caption "Q4 Vordhelm", error icon, OK) and returns when
  // closed.
  virtual void fatalMessage(const std::string& text) = 0;
  // Opens the address in the default browser without waiting; "" or the failure's text.
  virtual std::string openUrl(const std::string& url) = 0;
  // Free bytes the user may write on the volume of `path`'s nearest existing ancestor.
  virtual std::optional<uint64_t> freeSpace(const std::string& path) = 0;
  // How messages name the volume that holds `path` (its mount point on POSIX
  // systems); "" when the platform has no better name than the path's own.
  virtual std::string volumeName(const std::string& path) {
    (void)path;
    return "";
  }
  // Creates the desktop shortcut to `exe` with working folder `dir`; true when it exists
  // afterwards.
  virtual bool createShortcut(const std::string& exe, const std::string& dir) = 0;
  // Shows the folder picker owned by `owner` (UI thread call); `done` gets the
  // chosen folder or "" on any thread.
  virtual void pickFolder(void* owner, std::function<void(std::string)> done) = 0;
};

}  // namespace vdh
