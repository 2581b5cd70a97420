// The benchmark's baseline: a bare WebKitGTK window titled "Quelvar" showing a page: the same
// index.html as ours, its files read from disk (no compression, no table) under a scheme of its
// own, when given a directory; the address itself (about:blank, a data: page) otherwise.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

namespace {

// Holds the one argument as main got it, which is either a directory or an address. main sets it
// before it registers the scheme, and serve then puts it in front of the path of each request.
// With an address, main loads that directly.
std::string root_dir;

// Matches the suffix with case; whatever has no entry here, "/index.html" included, is text/html.
const char* type_of(const std::string& path) {
  auto ends = [&](const char* s) { return g_str_has_suffix(path.c_str(), s); };
  if (ends(".js")) return "text/javascript";
  if (ends(".css")) return "text/css";
  if (ends(".svg")) return "image/svg+xml";
  if (ends(".png")) return "image/png";
  if (ends(".ico")) return "image/vnd.microsoft.icon";
  return "text/html";
}

void serve(WebKitURISchemeRequest* request, gpointer) {
  std::string path = webkit_uri_scheme_request_get_path(request);
  if (path == "/" || path.empty()) path = "/index.html";
  gchar* bytes = nullptr;
  gsize size = 0;
  // A path with no readable file, such as "/settings", gets the start page. path changes with it,
  // so that a missing "/gone.js" is not labelled as a script.
  if (!g_file_get_contents((root_dir + path).c_str(), &bytes, &size, nullptr)) {
    g_file_get_contents((root_dir + "/index.html").c_str(), &bytes, &size, nullptr);
    path = "/index.html";
  }
  // The stream takes over bytes and releases them with g_free; the unref below drops only this
  // function's reference.
  GInputStream* stream = g_memory_input_stream_new_from_data(bytes, static_cast<gssize>(size), g_free);
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(size), type_of(path));
  g_object_unref(stream);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  root_dir = argv[1];
  gtk_init(&argc, &argv);
  WebKitWebContext* context = webkit_web_context_get_default();
  webkit_web_context_register_uri_scheme(context, "bare", serve, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "bare");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "bare");
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Quelvar");
  gtk_window_set_default_size(GTK_WINDOW(window), 1440, 960);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  GtkWidget* view = webkit_web_view_new_with_context(context);
  gtk_container_add(GTK_CONTAINER(window), view);
  const std::string given = root_dir;
  // rfind at position 0 is a prefix test: "about:blank" loads as given, while "/tmp/dist" loads
  // the bare address, which serve answers from /tmp/dist/index.html.
  const bool address = given.rfind("about:", 0) == 0 || given.rfind("data:", 0) == 0;
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), address ? given.c_str() : "bare://localhost/index.html");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
