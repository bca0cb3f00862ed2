/*
 * Checks the text of the Linux desktop entry: how the executable path is quoted and which lines
 * register the link scheme.
 */
#include <gtest/gtest.h>

#include "core/desktop_entry.hpp"

using namespace tarvel::host;

TEST(DesktopEntry, ExecArgumentQuoting) {
  struct Row {
    const char* path;
    const char* expected;
  };
  // Two layers of escaping add up: quoting puts a backslash before `$`, a backtick, a quote or a
  // backslash, and the file format doubles backslashes. So `$` gains two and one backslash becomes
  // four. `%` is doubled because it starts a field code.
  const Row rows[] = {
      {"/usr/bin/tarvel", R"("/usr/bin/tarvel")"},
      {"/home/an na/Tarvel App/tarvel", R"("/home/an na/Tarvel App/tarvel")"},
      {"/opt/100%/tarvel", R"("/opt/100%%/tarvel")"},
      {"/opt/$HOME/`x`/tarvel", R"("/opt/\\$HOME/\\`x\\`/tarvel")"},
      {"/opt/a\"b/tarvel", R"("/opt/a\\"b/tarvel")"},
      {"/opt/back\\slash", R"("/opt/back\\\\slash")"},
  };
  for (const auto& row : rows) EXPECT_EQ(desktop_exec_quote(row.path), row.expected) << row.path;
}

TEST(DesktopEntry, RegistersTheSchemeForTheExecutable) {
  auto text = desktop_entry_text("/home/u/my apps/tarvel");
  // `rfind` with position 0 matches at the very start only.
  EXPECT_EQ(text.rfind("[Desktop Entry]\n", 0), 0u);
  EXPECT_NE(text.find("\nExec=\"/home/u/my apps/tarvel\" %u\n"), std::string::npos);
  EXPECT_NE(text.find("\nMimeType=x-scheme-handler/tarvel;\n"), std::string::npos);
  EXPECT_NE(text.find("\nType=Application\n"), std::string::npos);
  EXPECT_NE(text.find("\nName=Tarvel\n"), std::string::npos);
  EXPECT_NE(text.find("\nIcon=com.tarvel.app\n"), std::string::npos);  // the installed hicolor icon
}
