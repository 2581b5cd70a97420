// A stand-in for the program in the restart test: records its launch, takes the single-instance
// name, lets the "update" replace its own file, then restarts as the program does.
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "shell/instance/launch.h"

int main(int argc, char** argv) {
  using namespace quelvar::shell;
  const LaunchRecord launch = record_launch({argv, static_cast<std::size_t>(argc)});
  ClaimOutcome outcome = claim_single_instance(launch.arguments, launch.working_directory, {});
  std::printf("claim: %s\n", outcome.claim == Claim::first ? "first" : "not first");
  if (const char* replacement = std::getenv("RESTART_PROBE_REPLACEMENT")) {
    std::filesystem::rename(replacement, launch.executable);
  }
  constexpr std::string_view schemes[] = {"quelvar"};
  restart_process(launch, schemes, outcome.instance.get());
}
