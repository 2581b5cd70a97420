// The shell's row of the command table: how this copy of the program was installed.
#include "app/install_source.h"
#include "app/rows/rows.h"

namespace quelvar::app {
namespace {

shell::Reply install_source_command(const shell::Invocation&) {
  const auto word = install_source(current_install_probe());
  return json_reply(word ? nlohmann::ordered_json(*word) : nlohmann::ordered_json(nullptr));
}

}  // namespace

Rows shell_rows() { return {shell::inline_command("install_source", install_source_command)}; }

}  // namespace quelvar::app
