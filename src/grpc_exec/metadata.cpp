// Checking outgoing metadata and reading received metadata.
#include "grpc_exec/metadata.h"

#include "grpc_exec/unicode_text.h"
#include "support/quoted.h"

namespace quelvar::grpc_exec {
namespace {

bool ends_with_bin(std::string_view key) {
  return key.size() >= 4 && key.substr(key.size() - 4) == "-bin";
}

// grpc's core takes these bytes only; other HTTP token characters would abort the process.
bool is_sendable_key(std::string_view key) {
  for (char c : key) {
    bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || c == '.' || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

bool is_visible_ascii(std::string_view value, bool allow_tab) {
  for (char c : value) {
    auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 || byte > 0x7E) && !(allow_tab && byte == '\t')) return false;
  }
  return true;
}

std::string base64_padded(std::string_view bytes) {
  static const char alphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    unsigned n = (static_cast<unsigned char>(bytes[i]) << 16) |
                 (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                 static_cast<unsigned char>(bytes[i + 2]);
    out += alphabet[(n >> 18) & 63];
    out += alphabet[(n >> 12) & 63];
    out += alphabet[(n >> 6) & 63];
    out += alphabet[n & 63];
  }
  if (i + 1 == bytes.size()) {
    unsigned n = static_cast<unsigned char>(bytes[i]) << 16;
    out += alphabet[(n >> 18) & 63];
    out += alphabet[(n >> 12) & 63];
    out += "==";
  } else if (i + 2 == bytes.size()) {
    unsigned n = (static_cast<unsigned char>(bytes[i]) << 16) |
                 (static_cast<unsigned char>(bytes[i + 1]) << 8);
    out += alphabet[(n >> 18) & 63];
    out += alphabet[(n >> 12) & 63];
    out += alphabet[(n >> 6) & 63];
    out += '=';
  }
  return out;
}

}  // namespace

std::variant<std::vector<std::pair<std::string, std::string>>, std::string> outgoing_metadata(
    const std::vector<HttpHeader>& entries) {
  std::vector<std::pair<std::string, std::string>> metadata;
  for (const HttpHeader& entry : entries) {
    std::string key = unicode_lower(trim_unicode(entry.name));
    if (key.empty()) continue;
    bool valid = is_sendable_key(key) && (ends_with_bin(key) || is_visible_ascii(entry.value, false));
    if (!valid) return "Invalid gRPC metadata " + support::quoted_form(key);
    if (key == "grpc-timeout") continue;
    metadata.emplace_back(std::move(key), entry.value);
  }
  return metadata;
}

std::vector<HttpHeader> headers_from_metadata(
    const std::multimap<grpc::string_ref, grpc::string_ref>& metadata) {
  std::vector<HttpHeader> headers;
  for (const auto& [key_ref, value_ref] : metadata) {
    std::string_view key(key_ref.data(), key_ref.size());
    std::string_view value(value_ref.data(), value_ref.size());
    if (key == "grpc-status" || key == "grpc-message" || key == "grpc-status-details-bin") continue;
    HttpHeader header{std::string(key), {}};
    if (ends_with_bin(key)) {
      header.value = base64_padded(value);  // grpc hands "-bin" values over decoded
    } else if (is_visible_ascii(value, true)) {
      header.value = std::string(value);
    }
    headers.push_back(std::move(header));
  }
  return headers;
}

}  // namespace quelvar::grpc_exec
