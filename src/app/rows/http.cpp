// The HTTP rows of the command table: running requests (one to its end, or streamed and
// stoppable) and cancelling them, the local model client and the OAuth 2 loopback sign-in.
#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <memory>
#include <optional>
#include <string>

#include "app/rows/rows.h"
#include "http_exec/call_registry.h"
#include "http_exec/commands.h"
#include "http_exec/executor.h"
#include "http_exec/record_readers.h"
#include "http_exec/record_writers.h"
#include "local_model/local_model.h"
#include "oauth2_loopback/oauth2_loopback.h"
#include "shell/ipc/arguments.h"
#include "shell/ipc/opener.h"
#include "shell/tasks/task_pool.h"

namespace quelvar::app {
namespace {

Reply cancel_http(const Invocation& inv) {
  const std::string call_id = shell::text_argument(inv, "callId");
  return json_reply(ordered_json(http::cancel_call(call_id)));
}

// Bodies up to this size are answered on the executor's loop thread: a switch back to the pool
// would cost more than writing them. Longer ones are written on the pool, off the loop.
constexpr std::size_t kWrittenOnLoopBytes = 64 * 1024;

// The executor answers on its loop's thread; a short answer resumes the command's task there,
// any other goes back to the task's own executor first.
asio::awaitable<Reply> run_executor(http::HttpRequest request, std::optional<http::StreamControl> control) {
  http::HttpOutcome outcome = co_await asio::async_initiate<decltype(asio::use_awaitable), void(http::HttpOutcome)>(
      [](auto handler, http::HttpRequest request, std::optional<http::StreamControl> control) {
        auto waiting = std::make_shared<decltype(handler)>(std::move(handler));
        http::execute_with(std::move(request), std::move(control), [waiting](http::HttpOutcome outcome) {
          if (!outcome || outcome->body_base64.size() <= kWrittenOnLoopBytes) {
            std::move(*waiting)(std::move(outcome));
            return;
          }
          auto executor = asio::get_associated_executor(*waiting, shell::task_pool().get_executor());
          asio::post(executor, [waiting, outcome = std::move(outcome)]() mutable {
            std::move(*waiting)(std::move(outcome));
          });
        });
      },
      asio::use_awaitable, std::move(request), std::move(control));
  co_return app::reply(std::move(outcome), [](http::HttpResponse response) { return http::to_ipc_text(std::move(response)); });
}

asio::awaitable<Reply> execute_http(Invocation inv) {
  auto request = shell::read_argument(inv, "request", http::read_http_request);
  std::optional<http::StreamControl> control;
  co_return co_await run_executor(std::move(request), std::move(control));
}

asio::awaitable<Reply> execute_http_stream(Invocation inv) {
  auto request = shell::read_argument(inv, "request", http::read_http_request);
  const std::string call_id = shell::text_argument(inv, "callId");
  shell::Channel channel = shell::channel_argument(inv, "onChunk");
  auto registration = http::register_call(call_id);
  if (!registration) co_return shell::rejected(registration.message());
  // Ends with this frame: after the executor has answered, or when the task is abandoned.
  const http::CallGuard guard = std::move(registration->guard);
  // The sink owns the channel, so its end mark follows the call's last chunk.
  auto send = [channel = std::move(channel)](std::string text) { channel.send(std::move(text)); };
  std::optional<http::StreamControl> control(
      http::StreamControl{http::chunk_sink(std::move(send)), std::move(registration->receiver)});
  co_return co_await run_executor(std::move(request), std::move(control));
}

// Each request blocks its thread for up to 300 s.
asio::awaitable<Reply> local_model_list(Invocation inv) {
  auto base_url = shell::text_argument(inv, "baseUrl");
  auto job = [base_url = std::move(base_url)] { return local_model::list_models(base_url); };
  co_return co_await blocking_reply(std::move(job), as_json);
}

asio::awaitable<Reply> local_model_chat(Invocation inv) {
  auto request = shell::read_argument(inv, "request", local_model::read_local_model_chat);
  auto job = [request = std::move(request)] { return local_model::chat(request); };
  co_return co_await blocking_reply(std::move(job), local_model::answer_text);
}

std::string query_text(const oauth2_loopback::QueryMap& query) {
  ordered_json object = ordered_json::object();
  for (const auto& [key, value] : query) object[key] = value;
  return support::write_json(object);
}

asio::awaitable<Reply> oauth2_authorize(Invocation inv) {
  auto authorization_url = shell::text_argument(inv, "authorizationUrl");
  auto callback_url = shell::text_argument(inv, "callbackUrl");
  auto timeout_ms = shell::optional_uint64_argument(inv, "timeoutMs");
  auto result = co_await oauth2_loopback::authorize(std::move(authorization_url), std::move(callback_url),
                                                    timeout_ms, shell::open_uri);
  co_return reply(std::move(result), query_text);
}

}  // namespace

Rows http_rows() {
  return {
      shell::inline_command("cancel_http", cancel_http),
      shell::task_command("execute_http", execute_http),
      shell::task_command("execute_http_stream", execute_http_stream, {"onChunk"}),
      shell::task_command("local_model_list", local_model_list),
      shell::task_command("local_model_chat", local_model_chat),
      shell::task_command("oauth2_authorize", oauth2_authorize),
  };
}

}  // namespace quelvar::app
