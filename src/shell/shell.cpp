// The GTK and WebKitGTK side of the shell: application, window table, web view, the
// "quelvar-app" scheme, downloads, the single-instance hand-over, window requests and (in test
// builds) WebDriver automation.
#include "shell/shell.h"

#include <gtk/gtk.h>
#include <sys/random.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <map>

#include "assets/resolve.h"
#include "shell/application.h"
#include "shell/deep_link.h"
#include "shell/download_names.h"
#include "shell/page_extension_files.h"
// Last: Xlib's macros (None, Status, Bool) would otherwise rename what the headers above declare.
#include <gdk/gdkx.h>

namespace quelvar::shell {

namespace {

// Builds the GTK application, creates its windows and web views, and runs the main loop until the
// program ends. A Builder is filled first, by register_single_instance and the setters; build
// moves it into an Application and runs the service installers, and run enters the loop. The
// loop's "activate" signal then leads to activate, which makes one web context, the configured
// windows on it, and last calls the setup hook. Signal handlers and idle callbacks receive the
// Application or a Window as a raw pointer, so both must outlive the loop's work. Code on other
// threads reaches the application through post_to_main.
constexpr const char* kScheme = "quelvar-app";

// The one application of this process, for the bus's hand-overs; they are dispatched by its
// main loop, so never before it exists.
Application* g_running = nullptr;

// _exit runs no destructors or atexit handlers and flushes no stdio, hence the explicit flush.
// Callers rely on it not returning and do no clean-up before it.
[[noreturn]] void stop_setup(const std::string& error) {
  std::fprintf(stderr, "Failed to setup app: %s\n", error.c_str());
  std::fflush(stderr);
  _exit(101);
}

// Joins a base directory and the identifier: "/home/u/.local/share" and "a.b" give
// "/home/u/.local/share/a.b". The identifier is copied first because a string_view need not end in
// a null byte, which g_build_filename needs.
std::string app_dir(const char* base, std::string_view identifier) {
  gchar* path = g_build_filename(base, std::string(identifier).c_str(), nullptr);
  std::string out = path;
  g_free(path);
  return out;
}

// ---- the application's own scheme ----

void serve_asset(WebKitURISchemeRequest* request, gpointer data) {
  auto* app = static_cast<Application*>(data);
  const char* path = webkit_uri_scheme_request_get_path(request);
  // A request without a path is resolved as "", so the resolver decides what that means. Its error
  // message becomes the load error the page sees.
  auto result = assets::resolve_request(*app->context.assets, path ? path : "");
  if (auto* error = std::get_if<assets::ResolveError>(&result)) {
    GError* gerror = g_error_new_literal(g_quark_from_static_string("quelvar-assets"), 404, error->message.c_str());
    webkit_uri_scheme_request_finish_error(request, gerror);
    g_error_free(gerror);
    return;
  }
  auto& asset = std::get<assets::ResolvedAsset>(result);
  // g_bytes_new copies the asset. WebKit reads the stream after this handler has returned, when
  // `result` no longer exists.
  GBytes* bytes = g_bytes_new(asset.bytes.data(), asset.bytes.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(asset.bytes.size()));
  webkit_uri_scheme_response_set_content_type(response, asset.content_type.c_str());
  // Also as a header: fetch() sees only headers, and WebAssembly.instantiateStreaming checks it.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_replace(headers, "Content-Type", asset.content_type.c_str());
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response);
  // The request keeps its own references to what it still reads, so these drop just the local
  // ones. The headers are absent here because the response took them over.
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// ---- downloads ----

struct DownloadState {
  Application* app;
  // Empty until decide_destination has reserved a file; download_failed reads that as "nothing to
  // delete".
  std::string path;
  // Set as soon as a failure is known. It keeps a download to one report, since cancelling raises
  // "failed" and WebKit raises "finished" after a failure too.
  bool failed = false;
};

void report(Application* app, DownloadOutcome outcome) {
  if (app->builder.downloads) app->builder.downloads(*app, outcome);
}

std::string download_source(WebKitDownload* download) {
  WebKitURIRequest* request = webkit_download_get_request(download);
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  return uri ? uri : "";
}

// Picks the file a download is written to. Returning TRUE tells WebKit that the destination has
// been dealt with, also when the download is cancelled instead.
gboolean decide_destination(WebKitDownload* download, gchar* suggested, gpointer data) {
  auto* state = static_cast<DownloadState*>(data);
  // Null when the user has no download directory configured; the home directory then takes its
  // place.
  const char* dir = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  if (!dir) dir = g_get_home_dir();
  auto path = reserve_download_path(dir, suggested ? suggested : "");
  if (!path) {
    // Must come before webkit_download_cancel: cancelling raises "failed", and download_failed
    // would otherwise report the same download a second time with a vaguer message.
    state->failed = true;
    report(state->app, {download_source(download), "", false, std::string(dir) + ": no file can be created there"});
    webkit_download_cancel(download);
    return TRUE;
  }
  state->path = path->string();
  gchar* uri = g_filename_to_uri(state->path.c_str(), nullptr, nullptr);
  webkit_download_set_allow_overwrite(download, TRUE);  // the reserved empty file is ours to replace
  webkit_download_set_destination(download, uri);
  g_free(uri);
  return TRUE;
}

// Runs for cancelled downloads as well as for errors. The report still names the path, although
// the file there has just been removed.
void download_failed(WebKitDownload* download, GError* error, gpointer data) {
  auto* state = static_cast<DownloadState*>(data);
  if (state->failed) return;
  state->failed = true;
  if (!state->path.empty()) {  // leave no partial file behind
    ::unlink(state->path.c_str());
    ::unlink((state->path + ".wkdownload").c_str());
  }
  report(state->app, {download_source(download), state->path, false, error ? error->message : "download failed"});
}

// Reached after failures as well, so success is reported only while `failed` is unset.
void download_finished(WebKitDownload* download, gpointer data) {
  auto* state = static_cast<DownloadState*>(data);
  if (!state->failed) report(state->app, {download_source(download), state->path, true, ""});
}

void download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
  // One state is shared by the three handlers below. Tied to the download through its object data,
  // it is deleted with the download, whichever way that ends.
  auto* state = new DownloadState{static_cast<Application*>(data), {}};  // owned by the download object
  g_object_set_data_full(G_OBJECT(download), "quelvar-download", state,
                         [](gpointer p) { delete static_cast<DownloadState*>(p); });
  g_signal_connect(download, "decide-destination", G_CALLBACK(decide_destination), state);
  g_signal_connect(download, "failed", G_CALLBACK(download_failed), state);
  g_signal_connect(download, "finished", G_CALLBACK(download_finished), state);
}

// ---- automation (test builds only) ----

#ifndef QUELVAR_RELEASE
WebKitWebView* automation_view(WebKitAutomationSession*, gpointer data) {
  // The entry of a closed window stays in the table with a null view, so this can answer null in
  // both cases: no such window, or one already closed.
  Window* main = static_cast<Application*>(data)->window("main");
  return main ? main->view : nullptr;
}

void automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto* app = static_cast<Application*>(data);
  unsigned major = 0, minor = 0, micro = 0;
  // Parts that sscanf does not reach keep their 0: "1.4" gives 1, 4, 0, and "2.3.1-beta" gives 2,
  // 3, 1.
  std::sscanf(std::string(app->context.config->version).c_str(), "%u.%u.%u", &major, &minor, &micro);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, std::string(app->context.config->product_name).c_str());
  webkit_application_info_set_version(info, major, minor, micro);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(automation_view), app);
}
#endif

