#include <windows.h>
// windows.h first: the shell headers rely on its types.
#include <knownfolders.h>
#include <shlobj.h>

#include "platform/win32/desktop_win32.h"
#include "platform/win32/spawn.h"
#include "platform/win32/utf16.h"

namespace vdh::win {

namespace {

// The paths reach the script only through the environment, so that no quote,
// apostrophe or other letter in them can change the command's meaning.
constexpr const char* kShortcutScript =
    "$s=(New-Object -ComObject WScript.Shell).CreateShortcut($env:VDH_LNK);"
    "$s.TargetPath=$env:VDH_EXE;"
    "$s.WorkingDirectory=$env:VDH_DIR;"
    "$s.IconLocation=$env:VDH_EXE+',0';"
    "$s.Description='Q4 Vord Helm';"
    "$s.Save()";

std::string desktopFolder() {
  wchar_t* path = nullptr;
  std::string out;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Desktop, 0, nullptr, &path)) && path) {
    out = narrow(path);
  }
  CoTaskMemFree(path);
  return out;
}

bool fileExists(const std::string& path) {
  return GetFileAttributesW(widen(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

bool Win32Desktop::createShortcut(const std::string& exe, const std::string& dir) {
  const std::string desktop = desktopFolder();
  if (desktop.empty()) return false;
  std::string link = desktop;
  if (link.back() != '\\') link += '\\';
  link += "Q4 Vord Helm.lnk";

  ProcessStart p;
  p.program = "powershell.exe";
  p.args = {"-NoProfile", "-NonInteractive", "-ExecutionPolicy",
            "Bypass",     "-Command",        kShortcutScript};
  p.extraEnv = {{"VDH_LNK", link}, {"VDH_EXE", exe}, {"VDH_DIR", dir}};
  SpawnOptions options;
  options.hidden = true;
  options.creationFlags = CREATE_NO_WINDOW;
  Spawned s = spawn(p, options);
  if (!s.process) return false;
  WaitForSingleObject(s.process, INFINITE);
  DWORD code = 1;
  if (!GetExitCodeProcess(s.process, &code)) code = 1;
  CloseHandle(s.process);
  return code == 0 && fileExists(link);
}

}  // namespace vdh::win
