// The IPC bridge of a web view: the injected host script, the message handler with reply, the
// three checks every call passes, and the ordered delivery of replies and channel traffic.
#include <jsc/jsc.h>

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

void send_reply(PendingReply pending, Delivery& delivery) {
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
        send_reply(it->second, front);
        window.replies.erase(it);
      }
      window.pending.pop_front();
      continue;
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

}  // namespace quelvar::shell
