// The command table: the rows of every domain put together, the handler the shell installs,
// and the setup hooks.
#include "app/commands.h"

#include <algorithm>
#include <iterator>

#include "app/rows/rows.h"
#include "web_agent/commands/commands.h"

namespace quelvar::app {

const shell::CommandTable& command_table() {
  static const shell::CommandTable table = [] {
    shell::CommandTable rows;
    for (Rows domain : {http_rows(), shell_rows(), grpc_rows(), agent_rows(), folder_sync_rows()}) {
      std::move(domain.begin(), domain.end(), std::back_inserter(rows));
    }
    // The inline rows first, then the tasks, each in domain order: the table's own numbering.
    std::stable_partition(rows.begin(), rows.end(), [](const shell::Command& row) {
      return row.placement == shell::Placement::inline_on_main;
    });
    return rows;
  }();
  return table;
}

bool handle(shell::Invocation& invocation) { return shell::dispatch(command_table(), invocation); }

void setup(shell::AppHandle& app) { web_agent::commands::init(app); }

void driver_setup(shell::AppHandle& app) {
  web_agent::commands::init(app, web_agent::commands::Listener::never_by_itself);
}

}  // namespace quelvar::app
