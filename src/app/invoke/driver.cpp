// The command driver: runs one command of a command table in-process, without a window, on a
// GLib main loop, and prints what the page would receive.
#include <glib.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/invoke/driver.h"
#include "shell/ipc/app_handle.h"
#include "shell/ipc/channel.h"
#include "shell/ipc/dispatch.h"
#include "shell/ipc/invocation.h"
#include "support/json_write.h"

namespace {

using namespace quelvar;

constexpr const char* kUsage =
    "Usage: quelvar-invoke COMMAND ['JSON-ARGS'], where JSON-ARGS is a JSON object such as "
    "'{\"callId\":\"c1\"}'.";

// Standard output is shared by channel messages, events, follow-up answers and the result; one
// lock keeps each line whole, and the result, written last, ends the process under it.
std::mutex output_mutex;

void print_line(std::FILE* stream, const std::string& line) {
  std::lock_guard lock(output_mutex);
  std::fwrite(line.data(), 1, line.size(), stream);
  std::fputc('\n', stream);
  std::fflush(stream);
}

[[noreturn]] void finish(const quelvar::shell::Reply& reply) {
  std::lock_guard lock(output_mutex);
  std::FILE* stream = reply.ok ? stdout : stderr;
  std::fwrite(reply.text.data(), 1, reply.text.size(), stream);
  std::fputc('\n', stream);
  std::fflush(stdout);
  std::fflush(stderr);
  // Pool threads may still run other calls: leave without tearing anything down under them.
  std::_Exit(reply.ok ? 0 : 1);
}

std::string json_string(std::string_view text) {
  std::string out;
  support::append_json_string(out, text);
  return out;
}

class DriverApp final : public shell::AppHandle {
 public:
  void emit(std::string_view event, std::string payload_json) override {
    print_line(stdout, "{\"event\":" + json_string(event) + ",\"payload\":" + payload_json + "}");
  }

  void post_to_main(std::function<void()> work) override {
    auto* owned = new std::function<void()>(std::move(work));  // owned by the idle source
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          (*static_cast<std::function<void()>*>(data))();
          return G_SOURCE_REMOVE;
        },
        owned, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  }

  // There is no window to bring forward.
  void request_window(shell::WindowRequest) override {}

  // A follow-up command's channel messages carry its name; the main command's stay bare.
  void channel_message(std::string_view id, std::uint64_t, std::string message_json) override {
    std::optional<std::string> owner;
    {
      std::lock_guard lock(owners_mutex_);
      if (auto it = owners_.find(std::string(id)); it != owners_.end()) owner = it->second;
    }
    if (!owner) {
      print_line(stdout, message_json);
      return;
    }
    print_line(stdout, "{\"command\":" + json_string(*owner) + ",\"message\":" + message_json + "}");
  }
  void channel_end(std::string_view id, std::uint64_t) override {
    std::lock_guard lock(owners_mutex_);
    owners_.erase(std::string(id));
  }

  void set_owner(const std::string& channel_id, const std::string& command) {
    std::lock_guard lock(owners_mutex_);
    owners_[channel_id] = command;
  }

 private:
  std::mutex owners_mutex_;
  std::map<std::string, std::string> owners_;  // channel id -> follow-up command
};

std::optional<nlohmann::json> parse_args(std::string_view text, std::string& error) {
  try {
    auto value = nlohmann::json::parse(text);
    if (value.is_object()) return value;
    error = "The arguments must be a JSON object.";
  } catch (const nlohmann::json::exception&) {
    error = "The arguments are not valid JSON.";
  }
  return std::nullopt;
}

// The string "channel" under a key the command takes as a channel becomes a channel marker;
// answers the ids of the channels made.
std::vector<std::string> make_channels(const shell::CommandTable& table, std::string_view command,
                                       nlohmann::json& args) {
  static std::atomic<unsigned> next_id = 1;
  std::vector<std::string> made;
  const shell::Command* row = shell::find_command(table, command);
  if (row == nullptr) return made;
  for (const std::string_view key : row->channel_keys) {
    const auto it = args.find(key);
    if (it != args.end() && it->is_string() && it->get_ref<const std::string&>() == "channel") {
      made.push_back(std::to_string(next_id++));
      *it = std::string(shell::kChannelMarker) + made.back();
    }
  }
  return made;
}

