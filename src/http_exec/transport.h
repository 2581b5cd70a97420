// One call's libcurl transport: a connection cache of the call's own and a fresh easy handle per
// hop, driven by the one loop that carries every call's transfers. Redirect rules and checks live
// above it, in the executor.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "http_exec/executor.h"
#include "http_exec/response_head.h"
#include "http_exec/timing.h"

namespace quelvar::http {

inline constexpr std::size_t kBodyLimit = 20 * 1024 * 1024;  // body bytes kept at most

struct HopRequest {
  std::string url;     // serialised, user name and password already removed
  std::string method;  // upper-case token
  std::vector<std::string> header_lines;  // in libcurl's form: "name: value", or "name;" for empty
  const std::string* body = nullptr;      // no body when null or empty; outlives the hop
  bool skip_tls_verification = false;
  bool follow_redirects = false;  // end the hop at the head of a redirect that will be followed
  std::size_t body_limit = kBodyLimit;  // bytes kept; one more ends the hop as kCut
  bool no_proxy = false;  // never through a proxy, whatever the environment says
  // A controlled call: its stop is watched at every turn, and an event-stream answer has no
  // deadline after its head and hands each kept piece to `on_chunk`. Outlives the hop.
  StreamControl* control = nullptr;
  Clock::time_point start{};  // the call's start instant, for each piece's atMs
};

struct HopResult {
  enum class End {
    kDone,      // the response ended (a body under the limit, or none)
    kRedirect,  // the head was a redirect to follow; the rest of the hop was abandoned
    kCut,       // the body reached the limit; the rest was abandoned
    kDeadline,  // the call's deadline passed
    kFailed,    // libcurl failed; see curl_code
    kNoClient,  // libcurl's handles could not be made
    kStopped,   // the control's stop signal fired; see event_stream for what that means
  };
  End end = End::kFailed;
  int curl_code = 0;
  bool connection_up = false;  // connected (and TLS or the proxy tunnel up), request about to go
  ResponseHeadParser head;
  Clock::time_point head_end{};  // when the final head ended
  std::string body;
  bool truncated = false;
  bool event_stream = false;  // a controlled call whose final head said text/event-stream
  long http_version = 0;  // CURLINFO_HTTP_VERSION
};

// One call's client. Its hops share its connections (a redirect to the same server may go on
// the same connection) and nothing else: no connection or name lookup passes between calls.
// One hop at a time; destroy it only when no hop of it is running.
class Transport {
 public:
  Transport();
  ~Transport();
  Transport(const Transport&) = delete;
  Transport& operator=(const Transport&) = delete;

  // Starts one hop, to run until its end or `deadline` (none: no time limit). `done` gets the
  // result on the loop's thread, never inside this call; it must hand the news on, not wait.
  void start_hop(const HopRequest& request, std::optional<Clock::time_point> deadline,
                 std::function<void(HopResult)> done);

  // The same, waiting for the result. Never call it on the loop's thread.
  HopResult run_hop(const HopRequest& request, std::optional<Clock::time_point> deadline);

 private:
  struct Share;
  std::unique_ptr<Share> share_;
};

// Runs `job` on the loop's thread, after what is already queued there.
void post_to_loop(std::function<void()> job);

}  // namespace quelvar::http
