// The test peer's demo.Echo service and its listener, which accepts sockets itself so that it
// can count connections, then hands each one to the grpc server.
#include "peer.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include <grpcpp/grpcpp.h>
#include <grpcpp/impl/server_builder_option.h>
#include <grpcpp/impl/server_builder_plugin.h>
#include <grpcpp/server_posix.h>
#include <grpcpp/support/server_interceptor.h>
#include <nlohmann/json.hpp>

#include "demo.grpc.pb.h"
#include "scripted.h"

namespace quelvar::grpc_exec::testing {
namespace {

using grpc::ServerContext;
using grpc::Status;

// The echo entries go out as headers; with `in_trailers` (Trailers-Only answers, which grpc
// sends only when no custom header is set) they go out among the trailers.
void echo_headers(ServerContext* context, bool in_trailers = false) {
  auto add = [&](const std::string& key, const std::string& value) {
    if (in_trailers) {
      context->AddTrailingMetadata(key, value);
    } else {
      context->AddInitialMetadata(key, value);
    }
  };
  for (const auto& [key, value] : context->client_metadata()) {
    std::string name(key.data(), key.size());
    // More than four characters are required, so a name that is just "-bin" does not count as
    // binary.
    bool binary = name.size() > 4 && name.compare(name.size() - 4, 4, "-bin") == 0;
    if (name.rfind("x-", 0) == 0 || binary) {
      // A string_ref has no terminating NUL and a binary value may contain one, so both strings
      // are built from pointer and length.
      add("echo-" + name, std::string(value.data(), value.size()));
    }
  }
  auto authority = context->ExperimentalGetAuthority();
  add("echo-authority", std::string(authority.data(), authority.size()));
  // A call without a deadline reads as time_point::max() and gets no echo-deadline-ms entry.
  if (context->deadline() != std::chrono::system_clock::time_point::max()) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        context->deadline() - std::chrono::system_clock::now());
    // This is the time left when the handler runs, so it comes out somewhat below the timeout the
    // client set.
    add("echo-deadline-ms", std::to_string(left.count()));
  }
  context->AddTrailingMetadata("t-done", "yes");
}

// Each handler calls echo_headers first, because initial metadata can no longer be added once the
// first message has gone out.
class EchoService final : public demo::Echo::Service {
  Status Unary(ServerContext* context, const demo::Ping* ping, demo::Pong* pong) override {
    echo_headers(context);
    pong->set_text(ping->text());
    pong->set_count(ping->count());
    pong->set_mood(ping->mood());
    // mutable_at would create the field, so the check keeps an unset timestamp unset in the reply.
    if (ping->has_at()) *pong->mutable_at() = ping->at();
    // The request chooses the size of the reply: size 5 gives "bbbbb".
    pong->set_blob(std::string(ping->size(), 'b'));
    if (ping->with_any()) {
      // The Any carries demo.Secret by type URL, so a reader needs that type's descriptor to show
      // the content as JSON.
      demo::Secret secret;
      secret.set_note("hidden");
      pong->mutable_extra()->PackFrom(secret);
    }
    return Status::OK;
  }

  Status Serve(ServerContext* context, const demo::Ping* ping,
               grpc::ServerWriter<demo::Pong>* writer) override {
    echo_headers(context);
    demo::Pong pong;
    pong.set_text(ping->text());
    // A count of zero or less sends no message and still ends with OK.
    for (std::int64_t i = 0; i < ping->count(); ++i) writer->Write(pong);
    return Status::OK;
  }

  Status Collect(ServerContext* context, grpc::ServerReader<demo::Ping>* reader,
                 demo::Pong* pong) override {
    echo_headers(context);
    demo::Ping ping;
    std::int64_t count = 0;
    std::string text;
    // Read returns false once the client has finished sending. Pings "a" and "b" give text "ab"
    // and count 2; an empty stream gives "" and 0.
    while (reader->Read(&ping)) {
      text += ping.text();
      ++count;
    }
    pong->set_text(text);
    pong->set_count(count);
    return Status::OK;
  }

