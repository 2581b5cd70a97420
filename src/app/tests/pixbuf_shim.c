/* LD_PRELOAD shim: gdk_pixbuf_new_from_bytes gives no pixbuf for 32x32 RGBA pixels, the window
   icon's form, so the fatal stop for a main window that cannot be made can be observed. Every
   other pixbuf is made as usual. */
#define _GNU_SOURCE
#include <dlfcn.h>

typedef void* (*from_bytes_fn)(void*, int, int, int, int, int, int);

void* gdk_pixbuf_new_from_bytes(void* data, int colorspace, int has_alpha, int bits_per_sample, int width,
                                int height, int rowstride) {
  if (has_alpha && bits_per_sample == 8 && width == 32 && height == 32 && rowstride == 128) return 0;
  from_bytes_fn real = (from_bytes_fn)dlsym(RTLD_NEXT, "gdk_pixbuf_new_from_bytes");
  return real(data, colorspace, has_alpha, bits_per_sample, width, height, rowstride);
}
