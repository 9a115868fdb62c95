/*
 * Checks where desktopFolder() looks for the desktop and what createShortcut() leaves there. The
 * fixture points HOME into the sandbox and clears two XDG variables, so each test starts from the
 * bare default and adds overrides. One test climbs through the sources of the folder, one lets GIO
 * start real entries, and one reads the entry's text. The process environment is the shared state,
 * which is why it is saved before and restored after every test.
 */
#include <gio/gdesktopappinfo.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "base/files.h"
#include "platform/linux/desktop_entry.h"
#include "platform/linux/desktop_linux.h"
#include "support/posix_shell.h"
#include "support/sandbox.h"

namespace vdh {
namespace {

class DesktopEntry : public test::SandboxTest {
 protected:
  void SetUp() override {
    for (const char* v : {"XDG_DESKTOP_DIR", "XDG_CONFIG_HOME", "HOME"}) {
      const char* old = std::getenv(v);
      // nullopt marks a variable that was unset, so TearDown can tell it from one set to an empty
      // string. The text is copied because a later setenv may invalidate getenv's pointer.
      saved_.push_back({v, old ? std::optional<std::string>(old) : std::nullopt});
    }
    setenv("HOME", box.path("home").c_str(), 1);
    unsetenv("XDG_DESKTOP_DIR");
    unsetenv("XDG_CONFIG_HOME");
  }
  void TearDown() override {
    for (auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(DesktopEntry, FindsTheDesktopFolder) {
  const std::string home = box.path("home");
  EXPECT_EQ(desktopFolder(), home + "/Desktop");

  box.write("home/.config/user-dirs.dirs",
            "# written by xdg-user-dirs-update\nXDG_DOWNLOAD_DIR=\"$HOME/Baixar\"\n"
            "XDG_DESKTOP_DIR=\"$HOME/Área de trabalho\"\n");
  EXPECT_EQ(desktopFolder(), home + "/Área de trabalho");

  // The file under home/.config still exists here, so this result shows that XDG_CONFIG_HOME takes
  // its place. Next, XDG_DESKTOP_DIR outranks both files.
  box.write("cfg/user-dirs.dirs", "XDG_DESKTOP_DIR=\"/srv/mesa\"\n");
  setenv("XDG_CONFIG_HOME", box.path("cfg").c_str(), 1);
  EXPECT_EQ(desktopFolder(), "/srv/mesa");

  setenv("XDG_DESKTOP_DIR", "/outra/mesa", 1);
  EXPECT_EQ(desktopFolder(), "/outra/mesa");
}

// The entry is handed to GIO, the same code desktops use to start it; the
// program it starts records the path it was started as and its folder.
TEST_F(DesktopEntry, StartsTheLauncherWhateverItsPathHolds) {
  const char* const nasty[] = {
      "Q4 Vord Helm",           "Jogo's \"aspas\"",
      "cifrão $HOME e `crase`", "barra \\ invertida \\\\ dupla",
      "Игры 游戏 ação",
  };
  setenv("XDG_DESKTOP_DIR", box.path("mesa").c_str(), 1);
  makeDirs(box.path("mesa"));
  const std::string out = box.path("saida.txt");
  LinuxDesktop desktop;
  for (const char* name : nasty) {
    SCOPED_TRACE(name);
    const std::string dir = box.dir() + "/" + name;  // joinPath would turn "\\" into "/"
    makeDirs(dir);
    const std::string exe = dir + "/Vordhelm-Launcher";
    // The script writes its own $0 and $PWD, so the output shows both how Exec was unquoted and
    // whether Path became the working directory.
    writeFileDirect(exe,
                    "#!/bin/sh\nprintf '%s\\n%s\\n' \"$0\" \"$PWD\" > " + test::shq(out) + "\n");
    ASSERT_TRUE(test::sh("chmod +x " + test::shq(exe)));
    // Without this, the waits below could be met by the previous round's output.
    removeFile(out);

    ASSERT_TRUE(desktop.createShortcut(exe, dir));
    const std::string entry = box.path("mesa/Q4 Vord Helm.desktop");
    EXPECT_TRUE(test::sh("test -x " + test::shq(entry)));

    GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(entry.c_str());
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(g_app_info_get_name(G_APP_INFO(info)), "Q4 Vord Helm");
    GError* err = nullptr;
    EXPECT_TRUE(g_app_info_launch(G_APP_INFO(info), nullptr, nullptr, &err))
        << (err ? err->message : "");
    if (err) g_error_free(err);
    g_object_unref(info);

    // Launching does not wait for the script, and the shell creates the file before printf fills
    // it, so first wait for content, then compare.
    ASSERT_TRUE(test::waitFor([&] { return box.read("saida.txt").size() > 0; }));
    ASSERT_TRUE(test::waitFor([&] { return box.read("saida.txt") == exe + "\n" + dir + "\n"; }))
        << box.read("saida.txt");
  }
}

TEST_F(DesktopEntry, ReplacesAnExistingShortcutAndNeedsADesktop) {
  LinuxDesktop desktop;
  setenv("XDG_DESKTOP_DIR", box.path("mesa").c_str(), 1);
  // The mesa folder does not exist yet, so there is nowhere to put the shortcut and the call
  // reports failure.
  EXPECT_FALSE(desktop.createShortcut("/opt/q4/Vordhelm-Launcher", "/opt/q4"));

  box.write("mesa/Q4 Vord Helm.desktop", "[Desktop Entry]\nExec=velho\n");
  ASSERT_TRUE(desktop.createShortcut("/opt/q4/Vordhelm-Launcher", "/opt/q4"));
  std::string text = box.read("mesa/Q4 Vord Helm.desktop");
  EXPECT_EQ(text.find("velho"), std::string::npos);
  EXPECT_NE(text.find("Path=/opt/q4\n"), std::string::npos);
  EXPECT_NE(text.find("Icon="), std::string::npos);
  EXPECT_FALSE(box.exists("mesa/.Q4 Vord Helm.desktop.tmp"));

  // A percent sign would start a field code; it is doubled. (GIO cannot start
  // such an entry: it looks the program up before expanding field codes.)
  ASSERT_TRUE(desktop.createShortcut("/opt/100%u/Vordhelm-Launcher", "/opt/100%u"));
  text = box.read("mesa/Q4 Vord Helm.desktop");
  EXPECT_NE(text.find("Exec=\"/opt/100%%u/Vordhelm-Launcher\"\n"), std::string::npos) << text;
  // Field codes exist only in Exec, so Path keeps its single percent sign.
  EXPECT_NE(text.find("Path=/opt/100%u\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace vdh
