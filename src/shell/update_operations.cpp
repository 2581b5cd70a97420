// The updater service in the shell: its settings taken once from the context (in test builds
// started with --test-mode, from the test overrides too), the offered updates under their
// handles, and "plugin:updater|check" and "plugin:updater|download_and_install", whose network
// and disk work runs on the blocking pool, never on the main loop.
#include <nlohmann/json.hpp>

#include <mutex>
#include <optional>

#include "shell/application.h"
#include "shell/ipc/arguments.h"
#include "shell/tasks/task_pool.h"
#include "shell/updater/updater.h"
#include "support/json_write.h"

namespace quelvar::shell {

struct UpdaterState {
  updater::UpdaterSettings settings;
  std::optional<std::string> unusable;  // why the settings cannot serve; checked per call
  updater::PendingUpdates pending;
  // One install at a time: a second call for the same offer waits, then finds it taken.
  std::mutex installing;
};

namespace {

std::shared_ptr<UpdaterState> state_of(const Invocation& inv) {
  return static_cast<Application&>(*inv.app).updater;
}

asio::awaitable<Reply> check(Invocation inv) {
  const std::shared_ptr<UpdaterState> state = state_of(inv);
  if (state->unusable) co_return rejected(*state->unusable);
  auto job = [state] { return updater::check(state->settings, state->pending); };
  const support::Result<std::optional<updater::UpdateInfo>> offer = co_await run_blocking(std::move(job));
  if (!offer) co_return rejected(offer.message());
  if (!*offer) co_return resolved("null");
  co_return resolved(support::write_json(updater::to_json(**offer)));
}

asio::awaitable<Reply> download_and_install(Invocation inv) {
  const std::shared_ptr<UpdaterState> state = state_of(inv);
  const std::uint64_t handle = uint64_argument(inv, "handle");
  const Channel events = channel_argument(inv, "onEvent");
  if (state->unusable) co_return rejected(*state->unusable);
  auto job = [state, handle, events] {
    const std::lock_guard one_at_a_time(state->installing);
    const auto send = [&events](const nlohmann::ordered_json& event) { events.send(support::write_json(event)); };
    return updater::download_and_install(state->pending, handle, state->settings, send);
  };
  const support::Status installed = co_await run_blocking(std::move(job));
  if (!installed) co_return rejected(installed.message());
  co_return resolved("null");
}

}  // namespace

void install_updater(Application& app) {
  auto state = std::make_shared<UpdaterState>();
  const config::AppConfig& config = *app.context.config;
  if (!config.updater_endpoints.empty()) state->settings.endpoint = std::string(config.updater_endpoints.front());
  state->settings.public_key = std::string(config.updater_pubkey);
  // The path taken at start-up: after an install, /proc/self/exe names the replaced file.
  state->settings.executable = app.builder.launch.executable;
#ifndef QUELVAR_RELEASE
  if (app.options.test_mode) updater::apply_test_overrides(state->settings);
#endif
  if (const support::Status usable = updater::validate_settings(state->settings); !usable) {
    state->unusable = usable.message();
  }
  app.updater = std::move(state);
  set_operation(app, task_command("plugin:updater|check", check));
  set_operation(app, task_command("plugin:updater|download_and_install", download_and_install, {"onEvent"}));
}

}  // namespace quelvar::shell
