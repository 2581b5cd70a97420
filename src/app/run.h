// Start-up of the desktop program: the shell application with its services, the context built on
// a thread of its own, then the event loop. Ends only by exiting the process.
#pragma once

#include <span>

namespace quelvar::app {

// The argument list reaches the shell only as development and test switches (non-release builds);
// the shell application itself is never given the command line.
[[noreturn]] void run(std::span<char* const> args);

}  // namespace quelvar::app
