// The shell's opener: hands a URL to the system's default handler for its scheme through GIO,
// so it works with or without a window (the window program and the command driver alike).
#pragma once

#include <string>

#include "support/result.h"

namespace quelvar::shell {

// Launches the default application for `url`'s scheme with the URL as one argument (no shell
// command line). Returns once the handler is started; a failure carries GIO's error text.
support::Result<void> open_uri(const std::string& url);

}  // namespace quelvar::shell
