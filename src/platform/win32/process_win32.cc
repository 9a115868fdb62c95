#include "platform/win32/process_win32.h"

#include <windows.h>
// windows.h first: shellapi.h relies on its types.
#include <shellapi.h>

#include "platform/win32/spawn.h"
#include "platform/win32/utf16.h"

namespace vdh::win {

namespace {

// "The requested operation requires elevation"; mingw-w64 does not name it.
constexpr DWORD kElevationRequired = 740;

StartResult started(const Spawned& s) {
  StartResult r;
  if (!s.process) {
    r.needsElevation = s.error == kElevationRequired;
    r.error = s.errorText;
    return r;
  }
  CloseHandle(s.process);
  r.ok = true;
  return r;
}

}  // namespace

StartResult Win32ProcessStarter::start(const ProcessStart& p) {
  return started(spawn(p));
}

StartResult Win32ProcessStarter::startGame(const std::string& exe, const std::string& workDir) {
  ProcessStart p;
  p.program = exe;
  p.workDir = workDir;
  return started(spawn(p));
}

StartResult Win32ProcessStarter::startElevated(const std::string& exe, const std::string& workDir) {
  const std::wstring file = widen(exe);
  const std::wstring dir = widen(workDir);
  SetLastError(0);
  auto r = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, L"runas", file.c_str(), nullptr, dir.c_str(), SW_SHOWNORMAL));
  StartResult out;
  if (r > 32) {
    out.ok = true;
    return out;
  }
  // The return value is a legacy code; the last error says what happened
  // (a declined prompt is ERROR_CANCELLED).
  const DWORD err = GetLastError();
  out.error = systemErrorText(err ? err : static_cast<DWORD>(r));
  return out;
}

int Win32ProcessStarter::runAndWait(const ProcessStart& p) {
  Spawned s = spawn(p);
  if (!s.process) return -1;
  WaitForSingleObject(s.process, INFINITE);
  DWORD code = 0;
  const bool got = GetExitCodeProcess(s.process, &code);
  CloseHandle(s.process);
  return got ? static_cast<int>(code) : -1;
}

}  // namespace vdh::win
