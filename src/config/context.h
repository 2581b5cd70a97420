// The application context the shell is built from: configuration, asset provider with its digests,
// window icon, package information, and the permission grant's slot.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <variant>

#include "assets/table.h"
#include "config/config.h"

namespace quelvar::config {

// What the page may call of the shell's built-in operations ("plugin:" + service + "|" +
// operation), compiled from config/permissions.json. Each allowed operation holds for the one
// window `window` and, with `local_only`, for pages of the embedded assets only.
struct PermissionGrant {
  std::span<const std::string_view> allowed;  // full names, in the file's order
  std::string_view window;
  bool local_only = true;
  std::span<const std::string_view> opener_urls;  // "mailto:*", "tel:*", "http://*", "https://*"
};

PermissionGrant permission_grant();

// Whether the grant allows the operation of exactly this full name.
bool allows(const PermissionGrant& grant, std::string_view name);

// The schemes the opener's URL scope allows: each pattern's text before its first ':'.
bool opener_scheme_allowed(const PermissionGrant& grant, std::string_view scheme);

struct AppContext {
  const AppConfig* config = nullptr;
  const assets::AssetTable* assets = nullptr;
  std::span<const std::uint8_t> window_icon;  // 32x32 RGBA
  PackageInfo package;
  PermissionGrant grant;
};

struct ContextError {
  std::string reason;
};

// Builds the context over the linked asset table; fails when the table cannot serve the window.
std::variant<AppContext, ContextError> inner(const assets::AssetTable& table);

}  // namespace quelvar::config
