// Pieces of the URL parser shared by its two source files; not for use outside them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "support/url.h"

namespace quelvar::support::url_parts {

enum class EncodeSet { C0Control, Fragment, Query, SpecialQuery, Path, Userinfo };

// Appends `bytes` with every byte of `set` written as "%XX" (upper-case hex).
void percent_encode_append(std::string& out, std::string_view bytes, EncodeSet set);

struct HostParse {
  std::optional<UrlHost> host;
  UrlError error = UrlError::EmptyHost;
};

// The host parser; `opaque` for hosts of non-special schemes. `input` is not empty.
HostParse parse_host(std::string_view input, bool opaque);

}  // namespace quelvar::support::url_parts
