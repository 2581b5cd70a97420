// The shell application's insides, shared by the files of src/shell: the GTK application, its
// windows with their web views and delivery queues, the launch token, the built-in operations
// and the services' state. It is the application handle that commands and services are given.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "config/context.h"
#include "shell/ipc/app_handle.h"
#include "shell/ipc/delivery.h"
#include "shell/ipc/dispatch.h"
#include "shell/ipc/listeners.h"
#include "shell/shell.h"

namespace quelvar::shell {

struct UpdaterState;  // the updater service's settings and offered updates

struct PendingReply {
  WebKitScriptMessageReply* reply;  // a reference of ours
  JSCContext* context;              // the message's, for the reply value
};

struct Window {
  std::string label;
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  // Replies and channel traffic for this web view, in order; drained on the main thread.
  std::shared_ptr<DeliveryQueue> queue = std::make_shared<DeliveryQueue>();
  std::deque<Delivery> pending;  // main thread only
  bool in_flight = false;       // a batch is being delivered; the next waits for it
  std::uint64_t next_call = 1;
  std::map<std::uint64_t, PendingReply> replies;  // calls not yet answered
  // The web process has the page extension, so large payloads go to it in shared memory.
  bool extension_ready = false;
  std::uint64_t next_payload = 1;
};

struct Application final : AppHandle, std::enable_shared_from_this<Application> {
  Application(Builder b, const config::AppContext& c, RunOptions o, std::vector<std::string> args)
      : builder(std::move(b)), context(c), options(o), arguments(std::move(args)) {}
  ~Application() override;

  void emit(std::string_view event, std::string payload_json) override;
  void post_to_main(std::function<void()> work) override;
  void request_window(WindowRequest request) override;
  void channel_message(std::string_view channel_id, std::uint64_t index, std::string message_json) override;
  void channel_end(std::string_view channel_id, std::uint64_t count) override;

  Window* window(std::string_view label);
  void deliver(Window& window, Delivery delivery);  // any thread

  Builder builder;
  config::AppContext context;
  RunOptions options;
  std::vector<std::string> arguments;  // the launch's command line, program path first
  GtkApplication* gtk = nullptr;
  WebKitWebContext* web_context = nullptr;
  std::vector<std::unique_ptr<Window>> windows;  // created on the main thread at start, then fixed
  bool activated = false;
  std::string token;  // 32 random bytes in hex, new per launch
  std::optional<int> exit_code;
  bool opener = false;  // the opener service is installed: links leave through the system
  std::shared_ptr<UpdaterState> updater;  // set when the updater service is installed

  CommandTable operations;  // the built-in operations the shell carries out
  EventListeners listeners;

  std::mutex links_mutex;
  std::optional<std::string> current_link;

  std::mutex main_mutex;
  std::deque<std::function<void()>> main_work;
};

// The bridge: the message handler and the injected script on a new web view, and the script
// text with the token in it.
WebKitUserContentManager* bridge_content_manager(Application& app, Window& window);
void pump(Application& app, Window& window);  // main thread
std::string bridge_script(std::string_view token);
// Whether `uri` is one of our own pages: the embedded assets (or the development server).
bool is_local_page(const Application& app, std::string_view uri);

// Listens on a new web view for the page extension's word that it runs in its web process.
void connect_page_extension(Window& window);

// The navigation policy and the opener's launch, on a new web view.
void connect_navigation_policy(Application& app, WebKitWebView* view);
// Opens `url` with the system's handler when the opener's scope allows its scheme; the reason
// when it does not or the launch fails.
std::optional<std::string> open_with_system(Application& app, std::string_view url);

// The built-in operations' rows.
CommandTable builtin_operations();

}  // namespace quelvar::shell
