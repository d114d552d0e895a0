// The view's class: its attributes and their setters (names, sharing, the scale
// factor), its methods, the event records, the description, the pick ray, the settings
// cache and the presentation of a context record's frame.
#include <GL/gl.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "bundles/orvane/context/tzl_glattrs.h"
#include "platform/tazzle/tazzle_matrix4.h"
#include "ruv/atom.h"
#include "ruv/defer.h"
#include "ruv/dictionary.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "tzl_glview.h"
#include "tzl_glview_internal.h"

using namespace tzl_glview_internal;

namespace {

// Null until tzl_gl_context_view_init has made the class; that function also uses it as its
// "already done" test.
t_tzl_class *g_view_class = nullptr;

// The cast drops the signature, so the compiler no longer checks a call. A function passed through
// here must take exactly the arguments that the engine sends for its message or attribute.
template <typename F>
method M(F fn)
{
    return reinterpret_cast<method>(fn);
}

// The long fields that the flag setter writes, by attribute object.
struct FlagField {
    void *attr;
    long offset;
    symbol *name;
};
std::vector<FlagField> &flag_fields()
{
    // Allocated on first use and never deleted, so the setter can still walk the list while static
    // objects are being torn down at exit.
    static auto *fields = new std::vector<FlagField>;
    return *fields;
}

// A modifier word as five flags of 0 or 1.
void set_modifier_bits(atom *out, long modifiers)
{
    // Bit 0 lands in out[0]: modifiers 5 gives 1, 0, 1, 0, 0. The caller must have room for five
    // atoms from out on.
    for (int bit = 0; bit < 5; ++bit) atom_setlong(out + bit, (modifiers >> bit) & 1);
}

symbol *string_symbol(const char *text)
{
    return gensym(text ? text : "");
}

// 4-by-4 matrices in GL's order (column after column); the engine's matrix service
// has products but no inverse or point transformation.
bool invert(const float *m, float *out)
{
    // Gauss-Jordan elimination on the matrix with an identity beside it. Row steps turn the left
    // half into the identity, which leaves the inverse in the right half. The work is done in
    // double to lose less precision before the result is cut back to float.
    double a[4][8];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            // Column order puts row r of column c at c * 4 + r, so the x translation (row 0,
            // column 3) is read from m[12]. The final loop writes out by the same rule.
            a[r][c] = m[c * 4 + r];
            a[r][c + 4] = r == c ? 1 : 0;
        }
    for (int c = 0; c < 4; ++c) {
        // The largest remaining value in the column becomes the pivot, which avoids dividing by a
        // small one and covers a zero on the diagonal.
        int pivot = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
        // Only an exact zero counts as singular. The function then leaves before it has written to
        // out, so a caller must test the result before using the matrix.
        if (a[pivot][c] == 0) return false;
        if (pivot != c)
            for (int k = 0; k < 8; ++k) std::swap(a[c][k], a[pivot][k]);
        // Copied first because the loop overwrites a[c][c] itself when k reaches c; the factor f
        // below is copied for the same reason.
        const double d = a[c][c];
        for (int k = 0; k < 8; ++k) a[c][k] /= d;
        for (int r = 0; r < 4; ++r)
            if (r != c && a[r][c] != 0) {
                const double f = a[r][c];
                for (int k = 0; k < 8; ++k) a[r][k] -= f * a[c][k];
            }
    }
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out[c * 4 + r] = (float)a[r][c + 4];
    return true;
}

// Treats p as a point with w = 1 and divides by the resulting w, as a projection or its inverse
// needs. A w of 0 is replaced by 1, so the coordinates come back undivided instead of infinite.
void transform_point(const float *m, const float *p, float *out)
{
    float v[4];
    for (int row = 0; row < 4; ++row)
        v[row] = m[row] * p[0] + m[4 + row] * p[1] + m[8 + row] * p[2] + m[12 + row];
    const float w = v[3] != 0 ? v[3] : 1;
    for (int i = 0; i < 3; ++i) out[i] = v[i] / w;
}

