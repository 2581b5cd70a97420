// Where a download the page starts is saved: the suggested name reduced to a plain file name, and
// " (1)", " (2)" … before the extension instead of overwriting.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quelvar::shell {

// The last path component of a suggested name, without control characters; "download" when
// nothing usable is left (empty, ".", "..").
std::string plain_file_name(std::string_view suggested);

// "name.txt", "name (1).txt", … for attempt 0, 1, …; a leading dot does not start an extension.
std::string numbered_name(std::string_view name, unsigned attempt);

// Creates the first free numbered name in `dir` exclusively (so two downloads never share one)
// and returns its path; nothing when no file can be created there.
std::optional<std::filesystem::path> reserve_download_path(const std::filesystem::path& dir, std::string_view suggested);

}  // namespace quelvar::shell
