// Cold start of the desktop window (spawn to page drawn) and its memory (PSS over the process
// tree), against a bare WebKitGTK window showing the same index.html, on a virtual display of its own.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "child.h"

namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& extra_env) {
  return quelvar::bench::start(args, false, false, extra_env).pid;
}

std::vector<pid_t> tree_of(pid_t root) {
  std::vector<std::pair<pid_t, pid_t>> all;  // pid, parent
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    auto close = text.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(text.substr(close + 2));
    char state;
    pid_t parent;
    rest >> state >> parent;
    all.emplace_back(std::stoi(name), parent);
  }
  std::vector<pid_t> tree{root};
  for (std::size_t i = 0; i < tree.size(); ++i) {
    for (auto [pid, parent] : all) {
      if (parent == tree[i]) tree.push_back(pid);
    }
  }
  return tree;
}

double pss_megabytes(pid_t root) {
  double kb = 0;
  for (pid_t pid : tree_of(root)) {
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string line;
    while (std::getline(rollup, line)) {
      if (line.rfind("Pss:", 0) == 0) kb += std::atof(line.c_str() + 4);
    }
  }
  return kb / 1024.0;
}

void stop_tree(pid_t root) {
  for (pid_t pid : tree_of(root)) kill(pid, SIGTERM);
  waitpid(root, nullptr, 0);
}

// Xvfb and a session bus of the benchmark's own, started on first use.
struct Desktop {
  std::string display;
  std::string bus;
  std::string scratch;
  pid_t xvfb = -1;
  pid_t dbus = -1;

  Desktop() {
    char tmpl[] = "/tmp/quelvar-bench-XXXXXX";
    scratch = mkdtemp(tmpl);
    int n = 150;
    while (fs::exists("/tmp/.X11-unix/X" + std::to_string(n)) || fs::exists("/tmp/.X" + std::to_string(n) + "-lock")) ++n;
    display = ":" + std::to_string(n);
    xvfb = spawn({"Xvfb", display, "-screen", "0", "1920x1200x24", "-nolisten", "tcp"}, {});
    bus = "unix:path=" + scratch + "/bus";
    dbus = spawn({"dbus-daemon", "--session", "--nofork", "--address=" + bus}, {});
    for (int i = 0; i < 200 && !(fs::exists("/tmp/.X11-unix/X" + std::to_string(n)) && fs::exists(scratch + "/bus")); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
  }
  ~Desktop() {
    if (dbus > 0) stop_tree(dbus);
    if (xvfb > 0) stop_tree(xvfb);
    fs::remove_all(scratch);
  }
};

Desktop& desktop() {
  static Desktop d;
  return d;
}

// The mapped window named "Quelvar" once its content shows more than one colour.
bool window_drawn(Display* x) {
  Window root = DefaultRootWindow(x), parent, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(x, root, &root, &parent, &children, &count)) return false;
  bool drawn = false;
  for (unsigned i = 0; i < count && !drawn; ++i) {
    char* name = nullptr;
    XWindowAttributes attrs;
    if (!XFetchName(x, children[i], &name) || !name) continue;
    bool ours = std::strcmp(name, "Quelvar") == 0;
    XFree(name);
    if (!ours || !XGetWindowAttributes(x, children[i], &attrs) || attrs.map_state != IsViewable) continue;
    XImage* image = XGetImage(x, children[i], 0, 0, attrs.width, attrs.height, AllPlanes, ZPixmap);
    if (!image) continue;
    unsigned long first = XGetPixel(image, 0, 0);
    for (int y = 0; y < attrs.height && !drawn; y += 4) {
      for (int px = 0; px < attrs.width && !drawn; px += 4) drawn = XGetPixel(image, px, y) != first;
    }
    XDestroyImage(image);
  }
  if (children) XFree(children);
  return drawn;
}

int ignore_x_errors(Display*, XErrorEvent*) { return 0; }  // windows come and go while we look

void cold_start(benchmark::State& state, std::vector<std::string> command) {
  Desktop& d = desktop();
  Display* x = XOpenDisplay(d.display.c_str());
  if (!x) {
    state.SkipWithError("no virtual display");
    return;
  }
  XSetErrorHandler(ignore_x_errors);
  double pss = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string home = d.scratch + "/home";
    fs::remove_all(home);  // cold: no cache, no storage
    fs::create_directories(home);
    state.ResumeTiming();
    auto start = Clock::now();
    pid_t pid = spawn(command, {"DISPLAY=" + d.display, "DBUS_SESSION_BUS_ADDRESS=" + d.bus, "HOME=" + home,
                                "XDG_DATA_HOME=" + home + "/data", "XDG_CACHE_HOME=" + home + "/cache",
                                "XDG_CONFIG_HOME=" + home + "/config"});
    bool drawn = false;
    while (!drawn && Clock::now() - start < std::chrono::seconds(30)) {
      drawn = window_drawn(x);
      if (!drawn) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    state.PauseTiming();  // what follows is measurement and cleanup, not start-up
    if (!drawn) {
      stop_tree(pid);
      state.SkipWithError("the window did not draw within 30 s");
      state.ResumeTiming();
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // let the processes settle
    pss = pss_megabytes(pid);
    stop_tree(pid);
    state.ResumeTiming();
  }
  state.counters["pss_MB"] = pss;  // of the last start, over the whole process tree
  XCloseDisplay(x);
}

void BM_cold_start_ours(benchmark::State& state) { cold_start(state, {QUELVAR_PROGRAM}); }
void BM_cold_start_baseline(benchmark::State& state) { cold_start(state, {QUELVAR_BARE_WINDOW, QUELVAR_DIST}); }

}  // namespace

BENCHMARK(BM_cold_start_ours)->Name("window_cold_start/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_cold_start_baseline)->Name("window_cold_start/baseline")->Unit(benchmark::kMillisecond);
