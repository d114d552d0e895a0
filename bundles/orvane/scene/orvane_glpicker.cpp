// The picker "tzl_gl_picker": a 3D object that draws nothing and, through its animator,
// hears every pointer event of its destination with the ray of the camera under the
// pointer; it keeps the closest drawable the ray meets that passes its class filters and
// reports it each frame out of its box as "mouse NAME BUTTON". "touch" and "touch_ray"
// answer the same question for a pixel or a ray.
#include <string.h>

#include "bundles/orvane/context/tzl_glattrs.h"
#include "orvane_glanimator_owner.h"
#include "orvane_glui_internal.h"
#include "ruv/atom.h"
#include "ruv/outlet.h"
#include "tzl_glanimator.h"
#include "tzl_glpicker.h"

namespace {

using scenegraph_internal::is_empty;
using scenegraph_internal::record_of;

constexpr long kFilters = 10;

// Events and frames arrive separately: m_anim_mouse stores the ray, button and hit here, and
// m_draw later turns them into a message. Attributes are bound by offsetof, so hover and the
// filters can also change between the two.
struct Picker {
    object ob;
    t_ob3d *ob3d;
    float ray[6];
    long hover;
    long hit;
    long button;
    // Name still owed a closing report with button 0 after a press ended with hover off; empty
    // when nothing is owed.
    symbol *released_name;
    long x, y;
    symbol *filters[kFilters];
    long filter_count;
    void *scenegraph;
    void *hit_object;
    symbol *hit_name;
    void *animator;
};

struct Names {
    symbol *empty, *all, *drawto, *name, *position, *filterclass, *mouse, *sendmouse, *ui_priority, *ui_ray,
        *targetname, *automatic, *deflt;
};

const Names &names()
{
    // Filled by position, so the order here has to match the fields of Names.
    static const Names n = {gensym(""),       gensym("all"),        gensym("drawto"),
                            gensym("name"),   gensym("position"),   gensym("filterclass"),
                            gensym("mouse"),  gensym("sendmouse"),  gensym("ui_priority"),
                            gensym("ui_ray"), gensym("targetname"), gensym("automatic"),
                            gensym("default")};
    return n;
}

t_tzl_class *g_class = nullptr;

symbol *destination(Picker *x)
{
    return x->ob3d && x->ob3d->drawto_count > 0 ? x->ob3d->drawto[0] : names().empty;
}

bool passes(Picker *x, void *o)
{
    // The word all counts in the first slot only; in a later slot it is compared like an ordinary
    // class name.
    if (x->filters[0] == names().all) return true;
    // A drawable whose filterclass was never given reads "default": it has none.
    symbol *f = tzl_attr_getsym(o, names().filterclass);
    // From here on f is not empty, so unused slots holding null or the empty symbol cannot match
    // it.
    if (is_empty(f) || f == names().deflt) return true;
    for (symbol *slot : x->filters)
        if (slot == f) return true;
    return false;
}

void *closest(Picker *x, const float *ray)
{
    // The filter is applied after the ray test, to the one drawable it returned. A drawable that
    // is filtered out still hides what lies behind it: with a rejected wall in front of an
    // accepted box, the answer is null, not the box.
    if (!x->scenegraph) return nullptr;
    void *o = tzl_gl_scenegraph_raytest_closest(x->scenegraph, ray);
    return o && passes(x, o) ? o : nullptr;
}

// ---- Messages ----

void *m_draw(Picker *x)
{
    t_ob3d *r = x->ob3d;
    atom a[2];
    // Repeats the result of the last event on each frame, without a new ray test. With hover on
    // and the pointer resting on box this sends mouse box 0; with hover off it sends mouse box 1
    // for as long as button 1 is held there.
    if (x->hit && (x->button || x->hover)) {
        atom_setsym(&a[0], x->hit_name);
        atom_setlong(&a[1], x->button);
        animator_owner::send_out(x, r, names().mouse, 2, a);
    } else if (!is_empty(x->released_name)) {
        atom_setsym(&a[0], x->released_name);
        atom_setlong(&a[1], 0);
        // Cleared before sending, so the release goes out once even if the message leads back into
        // this method.
        x->released_name = names().empty;
        animator_owner::send_out(x, r, names().mouse, 2, a);
    }
    if (!x->scenegraph) {
        symbol *to = destination(x);
        // getscenegraph makes the scene graph when the name has none yet, so the picker may come
        // before its renderer. A lookup that fails is tried again on the next draw.
        x->scenegraph = is_empty(to) ? nullptr : tzl_gl_scenegraph_getscenegraph(to);
        if (!x->scenegraph) return nullptr;
    }
    tzl_gl_scenegraph_setboundcalc(x->scenegraph);
    return nullptr;
}

void *m_dest_changed(Picker *x)
{
    // Also handles dest_closing, so the borrowed pointer is dropped when the destination goes
    // away. The next m_draw looks it up again; until then closest() finds nothing.
    x->scenegraph = nullptr;
    tzl_attr_setsym(x->animator, names().drawto, destination(x));
    return nullptr;
}

void *m_register(Picker *x, symbol *name)
{
    return tzl_object_register(x, name);
}

void *m_anim_mouse(Picker *x, float *ray, atom *pointer)
{
    if (!x->ob3d || !x->ob3d->enable || !ray || !pointer) return nullptr;
    x->x = atom_getlong(pointer);
    x->y = atom_getlong(pointer + 1);
    x->button = atom_getlong(pointer + 2);
    memcpy(x->ray, ray, sizeof x->ray);
    x->hit_object = nullptr;
    x->hit = 0;
    // Pressing box with hover off runs this branch with button 1. Letting go gives button 0 and
    // reaches the last branch, which moves box to released_name for one closing report. With hover
    // on that branch is not reached, as the hit report itself carries button 0.
    if (x->button || x->hover) {
        x->hit_object = closest(x, x->ray);
        if (!x->hit_object) {
            // A miss forgets the name, so dragging off a drawable and letting go over nothing
            // leaves no release to report.
            x->hit_name = names().empty;
            return nullptr;
        }
        x->hit = 1;
        x->hit_name = tzl_attr_getsym(x->hit_object, names().name);
        float at[3] = {};
        if (tzl_attr_getfloat_array(x->hit_object, names().position, 3, at) == 3)
            tzl_attr_setfloat_array(x, names().position, 3, at);
    } else if (!is_empty(x->hit_name)) {
        x->released_name = x->hit_name;
        x->hit_name = names().empty;
    }
    return nullptr;
}

// The answer of "touch" and "touch_ray": the name of the drawable the ray meets.
void answer(Picker *x, const float *ray, atom *rv)
{
    // On a miss rv is left untouched instead of being set to an empty name.
    if (void *o = closest(x, ray)) atom_setsym(rv, tzl_attr_getsym(o, names().name));
}

void *m_touch(Picker *x, symbol *s, long argc, atom *argv, atom *rv);

void *m_touch_ray(Picker *x, symbol *, long argc, atom *argv, atom *rv)
{
    if (!rv || !x->ob3d || !x->ob3d->enable || !x->scenegraph || argc < 6 || !argv) return nullptr;
    float ray[6];
    for (int i = 0; i < 6; ++i) ray[i] = (float)atom_getfloat(argv + i);
    answer(x, ray, rv);
    return nullptr;
}

void *m_touch(Picker *x, symbol *s, long argc, atom *argv, atom *rv)
{
    if (!rv || !x->ob3d || !x->ob3d->enable || !x->scenegraph) return nullptr;
    if (argc < 2 || !argv) return m_touch_ray(x, s, argc, argv, rv);
    auto *sg = static_cast<t_tzl_gl_scenegraph *>(x->scenegraph);
    void *camera = scenegraph_ui::ui_camera_for(sg, atom_getlong(argv), atom_getlong(argv + 1));
    if (!camera) return nullptr;
    atom at[2];
    atom_setlong(&at[0], atom_getlong(argv));
    atom_setlong(&at[1], atom_getlong(argv + 1));
    // The camera has to be given the pixel before its ui_ray is read, since the ray tested below
    // is the one it holds after this call.
    scenegraph_ui::send_ui_ray(camera, sg, 2, at);
    float ray[6] = {};
    tzl_attr_getfloat_array(camera, names().ui_ray, 6, ray);
    answer(x, ray, rv);
    return nullptr;
}

// ---- Attributes ----

void *picker_new(long argc, atom *argv)
{
    auto *x = static_cast<Picker *>(tzl_object_alloc(g_class));
    if (!x) return nullptr;
    symbol *to = argc > 0 && argv ? atom_getsym(argv) : names().empty;
    x->released_name = x->hit_name = names().empty;
    x->hover = 1;
    animator_owner::set_filters(x, nullptr, 0, nullptr);
    // If the 3D part or the animator cannot be made, the half-built object is freed and the
    // creation yields null.
    if (!tzl_ob3d_new(x, to) || !animator_owner::start_animator(x, to, -1000, 0)) {
        tzl_object_free(x);
        return nullptr;
    }
    return x;
}

using tzl_gl::as_method;

}  // namespace

