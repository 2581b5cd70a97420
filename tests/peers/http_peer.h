// Test helper: runs tests/peers/http_peer.py as a child process on an ephemeral loopback port and
// reads back what it recorded per connection. Header-only, for any module's tests.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

extern char** environ;

namespace quelvar::testing {

// Proxy settings of the developer's shell must not leak into tests that do not set their own.
inline void clear_proxy_environment() {
  for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
                           "no_proxy", "NO_PROXY", "HTTP_PROXY"}) {
    unsetenv(name);
  }
}

// A fresh directory under the system's temporary directory, removed with the object.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quelvar-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Runs make_certs.sh into `dir`: ca.pem, and good, expired, wronghost, selfsigned (.pem, .key).
inline void make_test_certificates(const std::filesystem::path& dir) {
  const char* source = std::getenv("QUELVAR_SOURCE_DIR");
  std::string command = "bash '" + std::string(source ? source : ".") +
                        "/tests/peers/make_certs.sh' '" + dir.string() + "'";
  if (std::system(command.c_str()) != 0) throw std::runtime_error("make_certs.sh failed");
}

// Script text for raw bytes: the peer sends each character U+0000-U+00FF as that byte.
inline std::string peer_bytes(std::string_view raw) {
  std::string text;
  for (unsigned char c : raw) {
    if (c < 0x80) {
      text += static_cast<char>(c);
    } else {
      text += static_cast<char>(0xc0 | (c >> 6));
      text += static_cast<char>(0x80 | (c & 0x3f));
    }
  }
  return text;
}

struct PeerConnection {
  int id = 0;
  std::string raw;  // every byte the client sent
  double accepted = 0;
  double closed = 0;
  std::string closer;  // "client" or "peer"
  std::optional<std::vector<std::string>> alpn_offered;
  std::string alpn_selected;
};

// One request as the peer received it: the head's lines without CR LF, and the body by length.
struct RecordedRequest {
  std::string request_line;
  std::vector<std::string> header_lines;  // exactly as sent, e.g. "x-one:  a "
  std::string body;

  // The values of every line whose name equals `name` exactly, the text after ":" untouched.
  std::vector<std::string> values(const std::string& name) const {
    std::vector<std::string> found;
    for (const auto& line : header_lines) {
      if (line.size() > name.size() && line.compare(0, name.size(), name) == 0 &&
          line[name.size()] == ':') {
        found.push_back(line.substr(name.size() + 1));
      }
    }
    return found;
  }
  // True when some line's name equals `name` ignoring ASCII case.
  bool has(std::string name) const {
    auto lower = [](std::string t) {
      for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      return t;
    };
    name = lower(name);
    for (const auto& line : header_lines) {
      if (lower(line.substr(0, line.find(':'))) == name) return true;
    }
    return false;
  }
};

// The requests of the connections in order; each body is read by its content-length.
inline std::vector<RecordedRequest> recorded_requests(const std::vector<PeerConnection>& connections) {
  std::vector<RecordedRequest> out;
  for (const auto& connection : connections) {
    std::string_view rest = connection.raw;
    while (!rest.empty()) {
      auto end = rest.find("\r\n\r\n");
      if (end == std::string_view::npos) break;
      RecordedRequest request;
      std::string_view head = rest.substr(0, end);
      rest.remove_prefix(end + 4);
      std::size_t length = 0;
      bool first = true;
      while (!head.empty()) {
        auto eol = head.find("\r\n");
        std::string line(head.substr(0, eol));
        head.remove_prefix(eol == std::string_view::npos ? head.size() : eol + 2);
        if (first) {
          request.request_line = line;
          first = false;
          continue;
        }
        auto colon = line.find(':');
        std::string name = line.substr(0, colon);
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (name == "content-length" && colon != std::string::npos) {
          length = std::stoul(line.substr(colon + 1));
        }
        request.header_lines.push_back(line);
      }
      request.body = std::string(rest.substr(0, std::min(length, rest.size())));
      rest.remove_prefix(std::min(length, rest.size()));
      out.push_back(std::move(request));
    }
  }
  return out;
}

struct PeerOptions {
  nlohmann::json script;  // path -> list of actions, see http_peer.py
  std::string host = "127.0.0.1";
  std::string cert_file;
  std::string key_file;
  std::string alpn;  // e.g. "h2,http/1.1"
};

class HttpPeer {
 public:
  explicit HttpPeer(const nlohmann::json& script)
      : HttpPeer(PeerOptions{script, "127.0.0.1", "", "", ""}) {}
  explicit HttpPeer(const PeerOptions& options) : host_(options.host) {
    std::ofstream(dir_.path() / "script.json") << options.script.dump();
    const char* source = std::getenv("QUELVAR_SOURCE_DIR");
    std::string program = std::string(source ? source : ".") + "/tests/peers/http_peer.py";
    std::vector<std::string> args = {"python3", program, "--script",
                                     (dir_.path() / "script.json").string(), "--log", log_path(),
                                     "--host", options.host};
    if (!options.cert_file.empty()) {
      args.insert(args.end(), {"--cert", options.cert_file, "--key", options.key_file});
    }
    if (!options.alpn.empty()) args.insert(args.end(), {"--alpn", options.alpn});
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    int failed = posix_spawnp(&pid_, "python3", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (failed != 0) {
      close(out[0]);
      throw std::runtime_error("could not start the HTTP peer");
    }
    FILE* stream = fdopen(out[0], "r");
    char line[64] = {};
    if (!stream || !std::fgets(line, sizeof line, stream) || std::sscanf(line, "PORT %d", &port_) != 1) {
      if (stream) std::fclose(stream);
      throw std::runtime_error("the HTTP peer did not print its port");
    }
    std::fclose(stream);
  }

  ~HttpPeer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      waitpid(pid_, &status, 0);
    }
  }
  HttpPeer(const HttpPeer&) = delete;
  HttpPeer& operator=(const HttpPeer&) = delete;

  int port() const { return port_; }
  std::string url(const std::string& path = "/") const {
    std::string host = host_.find(':') == std::string::npos ? host_ : "[" + host_ + "]";
    return "http://" + host + ":" + std::to_string(port_) + path;
  }

  // The connections recorded so far, waiting (generously) until at least `at_least` have closed.
  std::vector<PeerConnection> connections(std::size_t at_least = 0) const {
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
      auto found = read_log();
      if (found.size() >= at_least || std::chrono::steady_clock::now() > give_up) return found;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

 private:
  std::string log_path() const { return (dir_.path() / "log.jsonl").string(); }

  std::vector<PeerConnection> read_log() const {
    std::vector<PeerConnection> found;
    std::ifstream log(log_path());
    std::string line;
    while (std::getline(log, line)) {
      if (line.empty()) continue;
      auto entry = nlohmann::json::parse(line, nullptr, false);
      if (entry.is_discarded()) continue;  // a line still being written
      PeerConnection c;
      c.id = entry["conn"];
      std::string hex = entry["raw_hex"];
      for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        c.raw.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
      }
      c.accepted = entry["accepted"];
      c.closed = entry["closed"];
      c.closer = entry["closer"];
      if (entry["alpn_offered"].is_array()) c.alpn_offered = entry["alpn_offered"].get<std::vector<std::string>>();
      if (entry["alpn_selected"].is_string()) c.alpn_selected = entry["alpn_selected"];
      found.push_back(std::move(c));
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    return found;
  }

  TempDir dir_;
  std::string host_;
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace quelvar::testing
