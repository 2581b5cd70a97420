// The rows of the command table. Every row reads its arguments in the table's order before any
// work starts; results go out through the one ordered writer (declaration order).
#include "app/commands.h"

#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/install_source.h"
#include "folder_sync/folder_sync.h"
#include "grpc_exec/call.h"
#include "grpc_exec/inspect.h"
#include "grpc_exec/record_readers.h"
#include "grpc_exec/record_writers.h"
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
#include "support/json_write.h"
#include "web_agent/commands/commands.h"
#include "web_agent/mod/json.h"

namespace quelvar::app {
namespace {

namespace asio = boost::asio;
using nlohmann::ordered_json;
using shell::Invocation;
using shell::Reply;

Reply json_reply(const ordered_json& value) { return shell::resolved(support::write_json(value)); }

// ---- Inline commands (main thread) ----

Reply cancel_http(const Invocation& inv) {
  const std::string call_id = shell::text_argument(inv, "callId");
  return json_reply(ordered_json(http::cancel_call(call_id)));
}

Reply install_source_command(const Invocation&) {
  const auto word = install_source(current_install_probe());
  return json_reply(word ? ordered_json(*word) : ordered_json(nullptr));
}

// The web agent's rows get `agent` from the shared state the setup hook registers.
using web_agent::Agent;

std::shared_ptr<Agent> agent_of(const Invocation& inv) { return shell::injected_state<Agent>(inv, "agent"); }

Reply status_reply(Agent& agent) { return json_reply(web_agent::to_json(agent.status())); }

Reply web_agent_status(const Invocation& inv) { return status_reply(*agent_of(inv)); }

Reply web_agent_revoke(const Invocation& inv) {
  auto agent = agent_of(inv);
  const std::string origin = shell::text_argument(inv, "origin");
  agent->revoke_origin(origin);
  return status_reply(*agent);
}

Reply web_agent_answer_pairing(const Invocation& inv) {
  auto agent = agent_of(inv);
  const std::string id = shell::text_argument(inv, "id");
  const bool approve = shell::boolean_argument(inv, "approve");
  auto answered = agent->answer_pairing(id, approve);
  if (!answered) return shell::rejected(answered.message());
  return json_reply(nullptr);
}

Reply web_agent_set_extra_origins(const Invocation& inv) {
  auto agent = agent_of(inv);
  const auto origins = shell::texts_argument(inv, "origins");
  auto set = agent->set_extra_origins(origins);
  if (!set) return shell::rejected(set.message());
  return status_reply(*agent);
}

Reply folder_sync_device_name(const Invocation&) { return json_reply(folder_sync::device_name()); }

// ---- Task commands (task pool) ----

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
  if (!outcome) co_return shell::rejected(outcome.message());
  co_return shell::resolved(http::to_ipc_text(std::move(outcome).value()));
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

// Each request blocks its thread for up to 300 s, so the client runs on the blocking-work
// threads and leaves the task pool free.
asio::awaitable<Reply> local_model_list(Invocation inv) {
  auto base_url = shell::text_argument(inv, "baseUrl");
  auto job = [base_url = std::move(base_url)] { return local_model::list_models(base_url); };
  auto result = co_await shell::run_blocking(std::move(job));
  if (!result) co_return shell::rejected(result.message());
  co_return json_reply(ordered_json(*result));
}

asio::awaitable<Reply> local_model_chat(Invocation inv) {
  auto request = shell::read_argument(inv, "request", local_model::read_local_model_chat);
  auto job = [request = std::move(request)] { return local_model::chat(request); };
  auto result = co_await shell::run_blocking(std::move(job));
  if (!result) co_return shell::rejected(result.message());
  co_return shell::resolved(local_model::answer_text(*result));
}

oauth2_loopback::Result<oauth2_loopback::Nothing> open_in_browser(const std::string& url) {
  auto opened = shell::open_uri(url);
  if (!opened) return oauth2_loopback::Failure{opened.message()};
  return oauth2_loopback::Nothing{};
}

asio::awaitable<Reply> oauth2_authorize(Invocation inv) {
  auto authorization_url = shell::text_argument(inv, "authorizationUrl");
  auto callback_url = shell::text_argument(inv, "callbackUrl");
  auto timeout_ms = shell::optional_uint64_argument(inv, "timeoutMs");
  auto result = co_await oauth2_loopback::authorize(std::move(authorization_url), std::move(callback_url),
                                                    timeout_ms, open_in_browser);
  if (auto* failure = std::get_if<oauth2_loopback::Failure>(&result)) co_return shell::rejected(failure->message);
  ordered_json query = ordered_json::object();
  for (auto& [key, value] : std::get<oauth2_loopback::QueryMap>(result)) query[key] = value;
  co_return json_reply(query);
}

// The call blocks its thread until it ends (at the latest at its time-out), so it runs on the
// blocking-work threads and leaves the task pool free.
asio::awaitable<Reply> execute_grpc(Invocation inv) {
  auto request = shell::read_argument(inv, "request", grpc_exec::read_grpc_request);
  auto job = [request = std::move(request)] { return grpc_exec::execute(request); };
  auto result = co_await shell::run_blocking(std::move(job));
  if (auto* error = std::get_if<std::string>(&result)) co_return shell::rejected(std::move(*error));
  co_return shell::resolved(grpc_exec::to_ipc_text(std::get<grpc_exec::GrpcResponse>(std::move(result))));
}

// Like execute_grpc: the listing blocks its thread until it ends or its time-out passes.
asio::awaitable<Reply> inspect_grpc_reflection(Invocation inv) {
  auto request = shell::read_argument(inv, "request", grpc_exec::read_reflection_request);
  auto job = [request = std::move(request)] { return grpc_exec::inspect(request); };
  auto result = co_await shell::run_blocking(std::move(job));
  if (auto* error = std::get_if<std::string>(&result)) co_return shell::rejected(std::move(*error));
  co_return shell::resolved(
      grpc_exec::to_ipc_text(std::get<grpc_exec::ReflectionResponse>(std::move(result))));
}

asio::awaitable<Reply> web_agent_set_enabled(Invocation inv) {
  auto agent = agent_of(inv);
  const bool enabled = shell::boolean_argument(inv, "enabled");
  co_await web_agent::commands::set_enabled(agent, enabled);
  co_return status_reply(*agent);
}

// Folder-sync rows: the text arguments under `keys`, read in order, then the file work as one
// blocking job; its failure text or its value is the reply.
using Texts = std::vector<std::string>;

template <class Operation, class Write>
asio::awaitable<Reply> folder_command(Invocation inv, std::vector<std::string_view> keys, Operation operation,
                                      Write write) {
  Texts texts;
  for (const std::string_view key : keys) texts.push_back(shell::text_argument(inv, key));
  // A named local: GCC 12 destroys a capturing temporary inside a co_await expression twice.
  auto job = [texts = std::move(texts), operation] { return operation(texts); };
  auto result = co_await shell::run_blocking(std::move(job));
  if (auto* failure = std::get_if<folder_sync::Failure>(&result)) co_return shell::rejected(std::move(failure->message));
  co_return json_reply(write(std::get<0>(std::move(result))));
}

ordered_json files_value(std::vector<folder_sync::FolderFile> files) {
  ordered_json list = ordered_json::array();
  for (auto& file : files) {
    list.push_back(ordered_json{{"path", std::move(file.path)}, {"content", std::move(file.content)}});
  }
  return list;
}

ordered_json text_or_null(std::optional<std::string> text) {
  return text ? ordered_json(std::move(*text)) : ordered_json(nullptr);
}

ordered_json null_value(folder_sync::Nothing) { return nullptr; }

asio::awaitable<Reply> folder_sync_list(Invocation inv) {
  return folder_command(
      std::move(inv), {"root", "dir"}, [](const Texts& t) { return folder_sync::list(t[0], t[1]); }, files_value);
}

asio::awaitable<Reply> folder_sync_read(Invocation inv) {
  return folder_command(
      std::move(inv), {"root", "path"}, [](const Texts& t) { return folder_sync::read(t[0], t[1]); }, text_or_null);
}

asio::awaitable<Reply> folder_sync_write(Invocation inv) {
  return folder_command(
      std::move(inv), {"root", "path", "content"},
      [](const Texts& t) { return folder_sync::write(t[0], t[1], t[2]); }, null_value);
}

asio::awaitable<Reply> folder_sync_remove(Invocation inv) {
  return folder_command(
      std::move(inv), {"root", "path"}, [](const Texts& t) { return folder_sync::remove(t[0], t[1]); }, null_value);
}

}  // namespace

const shell::CommandTable& command_table() {
  static const shell::CommandTable table = {
      shell::inline_command("cancel_http", cancel_http),
      shell::inline_command("install_source", install_source_command),
      shell::inline_command("web_agent_status", web_agent_status),
      shell::inline_command("web_agent_revoke", web_agent_revoke),
      shell::inline_command("web_agent_answer_pairing", web_agent_answer_pairing),
      shell::inline_command("web_agent_set_extra_origins", web_agent_set_extra_origins),
      shell::inline_command("folder_sync_device_name", folder_sync_device_name),
      shell::task_command("execute_http", execute_http),
      shell::task_command("execute_http_stream", execute_http_stream, {"onChunk"}),
      shell::task_command("local_model_list", local_model_list),
      shell::task_command("local_model_chat", local_model_chat),
      shell::task_command("oauth2_authorize", oauth2_authorize),
      shell::task_command("execute_grpc", execute_grpc),
      shell::task_command("inspect_grpc_reflection", inspect_grpc_reflection),
      shell::task_command("web_agent_set_enabled", web_agent_set_enabled),
      shell::task_command("folder_sync_list", folder_sync_list),
      shell::task_command("folder_sync_read", folder_sync_read),
      shell::task_command("folder_sync_write", folder_sync_write),
      shell::task_command("folder_sync_remove", folder_sync_remove),
  };
  return table;
}

bool handle(shell::Invocation& invocation) { return shell::dispatch(command_table(), invocation); }

void setup(shell::AppHandle& app) { web_agent::commands::init(app); }

void driver_setup(shell::AppHandle& app) {
  web_agent::commands::init(app, web_agent::commands::Listener::never_by_itself);
}

}  // namespace quelvar::app
