// Parsing and ordering of Semantic Versioning texts.
#include "shell/updater/version.h"

#include <algorithm>
#include <charconv>

namespace quelvar::updater {

namespace {

// Splits a version text into its parts and orders two parsed versions. parse_version takes off the
// build, then the pre-release, and requires three numbers in what is left; precedence compares the
// parsed fields from the most significant down. The two are tied together: ordering digit strings
// by their length is right only because parsing refuses leading zeros.
bool is_digits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool is_identifier(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
  });
}

// A lone "0" passes, "01" does not. from_chars reports a value beyond 64 bits as an error, so an
// oversized number gives nothing instead of wrapping round.
std::optional<std::uint64_t> number(std::string_view text) {
  if (!is_digits(text) || (text.size() > 1 && text[0] == '0')) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Keeps empty parts so that callers can refuse them: "rc..1" gives "rc", "" and "1", and an empty
// text gives one empty part. The parts are views into the caller's text and must not outlive it.
std::vector<std::string_view> split_dots(std::string_view text) {
  std::vector<std::string_view> parts;
  for (;;) {
    const std::size_t dot = text.find('.');
    parts.push_back(text.substr(0, dot));
    if (dot == std::string_view::npos) return parts;
    text.remove_prefix(dot + 1);
  }
}

}  // namespace

std::optional<Version> parse_version(std::string_view text) {
  Version version;
  // The build goes first because it may contain "-": in "1.0.0+a-b", a search for the dash first
  // would take "b" for a pre-release.
  if (const std::size_t plus = text.find('+'); plus != std::string_view::npos) {
    const std::string_view build = text.substr(plus + 1);
    for (const auto part : split_dots(build)) {
      if (!is_identifier(part)) return std::nullopt;
    }
    version.build = std::string(build);
    text = text.substr(0, plus);
  }
  // Only the first dash separates; later ones belong to identifiers, so "1.0.0-x-y" has the single
  // identifier "x-y".
  if (const std::size_t dash = text.find('-'); dash != std::string_view::npos) {
    for (const auto part : split_dots(text.substr(dash + 1))) {
      // The zero rule applies to all-digit identifiers only: "01" is refused, "0" and "01a" pass.
      if (!is_identifier(part) || (is_digits(part) && part.size() > 1 && part[0] == '0')) {
        return std::nullopt;
      }
      version.prerelease.emplace_back(part);
    }
    text = text.substr(0, dash);
  }
  const auto core = split_dots(text);
  if (core.size() != 3) return std::nullopt;
  const auto major = number(core[0]);
  const auto minor = number(core[1]);
  const auto patch = number(core[2]);
  if (!major || !minor || !patch) return std::nullopt;
  version.major = *major;
  version.minor = *minor;
  version.patch = *patch;
  return version;
}

std::strong_ordering precedence(const Version& a, const Version& b) {
  if (auto order = a.major <=> b.major; order != 0) return order;
  if (auto order = a.minor <=> b.minor; order != 0) return order;
  if (auto order = a.patch <=> b.patch; order != 0) return order;
  if (a.prerelease.empty() || b.prerelease.empty()) {
    // false orders before true, so the side that has a pre-release is the lesser one; two releases
    // come out equal.
    return a.prerelease.empty() <=> b.prerelease.empty();
  }
  const std::size_t common = std::min(a.prerelease.size(), b.prerelease.size());
  for (std::size_t i = 0; i < common; ++i) {
    const std::string& x = a.prerelease[i];
    const std::string& y = b.prerelease[i];
    const bool x_numeric = is_digits(x);
    const bool y_numeric = is_digits(y);
    std::strong_ordering order = std::strong_ordering::equal;
    if (x_numeric && y_numeric) {
      // Equal-length digit strings without leading zeros compare as their numbers do, and any
      // length works: no identifier is too large to order.
      order = x.size() != y.size() ? x.size() <=> y.size() : x.compare(y) <=> 0;
    } else if (x_numeric != y_numeric) {
      // The operands are swapped to put numbers first: a numeric x against an alphanumeric y gives
      // false <=> true, which is less.
      order = y_numeric <=> x_numeric;
    } else {
      order = x.compare(y) <=> 0;
    }
    if (order != 0) return order;
  }
  return a.prerelease.size() <=> b.prerelease.size();
}

}  // namespace quelvar::updater
