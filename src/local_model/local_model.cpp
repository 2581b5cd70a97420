// The local model client: base-URL checks, one fresh transport per request with our own settings
// (300 s, no redirects, no proxy, no User-Agent), the reply reader and the format fallback.
#include "local_model/local_model.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <optional>

#include "http_exec/crypto_provider.h"
#include "http_exec/response_head.h"
#include "http_exec/transport.h"
#include "support/json_write.h"
#include "support/text.h"

namespace quelvar::local_model {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;
using support::Failure;
using support::Presence;

// 262'144 is 256 * 1024 bytes. A body of exactly this size is still accepted; one more byte ends
// the hop as kCut.
constexpr std::size_t kAnswerLimit = 262'144;
// Counted anew for each request and including the connecting, so a chat that falls back through
// three formats can take up to three times as long.
constexpr auto kRequestLimit = std::chrono::seconds(300);

// Judges the host as written and looks no name up: a subdomain such as app.localhost is refused
// even if it resolves to this machine.
bool is_loopback(const support::UrlHost& host) {
  switch (host.kind) {
    case support::UrlHostKind::Domain: {
      std::string name = host.name;
      std::transform(name.begin(), name.end(), name.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      return name == "localhost";
    }
    case support::UrlHostKind::Ipv4:
      return (host.ipv4 >> 24) == 127;
    case support::UrlHostKind::Ipv6:
      return host.ipv6 == std::array<std::uint16_t, 8>{0, 0, 0, 0, 0, 0, 0, 1};
    default:
      return false;
  }
}

// The value under `keys` one after another (array elements by index), or nothing.
const json* find(const json& value, std::initializer_list<std::string_view> keys) {
  // The result points into `value`, so it is valid only while `value` lives unchanged. "0" is the
  // one index understood for an array; in an object it is looked up as an ordinary key.
  const json* at = &value;
  for (std::string_view key : keys) {
    if (at->is_object()) {
      auto it = at->find(key);
      if (it == at->end()) return nullptr;
      at = &*it;
    } else if (at->is_array() && key == "0") {
      if (at->empty()) return nullptr;
      at = &(*at)[0];
    } else {
      return nullptr;
    }
  }
  return at;
}

// A received reply: its status, and its body or why the body could not be had.
struct Reply {
  std::uint16_t status = 0;
  std::string body;
  // Set when the head arrived but the body was cut off or broke. `body` may then hold only a part,
  // which is why read_json looks here first.
  std::optional<std::string> body_failure;
};

// One request on a transport of its own. A failure here is a sending failure: the request
// never got a reply.
support::Result<Reply> send(const std::string& method, const std::string& url, const std::string* body) {
  http::install_crypto_provider();
  // run_hop blocks until the hop has ended, so this local transport and the borrowed `body`
  // outlive the transfer. For the same reason this must not run on the loop's thread.
  http::Transport transport;
  http::HopRequest hop;
  hop.url = url;
  hop.method = method;
  // "Expect:" with nothing after the colon tells libcurl to leave that header out; otherwise it
  // may announce a larger body with 100-continue and hold it back while waiting for the server's
  // go-ahead.
  if (body) hop.header_lines = {"Content-Type: application/json", "Expect:"};
  hop.body = body;
  hop.body_limit = kAnswerLimit;
  hop.no_proxy = true;  // loopback targets only: a proxy would answer about its own machine
  http::HopResult result = transport.run_hop(hop, http::Clock::now() + kRequestLimit);

  const bool head = result.head.complete();
  if (result.end == http::HopResult::End::kNoClient) {
    return Failure{"Could not create the HTTP client: libcurl could not be set up"};
  }
  std::optional<std::string> failure;
  // Must be asked before failure_kind, which reports no failure for a cut hop whose head is
  // complete; the shortened body would then pass as a whole one.
  if (result.end == http::HopResult::End::kCut) {
    failure = "The local model's answer is too large.";
  } else if (auto kind = failure_kind(result)) {
    failure = describe({*kind, url});
  }
  // The dereference relies on a reason being there whenever the head is missing: a cut hop has its
  // sentence, and failure_kind turns a finished hop without a head into kSending.
  if (!head) return Failure{std::move(*failure)};
  return Reply{result.head.status_code(), std::move(result.body), std::move(failure)};
}

// The reply's JSON value, or the sentence for a body that is too large, not JSON, or an answer
// outside 2xx (in that order: an error page that is not JSON reads as not JSON).
support::Result<json> read_json(Reply reply) {
  if (reply.body_failure) return Failure{std::move(*reply.body_failure)};
  const std::string status = status_text(reply.status);
  // With exceptions off, bad input gives a discarded value instead of a throw. An empty body is
  // discarded too, so even a 204 ends as "not JSON".
  json value = json::parse(reply.body, nullptr, false);
  if (value.is_discarded()) {
    return Failure{"The local model answered " + status + " with something that is not JSON."};
  }
  if (reply.status < 200 || reply.status > 299) {
    // Two error forms are read: {"error": {"message": "x"}} and {"error": "x"}. If what is found
    // is not a string, the sentence ends in "request failed".
    const json* found = find(value, {"error", "message"});
    if (!found) found = find(value, {"error"});
    std::string message = found && found->is_string() ? found->get<std::string>() : "request failed";
    // refused_response_format searches this very sentence for the status and the server's words,
    // so a change of wording here can switch off the format fallback in chat.
    return Failure{"The local model answered " + status + ": " + message};
  }
  return value;
}

}  // namespace

const support::Shape<LocalModelChat>& local_model_chat_shape() {
  static const support::Shape<LocalModelChat> shape{
      "LocalModelChat",
      {support::text_field("baseUrl", &LocalModelChat::base_url, Presence::required),
       support::text_field("model", &LocalModelChat::model, Presence::required),
       support::text_field("system", &LocalModelChat::system),
       support::text_field("prompt", &LocalModelChat::prompt, Presence::required),
       support::boolean_field("json", &LocalModelChat::json),
       support::text_field("jsonSchema", &LocalModelChat::json_schema)}};
  return shape;
}

support::Result<LocalModelChat> read_local_model_chat(const nlohmann::json& value) {
  return support::record_from_ipc(value, local_model_chat_shape());
}

std::string answer_text(const LocalModelAnswer& answer) {
  return support::write_json(ordered_json{{"text", answer.text}, {"model", answer.model}});
}

support::Result<support::Url> local_base_url(std::string_view text) {
  std::string_view trimmed = support::trim_white_space(text);
  while (!trimmed.empty() && trimmed.back() == '/') trimmed.remove_suffix(1);
  support::UrlParse parsed = support::parse_url(trimmed);
  if (!parsed.url) {
    return Failure{"Invalid local model URL: " + std::string(support::url_error_text(parsed.error))};
  }
  if (parsed.url->scheme != "http" && parsed.url->scheme != "https") {
    return Failure{"The local model URL must start with http:// or https://"};
  }
  if (!is_loopback(parsed.url->host)) {
    return Failure{"Local models must run on this computer (localhost or 127.0.0.1)."};
  }
  return std::move(*parsed.url);
}

std::string request_url(const support::Url& base, std::string_view path) {
  std::string prefix = support::serialize_url(base);
  while (!prefix.empty() && prefix.back() == '/') prefix.pop_back();
  return prefix + "/" + std::string(path);
}

// The formats in the order chat tries them. With `json` and a usable schema there are three, with
// `json` alone two, otherwise just the null one. The list is never empty, and chat depends on
// that.
std::vector<ordered_json> response_formats(bool json, const std::string& json_schema) {
  std::vector<ordered_json> formats;
  if (json) {
    formats.push_back(ordered_json{{"type", "json_object"}});
    ordered_json schema = ordered_json::parse(json_schema, nullptr, false);
    // A schema that is empty, does not parse or is not an object is passed over without an error.
    if (!schema.is_discarded() && schema.is_object()) {
      formats.push_back(ordered_json{{"type", "json_schema"},
                                     {"json_schema", ordered_json{{"name", "answer"}, {"schema", schema}}}});
    }
  }
  // Null stands for a request with no response_format at all, the last resort.
  formats.push_back(nullptr);
  return formats;
}

bool refused_response_format(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  auto has = [&](std::string_view part) { return lower.find(part) != std::string::npos; };
  // Both halves are needed. "answered 400 Bad Request: response_format is not supported" matches,
  // while a 400 about an unknown model does not and ends the attempts. The space before the digits
  // keeps a number like 1400 from matching.
  return (has(" 400") || has(" 422")) && (has("response_format") || has("json_schema") || has("json_object"));
}

std::string describe(const http::TransportFailure& failure) {
  switch (failure.kind) {
    case http::FailureKind::kConnect:
      return "Could not reach the local model. Is Ollama or LM Studio running?";
    case http::FailureKind::kTimedOut:
      return "The local model took too long to answer.";
    case http::FailureKind::kSending:
    case http::FailureKind::kDecodingBody:
    case http::FailureKind::kBuilder:
    case http::FailureKind::kRedirect:
      break;
  }
  // The executor's prefixes belong to its own kinds; ours are the bare kind texts.
  return http::describe_error(failure);
}

std::optional<http::FailureKind> failure_kind(const http::HopResult& hop) {
  const bool head = hop.head.complete();
  switch (hop.end) {
    case http::HopResult::End::kDeadline:
      // connection_up is set just before the request goes out, so time lost in name lookup,
      // connecting or TLS reads as an unreachable model, not a slow one.
      return hop.connection_up ? http::FailureKind::kTimedOut : http::FailureKind::kConnect;
    case http::HopResult::End::kFailed: {
      auto kind = http::classify_curl_code(hop.curl_code, hop.connection_up, head);
      // libcurl's connect limit is set to the same remaining time as the loop's deadline, so
      // either may fire first. This gives both the same answer.
      if (kind == http::FailureKind::kTimedOut && !hop.connection_up) kind = http::FailureKind::kConnect;
      return kind;
    }
    case http::HopResult::End::kNoClient:
      return http::FailureKind::kBuilder;
    case http::HopResult::End::kStopped:  // never: these hops carry no stream control
      break;
    case http::HopResult::End::kCut:
    case http::HopResult::End::kRedirect:
    case http::HopResult::End::kDone:
      if (!head) return http::FailureKind::kSending;
      // No failure means only that a head arrived: error statuses are left to read_json, and a cut
      // body to the caller.
      return std::nullopt;
  }
  return http::FailureKind::kSending;
}

std::string status_text(int code) {
  auto phrase = http::reason_phrase(static_cast<std::uint16_t>(code));
  std::string digits = std::to_string(code);
  return digits + " " + (phrase ? std::string(*phrase) : std::string("<unknown status code>"));
}

support::Result<std::vector<std::string>> list_models(std::string_view base_url) {
  auto base = local_base_url(base_url);
  if (!base) return std::move(base).failure();
  auto reply = send("GET", request_url(*base, "models"), nullptr);
  if (!reply) return std::move(reply).failure();
  auto value = read_json(std::move(*reply));
  if (!value) return std::move(value).failure();
  std::vector<std::string> ids;
  // A reply without a "data" array gives an empty list, not a failure, and elements without a
  // string id are skipped.
  if (const json* data = find(*value, {"data"}); data && data->is_array()) {
    for (const json& element : *data) {
      if (!element.is_object()) continue;
      auto id = element.find("id");
      if (id != element.end() && id->is_string()) ids.push_back(id->get<std::string>());
    }
  }
  // Sorted by bytes, so "Zeta" comes before "alpha"; duplicates stay.
  std::stable_sort(ids.begin(), ids.end());
  return ids;
}

support::Result<LocalModelAnswer> chat(const LocalModelChat& request) {
  auto base = local_base_url(request.base_url);
  if (!base) return std::move(base).failure();
  const std::string model(support::trim_white_space(request.model));
  if (model.empty()) return Failure{"Pick a local model first."};

  ordered_json messages = ordered_json::array();
  // Trimming only decides whether there is a system message; the text itself is sent as written.
  if (!support::trim_white_space(request.system).empty()) {
    messages.push_back(ordered_json{{"role", "system"}, {"content", request.system}});
  }
  messages.push_back(ordered_json{{"role", "user"}, {"content", request.prompt}});

  const std::string url = request_url(*base, "chat/completions");
  const auto formats = response_formats(request.json, request.json_schema);
  std::optional<support::Result<json>> outcome;
  for (std::size_t i = 0; i < formats.size(); ++i) {
    // Built afresh each time round, so a refused response_format cannot linger in the next
    // request.
    ordered_json body{{"model", model}, {"messages", messages}, {"stream", false}, {"temperature", 0.2}};
    if (!formats[i].is_null()) body["response_format"] = formats[i];
    const std::string text = support::write_json(body);
    auto reply = send("POST", url, &text);
    if (!reply) return std::move(reply).failure();  // no reply: the other formats would fare no better
    outcome = read_json(std::move(*reply));
    // Stops at a success, at the last format, or at a failure that is not about the format. Only a
    // refused format leads to another request.
    if (*outcome || i + 1 == formats.size() || !refused_response_format(outcome->message())) break;
  }
  if (!*outcome) return std::move(*outcome).failure();
  const json& value = **outcome;
  const json* content = find(value, {"choices", "0", "message", "content"});
  if (!content || !content->is_string()) return Failure{"The local model's answer has no message."};
  // The name the server reports wins; without one, the trimmed name that was asked for is given
  // back.
  const json* named = find(value, {"model"});
  return LocalModelAnswer{content->get<std::string>(),
                          named && named->is_string() ? named->get<std::string>() : model};
}

}  // namespace quelvar::local_model
