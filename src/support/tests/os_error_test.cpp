// The OS-error form: exact English texts with the error number, whatever the user's locale.
#include <gtest/gtest.h>

#include <errno.h>
#include <stdlib.h>
#include <locale.h>

#include <string.h>

#include <cstdlib>
#include <future>
#include <string>
#include <system_error>

#include "support/os_error.h"

namespace quelvar::support {
namespace {

TEST(OsError, NamesThePathTheDescriptionAndTheNumber) {
  struct Case {
    std::string path;
    int errno_value;
    std::string expected;
  };
  const Case cases[] = {
      {"/r/s.yaml", EACCES, "/r/s.yaml: Permission denied (os error 13)"},
      {"/r/c", EISDIR, "/r/c: Is a directory (os error 21)"},
      {"/r/a/b", ENOTDIR, "/r/a/b: Not a directory (os error 20)"},
      {"/r/x", ENOENT, "/r/x: No such file or directory (os error 2)"},
      {"127.0.0.1:8765", EADDRINUSE, "127.0.0.1:8765: Address already in use (os error 98)"},
      {"/r/\xFF", EEXIST, "/r/\xEF\xBF\xBD: File exists (os error 17)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(os_error(c.path, c.errno_value), c.expected);
    EXPECT_EQ(os_error(c.path, std::error_code(c.errno_value, std::system_category())), c.expected);
    EXPECT_EQ(os_error(c.path, std::make_error_code(static_cast<std::errc>(c.errno_value))),
              c.expected);
  }
  EXPECT_EQ(os_error_text(EACCES), "Permission denied (os error 13)");
  EXPECT_EQ(os_error_text(std::error_code(EMFILE, std::system_category())),
            "Too many open files (os error 24)");
}

// A German locale compiled for this test into a folder of its own (LOCPATH), so the check
// does not depend on which locales the machine has generated.
TEST(OsError, StaysEnglishUnderATranslatedLocale) {
  char dir[] = "/tmp/os-error-locale-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string locales = dir;
  const std::string compile =
      "localedef -i de_DE -f UTF-8 " + locales + "/de_DE.UTF-8 >/dev/null 2>&1";
  const bool compiled = std::system(compile.c_str()) == 0;
  setenv("LOCPATH", locales.c_str(), 1);
  const char* before = setlocale(LC_ALL, nullptr);
  const std::string saved = before ? before : "C";
  const bool switched = compiled && setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
  const std::string translated = strerror(EACCES);
  const std::string text = os_error("/r", EACCES);
  setlocale(LC_ALL, saved.c_str());
  unsetenv("LOCPATH");
  std::system(("rm -rf " + locales).c_str());
  if (!switched || translated == "Permission denied") {
    GTEST_SKIP() << "no German locale with translated system messages could be made here "
                    "(localedef and the libc translations of the package locales are needed)";
  }
  EXPECT_EQ(text, "/r: Permission denied (os error 13)");
}

TEST(OsError, OtherCategoriesGiveTheirOwnMessage) {
  const auto code = std::make_error_code(std::future_errc::no_state);
  EXPECT_EQ(os_error("/r", code), "/r: " + code.message());
  EXPECT_EQ(os_error_text(code), code.message());
}

}  // namespace
}  // namespace quelvar::support
