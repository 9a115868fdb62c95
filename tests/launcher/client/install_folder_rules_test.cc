/*
 * Table-driven checks of the rules that accept or refuse an install folder, and of the step that
 * turns a picked folder into the final one. The validator's surroundings are plain data: regras()
 * builds a FolderRules from a path style, a map of environment variables and one old client
 * folder, so Windows and POSIX rules can both be tested on the same machine. Each row then goes
 * through check(), which expects either a normalised folder or an exact message. The picker test
 * needs no rules and calls its function directly.
 */
#include "launcher/client/install_folder_rules.h"

#include <gtest/gtest.h>

#include <map>

namespace vdh {
namespace {

const char* const kCompleta = "Escolha uma pasta completa, por exemplo C:\\Q4 Vord Helm.";
const char* const kAntiga =
    "Essa é a pasta do client antigo. Escolha uma pasta separada para o client novo.";

// Exactly one of folder and message is set in a row. A row without a folder must have a message,
// because check() compares against it without testing for null.
struct Case {
  const char* typed;
  const char* folder;   // accepted as this, or nullptr
  const char* message;  // refused with this, or nullptr
};

// The lambdas hold their own copies of the map and the old folder, so the rules stay usable after
// the arguments are gone. The old folder is compared as an exact string: "E:\Jogos\Q4\" is
// recognised only because its trailing separator has been removed by the time the hook is asked.
FolderRules regras(PathStyle style, std::map<std::string, std::string> env,
                   std::string antiga = "") {
  FolderRules r;
  r.style = style;
  r.env = [env](const std::string& name) -> std::optional<std::string> {
    auto it = env.find(name);
    // An unset variable gives nullopt while one set to "" gives an empty string, so a table can
    // tell the two apart.
    if (it == env.end()) return std::nullopt;
    return it->second;
  };
  r.pastaAntiga = [antiga](const std::string& folder) { return folder == antiga; };
  return r;
}

// The field that does not apply must be empty too: a refusal may not hand back a folder, nor an
// acceptance a message.
void check(const FolderRules& r, const Case& c) {
  auto v = validarPastaCom(r, c.typed);
  if (c.folder) {
    EXPECT_EQ(v.message, "") << c.typed;
    EXPECT_EQ(v.folder, c.folder) << c.typed;
  } else {
    EXPECT_EQ(v.message, c.message) << c.typed;
    EXPECT_EQ(v.folder, "") << c.typed;
  }
}

TEST(ValidarPasta, WindowsRules) {
  // The values differ in form on purpose of coverage: forward slashes with a trailing one,
  // capitals, and an empty ProgramW6432, which must protect nothing, or ordinary folders would be
  // refused.
  auto r = regras(PathStyle::Windows,
                  {{"ProgramFiles", "C:\\Program Files"},
                   {"ProgramFiles(x86)", "C:/Program Files (x86)/"},
                   {"ProgramW6432", ""},
                   {"SystemRoot", "C:\\WINDOWS"}},
                  "E:\\Jogos\\Q4");
  const std::string pf =
      "Não instale em C:\\Program Files (o Windows bloqueia a gravação lá). Escolha outra pasta, "
      "ex.: C:\\Q4 Vord Helm.";
  // Blanks and quotes go first, then dots are resolved, and only then is the result judged:
  // "D:\Jogos\.." becomes "D:\" and is refused as a root. Protected folders match without regard
  // to case but only at a separator, so "C:\Program Files2\Q4" passes. The message quotes the
  // variable's value as it was set, not what was typed.
  const Case cases[] = {
      {"  \" D:\\Jogos\\Q4 \"  ", "D:\\Jogos\\Q4", nullptr},
      {"\"\"D:\\Jogos\\Q4\"", "D:\\Jogos\\Q4", nullptr},
      {"D:/Jogos//Q4/", "D:\\Jogos\\Q4", nullptr},
      {"d:\\a\\.\\b\\..\\c", "d:\\a\\c", nullptr},
      {"Jogos\\Q4", nullptr, kCompleta},
      {"D:", nullptr, kCompleta},
      {"D:Jogos", nullptr, kCompleta},
      {"\\\\servidor\\jogos\\Q4", nullptr, kCompleta},
      {"\\Jogos", nullptr, kCompleta},
      {"", nullptr, kCompleta},
      {"  \"\"  ", nullptr, kCompleta},
      {"D:\\", nullptr, "Escolha uma pasta, não a raiz do disco (ex.: D:\\Q4 Vord Helm)."},
      {"D:\\Jogos\\..", nullptr, "Escolha uma pasta, não a raiz do disco (ex.: D:\\Q4 Vord Helm)."},
      {"c:\\program files\\q4", nullptr, pf.c_str()},
      {"C:\\Program Files", nullptr, pf.c_str()},
      {"C:\\PROGRAM FILES\\", nullptr, pf.c_str()},
      {"C:\\Program Files2\\Q4", "C:\\Program Files2\\Q4", nullptr},
      {"C:\\Program Files (x86)\\Q4", nullptr,
       "Não instale em C:/Program Files (x86)/ (o Windows bloqueia a gravação lá). Escolha outra "
       "pasta, ex.: C:\\Q4 Vord Helm."},
      {"c:\\windows\\system32\\q4", nullptr,
       "Não instale em C:\\WINDOWS (o Windows bloqueia a gravação lá). Escolha outra pasta, ex.: "
       "C:\\Q4 Vord Helm."},
      {"C:\\Windows.old\\Q4", "C:\\Windows.old\\Q4", nullptr},
      {"E:\\Jogos\\Q4\\", nullptr, kAntiga},
      {"E:\\Jogos\\Q4novo", "E:\\Jogos\\Q4novo", nullptr},
  };
  for (const auto& c : cases) check(r, c);
}

TEST(ValidarPasta, WindowsRulesCheckTheVariablesInOrder) {
  // Both variables protect the folder; the message names the first one set.
  auto r = regras(PathStyle::Windows, {{"ProgramFiles", "C:\\Apps"}, {"ProgramW6432", "c:\\apps"}});
  // Both values match regardless of case, so the capitals in "C:\Apps" show that ProgramFiles
  // supplied the text.
  check(r, {"C:\\Apps\\Q4", nullptr,
            "Não instale em C:\\Apps (o Windows bloqueia a gravação lá). Escolha outra pasta, "
            "ex.: C:\\Q4 Vord Helm."});
}

TEST(ValidarPasta, PosixRules) {
  // ProgramFiles protects its folder under POSIX rules as well, with the same Windows wording in
  // the message.
  auto r = regras(PathStyle::Posix, {{"HOME", "/home/ana"}, {"ProgramFiles", "/opt/pf"}},
                  "/srv/q4antigo");
  const char* const completa = "Escolha uma pasta completa, por exemplo /home/ana/Q4 Vord Helm.";
  // "~" is not expanded and a drive letter is not absolute here, so both count as incomplete
  // paths.
  const Case cases[] = {
      {" \"/home/ana/Q4 Vord Helm\" ", "/home/ana/Q4 Vord Helm", nullptr},
      {"/home//ana/./jogos/../Q4/", "/home/ana/Q4", nullptr},
      {"C:\\Jogos", nullptr, completa},
      {"jogos/Q4", nullptr, completa},
      {"~/Q4", nullptr, completa},
      {"", nullptr, completa},
      {"/", nullptr, "Escolha uma pasta, não a raiz do disco (ex.: /Q4 Vord Helm)."},
      {"/tmp/..", nullptr, "Escolha uma pasta, não a raiz do disco (ex.: /Q4 Vord Helm)."},
      {"/opt/pf/q4", nullptr,
       "Não instale em /opt/pf (o Windows bloqueia a gravação lá). Escolha outra pasta, ex.: "
       "C:\\Q4 Vord Helm."},
      {"/opt/pf2/q4", "/opt/pf2/q4", nullptr},
      {"/srv/q4antigo/", nullptr, kAntiga},
  };
  for (const auto& c : cases) check(r, c);
}

TEST(ValidarPasta, PosixExampleWithoutHome) {
  // With no HOME to build the example from, it falls back to a folder directly under "/".
  auto r = regras(PathStyle::Posix, {});
  check(r, {"relativa", nullptr, "Escolha uma pasta completa, por exemplo /Q4 Vord Helm."});
}

TEST(PastaDoPicker, JoinsTheClientFolderUnlessAlreadyChosen) {
  struct PickCase {
    PathStyle style;
    const char* chosen;
    const char* result;
  };
  // Only the last component counts, compared without regard to case and kept as spelled. A
  // backslash separates only in Windows style, so "a\Q4 Vord Helm" is a single POSIX name and
  // still gets the client folder appended.
  const PickCase cases[] = {
      {PathStyle::Windows, "D:\\Games", "D:\\Games\\Q4 Vord Helm"},
      {PathStyle::Windows, "D:\\", "D:\\Q4 Vord Helm"},
      {PathStyle::Windows, "D:\\Games\\Q4 Vord Helm", "D:\\Games\\Q4 Vord Helm"},
      {PathStyle::Windows, "D:\\Games\\q4 VORD helm", "D:\\Games\\q4 VORD helm"},
      {PathStyle::Windows, "D:\\Q4 Vord Helm\\Jogos", "D:\\Q4 Vord Helm\\Jogos\\Q4 Vord Helm"},
      {PathStyle::Windows, "\\\\nas\\jogos", "\\\\nas\\jogos\\Q4 Vord Helm"},
      {PathStyle::Posix, "/home/ana", "/home/ana/Q4 Vord Helm"},
      {PathStyle::Posix, "/", "/Q4 Vord Helm"},
      {PathStyle::Posix, "/mnt/Q4 VORD HELM", "/mnt/Q4 VORD HELM"},
      {PathStyle::Posix, "/mnt/a\\Q4 Vord Helm", "/mnt/a\\Q4 Vord Helm/Q4 Vord Helm"},
  };
  for (const auto& c : cases) EXPECT_EQ(folderFromPicker(c.chosen, c.style), c.result) << c.chosen;
}

}  // namespace
}  // namespace vdh
