// Body-form reading of a large HttpRequest (60 headers, 1 MiB of bodyBase64) against
// nlohmann::json::parse of the same bytes.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <string>

#include "http_exec/record_readers.h"

namespace {

// Builds the request text once, outside the timed loops, and both benchmarks read these same
// bytes. One side goes through the record reader and the other builds a general JSON value.
const std::string& large_request() {
  static const std::string text = [] {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string body(1 << 20, 'A');
    // 7 and 64 share no factor, so each block of 64 characters holds the whole alphabet once, and
    // i / 64 shifts the next block by one: index 0 gives 'A', 1 gives 'H', 64 gives 'B'. The
    // length is a multiple of 4, so no padding is needed.
    for (std::size_t i = 0; i < body.size(); ++i) body[i] = kAlphabet[(i * 7 + i / 64) % 64];
    std::string out = R"({"method":"POST","url":"https://api.example.test/v1/upload?part=1","headers":[)";
    for (int i = 0; i < 60; ++i) {
      if (i) out += ',';
      out += R"({"name":"X-Header-)" + std::to_string(i) + R"(","value":"value )" + std::to_string(i) +
             R"( with some text, \"quoted\" and caf\u00e9"})";
    }
    out += R"(],"bodyBase64":")" + body + R"(","timeoutMs":30000,"disableRedirects":false,)"
           R"("skipTlsVerification":false})";
    return out;
  }();
  return text;
}

void read_http_request_ours(benchmark::State& state) {
  const std::string& bytes = large_request();
  for (auto _ : state) {
    auto request = quelvar::http::read_http_request_body(bytes);
    // A refused text marks the run as failed, which keeps it out of main's ratios.
    if (!request) state.SkipWithError(request.message().c_str());
    benchmark::DoNotOptimize(request);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void read_http_request_baseline(benchmark::State& state) {
  const std::string& bytes = large_request();
  for (auto _ : state) {
    auto value = nlohmann::json::parse(bytes);
    benchmark::DoNotOptimize(value);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

}  // namespace

BENCHMARK(read_http_request_ours)->Name("read_http_request/ours");
BENCHMARK(read_http_request_baseline)->Name("read_http_request/baseline");
