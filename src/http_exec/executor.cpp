// The call: checks in their order (first failure wins), the header layer, our own redirects over
// the transport's hops, and the filling of the response.
#include "http_exec/executor.h"

#include <future>
#include <memory>
#include <system_error>
#include <optional>
#include <utility>

#include "http_exec/crypto_provider.h"
#include "http_exec/errors.h"
#include "http_exec/request_checks.h"
#include "http_exec/response_head.h"
#include "http_exec/transport.h"
#include "support/base64.h"
#include "support/text.h"
#include "support/url.h"
#include "support/utf8.h"

namespace quelvar::http {
namespace {

// Runs one HTTP request from its checks to its answer, following redirects itself instead of
// leaving them to the transport. execute_with lets prepare turn the request into a PreparedCall,
// then a Call sends it hop by hop; hop_ended either finishes with an outcome or lets follow
// rewrite the PreparedCall and sends the next hop. Start time and deadline are set once and shared
// by the hops, so redirects use up the same time limit. finish hands over the outcome at most
// once.
constexpr std::uint64_t kDefaultLimitMs = 30'000;
// Counts followed redirects, not hops: ten redirects make eleven hops.
constexpr int kMaxRedirects = 10;

// What the next hop will send. follow changes method, url, headers and body in place between hops;
// the limit and the two flags hold for the whole call.
struct PreparedCall {
  std::string method;
  support::Url url;
  std::vector<HttpHeader> headers;
  std::string body;
  std::uint64_t limit_ms = kDefaultLimitMs;
  bool follow_redirects = true;
  bool skip_tls_verification = false;
};

support::Failure fail(std::string message) { return support::Failure{std::move(message)}; }

// The URL as libcurl gets it and as messages show it: without user name and password.
std::string wire_url(support::Url url) {
  url.username.clear();
  url.password.clear();
  return support::serialize_url(url);
}

support::Result<PreparedCall> prepare(const HttpRequest& request) {
  PreparedCall call;
  auto method = normalise_method(request.method);
  if (!method) return fail(unsupported_method_message(request.method));
  call.method = std::move(*method);

  auto parsed = support::parse_url(support::trim_white_space(request.url));
  if (!parsed.url) return fail("Invalid URL: " + std::string(support::url_error_text(parsed.error)));
  call.url = std::move(*parsed.url);
  // Checked after parsing, so an ftp URL that parses is answered with "Only http and https URLs
  // can be sent, not ftp:".
  if (call.url.scheme != "http" && call.url.scheme != "https") {
    return fail("Only http and https URLs can be sent, not " + call.url.scheme + ":");
  }

  call.limit_ms = request.timeout_ms == 0 ? kDefaultLimitMs : request.timeout_ms;

  auto body = support::decode_base64(request.body_base64);
  if (!body) return fail("The request body is not valid base64");
  call.body = std::move(*body);

  std::string credentials;
  // Either part alone is enough: a user name bob without a password gives "bob:". Decoding comes
  // before joining, so an escaped character in the URL reaches the header layer as the character
  // itself.
  if (!call.url.username.empty() || !call.url.password.empty()) {
    credentials = support::percent_decode(call.url.username) + ":" + support::percent_decode(call.url.password);
  }
  auto headers = outgoing_headers(request.headers, credentials, call.body.size());
  if (!headers) return fail(describe_error({FailureKind::kBuilder, {}}));
  call.headers = std::move(*headers);
  // From here on the URL carries no credentials, which keeps them out of the referer that follow
  // builds from it.
  call.url.username.clear();
  call.url.password.clear();
  call.follow_redirects = !request.disable_redirects;
  call.skip_tls_verification = request.skip_tls_verification;
  return call;
}

// start + limit, or none when that instant cannot be represented on the clock.
std::optional<Clock::time_point> deadline_after(Clock::time_point start, std::uint64_t limit_ms) {
  // The room left on the clock is compared with the limit before anything is added, because the
  // addition could overflow. A limit of the largest 64-bit value therefore gives no deadline, and
  // one that passes also fits the signed cast below.
  auto room = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::time_point::max() - start);
  if (room.count() < 0 || limit_ms >= static_cast<std::uint64_t>(room.count())) return std::nullopt;
  return start + std::chrono::milliseconds(static_cast<std::int64_t>(limit_ms));
}

std::uint16_t effective_port(const support::Url& url) {
  if (url.port) return *url.port;
  return support::default_port(url.scheme).value_or(0);
}

// Applies one followed redirect to the call's method, body and headers. Answers false when the
// Location cannot be followed.
bool follow(PreparedCall& call, std::uint16_t status, std::string_view location) {
  // The checks that can fail come before the first change to the call, so a false answer leaves it
  // as it was.
  if (!support::is_valid_utf8(location)) return false;
  auto next = support::parse_url(location, call.url);
  if (!next.url || (next.url->scheme != "http" && next.url->scheme != "https")) return false;
  support::Url target = std::move(*next.url);

  // A POST answered with 302 becomes a GET without a body, while a PUT answered with 302 keeps its
  // method and body. A 303 turns everything except HEAD into GET; 307 and 308 change nothing here.
  bool to_get = ((status == 301 || status == 302) && call.method == "POST") ||
                (status == 303 && call.method != "HEAD");
  if (to_get) {
    call.method = "GET";
    call.body.clear();
    // A length without its body would make the server wait for bytes that never come.
    remove_headers(call.headers,
                   {"content-length", "content-type", "content-encoding", "transfer-encoding"});
  }
  if (support::serialize_host(target.host) != support::serialize_host(call.url.host) ||
      effective_port(target) != effective_port(call.url)) {
    remove_headers(call.headers,
                   {"authorization", "cookie", "cookie2", "proxy-authorization", "www-authenticate"});
  }
  if (!(call.url.scheme == "https" && target.scheme == "http")) {
    remove_headers(call.headers, {"referer"});
    support::Url previous = call.url;  // user name and password are already gone
    call.headers.push_back({"referer", support::serialize_url(previous, true)});
  }
  target.username.clear();
  target.password.clear();
  // Must come last: the comparisons and the referer above still need the URL of the hop that just
  // ended.
  call.url = std::move(target);
  return true;
}

HttpResponse fill_response(HopResult hop, Clock::time_point start, Clock::time_point end) {
  HttpResponse response;
  response.status_code = hop.head.status_code();
  response.status = status_text(response.status_code);
  response.headers = hop.head.grouped_headers();
  response.body_base64 = support::encode_base64(hop.body);
  response.truncated = hop.truncated;
  auto total = end - start;
  // Measured from the start of the call, not of this hop, so earlier redirects count as waiting.
  // With the last head in at 120 ms and the end at 200 ms, wait is 120, download 80 and total 200.
  auto wait = hop.head_end - start;
  response.duration_ms = whole_ms(total);
  response.timings.wait_ms = ms(wait);
  response.timings.download_ms = ms(total - wait);
  response.timings.total_ms = ms(total);
  response.timings.protocol = std::string(protocol_label(hop.http_version));
  response.timings.coarse = true;
  return response;
}

// One call from its first hop to its outcome. Each hop runs on the transport's loop and the next
// step is taken there when the hop ends, so a call holds no thread while it waits.
class Call : public std::enable_shared_from_this<Call> {
 public:
  Call(std::optional<StreamControl> control, std::function<void(HttpOutcome)> done)
      : control_(std::move(control)), done_(std::move(done)) {}

