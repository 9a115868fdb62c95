// A stand-in for the game in the browser tests under wine: it writes, to the
// file named by VDH_GAME_OUT, the folder it runs in, its arguments, and the
// language file and loading screen it finds there, as the real game would read them.

#include <windows.h>
// windows.h first: shellapi.h relies on its types.
#include <shellapi.h>

#include <cstdio>
#include <string>

namespace {

std::string utf8(const std::wstring& w) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n > 0 ? n - 1 : 0), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, out.data(), n, nullptr, nullptr);
  return out;
}

// The whole file relative to the working folder, or "-" when it cannot be read.
std::string contents(const wchar_t* path) {
  FILE* f = _wfopen(path, L"rb");
  if (!f) return "-";
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  std::fclose(f);
  return out;
}

}  // namespace

int main() {
  const wchar_t* out = _wgetenv(L"VDH_GAME_OUT");
  if (!out || !*out) return 0;
  std::string report;
  wchar_t cwd[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, cwd);
  report += "cwd=" + utf8(cwd) + "\n";
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  for (int i = 1; i < argc; ++i) report += "arg=" + utf8(argv[i]) + "\n";
  report += "idioma=" + contents(L"Core.int") + "\n";
  report += "tela=" + contents(L"..\\SysTextures\\VDHTelas.utx") + "\n";
  // Under a temporary name first, so that a reader never sees half a report.
  const std::wstring tmp = std::wstring(out) + L".tmp";
  if (FILE* f = _wfopen(tmp.c_str(), L"wb")) {
    std::fwrite(report.data(), 1, report.size(), f);
    std::fclose(f);
    MoveFileExW(tmp.c_str(), out, MOVEFILE_REPLACE_EXISTING);
  }
  return 0;
}