extern "C" {

void *tzl_gl_picker_new(symbol *dest_name)
{
    return animator_owner::new_in(tzl_gl_picker_init, "tzl_gl_picker", dest_name);
}

long tzl_gl_picker_init(void)
{
    if (g_class) return 0;
    t_tzl_class *c = animator_owner::owner_class<Picker>("tzl_gl_picker", as_method(picker_new), 0x947FF);
    if (!c) return TZL_ERR_GENERIC;
    constexpr long kUser = TZL_ATTR_DEFER_GET | TZL_ATTR_DEFER_SET;
    constexpr long kHidden = TZL_ATTR_NO_USER_GET | TZL_ATTR_NO_USER_SET;
    // Offsets refer to two structs: hover and filters lie in Picker, while drawto and filterclass
    // lie in t_ob3d and so need accessors that start from the 3D record.
    const tzl_gl_attr_entry attrs[] = {
        {"hover", "long", kUser, nullptr, nullptr, (long)offsetof(Picker, hover)},
        {"filters", "symbol", kUser, nullptr, as_method(animator_owner::set_filters<Picker>),
         (long)offsetof(Picker, filters), kFilters, (long)offsetof(Picker, filter_count)},
        {"drawto", "symbol", kUser, as_method(tzl_ob3d_attr_offset_array_get),
         as_method(animator_owner::set_drawto<Picker>), (long)offsetof(t_ob3d, drawto), TZL_OB3D_MAX_NAMES,
         (long)offsetof(t_ob3d, drawto_count)},
        {"targetname", "symbol", kHidden, as_method(animator_owner::forward_get<Picker, 0>),
         as_method(animator_owner::forward_set<Picker, 0>), 0},
        {"automatic", "long", kHidden, as_method(animator_owner::forward_get<Picker, 1>),
         as_method(animator_owner::forward_set<Picker, 1>), 0},
        {"filterclass", "symbol", kHidden, as_method(tzl_ob3d_attr_offset_get),
         as_method(tzl_ob3d_filterclass_set), (long)offsetof(t_ob3d, filterclass)},
    };
    for (const tzl_gl_attr_entry &a : attrs)
        if (!tzl_gl_add_offset_attr(c, a)) return TZL_ERR_GENERIC;
    const tzl_gl_method_entry methods[] = {
        {as_method(m_draw), "ob3d_draw"},
        {as_method(m_dest_changed), "dest_changed"},
        {as_method(m_dest_changed), "dest_closing"},
        {as_method(m_register), "register"},
        {as_method(m_anim_mouse), "anim_mouse"},
    };
    tzl_gl_add_methods(c, methods, (long)TZL_METHOD_PRIVATE);
    tzl_class_addmethod(c, as_method(m_touch), "touch", (long)TZL_METHOD_TYPED_ANSWER, 0L);
    tzl_class_addmethod(c, as_method(m_touch_ray), "touch_ray", (long)TZL_METHOD_TYPED_ANSWER, 0L);
    if (long err = tzl_class_register(c)) return err;
    // Set last, so a failed attempt leaves it null and the next call starts over.
    g_class = c;
    return 0;
}

}  // extern "C"
