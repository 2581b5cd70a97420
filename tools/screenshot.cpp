// quelvar-screenshot: saves the X display's root window (or one window) as PNG. With --wait-drawn,
// it first waits until the window shows more than one colour, i.e. its page has been drawn.
#include <gdk/gdk.h>
#include <gdk/gdkx.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

bool has_two_colours(GdkPixbuf* image) {
  const int w = gdk_pixbuf_get_width(image), h = gdk_pixbuf_get_height(image);
  const int n = gdk_pixbuf_get_n_channels(image), stride = gdk_pixbuf_get_rowstride(image);
  const guchar* p = gdk_pixbuf_read_pixels(image);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const guchar* px = p + y * stride + x * n;
      if (px[0] != p[0] || px[1] != p[1] || px[2] != p[2]) return true;
    }
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  std::string out;
  unsigned long window_id = 0;
  double wait_seconds = 0;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string flag = argv[i];
    if (flag == "--out") out = argv[i + 1];
    else if (flag == "--window") window_id = std::strtoul(argv[i + 1], nullptr, 0);
    else if (flag == "--wait-drawn") wait_seconds = std::atof(argv[i + 1]);
  }
  if (out.empty()) {
    std::fprintf(stderr, "usage: quelvar-screenshot --out FILE.png [--window ID] [--wait-drawn SECONDS]\n");
    return 2;
  }
  if (!gdk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "quelvar-screenshot: cannot open display\n");
    return 1;
  }
  // A window is read back through the root window at its place, which works for any visual.
  GdkWindow* root = gdk_get_default_root_window();
  int x = 0, y = 0, width = gdk_window_get_width(root), height = gdk_window_get_height(root);
  if (window_id) {
    GdkWindow* window = gdk_x11_window_foreign_new_for_display(gdk_display_get_default(), window_id);
    if (!window) {
      std::fprintf(stderr, "quelvar-screenshot: no window %lu\n", window_id);
      return 1;
    }
    gdk_window_get_origin(window, &x, &y);
    width = gdk_window_get_width(window);
    height = gdk_window_get_height(window);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(wait_seconds);
  GdkPixbuf* image = nullptr;
  while (true) {
    if (image) g_object_unref(image);
    image = gdk_pixbuf_get_from_window(root, x, y, width, height);
    if (!image) {
      std::fprintf(stderr, "quelvar-screenshot: the window cannot be read\n");
      return 1;
    }
    if (wait_seconds <= 0 || has_two_colours(image) || std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  GError* error = nullptr;
  if (!gdk_pixbuf_save(image, out.c_str(), "png", &error, nullptr)) {
    std::fprintf(stderr, "quelvar-screenshot: %s\n", error->message);
    return 1;
  }
  return has_two_colours(image) ? 0 : 3;  // 3: saved, but the window shows one colour only
}