#ifdef TZL_GL_SKETCH_CORE
// The sketch's build: the application kit stands in as one above version 1265, where a
// flag change asks the owner to recreate only for allow_hi_res; before it, the view was
// marked for rebuild and, holding a context, rebuilt at once.
extern "C" long tzl_gl_cocoa_running_yosemite(void)
{
    return 1;
}

void tzl_gl_context_defer_recreate(tzl_gl_context_view *view, symbol *attr)
{
    if (!view) return;
    if (tzl_gl_cocoa_running_yosemite()) {
        if (attr == sym("allow_hi_res") && view->view_target)
            tzl_object_method(view->view_target, sym("recreate"));
        return;
    }
    if (!view->view_target || view->view_target_kind == -1 || attr == sym("sync")) return;
    view->view_dirty = 1;
    if (view->view_context) tzl_gl_context_view_rebuild(view);
}

void run_recreate(tzl_gl_context_view *view, symbol *attr, long, atom *)
{
    tzl_gl_context_defer_recreate(view, attr);
}
#else
// Here the attribute's name plays no part: a change to any flag routed through the flag setter
// asks the owner to recreate.
void run_recreate(tzl_gl_context_view *view, symbol *, long, atom *)
{
    tzl_gl_context_view_defer_recreate(view);
}
#endif

// Methods whose arguments come as the engine hands them.
void *m_rebuild(tzl_gl_context_view *x)
{
    // The long result travels back inside the pointer-sized return value, so a caller reads it as
    // a number and must not dereference it. The wrappers below that cast a result do the same.
    return (void *)tzl_gl_context_view_rebuild(x);
}
void *m_destroy(tzl_gl_context_view *x)
{
    return (void *)tzl_gl_context_view_destroy(x);
}
void *m_update(tzl_gl_context_view *x)
{
    return (void *)tzl_gl_context_view_update(x);
}
void *m_reshape(tzl_gl_context_view *x)
{
    return (void *)tzl_gl_context_view_reshape(x);
}
void *m_attach(tzl_gl_context_view *x, void *target)
{
    return (void *)tzl_gl_context_view_attach(x, target);
}
void *m_set_frame(tzl_gl_context_view *x, const long *frame)
{
    return (void *)tzl_gl_context_view_set_frame(x, frame);
}
void *m_get_frame(tzl_gl_context_view *x, long *frame)
{
    return (void *)tzl_gl_context_view_get_frame(x, frame);
}
void *m_handle_key(tzl_gl_context_view *x, symbol *kind, long down, long key, long text, long modifiers)
{
    tzl_gl_context_view_handle_key(x, kind, down, key, text, modifiers);
    return nullptr;
}
void *m_handle_mouse(tzl_gl_context_view *x, symbol *kind, long button, long px, long py, long modifiers)
{
    tzl_gl_context_view_handle_mouse(x, kind, button, px, py, modifiers);
    return nullptr;
}
// Pointer-sized arguments only cross the engine's calls: the deltas come by address.
void *m_handle_mousewheel(tzl_gl_context_view *x, symbol *kind, long button, long px, long py, long modifiers,
                          const double *dx, const double *dy)
{
    // A missing delta address counts as no movement on that axis.
    tzl_gl_context_view_handle_mousewheel(x, kind, button, px, py, modifiers, dx ? *dx : 0, dy ? *dy : 0);
    return nullptr;
}
// Hands out the address of the record inside the view, not a copy. The next event of that sort
// overwrites what the caller sees, and the pointer must not outlive the view. Null as the result
// means success, since it reads as error code 0.
template <typename R>
void *store_address(R *record, void **out)
{
    if (!out) return (void *)TZL_ERR_INVALID_PTR;
    *out = record;
    return nullptr;
}
void *m_get_key_info(tzl_gl_context_view *x, void **out)
{
    return store_address(&x->key_record, out);
}
void *m_get_mouse_info(tzl_gl_context_view *x, void **out)
{
    return store_address(&x->mouse_record, out);
}
void *m_get_mousewheel_info(tzl_gl_context_view *x, void **out)
{
    return store_address(&x->wheel_record, out);
}
void *m_getcontext(tzl_gl_context_view *x)
{
    return x->view_context;
}
void *m_gettarget(tzl_gl_context_view *x)
{
    return x->view_target;
}
void *m_make_current(tzl_gl_context_view *x)
{
    return (void *)tzl_gl_context_view_make_current(x);
}
void *m_swap(tzl_gl_context_view *x)
{
    return (void *)tzl_gl_context_view_swap(x);
}
void *m_leave(tzl_gl_context_view *x)
{
    return (void *)tzl_gl_context_view_leave(x);
}
void *m_is_visible(tzl_gl_context_view *x)
{
    return (void *)tzl_gl_context_view_is_visible(x);
}
void *m_is_valid(tzl_gl_context_view *x)
{
    return (void *)tzl_gl_context_view_is_valid(x);
}
void *m_describe(tzl_gl_context_view *x, dictionary *d)
{
    return (void *)tzl_gl_context_view_describe(x, d);
}
void *m_calcpickray(tzl_gl_context_view *x, long px, long py, float *ray)
{
    return (void *)tzl_gl_context_view_calcpickray(x, px, py, ray);
}
void *m_copytocache(tzl_gl_context_view *x, tzl_gl_context_view_cache *cache)
{
    return (void *)tzl_gl_context_view_copytocache(x, cache);
}
void *m_copyfromcache(tzl_gl_context_view *x, const tzl_gl_context_view_cache *cache)
{
    return (void *)tzl_gl_context_view_copyfromcache(x, cache);
}
void *m_setnativewindow(tzl_gl_context_view *x, void *window)
{
    // Only stores the handle; nothing is rebuilt here, so an existing context is left as it was.
    x->native_window = window;
    return nullptr;
}
void *m_getoffscreentex(tzl_gl_context_view *x)
{
    // The capture texture belongs to the context, not to the view. Without a context the getter
    // answers null and the setter below drops its argument. tzl_gl_context_swap_buffers uses this
    // texture for matrix targets.
    return x->view_context ? x->view_context->capture_texture : nullptr;
}
void *m_setoffscreentex(tzl_gl_context_view *x, void *texture)
{
    if (x->view_context) x->view_context->capture_texture = texture;
    return nullptr;
}
void *m_notify(tzl_gl_context_view *x, symbol *sender_name, symbol *msg, void *sender, void *data)
{
    tzl_gl_context_view_notify(x, sender_name, msg, sender, data);
    return nullptr;
}
void *m_register(tzl_gl_context_view *x, symbol *name)
{
    void *registered = tzl_object_register(x, name);
    // Recorded only when registration succeeds, so registered_as does not name a failed attempt.
    // The name attribute is left alone here; tzl_gl_context_view_setname is what keeps the two in
    // step.
    if (registered) x->registered_as = name;
    return registered;
}

