// The hop runner on libcurl: per-hop settings, our header and body callbacks, and the wait loop
// that keeps the call's own deadline.
#include "http_exec/transport.h"

#include <curl/curl.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string_view>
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

// State the callbacks share with the loop; only the calling thread touches it.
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

struct Transport::Multi {
  CURLM* handle = curl_multi_init();
  ~Multi() { curl_multi_cleanup(handle); }
};

Transport::Transport() : multi_(std::make_unique<Multi>()) {}
Transport::~Transport() = default;

HopResult Transport::run_hop(const HopRequest& request, std::optional<Clock::time_point> deadline) {
  HopResult result;
  HopState state;
  state.result = &result;
  state.follow_redirects = request.follow_redirects;
  state.body_limit = request.body_limit;
  state.control = request.control;
  state.start = request.start;
  std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
  std::unique_ptr<curl_slist, ListDeleter> headers;
  if (!easy || !multi_->handle) {
    result.end = HopResult::End::kNoClient;
    return result;
  }
  for (const auto& line : request.header_lines) {
    curl_slist* grown = curl_slist_append(headers.get(), line.c_str());
    if (!grown) {
      result.end = HopResult::End::kNoClient;
      return result;
    }
    headers.release();
    headers.reset(grown);
  }

  CURL* h = easy.get();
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
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &on_header);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &state);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &on_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &state);
  curl_easy_setopt(h, CURLOPT_PREREQFUNCTION, &on_prereq);
  curl_easy_setopt(h, CURLOPT_PREREQDATA, &state);

  CURLM* multi = multi_->handle;
  if (curl_multi_add_handle(multi, h) != CURLM_OK) {
    result.end = HopResult::End::kNoClient;
    return result;
  }
  bool done = false;
  CURLcode code = CURLE_OK;
  // The stop's eventfd wakes the poll at once; its value is read at the top of every turn, so a
  // stop set before the first wait, or while this thread was busy, is never lost.
  const StopReceiver* stop = request.control ? &request.control->stop_signal : nullptr;
  curl_waitfd stop_wait{stop ? stop->wake_fd() : -1, CURL_WAIT_POLLIN, 0};
  const unsigned extra_fds = stop_wait.fd >= 0 ? 1 : 0;
  while (!done) {
    if (stop && stop->is_stopped()) {
      result.end = HopResult::End::kStopped;
      break;
    }
    int running = 0;
    if (curl_multi_perform(multi, &running) != CURLM_OK) {
      code = CURLE_FAILED_INIT;
      break;
    }
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
      if (message->msg == CURLMSG_DONE && message->easy_handle == h) {
        done = true;
        code = message->data.result;
      }
    }
    if (done) break;
    // The deadline is checked after the transfer's own news, so a head and a deadline that are
    // ready together count as a head. An event stream has no limit once its head is in.
    std::optional<Clock::time_point> limit = result.event_stream ? std::nullopt : deadline;
    if (limit && Clock::now() >= *limit) {
      result.end = HopResult::End::kDeadline;
      break;
    }
    int wait = static_cast<int>(std::min<long>(remaining_ms(limit), 1000));
    curl_multi_poll(multi, extra_fds ? &stop_wait : nullptr, extra_fds, wait, nullptr);
  }
  curl_easy_getinfo(h, CURLINFO_HTTP_VERSION, &result.http_version);
  curl_multi_remove_handle(multi, h);

  result.curl_code = code;
  if (result.end == HopResult::End::kDeadline || result.end == HopResult::End::kStopped) return result;
  if (state.callback_failed) {
    result.end = HopResult::End::kFailed;
  } else if (code == CURLE_OK || (code == CURLE_WRITE_ERROR && state.ended_at_head)) {
    result.end = HopResult::End::kDone;
  } else if (code == CURLE_WRITE_ERROR &&
             (result.end == HopResult::End::kRedirect || result.end == HopResult::End::kCut)) {
    // Our own end of the hop: already recorded by the callback.
  } else {
    result.end = HopResult::End::kFailed;
  }
  return result;
}

}  // namespace quelvar::http