  Status Chat(ServerContext* context,
              grpc::ServerReaderWriter<demo::Pong, demo::Ping>* stream) override {
    echo_headers(context);
    demo::Ping ping;
    // Each ping is answered before the next is read, so a client gets its pong without having to
    // close its side first.
    while (stream->Read(&ping)) {
      demo::Pong pong;
      pong.set_text(ping.text());
      pong.set_count(ping.count());
      stream->Write(pong);
    }
    return Status::OK;
  }

  Status Hang(ServerContext* context, const demo::Ping*, demo::Pong*) override {
    // The handler has no end of its own: it checks for cancellation every 5 ms and keeps its
    // thread until then.
    echo_headers(context);
    while (!context->IsCancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return Status::CANCELLED;
  }

  Status Fail(ServerContext* context, const demo::Ping* ping, demo::Pong*) override {
    echo_headers(context, true);
    context->AddTrailingMetadata("t-x", "1");
    // The request scripts the failure: count 5 with text "gone" ends the call as NOT_FOUND with
    // the message "gone".
    return Status(static_cast<grpc::StatusCode>(ping->count()), ping->text());
  }

  // Sends count messages and then fails, so the client has received part of a stream when the
  // error arrives. The echo entries can go out as headers here, since this answer need not be
  // Trailers-Only.
  Status FailStream(ServerContext* context, const demo::Ping* ping,
                    grpc::ServerWriter<demo::Pong>* writer) override {
    echo_headers(context);
    demo::Pong pong;
    pong.set_text(ping->text());
    for (std::int64_t i = 0; i < ping->count(); ++i) writer->Write(pong);
    return Status(grpc::StatusCode::INTERNAL, "boom");
  }
};


// "127.0.0.1:0" or "[::1]:0" into a bound, listening socket.
int listen_on(const std::string& listen, int& port) {
  // The last colon separates the port; in "[::1]:0" the earlier ones belong to the address.
  auto colon = listen.rfind(':');
  std::string host = listen.substr(0, colon);
  int wanted = std::stoi(listen.substr(colon + 1));
  bool v6 = !host.empty() && host.front() == '[';
  // inet_pton takes no brackets, so "[::1]" is cut to "::1".
  if (v6) host = host.substr(1, host.size() - 2);
  int fd = socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_storage storage{};
  socklen_t length = 0;
  if (v6) {
    auto* address = reinterpret_cast<sockaddr_in6*>(&storage);
    address->sin6_family = AF_INET6;
    address->sin6_port = htons(static_cast<std::uint16_t>(wanted));
    inet_pton(AF_INET6, host.c_str(), &address->sin6_addr);
    length = sizeof *address;
  } else {
    auto* address = reinterpret_cast<sockaddr_in*>(&storage);
    address->sin_family = AF_INET;
    address->sin_port = htons(static_cast<std::uint16_t>(wanted));
    inet_pton(AF_INET, host.c_str(), &address->sin_addr);
    length = sizeof *address;
  }
  // The descriptor has no owner yet, so it is closed before the throw. The parameter named listen
  // hides the system call, hence the leading ::.
  if (bind(fd, reinterpret_cast<sockaddr*>(&storage), length) != 0 || ::listen(fd, 64) != 0) {
    close(fd);
    throw std::runtime_error("cannot listen on " + listen);
  }
  // With port 0 the kernel picks a free one at bind, so the real number has to be read back from
  // the socket.
  getsockname(fd, reinterpret_cast<sockaddr*>(&storage), &length);
  port = ntohs(v6 ? reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port
                  : reinterpret_cast<sockaddr_in*>(&storage)->sin_port);
  return fd;
}

// Logs the calls that registered services answer; the generic service logs the others itself.
class PathLogger final : public grpc::experimental::Interceptor {
 public:
  PathLogger(CallLog& log, std::string path) : log_(log), path_(std::move(path)) {}
  void Intercept(grpc::experimental::InterceptorBatchMethods* methods) override {
    // Intercept runs at several points of a call; this hook, when the client's metadata has
    // arrived, is the one that logs the path.
    if (methods->QueryInterceptionHookPoint(
            grpc::experimental::InterceptionHookPoints::POST_RECV_INITIAL_METADATA)) {
      log_.write(nlohmann::json{{"path", path_}}.dump());
    }
    // Needed at each hook point, matched or not: without it the call would not go on.
    methods->Proceed();
  }

