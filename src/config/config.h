// The application's fixed configuration, compiled in from config/quelvar.conf.json and the build's
// one version: identity, package information, the window, where the interface comes from, services.
#pragma once

#include <span>
#include <string_view>

namespace quelvar::config {

struct WindowConfig {
  std::string_view label;  // "main"
  std::string_view page;   // the embedded asset the window shows
  std::string_view title;
  double width = 0;
  double height = 0;
  double min_width = 0;
  double min_height = 0;
};

struct PackageInfo {
  std::string_view name;
  std::string_view version;
  std::string_view authors;
  std::string_view description;
  std::string_view package_name;
};

struct AppConfig {
  std::string_view product_name;
  std::string_view main_binary_name;
  std::string_view version;
  std::string_view identifier;  // names the per-user data, cache and configuration directories
  PackageInfo package;
  std::span<const WindowConfig> windows;
  std::string_view dev_url;  // the development server; empty in release builds
  std::span<const std::string_view> icons;
  std::span<const std::string_view> url_schemes;       // the URL-scheme service's schemes
  std::span<const std::string_view> updater_endpoints;  // the one update manifest's address
  std::string_view updater_pubkey;  // Base64 of the minisign public-key file updates must match
};

const AppConfig& app_config();

}  // namespace quelvar::config