void add_attributes(t_tzl_class *c)
{
    using V = tzl_gl_context_view;
    const long user = 0x08040000;
    // Each row gives name, type, flags, getter, setter and the field's offset in the view. The
    // type must agree with the field's real C type, because the value is reached through that
    // offset.
    const tzl_gl_attr_entry entries[] = {
        {"canrebuild", "long", 0x08040300, nullptr, nullptr, offsetof(V, canrebuild)},
        {"doublebuffer", "long", user, nullptr, nullptr, offsetof(V, doublebuffer)},
        {"fsaa", "long", user, nullptr, nullptr, offsetof(V, fsaa)},
        {"depthbuffer", "long", user, nullptr, nullptr, offsetof(V, depthbuffer)},
        {"stereo", "long", user, nullptr, nullptr, offsetof(V, stereo)},
        {"sync", "long", user, nullptr, nullptr, offsetof(V, sync)},
        {"shared", "long", user, nullptr, nullptr, offsetof(V, shared)},
        {"idlemouse", "long", user, nullptr, nullptr, offsetof(V, idlemouse)},
        {"mousewheel", "long", user, nullptr, nullptr, offsetof(V, mousewheel)},
        {"name", "symbol", user, nullptr, M(tzl_gl_context_view_setname), offsetof(V, name)},
        {"ownerreshape", "long", 0x302, nullptr, nullptr, offsetof(V, ownerreshape)},
        {"freeing", "long", 0x302, nullptr, nullptr, offsetof(V, freeing)},
        {"shared_context", "symbol", 0x302, nullptr, M(tzl_gl_context_view_setshared_context),
         offsetof(V, shared_context)},
        {"scalefactor", "float32", 0x300, nullptr, M(tzl_gl_context_view_setscalefactor),
         offsetof(V, scalefactor)},
        {"allow_hi_res", "long", 0x300, nullptr, M(tzl_gl_context_view_setflag), offsetof(V, allow_hi_res)},
    };
    for (const tzl_gl_attr_entry &entry : entries) {
        void *attr = tzl_gl_add_offset_attr(c, entry);
        // Rows that use the shared flag setter are remembered by their attribute object, which is
        // how the setter later finds the field to write. In this table that is allow_hi_res alone;
        // another flag joins by naming the same setter. An attribute that could not be created is
        // skipped.
        if (attr && entry.set == M(tzl_gl_context_view_setflag))
            flag_fields().push_back({attr, entry.offset, sym(entry.name)});
    }
}

