// Safe file operations below a folder the user links to a workspace: list the YAML files, read,
// write by atomic replacement, delete, and name this computer. Nothing outside the folder is
// reached and no link below it is followed. Every call is independent; there is no state.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.h"

namespace quelvar::folder_sync {

// One file of a listing: `path` relative to the listed directory, joined with "/" (invalid
// UTF-8 of a name shown as U+FFFD), and the file's whole text.
struct FolderFile {
  std::string path;
  std::string content;
};

// `root` is the linked folder's absolute path, used as given (it may be or lie below a link);
// `dir` and `path` are relative to it with "/" as the only separator, "" naming the root.
// A failure's message is the sentence that rejects the interface's call.

// The qualifying ".yaml" files below `dir`, depth first in byte order of names. An absent
// directory lists as empty.
support::Result<std::vector<FolderFile>> list(std::string_view root, std::string_view dir);

// The file's text; nothing when it does not exist.
support::Result<std::optional<std::string>> read(std::string_view root, std::string_view path);

// Replaces the file through a temporary sibling, creating missing directories first.
support::Status write(std::string_view root, std::string_view path, std::string_view content);

// Deletes the file (an absent one is fine), then the directories it leaves empty, never the root.
support::Status remove(std::string_view root, std::string_view path);

// This computer's name from COMPUTERNAME, HOSTNAME, /etc/hostname or `hostname`; "" when none.
std::string device_name();

}  // namespace quelvar::folder_sync
