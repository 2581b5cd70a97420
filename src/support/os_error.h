// The form in which an operating-system failure reaches the user: the path or address it
// concerns, ": ", the system's description and "(os error N)", always in English.
#pragma once

#include <string>
#include <string_view>
#include <system_error>

namespace quelvar::support {

// "{description} (os error {N})", e.g. "Permission denied (os error 13)". The description is
// the C locale's, so a user's translated locale never changes the text.
std::string os_error_text(int errno_value);

// As above for a system or generic error code; another category gives its own message text.
std::string os_error_text(std::error_code code);

// "{path_or_address}: {description} (os error {N})". Invalid UTF-8 in the path is shown as U+FFFD.
std::string os_error(std::string_view path_or_address, int errno_value);

// As above for a system or generic error code; another category gives its own message text.
std::string os_error(std::string_view path_or_address, std::error_code code);

}  // namespace quelvar::support
