// The program's command table: the 19 named commands the interface calls, each with its
// arguments read in order, its place (inline on the main thread or a task) and its reply.
#pragma once

#include "shell/ipc/app_handle.h"
#include "shell/ipc/dispatch.h"
#include "shell/ipc/invocation.h"

namespace quelvar::app {

const shell::CommandTable& command_table();

// The command handler the shell installs: whether the name is one of the table's. A known
// command answers through the invocation's resolver; an unknown one is left to the shell.
bool handle(shell::Invocation& invocation);

// The setup hook: runs once on the main thread when the application is ready (after the main
// window exists in the window program; without a window in the command driver).
void setup(shell::AppHandle& app);
// The command driver's setup hook: the same, except that the web agent's listener starts only
// when web_agent_set_enabled asks for it.
void driver_setup(shell::AppHandle& app);

}  // namespace quelvar::app
