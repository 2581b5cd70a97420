// The command driver behind build/quelvar-invoke: COMMAND ['JSON-ARGS'] run in-process without a
// window. The result is the last line of standard output (exit 0), a rejection goes to standard
// error (exit 1), a bad command line exits with 2. Channel messages, events and the answers of
// follow-up commands read from standard input ("COMMAND JSON-ARGS" lines) are printed as JSON
// lines before the result.
#pragma once

#include "shell/ipc/app_handle.h"
#include "shell/ipc/dispatch.h"

namespace quelvar::app {

// Runs `setup` on the driver's application handle, then the call, on a GLib main loop on this
// thread. Returns only on a usage error; otherwise the process ends when the call is answered.
int run_driver(int argc, char** argv, const shell::CommandTable& table, void (*setup)(shell::AppHandle&));

}  // namespace quelvar::app
