// The client for OpenAI-compatible model servers on this computer (Ollama, LM Studio): the
// model list and one chat completion, with the sentences the interface shows for each failure.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "http_exec/errors.h"
#include "http_exec/transport.h"
#include "support/json_read.h"
#include "support/result.h"
#include "support/url.h"

namespace quelvar::local_model {

struct LocalModelChat {
  std::string base_url;  // required
  std::string model;     // required; blank is refused
  std::string system;    // left out of the request when blank
  std::string prompt;    // required; sent unchanged
  bool json = false;     // ask for a JSON answer
  std::string json_schema;  // used when `json` and it parses to an object
};

struct LocalModelAnswer {
  std::string text;
  std::string model;
};

// `baseUrl`, `model`, `system`, `prompt`, `json`, `jsonSchema`; the first, second and fourth
// required. Array form: 4 to 6 values.
const support::Shape<LocalModelChat>& local_model_chat_shape();
support::Result<LocalModelChat> read_local_model_chat(const nlohmann::json& value);
// {"text":…,"model":…}, compact.
std::string answer_text(const LocalModelAnswer& answer);

// The base URL trimmed, without trailing "/", parsed; http or https on localhost, 127.x.x.x or
// ::1 only. Failures are the user's sentences.
support::Result<support::Url> local_base_url(std::string_view text);
// The base's serialisation without trailing "/", then "/" and `path` ("models").
std::string request_url(const support::Url& base, std::string_view path);

// The `response_format` values to try in order; a null stands for "no response_format".
std::vector<nlohmann::ordered_json> response_formats(bool json, const std::string& json_schema);
// Whether a failure text reads as the server refusing the requested response format.
bool refused_response_format(std::string_view text);
// The sentence for a failed request: connecting (also a time-out before a connection was up)
// asks whether the server runs, a time-out says it took too long, else the client's own text.
std::string describe(const http::TransportFailure& failure);
// How a hop failed, for `describe`: a time-out before the connection was up counts as failing
// to connect. Nothing when the reply's head arrived and the hop ended on its own terms.
std::optional<http::FailureKind> failure_kind(const http::HopResult& hop);
// "404 Not Found"; "599 <unknown status code>" for a code without a phrase.
std::string status_text(int code);

// The commands' work, blocking the calling thread (each request at most 300 s).
support::Result<std::vector<std::string>> list_models(std::string_view base_url);
support::Result<LocalModelAnswer> chat(const LocalModelChat& request);

}  // namespace quelvar::local_model
