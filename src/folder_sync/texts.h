// Every sentence folder sync rejects a call with, in one place; paths in them are full paths,
// their bytes that are not valid UTF-8 shown as U+FFFD.
#pragma once

#include <string>
#include <string_view>

#include "support/utf8.h"

namespace quelvar::folder_sync::texts {

inline constexpr std::string_view kNotAFullPath = "The folder must be a full path.";
inline constexpr std::string_view kNameAFile = "Name a file inside the linked folder.";
inline constexpr std::string_view kTooManyFiles = "The folder holds too many files to be a collection folder.";

inline std::string not_inside(std::string_view relative) {
  return support::to_valid_utf8(relative) + " is not a path inside the linked folder.";
}
inline std::string is_a_link(std::string_view path) {
  return support::to_valid_utf8(path) + " is a link; linked folders are not followed.";
}
inline std::string not_utf8(std::string_view path) {
  return support::to_valid_utf8(path) + ": stream did not contain valid UTF-8";
}
// A pipe, socket or device in the file's place: reading it might never end.
inline std::string not_a_regular_file(std::string_view path) {
  return support::to_valid_utf8(path) + " is not a regular file.";
}

}  // namespace quelvar::folder_sync::texts
