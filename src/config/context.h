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

// What the interface may call of the shell's own operations; filled in with the command bridge.
struct PermissionGrant {};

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
