// The writer's two heavy paths on a 20 MiB body: the IPC reply text of an HttpResponse against
// nlohmann's dump() of the same value, and Base64 encoding against OpenSSL's EVP_EncodeBlock.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <random>
#include <string>

#include "http_exec/record_writers.h"
#include "support/base64.h"

namespace {

using quelvar::http::HttpResponse;

constexpr std::size_t kBodyBytes = 20 * 1024 * 1024;

const std::string& body() {
  static const std::string bytes = [] {
    std::string out(kBodyBytes, '\0');
    std::mt19937_64 random(1);
    for (std::size_t i = 0; i + 8 <= out.size(); i += 8) {
      const auto word = random();
      for (int k = 0; k < 8; ++k) out[i + k] = static_cast<char>(word >> (8 * k));
    }
    return out;
  }();
  return bytes;
}

const HttpResponse& response() {
  static const HttpResponse value = [] {
    HttpResponse r;
    r.status_code = 200;
    r.status = "200 OK";
    r.headers = {{"content-type", "application/octet-stream"}, {"content-length", std::to_string(kBodyBytes)},
                 {"date", "Thu, 31 Dec 2026 01:00:00 GMT"}, {"server", "bench"}};
    r.body_base64 = quelvar::support::encode_base64(body());
    r.duration_ms = 1503;
    r.timings = {12.3, 1491.4, 1503.7, "HTTP/1.1", true};
    return r;
  }();
  return value;
}

// Both sides build the value the same way from a fresh copy (made outside the timing), so the
// ratio compares the two serializers.
// Each case runs once untimed first: the allocator keeps a freed large block mapped after that,
// so a short run does not charge the first case alone with faulting fresh pages in.
void write_http_response_ours(benchmark::State& state) {
  benchmark::DoNotOptimize(quelvar::http::to_ipc_text(response()).data());
  for (auto _ : state) {
    state.PauseTiming();
    HttpResponse copy = response();
    state.ResumeTiming();
    std::string text = quelvar::http::to_ipc_text(std::move(copy));
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * response().body_base64.size()));
}

void write_http_response_baseline(benchmark::State& state) {
  benchmark::DoNotOptimize(quelvar::http::to_ipc_value(response()).dump().data());
  for (auto _ : state) {
    state.PauseTiming();
    HttpResponse copy = response();
    state.ResumeTiming();
    std::string text = quelvar::http::to_ipc_value(std::move(copy)).dump();
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * response().body_base64.size()));
}

void base64_encode_ours(benchmark::State& state) {
  const std::string& bytes = body();
  benchmark::DoNotOptimize(quelvar::support::encode_base64(bytes).data());
  for (auto _ : state) {
    std::string text = quelvar::support::encode_base64(bytes);
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBodyBytes));
}

std::string openssl_base64(const std::string& bytes) {
  // The same allocation as ours; EVP_EncodeBlock also writes a closing NUL.
  std::string text((bytes.size() + 2) / 3 * 4 + 1, '\0');
  const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                                      reinterpret_cast<const unsigned char*>(bytes.data()),
                                      static_cast<int>(bytes.size()));
  text.resize(static_cast<std::size_t>(written));
  return text;
}

void base64_encode_baseline(benchmark::State& state) {
  const std::string& bytes = body();
  benchmark::DoNotOptimize(openssl_base64(bytes).data());
  for (auto _ : state) {
    std::string text = openssl_base64(bytes);
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBodyBytes));
}

}  // namespace

BENCHMARK(write_http_response_ours)->Name("write_http_response/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(write_http_response_baseline)->Name("write_http_response/baseline")->Unit(benchmark::kMillisecond);
BENCHMARK(base64_encode_ours)->Name("base64_encode/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(base64_encode_baseline)->Name("base64_encode/baseline")->Unit(benchmark::kMillisecond);
