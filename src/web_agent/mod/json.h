// The web agent's records as JSON, keys in declared order: the settings file's text and the
// values that the interface and the agent's replies carry.
#pragma once

#include "web_agent/mod/records.h"

#include <nlohmann/json.hpp>

#include <string>

namespace quelvar::web_agent {

nlohmann::ordered_json to_json(const AgentConfig& config);
nlohmann::ordered_json to_json(const PendingPairing& request);  // id, origin, code
// AgentStatus writes `port` and `error` as null when absent.
nlohmann::ordered_json to_json(const AgentStatus& status);

// The settings file's text: the indented form, two spaces a level, no final line break.
std::string settings_text(const AgentConfig& config);

}  // namespace quelvar::web_agent
