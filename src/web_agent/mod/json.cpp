// Building the JSON values of the agent's records, in the order the records declare their keys.
#include "web_agent/mod/json.h"

namespace quelvar::web_agent {

nlohmann::ordered_json to_json(const AgentConfig& config) {
  nlohmann::ordered_json pairings = nlohmann::ordered_json::array();
  for (const auto& p : config.pairings) {
    nlohmann::ordered_json item = nlohmann::ordered_json::object();
    item["origin"] = p.origin;
    item["tokenSha256"] = p.token_sha256;
    item["createdAt"] = p.created_at;
    item["lastUsedAt"] = p.last_used_at;
    pairings.push_back(std::move(item));
  }
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  json["enabled"] = config.enabled;
  json["extraOrigins"] = config.extra_origins;
  json["pairings"] = std::move(pairings);
  return json;
}

nlohmann::ordered_json to_json(const PendingPairing& request) {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  json["id"] = request.id;
  json["origin"] = request.origin;
  json["code"] = request.code;
  return json;
}

nlohmann::ordered_json to_json(const AgentStatus& status) {
  nlohmann::ordered_json pairings = nlohmann::ordered_json::array();
  for (const auto& p : status.pairings) {
    nlohmann::ordered_json item = nlohmann::ordered_json::object();
    item["origin"] = p.origin;
    item["createdAt"] = p.created_at;
    item["lastUsedAt"] = p.last_used_at;
    pairings.push_back(std::move(item));
  }
  nlohmann::ordered_json pending = nlohmann::ordered_json::array();
  for (const auto& request : status.pending) pending.push_back(to_json(request));

  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  json["enabled"] = status.enabled;
  json["port"] = status.port ? nlohmann::ordered_json(*status.port) : nlohmann::ordered_json();
  json["error"] = status.error ? nlohmann::ordered_json(*status.error) : nlohmann::ordered_json();
  json["builtinOrigins"] = status.builtin_origins;
  json["extraOrigins"] = status.extra_origins;
  json["pairings"] = std::move(pairings);
  json["pending"] = std::move(pending);
  return json;
}

std::string settings_text(const AgentConfig& config) {
  // nlohmann's indented layout is exactly the file's form (the compact writer of support has no
  // indented layout); invalid UTF-8 comes out as U+FFFD instead of throwing.
  return to_json(config).dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace quelvar::web_agent
