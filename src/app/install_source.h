// How this copy of the program was installed: "snap", "flatpak", the word of a packager's
// marker file, or nothing.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace quelvar::app {

// What the answer depends on, so that tests can give their own.
struct InstallProbe {
  std::optional<std::string> snap;        // the environment variable SNAP, when set
  std::optional<std::string> flatpak_id;  // the environment variable FLATPAK_ID, when set
  std::optional<std::filesystem::path> executable_dir;
  std::filesystem::path shared_dir = "/usr/share/quelvar";
};

// The probe of the running process: its environment and the directory of /proc/self/exe.
InstallProbe current_install_probe();

std::optional<std::string> install_source(const InstallProbe& probe);

// The marker word in `file`: its ASCII letters, digits, "_" and "-" (at most 32 of them) in
// lower case; none when the file is missing, unreadable, not UTF-8 or keeps nothing.
std::optional<std::string> read_marker(const std::filesystem::path& file);

}  // namespace quelvar::app
