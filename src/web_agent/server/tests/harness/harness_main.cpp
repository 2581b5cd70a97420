// Test-only program: runs one agent with its server on the given ports, prints "PORT n" and one
// JSON line per notification, and takes commands on standard input (answer, enable, extra, status).
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/json_read.h"
#include "support/json_write.h"
#include "web_agent/mod/json.h"
#include "web_agent/server/executors.h"
#include "web_agent/server/server.h"

namespace {

using namespace quelvar;
using namespace quelvar::web_agent;
namespace asio = boost::asio;

// Keeps output lines whole: a notification may print from one of the io threads while main prints
// the answer to a command.
std::mutex output_mutex;

void print_line(const std::string& line) {
  std::lock_guard lock(output_mutex);
  // Standard output into a pipe is normally buffered in blocks, so without the flush a reader
  // waiting for this line could wait forever.
  std::cout << line << '\n' << std::flush;
}

void print_json(const nlohmann::ordered_json& value) { print_line(support::write_json(value)); }

class PrintingNotifier : public Notifier {
 public:
  void pairing_requested(const PendingPairing& request) override {
    print_json({{"event", "pairing_requested"}, {"pairing", to_json(request)}});
  }
  void changed() override { print_json({{"event", "changed"}}); }
};

void print_port(Agent& agent) {
  auto port = agent.with_inner([](Agent::Inner& inner) { return inner.port; });
  print_line(port ? "PORT " + std::to_string(*port) : std::string("PORT none"));
}

}  // namespace

int main(int argc, char** argv) {
  std::string config_dir;
  std::vector<std::uint16_t> ports = web_agent::server::kDefaultPorts;
  // Flags are read in pairs with their value, hence the step of two.
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string flag = argv[i];
    if (flag == "--config") {
      config_dir = argv[i + 1];
    } else if (flag == "--ports") {
      auto parsed = web_agent::server::parse_ports(argv[i + 1]);
      if (!parsed) {
        std::cerr << "agent-test-harness: --ports takes a list such as 47811,0\n";
        return 2;
      }
      ports = std::move(*parsed);
    } else {
      std::cerr << "usage: agent-test-harness --config DIR --ports LIST\n";
      return 2;
    }
  }
  std::optional<std::filesystem::path> config_path;
  if (!config_dir.empty()) config_path = std::filesystem::path(config_dir) / "web-agent.json";

  asio::io_context io;
  // Without the guard, run() would return as soon as nothing is queued, and the threads could be
  // gone before the first coroutine is spawned.
  auto work = asio::make_work_guard(io);
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) threads.emplace_back([&io] { io.run(); });

  auto agent = Agent::create(config_path, std::make_unique<PrintingNotifier>());
  server::Executors executors = server::real_executors();
  auto start = [&] {
    // get() blocks main until the coroutine ends and rethrows what it threw; the io threads do the
    // work meanwhile. The port is therefore printed only once the start is over.
    asio::co_spawn(io, server::start(agent, io.get_executor(), executors, ports), asio::use_future)
        .get();
    print_port(*agent);
  };
  // An agent that is disabled prints no PORT line until an "enable" command comes.
  if (agent->status().enabled) start();

  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream words(line);
    std::string command;
    words >> command;
    if (command == "answer") {
      std::string id, choice;
      words >> id >> choice;
      // Only the exact word "true" approves; another word, or none, refuses.
      auto answered = agent->answer_pairing(id, choice == "true");
      // Null means success, as in {"answer":null}; a failure puts its message there instead.
      print_json({{"answer", answered ? nlohmann::ordered_json()
                                      : nlohmann::ordered_json(answered.message())}});
    } else if (command == "enable") {
      std::string choice;
      words >> choice;
      bool enabled = choice == "true";
      asio::co_spawn(io, server::set_enabled(agent, enabled, io.get_executor(), executors, ports),
                     asio::use_future)
          .get();
      print_port(*agent);
    } else if (command == "extra") {
      std::string list;
      // Takes the rest of the line, since >> would cut a JSON list at its first space.
      std::getline(words, list);
      auto entries = support::value_from_body<std::vector<std::string>>(list, support::read_texts);
      if (!entries) {
        print_json({{"extra", entries.message()}});
        continue;
      }
      auto set = agent->set_extra_origins(*entries);
      print_json(
          {{"extra", set ? nlohmann::ordered_json() : nlohmann::ordered_json(set.message())}});
    } else if (command == "status") {
      print_json({{"status", to_json(agent->status())}});
    } else if (!command.empty()) {
      // A blank line gets no answer at all.
      print_json({{"unknown", command}});
    }
  }
  work.reset();
  // Makes run() return even while a listener or open connection still has work pending. The joins
  // must follow, because destroying a joinable std::thread terminates the program.
  io.stop();
  for (auto& thread : threads) thread.join();
  return 0;
}
