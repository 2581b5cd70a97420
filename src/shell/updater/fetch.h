// One HTTPS GET with libcurl for the updater: HTTPS only, no redirects, the system's roots plus
// an optional extra CA file, the body handed on piece by piece as it arrives.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quelvar::updater {

struct FetchHandlers {
  // Called once when the response head has arrived; false ends the transfer there.
  std::function<bool(long status, std::optional<std::uint64_t> content_length)> on_head;
  // Called for every piece of the body as it arrives; false ends the transfer there.
  std::function<bool(std::string_view piece)> on_piece;
};

struct FetchResult {
  bool stopped = false;              // a handler ended the transfer
  std::optional<std::string> error;  // the transfer's own text when it failed otherwise
};

FetchResult fetch(const std::string& url, const std::string& extra_ca_file,
                  const FetchHandlers& handlers);

}  // namespace quelvar::updater
