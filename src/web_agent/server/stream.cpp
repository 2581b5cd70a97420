// The streamed execution: a page's call registered under its origin and call id, run under one
// of the agent's execution permits with a stream control, its pieces and its outcome written
// as JSON lines; and the cancel route that stops it through the call registry.
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "http_exec/record_readers.h"
#include "http_exec/record_writers.h"
#include "web_agent/server/bridge.h"
#include "web_agent/server/router.h"

namespace quelvar::web_agent::server {
namespace {

const support::Shape<StreamSend>& stream_send_shape() {
  static const support::Shape<StreamSend> shape{
      "StreamSend",
      {support::text_field("callId", &StreamSend::call_id, support::Presence::required),
       support::flattened_field(&StreamSend::request, http::http_request_shape())}};
  return shape;
}

const support::Shape<StreamCancel>& stream_cancel_shape() {
  static const support::Shape<StreamCancel> shape{
      "StreamCancel",
      {support::text_field("callId", &StreamCancel::call_id, support::Presence::required)}};
  return shape;
}

nlohmann::json final_line(const support::Result<http::HttpResponse>& outcome) {
  nlohmann::json line;
  if (outcome) {
    line["done"] = http::to_json_value(*outcome);
  } else {
    line["error"]["code"] = "request_failed";
    line["error"]["message"] = outcome.message();
  }
  return line;
}

// One streamed call from its permit to its final line. Everything it owns ends with its frame,
// in the order below, on every path.
asio::awaitable<void> stream_task(std::shared_ptr<Agent> agent,
                                  std::shared_ptr<const Executors> executors,
                                  http::HttpRequest request, http::StopReceiver stop,
                                  http::CallGuard guard, LineSender sender, std::string key) {
  support::Result<http::HttpResponse> outcome = support::Failure{"Internal error"};
  auto [ec, permit] =
      co_await agent->execution_permits().async_acquire(asio::as_tuple(asio::use_awaitable));
  if (!ec) {
    // The watcher's first look is here, before the call starts: a page that left while the
    // call waited for its permit has the stop set first, so nothing is sent for it.
    std::shared_ptr<void> watcher = sender.on_receiver_gone([key] { http::cancel_call(key); });
    std::optional<http::StreamControl> control(http::StreamControl{
        [chunks = sender](http::HttpStreamChunk chunk) {
          nlohmann::json line;
          line["chunk"] = http::to_json_value(chunk);
          chunks.send_line(line);
        },
        std::move(stop)});
    // The control goes into the call, which releases it before it answers: a cancel after the
    // outcome finds no receiver, and the chunk sink's sender is gone.
    Executor<http::HttpRequest, http::HttpResponse> run =
        [&executors, &control](http::HttpRequest input,
                               std::function<void(support::Result<http::HttpResponse>)> done) {
          http::StreamControl given = std::move(*control);
          control.reset();
          if (!executors->stream) {
            done(support::Failure{"Internal error"});
            return;
          }
          executors->stream(std::move(input), std::move(given), std::move(done));
        };
    auto result = co_await detail::await_call(run, request, std::nullopt);
    watcher.reset();
    if (result) outcome = std::move(*result);
  }
  sender.send_line(final_line(outcome));
  permit.release();
  { http::CallGuard leaving = std::move(guard); }
  sender.release();
}

}  // namespace

support::Result<StreamSend> read_stream_send(std::string_view bytes) {
  return support::record_from_body(bytes, stream_send_shape());
}

support::Result<StreamCancel> read_stream_cancel(std::string_view bytes) {
  return support::record_from_body(bytes, stream_cancel_shape());
}

StreamReply execute_stream(const Context& context, std::string_view origin, std::string key,
                           http::HttpRequest request, http::StopReceiver stop,
                           http::CallGuard guard, asio::any_io_executor executor) {
  auto [sender, receiver] = make_line_channel();
  asio::co_spawn(executor,
                 stream_task(context.agent, context.executors, std::move(request), std::move(stop),
                             std::move(guard), std::move(sender), std::move(key)),
                 asio::detached);
  return StreamReply{stream_head(origin), std::move(receiver)};
}

asio::awaitable<Answer> execute_stream_route(Exchange& exchange, const Context& context,
                                             std::string_view origin, std::string_view token) {
  auto record = co_await read_send(exchange, *context.agent, origin, token, &read_stream_send);
  if (auto* reply = std::get_if<Reply>(&record)) co_return std::move(*reply);
  auto& send = std::get<StreamSend>(record);
  std::string key = call_key(origin, send.call_id);
  auto registration = http::register_call(key);
  if (!registration) co_return error(500, origin, "internal", registration.message());
  asio::any_io_executor executor = co_await asio::this_coro::executor;
  co_return execute_stream(context, origin, std::move(key), std::move(send.request),
                           std::move(registration->receiver), std::move(registration->guard),
                           executor);
}

asio::awaitable<Reply> cancel_stream_route(Exchange& exchange, const Context& context,
                                           std::string_view origin, std::string_view token) {
  auto record = co_await read_send(exchange, *context.agent, origin, token, &read_stream_cancel);
  if (auto* reply = std::get_if<Reply>(&record)) co_return std::move(*reply);
  bool cancelled = http::cancel_call(call_key(origin, std::get<StreamCancel>(record).call_id));
  co_return json_response(200, origin, nlohmann::json{{"cancelled", cancelled}});
}

}  // namespace quelvar::web_agent::server
