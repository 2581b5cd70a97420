// Semantic Versioning 2.0.0 texts and their precedence, which decides whether an offered
// update is newer than the running program (1.0.10 after 1.0.9, 1.0.0 after 1.0.0-rc.1).
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quelvar::updater {

struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> prerelease;  // the dot-separated identifiers after "-"
  std::string build;                    // after "+"; no part of precedence
};

// "MAJOR.MINOR.PATCH[-PRERELEASE][+BUILD]" exactly as the standard has it: numbers without
// leading zeros, identifiers of [0-9A-Za-z-], none empty. Nothing for any other text.
std::optional<Version> parse_version(std::string_view text);

// The standard's precedence: numbers compared numerically, a pre-release before its release,
// pre-release identifiers one by one (numeric ones numerically and before alphanumeric ones,
// which compare as ASCII), a shorter list first when all before are equal; build ignored.
std::strong_ordering precedence(const Version& a, const Version& b);

}  // namespace quelvar::updater
