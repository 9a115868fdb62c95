// A stand-in for the programs the launcher starts (powershell.exe, rundll32,
// a game): it writes what it received to the file named by VDH_PROBE_OUT,
// makes the file named by VDH_LNK as PowerShell's script would, stays running
// for VDH_PROBE_WAIT_MS milliseconds and exits with the code in VDH_PROBE_EXIT.

#include <windows.h>
// windows.h first: shellapi.h relies on its types.
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::wstring env(const wchar_t* name) {
  const wchar_t* v = _wgetenv(name);
  return v ? v : L"";
}

void writeLine(FILE* f, const std::wstring& line) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, line.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(n > 0 ? n - 1 : 0), '\0');
  WideCharToMultiByte(CP_UTF8, 0, line.c_str(), -1, utf8.data(), n, nullptr, nullptr);
  std::fprintf(f, "%s\n", utf8.c_str());
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  const std::wstring out = env(L"VDH_PROBE_OUT");
  // Written under a temporary name, so that a reader never sees half a report.
  const std::wstring tmp = out + L".tmp";
  if (!out.empty()) {
    if (FILE* f = _wfopen(tmp.c_str(), L"wb")) {
      for (int i = 1; i < argc; ++i) writeLine(f, L"arg=" + std::wstring(argv[i]));
      wchar_t cwd[MAX_PATH] = {};
      GetCurrentDirectoryW(MAX_PATH, cwd);
      writeLine(f, L"cwd=" + std::wstring(cwd));
      for (const wchar_t* name : {L"VDH_LNK", L"VDH_EXE", L"VDH_DIR", L"VDH_PROBE_A"}) {
        writeLine(f, std::wstring(name) + L"=" + env(name));
      }
      std::fclose(f);
      MoveFileExW(tmp.c_str(), out.c_str(), MOVEFILE_REPLACE_EXISTING);
    }
  }
  const std::wstring link = env(L"VDH_LNK");
  if (!link.empty() && env(L"VDH_PROBE_NO_LINK").empty()) {
    if (FILE* f = _wfopen(link.c_str(), L"wb")) std::fclose(f);
  }
  Sleep(static_cast<DWORD>(std::wcstol(env(L"VDH_PROBE_WAIT_MS").c_str(), nullptr, 10)));
  return std::wcstol(env(L"VDH_PROBE_EXIT").c_str(), nullptr, 10);
}
