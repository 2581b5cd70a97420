// The form in which an extra web origin that the user typed is stored.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quelvar::web_agent {

// For an entry already trimmed of white space: the ASCII serialisation of its origin when it is
// an absolute http or https URL with a host, no user name or password, no query or fragment
// (an empty one counts) and a path of at most a single slash; nothing otherwise.
std::optional<std::string> extra_origin_form(std::string_view trimmed_entry);

// "{entry} is not a web address like https://{example host}".
std::string not_a_web_address_message(std::string_view trimmed_entry);

}  // namespace quelvar::web_agent
