// The deep-link service's reading of arguments and its one piece of state, kept in the
// application under its own lock because second launches hand arguments over from bus threads.
#include "shell/deep_link.h"

#include "shell/application.h"
#include "shell/instance/launch.h"
#include "support/json_write.h"
#include "support/url.h"

namespace quelvar::shell {

std::optional<std::string> first_link(std::span<const std::string> args, std::span<const std::string_view> schemes) {
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (is_scheme_link(args[i], schemes)) return support::serialize_url(*support::parse_url(args[i]).url);
  }
  return std::nullopt;
}

void handle_link_arguments(Application& app, std::span<const std::string> args) {
  auto link = first_link(args, app.context.config->url_schemes);
  if (!link) return;
  {
    std::lock_guard lock(app.links_mutex);
    app.current_link = *link;
  }
  std::string payload = "[";
  support::append_json_string(payload, *link);
  payload += "]";
  app.emit("deep-link://new-url", std::move(payload));
}

std::optional<std::string> current_link(Application& app) {
  std::lock_guard lock(app.links_mutex);
  return app.current_link;
}

}  // namespace quelvar::shell
