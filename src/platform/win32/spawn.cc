/*
 * Starts a child process from a program name, arguments, a folder and extra environment entries.
 * spawn resolves the name through findProgram, builds the command line and, if needed, a merged
 * environment block, and then calls CreateProcessW. On success the caller receives the process
 * handle and must close it; on failure the handle is null and the error code and text are set.
 */
#include "platform/win32/spawn.h"

#include "base/path_rules.h"
#include "base/windows_command_line.h"
#include "platform/win32/utf16.h"

namespace vdh::win {

namespace {

std::wstring envValue(const wchar_t* name) {
  // The first call counts the terminating null and the second does not: a value of 4 characters
  // gives 5, then 4, and the resize drops the extra one.
  DWORD n = GetEnvironmentVariableW(name, nullptr, 0);
  if (n == 0) return {};
  std::wstring v(n, L'\0');
  n = GetEnvironmentVariableW(name, v.data(), n);
  v.resize(n);
  return v;
}

std::vector<std::wstring> splitList(const std::wstring& list) {
  std::vector<std::wstring> out;
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(L';', start);
    if (end == std::wstring::npos) end = list.size();
    std::wstring item = list.substr(start, end - start);
    if (item.size() >= 2 && item.front() == L'"' && item.back() == L'"') {
      item = item.substr(1, item.size() - 2);
    }
    // Empty items are dropped, so "a;;b" gives a and b; findProgram relies on this when it calls
    // back() on a folder.
    if (!item.empty()) out.push_back(item);
    start = end + 1;
  }
  return out;
}

bool isFile(const std::wstring& path) {
  const DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// A trailing dot does not count as an extension, but anything after a dot does: "tool.1" is looked
// up without PATHEXT.
bool hasExtension(const std::string& name) {
  const auto dot = name.rfind('.');
  return dot != std::string::npos && dot + 1 < name.size();
}

std::vector<std::string> inheritedEnvironment() {
  std::vector<std::string> entries;
  wchar_t* block = GetEnvironmentStringsW();
  if (!block) return entries;
  // The block is a run of null-terminated strings that ends with an empty one.
  for (const wchar_t* p = block; *p; p += wcslen(p) + 1) entries.push_back(narrow(p));
  FreeEnvironmentStringsW(block);
  return entries;
}

std::wstring environmentBlock(const std::vector<std::pair<std::string, std::string>>& extra) {
  std::wstring block;
  for (const auto& entry : mergeEnvironment(inheritedEnvironment(), extra)) {
    block += widen(entry);
    block += L'\0';
  }
  // A second null in a row marks the end of the block.
  block += L'\0';
  return block;
}

}  // namespace

std::wstring findProgram(const std::string& program) {
  if (program.find_first_of("\\/:") != std::string::npos) return widen(program);
  std::vector<std::wstring> exts = {L""};
  if (!hasExtension(program)) {
    std::wstring pathext = envValue(L"PATHEXT");
    exts = splitList(pathext.empty() ? L".COM;.EXE;.BAT;.CMD" : pathext);
  }
  const std::wstring name = widen(program);
  // Folder order wins over extension order: all extensions are tried in one folder before the next
  // folder.
  for (const auto& dir : splitList(envValue(L"PATH"))) {
    std::wstring base = dir;
    if (base.back() != L'\\' && base.back() != L'/') base += L'\\';
    for (const auto& ext : exts) {
      if (isFile(base + name + ext)) return base + name + ext;
    }
  }
  return {};
}

Spawned spawn(const ProcessStart& p, const SpawnOptions& options) {
  Spawned out;
  // Looking on PATH ourselves keeps CreateProcessW from preferring a program
  // of the same name in the launcher's own (player-writable) folder.
  const std::wstring program = findProgram(p.program);
  if (program.empty()) {
    out.error = ERROR_FILE_NOT_FOUND;
    out.errorText = "exec: \"" + p.program + "\": executable file not found in %PATH%";
    return out;
  }
  // Kept in a non-const string because CreateProcessW may write to the command line buffer.
  std::wstring cmd = widen(windowsCommandLine(narrow(program), p.args));
  const std::wstring dir = widen(p.workDir);
  std::wstring env;
  DWORD flags = options.creationFlags | CREATE_UNICODE_ENVIRONMENT;
  // Left empty when nothing is added, so that a null block is passed and the child inherits the
  // environment unchanged.
  if (!p.extraEnv.empty()) env = environmentBlock(p.extraEnv);

  STARTUPINFOW si{};
  si.cb = sizeof(si);
  if (options.hidden) {
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_HIDE;
  }
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(program.c_str(), cmd.data(), nullptr, nullptr, FALSE, flags,
                      env.empty() ? nullptr : env.data(), dir.empty() ? nullptr : dir.c_str(), &si,
                      &pi)) {
    // Read at once, before another call can overwrite the last error.
    out.error = GetLastError();
    out.errorText = systemErrorText(out.error);
    return out;
  }
  // Only the process handle is handed on, so the thread handle is closed here.
  CloseHandle(pi.hThread);
  out.process = pi.hProcess;
  return out;
}

}  // namespace vdh::win
