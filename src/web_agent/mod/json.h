// The web agent's records as JSON, keys in declared order: the settings file's text and the
// values that the interface and the agent's replies carry.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "web_agent/mod/records.h"

namespace quelvar::web_agent {

nlohmann::ordered_json to_json(const AgentConfig& config);
nlohmann::ordered_json to_json(const PendingPairing& request);  // id, origin, code
// AgentStatus writes `port` and `error` as null when absent.
nlohmann::ordered_json to_json(const AgentStatus& status);

// The settings file's text: the indented form, two spaces a level, no final line break.
std::string settings_text(const AgentConfig& config);

// The settings in `text` when it is UTF-8 holding exactly one valid settings record (unknown
// keys ignored, missing optional ones at their defaults); nothing otherwise.
std::optional<AgentConfig> parse_settings(std::string_view text);
// The settings in the file, or the defaults when there is no path or the file is unusable.
AgentConfig load_settings(const std::optional<std::filesystem::path>& path);

}  // namespace quelvar::web_agent
