// How a request on the application's own scheme becomes an asset: the path rules that let every
// client-side route fall back to the entry page, and the content type of the reply.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "assets/table.h"

namespace quelvar::assets {

struct ResolvedAsset {
  std::string key;           // the table key that answered
  std::string bytes;         // HTML as valid UTF-8; everything else as it unpacks
  std::string content_type;  // e.g. "text/javascript"
};

struct ResolveError {
  std::string message;  // "asset not found: " + path
};

// Resolves the path of a request (as it stands in the URL, percent-escapes and all).
std::variant<ResolvedAsset, ResolveError> resolve_request(const AssetTable& table, std::string_view request_path);

// Content type from the bytes first (PNG, WOFF2 signatures), then the key's extension, else "text/html".
std::string_view content_type_for(std::string_view key, std::string_view bytes);

// Percent-decoding; escapes that are not two hex digits stay as written, invalid UTF-8 is replaced.
std::string percent_decode(std::string_view text);

}  // namespace quelvar::assets