// ---- web context, windows ----

WebKitWebContext* make_web_context(Application& app) {
  // Everything on the context is set up here before any web view uses it: the scheme must be known
  // before the first page load, and the extension directory before the first web process starts.
  // The caller owns the returned reference; ~Application releases it.
  const std::string_view id = app.context.config->identifier;
  const std::string data_dir = app_dir(g_get_user_data_dir(), id);
  const std::string cache_dir = app_dir(g_get_user_cache_dir(), id);
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new("base-data-directory", data_dir.c_str(),
                                                                   "base-cache-directory", cache_dir.c_str(), nullptr);
  const std::string cookies = data_dir + "/cookies.sqlite";
  webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(data), cookies.c_str(),
                                               WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);

  webkit_web_context_register_uri_scheme(context, kScheme, serve_asset, &app, nullptr);
  // Secure (a secure context: crypto.subtle, randomUUID, clipboard) and CORS-enabled; never
  // "local", which makes WebKit refuse the page's module imports, module workers and fetches.
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);
  g_signal_connect(context, "download-started", G_CALLBACK(download_started), &app);
  // Large payloads go to the page through the extension when it can be installed; without it
  // they take the ordinary road.
  const std::filesystem::path runtime = std::filesystem::path(g_get_user_runtime_dir()) / std::string(id);
  if (auto dir = install_page_extension(page_extension_bytes(), runtime)) {
    webkit_web_context_set_web_extensions_directory(context, dir->c_str());
  }