void add_methods(t_tzl_class *c)
{
    // The strings are the message names that callers send, so renaming one breaks its senders.
    // Each wrapper's parameters must match what is sent under its name.
    const tzl_gl_method_entry entries[] = {
        {M(m_rebuild), "rebuild"},
        {M(m_destroy), "destroy"},
        {M(m_update), "update"},
        {M(m_reshape), "reshape"},
        {M(m_attach), "attach"},
        {M(m_set_frame), "set_frame"},
        {M(m_get_frame), "get_frame"},
        {M(m_handle_key), "handle_key"},
        {M(m_get_key_info), "get_key_info"},
        {M(m_handle_mouse), "handle_mouse"},
        {M(m_handle_mousewheel), "handle_mousewheel"},
        {M(m_get_mouse_info), "get_mouse_info"},
        {M(m_get_mousewheel_info), "get_mousewheel_info"},
        {M(m_getcontext), "getcontext"},
        {M(m_gettarget), "gettarget"},
        {M(m_make_current), "make_current"},
        {M(m_swap), "swap"},
        {M(m_leave), "leave"},
        {M(m_is_visible), "is_visible"},
        {M(m_is_valid), "is_valid"},
        {M(m_describe), "describe"},
        {M(m_calcpickray), "calcpickray"},
        {M(m_copytocache), "copytocache"},
        {M(m_copyfromcache), "copyfromcache"},
        {M(m_setnativewindow), "setnativewindow"},
        {M(m_getoffscreentex), "getoffscreentex"},
        {M(m_setoffscreentex), "setoffscreentex"},
        {M(m_notify), "notify"},
        {M(m_register), "register"},
    };
    tzl_gl_add_methods(c, entries, (long)TZL_METHOD_PRIVATE);
}

}  // namespace

namespace tzl_glview_internal {

t_tzl_class *view_class()
{
    // Creates the class on first demand, so callers need not run the init function first. The
    // result is still null if the class could not be made.
    if (!g_view_class) tzl_gl_context_view_init();
    return g_view_class;
}

}  // namespace tzl_glview_internal

