// The agent's replies: JSON with its fixed headers, errors, the preflight; and the checks on
// request headers that decide who may talk to the agent.
#include <boost/beast/http/status.hpp>
#include <boost/beast/version.hpp>

#include "support/json_write.h"
#include "support/text.h"
#include "web_agent/server/router.h"

namespace quelvar::web_agent::server {
namespace {

// A header value the reply may carry: tab, 0x20-0x7E and 0x80-0xFF.
bool is_header_value(std::string_view text) {
  // Unsigned, so that bytes from 0x80 up compare as 128 to 255; as a negative char, 0xE9 would
  // fall below 0x20 and be refused.
  for (unsigned char c : text) {
    if (c != '\t' && (c < 0x20 || c == 0x7f)) return false;
  }
  return true;
}

template <class Message>
void common_headers(Message& reply, std::optional<std::string_view> origin) {
  reply.set(beast_http::field::cache_control, "no-store");
  // The allowed origin below echoes the request's, so a cache must not reuse the reply for another
  // origin.
  reply.set(beast_http::field::vary, "Origin");
  // Without an origin the header is left out, and the browser keeps the reply from the page;
  // handle relies on this when the Host or Origin check fails.
  if (origin && is_header_value(*origin)) {
    reply.set(beast_http::field::access_control_allow_origin, *origin);
  }
}

}  // namespace

bool is_visible_ascii(std::string_view text) {
  for (unsigned char c : text) {
    // Stricter than is_header_value, as bytes from 0x80 up fail too. Empty text passes, so a
    // caller that needs a value must check for that itself.
    if (c != '\t' && (c < 0x20 || c > 0x7e)) return false;
  }
  return true;
}

Reply json_response(unsigned status, std::optional<std::string_view> origin,
                    const nlohmann::json& value) {
  Reply reply{static_cast<beast_http::status>(status), 11};
  reply.set(beast_http::field::content_type, "application/json");
  common_headers(reply, origin);
  reply.body() = support::write_json(value);
  // Sets Content-Length from the body, so it must follow the assignment of the body.
  reply.prepare_payload();
  return reply;
}

Reply error(unsigned status, std::optional<std::string_view> origin, std::string_view code,
            std::string_view message) {
  nlohmann::json body;
  body["error"]["code"] = std::string(code);
  body["error"]["message"] = std::string(message);
  return json_response(status, origin, body);
}

Reply preflight(std::optional<std::string_view> origin) {
  Reply reply{beast_http::status::no_content, 11};
  common_headers(reply, origin);
  reply.set(beast_http::field::access_control_allow_methods, "GET, POST, DELETE");
  reply.set(beast_http::field::access_control_allow_headers, "authorization, content-type");
  reply.set(beast_http::field::access_control_max_age, "600");
  reply.set("access-control-allow-private-network", "true");
  // No Content-Length: a 204 must not carry one.
  return reply;
}

beast_http::response<beast_http::empty_body> stream_head(std::optional<std::string_view> origin) {
  beast_http::response<beast_http::empty_body> head{beast_http::status::ok, 11};
  head.set(beast_http::field::content_type, "application/x-ndjson");
  common_headers(head, origin);
  return head;
}

bool host_is_loopback(const beast_http::fields& headers, std::uint16_t port) {
  auto it = headers.find(beast_http::field::host);
  if (it == headers.end()) return false;
  std::string_view value(it->value().data(), it->value().size());
  if (!is_visible_ascii(value)) return false;
  std::string host = support::ascii_lower(value);
  std::string suffix = ":" + std::to_string(port);
  return host == "127.0.0.1" + suffix || host == "localhost" + suffix;
}

std::string bearer_token(const beast_http::fields& headers) {
  auto it = headers.find(beast_http::field::authorization);
  if (it == headers.end()) return {};
  std::string_view value(it->value().data(), it->value().size());
  constexpr std::string_view prefix = "Bearer ";
  // A missing, malformed or differently written scheme ("bearer x") gives the same empty token,
  // which the callers pass on to check_token.
  if (!is_visible_ascii(value) || !value.starts_with(prefix)) return {};
  value.remove_prefix(prefix.size());
  return std::string(support::trim_white_space(value));
}

// The execute and cancel routes must both build their key here. With the origin in it, call id "7"
// from two sites gives two keys, so one site cannot cancel the other's call.
std::string call_key(std::string_view origin, std::string_view call_id) {
  std::string key = "agent|";
  key += origin;
  key += '|';
  key += call_id;
  return key;
}

}  // namespace quelvar::web_agent::server