#ifndef QUELVAR_RELEASE
  // Outside test mode the context refuses automation, even in builds that contain this code.
  if (app.options.test_mode) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(automation_started), &app);
  }
#endif
  return context;
}

std::string page_uri(const Application& app, const config::WindowConfig& settings) {
#ifndef QUELVAR_RELEASE
  if (app.options.dev_server) return std::string(app.context.config->dev_url);
#endif
  return std::string(kScheme) + "://localhost/" + std::string(settings.page);
}

void create_window(Application& app, const config::WindowConfig& settings) {
  // Checked before the pixels are used, because GdkPixbuf takes the dimensions below on trust and
  // would read past a shorter buffer. 32 x 32 pixels of 4 bytes make 4096 bytes.
  if (app.context.window_icon.size() != assets::kIconBytes) stop_setup("the window icon is not 32x32 RGBA");
  GtkWidget* widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(widget);
  gtk_window_set_application(window, app.gtk);
  gtk_window_set_title(window, std::string(settings.title).c_str());
  gtk_window_set_default_size(window, static_cast<int>(settings.width), static_cast<int>(settings.height));
  GdkGeometry geometry{};
  geometry.min_width = static_cast<int>(settings.min_width);
  geometry.min_height = static_cast<int>(settings.min_height);
  gtk_window_set_geometry_hints(window, nullptr, &geometry, GDK_HINT_MIN_SIZE);
  gtk_window_set_resizable(window, TRUE);

  GBytes* pixels = g_bytes_new(app.context.window_icon.data(), app.context.window_icon.size());
  // The last argument is the length of a row in bytes: 32 pixels of 4 bytes are 128, with no
  // padding between rows. The pixbuf holds its own reference to the bytes, so the local one can go
  // right after.
  GdkPixbuf* icon = gdk_pixbuf_new_from_bytes(pixels, GDK_COLORSPACE_RGB, TRUE, 8, assets::kIconSide,
                                              assets::kIconSide, assets::kIconSide * 4);
  g_bytes_unref(pixels);
  if (!icon) stop_setup("the window icon cannot be made");
  gtk_window_set_icon(window, icon);
  g_object_unref(icon);

  bool automated = false;
#ifndef QUELVAR_RELEASE
  automated = app.options.test_mode;
#endif
  // Each entry is allocated on its own, so its address holds when the table grows. The signal
  // handlers below and the bridge depend on that address.
  auto& entry = *app.windows.emplace_back(std::make_unique<Window>());
  entry.label = std::string(settings.label);
  entry.window = window;
  // Each web view gets its own content manager, so a message names its web view by arriving.
  WebKitUserContentManager* content = bridge_content_manager(app, entry);
  // Context, content manager and the automation flag are construct-only properties: they must be
  // given here and cannot be set on a finished view.
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", app.web_context,
                                            "user-content-manager", content, "is-controlled-by-automation",
                                            automated, nullptr));
  g_object_unref(content);
  webkit_settings_set_enable_javascript(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)), TRUE);
  gtk_container_add(GTK_CONTAINER(widget), view);
  // Set after bridge_content_manager has run, so that function sees an entry without a view. The
  // calls below need the view in place.
  entry.view = WEBKIT_WEB_VIEW(view);
  // Closing a window clears its pointers but leaves the entry and its label in the table.
  // Application::window therefore still finds it, and users of the result must check `window` or
  // `view` for null, as carry_out does.
  g_signal_connect(widget, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                     auto* gone = static_cast<Window*>(data);
                     gone->view = nullptr;
                     gone->window = nullptr;
                   }),
                   &entry);
  connect_navigation_policy(app, entry.view);
  connect_page_extension(entry);
  // Loading comes after the navigation policy and the extension's handlers are connected, so the
  // very first navigation is already subject to them.
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), page_uri(app, settings).c_str());
  gtk_widget_show_all(widget);
}

