// The checks a request passes before anything is connected: method, header layer, and the
// header changes a followed redirect makes. Each answers its result or nothing on refusal.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "http_exec/records.h"

namespace quelvar::http {

// The method as sent: trimmed of Unicode white space, upper-cased (full mapping), and a token.
std::optional<std::string> normalise_method(std::string_view method);

// "Unsupported HTTP method " and the text as received, in quoted form.
std::string unsupported_method_message(std::string_view received);

// The request's header list as it goes on the wire: names trimmed, blank names skipped, names
// in lower case, values unchanged; then user-agent, accept, authorization (from `basic_credentials`
// "user:password" when not empty) and content-length (for a body of `body_size` > 0), each only
// when the request has none. Nothing when a name is not a token or a value holds a control other
// than tab, or 127: the call then ends with "builder error".
std::optional<std::vector<HttpHeader>> outgoing_headers(const std::vector<HttpHeader>& given,
                                                        std::string_view basic_credentials,
                                                        std::size_t body_size);

// The list in libcurl's form: "name: value", "name;" for an empty or blank value, plus the
// blanking lines "Content-Type:" and "Expect:" unless the list has those headers.
std::vector<std::string> curl_header_lines(const std::vector<HttpHeader>& headers);

// Removes every header of the given lower-case names.
void remove_headers(std::vector<HttpHeader>& headers, std::initializer_list<std::string_view> names);

}  // namespace quelvar::http
