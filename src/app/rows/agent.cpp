// The web agent's rows of the command table: its status, its origins and pairings, and turning
// it on or off. Each row gets `agent` from the shared state the setup hook registers.
#include <boost/asio/awaitable.hpp>

#include <memory>
#include <string>

#include "app/rows/rows.h"
#include "shell/ipc/arguments.h"
#include "web_agent/commands/commands.h"
#include "web_agent/mod/json.h"

namespace quelvar::app {
namespace {

using web_agent::Agent;

std::shared_ptr<Agent> agent_of(const Invocation& inv) { return shell::injected_state<Agent>(inv, "agent"); }

std::string status_text(Agent& agent) { return support::write_json(web_agent::to_json(agent.status())); }
Reply status_reply(Agent& agent) { return shell::resolved(status_text(agent)); }

Reply web_agent_status(const Invocation& inv) { return status_reply(*agent_of(inv)); }

Reply web_agent_revoke(const Invocation& inv) {
  auto agent = agent_of(inv);
  const std::string origin = shell::text_argument(inv, "origin");
  agent->revoke_origin(origin);
  return status_reply(*agent);
}

Reply web_agent_answer_pairing(const Invocation& inv) {
  auto agent = agent_of(inv);
  const std::string id = shell::text_argument(inv, "id");
  const bool approve = shell::boolean_argument(inv, "approve");
  return reply(agent->answer_pairing(id, approve));
}

Reply web_agent_set_extra_origins(const Invocation& inv) {
  auto agent = agent_of(inv);
  const auto origins = shell::texts_argument(inv, "origins");
  return reply(agent->set_extra_origins(origins), [&agent] { return status_text(*agent); });
}

asio::awaitable<Reply> web_agent_set_enabled(Invocation inv) {
  auto agent = agent_of(inv);
  const bool enabled = shell::boolean_argument(inv, "enabled");
  co_await web_agent::commands::set_enabled(agent, enabled);
  co_return status_reply(*agent);
}

}  // namespace

Rows agent_rows() {
  return {
      shell::inline_command("web_agent_status", web_agent_status),
      shell::inline_command("web_agent_revoke", web_agent_revoke),
      shell::inline_command("web_agent_answer_pairing", web_agent_answer_pairing),
      shell::inline_command("web_agent_set_extra_origins", web_agent_set_extra_origins),
      shell::task_command("web_agent_set_enabled", web_agent_set_enabled),
  };
}

}  // namespace quelvar::app
