// The local model client's pure parts as tables: base-URL checks and request URLs, the format
// candidates, the refusal test, status texts and the failure sentences.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include "local_model/local_model.h"
#include "support/json_write.h"

namespace quelvar::local_model {
namespace {

TEST(LocalBaseUrl, LocalBasesGiveTheirRequestUrls) {
  struct Case {
    std::string base;
    std::string models;
  };
  for (const Case& c : std::vector<Case>{
           {"http://localhost:11434/v1///", "http://localhost:11434/v1/models"},
           {"http://127.0.0.1:1234", "http://127.0.0.1:1234/models"},
           {"  http://127.0.0.1:1234/  ", "http://127.0.0.1:1234/models"},
           {"\u00a0http://127.0.0.1:1234/v1\u2003", "http://127.0.0.1:1234/v1/models"},
           {"HTTP://LOCALHOST:11434/v1", "http://localhost:11434/v1/models"},
           {"http://127.1.2.3/v1", "http://127.1.2.3/v1/models"},
           {"http://[::1]:8080/v1", "http://[::1]:8080/v1/models"},
           {"https://localhost/v1?x=1", "https://localhost/v1?x=1/models"},
           {"http://0x7f000001:80/v1", "http://127.0.0.1/v1/models"},
       }) {
    auto base = local_base_url(c.base);
    ASSERT_TRUE(base) << c.base << ": " << base.message();
    EXPECT_EQ(request_url(*base, "models"), c.models) << c.base;
  }
}

TEST(LocalBaseUrl, RefusalsGiveTheirSentences) {
  const std::string not_local = "Local models must run on this computer (localhost or 127.0.0.1).";
  const std::string scheme = "The local model URL must start with http:// or https://";
  struct Case {
    std::string base;
    std::string message;
  };
  for (const Case& c : std::vector<Case>{
           {"http://192.168.1.5:11434/v1", not_local},
           {"http://localhost.localdomain/v1", not_local},
           {"http://[::2]/v1", not_local},
           {"http://128.0.0.1/v1", not_local},
           {"ftp://localhost/v1", scheme},
           {"localhost:11434", scheme},
           {"file:///tmp", scheme},
           {"127.0.0.1:11434", "Invalid local model URL: relative URL without a base"},
           {"", "Invalid local model URL: relative URL without a base"},
           {"http://", "Invalid local model URL: empty host"},
           {"http://localhost:99999/v1", "Invalid local model URL: invalid port number"},
           {"http://[::1/v1", "Invalid local model URL: invalid IPv6 address"},
       }) {
    auto base = local_base_url(c.base);
    ASSERT_FALSE(base) << c.base;
    EXPECT_EQ(base.message(), c.message) << c.base;
  }
}

TEST(ResponseFormats, CandidatesInOrder) {
  const std::string object = R"({"type":"json_object"})";
  struct Case {
    bool json;
    std::string schema;
    std::vector<std::string> formats;  // "null" for no response_format
  };
  for (const Case& c : std::vector<Case>{
           {false, R"({"type":"object"})", {"null"}},
           {true, "", {object, "null"}},
           {true, "not json", {object, "null"}},
           {true, "[1]", {object, "null"}},
           {true, R"( {"b":1,"a":{"type":"object"}} )",
            {object, R"({"type":"json_schema","json_schema":{"name":"answer","schema":{"b":1,"a":{"type":"object"}}}})",
             "null"}},
       }) {
    std::vector<std::string> texts;
    for (const auto& format : response_formats(c.json, c.schema)) texts.push_back(support::write_json(format));
    EXPECT_EQ(texts, c.formats) << c.json << " " << c.schema;
  }
}

TEST(RefusedResponseFormat, NeedsTheBlankBeforeTheStatusAndAFormatWord) {
  struct Case {
    std::string text;
    bool refused;
  };
  for (const Case& c : std::vector<Case>{
           {"The local model answered 400 Bad Request: response_format json_object is not supported", true},
           {"The local model answered 422 Unprocessable Entity: bad JSON_SCHEMA", true},
           {"The local model answered 400 Bad Request: Response_Format unknown", true},
           {"The local model answered 400 Bad Request: model not found", false},
           {"The local model answered 500 Internal Server Error: json_object", false},
           {"The local model answered400 Bad Request: json_object", false},
           {"code 4000 json_object", true},
           {"response_format 400", true},
           {"", false},
       }) {
    EXPECT_EQ(refused_response_format(c.text), c.refused) << c.text;
  }
}

TEST(StatusText, PhraseOrUnknown) {
  EXPECT_EQ(status_text(200), "200 OK");
  EXPECT_EQ(status_text(404), "404 Not Found");
  EXPECT_EQ(status_text(500), "500 Internal Server Error");
  EXPECT_EQ(status_text(599), "599 <unknown status code>");
}

TEST(Describe, ConnectTimeOutAndOtherFailures) {
  const std::string url = "http://127.0.0.1:9/v1/models";
  struct Case {
    http::FailureKind kind;
    std::string text;
  };
  for (const Case& c : std::vector<Case>{
           {http::FailureKind::kConnect, "Could not reach the local model. Is Ollama or LM Studio running?"},
           {http::FailureKind::kTimedOut, "The local model took too long to answer."},
           {http::FailureKind::kSending, "error sending request for url (" + url + ")"},
           {http::FailureKind::kDecodingBody, "error decoding response body"},
       }) {
    EXPECT_EQ(describe({c.kind, url}), c.text);
  }
}

// The hop outcomes `describe` is given: a time-out before the connection was up is a failure to
// connect; after it, the model was too slow.
TEST(FailureKind, FromTheTransportsOutcomes) {
  using End = http::HopResult::End;
  using Kind = http::FailureKind;
  struct Case {
    End end;
    int curl_code;
    bool connection_up;
    bool head;
    std::optional<Kind> kind;
  };
  for (const Case& c : std::vector<Case>{
           {End::kDeadline, 0, false, false, Kind::kConnect},
           {End::kDeadline, 0, true, false, Kind::kTimedOut},
           {End::kDeadline, 0, true, true, Kind::kTimedOut},
           {End::kFailed, CURLE_OPERATION_TIMEDOUT, false, false, Kind::kConnect},
           {End::kFailed, CURLE_OPERATION_TIMEDOUT, true, false, Kind::kTimedOut},
           {End::kFailed, CURLE_COULDNT_CONNECT, false, false, Kind::kConnect},
           {End::kFailed, CURLE_COULDNT_RESOLVE_HOST, false, false, Kind::kConnect},
           {End::kFailed, CURLE_SSL_CONNECT_ERROR, false, false, Kind::kConnect},
           {End::kFailed, CURLE_GOT_NOTHING, true, false, Kind::kSending},
           {End::kFailed, CURLE_RECV_ERROR, true, true, Kind::kDecodingBody},
           {End::kFailed, CURLE_PARTIAL_FILE, true, true, Kind::kDecodingBody},
           {End::kDone, 0, true, false, Kind::kSending},
           {End::kDone, 0, true, true, std::nullopt},
           {End::kCut, 0, true, true, std::nullopt},
       }) {
    http::HopResult hop;
    hop.end = c.end;
    hop.curl_code = c.curl_code;
    hop.connection_up = c.connection_up;
    if (c.head) {
      hop.head.feed("HTTP/1.1 200 OK\r\n");
      hop.head.feed("\r\n");
    }
    EXPECT_EQ(failure_kind(hop), c.kind) << static_cast<int>(c.end) << " " << c.curl_code << " " << c.connection_up;
  }
}

TEST(Records, AnswerIsTextThenModel) {
  EXPECT_EQ(answer_text({"a \"b\"", "m1"}), R"({"text":"a \"b\"","model":"m1"})");
  EXPECT_EQ(answer_text({"", ""}), R"({"text":"","model":""})");
}

}  // namespace
}  // namespace quelvar::local_model