  void start(PreparedCall prepared) {
    call_ = std::move(prepared);
    start_ = Clock::now();
    deadline_ = deadline_after(start_, call_.limit_ms);
    send_hop();
  }

  // The control (sink and stop receiver) goes first: whoever learns the outcome finds the call
  // no longer stoppable.
  void finish(HttpOutcome outcome) {
    // done_ is emptied before it is called. If the callback throws inside hop_ended, the catch in
    // send_hop calls finish again, and this line keeps that from answering twice.
    if (!done_) return;  // answered already
    control_.reset();
    auto done = std::move(done_);
    done_ = nullptr;
    done(std::move(outcome));
  }

 private:
  void send_hop() {
    HopRequest hop;
    hop.url = wire_url(call_.url);
    hop.method = call_.method;
    hop.header_lines = curl_header_lines(call_.headers);
    // The hop only points at the body and at the control, so neither may change until it has
    // ended. The callback's shared pointer keeps this Call, and with it both of them, alive while
    // the callback is held.
    hop.body = &call_.body;
    hop.skip_tls_verification = call_.skip_tls_verification;
    hop.follow_redirects = call_.follow_redirects;
    hop.control = control_ ? &*control_ : nullptr;
    hop.start = start_;
    // Kept for messages: after a redirect that cannot be followed, the sentence names the URL that
    // sent the redirect, not its target.
    hop_url_ = hop.url;
    transport_.start_hop(hop, deadline_, [self = shared_from_this()](HopResult result) {
      try {
        self->hop_ended(std::move(result));
      } catch (...) {
        self->finish(fail("Could not create the HTTP client: out of resources"));
      }
    });
  }

