// Reading the update manifest with the strict JSON reader, then the checks that give its fields
// their meaning (version syntax, date form).
#include "shell/updater/manifest.h"

#include <sys/utsname.h>

#include <regex>

#include "shell/updater/version.h"
#include "support/json_read.h"
#include "support/quoted.h"

namespace quelvar::updater {

namespace {

using support::Failure;
using support::Presence;
using support::Result;
using support::Shape;
using support::Status;
using support::Token;
using support::ValueSource;

// Built on the first call and shared by every later one. Both fields are required, so a package
// entry lacking its url or its signature makes the whole manifest unreadable.
const Shape<PlatformPackage>& platform_package_shape() {
  static const Shape<PlatformPackage> shape{
      "PlatformPackage",
      {support::text_field("url", &PlatformPackage::url, Presence::required),
       support::text_field("signature", &PlatformPackage::signature, Presence::required)}};
  return shape;
}

// The text is read into a local and moved out only on success, so `out` stays empty when the read
// fails.
Status read_optional_text(ValueSource& source, std::optional<std::string>& out) {
  std::string text;
  Status status = support::read_text(source, text);
  if (status) out = std::move(text);
  return status;
}

// "platforms": an object whose keys are platform names and whose values are packages.
Status read_platforms(ValueSource& source, std::map<std::string, PlatformPackage>& out) {
  Result<Token> token = source.begin_value();
  if (!token) return std::move(token).failure();
  if (token->kind != Token::Kind::object) return source.wrong_type(*token, "a map");
  for (;;) {
    Result<std::optional<std::string>> key = source.next_key();
    if (!key) return std::move(key).failure();
    // A successful result that holds no key marks the end of the object; a failed result was
    // already passed on above.
    if (!*key) return {};
    // This has to come before out[**key] below, which creates the entry when it is missing.
    // Without the check, a repeated platform name would have its second package read over the
    // first.
    if (out.contains(**key)) return source.fail("duplicate field `" + **key + "`");
    Status status = support::read_record(source, platform_package_shape(), out[**key]);
    if (!status) return status;
  }
}

const Shape<Manifest>& manifest_shape() {
  static const Shape<Manifest> shape{
      "Manifest",
      {support::text_field("version", &Manifest::version, Presence::required),
       support::text_field("notes", &Manifest::notes),
       support::field("pub_date", &Manifest::pub_date, read_optional_text),
       support::field("platforms", &Manifest::platforms, read_platforms, Presence::required)}};
  return shape;
}

// regex_match has to consume the whole text, so nothing may precede or follow the date. The time
// zone is mandatory: 2024-05-01T10:00:00Z passes and 2024-05-01T10:00:00 does not. The seconds go
// up to 60 for a leap second.
bool is_rfc3339(const std::string& text) {
  static const std::regex pattern(
      R"(\d{4}-(0[1-9]|1[0-2])-(0[1-9]|[12]\d|3[01])[Tt]([01]\d|2[0-3]):[0-5]\d:([0-5]\d|60))"
      R"((\.\d+)?([Zz]|[+-]([01]\d|2[0-3]):[0-5]\d))");
  return std::regex_match(text, pattern);
}

}  // namespace

// The shape is applied first, so the version and the date are only looked at once the JSON has
// been read as a record. The version is checked before the date, so a manifest with both wrong
// reports the version.
Result<Manifest> read_manifest(std::string_view body) {
  Result<Manifest> manifest = support::record_from_body(body, manifest_shape());
  if (!manifest) return manifest;
  if (!parse_version(manifest->version)) {
    return Failure{"the version " + support::quoted_form(manifest->version) +
                   " is not a Semantic Versioning version"};
  }
  // An absent date is accepted; one that is given must be well formed, or the manifest is refused.
  if (manifest->pub_date && !is_rfc3339(*manifest->pub_date)) {
    return Failure{"the pub_date " + support::quoted_form(*manifest->pub_date) +
                   " is not an RFC 3339 date and time"};
  }
  return manifest;
}

// On a 64-bit x86 kernel the machine name is x86_64, which gives "linux-x86_64", the form of the
// keys in the platforms map.
std::string platform_key() {
  struct utsname names {};
  ::uname(&names);
  return std::string("linux-") + names.machine;
}

}  // namespace quelvar::updater
