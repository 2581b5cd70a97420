// The shell notifier against a recording application handle: what a pairing request and any
// other change send, and in which order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "web_agent/commands/commands.h"

namespace quelvar::web_agent::commands {
namespace {

// Checks the order of what ShellNotifier sends by giving it an application handle that writes
// window requests and events into one shared log. Because both kinds land in the same list,
// comparing it with the expected lines proves their relative order as well as their content.
class RecordingApp final : public shell::AppHandle {
 public:
  void emit(std::string_view event, std::string payload_json) override {
    log.push_back(std::string(event) + " " + payload_json);
  }
  void post_to_main(std::function<void()> work) override { work(); }
  void request_window(shell::WindowRequest request) override {
    // Indexed by the enumerator's numeric value, so the names must keep the order of
    // WindowRequest.
    const char* names[] = {"unminimize", "show", "focus"};
    log.push_back(std::string("window ") + names[static_cast<int>(request)]);
  }
  void channel_message(std::string_view, std::uint64_t, std::string) override {}
  void channel_end(std::string_view, std::uint64_t) override {}

  std::vector<std::string> log;
};

TEST(ShellNotifier, PairingRequestRaisesTheWindowBeforeTheEvent) {
  RecordingApp app;
  ShellNotifier notifier(app);
  notifier.pairing_requested({"0123456789abcdef0123456789abcdef", "http://127.0.0.1:8080", "0042", {}});
  notifier.changed();
  const std::vector<std::string> expected = {
      "window unminimize",
      "window show",
      "window focus",
      R"(web-agent:pairing-request {"id":"0123456789abcdef0123456789abcdef","origin":"http://127.0.0.1:8080","code":"0042"})",
      "web-agent:changed null",
  };
  // Comparing whole vectors also catches an extra or missing call.
  EXPECT_EQ(app.log, expected);
}

}  // namespace
}  // namespace quelvar::web_agent::commands
