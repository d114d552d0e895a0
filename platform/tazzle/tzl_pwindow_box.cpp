// The box "tzl.pwindow": a render destination inside a patcher. It holds a "tzl_pwindow"
// (the GL side, made by class name, which starts GL) and a "jglbox", whose X window at
// the box's place in the view is the native drawable the GL surface goes on. Whenever
// the box moves, is resized, scrolls or its view shows or hides, it sends the pwindow
// three rectangles in screen pixels: the box's area (frame), the visible part of the
// view (clip) and the visible part of the box, where the X window is put (window).
// Messages go to the pwindow (and through it to its view), and so does the pointer over
// the box as the view's mouse events; without GL the box paints the last matrix it was
// sent.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/tazzle/tazzleapi.h"
#include "platform/tazzle/tzl_boxargs.h"
#include "platform/tazzle/tzl_boxes.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/jglbox.h"
#include "ruv/jgraphics.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace {

struct PwindowBox {
    jbox box;
    void *pwindow;   // the engine's "tzl_pwindow", owned
    object *glbox;   // the native view host, owned
    object *view;    // the patcher view the box is shown in, or null
    symbol *name;    // the render context's name
    long visible;    // 0 hides the GL surface
    long ready;      // 1 once the box is made
    symbol *matrix;  // the last matrix sent, drawn while there is no GL
    outlet *out;
};

ruvclass *g_class = nullptr;

symbol *S(const char *s)
{
    return gensym(s);
}

// The box margin of the canvas around a box's area, in screen pixels at a zoom.
long margin_at(double zoom)
{
    return static_cast<long>(std::floor(zoom * 7.0 + 1.5e-8 + 0.5));
}

// A canvas rectangle of the view in screen pixels.
void to_screen(object *view, const rect &r, int64_t *out)
{
    long left = 0, top = 0, right = 0, bottom = 0;
    patcherview_canvas_to_screen(view, r.x, r.y, &left, &top);
    patcherview_canvas_to_screen(view, r.x + r.width, r.y + r.height, &right, &bottom);
    out[0] = left;
    out[1] = top;
    out[2] = std::max<long>(0, right - left);
    out[3] = std::max<long>(0, bottom - top);
}

bool has_gl(PwindowBox *x)
{
    return x->pwindow && tzl_attr_getlong(x->pwindow, S("hasgl"));
}

// The three rectangles of the box in its view, the X window put at the visible part.
bool frames_of(PwindowBox *x, int64_t *frame, int64_t *clip, int64_t *window)
{
    if (!x->view || object_isnogood(x->view)) return false;
    rect r{}, visible{};
    jbox_get_rect_for_view(reinterpret_cast<object *>(x), x->view, &r);
    object_method(x->view, S("getvisiblecanvasrect"), &visible);
    to_screen(x->view, r, frame);
    to_screen(x->view, visible, clip);
    const int64_t left = std::max(frame[0], clip[0]), top = std::max(frame[1], clip[1]);
    const int64_t right = std::min(frame[0] + frame[2], clip[0] + clip[2]);
    const int64_t bottom = std::min(frame[1] + frame[3], clip[1] + clip[3]);
    window[0] = left;
    window[1] = top;
    window[2] = std::max<int64_t>(0, right - left);
    window[3] = std::max<int64_t>(0, bottom - top);
    return true;
}

// Sends the pwindow the box's rectangles and puts the X window at the visible part.
void update_frame(PwindowBox *x)
{
    int64_t frame[4], clip[4], window[4];
    if (!x->pwindow || !frames_of(x, frame, clip, window)) return;
    const long m = margin_at(patcherview_get_zoomfactor(x->view));
    using SetRect = void (*)(object *, double, double, double, double);
    if (auto setrect = reinterpret_cast<SetRect>(zgetfn(x->glbox, S("setrect"))))
        setrect(x->glbox, double(m + window[0] - frame[0]), double(m + window[1] - frame[1]), double(window[2]),
                double(window[3]));
    const bool shown = x->visible && window[2] > 0 && window[3] > 0 && has_gl(x);
    object_method(x->glbox, S("setvisible"), shown ? 1 : 0);
    tzl_object_method(x->pwindow, S("set_glframes"), frame, clip, window);
}

// --- what the GL side asks of the box ---

