// The command driver against curl: 200 execute_http lines, one after another, through one
// build/quelvar-invoke, and one curl process fetching the same URL 200 times, each request on a
// fresh connection. Each side's figure is its marginal cost of one request: (a run with 200
// requests less a run with none or one) divided by the requests added, in interleaved rounds.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "child.h"
#include "http_server.h"

namespace {

using quelvar::bench::Child;
using quelvar::bench::start;
using Clock = std::chrono::steady_clock;
constexpr int kRequests = 200;

std::string read_line(FILE* stream) {
  std::string line;
  for (int c = std::fgetc(stream); c != EOF && c != '\n'; c = std::fgetc(stream)) line += static_cast<char>(c);
  return line;
}

// One driver run: an event stream as its command, `requests` execute_http lines answered one
// by one while it is open, then cancel_http of the stream, which ends the driver. Seconds, or a
// negative figure when an answer was not the expected one.
double driver_run(const std::string& config_home, int requests) {
  auto& server = quelvar::bench::HttpServer::shared();
  const std::string stream = R"({"request":{"method":"GET","url":")" + server.url("/events") +
                             R"("},"callId":"bench-stream","onChunk":"channel"})";
  const std::string line = R"(execute_http {"request":{"method":"GET","url":")" + server.url("/small") + "\"}}\n";
  auto t0 = Clock::now();
  Child driver = start({QUELVAR_INVOKE, "execute_http_stream", stream}, true, true,
                       {"XDG_CONFIG_HOME=" + config_home, "no_proxy=*"});
  if (driver.pid < 0 || !driver.in || !driver.out) return -1;
  bool ok = read_line(driver.out).starts_with("{\"bodyBase64\"");  // the stream's first event: it runs
  for (int i = 0; ok && i < requests; ++i) {
    std::fputs(line.c_str(), driver.in);
    std::fflush(driver.in);
    ok = read_line(driver.out).starts_with("{\"command\":\"execute_http\",\"result\":{\"statusCode\":200");
  }
  std::fputs("cancel_http {\"callId\":\"bench-stream\"}\n", driver.in);
  std::fclose(driver.in);
  while (!read_line(driver.out).empty() || !std::feof(driver.out)) {
  }
  std::fclose(driver.out);
  int status = 0;
  waitpid(driver.pid, &status, 0);
  const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  return ok && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

// One curl process fetching the URL `requests` times, closing each connection after its answer.
double curl_run(int requests) {
  std::vector<std::string> args{"curl", "-s", "--noproxy", "*", "-H", "Connection: close"};
  const std::string url = quelvar::bench::HttpServer::shared().url("/small");
  for (int i = 0; i < requests; ++i) args.push_back(url);
  auto t0 = Clock::now();
  Child curl = start(args, false, false);
  if (curl.pid < 0) return -1;
  int status = 0;
  waitpid(curl.pid, &status, 0);
  const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

struct Figures {
  double ours = 0;      // seconds per request, marginal
  double baseline = 0;
  bool ok = false;
};

const Figures& figures() {
  static const Figures f = [] {
    Figures out;
    if (quelvar::bench::HttpServer::shared().port() == 0) return out;
    int rounds = 5;
    if (const char* text = std::getenv("QUELVAR_BENCH_INVOKE_ROUNDS")) rounds = std::max(1, std::atoi(text));
    char scratch[] = "/tmp/quelvar-bench-invoke-XXXXXX";
    if (!mkdtemp(scratch)) return out;
    std::vector<double> ours, baseline;
    out.ok = true;
    for (int round = 0; round < rounds && out.ok; ++round) {
      const double none = driver_run(scratch, 0), many = driver_run(scratch, kRequests);
      const double one_curl = curl_run(1), many_curl = curl_run(kRequests);
      out.ok = none > 0 && many > 0 && one_curl > 0 && many_curl > 0;
      ours.push_back((many - none) / kRequests);
      baseline.push_back((many_curl - one_curl) / (kRequests - 1));
    }
    std::filesystem::remove_all(scratch);
    if (!out.ok) return out;
    out.ours = median(ours);
    out.baseline = median(baseline);
    std::printf("invoke_200: %d execute_http lines through one quelvar-invoke, %.3f ms per request; "
                "one curl process, %d URLs, %.3f ms per request (medians of %d rounds); ratio %.2f\n",
                kRequests, out.ours * 1e3, kRequests, out.baseline * 1e3, rounds, out.ours / out.baseline);
    return out;
  }();
  return f;
}

void report(benchmark::State& state, bool our_side) {
  const Figures& f = figures();
  if (!f.ok) {
    state.SkipWithError("the driver, curl or the benchmark server failed");
    return;
  }
  for (auto _ : state) state.SetIterationTime(our_side ? f.ours : f.baseline);
}

void invoke_ours(benchmark::State& state) { report(state, true); }
void invoke_baseline(benchmark::State& state) { report(state, false); }

}  // namespace

// The time of each is the median marginal cost of one request, so main's ratio compares those.
BENCHMARK(invoke_ours)->Name("invoke_200/ours")->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(invoke_baseline)->Name("invoke_200/baseline")->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);
