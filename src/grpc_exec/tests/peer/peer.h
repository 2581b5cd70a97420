// A real gRPC server for the tests: demo.Echo over plaintext or TLS, or a silent listener that
// accepts connections and never answers. Used as a gtest fixture and by build/grpc-test-peer.
#pragma once

#include <memory>
#include <string>

namespace quelvar::grpc_exec::testing {

struct PeerOptions {
  std::string listen = "127.0.0.1:0";
  std::string tls_cert_file;  // both set: serve TLS with this PEM chain and key
  std::string tls_key_file;
  bool silent = false;
};

class TestPeer {
 public:
  explicit TestPeer(PeerOptions options = {});
  ~TestPeer();
  TestPeer(const TestPeer&) = delete;
  TestPeer& operator=(const TestPeer&) = delete;

  int port() const;
  // Connections accepted so far (plaintext and silent peers; a TLS peer lets grpc accept).
  int connections() const;

  struct State;

 private:
  std::unique_ptr<State> state_;
};

// The text of demo.proto, for requests that paste it.
std::string demo_proto();

}  // namespace quelvar::grpc_exec::testing
