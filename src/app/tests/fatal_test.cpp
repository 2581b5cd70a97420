// The fatal start-up stops of the real program: exit status 101 and their one line on stderr.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

struct Outcome {
  int status = -1;
  std::string output;
};

Outcome run_shell(const std::string& command) {
  Outcome out;
  FILE* pipe = popen(("(" + command + ") 2>&1").c_str(), "r");
  if (!pipe) return out;
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.output.append(buf, n);
  int raw = pclose(pipe);
  out.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  return out;
}

}  // namespace

// Each run has no bus, so parallel runs never find one another's single-instance name.
TEST(FatalStops, NoDisplay) {
  auto out = run_shell("env -u DISPLAY -u WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus '" QUELVAR_EXE "'");
  EXPECT_EQ(out.status, 101) << out.output;
  EXPECT_NE(out.output.find("error while running Quelvar desktop application: "), std::string::npos) << out.output;
}

TEST(FatalStops, ContextThreadCannotStart) {
  // Under a 4 MiB default stack no other thread asks for exactly 8 MiB, so only ours fails.
  auto out = run_shell("ulimit -s 4096 && env -u DISPLAY -u WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus LD_PRELOAD='" QUELVAR_SHIM "' '" QUELVAR_EXE "'");
  EXPECT_EQ(out.status, 101) << out.output;
  EXPECT_NE(out.output.find("unable to create thread with 8MiB stack: Resource temporarily unavailable"),
            std::string::npos)
      << out.output;
  EXPECT_EQ(out.output.find("error while running"), std::string::npos) << out.output;
}

TEST(FatalStops, ContextCannotBeBuilt) {
  auto out = run_shell("env -u DISPLAY -u WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus '" QUELVAR_NOENTRY_EXE "'");
  EXPECT_EQ(out.status, 101) << out.output;
  EXPECT_NE(out.output.find("failed to create the generated application context: the embedded assets hold no "
                            "/index.html\n"),
            std::string::npos)
      << out.output;
}

TEST(FatalStops, MainWindowCannotBeMade) {
  // A real display of its own, so start-up reaches the window; the shim refuses only the window
  // icon's pixbuf. Fresh homes keep the run away from the user's data.
  char pattern[] = "/tmp/quelvar-fatal-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string home = pattern;
  auto out = run_shell("xvfb-run -a env -u WAYLAND_DISPLAY HOME='" + home + "' XDG_DATA_HOME='" + home +
                       "/data' XDG_CACHE_HOME='" + home + "/cache' XDG_CONFIG_HOME='" + home +
                       "/config' DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus LD_PRELOAD='" QUELVAR_PIXBUF_SHIM
                       "' timeout 120 '" QUELVAR_EXE "'");
  std::filesystem::remove_all(home);
  EXPECT_EQ(out.status, 101) << out.output;
  EXPECT_NE(out.output.find("Failed to setup app: the window icon cannot be made\n"), std::string::npos) << out.output;
  EXPECT_EQ(out.output.find("error while running"), std::string::npos) << out.output;
}
