// The textual side of folder sync: checking the root and the relative text, showing paths in
// messages and naming the temporary sibling. Nothing here touches the disk.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.h"

namespace quelvar::folder_sync {

// A path below the root as the root text and its plain-name pieces (bytes, never converted).
struct Target {
  std::string root;
  std::vector<std::string> pieces;
};

// The root text itself when it is a full path, else "The folder must be a full path.".
support::Result<std::string> root_of(std::string_view root);

// The pieces the relative text names below the root; "" is the root itself. A backslash, a NUL,
// an empty piece, "." or ".." fails, quoting the text as received.
support::Result<Target> inside(std::string_view root, std::string_view relative);

// The root followed by the first `count` pieces, each after one "/" (none added after a root
// that already ends in "/"). Raw bytes: fit for system calls and, repaired, for messages.
std::string joined(const Target& target, std::size_t count);
inline std::string joined(const Target& target) { return joined(target, target.pieces.size()); }

// The name the new content is written under before the rename: the extension followed by
// ".quelvar-tmp" ("a.yaml" gives "a.yaml.quelvar-tmp", "README" gives "README..quelvar-tmp").
std::string temporary_sibling(std::string_view name);

// The sibling to use in a directory whose names may be `name_max` bytes long: temporary_sibling
// when it fits, else "." followed by the first 32 hexadecimal digits of the name's SHA-256 and
// ".quelvar-tmp" (the leading dot keeps it out of every listing).
std::string fitting_sibling(std::string_view name, std::size_t name_max);

}  // namespace quelvar::folder_sync
