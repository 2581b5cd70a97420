// The hop runner on libcurl: per-hop settings, our header and body callbacks, and the one loop
// over a multi handle that drives every hop and keeps each call's own deadline and stop.
#include "http_exec/transport.h"

#include <curl/curl.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <future>
#include <mutex>
#include <string_view>
#include <thread>
#include <utility>

#include "support/base64.h"

namespace quelvar::http {
namespace {

struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// State the callbacks share with the loop; only the loop's thread touches it once the hop runs.
struct HopState {
  HopResult* result = nullptr;
  std::size_t body_limit = kBodyLimit;
  StreamControl* control = nullptr;
  Clock::time_point start{};
  bool follow_redirects = false;
  bool is_head = false;    // the answer to a HEAD has no body, whatever its length says
  bool head_only = false;  // a HEAD sent with a body: libcurl would wait for a response body
  bool ended_at_head = false;
  bool callback_failed = false;
};

bool is_followed_status(std::uint16_t code) {
  return code == 301 || code == 302 || code == 303 || code == 307 || code == 308;
}

// One allocation for a body of announced length, instead of a chain of growing copies.
void reserve_for_length(HopResult& result, std::size_t limit) {
  auto length = result.head.first("content-length");
  if (!length || length->empty() || length->size() > 9) return;
  std::size_t n = 0;
  for (char c : *length) {
    if (c < '0' || c > '9') return;
    n = n * 10 + static_cast<std::size_t>(c - '0');
  }
  result.body.reserve(std::min(n, limit));
}

// Callbacks must never let an exception unwind into libcurl: any throw aborts the transfer.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto* state = static_cast<HopState*>(user);
  std::size_t n = size * count;
  try {
    HopResult& result = *state->result;
    if (result.head.feed(std::string_view(data, n)) == ResponseHeadParser::Line::kHeadEnd) {
      result.head_end = Clock::now();
      if (state->follow_redirects && is_followed_status(result.head.status_code()) &&
          result.head.first("location")) {
        result.end = HopResult::End::kRedirect;
        return 0;  // stop here: the hop loop follows it
      }
      if (state->control && is_event_stream(result.head.grouped_headers())) result.event_stream = true;
      if (!state->is_head) reserve_for_length(result, state->body_limit);
      if (state->head_only) {
        state->ended_at_head = true;
        return 0;  // the response to a HEAD ends with its head
      }
    }
    return n;
  } catch (...) {
    state->callback_failed = true;
    return 0;
  }
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* state = static_cast<HopState*>(user);
  std::size_t n = size * count;
  try {
    HopResult& result = *state->result;
    std::size_t room = state->body_limit - result.body.size();
    std::size_t taken = std::min(n, room);
    result.body.append(data, taken);
    if (result.event_stream && taken > 0 && state->control->on_chunk) {
      HttpStreamChunk chunk{support::encode_base64(std::string_view(data, taken)), 0};
      chunk.at_ms = whole_ms(Clock::now() - state->start);
      try {
        state->control->on_chunk(std::move(chunk));
      } catch (...) {
        // The sink's own failure: the piece is lost for it, the call goes on.
      }
    }
    if (n > room) {
      result.truncated = true;
      result.end = HopResult::End::kCut;
      return 0;  // our own end of the body, not a failure
    }
    return n;
  } catch (...) {
    state->callback_failed = true;
    return 0;
  }
}

// Called once the connection (with TLS or the proxy tunnel) is up, just before the request.
int on_prereq(void* user, char*, char*, int, int) {
  static_cast<HopState*>(user)->result->connection_up = true;
  return CURL_PREREQFUNC_OK;
}

long remaining_ms(std::optional<Clock::time_point> deadline) {
  if (!deadline) return LONG_MAX;
  auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
  return std::max<long>(1, static_cast<long>(left));
}

}  // namespace

namespace {

// One hop while the loop drives it: its handles, the callbacks' state, and who hears its end.
struct LoopHop {
  HopResult result;
  HopState state;
  std::unique_ptr<CURL, EasyDeleter> easy;
  std::unique_ptr<curl_slist, ListDeleter> headers;
  std::optional<Clock::time_point> deadline;
  const StopReceiver* stop = nullptr;
  std::shared_ptr<void> stop_watch;  // wakes the loop when the stop fires
  std::function<void(HopResult)> done;
};

// The one multi handle and the thread that drives it. Made on first use and never destroyed,
// like the task pool: leaving the process must not tear it down under running calls.
class Loop {
 public:
  static Loop& shared() {
    static Loop* const loop = new Loop;
    return *loop;
  }