void *m_getnativedrawable(PwindowBox *x, void **out)
{
    if (!out) return reinterpret_cast<void *>(TZL_ERR_INVALID_PTR);
    void *native = nullptr;
    if (x->glbox) object_method(x->glbox, S("nativewindow"), &native);
    *out = native;
    return native ? nullptr : reinterpret_cast<void *>(TZL_ERR_INVALID_PTR);
}

void *m_getglobalrect(PwindowBox *x, double *out)
{
    if (!out) return nullptr;
    int64_t frame[4] = {0, 0, 0, 0}, clip[4], window[4];
    frames_of(x, frame, clip, window);
    for (int i = 0; i < 4; ++i) out[i] = double(frame[i]);
    return nullptr;
}

// The GL surface is about to be made: the X window must be up.
void *m_glview_vis(PwindowBox *x)
{
    if (x->glbox && x->visible) object_method(x->glbox, S("setvisible"), 1);
    return nullptr;
}

void *m_update_frame(PwindowBox *x)
{
    update_frame(x);
    return nullptr;
}

// The view's notifications: a new frame was drawn, so the painted matrix gives way.
void *m_notify_tzl(PwindowBox *x, symbol *, symbol *msg, void *, void *)
{
    if (msg == S("swap") && x->matrix) {
        x->matrix = nullptr;
        jbox_redraw(&x->box);
    }
    return nullptr;
}

// --- the patcher view ---

void m_newpatcherview(PwindowBox *x, object *view)
{
    x->view = view;
    if (x->glbox) object_method(x->glbox, S("newpatcherview"), view);
    update_frame(x);
}

void m_freepatcherview(PwindowBox *x, object *view)
{
    if (x->glbox) object_method(x->glbox, S("freepatcherview"), view);
    if (x->view == view) x->view = nullptr;
}

void m_viewchanged(PwindowBox *x, object *view)
{
    if (view && view == x->view) update_frame(x);
}

void m_patcherview_invis(PwindowBox *x, object *view)
{
    if (view != x->view || !x->pwindow) return;
    if (x->glbox) object_method(x->glbox, S("setvisible"), 0);
    const int64_t none[4] = {0, 0, 0, 0};
    int64_t frame[4], clip[4], window[4];
    if (frames_of(x, frame, clip, window)) tzl_object_method(x->pwindow, S("set_glframes"), frame, none, none);
}

ruv_err m_notify(PwindowBox *x, symbol *s, symbol *msg, void *sender, void *data)
{
    if (msg == S("attr_modified") && sender == x) {
        symbol *name = static_cast<symbol *>(object_method(data, S("getname")));
        if (name == S("patching_rect") || name == S("presentation_rect")) update_frame(x);
    }
    return jbox_notify(&x->box, s, msg, sender, data);
}

// --- the pointer over the box, in pixels from its top left, to the view's events ---

void pointer(PwindowBox *x, object *view, const char *kind, long button, double px, double py, long modifiers)
{
    if (!x->pwindow) return;
    const double zoom = view ? patcherview_get_zoomfactor(view) : 1;
    tzl_object_method(x->pwindow, S("handle_mouse"), S(kind), button, (long)(px * zoom), (long)(py * zoom),
                      tzl_modifiers_from_kernel(modifiers));
}

// Each answers 1: the box takes the event.
#define TZL_PWINDOW_POINTER(name, kind, button)                                        \
    long m_##name(PwindowBox *x, object *view, double px, double py, long modifiers)  \
    {                                                                                  \
        pointer(x, view, kind, button, px, py, modifiers);                             \
        return 1;                                                                      \
    }
TZL_PWINDOW_POINTER(mousedown, "mouse", 1)
TZL_PWINDOW_POINTER(mousedrag, "mouse", 1)
TZL_PWINDOW_POINTER(mouseup, "mouse", 0)
TZL_PWINDOW_POINTER(mousemove, "mouseidle", 0)
TZL_PWINDOW_POINTER(mouseleave, "mouseidleout", 0)
#undef TZL_PWINDOW_POINTER

// --- messages and painting ---

void m_anything(PwindowBox *x, symbol *s, long argc, atom *argv)
{
    if (!s) return;
    if (s == S("tzl_matrix")) {
        x->matrix = argc > 0 && atom_gettype(argv) == atomtype_sym ? atom_getsym(argv) : nullptr;
        if (!has_gl(x)) jbox_redraw(&x->box);
        return;
    }
    if (!x->pwindow || tzl_object_method_typed(x->pwindow, s, argc, argv, nullptr) != 0)
        object_error(reinterpret_cast<object *>(x), "tzl.pwindow: doesn't understand %s", s->name);
}

