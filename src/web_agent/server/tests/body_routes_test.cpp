// The body routes' reader through curl: the token before the size before the record, the exact
// limit, bodies with and without "Expect: 100-continue", chunked bodies and reader messages.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "web_agent/server/tests/server_fixture.h"

namespace quelvar::web_agent::server::testing {
namespace {

// The tests compare whole reply bodies with these strings, so wording, spacing and key order must
// all match what the server writes.
const std::string kNotPaired =
    R"({"error":{"code":"not_paired","message":"This site is not allowed in Quelvar Desktop yet, or it was removed in Settings | Web app."}})";
const std::string kTooLarge =
    R"({"error":{"code":"too_large","message":"The request is larger than the 50 MB the agent accepts."}})";
// Counts bytes of the raw request body (70 * 1024 * 1024), padding included. It is a different
// figure from the one in the message above, so a size test has to use this constant.
constexpr std::size_t kLimit = 73'400'320;

// Answers at once with a response that shows what it was given.
Executors answering_executors() {
  // Only the HTTP executor is set. It calls done before it returns, so no network or thread is
  // involved, and one fixed URL gives a failure to exercise the 502 path.
  Executors executors;
  executors.http = [](http::HttpRequest request,
                      std::function<void(support::Result<http::HttpResponse>)> done) {
    if (request.url == "http://fail.invalid/") {
      done(support::Failure{"Could not connect: refused"});
      return;
    }
    http::HttpResponse response;
    response.status_code = 200;
    response.status = "200 OK";
    // Method and URL come back as headers, which lets a test see from the reply what the reader
    // passed on. Timings other than the protocol keep their defaults.
    response.headers = {{"x-method", request.method}, {"x-url", request.url}};
    response.body_base64 = request.body_base64;
    response.duration_ms = 7;
    response.timings.protocol = "HTTP/1.1";
    done(std::move(response));
  };
  return executors;
}

// Each test gets its own agent, already paired, and sends bodies from files in its own directory.
// Members are destroyed in reverse order, so the agent goes before the directory.
class BodyRoutes : public ::testing::Test {
 protected:
  // The agent must exist before it can pair, so the token is assigned in the constructor body and
  // not in the initializer list.
  BodyRoutes() : served_({}, answering_executors()) { token_ = served_.pair(); }

