// Reading the update manifest. The JSON is read by one small function; the checks that give
// its fields their meaning (version syntax, date form) follow it.
#include "shell/updater/manifest.h"

#include <sys/utsname.h>

#include <regex>

#include <nlohmann/json.hpp>

#include "shell/updater/version.h"
#include "support/quoted.h"

namespace quelvar::updater {

namespace {

// The manifest's JSON shape: an object with text "version", optional text "notes" and
// "pub_date", and "platforms" mapping names to objects with text "url" and "signature".
ManifestRead read_manifest_json(std::string_view body) {
  const nlohmann::json value = nlohmann::json::parse(body, nullptr, false);
  if (value.is_discarded()) return {std::nullopt, "it is not JSON"};
  if (!value.is_object()) return {std::nullopt, "it is not a JSON object"};
  Manifest manifest;
  const auto text = [&](const nlohmann::json& object, const char* key, std::string& out,
                        bool required) -> std::optional<std::string> {
    const auto found = object.find(key);
    if (found == object.end()) {
      if (required) return "missing field `" + std::string(key) + "`";
      return std::nullopt;
    }
    if (!found->is_string()) return "`" + std::string(key) + "` is not a string";
    out = found->get<std::string>();
    return std::nullopt;
  };
  if (auto problem = text(value, "version", manifest.version, true)) return {std::nullopt, *problem};
  if (auto problem = text(value, "notes", manifest.notes, false)) return {std::nullopt, *problem};
  if (value.contains("pub_date")) {
    std::string date;
    if (auto problem = text(value, "pub_date", date, true)) return {std::nullopt, *problem};
    manifest.pub_date = date;
  }
  const auto platforms = value.find("platforms");
  if (platforms == value.end()) return {std::nullopt, "missing field `platforms`"};
  if (!platforms->is_object()) return {std::nullopt, "`platforms` is not an object"};
  for (const auto& [name, entry] : platforms->items()) {
    if (!entry.is_object()) return {std::nullopt, "the platform " + name + " is not an object"};
    PlatformPackage package;
    if (auto problem = text(entry, "url", package.url, true)) return {std::nullopt, *problem};
    if (auto problem = text(entry, "signature", package.signature, true)) {
      return {std::nullopt, *problem};
    }
    manifest.platforms.emplace(name, std::move(package));
  }
  return {std::move(manifest), ""};
}

bool is_rfc3339(const std::string& text) {
  static const std::regex pattern(
      R"(\d{4}-(0[1-9]|1[0-2])-(0[1-9]|[12]\d|3[01])[Tt]([01]\d|2[0-3]):[0-5]\d:([0-5]\d|60))"
      R"((\.\d+)?([Zz]|[+-]([01]\d|2[0-3]):[0-5]\d))");
  return std::regex_match(text, pattern);
}

}  // namespace

ManifestRead read_manifest(std::string_view body) {
  ManifestRead read = read_manifest_json(body);
  if (!read.manifest) return read;
  if (!parse_version(read.manifest->version)) {
    return {std::nullopt, "the version " + support::quoted_form(read.manifest->version) +
                              " is not a Semantic Versioning version"};
  }
  if (read.manifest->pub_date && !is_rfc3339(*read.manifest->pub_date)) {
    return {std::nullopt, "the pub_date " + support::quoted_form(*read.manifest->pub_date) +
                              " is not an RFC 3339 date and time"};
  }
  return read;
}

std::string platform_key() {
  struct utsname names {};
  ::uname(&names);
  return std::string("linux-") + names.machine;
}

}  // namespace quelvar::updater