// Windows first, then the setup hook, in this one handler: nothing from the page can arrive between.
void activate(GApplication*, gpointer data) {
  auto* app = static_cast<Application*>(data);
  // GApplication may emit "activate" more than once; without this guard a second emission would
  // make another context and a second set of windows.
  if (app->activated) return;
  app->activated = true;
  // Needed before the loop below, since create_window hands this context to each web view.
  app->web_context = make_web_context(*app);
  for (const config::WindowConfig& settings : app->context.config->windows) create_window(*app, settings);
  if (app->builder.setup) app->builder.setup(*app);
}

// ---- second launches and window requests ----

// The URL-scheme service sees the arguments first, then the program's callback.
void hand_over(std::vector<std::string> arguments, std::string working_directory) {
  // Null once the application has been destroyed; a late hand-over is then dropped.
  Application* app = g_running;
  if (!app) return;
  handle_link_arguments(*app, arguments);
  if (app->builder.second_launch) app->builder.second_launch(*app, arguments, working_directory);
}

// Holds the label, not a Window pointer, so the window is looked up when the request runs and its
// state at that time counts.
struct PostedRequest {
  Application* app;
  std::string label;
  WindowRequest request;
};

// Runs once per request: G_SOURCE_REMOVE ends the source, and GLib then calls the deleter given in
// post_window_request, so nothing is freed here.
gboolean carry_out(gpointer data) {
  const auto* posted = static_cast<const PostedRequest*>(data);
  Window* target = posted->app->window(posted->label);
  if (!target || !target->window) return G_SOURCE_REMOVE;  // closed meanwhile: dropped
  GtkWindow* window = target->window;
  switch (posted->request) {
    case WindowRequest::unminimize:
      gtk_window_deiconify(window);
      break;
    case WindowRequest::show:
      gtk_widget_show(GTK_WIDGET(window));
      break;
    case WindowRequest::focus: {
      // A window manager ignores an activation without a time it can order against the user's.
      guint32 time = GDK_CURRENT_TIME;
      // Null until the widget is realized. In that case, and on a display other than X11, the time
      // stays GDK_CURRENT_TIME.
      GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window));
      if (native && GDK_IS_X11_WINDOW(native)) time = gdk_x11_get_server_time(native);
      gtk_window_present_with_time(window, time);
      break;
    }
  }
  return G_SOURCE_REMOVE;
}