  // From any thread; the hop is added at the loop's next turn.
  void start(std::unique_ptr<LoopHop> hop) {
    {
      std::lock_guard lock(mutex_);
      incoming_.push_back(std::move(hop));
    }
    wake();
  }

  void post(std::function<void()> job) {
    {
      std::lock_guard lock(mutex_);
      jobs_.push_back(std::move(job));
    }
    wake();
  }

  // Safe from any thread and under other locks: it only writes to the multi handle's wake pipe.
  void wake() { curl_multi_wakeup(multi_); }

 private:
  Loop() : multi_(curl_multi_init()) { std::thread([this] { run(); }).detach(); }

  void run() {
    std::vector<LoopHop*> active;
    std::vector<std::unique_ptr<LoopHop>> incoming;
    std::vector<std::function<void()>> jobs;
    for (;;) {
      {
        std::lock_guard lock(mutex_);
        incoming.swap(incoming_);
        jobs.swap(jobs_);
      }
      for (auto& job : jobs) run_safely(job);
      jobs.clear();
      for (auto& hop : incoming) {
        LoopHop* raw = hop.release();
        if (curl_multi_add_handle(multi_, raw->easy.get()) != CURLM_OK) {
          end(raw, HopResult::End::kNoClient, CURLE_OK, false);
          continue;
        }
        active.push_back(raw);
      }
      incoming.clear();
      if (active.empty()) {
        curl_multi_poll(multi_, nullptr, 0, 60'000, nullptr);
        continue;
      }

      // A stop is looked at before the transfer's news, so one set before the first turn, or
      // while the loop was busy, is never lost.
      std::erase_if(active, [this](LoopHop* hop) {
        if (!hop->stop || !hop->stop->is_stopped()) return false;
        end(hop, HopResult::End::kStopped, CURLE_OK, true);
        return true;
      });

      int running = 0;
      if (curl_multi_perform(multi_, &running) != CURLM_OK) {
        for (LoopHop* hop : active) end(hop, std::nullopt, CURLE_FAILED_INIT, true);
        active.clear();
        continue;
      }
      int left = 0;
      while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
        if (message->msg != CURLMSG_DONE) continue;
        CURL* easy = message->easy_handle;
        const CURLcode code = message->data.result;
        auto found = std::find_if(active.begin(), active.end(),
                                  [easy](LoopHop* hop) { return hop->easy.get() == easy; });
        if (found == active.end()) continue;
        LoopHop* hop = *found;
        active.erase(found);
        end(hop, std::nullopt, code, true);
      }

      // The deadline is checked after the transfer's own news, so a head and a deadline that
      // are ready together count as a head. An event stream has no limit once its head is in.
      const Clock::time_point now = Clock::now();
      long wait = 1000;
      std::erase_if(active, [this, now, &wait](LoopHop* hop) {
        std::optional<Clock::time_point> limit = hop->result.event_stream ? std::nullopt : hop->deadline;
        if (!limit) return false;
        if (now >= *limit) {
          end(hop, HopResult::End::kDeadline, CURLE_OK, true);
          return true;
        }
        wait = std::min(wait, remaining_ms(limit));
        return false;
      });
      curl_multi_poll(multi_, nullptr, 0, static_cast<int>(wait), nullptr);
    }
  }

  static void run_safely(const std::function<void()>& job) {
    try {
      job();
    } catch (...) {
      // Whoever posted it answers its own failures; the loop carries on for everyone else.
    }
  }

  // Ends the hop: `forced` when the loop ended it (deadline, stop), otherwise from libcurl's code.
  void end(LoopHop* raw, std::optional<HopResult::End> forced, CURLcode code, bool added) {
    std::unique_ptr<LoopHop> hop(raw);
    HopResult& result = hop->result;
    CURL* h = hop->easy.get();
    curl_easy_getinfo(h, CURLINFO_HTTP_VERSION, &result.http_version);
    if (added) curl_multi_remove_handle(multi_, h);
    result.curl_code = code;
    if (forced) {
      result.end = *forced;
    } else if (hop->state.callback_failed) {
      result.end = HopResult::End::kFailed;
    } else if (code == CURLE_OK || (code == CURLE_WRITE_ERROR && hop->state.ended_at_head)) {
      result.end = HopResult::End::kDone;
    } else if (code == CURLE_WRITE_ERROR &&
               (result.end == HopResult::End::kRedirect || result.end == HopResult::End::kCut)) {
      // Our own end of the hop: already recorded by the callback.
    } else {
      result.end = HopResult::End::kFailed;
    }
    // The handles go before the owner hears of the end, so it may start its next hop at once.
    hop->stop_watch.reset();
    hop->easy.reset();
    hop->headers.reset();
    auto done = std::move(hop->done);
    HopResult finished = std::move(hop->result);
    hop.reset();
    run_safely([&] { done(std::move(finished)); });
  }

