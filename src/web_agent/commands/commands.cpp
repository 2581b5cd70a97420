// The web agent's start-up in the desktop program and its shell notifier.
#include "web_agent/commands/commands.h"

#include <boost/asio/use_awaitable.hpp>

#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <utility>

#include "shell/tasks/task_pool.h"
#include "support/json_write.h"
#include "web_agent/mod/json.h"
#include "web_agent/server/executors.h"
#include "web_agent/server/server.h"

namespace quelvar::web_agent::commands {

void ShellNotifier::pairing_requested(const PendingPairing& request) {
  // The window comes forward first, so the dialog the event opens is seen.
  app_.request_window(shell::WindowRequest::unminimize);
  app_.request_window(shell::WindowRequest::show);
  app_.request_window(shell::WindowRequest::focus);
  app_.emit("web-agent:pairing-request", support::write_json(to_json(request)));
}

void ShellNotifier::changed() { app_.emit("web-agent:changed", "null"); }

std::vector<std::uint16_t> listen_ports() {
#ifndef QUELVAR_RELEASE
  // The fixed ports belong to the whole machine: window tests that do not test the agent start
  // the program with "0", so they never meet another checkout's agent tests.
  if (const char* asked = std::getenv("QUELVAR_TEST_AGENT_PORTS"); asked != nullptr && *asked != '\0') {
    if (auto ports = server::parse_ports(asked)) return std::move(*ports);
    std::cerr << "quelvar: QUELVAR_TEST_AGENT_PORTS is no list of ports: " << asked << '\n';
  }
#endif
  return server::kDefaultPorts;
}

namespace {

boost::asio::awaitable<void> start_server(std::shared_ptr<Agent> agent) {
  auto executor = co_await boost::asio::this_coro::executor;
  co_await server::start(std::move(agent), executor, server::real_executors(), listen_ports());
}

}  // namespace

void init(shell::AppHandle& app, Listener listener) {
  std::optional<std::filesystem::path> path;
  if (auto dir = shell::config_dir()) path = *dir / "web-agent.json";
  auto agent = Agent::create(std::move(path), std::make_unique<ShellNotifier>(app));
  app.state().manage(agent);
  if (listener == Listener::start_when_enabled && agent->status().enabled) shell::spawn_task(start_server(agent));
}

boost::asio::awaitable<void> set_enabled(std::shared_ptr<Agent> agent, bool enabled) {
  auto executor = co_await boost::asio::this_coro::executor;
  co_await server::set_enabled(std::move(agent), enabled, executor, server::real_executors(),
                               listen_ports());
}

}  // namespace quelvar::web_agent::commands