// A 4-plane char matrix (alpha, red, green, blue) scaled into the box.
void paint_matrix(PwindowBox *x, t_jgraphics *g, const rect &r)
{
    void *m = tzl_object_findregistered(x->matrix);
    t_tzl_matrix_info info{};
    char *data = nullptr;
    if (!m || tzl_object_classname(m) != S("tzl_matrix")) return;
    tzl_object_method(m, S("getinfo"), &info);
    tzl_object_method(m, S("getdata"), &data);
    if (!data || info.type != S("char") || info.planecount != 4 || info.dimcount < 1) return;
    const long width = info.dim[0], height = info.dimcount > 1 ? info.dim[1] : 1;
    t_jsurface *image = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, width, height);
    if (!image) return;
    for (long y = 0; y < height; ++y)
        for (long px = 0; px < width; ++px) {
            const auto *c = reinterpret_cast<const unsigned char *>(data + y * info.dimstride[1] +
                                                                   px * info.dimstride[0]);
            const jrgba colour{c[1] / 255.0, c[2] / 255.0, c[3] / 255.0, c[0] / 255.0};
            jgraphics_image_surface_set_pixel(image, px, y, &colour);
        }
    const rect source{0, 0, double(width), double(height)};
    const rect dest{0, 0, r.width, r.height};
    jgraphics_image_surface_draw(g, image, &source, &dest);
    jgraphics_surface_destroy(image);
}

void m_paint(PwindowBox *x, object *view)
{
    auto *g = static_cast<t_jgraphics *>(patcherview_get_jgraphics(view));
    if (!g) return;
    rect r{};
    jbox_get_rect_for_view(reinterpret_cast<object *>(x), view, &r);
    jgraphics_set_source_rgba(g, 0, 0, 0, 1);
    jgraphics_rectangle_fill_fast(g, 0, 0, r.width, r.height);
    if (!has_gl(x) && x->matrix) paint_matrix(x, g, r);
}

// --- attributes ---

ruv_err set_name(PwindowBox *x, void *, long ac, atom *av)
{
    x->name = ac > 0 && av && atom_gettype(av) == atomtype_sym ? atom_getsym(av) : S("");
    // Always handed on: a new view of the pwindow takes the name again.
    if (x->pwindow) tzl_attr_setsym(x->pwindow, S("name"), x->name);
    return 0;
}

ruv_err set_visible(PwindowBox *x, void *, long ac, atom *av)
{
    if (ac < 1 || !av) return 0;
    x->visible = atom_getlong(av) ? 1 : 0;
    update_frame(x);
    return 0;
}

ruv_err get_size(PwindowBox *x, void *, long *ac, atom **av)
{
    if (!ac || !av) return RUV_ERR_INVALID_PTR;
    if (!*av || *ac < 2) {
        *av = static_cast<atom *>(sysmem_newptr(2 * sizeof(atom)));
        if (!*av) return RUV_ERR_OUT_OF_MEMORY;
    }
    *ac = 2;
    atom_setlong(*av, (long)x->box.patching_rect.width);
    atom_setlong(*av + 1, (long)x->box.patching_rect.height);
    return 0;
}

ruv_err set_size(PwindowBox *x, void *, long ac, atom *av)
{
    if (ac < 2 || !av) return 0;
    jsize size{std::max(1.0, atom_getfloat(av)), std::max(1.0, atom_getfloat(av + 1))};
    jbox_set_size(reinterpret_cast<object *>(x), &size);
    return 0;
}

// "tzl.pwindow p" typed into a box: its first word names the context.
void m_boxtextargs(dictionary *d, long argc, atom *argv)
{
    if (d && argc > 0 && argv && atom_gettype(argv) == atomtype_sym) dictionary_appendsym(d, S("name"), atom_getsym(argv));
}

