// The two pieces here are not part of Microsoft's documented interface: the
// "EBWebView" registry value that names the runtime's folder, and the entry
// exported by the runtime's own DLL. Several open-source loaders have relied on
// both since 2020; should they change, this file is the one to revisit.

#include "platform/win32/webview2_loader.h"

#include <string>

namespace vdh::win::wv2 {

namespace {

constexpr const wchar_t* kClientStateKey =
    L"Software\\Microsoft\\EdgeUpdate\\ClientState\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
constexpr const wchar_t* kRuntimeDll = L"\\EBWebView\\x64\\EmbeddedBrowserWebView.dll";
constexpr const char* kEntryName = "CreateWebViewEnvironmentWithOptionsInternal";

std::wstring runtimeFolder(HKEY root) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, kClientStateKey, 0, KEY_READ | KEY_WOW64_32KEY, &key) != ERROR_SUCCESS) {
    return {};
  }
  DWORD size = 0;
  std::wstring folder;
  if (RegGetValueW(key, nullptr, L"EBWebView", RRF_RT_REG_SZ, nullptr, nullptr, &size) ==
          ERROR_SUCCESS &&
      size > 0) {
    folder.resize(size / sizeof(wchar_t));
    if (RegGetValueW(key, nullptr, L"EBWebView", RRF_RT_REG_SZ, nullptr, folder.data(), &size) !=
        ERROR_SUCCESS) {
      folder.clear();
    }
    folder.resize(wcsnlen(folder.c_str(), folder.size()));
  }
  RegCloseKey(key);
  return folder;
}

CreateEnvironmentFn entryIn(const std::wstring& folder) {
  if (folder.empty()) return nullptr;
  const std::wstring dll = folder + kRuntimeDll;
  // The runtime's own folder must be searched for the DLL's dependencies.
  HMODULE lib = LoadLibraryExW(dll.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!lib) return nullptr;
  auto entry = reinterpret_cast<CreateEnvironmentFn>(
      reinterpret_cast<void*>(GetProcAddress(lib, kEntryName)));
  if (!entry) FreeLibrary(lib);
  return entry;
}

}  // namespace

CreateEnvironmentFn loadRuntime() {
  // The machine-wide runtime first, then a per-user install.
  for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
    if (auto entry = entryIn(runtimeFolder(root))) return entry;
  }
  return nullptr;
}

}  // namespace vdh::win::wv2
