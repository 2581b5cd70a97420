// The command driver over a small table of its own, so the process tests can hold a call open
// while follow-up commands run, and see channel messages and events before the result.
#include <boost/asio/awaitable.hpp>

#include <future>
#include <string>

#include "app/invoke/driver.h"
#include "shell/ipc/arguments.h"
#include "shell/ipc/app_handle.h"

namespace {

namespace asio = boost::asio;
using namespace quelvar;

std::promise<void> released;

// Answers once a "release" follow-up has run.
asio::awaitable<shell::Reply> wait(shell::Invocation) {
  released.get_future().wait();
  co_return shell::resolved("\"released\"");
}

// Sends `count` channel messages and one event, then answers.
asio::awaitable<shell::Reply> stream(shell::Invocation inv) {
  const shell::Channel channel = shell::channel_argument(inv, "onChunk");
  const auto count = shell::optional_uint64_argument(inv, "count").value_or(0);
  for (std::uint64_t i = 0; i < count; ++i) channel.send("{\"i\":" + std::to_string(i) + "}");
  inv.app->emit("test:sent", "{\"count\":" + std::to_string(count) + "}");
  co_return shell::resolved("\"done\"");
}

shell::Reply release(const shell::Invocation& inv) {
  // After this call's own answer is printed: the held call then ends the process.
  inv.app->post_to_main([] { released.set_value(); });
  return shell::resolved("null");
}

shell::Reply ping(const shell::Invocation& inv) { return shell::resolved("\"" + shell::text_argument(inv, "say") + "\""); }

void setup(shell::AppHandle& app) { app.emit("test:setup", "null"); }

}  // namespace

int main(int argc, char** argv) {
  static const shell::CommandTable table = {
      {"wait", shell::Placement::task, {}, wait, {}},
      {"stream", shell::Placement::task, {}, stream, {"onChunk"}},
      {"release", shell::Placement::inline_on_main, release, {}, {}},
      {"ping", shell::Placement::inline_on_main, ping, {}, {}},
  };
  return app::run_driver(argc, argv, table, setup);
}
