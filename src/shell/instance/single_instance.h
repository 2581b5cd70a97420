// One running instance per user: the first launch owns a name on the session bus and takes
// later launches' command lines; a later launch hands its command line over and leaves.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quelvar::shell {

inline constexpr std::string_view kSingleInstanceBusName = "com.movrane.desktop.SingleInstance";
inline constexpr std::string_view kSingleInstancePath = "/com/movrane/desktop/SingleInstance";
inline constexpr std::string_view kSingleInstanceInterface = "org.SingleInstance.DBus";

// A later launch's arguments (program path first) and working directory. Called on the thread
// that claimed the name, from its thread-default main context.
using HandOver = std::function<void(std::vector<std::string> arguments, std::string working_directory)>;

struct SingleInstance;  // the bus connection and the exported object
struct SingleInstanceDeleter {
  void operator()(SingleInstance* instance) const;
};
using SingleInstanceHandle = std::unique_ptr<SingleInstance, SingleInstanceDeleter>;

enum class Claim {
  first,        // the name is ours; the object is exported
  handed_over,  // another instance owns it and was called (or the call failed): leave with 0
  alone,        // no session bus: run as the only instance
};

struct ClaimOutcome {
  Claim claim = Claim::alone;
  SingleInstanceHandle instance;  // set for Claim::first
  std::string failure;            // Claim::handed_over whose call failed: why, in one line
};

// Connects to the session bus and asks for the name without queueing. Ours: exports
// "ExecuteCallback" (in: as arguments, s working directory) under the path above, dispatched
// in this thread's default main context, which hands its arguments to `on_hand_over` and
// returns. Taken: calls that method on the owner with `arguments` and `working_directory`
// (at most 5 s) and reports it.
ClaimOutcome claim_single_instance(std::span<const std::string> arguments, const std::string& working_directory,
                                   HandOver on_hand_over);

// Gives up the name and flushes the connection, so a process started next can own it.
// Before a restart and at exit.
void release_single_instance(SingleInstance& instance);

}  // namespace quelvar::shell
