// Window and pwindow destinations of context records: the native view a destination
// gives (an X window), the display under it, its scale, and the steps that put a new
// context on that view and set its sampling and buffers.
#include <GL/gl.h>

#include <algorithm>
#include <cstdint>

#include "platform/tazzle/tazzleapi.h"
#include "ruv/jgraphics_types.h"
#include "ruv/jmouse.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "tzl_glcontext.h"

namespace {

symbol *sym(const char *text)
{
    return gensym(text);
}

// Displays after the sixteenth are not looked at, so a target lying only on one of those counts as
// touching none.
constexpr long kMaxDisplays = 16;

// Strict comparisons mean that shared edges do not count: a window starting at x 1920 does not
// touch a display covering 0 to 1920.
bool touches(const rect &a, const rect &b)
{
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// Displays are numbered from 1 in the order the system lists them; 0 is none.
uint32_t firstDisplayTouching(const rect &area)
{
    const long count = std::min(jmonitor_getnumdisplays(), kMaxDisplays);
    for (long i = 0; i < count; ++i) {
        rect display{};
        jmonitor_getdisplayrect(0, i, &display);
        // The first display in the system's order wins, even if a later one holds more of the
        // area. Index 0 is returned as 1, keeping 0 free for none.
        if (touches(display, area)) return static_cast<uint32_t>(i + 1);
    }
    return 0;
}

uint32_t firstDisplayAt(double x, double y)
{
    return firstDisplayTouching(rect{x, y, 1, 1});
}

// The two failures are handled differently: none, a target without a box, still falls back to a
// default display, while refused, a window that would not give its rectangle, ends with no
// display.
enum class Area { found, none, refused };

// The destination's rectangle in global coordinates: a window's own, a pwindow's box's.
Area globalRect(void *target, rect *out)
{
    // The two kinds answer in different types: a window fills four 64-bit integers, a box four
    // doubles. Each buffer must match its method, as the pointer carries no type.
    if (tzl_object_classname(target) == sym("tzl_gl_window")) {
        int64_t r[4] = {0, 0, 0, 0};
        if (tzl_object_method(target, sym("getrect"), r)) return Area::refused;
        *out = rect{double(r[0]), double(r[1]), double(r[2]), double(r[3])};
        return Area::found;
    }
    void *box = tzl_object_method(target, sym("get_ruv_obj"));
    if (!box) return Area::none;
    double r[4] = {0, 0, 0, 0};
    tzl_object_method(box, sym("getglobalrect"), r);
    *out = rect{r[0], r[1], r[2], r[3]};
    return Area::found;
}

// Called once both the view request and the display lookup have succeeded, so a failed setup does
// not leave half of these three fields changed.
void storeTarget(void *target, tzl_gl_context_data *data, void *view, uint32_t display)
{
    data->display = display;
    data->drawable = view;
    data->scale = static_cast<float>(tzl_attr_getfloat(target, sym("scalefactor")));
}

// A destination that gives no view has nothing to draw in: its context is refused
// rather than left drawing into its placeholder pbuffer.
long attachView(nsgl_context *native, tzl_gl_context_data *data)
{
    if (!native || !data || !data->drawable) return TZL_ERR_INVALID_PTR;
    // The server has one resolution: a scale above 1 asks nothing more of the surface.
    if (nsglGetView(native) == data->drawable && nsglGetSurface(native)) return TZL_ERR_NONE;
    // Reached when the native context has another view, or the right view but no surface yet. An
    // unchanged view with a surface is left alone above.
    return nsglSetView(native, data->drawable);
}

}  // namespace

extern "C" {

uint32_t tzl_gl_context_platform_getnativedev(void *target)
{
    if (!target) return 0;
    rect area{};
    const Area found = globalRect(target, &area);
    if (found == Area::refused) return 0;
    // An area that touches no display, or a target without a box, is given the display at the
    // point 100, 100. The message is posted only if that finds nothing either.
    uint32_t display = found == Area::found ? firstDisplayTouching(area) : 0;
    if (!display) display = firstDisplayAt(100, 100);
    if (!display) object_post(nullptr, "tzl.gl.context: no device for new gl context!");
    return display;
}

long tzl_gl_context_platform_display_changed(void *target, uint32_t display)
{
    // A target that yields no display gives 0, which counts as a change from any real display
    // number.
    return tzl_gl_context_platform_getnativedev(target) != display;
}

long tzl_gl_context_platform_valid_window(void *target)
{
    if (!target) return 0;
    void *box = tzl_object_method(target, sym("get_ruv_obj"));
    if (!box) return 0;
    void *view = nullptr;
    tzl_object_method(box, sym("getnativedrawable"), &view);
    // The box can hand out a view whose X window is already gone, so the window itself is checked
    // as well as the pointer.
    return view && nsglWindowExists(view);
}

long tzl_gl_context_setup_platform_window_target(void *target, tzl_gl_context_data *data)
{
    if (!target || !data) return TZL_ERR_INVALID_PTR;
    void *view = nullptr;
    // The method's return value is a status carried in a pointer; anything but 0 is passed to the
    // caller unchanged. A null view is not caught here but later, in attachView.
    if (long result = reinterpret_cast<long>(tzl_object_method(target, sym("getnative_drawable"), &view)))
        return result;
    const uint32_t display = tzl_gl_context_platform_getnativedev(target);
    if (!display) return TZL_ERR_HW_UNAVAILABLE;
    storeTarget(target, data, view, display);
    return TZL_ERR_NONE;
}

long tzl_gl_context_setup_platform_pwindow_target(void *target, tzl_gl_context_data *data)
{
    if (!target || !data) return TZL_ERR_INVALID_PTR;
    void *box = tzl_object_method(target, sym("get_ruv_obj"));
    // Checked before the display lookup, which would accept a target without a box and choose the
    // default display for it.
    if (!box) {
        object_post(nullptr, "tzl.gl.context: no ruv object for tzl.pwindow!");
        return TZL_ERR_INVALID_OBJ;
    }
    tzl_object_method(box, sym("glview_vis"));
    void *view = nullptr;
    if (tzl_object_method(box, sym("getnativedrawable"), &view)) return TZL_ERR_INVALID_OBJ;
    const uint32_t display = tzl_gl_context_platform_getnativedev(target);
    if (!display) return TZL_ERR_HW_UNAVAILABLE;
    storeTarget(target, data, view, display);
    return TZL_ERR_NONE;
}

// The pixel format is changed before the platform step, so target_kind and color_mode keep their
// new values even when that step fails.
long tzl_gl_context_setup_window_target(void *target, tzl_gl_context_data *data)
{
    if (!target || !data || !data->pixelformat) return TZL_ERR_INVALID_PTR;
    data->pixelformat->target_kind = 0;
    data->pixelformat->color_mode = 4;
    return tzl_gl_context_setup_platform_window_target(target, data);
}

long tzl_gl_context_setup_pwindow_target(void *target, tzl_gl_context_data *data)
{
    if (!target || !data || !data->pixelformat) return TZL_ERR_INVALID_PTR;
    data->pixelformat->target_kind = 0;
    data->pixelformat->color_mode = 4;
    return tzl_gl_context_setup_platform_pwindow_target(target, data);
}

long tzl_gl_context_attach_tzl_window(nsgl_context *native, tzl_gl_context_data *data)
{
    return attachView(native, data);
}

long tzl_gl_context_attach_tzl_pwindow(nsgl_context *native, tzl_gl_context_data *data)
{
    return attachView(native, data);
}

// A matrix target has no view to attach, so there is nothing that can fail.
long tzl_gl_context_attach_tzl_matrix(nsgl_context *)
{
    return TZL_ERR_NONE;
}

long tzl_gl_context_attach_window(long kind, tzl_gl_context_data *data)
{
    if (!data) return TZL_ERR_INVALID_PTR;
    // For both window kinds data->native and data->drawable must be filled in beforehand, or
    // attachView answers TZL_ERR_INVALID_PTR. An unknown kind is taken as having nothing to attach
    // and succeeds.
    switch (kind) {
        case TZL_GL_TARGET_WINDOW:
            return tzl_gl_context_attach_tzl_window(data->native, data);
        case TZL_GL_TARGET_PWINDOW:
            return tzl_gl_context_attach_tzl_pwindow(data->native, data);
        case TZL_GL_TARGET_MATRIX:
            return tzl_gl_context_attach_tzl_matrix(data->native);
        default:
            return TZL_ERR_NONE;
    }
}

long tzl_gl_context_update(nsgl_context *native, tzl_gl_context_data *)
{
    if (!native) return TZL_ERR_INVALID_PTR;
    // Switches the native context without touching the stored record. If that record belongs to
    // another native context, tzl_gl_get_context answers null until tzl_gl_set_context is called.
    nsglSetCurrentContext(native);
    nsglUpdateContext(native);
    return TZL_ERR_NONE;
}

long tzl_gl_context_set_multisampling(long, tzl_gl_pixelformat *pf)
{
    if (!pf) return TZL_ERR_INVALID_PTR;
    // Acts on whichever context is current, so the new one has to be made current first. The
    // result is a GL error code, not a TZL_ERR value, and is also 0 when error checking is off.
    if (pf->samples)
        glEnable(GL_MULTISAMPLE);
    else
        glDisable(GL_MULTISAMPLE);
    return tzl_gl_report_error("tzl_gl_create_context: multisamples");
}

long tzl_gl_context_set_buffering(tzl_gl_pixelformat *pf)
{
    if (!pf) return TZL_ERR_INVALID_PTR;
    // Reading and drawing are set to the same buffer, so pixels read back are those just drawn.
    // Without double buffering that is the front buffer.
    const GLenum buffer = pf->double_buffer ? GL_BACK : GL_FRONT;
    glDrawBuffer(buffer);
    glReadBuffer(buffer);
    return tzl_gl_report_error("tzl_gl_create_context: read/draw buffer");
}

long tzl_gl_context_window_is_set(nsgl_context *native)
{
    // Tells whether the native context has a surface to draw to, not whether it is the current
    // one.
    return nsglGetSurface(native) != 0;
}

}  // extern "C"
