// The executor's overhead against raw libcurl: interleaved rounds of (a) one execute_http call
// through the command table's dispatch, argument text in and reply text out, and (b) a bare libcurl easy transfer with a fresh handle and
// connection, against one loopback server, for a 2-byte and a 1 MiB body.
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <map>
#include <string>
#include <vector>

#include "app/commands.h"
#include "http_server.h"
#include "http_exec/crypto_provider.h"
#include "shell/ipc/invocation.h"

namespace {

using Clock = std::chrono::steady_clock;

quelvar::bench::HttpServer& server() { return quelvar::bench::HttpServer::shared(); }

std::size_t keep(char* data, std::size_t size, std::size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

// (b): what a bare client does for the same request.
void raw_libcurl(const std::string& url) {
  std::string body;
  CURL* easy = curl_easy_init();
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_PROXY, "");
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &keep);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
  curl_easy_perform(easy);
  curl_easy_cleanup(easy);
  benchmark::DoNotOptimize(body.data());
}

// (a): the command's road through the program's own dispatch, argument text in, reply text out.
void ours(const std::string& arguments) {
  std::promise<quelvar::shell::Reply> replied;
  auto reply = replied.get_future();
  quelvar::shell::Invocation call{"execute_http", nlohmann::json::parse(arguments),
                                  quelvar::shell::Resolver([&replied](quelvar::shell::Reply r) {
                                    replied.set_value(std::move(r));
                                  }),
                                  nullptr};
  quelvar::shell::deliver_call(&quelvar::app::handle, std::move(call));
  std::string text = reply.get().text;
  benchmark::DoNotOptimize(text.data());
}

struct Figures {
  double ours_median = 0, ours_p90 = 0, baseline_median = 0, baseline_p90 = 0;
};

double percentile(std::vector<double>& values, double p) {
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1))];
}

// Runs the interleaved rounds once per body size; both sides of a pair read the same figures.
const Figures& figures(const std::string& path) {
  static std::map<std::string, Figures> done;
  if (auto found = done.find(path); found != done.end()) return found->second;
  quelvar::http::install_crypto_provider();
  unsetenv("http_proxy");  // the same road for both sides
  int rounds = 2000;
  if (const char* text = std::getenv("QUELVAR_BENCH_HTTP_ROUNDS")) rounds = std::max(1, std::atoi(text));
  std::string url = "http://127.0.0.1:" + std::to_string(server().port()) + path;
  const std::string arguments = R"({"request":{"method":"GET","url":")" + url + R"("}})";
  std::vector<double> a, b;
  for (int i = 0; i < rounds; ++i) {
    auto t0 = Clock::now();
    ours(arguments);
    auto t1 = Clock::now();
    raw_libcurl(url);
    auto t2 = Clock::now();
    a.push_back(std::chrono::duration<double>(t1 - t0).count());
    b.push_back(std::chrono::duration<double>(t2 - t1).count());
  }
  Figures f;
  f.ours_median = percentile(a, 0.5);
  f.ours_p90 = percentile(a, 0.9);
  f.baseline_median = percentile(b, 0.5);
  f.baseline_p90 = percentile(b, 0.9);
  std::printf("http_exec_overhead %s, %d rounds: execute_http median %.1f us p90 %.1f us; "
              "libcurl median %.1f us p90 %.1f us; ratio of medians %.2f\n",
              path.c_str(), rounds, f.ours_median * 1e6, f.ours_p90 * 1e6, f.baseline_median * 1e6,
              f.baseline_p90 * 1e6, f.ours_median / f.baseline_median);
  return done.emplace(path, f).first->second;
}

void report(benchmark::State& state, const std::string& path, bool our_side) {
  if (server().port() == 0) {
    state.SkipWithError("the benchmark server did not start");
    return;
  }
  const Figures& f = figures(path);
  for (auto _ : state) state.SetIterationTime(our_side ? f.ours_median : f.baseline_median);
  state.counters["p90_us"] = (our_side ? f.ours_p90 : f.baseline_p90) * 1e6;
}

void small_ours(benchmark::State& state) { report(state, "/small", true); }
void small_baseline(benchmark::State& state) { report(state, "/small", false); }
void large_ours(benchmark::State& state) { report(state, "/large", true); }
void large_baseline(benchmark::State& state) { report(state, "/large", false); }

}  // namespace

// The time of each is the median of the interleaved rounds, so main's ratio is the ratio of medians.
BENCHMARK(small_ours)->Name("http_exec_overhead_2B/ours")->UseManualTime()->Iterations(1);
BENCHMARK(small_baseline)->Name("http_exec_overhead_2B/baseline")->UseManualTime()->Iterations(1);
BENCHMARK(large_ours)->Name("http_exec_overhead_1MiB/ours")->UseManualTime()->Iterations(1);
BENCHMARK(large_baseline)->Name("http_exec_overhead_1MiB/baseline")->UseManualTime()->Iterations(1);
