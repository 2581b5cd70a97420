// The desktop window against bare WebKitGTK windows on a virtual display of its own, each start
// with a fresh profile: first paint of the sign-in card against a trivial page's, idle memory (PSS
// summed over the process tree) on the sign-in card against about:blank, and the cold start of
// both on the same index.html.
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
#include "ratios.h"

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

// The mapped window named "Quelvar" once its content shows more than one colour (or, with
// `any_content`, once it is mapped: about:blank draws one colour).
bool window_drawn(Display* x, bool any_content = false) {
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
    if (any_content) {
      drawn = true;
      break;
    }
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

// What one start is measured for: the time to its first paint, and its memory once it has
// settled after that paint.
struct StartMeasure {
  bool any_content = false;  // about:blank: mapped counts as drawn
  std::chrono::milliseconds settle{500};
};

void cold_start(benchmark::State& state, std::vector<std::string> command, StartMeasure measure = {}) {
  Desktop& d = desktop();
  Display* x = XOpenDisplay(d.display.c_str());
  // The server can still be busy with the last start's clients leaving.
  for (int i = 0; i < 50 && !x; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    x = XOpenDisplay(d.display.c_str());
  }
  if (!x) {
    state.SkipWithError("no virtual display");
    return;
  }
  XSetErrorHandler(ignore_x_errors);
  double pss = 0;
  double mapped_ms = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string home = d.scratch + "/home";
    fs::remove_all(home);  // cold: no cache, no storage
    fs::create_directories(home);
    state.ResumeTiming();
    auto start = Clock::now();
    pid_t pid = spawn(command, {"DISPLAY=" + d.display, "DBUS_SESSION_BUS_ADDRESS=" + d.bus, "HOME=" + home,
                                "XDG_DATA_HOME=" + home + "/data", "XDG_CACHE_HOME=" + home + "/cache",
                                "XDG_CONFIG_HOME=" + home + "/config", "XDG_RUNTIME_DIR=" + home + "/runtime"});
    bool drawn = false;
    bool mapped = false;
    while (!drawn && Clock::now() - start < std::chrono::seconds(30)) {
      if (!mapped && window_drawn(x, true)) {
        mapped = true;
        mapped_ms += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      }
      drawn = window_drawn(x, measure.any_content);
      if (!drawn) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    state.PauseTiming();  // what follows is measurement and cleanup, not start-up
    if (!drawn) {
      stop_tree(pid);
      state.SkipWithError("the window did not draw within 30 s");
      state.ResumeTiming();
      break;
    }
    std::this_thread::sleep_for(measure.settle);  // let the processes settle
    pss = pss_megabytes(pid);
    stop_tree(pid);
    state.ResumeTiming();
  }
  state.counters["pss_MB"] = pss;  // of the last start, over the whole process tree
  // Spawn to the window's mapping, the part of the start before the page can draw (mean).
  if (state.iterations() > 0) state.counters["mapped_ms"] = mapped_ms / static_cast<double>(state.iterations());
  XCloseDisplay(x);
}

// Idle memory: only the counter compares; the time is the start's, as in the cases above.
void idle_memory(benchmark::State& state, std::vector<std::string> command, bool any_content) {
  cold_start(state, std::move(command), {any_content, std::chrono::seconds(3)});
  state.SetLabel(kCountersOnly);
}

constexpr const char* kTrivialPage = "data:text/html,<!doctype html><title>Quelvar</title><h1>Sign in</h1><p>A trivial page.</p>";

void BM_first_paint_ours(benchmark::State& state) { cold_start(state, {QUELVAR_PROGRAM}); }
void BM_first_paint_baseline(benchmark::State& state) { cold_start(state, {QUELVAR_BARE_WINDOW, kTrivialPage}); }
void BM_idle_memory_ours(benchmark::State& state) { idle_memory(state, {QUELVAR_PROGRAM}, false); }
void BM_idle_memory_baseline(benchmark::State& state) { idle_memory(state, {QUELVAR_BARE_WINDOW, "about:blank"}, true); }
void BM_cold_start_ours(benchmark::State& state) { cold_start(state, {QUELVAR_PROGRAM}); }
void BM_cold_start_baseline(benchmark::State& state) { cold_start(state, {QUELVAR_BARE_WINDOW, QUELVAR_DIST}); }

}  // namespace

// A few starts each (a start takes seconds); the time is their mean, the memory the last one's.
BENCHMARK(BM_first_paint_ours)->Name("window_first_paint/ours")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_first_paint_baseline)->Name("window_first_paint/baseline")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_idle_memory_ours)->Name("window_idle_memory/ours")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_idle_memory_baseline)->Name("window_idle_memory/baseline")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_cold_start_ours)->Name("window_cold_start/ours")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_cold_start_baseline)->Name("window_cold_start/baseline")->Unit(benchmark::kMillisecond)->Iterations(3);
