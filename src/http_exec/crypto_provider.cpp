// libcurl's global initialisation under one once-only flag.
#include "http_exec/crypto_provider.h"

#include <curl/curl.h>

#include <csignal>
#include <mutex>

namespace quelvar::http {

void install_crypto_provider() {
  static std::once_flag installed;
  std::call_once(installed, [] {
    std::signal(SIGPIPE, SIG_IGN);
    // The answer is ignored: a failed initialisation shows up as a failed call later.
    curl_global_init(CURL_GLOBAL_DEFAULT);
  });
}

}  // namespace quelvar::http
