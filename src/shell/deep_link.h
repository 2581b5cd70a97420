// The URL-scheme ("deep-link") service: the current link of the scheme "quelvar" that the program
// was started with or handed by a second launch, and the event that tells the interface.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quelvar::shell {

struct Application;

// The first of `args` (program path first, so it is skipped) that parses as an absolute URL of
// one of `schemes` (compared case-insensitively), as the URL's serialisation; later arguments
// are not looked at. None when no argument qualifies.
std::optional<std::string> first_link(std::span<const std::string> args, std::span<const std::string_view> schemes);

// For the first launch's own command line and for a second launch's handed-over arguments:
// the first link becomes the current link, replacing any earlier one, and goes to the
// interface as the event "deep-link://new-url" with the list of that one link. Any thread.
void handle_link_arguments(Application& app, std::span<const std::string> args);

// The current link, if any (what "plugin:deep-link|get_current" answers as a list of one).
std::optional<std::string> current_link(Application& app);

}  // namespace quelvar::shell
