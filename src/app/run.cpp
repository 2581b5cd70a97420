// The six steps of start-up and the fatal stops (one line on standard error, exit status 101).
#include "app/run.h"

#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/commands.h"
#include "assets/table.h"
#include "config/context.h"
#include "shell/shell.h"
#include "support/json_write.h"

namespace quelvar::app {
namespace {

constexpr std::size_t kContextStack = 8 * 1024 * 1024;  // 8,388,608 bytes

[[noreturn]] void fatal(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
  _exit(101);  // never abort(): that would be 134
}

// Runs once the window "main" exists, before any call of the page can arrive.
void on_setup(shell::Application& app) { app::setup(shell::handle(app)); }

// A later launch brings the first window forward; its arguments are the URL-scheme service's, not
// this callback's. Three separate requests, so one the window cannot take does not stop the others.
void on_second_launch(shell::Application& app, std::span<const std::string>, std::string_view) {
  const std::vector<std::string> windows = shell::web_view_windows(app);
  if (windows.empty()) return;
  for (auto request : {shell::WindowRequest::unminimize, shell::WindowRequest::show, shell::WindowRequest::focus}) {
    shell::post_window_request(app, windows.front(), request);
  }
}

std::string file_name(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The one place every download outcome passes: it reaches the page as an event.
void on_download(shell::Application& app, const shell::DownloadOutcome& outcome) {
  std::string payload = "{\"fileName\":";
  support::append_json_string(payload, file_name(outcome.path));
  if (outcome.succeeded) {
    payload += ",\"path\":";
    support::append_json_string(payload, outcome.path);
  } else {
    payload += ",\"error\":";
    support::append_json_string(payload, outcome.error);
  }
  payload += '}';
  shell::handle(app).emit(outcome.succeeded ? "download://finished" : "download://failed", std::move(payload));
}

struct ContextJob {
  const assets::AssetTable* table = nullptr;
  std::optional<std::variant<config::AppContext, config::ContextError>> result;
};

void* build_context(void* data) {
  pthread_setname_np(pthread_self(), "app-context");
  auto* job = static_cast<ContextJob*>(data);
  job->result = config::inner(*job->table);
  return nullptr;
}

config::AppContext context_on_own_thread() {
  ContextJob job{&assets::embedded_table(), std::nullopt};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  int rc = pthread_attr_setstacksize(&attr, kContextStack);
  pthread_t thread;
  if (rc == 0) rc = pthread_create(&thread, &attr, build_context, &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) fatal(std::string("unable to create thread with 8MiB stack: ") + std::strerror(rc));
  pthread_join(thread, nullptr);
  if (auto* error = std::get_if<config::ContextError>(&*job.result)) {
    fatal("failed to create the generated application context: " + error->reason);
  }
  return std::get<config::AppContext>(*job.result);
}

shell::RunOptions options_from(std::span<char* const> args) {
  shell::RunOptions options;
#ifndef QUELVAR_RELEASE
  for (std::size_t i = 1; i < args.size(); ++i) {
    std::string_view arg = args[i];
    if (arg == "--dev-server") options.dev_server = true;
    if (arg == "--test-mode") options.test_mode = true;
  }
#endif
  return options;
}

}  // namespace

void run(std::span<char* const> args) {
  // Before anything else: after an update replaced the file, only this path names the new one.
  shell::LaunchRecord launch = shell::record_launch(args);
  // 1. The builder with the shell's defaults.
  shell::Builder builder = shell::default_builder();
  // 2. The services, in this order. A later launch hands its command line to the running
  // instance here and exits 0, before any thread or display.
  shell::register_single_instance(builder, on_second_launch, std::move(launch));
  shell::register_service(builder, {"deep-link", shell::install_deep_link});
  shell::register_service(builder, {"opener", shell::install_opener});
  shell::register_service(builder, {"updater", shell::install_updater});
  shell::register_service(builder, {"process", shell::install_process});
  // 3. The setup hook. 4. The command handler: the command table, which the IPC bridge hands
  // every call that is not one of the shell's built-in operations.
  shell::set_setup_hook(builder, on_setup);
  shell::set_command_handler(builder, app::handle);
  shell::set_download_reporter(builder, on_download);
  // 5. The context, on a thread of its own with an 8 MiB stack.
  config::AppContext context = context_on_own_thread();
  // 6. The shell application, then its event loop on this thread.
  auto built = shell::build(std::move(builder), context, options_from(args), {args.begin(), args.end()});
  if (auto* error = std::get_if<std::string>(&built)) {
    fatal("error while running Quelvar desktop application: " + *error);
  }
  int status = shell::run(*std::get<shell::ApplicationPtr>(built));
  // Leave without static destructors: WebKit and GLib threads may still be running.
  std::fflush(nullptr);
  _exit(status);
}

}  // namespace quelvar::app