extern "C" {

long tzl_gl_context_view_init(void)
{
    if (g_view_class) return 0;
    t_tzl_class *c = tzl_class_new("tzl_gl_context_view", M(tzl_gl_context_view_new),
                                   M(tzl_gl_context_view_free), sizeof(tzl_gl_context_view), 0);
    if (!c) return TZL_ERR_GENERIC;
    // Set before the class is filled in, so a repeated call to this function returns 0 and does
    // not create a second class. Registration comes last, after methods and attributes are in
    // place.
    g_view_class = c;
    add_methods(c);
    add_attributes(c);
    ps();
    views();
    return tzl_class_register(c);
}

long orvane_view_init(void)
{
    return tzl_gl_context_view_init();
}

// Moves the view from its old name to the new one in a fixed order: check, release the old name,
// store, claim the new one, then tell the others. An empty name leaves the view unregistered.
long tzl_gl_context_view_setname(tzl_gl_context_view *view, void *attr, long ac, atom *av)
{
    if (!view || !attr) return TZL_ERR_INVALID_PTR;
    if (ac < 1 || !av) return 0;
    symbol *name = atom_getsym(av);
    // Symbols are unique per text, so comparing pointers compares names. Setting the same name
    // again has no side effects.
    if (name == view->name) return 0;
    void *holder = tzl_object_findregistered(name);
    // Checked before anything is changed. If one view holds "foo" and a second asks for it, the
    // second gets an error and keeps its old name, registration and sharing.
    if (holder && holder != view) {
        object_error(nullptr, "object already registered under name: %s", name->name);
        return TZL_ERR_GENERIC;
    }
    if (view->name != empty()) {
        tzl_object_unregister(view);
        view->registered_as = nullptr;
        // Must run while view->name still holds the old name, since that is the name to withdraw
        // from sharing.
        if (view->shared) tzl_gl_context_view_unshare_context(view->name);
    }
    view->name = name;
    if (name != empty()) {
        if (tzl_object_register(view, name)) view->registered_as = name;
        if (view->shared) tzl_gl_context_view_share_context(name);
    }
    tzl_gl_context_dirty();
    // Comes last so that a target asking the view for its name during update_name gets the new
    // one.
    if (view->view_target) tzl_object_method(view->view_target, ps().update_name);
    return 0;
}

long tzl_gl_context_view_setshared_context(tzl_gl_context_view *view, void *attr, long ac, atom *av)
{
    if (!view || !attr) return TZL_ERR_INVALID_PTR;
    if (ac < 1 || !av) return 0;
    symbol *name = atom_getsym(av);
    if (name == view->shared_context) return 0;
    // Attachment follows the partner: the view stops listening to the old one and starts listening
    // to the new one. tzl_gl_context_view_notify depends on this to hear that the partner is
    // closing.
    if (view->shared_context != empty()) tzl_object_detach(view->shared_context, view);
    view->shared_context = name;
    if (name != empty()) tzl_object_attach(name, view);
    // GL fixes sharing when a context is created, so the present context cannot be switched to the
    // new partner and is dropped. No new one is built here.
    tzl_gl_context_view_destroy(view);
    return 0;
}

long tzl_gl_context_view_setscalefactor(tzl_gl_context_view *view, void *, long ac, atom *av)
{
    if (!view) return TZL_ERR_INVALID_PTR;
    if (ac < 1 || !av) return 0;
    // With allow_hi_res off, any requested factor is stored as 1: asking for 2 gives 1. The flag
    // is read at this moment only, so it has to be set before the factor.
    view->scalefactor = view->allow_hi_res ? (float)atom_getfloat(av) : 1.0f;
    return 0;
}

// One setter serves several flags: attr picks the entry, whose offset gives the long to write. An
// attribute that was not recorded by add_attributes gets an error and changes nothing.
long tzl_gl_context_view_setflag(tzl_gl_context_view *view, void *attr, long ac, atom *av)
{
    if (!view || !attr) return TZL_ERR_INVALID_PTR;
    if (ac < 1 || !av) return 0;
    for (const FlagField &field : flag_fields()) {
        if (field.attr != attr) continue;
        long *slot = reinterpret_cast<long *>(reinterpret_cast<char *>(view) + field.offset);
        const long value = atom_getlong(av);
        // An unchanged value ends here, which spares the owner a needless recreate.
        if (*slot == value) return 0;
        *slot = value;
        // The new value is already in the view when the recreate is requested. The field's name
        // goes along as the symbol argument, which the sketch build's run_recreate uses to decide
        // whether the change matters.
        defer(view, M(run_recreate), field.name, 0, nullptr);
        return 0;
    }
    return TZL_ERR_INVALID_PTR;
}

void tzl_gl_context_view_defer_recreate(tzl_gl_context_view *view)
{
    if (view && view->view_target) tzl_object_method(view->view_target, sym("recreate"));
}

void tzl_gl_context_view_notify(tzl_gl_context_view *view, symbol *sender_name, symbol *msg, void *, void *)
{
    // Other senders and other messages are ignored; only the closing of the current partner
    // counts.
    if (!view || sender_name != view->shared_context || msg != ps().dest_closing) return;
    // The partner's name is cleared before the context goes, so the view no longer refers to a
    // closing partner while its context is destroyed.
    tzl_gl_context_view_disable_shared_context(view);
    tzl_gl_context_view_destroy(view);
}

long tzl_gl_context_view_disable_shared_context(tzl_gl_context_view *view)
{
    if (!view) return TZL_ERR_INVALID_PTR;
    // Listeners are notified only on a real change; a second call finds the name empty and stays
    // silent. The context itself is untouched, and dropping it is up to the caller.
    if (view->shared_context == empty()) return 0;
    view->shared_context = empty();
    tzl_object_notify(view, sym("disable_shared_context"), nullptr);
    return 0;
}

// Fills the mouse record, then notifies. The atoms are x, y, button and five modifier flags, eight
// in all. The notification carries no data, so the record must be complete before it is sent.
void tzl_gl_context_view_handle_mouse(tzl_gl_context_view *view, symbol *kind, long button, long x, long y,
                                      long modifiers)
{
    if (!view || !kind) return;
    tzl_gl_event_record &r = view->mouse_record;
    atom_setlong(&r.atoms[0], x);
    atom_setlong(&r.atoms[1], y);
    atom_setlong(&r.atoms[2], button);
    set_modifier_bits(&r.atoms[3], modifiers);
    r.count = 8;
    r.kind = kind;
    // The same message goes out for every kind of mouse event; a listener learns which one it was
    // from the record's kind.
    tzl_object_notify(view, ps().mouseout, nullptr);
}

// Uses the mouse layout for the first eight atoms and adds the two deltas as floats at 8 and 9.
void tzl_gl_context_view_handle_mousewheel(tzl_gl_context_view *view, symbol *kind, long button, long x,
                                           long y, long modifiers, double dx, double dy)
{
    if (!view) return;
    tzl_gl_wheel_record &r = view->wheel_record;
    atom_setlong(&r.atoms[0], x);
    atom_setlong(&r.atoms[1], y);
    atom_setlong(&r.atoms[2], button);
    set_modifier_bits(&r.atoms[3], modifiers);
    atom_setfloat(&r.atoms[8], dx);
    atom_setfloat(&r.atoms[9], dy);
    r.count = 10;
    r.kind = kind;
    // Wheel events share the mouse notification, so the kind is also put in the mouse record to
    // let a listener tell them apart. The atoms there still describe the last mouse event; the
    // wheel's own data is in wheel_record.
    view->mouse_record.kind = kind;
    tzl_object_notify(view, ps().mouseout, nullptr);
}

void tzl_gl_context_view_handle_key(tzl_gl_context_view *view, symbol *, long down, long keycode,
                                    long textchar, long modifiers)
{
    if (!view) return;
    tzl_gl_event_record &r = view->key_record;
    atom_setlong(&r.atoms[0], keycode);
    atom_setlong(&r.atoms[1], textchar);
    atom_setlong(&r.atoms[2], down ? 1 : 0);
    // The flags keep their bit's value here, unlike in the mouse records: modifiers 5 gives 1, 0,
    // 4, 0, 0. Readers should test for nonzero, not for 1.
    for (int bit = 0; bit < 5; ++bit) atom_setlong(&r.atoms[3 + bit], modifiers & (1L << bit));
    r.count = 8;
    // The kind comes from down, not from the symbol passed in, and it also serves as the
    // notification's message.
    r.kind = down ? ps().keydown : ps().keyup;
    tzl_object_notify(view, r.kind, nullptr);
}

long tzl_gl_context_view_describe(tzl_gl_context_view *view, dictionary *d)
{
    if (!view || !d) return TZL_ERR_INVALID_PTR;
    const char *target;
    switch (view->view_target_kind) {
        case TZL_GL_TARGET_PWINDOW:
            target = "tzl.pwindow";
            break;
        case TZL_GL_TARGET_MATRIX:
            target = "tzl.matrix";
            break;
        case TZL_GL_TARGET_WINDOW:
            target = "tzl.window";
            break;
        default:
            target = "< NONE >";
    }
    dictionary_appendsym(d, sym("targettype"), sym(target));
    dictionary_appendlong(d, sym("sync"), view->sync);
    dictionary_appendlong(d, sym("stereo"), view->stereo);
    dictionary_appendlong(d, sym("depthbuffer"), view->depthbuffer);
    dictionary_appendlong(d, sym("doublebuffer"), view->doublebuffer);
    dictionary_appendlong(d, sym("fsaa"), view->fsaa);
    dictionary_appendsym(d, sym("name"), view->name);
    dictionary_appendlong(d, sym("idlemouse"), view->idlemouse);
    atom rect[4];
    for (int i = 0; i < 4; ++i) atom_setlong(&rect[i], view->view_frame[i]);
    dictionary_appendatoms(d, sym("rect"), 4, rect);
    // The entries above describe the view and are present even without a context; the "context"
    // entry is added only when there is one.
    if (!view->view_context) return 0;
    dictionary *context = dictionary_new();
    dictionary_appendsym(context, sym("extensions"), string_symbol(view->view_context->extensions));
    dictionary_appendsym(context, sym("vendor"), string_symbol(tzl_gl_get_vendor()));
    dictionary_appendsym(context, sym("renderer"), string_symbol(tzl_gl_get_renderer()));
    dictionary_appendsym(context, sym("version"), string_symbol(tzl_gl_get_version()));
    dictionary_appendsym(context, sym("glsl_version"), string_symbol(tzl_gl_get_glsl_version()));
    dictionary_appenddictionary(d, sym("context"), reinterpret_cast<object *>(context));
    return 0;
}

// Writes six floats to ray: the start point, then the end point. A scene graph camera at the
// position gets the first chance; otherwise the ray is worked out from the current GL matrices. If
// no context can be made current, the viewport is empty or the matrices have no inverse, the
// result is still 0 and ray is not written, so callers should fill it beforehand.
long tzl_gl_context_view_calcpickray(tzl_gl_context_view *view, long x, long y, float *ray)
{
    if (!view || !ray) return TZL_ERR_INVALID_PTR;
    void *sg = scenegraph_of(view->name);
    if (sg && tzl_gl_scenegraph_get_camera_with_coord) {
        if (void *camera = tzl_gl_scenegraph_get_camera_with_coord(sg, x, y)) {
            tzl_object_method(camera, sym("calcpickray"), (void *)x, (void *)y, ray);
            return 0;
        }
    }
    if (tzl_gl_context_view_make_current(view) != 0) return 0;
    GLint vp[4] = {0, 0, 0, 0};
    float modelview[16], projection[16];
    glGetIntegerv(GL_VIEWPORT, vp);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    void *owner = sg && tzl_gl_scenegraph_get_owner ? tzl_gl_scenegraph_get_owner(sg) : nullptr;
    long far = owner ? tzl_attr_getlong(owner, sym("far_clip")) : 0;
    // Without an owner, or with a far clip of 0, the ray is 100 units long.
    if (far == 0) far = 100;
    if (vp[2] == 0 || vp[3] == 0) return 0;
    // Maps the pixel to GL's range of -1 to 1 and turns y over, since y counts downward here and
    // upward in GL. In a 640 by 480 viewport at 0, 0, the pixel 480, 120 gives nx = 480 / 640 * 2
    // - 1 = 0.5 and ny = 1 - 120 / 480 * 2 = 0.5.
    const float nx = (float)(x - vp[0]) / (float)vp[2] * 2.0f - 1.0f;
    const float ny = 1.0f - (float)(y - vp[1]) / (float)vp[3] * 2.0f;
    float product[16], inverse[16];
    tzl_mat4_mult(product, projection, modelview);
    if (!invert(product, inverse)) return 0;
    // Depth -1 is the near plane and 0 lies farther along the same line of sight, so the two
    // points, taken back through the inverse, give the ray's direction.
    const float nearPos[3] = {nx, ny, -1.0f};
    const float midPos[3] = {nx, ny, 0.0f};
    float nearPoint[3], second[3];
    transform_point(inverse, nearPos, nearPoint);
    transform_point(inverse, midPos, second);
    float dir[3] = {second[0] - nearPoint[0], second[1] - nearPoint[1], second[2] - nearPoint[2]};
    // Normalizing first makes the ray exactly far units long, measured from the near plane and not
    // from the eye. From 0, 0, 1 along 0, 0, -1 with far 100, the end is 0, 0, -99.
    tzl_vec3_normalize(dir, dir);
    for (float &d : dir) d *= (float)far;
    for (int i = 0; i < 3; ++i) {
        ray[i] = nearPoint[i];
        ray[3 + i] = nearPoint[i] + dir[i];
    }
    return 0;
}

long tzl_gl_context_view_copytocache(tzl_gl_context_view *view, tzl_gl_context_view_cache *cache)
{
    // The values are matched to the cache's fields by position, so their order must follow the
    // struct's declaration. Name, shared context, scale factor and frame are not part of the
    // cache.
    if (!view || !cache) return TZL_ERR_INVALID_PTR;
    *cache = {view->doublebuffer, view->fsaa,      view->depthbuffer, view->stereo,      view->sync,
              view->shared,       view->idlemouse, view->mousewheel,  view->allow_hi_res};
    return 0;
}

long tzl_gl_context_view_copyfromcache(tzl_gl_context_view *view, const tzl_gl_context_view_cache *cache)
{
    if (!view || !cache) return TZL_ERR_INVALID_PTR;
    // The fields are written directly, past the attribute setters, so restoring them requests no
    // recreate and leaves the present context as it is.
    view->doublebuffer = cache->doublebuffer;
    view->fsaa = cache->fsaa;
    view->depthbuffer = cache->depthbuffer;
    view->stereo = cache->stereo;
    view->sync = cache->sync;
    view->shared = cache->shared;
    view->idlemouse = cache->idlemouse;
    view->mousewheel = cache->mousewheel;
    view->allow_hi_res = cache->allow_hi_res;
    return 0;
}

static void texture_set_rebuild(void *client, void *)
{
    // Scene graph clients may be of various classes, so each is checked to be a live object and
    // then a texture before it gets the message.
    if (tzl_object_is(client) && tzl_object_classname(client) == sym("tzl_gl_texture"))
        tzl_object_method(client, sym("set_rebuild"));
}

long tzl_gl_context_view_notify_textures_rebuild(tzl_gl_context_view *view)
{
    if (!view) return TZL_ERR_INVALID_PTR;
    void *sg = scenegraph_of(view->name);
    // The function pointer is tested as well as the scene graph; if either is null there is
    // nothing to walk and the call still succeeds.
    if (sg && tzl_gl_scenegraph_client_funall)
        tzl_gl_scenegraph_client_funall(sg, texture_set_rebuild, nullptr);
    return 0;
}

// Returns 1 when the frame was handled and 0 when there is no context or no native one to swap.
long tzl_gl_context_swap_buffers(tzl_gl_context *ctx)
{
    if (!ctx) return 0;
    // A matrix target has no window to swap. Its frame is delivered by asking the capture texture
    // to copy itself to the matrix, which is passed by registered name, or by the empty symbol if
    // it has none.
    if (ctx->target_kind == TZL_GL_TARGET_MATRIX) {
        symbol *name = tzl_object_findregisteredname(ctx->target);
        atom a;
        atom_setsym(&a, name ? name : empty());
        if (ctx->capture_texture)
            tzl_object_method_typed(ctx->capture_texture, ps().tomatrix, 1, &a, nullptr);
        tzl_gl_report_error("error swapping offscreen matrix");
        return 1;
    }
    if (!ctx->native) return 0;
    nsglSwapBuffers(ctx->native);
    return 1;
}

long tzl_gl_set_swap_interval(tzl_gl_context *ctx, long interval)
{
    if (!ctx) return 0;
    // The native call reads a 32-bit value through a pointer, so the long is narrowed into a local
    // first.
    const int32_t value = (int32_t)interval;
    nsglSetSwapInteval(ctx->native, &value);
    return 1;
}

}  // extern "C"
