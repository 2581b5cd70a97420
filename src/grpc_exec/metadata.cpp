// Checking outgoing metadata and reading received metadata.
#include "grpc_exec/metadata.h"

#include "grpc_exec/unicode_text.h"
#include "support/text.h"
#include "support/base64.h"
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

}  // namespace

support::Result<std::vector<std::pair<std::string, std::string>>> outgoing_metadata(
    const std::vector<HttpHeader>& entries) {
  std::vector<std::pair<std::string, std::string>> metadata;
  for (const HttpHeader& entry : entries) {
    std::string key = unicode_lower(support::trim_white_space(entry.name));
    if (key.empty()) continue;
    bool valid = is_sendable_key(key) && (ends_with_bin(key) || is_visible_ascii(entry.value, false));
    if (!valid) return support::Failure{"Invalid gRPC metadata " + support::quoted_form(key)};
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
      header.value = support::encode_base64(value);  // grpc hands "-bin" values over decoded
    } else if (is_visible_ascii(value, true)) {
      header.value = std::string(value);
    }
    headers.push_back(std::move(header));
  }
  return headers;
}

}  // namespace quelvar::grpc_exec
