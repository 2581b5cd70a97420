// The one JSON writer of the host: compact text from nlohmann values, with our own string
// escaping and double format (dump() differs in both), and no way to fail.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace quelvar::support {

// Compact JSON text. An ordered_json keeps its keys in insertion order (IPC reply text); a json
// keeps them in ascending byte order (the agent's values). Never throws on any content:
// invalid UTF-8 in strings and keys comes out as U+FFFD, non-finite doubles as null.
std::string write_json(const nlohmann::ordered_json& value);
std::string write_json(const nlohmann::json& value);

// The same, appended to `out`.
void append_json(std::string& out, const nlohmann::ordered_json& value);
void append_json(std::string& out, const nlohmann::json& value);

// A JSON string literal, quotes included: `"`, `\` and controls below 32 escaped (\b \t \n \f \r,
// the others \u00xx), everything else as raw UTF-8, each maximal invalid subsequence as U+FFFD.
void append_json_string(std::string& out, std::string_view text);

// The shortest digits that read back as the same double, in plain decimal with zeros as needed
// and at least one fractional digit: 0.0, 12.0, 1503.7, 18446744073709552000.0, -0.0.
// Non-finite values, which JSON cannot hold, give "inf", "-inf" and "NaN"; the writer puts
// null in their place.
std::string format_double(double value);

}  // namespace quelvar::support
