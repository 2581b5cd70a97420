// OAuth 2 sign-in through the system browser: a one-shot listener on the loopback redirect
// address catches the authorization server's redirect and hands its query parameters back.
#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "support/result.h"

namespace quelvar::oauth2_loopback {

namespace asio = boost::asio;

// The decoded query parameters of the redirect; a repeated key keeps its last value.
using QueryMap = std::map<std::string, std::string>;

// Opens the URL with the system's default handler, the URL passed as one argument (never
// through a shell); a failure carries the opener's own error text. It is called once, on the
// awaiting thread, and should hand the URL over rather than wait for the browser.
using Opener = std::function<support::Status(const std::string& url)>;

inline constexpr std::uint64_t kDefaultTimeoutMs = 300'000;

// Checks both URLs, binds the callback's port ("::1" on [::1], every other host on 127.0.0.1),
// only then calls `opener`, and waits until a browser asks for the callback path or until
// `timeout_ms` (default five minutes) after the opener returned; a limit past what the clock can
// hold means no limit. Connections are served side by side, so an idle one blocks nothing. The
// listener is closed whatever the outcome. Runs on the executor that awaits it (a strand of it
// for the connections). Failures are the sentences that reject the interface's call.
asio::awaitable<support::Result<QueryMap>> authorize(std::string authorization_url, std::string callback_url,
                                            std::optional<std::uint64_t> timeout_ms, Opener opener);

// The parsed redirect address.
struct Loopback {
  std::string host;        // "127.0.0.1", "localhost" or "::1"
  std::string path;        // begins with "/", without query or fragment
  std::uint16_t port = 0;  // 1 to 65,535
};

// "http://" HOST ":" PORT [PATH]; every refusal gives the one callback-URL sentence.
support::Result<Loopback> parse_loopback(std::string_view callback_url);

struct RequestTarget {
  std::string path;  // as sent, not decoded
  QueryMap query;
};

// The path and decoded query of a GET request's first line; nothing for any other request.
std::optional<RequestTarget> parse_request_target(std::string_view request);

// "+" as a blank and "%XX" as a byte; a "%" without two hex digits stays. Invalid UTF-8 in the
// result becomes U+FFFD.
std::string percent_decode(std::string_view text);

// Writes one HTTP/1.1 reply (HTML, Content-Length, no-store, Connection: close) and shuts down
// the sending side; write failures are ignored.
asio::awaitable<void> respond(asio::ip::tcp::socket& socket, std::string status, std::string body);

}  // namespace quelvar::oauth2_loopback
