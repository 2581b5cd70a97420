// A message bus of the test's own (dbus-daemon --session), named in DBUS_SESSION_BUS_ADDRESS for
// this process and the programs it starts, and gone when the fixture ends; and a first instance
// on it that records what later launches hand over.
#pragma once

#include <fcntl.h>
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "shell/instance/single_instance.h"

extern char** environ;

class PrivateBus : public ::testing::Test {
 protected:
  void SetUp() override {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    // Its complaints about resource limits are not the test's business.
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    char* argv[] = {const_cast<char*>("dbus-daemon"), const_cast<char*>("--session"), const_cast<char*>("--nofork"),
                    const_cast<char*>("--print-address=1"), nullptr};
    const int rc = ::posix_spawnp(&daemon_, "dbus-daemon", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    ASSERT_EQ(rc, 0) << "dbus-daemon cannot be started";
    char c;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') address_ += c;
    ::close(fds[0]);
    ASSERT_FALSE(address_.empty()) << "dbus-daemon printed no address";
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
  }

  void TearDown() override {
    if (daemon_ > 0) {
      ::kill(daemon_, SIGTERM);
      ::waitpid(daemon_, nullptr, 0);
    }
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  }

  // A connection of its own that owns the single-instance name and exports nothing: an owner
  // that cannot take a hand-over. Null when that fails.
  GDBusConnection* squat_single_instance_name() const {
    GDBusConnection* squatter = g_dbus_connection_new_for_address_sync(
        address_.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    if (!squatter) return nullptr;
    GVariant* reply = g_dbus_connection_call_sync(
        squatter, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", std::string(quelvar::shell::kSingleInstanceBusName).c_str(), 4u), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (!reply) {
      g_object_unref(squatter);
      return nullptr;
    }
    g_variant_unref(reply);
    return squatter;
  }

  pid_t daemon_ = 0;
  std::string address_;
};

namespace quelvar::shell {

struct Received {
  std::vector<std::string> arguments;
  std::string working_directory;
  bool operator==(const Received&) const = default;
};

// The first instance, on a thread with its own main context as the program's main loop would be.
class Owner {
 public:
  Owner() : context_(g_main_context_new()), loop_(g_main_loop_new(context_, FALSE)) {
    std::unique_lock lock(mutex_);
    thread_ = std::thread([this] { serve(); });
    changed_.wait(lock, [this] { return started_; });
  }
  ~Owner() {
    g_main_loop_quit(loop_);
    thread_.join();
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
  }
  Claim claim() const { return claim_; }
  SingleInstance* instance() const { return instance_.get(); }

  // Waits until `count` hand-overs arrived (a guard against a hang, never a measured time).
  std::vector<Received> wait_for(std::size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(60), [&] { return received_.size() >= count; });
    return received_;
  }

 private:
  void serve() {
    g_main_context_push_thread_default(context_);
    ClaimOutcome outcome = claim_single_instance(std::vector<std::string>{"owner"}, "/", [this](auto args, auto cwd) {
      std::lock_guard lock(mutex_);
      received_.push_back({std::move(args), std::move(cwd)});
      changed_.notify_all();
    });
    {
      std::lock_guard lock(mutex_);
      claim_ = outcome.claim;
      instance_ = std::move(outcome.instance);
      started_ = true;
      changed_.notify_all();
    }
    g_main_loop_run(loop_);
    instance_.reset();
    g_main_context_pop_thread_default(context_);
  }

  GMainContext* context_;
  GMainLoop* loop_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool started_ = false;
  Claim claim_ = Claim::alone;
  SingleInstanceHandle instance_;
  std::vector<Received> received_;
};

}  // namespace quelvar::shell
