// The quoted form in which messages show a text the user gave: double quotes, escapes for
// quote, backslash and the usual controls, \u{hex} for any other non-printable character.
#pragma once

#include <string>
#include <string_view>

namespace quelvar::support {

// Invalid UTF-8 in `text` is shown as U+FFFD.
std::string quoted_form(std::string_view text);

}  // namespace quelvar::support
