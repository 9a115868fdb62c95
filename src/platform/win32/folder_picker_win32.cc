#include <windows.h>
// windows.h first: the shell headers rely on its types.
#include <shlobj.h>

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "base/detached_thread.h"
#include "platform/win32/desktop_win32.h"
#include "platform/win32/utf16.h"
#include "ports/desktop.h"

namespace vdh::win {

namespace {

// The picker's parameter record, laid out as BROWSEINFOW because its address
// goes straight to SHBrowseForFolderW.
struct BrowseInfo {
  uintptr_t Owner;
  uintptr_t Root;
  wchar_t* DisplayName;
  const wchar_t* Title;
  uint32_t Flags;
  uintptr_t Callback;
  uintptr_t LParam;
  int32_t Image;
};
static_assert(sizeof(BrowseInfo) == sizeof(BROWSEINFOW));
static_assert(offsetof(BrowseInfo, Title) == offsetof(BROWSEINFOW, lpszTitle));
static_assert(offsetof(BrowseInfo, Flags) == offsetof(BROWSEINFOW, ulFlags));
static_assert(offsetof(BrowseInfo, Image) == offsetof(BROWSEINFOW, iImage));

constexpr uint32_t kBrowseFlags = 0x51;  // return only folders, edit box, new dialog style
constexpr size_t kDisplayNameUnits = MAX_PATH;
constexpr size_t kPathUnits = 32768;

// A procedure bound by name on its first call, from a library loaded only from
// the system folder, so that a DLL planted beside the launcher is never used.
template <class Fn>
class SystemProc {
 public:
  SystemProc(const wchar_t* dll, const char* name) : dll_(dll), name_(name) {}
  Fn get() {
    std::call_once(once_, [this] {
      HMODULE lib = LoadLibraryExW(dll_, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
      if (lib) fn_ = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(lib, name_)));
    });
    return fn_;
  }

 private:
  const wchar_t* dll_;
  const char* name_;
  std::once_flag once_;
  Fn fn_ = nullptr;
};

using BrowseFn = void*(WINAPI*)(BrowseInfo*);
using PathFromIdListFn = BOOL(WINAPI*)(void*, wchar_t*);
using TaskMemFreeFn = void(WINAPI*)(void*);

SystemProc<BrowseFn> browseForFolder(L"shell32.dll", "SHBrowseForFolderW");
SystemProc<PathFromIdListFn> pathFromIdList(L"shell32.dll", "SHGetPathFromIDListW");
SystemProc<TaskMemFreeFn> taskMemFree(L"ole32.dll", "CoTaskMemFree");

std::string chosenPath(void* itemList) {
  auto toPath = pathFromIdList.get();
  if (!toPath) return "";
  std::vector<wchar_t> path(kPathUnits, L'\0');
  if (!toPath(itemList, path.data())) return "";
  return narrow(path.data());
}

std::string browse(HWND owner) {
  auto browseFn = browseForFolder.get();
  if (!browseFn) return "";
  std::vector<wchar_t> displayName(kDisplayNameUnits, L'\0');
  const std::wstring title = widen(kFolderPickerPrompt);
  BrowseInfo info{};
  info.Owner = reinterpret_cast<uintptr_t>(owner);
  info.DisplayName = displayName.data();
  info.Title = title.c_str();
  info.Flags = kBrowseFlags;
  void* itemList = browseFn(&info);
  if (!itemList) return "";
  std::string path = chosenPath(itemList);
  if (auto freeFn = taskMemFree.get()) freeFn(itemList);
  return path;
}

}  // namespace

void Win32Desktop::pickFolder(void* owner, std::function<void(std::string)> done) {
  runDetached([owner, done = std::move(done)] {
    // The dialog needs an apartment of its own; a failure shows in the dialog.
    const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    std::string path = browse(static_cast<HWND>(owner));
    if (SUCCEEDED(hr)) CoUninitialize();
    done(path);
  });
}

}  // namespace vdh::win
