// The path service: where the program keeps its one settings file.
#include "shell/ipc/app_handle.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace quelvar::shell {
namespace {

constexpr const char* kIdentifier = "com.movrane.desktop";

std::optional<std::filesystem::path> home_dir() {
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') return home;
  if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr &&
                                                     entry->pw_dir[0] == '/') {
    return entry->pw_dir;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::filesystem::path> config_dir() {
  // A relative XDG_CONFIG_HOME is invalid by the base-directory rules and is ignored.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/') {
    return std::filesystem::path(xdg) / kIdentifier;
  }
  if (auto home = home_dir()) return *home / ".config" / kIdentifier;
  return std::nullopt;
}

}  // namespace quelvar::shell