  std::filesystem::path file(const std::string& content) {
    // The counter gives each body its own name, so a test can hold several files at once, as the
    // limit test does with two.
    auto path = dir_.path() / ("body-" + std::to_string(files_++));
    // Binary mode keeps "\r\n" as written. The temporary stream closes at the end of this
    // statement, so the file is complete before curl opens it.
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  CurlReply post(const std::string& path, const std::filesystem::path& body,
                 std::vector<std::string> more = {}, bool paired = true) {
    // With --data-binary curl sends the file unchanged, whereas plain --data would strip line
    // breaks. A file also avoids the length limit of a command line.
    std::vector<std::string> args{"--data-binary", "@" + body.string()};
    // With paired false no Authorization header is added, and a caller can pass its own through
    // more.
    if (paired) {
      args.push_back("-H");
      args.push_back("Authorization: Bearer " + token_);
    }
    args.insert(args.end(), more.begin(), more.end());
    return request(served_.port(), "POST", path, kExtra, args);
  }

  TempDir dir_;
  int files_ = 0;
  ServedAgent served_;
  std::string token_;
};

const std::string kRequest = R"({"method":"GET","url":"http://127.0.0.1:1/"})";

// Blanks after a JSON value are legal, so the body reaches any size and still parses as kRequest.
// The size must not be below that of kRequest, or resize would cut the record.
std::string padded(std::size_t size) {
  std::string body = kRequest;
  body.resize(size, ' ');
  return body;
}

TEST_F(BodyRoutes, AnUnpairedSiteGetsNotPairedBeforeAnyOfItsLargeBodyIsRead) {
  // The body is over kLimit and is not JSON, so a 401 shows that the token check comes before both
  // the size check and the parser.
  auto big = file(std::string(80'000'000, 'x'));
  // curl adds "Expect: 100-continue" to large bodies by itself, and "Expect:" without a value
  // removes it, so both ways of sending are covered.
  for (std::vector<std::string> expect : {std::vector<std::string>{}, {"-H", "Expect:"}}) {
    auto reply = post("/v1/execute", big, expect, /*paired=*/false);
    EXPECT_EQ(reply.status, 401) << reply.raw.substr(0, 400);
    EXPECT_EQ(reply.body, kNotPaired);
    EXPECT_EQ(reply.header("Access-Control-Allow-Origin"), kExtra);
  }
  // A wrong token is the same as none.
  auto wrong = post("/v1/grpc/inspect", file("{}"), {"-H", "Authorization: Bearer abc"}, false);
  EXPECT_EQ(wrong.status, 401);
  EXPECT_EQ(wrong.body, kNotPaired);
}

TEST_F(BodyRoutes, TheLimitIsExactlyOnItsByteCount) {
  // The two files differ by one blank: 73,400,320 bytes must pass and 73,400,321 must not.
  auto at_limit = file(padded(kLimit));
  auto over = file(padded(kLimit + 1));
  for (std::vector<std::string> expect : {std::vector<std::string>{}, {"-H", "Expect:"}}) {
    auto fits = post("/v1/execute", at_limit, expect);
    EXPECT_EQ(fits.status, 200) << fits.raw.substr(0, 400);
    EXPECT_EQ(fits.header("Content-Type"), "application/json");
    auto refused = post("/v1/execute", over, expect);
    EXPECT_EQ(refused.status, 413) << refused.raw.substr(0, 400);
    EXPECT_EQ(refused.body, kTooLarge);
  }
  // A chunked body announces no length; the limit still holds while it is read.
  auto chunked = post("/v1/execute", over, {"-H", "Transfer-Encoding: chunked"});
  EXPECT_EQ(chunked.status, 413) << chunked.raw.substr(0, 400);
  EXPECT_EQ(chunked.body, kTooLarge);
  // Chunk sizes and separators add bytes on the wire, yet this body passes, so only the decoded
  // content counts towards the limit.
  auto chunked_fits = post("/v1/execute", at_limit, {"-H", "Transfer-Encoding: chunked"});
  EXPECT_EQ(chunked_fits.status, 200) << chunked_fits.raw.substr(0, 400);
}

TEST_F(BodyRoutes, TheResponseIsWrittenWithKeysInByteOrder) {
  auto reply =
      post("/v1/execute?x=1", file(R"({"method":"POST","url":"http://h/","bodyBase64":"aGk="})"));
  EXPECT_EQ(reply.status, 200) << reply.raw;
  // The text is compared unparsed because parsing would hide the key order. Headers are an array
  // and keep the executor's order.
  EXPECT_EQ(
      reply.body,
      R"({"bodyBase64":"aGk=","durationMs":7,"headers":[{"name":"x-method","value":"POST"},)"
      R"({"name":"x-url","value":"http://h/"}],"status":"200 OK","statusCode":200,)"
      R"("timings":{"coarse":true,"downloadMs":0.0,"protocol":"HTTP/1.1","totalMs":0.0,"waitMs":0.0},"truncated":false})");
}

TEST_F(BodyRoutes, TheRecordIsReadStrictlyWithTheReadersMessages) {
  struct Case {
    std::string body;
    int status;
    std::string message_start;  // of the error message; empty for a 200
  };
  const std::vector<Case> cases{
      {kRequest + "\r\n", 200, ""},
      {kRequest + " \t\n\r", 200, ""},
      {kRequest + "x", 400, "Invalid request: trailing characters at line 1 column "},
      {kRequest + "\r\nx", 400, "Invalid request: trailing characters at line 2 column "},
      {R"({"method":"GET","url":"a","url":"b"})", 400,
       "Invalid request: duplicate field `url` at line 1 column "},
      {R"({"url":"http://h/"})", 400, "Invalid request: missing field `method` at line 1 column "},
      {R"({"method":"GET"})", 400, "Invalid request: missing field `url` at line 1 column "},
      {"", 400, "Invalid request: "},
      {"not json", 400, "Invalid request: "},
      {R"({"method":"GET","url":"http://fail.invalid/"})", 502, "Could not connect: refused"},
  };
  for (const auto& c : cases) {
    auto reply = post("/v1/execute", file(c.body));
    EXPECT_EQ(reply.status, c.status) << c.body << "\n" << reply.raw;
    if (c.status == 200) continue;
    auto body = nlohmann::json::parse(reply.body);
    // The status decides the code: 400 comes from the reader, and the one 502 case carries the
    // executor's own message without the "Invalid request: " prefix.
    std::string code = c.status == 400 ? "bad_request" : "request_failed";
    EXPECT_EQ(body.at("error").at("code"), code) << c.body;
    EXPECT_TRUE(body.at("error").at("message").get<std::string>().starts_with(c.message_start))
        << c.body << "\n"
        << reply.body;
    EXPECT_EQ(reply.header("Access-Control-Allow-Origin"), kExtra);
  }
  // The gRPC records take every key as optional; their own types still count.
  auto grpc = post("/v1/grpc/execute", file(R"({"timeoutMs":"soon"})"));
  // The fixture sets no gRPC executor, so this 400 has to come from reading the record, before any
  // call is tried.
  EXPECT_EQ(grpc.status, 400) << grpc.raw;
  EXPECT_TRUE(grpc.body.find("Invalid request: ") != std::string::npos) << grpc.body;
}

}  // namespace
}  // namespace quelvar::web_agent::server::testing