struct Driver {
  explicit Driver(const shell::CommandTable& t) : table(t) {}

  const shell::CommandTable& table;
  std::shared_ptr<DriverApp> host = std::make_shared<DriverApp>();
  const shell::CommandHandler handler = [this](shell::Invocation& invocation) {
    return shell::dispatch(table, invocation);
  };

  void call(std::string command, nlohmann::json args, std::function<void(shell::Reply)> deliver,
            bool follow_up = false) {
    for (const std::string& id : make_channels(table, command, args)) {
      if (follow_up) host->set_owner(id, command);
    }
    shell::deliver_call(handler, {std::move(command), std::move(args), shell::Resolver(std::move(deliver)), host});
  }

  // One line "COMMAND JSON-ARGS" from standard input, answered as one JSON line.
  void follow_up(std::string_view line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    const auto space = line.find(' ');
    std::string command(line.substr(0, space));
    if (command.empty()) return;
    const std::string_view args_text = space == std::string_view::npos ? "{}" : line.substr(space + 1);
    const std::string prefix = "{\"command\":" + json_string(command);
    std::string error;
    auto args = parse_args(args_text, error);
    if (!args) {
      print_line(stdout, prefix + ",\"error\":" + json_string(error) + "}");
      return;
    }
    call(
        std::move(command), std::move(*args),
        [prefix](shell::Reply reply) {
          print_line(stdout, prefix + (reply.ok ? ",\"result\":" + reply.text : ",\"error\":" + json_string(reply.text)) +
                                 "}");
        },
        true);
  }
};

gboolean on_stdin(GIOChannel* channel, GIOCondition, gpointer data) {
  auto* driver = static_cast<Driver*>(data);
  for (;;) {
    gchar* line = nullptr;
    gsize length = 0;
    const GIOStatus status = g_io_channel_read_line(channel, &line, &length, nullptr, nullptr);
    if (status == G_IO_STATUS_NORMAL) {
      driver->follow_up(std::string_view(line, length));
      g_free(line);
      continue;
    }
    g_free(line);
    if (status == G_IO_STATUS_AGAIN) return G_SOURCE_CONTINUE;
    return G_SOURCE_REMOVE;  // end of input or a read error: no more follow-ups
  }
}

}  // namespace

namespace quelvar::app {

int run_driver(int argc, char** argv, const shell::CommandTable& table, void (*setup)(shell::AppHandle&)) {
  if (argc < 2 || argc > 3 || argv[1][0] == '\0') {
    std::fprintf(stderr, "%s\n", kUsage);
    return 2;
  }
  std::string error;
  auto args = parse_args(argc == 3 ? argv[2] : "{}", error);
  if (!args) {
    std::fprintf(stderr, "%s %s\n", error.c_str(), kUsage);
    return 2;
  }

  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  static Driver driver(table);
  setup(*driver.host);

  // Follow-up commands, read without blocking the loop; binary mode keeps bytes as they are.
  GIOChannel* input = g_io_channel_unix_new(STDIN_FILENO);
  g_io_channel_set_encoding(input, nullptr, nullptr);
  g_io_channel_set_flags(input, G_IO_FLAG_NONBLOCK, nullptr);
  g_io_add_watch(input, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), on_stdin, &driver);

  // The call starts from the loop, as a page's call would arrive.
  driver.host->post_to_main([command = std::string(argv[1]), args = std::move(*args)]() mutable {
    // The result ends the process from the loop, so a follow-up that is running there (an
    // inline cancel_http whose stop just ended this call) prints its answer first.
    driver.call(std::move(command), std::move(args), [](shell::Reply reply) {
      driver.host->post_to_main([reply = std::move(reply)] { finish(reply); });
    });
  });
  g_main_loop_run(loop);
  return 0;
}

}  // namespace quelvar::app
