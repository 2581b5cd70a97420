// The IPC bridge of a web view: the injected host script, the message handler with reply, the
// three checks every call passes, and the ordered delivery of replies and channel traffic.
#include <fcntl.h>
#include <gio/gunixfdlist.h>
#include <jsc/jsc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include <nlohmann/json.hpp>

#include "shell/application.h"
#include "support/url.h"
#include "support/utf8.h"

namespace quelvar::shell {

extern const std::string_view kBridgeScript;
extern const std::string_view kOpenerScript;

namespace {

constexpr const char* kHandlerName = "quelvar";
constexpr std::string_view kTokenPlaceholder = "__QUELVAR_LAUNCH_TOKEN__";
// One page call carries at most this much channel traffic; a larger single message goes alone.
constexpr std::size_t kBatchBytes = 8 * 1024 * 1024;
// A reply or message of this size or more goes to the page extension in shared memory, when the
// web process has it: as a script argument or reply value WebKit converts such a text several
// times over (see bench/ipc.bench.mjs).
constexpr std::size_t kPayloadBytes = 1024 * 1024;
// The reply that names a payload instead of being JSON text (JSON never starts with "_").
constexpr std::string_view kPayloadMarker = "__QUELVAR_PAYLOAD__:";
constexpr const char* kPayloadMessage = "quelvar-payload";
constexpr const char* kExtensionReady = "quelvar-page-extension-ready";

struct Caller {
  Application* app;
  Window* window;
};

std::string not_allowed(std::string_view name) { return "Command " + std::string(name) + " not allowed by ACL"; }

bool same_origin(const support::Url& a, const support::Url& b) {
  return a.scheme == b.scheme && support::serialize_host(a.host) == support::serialize_host(b.host) &&
         a.port == b.port;
}

}  // namespace

// Our own pages: the embedded assets, or the development server's origin when it serves them.
bool is_local_page(const Application& app, std::string_view uri) {
  const support::UrlParse parsed = support::parse_url(uri);
  if (!parsed.url) return false;
  if (parsed.url->scheme == "quelvar-app") return true;
#ifndef QUELVAR_RELEASE
  if (app.options.dev_server) {
    const support::UrlParse dev = support::parse_url(app.context.config->dev_url);
    return dev.url && same_origin(*parsed.url, *dev.url);
  }
#endif
  return false;
}

std::string bridge_script(std::string_view token) {
  std::string script(kBridgeScript);
  for (auto at = script.find(kTokenPlaceholder); at != std::string::npos;
       at = script.find(kTokenPlaceholder, at + token.size())) {
    script.replace(at, kTokenPlaceholder.size(), token);
  }
  return script;
}

namespace {

// WebKit reads both texts as UTF-8; an error naming a path of other bytes would otherwise lose
// its message, and a rejection without a message would look like success to the page.
std::string utf8_text(std::string text) {
  if (support::is_valid_utf8(text)) return text;
  return support::to_valid_utf8(text);
}

// The text in sealed shared memory, for the page extension to map; -1 when it cannot be made.
int sealed_memory(std::string_view text) {
  const int fd = memfd_create("quelvar-payload", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return -1;
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(fd);
      return -1;
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  if (fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Hands a large text to the page extension of our own page and answers the id the page waits
// for; nothing when it must take the ordinary road (no extension, another page, no memory).
// The page's decoder makes the text valid UTF-8 the standard way.
std::optional<std::string> send_payload(const Application& app, Window& window, std::string_view text) {
  if (text.size() < kPayloadBytes || !window.extension_ready || !window.view) return std::nullopt;
  const char* uri = webkit_web_view_get_uri(window.view);
  if (!uri || !std::string_view(uri).starts_with("quelvar-app:")) return std::nullopt;
  const int fd = sealed_memory(text);
  if (fd < 0) return std::nullopt;
  GUnixFDList* fds = g_unix_fd_list_new_from_array(&fd, 1);  // owns fd from here
  const std::string id = std::to_string(window.next_payload++);
  WebKitUserMessage* message = webkit_user_message_new_with_fd_list(
      kPayloadMessage, g_variant_new("(ss)", app.token.c_str(), id.c_str()), fds);
  g_object_unref(fds);
  webkit_web_view_send_message_to_page(window.view, message, nullptr, nullptr, nullptr);
  return id;
}

void send_reply(const Application& app, Window& window, PendingReply pending, Delivery& delivery) {
  if (delivery.ok) {
    if (auto id = send_payload(app, window, delivery.text)) delivery.text = std::string(kPayloadMarker) + *id;
  }
  const std::string text = utf8_text(std::move(delivery.text));
  if (delivery.ok) {
    JSCValue* value = jsc_value_new_string(pending.context, text.c_str());
    webkit_script_message_reply_return_value(pending.reply, value);
    g_object_unref(value);
  } else {
    webkit_script_message_reply_return_error_message(pending.reply, text.c_str());
  }
  webkit_script_message_reply_unref(pending.reply);
  g_object_unref(pending.context);
}

void answer_now(WebKitScriptMessageReply* reply, const std::string& message) {
  webkit_script_message_reply_return_error_message(reply, message.c_str());
}

struct BatchDone {
  Application* app;
  Window* window;
};

void batch_delivered(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<BatchDone> done(static_cast<BatchDone*>(data));
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
  if (value) g_object_unref(value);
  if (error) g_error_free(error);  // the page was going away; what follows still goes out
  done->window->in_flight = false;
  pump(*done->app, *done->window);
}

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
  const Caller caller = *static_cast<Caller*>(data);
  Application& app = *caller.app;
  Window& window = *caller.window;

  nlohmann::json envelope;
  if (jsc_value_is_string(value)) {
    char* text = jsc_value_to_string(value);
    envelope = nlohmann::json::parse(text, nullptr, false);
    g_free(text);
  }
  const auto cmd = envelope.is_object() ? envelope.find("cmd") : envelope.end();
  if (!envelope.is_object() || cmd == envelope.end() || !cmd->is_string()) {
    answer_now(reply, "Invalid IPC message");
    return TRUE;
  }
  nlohmann::json args = nlohmann::json::object();
  if (const auto a = envelope.find("args"); a != envelope.end()) {
    if (!a->is_object()) {
      answer_now(reply, "Invalid IPC message");
      return TRUE;
    }
    args = std::move(*a);
  }
  const std::string name = cmd->get<std::string>();

  // 1. Our token, our window's web view, our page in it.
  const auto token = envelope.find("token");
  const bool token_ok = token != envelope.end() && token->is_string() && token->get<std::string>() == app.token;
  const char* uri = window.view ? webkit_web_view_get_uri(window.view) : nullptr;
  if (!token_ok || window.label != app.context.grant.window || !uri || !is_local_page(app, uri)) {
    answer_now(reply, not_allowed(name));
    return TRUE;
  }
  const bool builtin = name.starts_with("plugin:");
  // 2. Built-in operations only as the grant allows them.
  if (builtin && !config::allows(app.context.grant, name)) {
    answer_now(reply, not_allowed(name));
    return TRUE;
  }

  const std::uint64_t number = window.next_call++;
  window.replies[number] = {webkit_script_message_reply_ref(reply),
                            JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)))};
  std::weak_ptr<Application> weak = app.shared_from_this();
  Window* target = &window;
  Resolver resolver([weak, target, number](Reply answer) {
    if (auto owner = weak.lock()) {
      owner->deliver(*target, {Delivery::Kind::reply, {}, number, answer.ok, std::move(answer.text)});
    }
  });
  Invocation invocation{name, std::move(args), std::move(resolver), app.shared_from_this()};
  if (builtin) {
    // 3a. Allowed but not carried out by this program.
    if (!dispatch(app.operations, invocation)) {
      invocation.resolver.reject("Operation " + name + " is not supported by Quelvar Desktop");
    }
  } else if (app.builder.commands) {
    // 3b. The program's own commands; an unknown name is "Command {name} not found".
    deliver_call(app.builder.commands, std::move(invocation));
  } else {
    invocation.resolver.reject(command_not_found(name));
  }
  return TRUE;
}

}  // namespace

