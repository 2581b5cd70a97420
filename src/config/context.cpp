// The context builder: checks what start-up relies on before the shell is built.
#include "config/context.h"

#include <charconv>

#include "assets/provider.h"
#include "shell/updater/updater.h"

namespace quelvar::config {
namespace {

// Checks the compiled configuration against the asset table and answers permission questions about
// the resulting grant. inner runs its checks in a fixed order and returns the first failure as a
// ContextError, so an AppContext exists only when all of them passed. allows and
// opener_scheme_allowed then search the grant's lists, and an empty list allows nothing.
bool is_semantic_version(std::string_view v) {
  int parts = 0;
  while (true) {
    unsigned value = 0;
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), value);
    // Also ends on a number too large for unsigned and on a missing one, as after the last dot of
    // "1.2.".
    if (ec != std::errc() || end == v.data()) return false;
    ++parts;
    v.remove_prefix(static_cast<std::size_t>(end - v.data()));
    if (v.empty()) return parts == 3;
    if (v.front() != '.' || parts == 3) return false;
    v.remove_prefix(1);
  }
}

}  // namespace

std::variant<AppContext, ContextError> inner(const assets::AssetTable& table) {
  const AppConfig& config = app_config();
  if (!is_semantic_version(config.version)) {
    return ContextError{"the version \"" + std::string(config.version) + "\" is not a semantic version"};
  }
  // The size is tested first, so windows[0] is never read from an empty list.
  if (config.windows.size() != 1 || config.windows[0].label != "main") {
    return ContextError{"the configuration must list exactly one window, labelled \"main\""};
  }
  const std::string page = "/" + std::string(config.windows[0].page);
  if (assets::find(table, page) == nullptr) {
    return ContextError{"the embedded assets hold no " + page};
  }
  if (table.icon.size() != assets::kIconBytes) {
    return ContextError{"the embedded window icon is not 32x32 RGBA"};
  }
  // The configuration step checked the key's layout; a build that skipped it must not start
  // as a program that refuses every update.
  if (config.updater_endpoints.size() != 1) {
    return ContextError{"the updater must have exactly one endpoint"};
  }
  updater::UpdaterSettings settings;
  settings.endpoint = std::string(config.updater_endpoints.front());
  settings.public_key = std::string(config.updater_pubkey);
  if (const support::Status usable = updater::validate_settings(settings); !usable) {
    return ContextError{usable.message()};
  }
  // The context keeps the table's address and a view of its icon, so the table must outlive it.
  return AppContext{&config, &table, table.icon, config.package, permission_grant()};
}

bool allows(const PermissionGrant& grant, std::string_view name) {
  for (const std::string_view allowed : grant.allowed) {
    if (allowed == name) return true;
  }
  return false;
}

bool opener_scheme_allowed(const PermissionGrant& grant, std::string_view scheme) {
  for (const std::string_view pattern : grant.opener_urls) {
    if (pattern.substr(0, pattern.find(':')) == scheme) return true;
  }
  return false;
}

}  // namespace quelvar::config
