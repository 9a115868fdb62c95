#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/linux/desktop_entry.h"
#include "platform/linux/desktop_linux.h"

namespace vdh {

namespace {

namespace fs = std::filesystem;

std::string entryText(const std::string& exe, const std::string& dir) {
  // An icon the install ships beside the launcher wins; else the theme's
  // generic game icon.
  std::string icon = fs::path(exe).replace_extension(".png").string();
  std::error_code ec;
  if (!fs::is_regular_file(icon, ec)) icon = "applications-games";
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Version=1.0\n"
         "Name=Q4 Vord Helm\n"
         "Comment=Q4 Vord Helm\n"
         "Exec=" +
         escapeEntryValue(quoteExecArg(exe)) + "\n" + "Path=" + escapeEntryValue(dir) + "\n" +
         "Icon=" + escapeEntryValue(icon) + "\n" +
         "Terminal=false\n"
         "Categories=Game;\n";
}

}  // namespace

bool LinuxDesktop::createShortcut(const std::string& exe, const std::string& dir) {
  const std::string desktop = desktopFolder();
  std::error_code ec;
  if (desktop.empty() || !fs::is_directory(desktop, ec)) return false;
  const std::string target = desktop + "/Q4 Vord Helm.desktop";
  // Written beside the target and renamed over it, so an existing shortcut is
  // replaced whole or not at all.
  const std::string tmp = desktop + "/.Q4 Vord Helm.desktop.tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << entryText(exe, dir);
    out.close();
    if (!out) {
      std::remove(tmp.c_str());
      return false;
    }
  }
  if (chmod(tmp.c_str(), 0755) != 0 || std::rename(tmp.c_str(), target.c_str()) != 0) {
    std::remove(tmp.c_str());
    return false;
  }
  return fs::is_regular_file(target, ec);
}

}  // namespace vdh
