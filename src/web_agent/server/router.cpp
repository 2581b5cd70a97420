// The router: the checks every request passes, then the pairing routes with the long poll and
// the body routes that hand their records to the executors under the execution permits.
#include "web_agent/server/router.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <chrono>

#include "grpc_exec/record_readers.h"
#include "grpc_exec/record_writers.h"
#include "http_exec/record_readers.h"
#include "http_exec/record_writers.h"
#include "quelvar/version.h"
#include "web_agent/server/bridge.h"

namespace quelvar::web_agent::server {
namespace {

using namespace std::chrono_literals;
using namespace asio::experimental::awaitable_operators;

// A request passes the Host check, the Origin check and the preflight answer in that order before
// handle picks a route by method and path. Hello and the pairing routes answer from the agent's
// state without reading a body. The body routes check the token and the size first, then parse the
// record. Execute and inspect hand that record to an executor and turn its outcome into JSON or a
// 502. The agent is shared by the requests: its change notification wakes long polls and its
// permits gate the executions.
constexpr auto kLongPollDeadline = 25s;
// Bounds how late a change that comes without a notification is seen: an undisturbed poll reads
// the state at about 0, 5, 10, 15, 20 and 25 seconds.
constexpr auto kLongPollReread = 5s;
constexpr std::string_view kPairPrefix = "/v1/pair/";

// The code is sent only while pending and the token only once approved; the other states carry the
// status alone.
nlohmann::json state_object(const PairingState& state) {
  nlohmann::json body;
  switch (state.kind) {
    case PairingState::Kind::Pending:
      body["status"] = "pending";
      body["code"] = state.code;
      break;
    case PairingState::Kind::Approved:
      body["status"] = "approved";
      body["token"] = state.token;
      break;
    case PairingState::Kind::Denied:
      body["status"] = "denied";
      break;
    case PairingState::Kind::Expired:
      body["status"] = "expired";
      break;
  }
  return body;
}

bool asks_to_wait(std::string_view target) {
  auto question = target.find('?');
  if (question == std::string_view::npos) return false;
  std::string_view query = target.substr(question + 1);
  while (true) {
    auto amp = query.find('&');
    // Compares whole parameters: "?x=2&wait=1" asks to wait, "?wait=10" does not. With no further
    // '&' the substr takes the rest of the query.
    if (query.substr(0, amp) == "wait=1") return true;
    if (amp == std::string_view::npos) return false;
    query.remove_prefix(amp + 1);
  }
}

// The string views point into the request head and the frame of handle, which awaits this
// coroutine and so keeps them valid across its waits.
asio::awaitable<Reply> pairing_status(const Context& context, std::string_view origin,
                                      std::string_view path, std::string_view target) {
  std::string_view id = path;
  while (id.starts_with(kPairPrefix)) id.remove_prefix(kPairPrefix.size());
  bool wait = asks_to_wait(target);
  // Fixed once before the loop, so being woken for some other change does not lengthen the poll.
  auto deadline = std::chrono::steady_clock::now() + kLongPollDeadline;
  auto executor = co_await asio::this_coro::executor;  // named: see detail::await_call
  asio::steady_timer timer(executor);
  while (true) {
    // Registered before the read, so an answer between the read and the wait is not missed.
    auto registration = context.agent->change_notify().register_waiter();
    PairingState state = context.agent->pairing_state(id, origin);
    if (state.kind != PairingState::Kind::Pending)
      co_return json_response(200, origin, state_object(state));
    auto now = std::chrono::steady_clock::now();
    // Without wait=1 the first read is the answer. At the deadline the page gets the pending state
    // again and may ask anew.
    if (!wait || now >= deadline) co_return json_response(200, origin, state_object(state));
    // Takes the shorter of the time left and the reread interval: 22 seconds in, the wait is 3
    // seconds, not 5.
    timer.expires_after(
        std::min<std::chrono::steady_clock::duration>(deadline - now, kLongPollReread));
    auto woken = registration.async_wait(asio::as_tuple(asio::use_awaitable));
    auto timed_out = timer.async_wait(asio::as_tuple(asio::use_awaitable));
    // Whichever wait ends first cancels the other. as_tuple delivers errors as values, so the
    // cancelled wait does not throw, and the loop reads the state again whatever woke it.
    co_await (std::move(woken) || std::move(timed_out));
  }
}

// An execution under one of the agent's permits, given back when this frame ends: after the
// reply is built, on every path.
template <class In, class Out>
asio::awaitable<Reply> execute(Exchange& exchange, const Context& context, std::string_view origin,
                               std::string_view token,
                               support::Result<In> (*read)(std::string_view bytes),
                               const Executor<In, Out>& run) {
  // Token, size and format are settled before a permit is asked for, so a refused request never
  // holds or queues for one.
  auto record = co_await read_send(exchange, *context.agent, origin, token, read);
  if (auto* reply = std::get_if<Reply>(&record)) co_return std::move(*reply);
  auto [ec, permit] = co_await context.agent->execution_permits().async_acquire(
      asio::as_tuple(asio::use_awaitable));
  if (ec) co_return error(502, origin, "request_failed", "Internal error");
  // No limit is passed, so there is no time-out case to test as in inspect_grpc: *outcome is the
  // executor's result and **outcome its value.
  auto outcome = co_await detail::await_call(run, std::get<In>(record), std::nullopt);
  if (!*outcome) co_return error(502, origin, "request_failed", outcome->message());
  co_return json_response(200, origin, to_json_value(**outcome));
}

asio::awaitable<Reply> inspect_grpc(Exchange& exchange, const Context& context,
                                    std::string_view origin, std::string_view token) {
  auto record = co_await read_send(exchange, *context.agent, origin, token,
                                   &grpc_exec::read_reflection_request_body);
  if (auto* reply = std::get_if<Reply>(&record)) co_return std::move(*reply);
  auto& request = std::get<grpc_exec::ReflectionRequest>(record);
  // Listing takes no permit: its own time-out bounds it.
  std::chrono::milliseconds limit(request.timeout_ms == 0 ? 30'000 : request.timeout_ms);
  // A timeout_ms of 0 has become 30 seconds above. An empty outcome means the limit passed; an
  // outcome holding a failure brings the executor's own message.
  auto outcome = co_await detail::await_call(context.executors->inspect, request, limit);
  if (!outcome) co_return error(502, origin, "request_failed", kInspectTimedOut);
  if (!*outcome) co_return error(502, origin, "request_failed", outcome->message());
  co_return json_response(200, origin, grpc_exec::to_json_value(**outcome));
}

}  // namespace

asio::awaitable<std::variant<std::string, Reply>> read_checked_body(Exchange& exchange,
                                                                    Agent& agent,
                                                                    std::string_view origin,
                                                                    std::string_view token) {
  // Comes first so that a page without a valid token cannot make the agent read a large body.
  if (!agent.check_token(origin, token)) {
    co_return error(401, origin, "not_paired", kNotPairedMessage);
  }
  auto announced = exchange.content_length();
  // Refuses by the announced length without reading anything. The same limit goes to read_body for
  // bodies that announce none; exactly 73,400,320 bytes still pass here.
  if (announced && *announced > kBodyLimit) {
    co_return error(413, origin, "too_large", kTooLargeMessage);
  }
  auto body = co_await exchange.read_body(kBodyLimit);
  // A body that could not be read also arrives as nothing and gets the same 413.
  if (!body) co_return error(413, origin, "too_large", kTooLargeMessage);
  co_return std::move(*body);
}

asio::awaitable<Answer> handle(Exchange& exchange, const Context& context) {
  const RequestHead& head = exchange.head();
  if (!host_is_loopback(head, context.port)) {
    // No origin is passed here or in the next refusal, so neither reply carries an allow-origin
    // header.
    co_return error(403, std::nullopt, "bad_host", kBadHostMessage);
  }
  auto origin_field = head.find(beast_http::field::origin);
  std::string origin;
  if (origin_field != head.end()) origin = std::string(origin_field->value());
  // A missing Origin header leaves the string empty and is refused, so even hello and the
  // preflight need an allowed origin.
  if (origin.empty() || !is_visible_ascii(origin) || !context.agent->is_allowed_origin(origin)) {
    co_return error(403, std::nullopt, "forbidden_origin", kForbiddenOriginMessage);
  }
  auto method = head.method();
  // Must come before any token check, since browsers send preflights without the Authorization
  // header. The path is not looked at.
  if (method == beast_http::verb::options) co_return preflight(origin);

  std::string_view target(head.target().data(), head.target().size());
  // With no '?' find gives npos and the path is the whole target; "/v1/pair/ab?wait=1" gives
  // "/v1/pair/ab".
  std::string_view path = target.substr(0, target.find('?'));
  // An absent token is not refused here: hello and pairing must work before a site is paired, and
  // read_checked_body answers 401 for the body routes.
  std::string token = bearer_token(head);
  auto& agent = *context.agent;

  if (method == beast_http::verb::get && path == "/v1/hello") {
    nlohmann::json hello;
    hello["agent"] = "quelvar-desktop";
    hello["features"] = {"http", "grpc", "sse"};
    // Reported rather than required, so a page can learn that its token no longer holds.
    hello["paired"] = agent.check_token(origin, token);
    hello["protocol"] = 1;
    hello["version"] = std::string(quelvar::kVersion);
    co_return json_response(200, origin, hello);
  }
  if (method == beast_http::verb::post && path == "/v1/pair") {
    auto request = agent.request_pairing(origin);
    if (!request) co_return error(429, origin, "pairing_limit", request.message());
    nlohmann::json body;
    body["code"] = request->code;
    body["expiresInMs"] = 120000;
    body["pairingId"] = request->id;
    co_return json_response(200, origin, body);
  }
  if (method == beast_http::verb::delete_ && path == "/v1/pair") {
    agent.unpair_token(origin, token);
    co_return json_response(200, origin, nlohmann::json{{"ok", true}});
  }
  // The prefix ends in a slash, so a GET of plain "/v1/pair" does not match and ends as 404.
  if (method == beast_http::verb::get && path.starts_with(kPairPrefix)) {
    co_return co_await pairing_status(context, origin, path, target);
  }
  if (method == beast_http::verb::post) {
    if (path == "/v1/execute") {
      co_return co_await execute(exchange, context, origin, token, &http::read_http_request_body,
                                 context.executors->http);
    }
    if (path == "/v1/grpc/execute") {
      co_return co_await execute(exchange, context, origin, token,
                                 &grpc_exec::read_grpc_request_body, context.executors->grpc);
    }
    if (path == "/v1/grpc/inspect")
      co_return co_await inspect_grpc(exchange, context, origin, token);
    // Returns once the task is started; the connection then writes the lines from the reply's
    // channel while the call runs.
    if (path == "/v1/execute-stream")
      co_return co_await execute_stream_route(exchange, context, origin, token);
    if (path == "/v1/execute-stream/cancel")
      co_return co_await cancel_stream_route(exchange, context, origin, token);
  }
  // A known path with the wrong method also ends here, as 404 rather than 405.
  co_return error(404, origin, "not_found", kNotFoundMessage);
}

}  // namespace quelvar::web_agent::server
