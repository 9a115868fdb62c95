/*
 * Judges a folder typed by the player and completes one chosen in a picker. validarPastaCom strips
 * the text, requires a complete path, cleans it, then refuses a disk root, a protected folder and
 * the old client's folder; the first rule that fails supplies the message. The environment and the
 * old-client test come in through FolderRules, and a rule whose callback is empty is skipped.
 */
#include "launcher/client/install_folder_rules.h"

#include "base/path_rules.h"
#include "base/text.h"

namespace vdh {

namespace {

bool isWindows(const FolderRules& r) {
  return r.style == PathStyle::Windows;
}

char separator(const FolderRules& r) {
  return isWindows(r) ? '\\' : '/';
}

std::string cleanPath(const FolderRules& r, const std::string& p) {
  return isWindows(r) ? cleanWindowsPath(p) : cleanPosixPath(p);
}

// The first trim exposes the quotes to the loops, and the second removes spaces that were inside
// them. The quotes need not be paired.
std::string stripQuotesAndSpaces(const std::string& typed) {
  std::string s = trimSpace(typed);
  size_t b = 0, e = s.size();
  while (b < e && s[b] == '"') ++b;
  while (e > b && s[e - 1] == '"') --e;
  return trimSpace(std::string_view(s).substr(b, e - b));
}

// On Windows a two-character volume is a drive such as C:, so a network share is refused even
// though its path is absolute. A drive without a root, as in C:Jogos, is refused too.
bool isCompletePath(const FolderRules& r, const std::string& p) {
  if (p.empty()) return false;
  if (!isWindows(r)) return p[0] == '/';
  return isAbsoluteWindowsPath(p) && windowsVolume(p).size() == 2;
}

bool isRootFolder(const FolderRules& r, const std::string& cleaned) {
  if (!isWindows(r)) return cleaned == "/";
  return cleaned == windowsVolume(cleaned) + "\\";
}

// The variables name folders Windows guards against writes; the comparison
// adds a separator on both sides so that "Program Files2" is not taken for
// "Program Files".
std::optional<std::string> protectedBy(const FolderRules& r, const std::string& cleaned) {
  static const char* const kVars[] = {"ProgramFiles", "ProgramFiles(x86)", "ProgramW6432",
                                      "SystemRoot"};
  if (!r.env) return std::nullopt;
  // Both sides are lowercased and end in a separator, so the protected folder itself matches as
  // well as what lies below it: "c:\windows\" is a prefix of "c:\windows\temp\".
  const std::string pasta = lowerText(cleaned) + separator(r);
  for (const char* name : kVars) {
    auto value = r.env(name);
    if (!value || value->empty()) continue;
    const std::string prefixo = lowerText(cleanPath(r, *value)) + separator(r);
    if (pasta.rfind(prefixo, 0) == 0) return *value;
  }
  return std::nullopt;
}

}  // namespace

// The drive matters only in the Windows style. Elsewhere HOME is used when it is an absolute path,
// and a HOME of "/" is dropped to avoid a double slash.
std::string exampleFolder(const FolderRules& r, const std::string& drive) {
  if (isWindows(r)) return drive + "\\" + kInstallFolderName;
  auto home = r.env ? r.env("HOME") : std::nullopt;
  if (home && !home->empty() && (*home)[0] == '/') {
    std::string h = cleanPosixPath(*home);
    return (h == "/" ? "" : h) + "/" + kInstallFolderName;
  }
  return std::string("/") + kInstallFolderName;
}

CheckedFolder validarPastaCom(const FolderRules& r, const std::string& typed) {
  const std::string s = stripQuotesAndSpaces(typed);
  if (!isCompletePath(r, s)) {
    return {"", "Escolha uma pasta completa, por exemplo " + exampleFolder(r, "C:") + "."};
  }
  // The checks below compare text, so they need the cleaned form, which is also what the caller
  // gets back.
  const std::string cleaned = cleanPath(r, s);
  if (isRootFolder(r, cleaned)) {
    return {"",
            "Escolha uma pasta, não a raiz do disco (ex.: " + cleaned + kInstallFolderName + ")."};
  }
  if (auto value = protectedBy(r, cleaned)) {
    return {"", "Não instale em " + *value +
                    " (o Windows bloqueia a gravação lá). Escolha outra pasta, ex.: C:\\" +
                    kInstallFolderName + "."};
  }
  if (r.pastaAntiga && r.pastaAntiga(cleaned)) {
    return {"", "Essa é a pasta do client antigo. Escolha uma pasta separada para o client novo."};
  }
  return {cleaned, ""};
}

// Compares the last component without regard to case or trailing separators: "D:\q4 vord helm\"
// comes back unchanged, while "D:\Jogos" becomes "D:\Jogos\Q4 Vord Helm". A backslash separates
// only in the Windows style, since elsewhere it can be part of a name.
std::string folderFromPicker(const std::string& chosen, PathStyle style) {
  auto isSep = [style](char c) { return c == '/' || (style == PathStyle::Windows && c == '\\'); };
  size_t end = chosen.size();
  while (end > 0 && isSep(chosen[end - 1])) --end;
  size_t start = end;
  while (start > 0 && !isSep(chosen[start - 1])) --start;
  std::string last = chosen.substr(start, end - start);
  if (equalFold(last, kInstallFolderName)) return chosen;
  std::string out = chosen;
  // A choice such as "D:\" already ends in a separator and must not get a second one.
  if (out.empty() || !isSep(out.back())) out += style == PathStyle::Windows ? '\\' : '/';
  return out + kInstallFolderName;
}

}  // namespace vdh
