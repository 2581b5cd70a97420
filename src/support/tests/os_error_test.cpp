// The OS-error form: exact English texts with the error number, whatever the user's locale.
#include <gtest/gtest.h>

#include <errno.h>
#include <locale.h>

#include <string.h>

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
}

TEST(OsError, StaysEnglishUnderATranslatedLocale) {
  const char* before = setlocale(LC_ALL, nullptr);
  const std::string saved = before ? before : "C";
  bool translated = false;
  for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "es_ES.UTF-8"}) {
    if (setlocale(LC_ALL, name) && std::string(strerror(EACCES)) != "Permission denied") {
      translated = true;
      break;
    }
  }
  const std::string text = os_error("/r", EACCES);
  setlocale(LC_ALL, saved.c_str());
  if (!translated) GTEST_SKIP() << "no locale with translated system messages is installed here";
  EXPECT_EQ(text, "/r: Permission denied (os error 13)");
}

TEST(OsError, OtherCategoriesGiveTheirOwnMessage) {
  const auto code = std::make_error_code(std::future_errc::no_state);
  EXPECT_EQ(os_error("/r", code), "/r: " + code.message());
}

}  // namespace
}  // namespace quelvar::support
