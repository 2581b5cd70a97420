// Where WebKit finds the page extension. The program is one file, so it carries the module inside
// and writes it into a directory of the user's own, once per version of the module.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace quelvar::shell {

// The module's bytes, as the program carries them.
std::string_view page_extension_bytes();

// Makes sure BASE/page-extension-DIGEST/quelvar-page-extension.so holds exactly `module` (BASE and
// the directory only the user's, 0700; a file of other content is replaced, never written in
// place) and answers that directory; nothing when it cannot be made, and the window then goes
// without the extension.
std::optional<std::filesystem::path> install_page_extension(std::string_view module,
                                                            const std::filesystem::path& base);

}  // namespace quelvar::shell
