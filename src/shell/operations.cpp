// The shell's built-in operations that this program carries out: app identity, events, the
// current deep link, opening links, process exit and restart. Argument shapes are in docs/ipc.md.
#include <nlohmann/json.hpp>

#include "quelvar/version.h"
#include "shell/application.h"
#include "shell/deep_link.h"
#include "shell/instance/launch.h"
#include "shell/ipc/arguments.h"
#include "support/json_write.h"

namespace quelvar::shell {
namespace {

Application& application(const Invocation& inv) { return static_cast<Application&>(*inv.app); }

Reply text_reply(std::string_view text) {
  std::string out;
  support::append_json_string(out, text);
  return resolved(std::move(out));
}

Reply null_reply() { return resolved("null"); }

// The payload as the emitter gave it (null when absent).
std::string payload_of(const Invocation& inv) {
  const auto it = inv.args.find("payload");
  return it == inv.args.end() ? std::string("null") : support::write_json(*it);
}

Reply listen(const Invocation& inv) {
  std::string event = text_argument(inv, "event");
  Channel handler = channel_argument(inv, "handler");
  return resolved(std::to_string(application(inv).listeners.add(std::move(event), std::move(handler))));
}

Reply unlisten(const Invocation& inv) {
  const std::string event = text_argument(inv, "event");
  const std::uint64_t id = uint64_argument(inv, "eventId");
  application(inv).listeners.remove(event, id);
  return null_reply();
}

Reply emit(const Invocation& inv) {
  const std::string event = text_argument(inv, "event");
  application(inv).emit(event, payload_of(inv));
  return null_reply();
}

// Every web view of the target window; there is one window, so another label reaches nobody.
Reply emit_to(const Invocation& inv) {
  const std::string target = text_argument(inv, "target");
  const std::string event = text_argument(inv, "event");
  Application& app = application(inv);
  if (app.window(target) != nullptr) app.emit(event, payload_of(inv));
  return null_reply();
}

Reply get_current(const Invocation& inv) {
  const auto link = current_link(application(inv));
  if (!link) return null_reply();
  std::string out = "[";
  support::append_json_string(out, *link);
  return resolved(out + "]");
}

Reply open_url(const Invocation& inv) {
  const std::string url = text_argument(inv, "url");
  if (auto failure = open_with_system(application(inv), url)) return rejected(std::move(*failure));
  return null_reply();
}

int exit_code_argument(const Invocation& inv) {
  const nlohmann::json& value = argument_value(inv, "code");
  if (value.is_number_integer()) {
    const auto code = value.get<std::int64_t>();
    if (code >= INT32_MIN && code <= INT32_MAX) return static_cast<int>(code);
  }
  throw ArgumentError(argument_error("code", inv.name, "invalid type: " + std::string(value.type_name()) +
                                                           ", expected i32"));
}

Reply exit_with_code(const Invocation& inv) {
  Application& app = application(inv);
  app.exit_code = exit_code_argument(inv);
  // The next launch must not hand over to a process on its way out.
  if (app.builder.single_instance) release_single_instance(*app.builder.single_instance);
  // The loop ends after this handler; the windows go with the application, then the process.
  for (auto& w : app.windows) {
    if (w->window) gtk_widget_destroy(GTK_WIDGET(w->window));
  }
  g_application_quit(G_APPLICATION(app.gtk));
  return null_reply();
}

// Answers first: the restart runs on the main loop after the reply is on its way. Then the
// executable recorded at start-up (an update may have replaced the file since) starts again
// with the command line minus its links, and this process exits 0.
Reply restart(const Invocation& inv) {
  Application& app = application(inv);
  app.post_to_main([&app] {
    app.post_to_main([&app] {
      restart_process(app.builder.launch, app.context.config->url_schemes, app.builder.single_instance.get());
    });
  });
  return null_reply();
}

}  // namespace

CommandTable builtin_operations() {
  return {
      inline_command("plugin:app|version",
                     [](const Invocation& inv) { return text_reply(application(inv).context.config->version); }),
      inline_command("plugin:app|name",
                     [](const Invocation& inv) { return text_reply(application(inv).context.config->product_name); }),
      inline_command("plugin:app|identifier",
                     [](const Invocation& inv) { return text_reply(application(inv).context.config->identifier); }),
      inline_command("plugin:app|shell_version", [](const Invocation&) { return text_reply(kVersion); }),
      inline_command("plugin:event|listen", listen),
      inline_command("plugin:event|unlisten", unlisten),
      inline_command("plugin:event|emit", emit),
      inline_command("plugin:event|emit_to", emit_to),
  };
}

void install_deep_link(Application& app) {
  set_operation(app, inline_command("plugin:deep-link|get_current", get_current));
  handle_link_arguments(app, app.arguments);
}

void install_opener(Application& app) {
  app.opener = true;
  set_operation(app, inline_command("plugin:opener|open_url", open_url));
}

void install_process(Application& app) {
  set_operation(app, inline_command("plugin:process|exit", exit_with_code));
  set_operation(app, inline_command("plugin:process|restart", restart));
}

}  // namespace quelvar::shell
