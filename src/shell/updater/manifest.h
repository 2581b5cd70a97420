// The update manifest the download server publishes (the format is documented in
// docs/updates.md): the offered version, its notes and date, and one package per platform.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "support/result.h"

namespace quelvar::updater {

struct PlatformPackage {
  std::string url;        // where the new executable is downloaded from
  std::string signature;  // the whole text of its minisign signature file
};

struct Manifest {
  std::string version;                               // Semantic Versioning text
  std::string notes;                                 // "" when absent
  std::optional<std::string> pub_date;               // RFC 3339, when given
  std::map<std::string, PlatformPackage> platforms;  // "linux-x86_64", ...
};

// The manifest, or the reason it is not valid (a clause that follows "The update manifest is
// not valid: "): the JSON reader's message with its position, or what is wrong with the
// version or the date.
support::Result<Manifest> read_manifest(std::string_view body);

// This machine's key in "platforms": "linux-" + the kernel's machine name.
std::string platform_key();

}  // namespace quelvar::updater