WebKitUserContentManager* bridge_content_manager(Application& app, Window& window) {
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  const std::string script = bridge_script(app.token);
  std::vector<std::string> patterns = {"quelvar-app://*/*"};
#ifndef QUELVAR_RELEASE
  if (app.options.dev_server) {
    const support::UrlParse dev = support::parse_url(app.context.config->dev_url);
    // WebKit's patterns hold no port; the call check compares the whole origin.
    if (dev.url) patterns.push_back(dev.url->scheme + "://" + support::serialize_host(dev.url->host) + "/*");
  }
#endif
  std::vector<const char*> allow;
  for (const auto& p : patterns) allow.push_back(p.c_str());
  allow.push_back(nullptr);
  const auto inject = [&](const std::string& text) {
    WebKitUserScript* user_script =
        webkit_user_script_new(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow.data(), nullptr);
    webkit_user_content_manager_add_script(manager, user_script);
    webkit_user_script_unref(user_script);
  };
  inject(script);
  // After the host script, whose host object it sends the links through.
  if (app.opener) inject(std::string(kOpenerScript));
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, kHandlerName, nullptr);
#ifndef QUELVAR_RELEASE
  // Test mode only: a bare handler that answers at once, the baseline of the bridge's benchmark.
  if (app.options.test_mode) {
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, "quelvar_bare", nullptr);
    g_signal_connect(manager, "script-message-with-reply-received::quelvar_bare",
                     G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                    gpointer) -> gboolean {
                       JSCValue* answer = jsc_value_new_string(jsc_value_get_context(value), "null");
                       webkit_script_message_reply_return_value(reply, answer);
                       g_object_unref(answer);
                       return TRUE;
                     }),
                     nullptr);
  }
