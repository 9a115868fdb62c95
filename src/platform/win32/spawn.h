#pragma once
// CreateProcessW with what the launcher needs: a program found on PATH, its
// arguments quoted, a working folder, extra environment entries, and a hidden
// window on request. Shared by the process starter and the shell helpers.

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "ports/process.h"

namespace vdh::win {

struct Spawned {
  HANDLE process = nullptr;  // owned by the caller; null on failure
  DWORD error = 0;           // the Windows error of the failed start
  std::string errorText;
};

struct SpawnOptions {
  bool hidden = false;
  DWORD creationFlags = 0;
};

Spawned spawn(const ProcessStart& p, const SpawnOptions& options = {});

// A bare program name looked up in the folders of PATH, trying PATHEXT's
// extensions when it has none; a name with a folder part is used as given.
// "" when nothing is found.
std::wstring findProgram(const std::string& program);

}  // namespace vdh::win