// Turns 32 random bytes from the kernel into 64 lowercase hex digits.
std::string new_token() {
  unsigned char bytes[32];
  std::size_t got = 0;
  while (got < sizeof bytes) {
    // getrandom may deliver fewer bytes than asked or be interrupted. The loop goes on from `got`,
    // so the buffer is full before any of it is used.
    const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n > 0) got += static_cast<std::size_t>(n);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token;
  for (unsigned char b : bytes) {
    // High half first: the byte 0xa7 gives index 10, "a", then index 7, "7".
    token += kHex[b >> 4];
    token += kHex[b & 15];
  }
  return token;
}

gboolean run_main_work(gpointer data) {
  auto* app = static_cast<Application*>(data);
  std::deque<std::function<void()>> work;
  {
    std::lock_guard lock(app->main_mutex);
    // Takes the whole batch under the lock and runs it with the lock released, so an item may
    // itself call post_to_main without deadlock. What it posts lands in the emptied queue and gets
    // a new idle source, on a later turn of the loop; the restart operation posts twice and relies
    // on this.
    work.swap(app->main_work);
  }
  for (auto& item : work) item();
  return G_SOURCE_REMOVE;
}

}  // namespace

Application::~Application() {
  // Cleared first, so that hand_over cannot reach an application that is being taken apart.
  if (g_running == this) g_running = nullptr;
  if (web_context) g_object_unref(web_context);
  if (gtk) g_object_unref(gtk);
}

// Answers the first entry with this label, closed windows included, or null when there is none.
// The table keeps ownership.
Window* Application::window(std::string_view label) {
  for (auto& w : windows) {
    if (w->label == label) return w.get();
  }
  return nullptr;
}

void Application::post_to_main(std::function<void()> work) {
  bool schedule = false;
  {
    std::lock_guard lock(main_mutex);
    // Only the post that finds the queue empty schedules a drain. Of three posts made before the
    // loop runs, the first adds the idle source and the other two go along with it. The test and
    // the push share one lock, so no item can slip in without a drain to come.
    schedule = main_work.empty();
    main_work.push_back(std::move(work));
  }
  // One drain per batch keeps the order; g_idle_add is safe from any thread.
  if (schedule) g_idle_add_full(G_PRIORITY_DEFAULT, run_main_work, this, nullptr);
}

void Application::emit(std::string_view event, std::string payload_json) { listeners.emit(event, payload_json); }

void Application::request_window(WindowRequest request) { post_window_request(*this, "main", request); }

// Channels are the page's: only the window "main" can pass one, so its traffic goes there.
void Application::channel_message(std::string_view channel_id, std::uint64_t index, std::string message_json) {
  // Without a window "main" the message is dropped silently.
  if (Window* main = windows.empty() ? nullptr : window("main")) {
    deliver(*main, {Delivery::Kind::message, std::string(channel_id), index, false, std::move(message_json)});
  }
}

// The number passed here is the count of messages, in the position where channel_message puts a
// message's index.
void Application::channel_end(std::string_view channel_id, std::uint64_t count) {
  if (Window* main = windows.empty() ? nullptr : window("main")) {
    deliver(*main, {Delivery::Kind::end, std::string(channel_id), count, false, {}});
  }
}

Builder default_builder() { return {}; }

// Has to be called before build, which takes the builder over. It may not return: when another
// instance holds the claim, the process ends here with status 0, even if handing over the command
// line failed and was reported.
void register_single_instance(Builder& builder, SecondLaunch on_second_launch, LaunchRecord launch) {
  builder.services.push_back({"single-instance"});
  builder.second_launch = on_second_launch;
  ClaimOutcome outcome = claim_single_instance(launch.arguments, launch.working_directory, hand_over);
  if (outcome.claim == Claim::handed_over) {
    if (!outcome.failure.empty()) {
      std::fprintf(stderr, "Quelvar is already running, but the command line could not be handed to it: %s\n",
                   outcome.failure.c_str());
    }
    // _exit would discard buffered output, so all open streams are flushed first.
    std::fflush(nullptr);
    _exit(0);
  }
  builder.single_instance = std::move(outcome.instance);
  // Moved last, because the claim above still reads the arguments and the directory. The restart
  // operation later starts the program from this record.
  builder.launch = std::move(launch);
}

