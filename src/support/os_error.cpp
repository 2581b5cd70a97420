// Operating-system error texts from strerror_l under a "C" locale object: GTK switches the
// process to the user's locale, where plain strerror would answer in the user's language.
#include "support/os_error.h"

#include <locale.h>
#include <string.h>

#include "support/utf8.h"

namespace quelvar::support {

namespace {

locale_t c_locale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return locale;
}

}  // namespace

std::string os_error_text(int errno_value) {
  std::string description;
  if (const locale_t locale = c_locale()) {
    description = strerror_l(errno_value, locale);
  } else {
    description = "Unknown error " + std::to_string(errno_value);
  }
  return description + " (os error " + std::to_string(errno_value) + ")";
}

std::string os_error_text(std::error_code code) {
  if (code.category() == std::system_category() || code.category() == std::generic_category()) {
    return os_error_text(code.value());
  }
  return code.message();
}

std::string os_error(std::string_view path_or_address, int errno_value) {
  return to_valid_utf8(path_or_address) + ": " + os_error_text(errno_value);
}

std::string os_error(std::string_view path_or_address, std::error_code code) {
  return to_valid_utf8(path_or_address) + ": " + os_error_text(code);
}

}  // namespace quelvar::support
