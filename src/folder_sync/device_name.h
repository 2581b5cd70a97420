// Where this computer's name is looked for, so tests can put their own sources in place of the
// system's environment, hostname file and hostname program.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quelvar::folder_sync {

struct DeviceNameSources {
  // The value of an environment variable; nothing when it is unset.
  std::function<std::optional<std::string>(const std::string& name)> environment;
  std::string hostname_file = "/etc/hostname";
  std::string hostname_program = "hostname";  // looked up on PATH, run without arguments
};

// The process environment, "/etc/hostname" and "hostname".
DeviceNameSources system_device_name_sources();

// The first non-empty trimmed text of COMPUTERNAME, HOSTNAME, the file and the program's
// standard output (taken only on exit status 0); "" when none gives one. Never fails.
std::string device_name(const DeviceNameSources& sources);

}  // namespace quelvar::folder_sync
