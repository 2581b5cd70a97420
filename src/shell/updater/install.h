// Putting a verified package in place of the executable: a fresh sibling file that no planted
// link can redirect, made durable, then renamed over the executable in one step.
#pragma once

#include <string>

#include "support/result.h"

namespace quelvar::updater {

// The temporary sibling's path: "." + the executable's name + ".update-" + this process's id,
// in the executable's directory.
std::string temporary_sibling(const std::string& executable);

// Copies the file open at `package_fd` (from its start) into the temporary sibling, created
// with O_CREAT|O_EXCL|O_NOFOLLOW and mode 0755, syncs it, renames it over `executable` and syncs
// the directory. On failure the executable is unchanged, no sibling is left behind, and the
// sentence is "The update could not be installed: " + directory + ": " + the system's text.
support::Status install_executable(int package_fd, const std::string& executable);

}  // namespace quelvar::updater