#endif
  auto* caller = new Caller{&app, &window};  // lives as long as the manager
  g_signal_connect_data(manager, "script-message-with-reply-received::quelvar", G_CALLBACK(on_message), caller,
                        [](gpointer p, GClosure*) { delete static_cast<Caller*>(p); }, GConnectFlags{});
  return manager;
}

void Application::deliver(Window& target, Delivery delivery) {
  auto queue = target.queue;
  if (queue->push(std::move(delivery))) {
    Window* w = &target;
    post_to_main([this, w] { pump(*this, *w); });
  }
}

void pump(Application& app, Window& window) {
  for (Delivery& item : window.queue->take()) window.pending.push_back(std::move(item));
  while (!window.pending.empty() && !window.in_flight) {
    Delivery& front = window.pending.front();
    if (front.kind == Delivery::Kind::reply) {
      const auto it = window.replies.find(front.number);
      if (it != window.replies.end()) {
        send_reply(app, window, it->second, front);
        window.replies.erase(it);
      }
      window.pending.pop_front();
      continue;
    }
    // Large messages up to the next reply leave for the extension now; the batch names them.
    for (Delivery& item : window.pending) {
      if (item.kind == Delivery::Kind::reply) break;
      if (item.kind != Delivery::Kind::message) continue;
      if (auto id = send_payload(app, window, item.text)) {
        item.kind = Delivery::Kind::payload;
        item.text = std::move(*id);
      }
    }
    const std::size_t n = batch_length(window.pending, kBatchBytes);
    std::vector<Delivery> batch;
    for (std::size_t i = 0; i < n; ++i) {
      batch.push_back(std::move(window.pending.front()));
      window.pending.pop_front();
    }
    if (!window.view) continue;  // the window is gone: nobody to tell
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&builder, "{sv}", "t", g_variant_new_string(app.token.c_str()));
    // GVariant takes only UTF-8; a command that sent broken text must not take the page down.
    const std::string text = utf8_text(batch_text(batch));
    g_variant_builder_add(&builder, "{sv}", "b", g_variant_new_string(text.c_str()));
    window.in_flight = true;
    // The delivery function's arguments are values; no script text is built from a payload.
    webkit_web_view_call_async_javascript_function(
        window.view, "return window.__QUELVAR_HOST__ !== undefined && window.__QUELVAR_HOST__.__deliver(t, b);",
        -1, g_variant_builder_end(&builder), nullptr, nullptr, nullptr, batch_delivered,
        new BatchDone{&app, &window});
  }
}

void connect_page_extension(Window& window) {
  g_signal_connect(window.view, "user-message-received",
                   G_CALLBACK(+[](WebKitWebView*, WebKitUserMessage* message, gpointer data) -> gboolean {
                     if (g_strcmp0(webkit_user_message_get_name(message), kExtensionReady) != 0) return FALSE;
                     static_cast<Window*>(data)->extension_ready = true;
                     return TRUE;
                   }),
                   &window);
  // A new web process starts without it until its extension says otherwise.
  g_signal_connect(window.view, "web-process-terminated",
                   G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
                     static_cast<Window*>(data)->extension_ready = false;
                   }),
                   &window);
}

}  // namespace quelvar::shell
