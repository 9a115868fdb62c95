#pragma once
// The rules an install folder must pass, free of the disk and the process
// environment so that both rule families are tested on every build.

#include <functional>
#include <optional>
#include <string>

#include "ports/platform.h"

namespace vdh {

// The folder an install goes into by default, and the one the examples name.
inline constexpr const char* kInstallFolderName = "Q4 Vord Helm";

struct CheckedFolder {
  std::string folder;   // cleaned, when accepted
  std::string message;  // non-empty when refused
};

struct FolderRules {
  PathStyle style = PathStyle::Windows;
  // An environment variable's value, nullopt when unset.
  std::function<std::optional<std::string>(const std::string&)> env;
  // True when the cleaned folder holds the old client and no complete new one.
  std::function<bool(const std::string&)> pastaAntiga;
};

CheckedFolder validarPastaCom(const FolderRules& regras, const std::string& typed);

// The example folder the messages offer, such as C:\Q4 Vord Helm.
std::string exampleFolder(const FolderRules& regras, const std::string& drive);

// Joins "Q4 Vord Helm" unless the chosen folder already bears that name.
std::string folderFromPicker(const std::string& chosen, PathStyle style);

}  // namespace vdh
