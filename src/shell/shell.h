// The web-view application shell: a GtkApplication with one WebKitGTK window per configured window,
// serving the embedded assets under "quelvar-app", with the IPC bridge to the page. The only module
// that knows GTK and WebKit.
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
#include "shell/ipc/app_handle.h"
#include "shell/ipc/dispatch.h"
#include "shell/ipc/invocation.h"

namespace quelvar::shell {

struct Application;  // owned by the shell; callbacks get it by reference

// Function values with no captured data, as the services and the command table install them.
using ServiceInstall = void (*)(Application&);
using SetupHook = void (*)(Application&);
// A later launch's command line (program path first) and working directory, on the main thread.
using SecondLaunch = void (*)(Application&, std::span<const std::string> arguments, std::string_view working_directory);

struct ServiceSlot {
  std::string_view name;
  ServiceInstall install = nullptr;  // null: the service is listed but installs nothing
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
  // The program's named commands: every call whose name does not begin "plugin:".
  CommandHandler commands;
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

using ApplicationPtr = std::shared_ptr<Application>;

// Opens the display and creates the GtkApplication; the error's description on failure.
// `arguments` is the launch's command line (program path first), read by the URL-scheme service.
std::variant<ApplicationPtr, std::string> build(Builder builder, const config::AppContext& context, RunOptions options,
                                                std::vector<std::string> arguments);

// Runs the event loop: the windows and the setup hook come when it is ready. Returns the exit status
// (the one "plugin:process|exit" asked for, else the loop's).
int run(Application& app);

// The labels of the web-view windows in the order they were created; empty before the loop is
// ready and after they closed.
std::vector<std::string> web_view_windows(const Application& app);
// Posts one request to the window `label` on the main loop. Focus carries the X server's time,
// so the window manager raises the window. A request the window cannot take is dropped.
void post_window_request(Application& app, std::string_view label, WindowRequest request);

// The application as commands and services see it.
AppHandle& handle(Application& app);
std::shared_ptr<AppHandle> shared_handle(Application& app);

// Adds or replaces a built-in operation (a full name of the grant such as "plugin:updater|check");
// until a service does, the allowed operations answer that they are not available or supported.
void set_operation(Application& app, Command operation);

// The shell's own services, which run() registers in this order.
void install_deep_link(Application& app);  // reads the launch's own arguments
void install_opener(Application& app);     // links leave the window through the system's handlers
void install_updater(Application& app);    // check, download and install signed updates
void install_process(Application& app);    // exit with a code, and restart

}  // namespace quelvar::shell
