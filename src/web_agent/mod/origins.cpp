// Extra origins: reading the user's entries with the WHATWG URL parser, and replacing the list
// with the pairings that no allowed origin covers any more pruned away.
#include "web_agent/mod/origins.h"

#include <algorithm>

#include "support/text.h"
#include "support/url.h"
#include "web_agent/mod/agent.h"
#include "web_agent/mod/build_config.h"

namespace quelvar::web_agent {

std::optional<std::string> extra_origin_form(std::string_view trimmed_entry) {
  auto parsed = support::parse_url(trimmed_entry);
  if (!parsed.url) return std::nullopt;
  const auto& url = *parsed.url;
  if (url.scheme != "https" && url.scheme != "http") return std::nullopt;
  if (url.host.kind == support::UrlHostKind::None || url.host.kind == support::UrlHostKind::Empty) {
    return std::nullopt;
  }
  if (!url.username.empty() || !url.password.empty()) return std::nullopt;
  if (url.query || url.fragment) return std::nullopt;  // present even when empty
  // Dot segments are already gone here, so "/a/.." counts as "/" and "//" does not.
  if (url.opaque_path) return std::nullopt;
  if (url.path.size() > 1 || (url.path.size() == 1 && !url.path[0].empty())) return std::nullopt;
  return support::serialize_origin(url);
}

std::string not_a_web_address_message(std::string_view trimmed_entry) {
  return std::string(trimmed_entry) + " is not a web address like https://" + build::kExampleHost;
}

support::Status Agent::set_extra_origins(const std::vector<std::string>& entries) {
  const auto& builtin = builtin_origins();
  std::vector<std::string> origins;
  for (const auto& entry : entries) {
    auto trimmed = support::trim_white_space(entry);
    if (trimmed.empty()) continue;
    auto origin = extra_origin_form(trimmed);
    if (!origin) return support::Failure{not_a_web_address_message(trimmed)};
    if (std::find(origins.begin(), origins.end(), *origin) != origins.end()) continue;
    if (std::find(builtin.begin(), builtin.end(), *origin) != builtin.end()) continue;
    origins.push_back(std::move(*origin));
  }
  auto copy = with_inner([&](Inner& inner) {
    inner.config.extra_origins = origins;
    std::erase_if(inner.config.pairings, [&](const Pairing& p) {
      bool allowed = std::find(builtin.begin(), builtin.end(), p.origin) != builtin.end() ||
                     std::find(origins.begin(), origins.end(), p.origin) != origins.end();
      return !allowed;
    });
    return copy_settings(inner);
  });
  save(std::move(copy));
  notifier_->changed();
  return {};
}

}  // namespace quelvar::web_agent