 private:
  CallLog& log_;
  std::string path_;
};

class PathLoggerFactory final : public grpc::experimental::ServerInterceptorFactoryInterface {
 public:
  PathLoggerFactory(CallLog& log, bool library) : log_(log), library_(library) {}
  grpc::experimental::Interceptor* CreateServerInterceptor(
      grpc::experimental::ServerRpcInfo* info) override {
    std::string path = info->method() ? info->method() : "";
    // Reflection calls are answered by a registered service only in library mode. In the other
    // modes the generic service logs them, and logging here as well would write the path twice.
    bool registered = path.rfind("/demo.Echo/", 0) == 0 ||
                      (library_ && path.rfind("/grpc.reflection.v1alpha.", 0) == 0);
    return registered ? new PathLogger(log_, path) : nullptr;  // grpc owns it
  }

 private:
  CallLog& log_;
  bool library_;
};

// grpc++_reflection registers its plugin when it is loaded; only "library" mode keeps it.
class WithoutLibraryReflection final : public grpc::ServerBuilderOption {
 public:
  void UpdateArguments(grpc::ChannelArguments*) override {}
  void UpdatePlugins(std::vector<std::unique_ptr<grpc::ServerBuilderPlugin>>* plugins) override {
    // Plugins are matched by the name they report, and those with other names stay.
    std::erase_if(*plugins, [](const auto& plugin) { return plugin->name() == "proto_server_reflection"; });
  }
};

}  // namespace

struct TestPeer::State {
  explicit State(const PeerOptions& options)
      : log(options.log_file),
        generic(load_script(options.reflection, options.files_dir, options.script_file),
                options.answers, log) {}
  EchoService service;
  // Declared before generic and server because generic keeps using it and the server's
  // interceptors hold a reference to it. Members are destroyed in reverse order, so the server
  // goes first, then generic, then the log.
  CallLog log;
  ScriptedService generic;
  std::unique_ptr<grpc::Server> server;
  int port = 0;
  int listen_fd = -1;
  int stop_fd = -1;
  // Atomic because the acceptor thread counts while connections() reads from another thread.
  std::atomic<int> connections{0};
  std::vector<int> held;  // a silent peer's sockets, kept open and never read
  std::thread acceptor;

  void accept_loop(bool silent) {
    for (;;) {
      // The loop waits without a timeout on both descriptors, so a write to stop_fd wakes it even
      // when no client connects.
      pollfd fds[2] = {{listen_fd, POLLIN, 0}, {stop_fd, POLLIN, 0}};
      if (poll(fds, 2, -1) < 0) continue;
      if (fds[1].revents) return;
      // grpc reads the socket from its pollers and expects it non-blocking.
      int fd = accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (fd < 0) continue;
      ++connections;
      if (silent) {
        held.push_back(fd);
      } else {
        // From here grpc owns the socket, whereas those in held are closed by the destructor.
        grpc::AddInsecureChannelFromFd(server.get(), fd);
      }
    }
  }
};

