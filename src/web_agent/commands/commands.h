// The web agent inside the desktop program: start-up from the setup hook, the notifier that
// raises the window and tells the interface, and the listener's start and stop as tasks.
#pragma once

#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <memory>
#include <vector>

#include "shell/ipc/app_handle.h"
#include "web_agent/mod/agent.h"

namespace quelvar::web_agent::commands {

// A pairing request brings the main window forward, then emits "web-agent:pairing-request"
// with {"id","origin","code"}; any other change emits "web-agent:changed" with null.
class ShellNotifier final : public Notifier {
 public:
  explicit ShellNotifier(shell::AppHandle& app) : app_(app) {}
  void pairing_requested(const PendingPairing& request) override;
  void changed() override;

 private:
  shell::AppHandle& app_;
};

// The ports the listener tries in order: the fixed ones; a test build takes a list such as "0"
// from QUELVAR_TEST_AGENT_PORTS (a list it cannot read is reported and ignored).
std::vector<std::uint16_t> listen_ports();

enum class Listener { start_when_enabled, never_by_itself };

// Creates the agent from "web-agent.json" in the configuration directory (no file when the
// directory is unknown), registers it as the application's shared state and, when enabled and
// `listener` allows, starts its server as a task nobody waits for.
void init(shell::AppHandle& app, Listener listener = Listener::start_when_enabled);

// Records the setting, saves it, then starts the server or stops it, returning once that is
// done (a failed start is in the status, not an error).
boost::asio::awaitable<void> set_enabled(std::shared_ptr<Agent> agent, bool enabled);

}  // namespace quelvar::web_agent::commands
