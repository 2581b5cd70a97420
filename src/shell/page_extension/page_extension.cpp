// The web process side of large payloads, loaded by WebKit into the window's web process: the
// host sends a payload's text in sealed shared memory, and this hands it to the top frame's host
// object as one string, without the cost of a script argument of that size.
#include <gio/gunixfdlist.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <webkit2/webkit-web-extension.h>

#include <cstring>

namespace {

constexpr const char* kPayloadMessage = "quelvar-payload";
constexpr const char* kReadyMessage = "quelvar-page-extension-ready";
constexpr const char* kContextKey = "quelvar-main-frame-context";
constexpr const char* kOwnScheme = "quelvar-app:";

// Only our own pages' top frames are given payloads; a frame or a foreign page never is.
void window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
  if (!webkit_frame_is_main_frame(frame)) return;
  const char* uri = webkit_frame_get_uri(frame);
  JSCContext* context = nullptr;
  if (uri && std::strncmp(uri, kOwnScheme, std::strlen(kOwnScheme)) == 0) {
    context = webkit_frame_get_js_context_for_script_world(frame, world);
  }
  g_object_set_data_full(G_OBJECT(page), kContextKey, context, context ? g_object_unref : nullptr);
}

// The text in the message's memory, or nothing when it cannot be mapped.
GBytes* mapped_text(WebKitUserMessage* message) {
  GUnixFDList* fds = webkit_user_message_get_fd_list(message);
  if (!fds || g_unix_fd_list_get_length(fds) != 1) return nullptr;
  const int fd = g_unix_fd_list_get(fds, 0, nullptr);
  if (fd < 0) return nullptr;
  struct stat info {};
  GBytes* bytes = nullptr;
  if (fstat(fd, &info) == 0 && info.st_size > 0) {
    const auto size = static_cast<gsize>(info.st_size);
    void* map = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    if (map != MAP_FAILED) {
      struct Mapping {
        void* at;
        gsize size;
      };
      auto* mapping = new Mapping{map, size};
      bytes = g_bytes_new_with_free_func(
          map, size,
          [](gpointer p) {
            auto* m = static_cast<Mapping*>(p);
            munmap(m->at, m->size);
            delete m;
          },
          mapping);
    }
  }
  close(fd);
  return bytes;
}

// Calls __QUELVAR_HOST__.__payload(token, id, text); text null when the memory was unreadable,
// so the page hears of the loss instead of waiting for it.
gboolean message_received(WebKitWebPage* page, WebKitUserMessage* message, gpointer) {
  if (g_strcmp0(webkit_user_message_get_name(message), kPayloadMessage) != 0) return FALSE;
  GVariant* parameters = webkit_user_message_get_parameters(message);
  auto* context = static_cast<JSCContext*>(g_object_get_data(G_OBJECT(page), kContextKey));
  if (!context || !parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ss)"))) return TRUE;
  const char* token = nullptr;
  const char* id = nullptr;
  g_variant_get(parameters, "(&s&s)", &token, &id);
  JSCValue* host = jsc_context_get_value(context, "__QUELVAR_HOST__");
  JSCValue* deliver = jsc_value_is_object(host) ? jsc_value_object_get_property(host, "__payload") : nullptr;
  if (deliver && jsc_value_is_function(deliver)) {
    GBytes* bytes = mapped_text(message);
    JSCValue* text = bytes ? jsc_value_new_string_from_bytes(context, bytes) : jsc_value_new_null(context);
    if (bytes) g_bytes_unref(bytes);
    JSCValue* answer = jsc_value_function_call(deliver, G_TYPE_STRING, token, G_TYPE_STRING, id, JSC_TYPE_VALUE,
                                               text, G_TYPE_NONE);
    if (answer) g_object_unref(answer);
    g_object_unref(text);
    jsc_context_clear_exception(context);
  }
  if (deliver) g_object_unref(deliver);
  g_object_unref(host);
  return TRUE;
}

// The host learns that this web process can take payloads this way.
void page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  g_signal_connect(page, "user-message-received", G_CALLBACK(message_received), nullptr);
  webkit_web_page_send_message_to_view(page, webkit_user_message_new(kReadyMessage, nullptr), nullptr, nullptr,
                                       nullptr);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(window_object_cleared),
                   nullptr);
  g_signal_connect(extension, "page-created", G_CALLBACK(page_created), nullptr);
}
