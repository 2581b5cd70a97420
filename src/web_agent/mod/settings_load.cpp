// Reading "web-agent.json" through the strict reader: anything but one valid settings record
// in UTF-8 gives the defaults, silently, and leaves the file as it is.
#include <fstream>
#include <sstream>

#include "support/json_read.h"
#include "support/utf8.h"
#include "web_agent/mod/agent.h"
#include "web_agent/mod/json.h"

namespace quelvar::web_agent {
namespace {

using support::Presence;

// Describes the settings records as tables of fields and uses them to turn the file's text into an
// AgentConfig. Agent::create calls load_settings, which reads the file and hands its text to
// parse_settings. An absent path, a failed read and a refused text all end in a default
// AgentConfig.
const support::Shape<Pairing>& pairing_shape() {
  static const support::Shape<Pairing> shape{
      "Pairing",
      {support::text_field("origin", &Pairing::origin, Presence::required),
       support::text_field("tokenSha256", &Pairing::token_sha256, Presence::required),
       support::uint64_field("createdAt", &Pairing::created_at, Presence::required),
       support::uint64_field("lastUsedAt", &Pairing::last_used_at)}};
  return shape;
}

const support::Shape<AgentConfig>& agent_config_shape() {
  // Calling pairing_shape() inside the initialiser builds the nested shape first, whichever shape
  // is asked for first.
  static const support::Shape<AgentConfig> shape{
      "AgentConfig",
      {support::boolean_field("enabled", &AgentConfig::enabled),
       support::texts_field("extraOrigins", &AgentConfig::extra_origins),
       support::records_field("pairings", &AgentConfig::pairings, pairing_shape())}};
  return shape;
}

std::optional<std::string> read_whole_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  // An empty file sets the fail bit on `text`, not on `in`, so it comes back as an empty string
  // for parse_settings to judge.
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return std::move(text).str();
}

}  // namespace

std::optional<AgentConfig> parse_settings(std::string_view text) {
  if (!support::is_valid_utf8(text)) return std::nullopt;
  auto config = support::record_from_body(text, agent_config_shape());
  if (!config) return std::nullopt;
  return std::move(config).value();
}

AgentConfig load_settings(const std::optional<std::filesystem::path>& path) {
  if (!path) return {};
  auto text = read_whole_file(*path);
  if (!text) return {};
  // A refusal replaces the whole record: one bad pairing also discards the extra origins and the
  // enabled flag.
  return parse_settings(*text).value_or(AgentConfig{});
}

std::shared_ptr<Agent> Agent::create(std::optional<std::filesystem::path> config_path,
                                     std::unique_ptr<Notifier> notifier,
                                     AgentEnvironment environment) {
  // Loaded before the call below moves config_path away.
  auto config = load_settings(config_path);
  return with_config(std::move(config), std::move(config_path), std::move(notifier),
                     std::move(environment));
}

}  // namespace quelvar::web_agent