  CURLM* const multi_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<LoopHop>> incoming_;
  std::vector<std::function<void()>> jobs_;
};

}  // namespace

// The call's own connection cache and name lookups, so that its hops never meet another call's.
struct Transport::Share {
  CURLSH* handle = curl_share_init();
  Share() {
    if (!handle) return;
    if (curl_share_setopt(handle, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT) != CURLSHE_OK ||
        curl_share_setopt(handle, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS) != CURLSHE_OK) {
      curl_share_cleanup(handle);
      handle = nullptr;
    }
  }
  ~Share() {
    if (handle) curl_share_cleanup(handle);
  }
};

Transport::Transport() : share_(std::make_unique<Share>()) {}
Transport::~Transport() = default;

void post_to_loop(std::function<void()> job) { Loop::shared().post(std::move(job)); }

void Transport::start_hop(const HopRequest& request, std::optional<Clock::time_point> deadline,
                          std::function<void(HopResult)> done) {
  auto hop = std::make_unique<LoopHop>();
  hop->done = std::move(done);
  hop->deadline = deadline;
  HopResult& result = hop->result;
  HopState& state = hop->state;
  state.result = &result;
  state.follow_redirects = request.follow_redirects;
  state.body_limit = request.body_limit;
  state.control = request.control;
  state.start = request.start;
  Loop& loop = Loop::shared();
  auto refuse = [&loop](std::unique_ptr<LoopHop> hop) {
    hop->result.end = HopResult::End::kNoClient;
    auto shared = std::make_shared<std::unique_ptr<LoopHop>>(std::move(hop));
    loop.post([shared] {
      LoopHop& h = **shared;
      h.done(std::move(h.result));
    });
  };
  hop->easy.reset(curl_easy_init());
  if (!hop->easy || !share_->handle) return refuse(std::move(hop));
  for (const auto& line : request.header_lines) {
    curl_slist* grown = curl_slist_append(hop->headers.get(), line.c_str());
    if (!grown) return refuse(std::move(hop));
    hop->headers.release();
    hop->headers.reset(grown);
  }

  CURL* h = hop->easy.get();
  curl_easy_setopt(h, CURLOPT_SHARE, share_->handle);
  curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(h, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(h, CURLOPT_HTTP_CONTENT_DECODING, 0L);  // bodies come back as sent
  curl_easy_setopt(h, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_PATH_AS_IS, 1L);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_QUICK_EXIT, 1L);
  // libcurl's own 300 s connect limit must never fire before the call's limit.
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, remaining_ms(deadline));
  if (request.no_proxy) curl_easy_setopt(h, CURLOPT_NOPROXY, "*");
  if (request.skip_tls_verification) {
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 0L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 0L);
  }
#ifndef QUELVAR_RELEASE
  // Lets tests verify certificates positively against a throw-away CA; compiled out of releases.
  if (const char* ca = std::getenv("QUELVAR_TEST_CA_FILE"); ca && *ca) {
    curl_easy_setopt(h, CURLOPT_CAINFO, ca);
  }
#endif

  bool has_body = request.body && !request.body->empty();
  state.is_head = request.method == "HEAD";
  state.head_only = has_body && state.is_head;
  if (has_body) {
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(request.body->size()));
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body->data());
    if (request.method != "POST") {
      curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
  } else if (request.method == "HEAD") {
    curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
  } else {
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    if (request.method != "GET") {
      curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
  }
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, hop->headers.get());
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &on_header);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &state);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &on_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &state);
  curl_easy_setopt(h, CURLOPT_PREREQFUNCTION, &on_prereq);
  curl_easy_setopt(h, CURLOPT_PREREQDATA, &state);

  if (request.control) {
    hop->stop = &request.control->stop_signal;
    // The value itself is read at every turn; this only makes the loop take that turn now.
    hop->stop_watch = hop->stop->on_stop([] { Loop::shared().wake(); });
  }
  loop.start(std::move(hop));
}

HopResult Transport::run_hop(const HopRequest& request, std::optional<Clock::time_point> deadline) {
  auto finished = std::make_shared<std::promise<HopResult>>();
  auto result = finished->get_future();
  start_hop(request, deadline, [finished](HopResult hop) { finished->set_value(std::move(hop)); });
  return result.get();
}

}  // namespace quelvar::http