// Three set-ups: a silent peer has a listener but no grpc server; a TLS peer lets grpc listen
// itself, so connections() stays 0; a plain peer has a grpc server without a port, fed by
// accept_loop. The server is started before the acceptor thread, which passes sockets to it.
TestPeer::TestPeer(PeerOptions options) : state_(std::make_unique<State>(options)) {
  State& s = *state_;
  if (!options.silent) {
    grpc::ServerBuilder builder;
    builder.RegisterService(&s.service);
    // The generic service receives the calls whose methods no registered service has.
    builder.RegisterCallbackGenericService(&s.generic);
    if (options.reflection != "library") builder.SetOption(std::make_unique<WithoutLibraryReflection>());
    std::vector<std::unique_ptr<grpc::experimental::ServerInterceptorFactoryInterface>> loggers;
    loggers.push_back(std::make_unique<PathLoggerFactory>(s.log, options.reflection == "library"));
    builder.experimental().SetInterceptorCreators(std::move(loggers));
    if (!options.tls_cert_file.empty()) {
      grpc::SslServerCredentialsOptions tls;
      tls.pem_key_cert_pairs.push_back(
          {read_file(options.tls_key_file), read_file(options.tls_cert_file)});
      builder.AddListeningPort(options.listen, grpc::SslServerCredentials(tls), &s.port);
    }
    s.server = builder.BuildAndStart();
    // A port still 0 after the start means the TLS listener was not bound. A plain peer has no
    // port at this point, so it is checked for a missing server alone.
    if (!s.server || (!options.tls_cert_file.empty() && s.port == 0)) {
      throw std::runtime_error("the test peer did not start on " + options.listen);
    }
    // Leaves both descriptors at -1 and the thread unstarted, which the destructor checks for.
    if (!options.tls_cert_file.empty()) return;
  }
  s.listen_fd = listen_on(options.listen, s.port);
  s.stop_fd = eventfd(0, EFD_CLOEXEC);
  // silent is copied because options ends with the constructor; s refers to the State on the heap,
  // which outlives the thread.
  s.acceptor = std::thread([&s, silent = options.silent] { s.accept_loop(silent); });
}

// The acceptor is joined first, so no new socket reaches a server that is shutting down and held
// no longer changes when it is walked.
TestPeer::~TestPeer() {
  State& s = *state_;
  if (s.acceptor.joinable()) {
    // An eventfd takes writes of an eight-byte integer, and a non-zero value makes it readable.
    std::uint64_t one = 1;
    (void)!write(s.stop_fd, &one, sizeof one);
    s.acceptor.join();
  }
  // Calls still open after 200 ms are cancelled, which is what lets a Hang handler return.
  if (s.server) s.server->Shutdown(std::chrono::system_clock::now() + std::chrono::milliseconds(200));
  for (int fd : s.held) close(fd);
  if (s.listen_fd >= 0) close(s.listen_fd);
  if (s.stop_fd >= 0) close(s.stop_fd);
}

int TestPeer::port() const { return state_->port; }
int TestPeer::connections() const { return state_->connections.load(); }

// TCP sockets this process holds open towards `port`: the client ends only, so a peer running
// in this process does not count.
int client_sockets_to(int port) {
  // The kernel's TCP tables cover the whole network namespace, so the socket inodes of this
  // process are gathered first to pick out its own rows.
  std::set<std::string> inodes;
  DIR* dir = opendir("/proc/self/fd");
  while (dirent* entry = readdir(dir)) {
    char target[64] = {};
    std::string path = std::string("/proc/self/fd/") + entry->d_name;
    // readlink adds no NUL; reading one byte less than the zeroed buffer leaves one at the end.
    if (readlink(path.c_str(), target, sizeof target - 1) > 0 &&
        std::string(target).rfind("socket:[", 0) == 0) {
      // A link reads like "socket:[12345]": dropping the first eight characters and the closing
      // bracket leaves "12345".
      std::string inode(target + 8);
      inodes.insert(inode.substr(0, inode.size() - 1));
    }
  }
  closedir(dir);
  int count = 0;
  for (const char* table : {"/proc/self/net/tcp", "/proc/self/net/tcp6"}) {
    std::ifstream in(table);
    std::string line;
    std::getline(in, line);  // the column titles
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
      fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
      // Addresses are in hexadecimal: "0100007F:1F90" gives 0x1F90, port 8080.
      int remote_port = std::stoi(remote.substr(remote.find(':') + 1), nullptr, 16);
      // The server's end of a connection has this port as its local one, so matching the remote
      // port leaves it out.
      if (remote_port == port && inodes.count(inode)) ++count;
    }
  }
  return count;
}

std::string demo_proto() { return read_file(QUELVAR_DEMO_PROTO); }

}  // namespace quelvar::grpc_exec::testing
