// Unicode lower-casing for gRPC metadata keys.
#include "grpc_exec/unicode_text.h"

#include <glib.h>

#include "support/utf8.h"

namespace quelvar::grpc_exec {

std::string unicode_lower(std::string_view text) {
  std::string valid = support::to_valid_utf8(text);
  gchar* lowered = g_utf8_strdown(valid.data(), static_cast<gssize>(valid.size()));
  std::string out(lowered);
  g_free(lowered);
  return out;
}

}  // namespace quelvar::grpc_exec
