// The web-view application shell: a GtkApplication with one WebKitGTK window per configured window,
// serving the embedded assets under "quelvar-app". The only module that knows GTK and WebKit.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "config/context.h"
#include "shell/instance/launch.h"
#include "shell/ipc/window_request.h"

namespace quelvar::shell {

struct Application;  // owned by the shell; callbacks get it by reference

// Function values with no captured data, as the later services and the command table install them.
using ServiceInstall = void (*)(Application&);
using SetupHook = void (*)(Application&);
using CommandHandler = void (*)(Application&, std::string_view command, std::string_view args_json);
// A later launch's command line (program path first) and working directory, on the main thread.
using SecondLaunch = void (*)(Application&, std::span<const std::string> arguments, std::string_view working_directory);

struct ServiceSlot {
  std::string_view name;
  ServiceInstall install = nullptr;  // nothing yet: the service's issue fills it
};

struct DownloadOutcome {
  std::string source;  // the URI the page downloaded
  std::string path;    // where it was saved (empty when it failed before a name was chosen)
  bool succeeded = false;
  std::string error;  // the failure's description
};
using DownloadReporter = void (*)(Application&, const DownloadOutcome&);

struct Builder {
  std::vector<ServiceSlot> services;  // installed in this order
  SetupHook setup = nullptr;
  CommandHandler commands = nullptr;
  DownloadReporter downloads = nullptr;
  SecondLaunch second_launch = nullptr;
  LaunchRecord launch;                   // taken when the program started
  SingleInstanceHandle single_instance;  // none when running without a session bus
};

// Switches of development and test builds; release builds never set them.
struct RunOptions {
  bool dev_server = false;  // load the development server instead of the embedded assets
  bool test_mode = false;   // allow WebDriver automation of the main web view
};

Builder default_builder();
void register_service(Builder& builder, ServiceSlot slot);
// The single-instance service, claimed at once: call it before the context thread and before any
// display is opened. When another instance owns the name, `launch`'s command line is handed to
// it and the process exits 0 (with one line on standard error when the hand-over failed).
// Otherwise later launches reach `on_second_launch` on the main loop; without a session bus the
// program runs alone.
void register_single_instance(Builder& builder, SecondLaunch on_second_launch, LaunchRecord launch);
void set_setup_hook(Builder& builder, SetupHook hook);
void set_command_handler(Builder& builder, CommandHandler handler);
void set_download_reporter(Builder& builder, DownloadReporter reporter);

struct AppDeleter {
  void operator()(Application* app) const;
};
using AppHandle = std::unique_ptr<Application, AppDeleter>;

// Opens the display and creates the GtkApplication; the error's description on failure.
std::variant<AppHandle, std::string> build(Builder builder, const config::AppContext& context, RunOptions options);

// Runs the event loop: the windows and the setup hook come when it is ready. Returns the exit status.
int run(Application& app);

// The labels of the web-view windows in the order they were created; empty before the loop is
// ready and after they closed.
std::vector<std::string> web_view_windows(const Application& app);
// Posts one request to the window `label` on the main loop. Focus carries the X server's time,
// so the window manager raises the window. A request the window cannot take is dropped.
void post_window_request(Application& app, std::string_view label, WindowRequest request);

}  // namespace quelvar::shell