  void hop_ended(HopResult result) {
    Clock::time_point end = Clock::now();
    switch (result.end) {
      case HopResult::End::kDeadline:
        return finish(fail(describe_error({FailureKind::kTimedOut, hop_url_})));
      case HopResult::End::kStopped: {
        // Only an event stream whose head is in ends normally; any other stop cancels the call.
        if (!result.event_stream || !result.head.complete()) return finish(fail("The request was cancelled"));
        HttpResponse response = fill_response(std::move(result), start_, end);
        response.stream_stopped = true;
        return finish(std::move(response));
      }
      case HopResult::End::kNoClient:
        return finish(fail("Could not create the HTTP client: libcurl could not be set up"));
      case HopResult::End::kFailed:
        return finish(fail(describe_error(
            {classify_curl_code(result.curl_code, result.connection_up, result.head.complete()),
             hop_url_})));
      case HopResult::End::kRedirect: {
        // The limit is tested before follow runs, so an eleventh redirect fails without altering
        // the call.
        if (redirects_ == kMaxRedirects ||
            !follow(call_, result.head.status_code(), result.head.first("location").value_or(""))) {
          return finish(fail(describe_error({FailureKind::kRedirect, hop_url_})));
        }
        ++redirects_;
        return send_hop();
      }
      case HopResult::End::kDone:
      case HopResult::End::kCut: {
        // A transfer can end without an error and still lack a complete head; there is then no
        // status to report, and it counts as a failed send.
        if (!result.head.complete()) return finish(fail(describe_error({FailureKind::kSending, hop_url_})));
        // Read before result is moved into fill_response. Only event streams get an explicit false
        // here; other responses keep the field as fill_response left it.
        bool event_stream = result.event_stream;
        HttpResponse response = fill_response(std::move(result), start_, end);
        if (event_stream) response.stream_stopped = false;
        return finish(std::move(response));
      }
    }
  }

  std::optional<StreamControl> control_;
  std::function<void(HttpOutcome)> done_;
  PreparedCall call_;
  Transport transport_;
  Clock::time_point start_{};
  std::optional<Clock::time_point> deadline_;
  int redirects_ = 0;
  std::string hop_url_;
};

}  // namespace

void execute_with(HttpRequest request, std::optional<StreamControl> control,
                  std::function<void(HttpOutcome)> done) {
  std::shared_ptr<Call> call;
  try {
    // Created before the set-up and the checks, so that a failure in either has a Call to answer
    // through.
    call = std::make_shared<Call>(std::move(control), std::move(done));
    install_crypto_provider();
    auto prepared = prepare(request);
    if (!prepared) {
      // Answered on the loop like every other outcome, never inside this call.
      post_to_loop([call, failure = std::move(prepared).failure()]() mutable { call->finish(std::move(failure)); });
      return;
    }
    call->start(std::move(prepared).value());
  } catch (const std::system_error&) {
    if (call) call->finish(fail("Could not create the HTTP client: no thread could be started"));
  } catch (...) {
    if (call) call->finish(fail("Could not create the HTTP client: out of resources"));
  }
}

void execute_with(HttpRequest request, std::function<void(HttpOutcome)> done) {
  execute_with(std::move(request), std::nullopt, std::move(done));
}

HttpOutcome execute(HttpRequest request, std::optional<StreamControl> control) {
  auto promise = std::make_shared<std::promise<HttpOutcome>>();
  auto future = promise->get_future();
  execute_with(std::move(request), std::move(control), [promise](HttpOutcome outcome) { promise->set_value(std::move(outcome)); });
  // Blocks the calling thread until the outcome is set. Hops end on the transport's loop, so
  // waiting here on the loop thread would never finish.
  return future.get();
}

}  // namespace quelvar::http
