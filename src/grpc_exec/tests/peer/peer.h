// A real gRPC server for the tests: demo.Echo over plaintext or TLS with optional reflection, or
// a silent listener that accepts connections and never answers. Used as a gtest fixture and by build/grpc-test-peer.
#pragma once

#include <map>
#include <memory>
#include <string>

namespace quelvar::grpc_exec::testing {

struct PeerOptions {
  std::string listen = "127.0.0.1:0";
  std::string tls_cert_file;  // both set: serve TLS with this PEM chain and key
  std::string tls_key_file;
  bool silent = false;
  // "none", "library" (grpc++_reflection's plugin, which the caller initialises: only the
  // program links it), or scripted answers on "v1", "v1alpha" or "both".
  std::string reflection = "none";
  std::string files_dir;    // extra descriptor fixtures, *.txtpb
  std::string script_file;  // per-question behaviour
  std::map<std::string, std::string> answers;  // path to the bytes of its one answer
  std::string log_file;     // one JSON line per incoming call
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

// TCP sockets this process holds open towards `port`: the client ends only, so a peer running
// in this process does not count.
int client_sockets_to(int port);

// The text of demo.proto, for requests that paste it.
std::string demo_proto();

}  // namespace quelvar::grpc_exec::testing