// Windows already closed are left out, so the result can be shorter than the table, or empty.
std::vector<std::string> web_view_windows(const Application& app) {
  std::vector<std::string> labels;
  for (const auto& window : app.windows) {  // in creation order
    if (window->window) labels.push_back(window->label);
  }
  return labels;
}

// Queued at idle priority, below the default priority of post_to_main, so pending main work goes
// first. GLib calls the deleter when the source goes away, whether or not the request ran. The
// label is copied because the caller's view may be gone by then.
void post_window_request(Application& app, std::string_view label, WindowRequest request) {
  g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, carry_out, new PostedRequest{&app, std::string(label), request},
                  [](gpointer data) { delete static_cast<PostedRequest*>(data); });
}
// The order of registration is the order in which build runs the installers.
void register_service(Builder& builder, ServiceSlot slot) { builder.services.push_back(slot); }
void set_setup_hook(Builder& builder, SetupHook hook) { builder.setup = hook; }
void set_command_handler(Builder& builder, CommandHandler handler) { builder.commands = std::move(handler); }
void set_download_reporter(Builder& builder, DownloadReporter reporter) { builder.downloads = reporter; }

AppHandle& handle(Application& app) { return app; }
// Works only for an application already owned by a shared_ptr, as build creates it; otherwise
// shared_from_this throws.
std::shared_ptr<AppHandle> shared_handle(Application& app) { return app.shared_from_this(); }

// Keeps one row per name. An operation whose name is taken replaces the old row in place, so
// installing twice adds no duplicate and a service can override a built-in operation.
void set_operation(Application& app, Command operation) {
  for (Command& row : app.operations) {
    if (row.name == operation.name) {
      row = std::move(operation);
      return;
    }
  }
  app.operations.push_back(std::move(operation));
}

// Answers the application, ready for run, or the text of the error when there is no display.
std::variant<ApplicationPtr, std::string> build(Builder builder, const config::AppContext& context, RunOptions options,
                                                std::vector<std::string> arguments) {
  // The program's name on the desktop is its identifier (WM_CLASS, the X client-leader window).
  g_set_prgname(std::string(context.config->identifier).c_str());
  // gtk_init_check reports a missing display as FALSE, where gtk_init would end the process. With
  // DISPLAY set to ":99" the answer is "cannot open display: :99"; unset or empty, it is just
  // "cannot open display".
  if (!gtk_init_check(nullptr, nullptr)) {
    const char* display = std::getenv("DISPLAY");
    return std::string("cannot open display") + (display && *display ? std::string(": ") + display : "");
  }
  auto app = std::make_shared<Application>(std::move(builder), context, options, std::move(arguments));
  app->token = new_token();
  // The built-in table must be in place before the installers below run: they add to it through
  // set_operation, and a later assignment would wipe out their rows.
  app->operations = builtin_operations();
  g_running = app.get();
  // Never handed the command line: GApplication would otherwise refuse arguments it cannot open.
  app->gtk = gtk_application_new(std::string(context.config->identifier).c_str(), G_APPLICATION_NON_UNIQUE);
  g_signal_connect(app->gtk, "activate", G_CALLBACK(activate), app.get());
  // Installers run before the main loop starts, so they find neither a web context nor windows.
  // Slots without an installer are skipped.
  for (const ServiceSlot& slot : app->builder.services) {
    if (slot.install) slot.install(*app);
  }
  return app;
}

int run(Application& app) {
  const int status = g_application_run(G_APPLICATION(app.gtk), 0, nullptr);
  // A code set by the exit operation wins over the loop's own status: after an exit with code 3
  // this returns 3, although the loop itself ended normally with 0.
  return app.exit_code.value_or(status);
}

}  // namespace quelvar::shell