void *pwindow_new(symbol *, long argc, atom *argv)
{
    dictionary *d = object_dictionaryarg(argc, argv);
    if (!d) return nullptr;
    auto *x = static_cast<PwindowBox *>(object_alloc(g_class));
    if (!x) return nullptr;
    if (jbox_new(&x->box, 0, argc, argv) != RUV_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->box.inner_object = reinterpret_cast<object *>(x);
    x->out = outlet_new(x, nullptr);
    x->visible = 1;
    x->name = S("");
    // Made by class name: the first one starts GL.
    x->pwindow = tzl_object_new(S("tzl_pwindow"), x);
    if (!x->pwindow) object_error(reinterpret_cast<object *>(x), "tzl.pwindow: no GL, matrices are painted");
    ruv_tzl_obex_tzlob_set(x, x->pwindow);
    jglbox_initclass();
    atom self;
    atom_setobj(&self, x);
    x->glbox = static_cast<object *>(object_new_typed(S("nobox"), S("jglbox"), 1, &self));
    attr_dictionary_process(x, d);
    jbox_ready(&x->box);
    x->ready = 1;
    return x;
}

void pwindow_free(PwindowBox *x)
{
    ruv_tzl_obex_tzlob_set(x, nullptr);
    if (x->pwindow) tzl_object_free(x->pwindow);
    x->pwindow = nullptr;
    if (x->glbox) object_free(x->glbox);
    x->glbox = nullptr;
    jbox_free(&x->box);
}

void add_attr(ruvclass *c, const char *name, const char *type, long flags, method get, method set, long offset)
{
    if (object *a = attr_offset_new(name, S(type), flags, get, set, offset)) class_addattr(c, a);
}

}  // namespace

void tzl_pwindow_box_register(void)
{
    if (g_class) return;
    ruvclass *c = class_new("tzl.pwindow", tzl_box_method(pwindow_new), tzl_box_method(pwindow_free),
                            (long)sizeof(PwindowBox), nullptr, atomtype_gimme, 0);
    if (!c) return;
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 0);
    class_addmethod(c, tzl_box_method(m_paint), "paint", atomtype_cant, 0);
    class_addmethod(c, tzl_box_method(m_anything), "anything", atomtype_gimme, 0);
    class_addmethod(c, tzl_box_method(m_notify), "notify", atomtype_cant, 0);
    class_addmethod(c, tzl_box_method(m_boxtextargs), "boxtextargs", atomtype_cant, 0);
    class_addmethod(c, tzl_box_method(m_newpatcherview), "newpatcherview", atomtype_cant, 0);
    class_addmethod(c, tzl_box_method(m_freepatcherview), "freepatcherview", atomtype_cant, 0);
    class_addmethod(c, tzl_box_method(m_viewchanged), "patcherview_vis", atomtype_cant, 0);
    class_addmethod(c, tzl_box_method(m_viewchanged), "boxscreenrectchanged", atomtype_cant, 0);
    class_addmethod(c, tzl_box_method(m_patcherview_invis), "patcherview_invis", atomtype_cant, 0);
    class_addmethod(c, tzl_box_method(m_getnativedrawable), "getnativedrawable", atomtype_cant, 0);
    class_addmethod(c, tzl_box_method(m_getglobalrect), "getglobalrect", atomtype_cant, 0);
    class_addmethod(c, tzl_box_method(m_glview_vis), "glview_vis", atomtype_cant, 0);
    class_addmethod(c, tzl_box_method(m_update_frame), "update_frame", atomtype_cant, 0);
    class_addmethod(c, tzl_box_method(m_notify_tzl), "notify_tzl", atomtype_cant, 0);
    class_addmethod(c, tzl_box_method(m_mousedown), "mousedown", atomtype_cant, 0);
    class_addmethod(c, tzl_box_method(m_mousedrag), "mousedrag", atomtype_cant, 0);
    class_addmethod(c, tzl_box_method(m_mouseup), "mouseup", atomtype_cant, 0);
    class_addmethod(c, tzl_box_method(m_mousemove), "mousemove", atomtype_cant, 0);
    class_addmethod(c, tzl_box_method(m_mouseleave), "mouseleave", atomtype_cant, 0);
    add_attr(c, "visible", "long", 0, nullptr, tzl_box_method(set_visible), offsetof(PwindowBox, visible));
    add_attr(c, "ready", "long", ATTR_FLAG_USER_NOSET, nullptr, nullptr, offsetof(PwindowBox, ready));
    add_attr(c, "name", "symbol", 0, nullptr, tzl_box_method(set_name), offsetof(PwindowBox, name));
    add_attr(c, "size", "long", 0, tzl_box_method(get_size), tzl_box_method(set_size), offsetof(PwindowBox, box));
    for (const char *saved : {"name", "visible"}) class_attr_addattr_parse(c, saved, "save", S("long"), 0, "1");
    class_register(S("box"), c);
    g_class = c;
}
