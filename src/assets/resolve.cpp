// Request resolution and content types for served assets.
#include "assets/resolve.h"

#include <array>
#include <optional>
#include <utility>

#include "assets/provider.h"
#include "support/utf8.h"

namespace quelvar::assets {
namespace {

// Turns a request path into table keys to try and labels the answer with a content type.
// resolve_request trims the path, decodes it with percent_decode, which reads escapes through
// hex_value, and asks the provider for up to four keys in turn. The first asset that unpacks goes
// with its key to content_type_for, which uses lower to match extensions in any case. Nothing is
// kept between calls, and the table is only read.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// The extension table: the rows the interface's build needs, then the rows that workers, modules,
// WebAssembly and the usual media need (without them they would fall back to "text/html").
constexpr std::array<std::pair<std::string_view, std::string_view>, 18> kExtensions{{
    {".html", "text/html"},
    {".js", "text/javascript"},
    {".css", "text/css"},
    {".svg", "image/svg+xml"},
    {".ico", "image/vnd.microsoft.icon"},
    {".png", "image/png"},
    {".woff2", "application/font-woff"},
    {".mjs", "text/javascript"},
    {".wasm", "application/wasm"},
    {".json", "application/json"},
    {".map", "application/json"},
    {".woff", "font/woff"},
    {".ttf", "font/ttf"},
    {".webp", "image/webp"},
    {".jpg", "image/jpeg"},
    {".jpeg", "image/jpeg"},
    {".gif", "image/gif"},
    {".txt", "text/plain"},
}};

}  // namespace

std::string percent_decode(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Two more characters must follow the sign: in "%41" i + 2 is 2, below the size 3, while "%4"
    // is copied as written.
    if (text[i] == '%' && i + 2 < text.size()) {
      int hi = hex_value(text[i + 1]);
      int lo = hex_value(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        bytes.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    bytes.push_back(text[i]);
  }
  // UTF-8 is checked once all bytes are joined, because one character may span several escapes:
  // "%C3%A9" is two bytes but one letter.
  return support::to_valid_utf8(bytes);
}

std::string_view content_type_for(std::string_view key, std::string_view bytes) {
  if (bytes.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8)) return "image/png";
  if (bytes.substr(0, 4) == "wOF2") return "application/font-woff";
  // Only the last path segment is searched for a dot, so "/dir.js/file" has no extension and
  // "/a.js.map" gives ".map".
  std::size_t slash = key.rfind('/');
  std::string name = lower(slash == std::string_view::npos ? key : key.substr(slash + 1));
  std::size_t dot = name.rfind('.');
  if (dot != std::string::npos) {
    std::string_view ext = std::string_view(name).substr(dot);
    for (const auto& [e, type] : kExtensions) {
      if (e == ext) return type;
    }
  }
  return "text/html";
}

std::variant<ResolvedAsset, ResolveError> resolve_request(const AssetTable& table, std::string_view request_path) {
  std::string_view raw = request_path;
  // Trimmed before decoding, so an ending "%2F" stays part of the path.
  if (!raw.empty() && raw.back() == '/') raw.remove_suffix(1);
  std::string path = percent_decode(raw);
  if (path.empty()) {
    path = "index.html";
  } else if (path.front() == '/') {
    path.erase(0, 1);
  }

  // The order sets the priority: "/guide/" tries "/guide", "/guide.html" and "/guide/index.html"
  // before the entry page.
  const std::array<std::string, 4> candidates{"/" + path, "/" + path + ".html", "/" + path + "/index.html",
                                              std::string("/index.html")};
  for (const std::string& key : candidates) {
    std::optional<std::string> bytes = get(table, key);  // a stream that does not decode counts as absent
    if (!bytes) continue;
    ResolvedAsset asset{key, std::move(*bytes), {}};
    if (key.ends_with(".html")) asset.bytes = support::to_valid_utf8(asset.bytes);
    asset.content_type = std::string(content_type_for(key, asset.bytes));
    return asset;
  }
  // Reached only when "/index.html" gives no bytes either.
  return ResolveError{"asset not found: /" + path};
}

}  // namespace quelvar::assets
