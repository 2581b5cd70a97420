// The agent's router and its replies: the Host, Origin and token checks, the preflight, JSON
// replies with sorted keys, and the routes. Works on one request head; a body is read only when
// a route asks for it, after its token and size checks.
#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/fields.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "support/result.h"
#include "http_exec/call_registry.h"
#include "web_agent/mod/agent.h"
#include "web_agent/server/line_channel.h"
#include "web_agent/server/server.h"

namespace quelvar::web_agent::server {

namespace beast_http = boost::beast::http;

using Reply = beast_http::response<beast_http::string_body>;
using RequestHead = beast_http::request_header<>;

// A reply whose body follows as it is produced: the head (no length) and the channel whose
// pieces the connection writes until the last sender is gone.
struct StreamReply {
  beast_http::response<beast_http::empty_body> head;
  LineReceiver body;
};
using Answer = std::variant<Reply, StreamReply>;

inline constexpr std::size_t kBodyLimit = 73'400'320;

inline constexpr std::string_view kBadHostMessage =
    "Requests to the Quelvar agent must use 127.0.0.1.";
inline constexpr std::string_view kForbiddenOriginMessage =
    "This site may not use Quelvar Desktop.";
inline constexpr std::string_view kNotPairedMessage =
    "This site is not allowed in Quelvar Desktop yet, or it was removed in Settings | Web app.";
inline constexpr std::string_view kTooLargeMessage =
    "The request is larger than the 50 MB the agent accepts.";
inline constexpr std::string_view kNotFoundMessage = "Unknown agent endpoint.";
inline constexpr std::string_view kInspectTimedOut = "gRPC reflection timed out";

// Status, then Content-Type, Cache-Control, Vary and (for a valid header value) the origin.
Reply json_response(unsigned status, std::optional<std::string_view> origin,
                    const nlohmann::json& value);
// {"error":{"code":...,"message":...}}
Reply error(unsigned status, std::optional<std::string_view> origin, std::string_view code,
            std::string_view message);
// 204 with the CORS headers and no body.
Reply preflight(std::optional<std::string_view> origin);
// The head of a streamed reply: 200, Content-Type "application/x-ndjson" and the JSON reply's
// other headers.
beast_http::response<beast_http::empty_body> stream_head(std::optional<std::string_view> origin);

// Tab and 0x20-0x7E only: what Host, Origin and Authorization values must consist of.
bool is_visible_ascii(std::string_view text);
bool host_is_loopback(const beast_http::fields& headers, std::uint16_t port);
// The token after "Bearer " (exact case, one blank), trimmed; empty when there is none.
std::string bearer_token(const beast_http::fields& headers);
// "agent|" + origin + "|" + call id: the call registry's key of a page's streamed call.
std::string call_key(std::string_view origin, std::string_view call_id);

// The connection's side of one request: its body, read on demand.
class Exchange {
 public:
  virtual ~Exchange() = default;
  virtual const RequestHead& head() const = 0;
  // The announced body length, when the head gives one.
  virtual std::optional<std::uint64_t> content_length() const = 0;
  // Reads the whole body (sending "100 Continue" first when it was asked for); nothing when it
  // is longer than `limit` or reading fails.
  virtual asio::awaitable<std::optional<std::string>> read_body(std::size_t limit) = 0;
};

// What the routes work with.
struct Context {
  std::shared_ptr<Agent> agent;
  std::shared_ptr<const Executors> executors;
  std::uint16_t port = 0;
};

// The router: every problem becomes an error reply.
asio::awaitable<Answer> handle(Exchange& exchange, const Context& context);

// The body routes' checks: the token (401, body unread), then the size (413). The body, or the
// reply to send instead.
asio::awaitable<std::variant<std::string, Reply>> read_checked_body(Exchange& exchange,
                                                                    Agent& agent,
                                                                    std::string_view origin,
                                                                    std::string_view token);

// read_checked_body, then the record by `read` from the body form, which allows only white
// space after the value (400 "Invalid request: {reader message}").
template <class Record>
asio::awaitable<std::variant<Record, Reply>> read_send(
    Exchange& exchange, Agent& agent, std::string_view origin, std::string_view token,
    support::Result<Record> (*read)(std::string_view bytes)) {
  auto body = co_await read_checked_body(exchange, agent, origin, token);
  if (auto* reply = std::get_if<Reply>(&body)) co_return std::move(*reply);
  support::Result<Record> record = read(std::get<std::string>(body));
  if (!record) {
    co_return error(400, origin, "bad_request", "Invalid request: " + record.message());
  }
  co_return std::move(*record);
}

// The body of POST "/v1/execute-stream": `callId` beside the seven keys of HttpRequest.
struct StreamSend {
  std::string call_id;
  http::HttpRequest request;
};
// The body of POST "/v1/execute-stream/cancel": an object, or the array ["callId"].
struct StreamCancel {
  std::string call_id;
};
support::Result<StreamSend> read_stream_send(std::string_view bytes);
support::Result<StreamCancel> read_stream_cancel(std::string_view bytes);

// Starts the streaming task of a registered call on `executor` and returns the reply at once;
// the task waits for a permit, runs the call with a stream control, writes the chunk lines and
// the final line, and stops the call when the page goes.
StreamReply execute_stream(const Context& context, std::string_view origin, std::string key,
                           http::HttpRequest request, http::StopReceiver stop,
                           http::CallGuard guard, asio::any_io_executor executor);

// The two streamed routes, after the Host and Origin checks.
asio::awaitable<Answer> execute_stream_route(Exchange& exchange, const Context& context,
                                             std::string_view origin, std::string_view token);
asio::awaitable<Reply> cancel_stream_route(Exchange& exchange, const Context& context,
                                           std::string_view origin, std::string_view token);

}  // namespace quelvar::web_agent::server
