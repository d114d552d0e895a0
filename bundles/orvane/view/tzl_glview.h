// The context view: the drawing destination of the GL bundle. A view owns at most one
// context and binds it to one target (a GL window, a pwindow box or a matrix drawn
// into offscreen); the root shared context is a view without a target whose context
// every shared view shares GL objects with. Views register under their name, turn the
// events of their targets into records and notifications, and set viewports.
#pragma once

#include <stdint.h>

#include "platform/tazzle/tazzleapi.h"
#include "ruv/hashtab.h"
#include "tzl_glcontext.h"
#include "tzl_glstate.h"

#ifdef __cplusplus
extern "C" {
#endif

// The last event of one kind: its atoms, how many are filled, and its kind.
typedef struct _tzl_gl_event_record {
    atom atoms[8];
    int32_t count;
    symbol *kind;
} tzl_gl_event_record;

typedef struct _tzl_gl_wheel_record {
    atom atoms[16];
    int32_t count;
    symbol *kind;
} tzl_gl_wheel_record;

// The settings a window keeps across a recreation of its view.
typedef struct _tzl_gl_context_view_cache {
    int64_t doublebuffer;
    int64_t fsaa;
    int64_t depthbuffer;
    int64_t stereo;
    int64_t sync;
    int64_t shared;
    int64_t idlemouse;
    int64_t mousewheel;
    int64_t allow_hi_res;
} tzl_gl_context_view_cache;

// Read in place by the windows and the render object: keep the field order.
typedef struct _tzl_gl_context_view {
    object ob;
    int64_t view_dirty;
    tzl_gl_context *view_context;
    symbol *shared_context;
    tzl_gl_event_record mouse_record;
    tzl_gl_wheel_record wheel_record;
    tzl_gl_event_record key_record;
    long canrebuild;
    long doublebuffer;
    long depthbuffer;
    long stereo;
    long view_frame[4];
    long fsaa;
    long sync;
    long shared;
    hashtab *shared_table;
    long idlemouse;
    long mousewheel;
    void *view_target;
    long view_target_kind;
    symbol *name;
    long reshaping;
    long ownerreshape;
    void *patcher_of_creation;
    long freeing;
    long creating;
    long destroying;
    float scalefactor;
    long allow_hi_res;
    char view_valid;
    char create_pending;
    void *native_window;
    char in_device;
    // The request flags the context was made with (after any step-down).
    long context_flags;
    // The name the view registered itself under (null when none).
    symbol *registered_as;
} tzl_gl_context_view;

// Target kinds of a view besides those of a context record.
enum : long { TZL_GL_VIEW_UNBOUND = -1 };

// Results of make_current, swap, leave and create.
enum : long { TZL_GL_VIEW_DONE = 0, TZL_GL_VIEW_NOT_READY = 1, TZL_GL_VIEW_FAILED = 2 };

long tzl_gl_context_view_init(void);
long orvane_view_init(void);

tzl_gl_context_view *tzl_gl_context_view_new(void);
void tzl_gl_context_view_free(tzl_gl_context_view *view);
long tzl_gl_context_view_attach(tzl_gl_context_view *view, void *target);
long tzl_gl_context_view_detach(tzl_gl_context_view *view);
long tzl_gl_context_view_rebuild(tzl_gl_context_view *view);
long tzl_gl_context_view_create(tzl_gl_context_view *view);
long tzl_gl_context_view_destroy(tzl_gl_context_view *view);
long tzl_gl_context_view_update(tzl_gl_context_view *view);
long tzl_gl_context_view_set_frame(tzl_gl_context_view *view, const long *frame);
long tzl_gl_context_view_get_frame(tzl_gl_context_view *view, long *frame);
long tzl_gl_context_view_reshape(tzl_gl_context_view *view);
long tzl_gl_context_view_set_viewport(tzl_gl_context_view *view, long x, long y, long width, long height);
long tzl_gl_context_view_make_current(tzl_gl_context_view *view);
long tzl_gl_context_view_leave(tzl_gl_context_view *view);
long tzl_gl_context_view_swap(tzl_gl_context_view *view);
long tzl_gl_context_view_clear(tzl_gl_context_view *view);
long tzl_gl_context_view_is_visible(tzl_gl_context_view *view);
long tzl_gl_context_view_is_valid(tzl_gl_context_view *view);
long tzl_gl_context_view_is_available(tzl_gl_context_view *view);

void tzl_gl_context_view_handle_mouse(tzl_gl_context_view *view, symbol *kind, long button, long x, long y,
                                      long modifiers);
void tzl_gl_context_view_handle_mousewheel(tzl_gl_context_view *view, symbol *kind, long button, long x,
                                           long y, long modifiers, double dx, double dy);
void tzl_gl_context_view_handle_key(tzl_gl_context_view *view, symbol *kind, long down, long keycode,
                                    long textchar, long modifiers);

long tzl_gl_context_view_setname(tzl_gl_context_view *view, void *attr, long ac, atom *av);
long tzl_gl_context_view_setshared_context(tzl_gl_context_view *view, void *attr, long ac, atom *av);
long tzl_gl_context_view_setscalefactor(tzl_gl_context_view *view, void *attr, long ac, atom *av);
long tzl_gl_context_view_setflag(tzl_gl_context_view *view, void *attr, long ac, atom *av);
void tzl_gl_context_view_defer_recreate(tzl_gl_context_view *view);
void tzl_gl_context_view_notify(tzl_gl_context_view *view, symbol *sender_name, symbol *msg, void *sender,
                                void *data);
long tzl_gl_context_view_disable_shared_context(tzl_gl_context_view *view);

long tzl_gl_context_view_share_context(symbol *name);
long tzl_gl_context_view_unshare_context(symbol *name);
long tzl_gl_context_view_are_shared(symbol *name1, symbol *name2);
tzl_gl_context_view *tzl_gl_context_view_create_root_shared_context(void);
// The root shared context when one was made, else null (nothing is made).
tzl_gl_context_view *tzl_gl_context_view_root_shared_context(void);
long tzl_gl_context_view_funall(void (*fn)(tzl_gl_context_view *view, void *arg), void *arg);

long tzl_gl_context_view_describe(tzl_gl_context_view *view, dictionary *d);
long tzl_gl_context_view_calcpickray(tzl_gl_context_view *view, long x, long y, float *ray);
long tzl_gl_context_view_copytocache(tzl_gl_context_view *view, tzl_gl_context_view_cache *cache);
long tzl_gl_context_view_copyfromcache(tzl_gl_context_view *view, const tzl_gl_context_view_cache *cache);
long tzl_gl_context_view_notify_textures_rebuild(tzl_gl_context_view *view);
long tzl_gl_context_view_register_jpatcher(void);

// Presenting a context record's frame and its swap interval.
long tzl_gl_context_swap_buffers(tzl_gl_context *ctx);
long tzl_gl_set_swap_interval(tzl_gl_context *ctx, long interval);

// The scene graph of a context name, its root, its drawing state, its owner, its camera
// under a pixel and its client objects: answered by the scene-graph layer when the
// bundle has one; the view treats their absence as "no scene graph".
void *tzl_gl_getscenegraph(symbol *name) __attribute__((weak));
void *tzl_gl_scenegraph_get_root(void *scenegraph) __attribute__((weak));
void *tzl_gl_scenegraph_get_camera_with_coord(void *scenegraph, long x, long y) __attribute__((weak));
tzl_gl_state *tzl_gl_scenegraph_get_state(void *scenegraph) __attribute__((weak));
void *tzl_gl_scenegraph_get_owner(void *scenegraph) __attribute__((weak));
symbol *tzl_gl_scenegraph_get_name(void *scenegraph) __attribute__((weak));
long tzl_gl_scenegraph_client_funall(void *scenegraph, void (*fn)(void *client, void *arg), void *arg)
    __attribute__((weak));

#ifdef __cplusplus
}
#endif
