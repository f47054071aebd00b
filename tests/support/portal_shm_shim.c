/* Preloaded into xdg-desktop-portal-wlr 0.7.0 by scripts/wayland-session.
 *
 * That portal starts a cast only when the compositor announced a DMA-BUF format for the
 * screencopy frame (the frame's `linux_dmabuf` event); sway's pixman renderer announces shared
 * memory only (the `buffer` event). This library wraps the listener the portal installs on each
 * zwlr_screencopy_frame_v1 so that every `buffer` event is followed by a `linux_dmabuf` event of
 * the same size and format. The portal then negotiates with its PipeWire client, which takes
 * shared memory, and copies over shared memory as before. It relies on that version's listener
 * layout; scripts/wayland-session preloads it for that version only. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdint.h>
#include <string.h>

struct wl_proxy;
const char *wl_proxy_get_class(struct wl_proxy *proxy);

typedef void (*buffer_fn)(void *data, struct wl_proxy *frame, uint32_t format, uint32_t width,
                          uint32_t height, uint32_t stride);
typedef void (*dmabuf_fn)(void *data, struct wl_proxy *frame, uint32_t format, uint32_t width,
                          uint32_t height);

/* zwlr_screencopy_frame_v1 events in protocol order. */
enum { EV_BUFFER, EV_FLAGS, EV_READY, EV_FAILED, EV_DAMAGE, EV_LINUX_DMABUF, EV_BUFFER_DONE,
       EV_COUNT };

/* The portal installs one static listener on every frame; the wrapped copy is built once. */
static void (*const *original)(void);
static void (*wrapped[EV_COUNT])(void);

static uint32_t drm_fourcc_from_wl_shm(uint32_t format) {
    /* wl_shm keeps two formats of its own; every other value is already the DRM fourcc. */
    if (format == 0) return 0x34325241u; /* ARGB8888 'AR24' */
    if (format == 1) return 0x34325258u; /* XRGB8888 'XR24' */
    return format;
}

static void buffer_then_dmabuf(void *data, struct wl_proxy *frame, uint32_t format,
                               uint32_t width, uint32_t height, uint32_t stride) {
    ((buffer_fn)original[EV_BUFFER])(data, frame, format, width, height, stride);
    if (original[EV_LINUX_DMABUF])
        ((dmabuf_fn)original[EV_LINUX_DMABUF])(data, frame, drm_fourcc_from_wl_shm(format),
                                               width, height);
}

int wl_proxy_add_listener(struct wl_proxy *proxy, void (**implementation)(void), void *data) {
    static int (*next)(struct wl_proxy *, void (**)(void), void *);
    if (!next) next = (int (*)(struct wl_proxy *, void (**)(void), void *))dlsym(
                   RTLD_NEXT, "wl_proxy_add_listener");
    const char *cls = wl_proxy_get_class(proxy);
    if (cls && strcmp(cls, "zwlr_screencopy_frame_v1") == 0 && implementation[EV_BUFFER]) {
        if (original != (void (*const *)(void))implementation) {
            original = (void (*const *)(void))implementation;
            memcpy(wrapped, implementation, sizeof wrapped);
            wrapped[EV_BUFFER] = (void (*)(void))buffer_then_dmabuf;
        }
        implementation = wrapped;
    }
    return next(proxy, implementation, data);
}
