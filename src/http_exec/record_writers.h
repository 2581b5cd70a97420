// Writing the HTTP result records: as IPC reply text (keys in declaration order) and as JSON
// values for the web agent (keys in ascending byte order). Writing cannot fail.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "http_exec/records.h"

namespace quelvar::http {

// IPC reply text: compact JSON, keys in declaration order, `streamStopped` only when present.
// The record is taken by value so a large body moves into the text instead of being copied.
std::string to_ipc_text(HttpResponse response);
std::string to_ipc_text(HttpStreamChunk chunk);
std::string to_ipc_text(HttpTimings timings);
std::string to_ipc_text(HttpHeader header);

// The same content as an ordered value, for records that embed these (declaration order).
nlohmann::ordered_json to_ipc_value(HttpResponse response);
nlohmann::ordered_json to_ipc_value(HttpStreamChunk chunk);
nlohmann::ordered_json to_ipc_value(HttpTimings timings);
nlohmann::ordered_json to_ipc_value(HttpHeader header);
nlohmann::ordered_json to_ipc_value(std::vector<HttpHeader> headers);

// JSON values for the web agent's replies; nlohmann::json holds keys in ascending byte order.
nlohmann::json to_json_value(const HttpResponse& response);
nlohmann::json to_json_value(const HttpStreamChunk& chunk);
nlohmann::json to_json_value(const HttpTimings& timings);
nlohmann::json to_json_value(const HttpHeader& header);
nlohmann::json to_json_value(const std::vector<HttpHeader>& headers);

}  // namespace quelvar::http
