// Our fixed mapping of libcurl outcomes to the product's sentences, the protocol labels, and the
// once-per-process TLS set-up.
#include "http_exec/errors.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <csignal>
#include <thread>
#include <vector>

#include "http_exec/crypto_provider.h"

namespace quelvar::http {
namespace {

TEST(DescribeError, TheSentences) {
  const std::string u = "http://127.0.0.1:8/";
  struct Case {
    FailureKind kind;
    std::string text;
  };
  for (const Case& c : std::vector<Case>{
           {FailureKind::kTimedOut, "The request timed out"},
           {FailureKind::kConnect, "Could not connect: error sending request for url (" + u + ")"},
           {FailureKind::kRedirect, "Too many redirects: error following redirect for url (" + u + ")"},
           {FailureKind::kBuilder, "builder error"},
           {FailureKind::kSending, "error sending request for url (" + u + ")"},
           {FailureKind::kDecodingBody, "error decoding response body"},
       }) {
    EXPECT_EQ(describe_error({c.kind, u}), c.text);
  }
}

TEST(ClassifyCurlCode, OurMapping) {
  struct Case {
    int code;
    bool up;
    bool head;
    FailureKind kind;
  };
  for (const Case& c : std::vector<Case>{
           {CURLE_OPERATION_TIMEDOUT, true, true, FailureKind::kTimedOut},
           {CURLE_OPERATION_TIMEDOUT, false, false, FailureKind::kTimedOut},
           {CURLE_COULDNT_RESOLVE_PROXY, false, false, FailureKind::kConnect},
           {CURLE_COULDNT_RESOLVE_HOST, false, false, FailureKind::kConnect},
           {CURLE_COULDNT_CONNECT, false, false, FailureKind::kConnect},
           {CURLE_SSL_CONNECT_ERROR, false, false, FailureKind::kConnect},
           {CURLE_SSL_CERTPROBLEM, false, false, FailureKind::kConnect},
           {CURLE_SSL_CIPHER, false, false, FailureKind::kConnect},
           {CURLE_PEER_FAILED_VERIFICATION, false, false, FailureKind::kConnect},
           {CURLE_SSL_CACERT_BADFILE, false, false, FailureKind::kConnect},
           {CURLE_SSL_ISSUER_ERROR, false, false, FailureKind::kConnect},
           {CURLE_PROXY, false, false, FailureKind::kConnect},
           {CURLE_SEND_ERROR, false, false, FailureKind::kConnect},
           {CURLE_RECV_ERROR, false, false, FailureKind::kConnect},
           {CURLE_SEND_ERROR, true, false, FailureKind::kSending},
           {CURLE_RECV_ERROR, true, false, FailureKind::kSending},
           {CURLE_RECV_ERROR, true, true, FailureKind::kDecodingBody},
           {CURLE_GOT_NOTHING, true, false, FailureKind::kSending},
           {CURLE_WEIRD_SERVER_REPLY, true, false, FailureKind::kSending},
           {CURLE_UNSUPPORTED_PROTOCOL, false, false, FailureKind::kSending},
           {CURLE_PARTIAL_FILE, true, true, FailureKind::kDecodingBody},
           {CURLE_WRITE_ERROR, true, true, FailureKind::kDecodingBody},
       }) {
    EXPECT_EQ(classify_curl_code(c.code, c.up, c.head), c.kind) << c.code << " " << c.up << c.head;
  }
}

TEST(ProtocolLabel, KnownVersionsAndTheDefault) {
  EXPECT_EQ(protocol_label(CURL_HTTP_VERSION_1_0), "HTTP/1.0");
  EXPECT_EQ(protocol_label(CURL_HTTP_VERSION_1_1), "HTTP/1.1");
  EXPECT_EQ(protocol_label(CURL_HTTP_VERSION_2_0), "HTTP/2");
  EXPECT_EQ(protocol_label(CURL_HTTP_VERSION_3), "HTTP/3");
  EXPECT_EQ(protocol_label(0), "HTTP/1.1");
}

TEST(InstallCryptoProvider, ConcurrentFirstCallsLeaveLibcurlReadyAndSigpipeIgnored) {
  std::vector<std::thread> callers;
  for (int i = 0; i < 8; ++i) callers.emplace_back(install_crypto_provider);
  for (auto& caller : callers) caller.join();
  struct sigaction current {};
  ASSERT_EQ(sigaction(SIGPIPE, nullptr, &current), 0);
  EXPECT_EQ(current.sa_handler, SIG_IGN);
  const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
  ASSERT_NE(info, nullptr);
  EXPECT_NE(info->ssl_version, nullptr);
}

}  // namespace
}  // namespace quelvar::http
