// The GL window: a top-level window that shows what its context view draws, with its
// platform window (the application's own patcher window, whose view is the drawing
// surface and the source of mouse and key events) and the settings its view keeps
// across a rebuild.
#pragma once

#include <stdint.h>

#include "bundles/orvane/view/tzl_glview.h"

#ifdef __cplusplus
extern "C" {
#endif

// Read in place by the platform layer and the matrix window: keep the field order.
typedef struct _tzl_gl_window {
    object ob;
    void *owner;
    void *platform_window;
    tzl_gl_context_view *view;
    int64_t window_rect[4];
    int64_t fullscreen_rect[4];
    int64_t saved_rect[4];
    symbol *title;
    int64_t title_set;
    int64_t border;
    int64_t grow;
    int64_t fsmenubar;
    int64_t fullscreen;
    int64_t visible;
    int64_t floating;
    int64_t noaccel;
    int64_t shown_before;
    int64_t cache_valid;
    tzl_gl_context_view_cache cache;
    int64_t pickray;
    // Where the array attributes keep their count; their values live in window_rect.
    long rect_count;
} tzl_gl_window;

typedef struct _tzl_gl_window_impl {
    object ob;
    object *patcher;
    object *display_box;
    // The kernel object that the patcher and its view tell and call: engine objects are
    // not the kernel's, so it passes their notifications, mouse and key calls on to the
    // GL window.
    object *listener;
} tzl_gl_window_impl;

long tzl_gl_window_init(void);
long tzl_gl_window_create(tzl_gl_window *window);
long tzl_gl_window_destroy(tzl_gl_window *window);
long tzl_gl_window_setrect(tzl_gl_window *window, const int64_t *rect);
long tzl_gl_window_update_rect(tzl_gl_window *window, long flags);
long tzl_gl_window_start_rebuild(tzl_gl_window *window);
long tzl_gl_window_finish_rebuild(tzl_gl_window *window);
long tzl_gl_window_do_recreate(tzl_gl_window *window);
long tzl_gl_window_cansetwindowflag(tzl_gl_window *window);
long tzl_gl_window_fullscreen_needsrebuild(tzl_gl_window *window);
long tzl_gl_window_modifiers_to_tzl_modifiers(long flags);

// The platform layer.
long tzl_gl_window_impl_init(void);
long tzl_gl_window_impl_create(tzl_gl_window *window);
long tzl_gl_window_impl_create_window(tzl_gl_window *window);
long tzl_gl_window_impl_destroy(tzl_gl_window *window);
long tzl_gl_window_impl_setvisible(tzl_gl_window *window, long show);
long tzl_gl_window_impl_border(tzl_gl_window *window);
long tzl_gl_window_impl_grow(tzl_gl_window *window);
long tzl_gl_window_impl_floating(tzl_gl_window *window);
long tzl_gl_window_impl_fullscreen(tzl_gl_window *window);
long tzl_gl_window_impl_fullscreen_handleflags(tzl_gl_window *window);
long tzl_gl_window_impl_fsmenubar(tzl_gl_window *window);
long tzl_gl_window_impl_setup_noaccel(tzl_gl_window *window);
long tzl_gl_window_impl_noaccel_swap(tzl_gl_window *window);
long tzl_gl_window_impl_getrect(tzl_gl_window *window, int64_t *rect);
long tzl_gl_window_impl_setrect(tzl_gl_window *window, const int64_t *rect);
long tzl_gl_window_impl_current_screen(double x, double y, int64_t *rect);
long tzl_gl_window_impl_noaccel(tzl_gl_window *window);
long tzl_gl_window_impl_tzl_matrix(tzl_gl_window *window, symbol *name);
long tzl_gl_window_impl_settitle(tzl_gl_window *window, symbol *title);
long tzl_gl_window_impl_resize_notify(tzl_gl_window *window, void *sender, void *attribute);
long tzl_gl_window_impl_bringtofront(tzl_gl_window *window);
long tzl_gl_window_impl_remove(tzl_gl_window *window);
long tzl_window_listentoview(tzl_gl_window *window);
long tzl_gl_window_getnative_window(tzl_gl_window *window, void **out);
long tzl_gl_window_getnative_drawable(tzl_gl_window *window, void **out);
long tzl_gl_window_getscalefactor(tzl_gl_window *window, double *out);

#ifdef __cplusplus
}
#endif
