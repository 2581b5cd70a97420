// The opener on GIO's default-application lookup (mimeapps.list of the XDG directories).
#include "shell/ipc/opener.h"

#include <gio/gio.h>

namespace quelvar::shell {

support::Result<void> open_uri(const std::string& url) {
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) return {};
  std::string message = error && error->message ? error->message : "the URL could not be opened";
  if (error) g_error_free(error);
  return support::Failure{std::move(message)};
}

}  // namespace quelvar::shell
