// Objects of the pointer tests: a UI client that logs the events it receives with the
// ray that came with them, and a camera with a pixel viewport whose "set_ui_ray" logs the
// scene graph and pointer it was given and makes its `ui_ray` from them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bundles/orvane/context/tzl_glattrs.h"
#include "bundles/orvane/render/tzl_glrender.h"
#include "bundles/orvane/view/tzl_glview.h"
#include "orvane_scene_test_support.h"
#include "ruv/class.h"
#include "ruv/object.h"
#include "ruv/outlet.h"

namespace uitest {

using scenetest::S;

inline std::vector<std::string> &events()
{
    static std::vector<std::string> e;
    return e;
}

inline std::string num(double v)
{
    char b[32];
    snprintf(b, sizeof b, "%g", v);
    return b;
}

// What a drawable's box outlet sends, each message a line "selector values...", with
// a recording receiver on the outlet given to the 3D object by `tzl_ob3d_attach`.
inline std::vector<std::string> &heard()
{
    static std::vector<std::string> h;
    return h;
}

inline void heard_anything(object *, symbol *s, long argc, atom *argv)
{
    std::string line = s->name;
    for (long i = 0; i < argc; ++i)
        line += " " + (atom_gettype(argv + i) == atomtype_sym ? std::string(atom_getsym(argv + i)->name)
                                                              : num(atom_getfloat(argv + i)));
    heard().push_back(line);
}

struct Recorder {
    object *box = nullptr, *listener = nullptr;
    outlet *out = nullptr;
    Recorder()
    {
        static ruvclass *k = [] {
            ruvclass *c = class_new("ui_test_box", nullptr, nullptr, sizeof(object), nullptr, 0);
            class_register(S("nobox"), c);
            return c;
        }();
        static ruvclass *l = [] {
            ruvclass *c = class_new("ui_test_listener", nullptr, nullptr, sizeof(object), nullptr, 0);
            class_addmethod(c, reinterpret_cast<method>(heard_anything), "anything", atomtype_gimme, 0);
            class_register(S("nobox"), c);
            return c;
        }();
        box = static_cast<object *>(object_alloc(k));
        listener = static_cast<object *>(object_alloc(l));
        out = outlet_new(box, nullptr);
        outlet_add(out, listener);
    }
    ~Recorder()
    {
        attach(nullptr, nullptr);
        object_free(box);
        object_free(listener);
    }
    // The drawable, registered under the name, sends out of the recorder's outlet (none:
    // the last one given stops).
    void attach(void *drawable, const char *name)
    {
        if (attached) {
            tzl_ob3d_attach(attached, nullptr, nullptr);
            tzl_object_detach(attached_name, box);
        }
        attached = drawable;
        attached_name = name ? S(name) : nullptr;
        if (!drawable) return;
        tzl_attr_setsym(drawable, S("name"), attached_name);
        tzl_ob3d_attach(drawable, box, out);
    }
    void *attached = nullptr;
    symbol *attached_name = nullptr;
    Recorder(const Recorder &) = delete;
    Recorder &operator=(const Recorder &) = delete;
};

// A UI client: `drawto`, `ui_priority` and `layer` as plain attributes.
struct UiClient {
    object ob;
    symbol *drawto;
    long ui_priority;
    long layer;
    char label[16];
};

inline void *ui_client_event(UiClient *x, float *ray, atom *pointer)
{
    events().push_back(std::string(x->label) + " " + num(ray[0]) + "," + num(ray[1]) + " @" +
                       num(atom_getlong(pointer)) + "," + num(atom_getlong(pointer + 1)));
    return nullptr;
}

inline UiClient *ui_client_new(const char *label, const char *drawto, long priority = 0, long layer = 0)
{
    static t_tzl_class *c = [] {
        t_tzl_class *k = tzl_class_new("ui_test_client", nullptr, nullptr, (long)sizeof(UiClient),
                                       (long)TZL_NEW_POINTERS, 0L);
        tzl_gl_add_offset_attr(k,
                               {"drawto", "symbol", 0, nullptr, nullptr, (long)offsetof(UiClient, drawto)});
        tzl_gl_add_offset_attr(
            k, {"ui_priority", "long", 0, nullptr, nullptr, (long)offsetof(UiClient, ui_priority)});
        tzl_gl_add_offset_attr(k, {"layer", "long", 0, nullptr, nullptr, (long)offsetof(UiClient, layer)});
        tzl_class_addmethod(k, reinterpret_cast<method>(ui_client_event), "do_ob3d_ui",
                            (long)TZL_METHOD_PRIVATE, 0L);
        tzl_class_register(k);
        return k;
    }();
    auto *x = static_cast<UiClient *>(tzl_object_alloc(c));
    x->drawto = gensym(drawto);
    x->ui_priority = priority;
    x->layer = layer;
    snprintf(x->label, sizeof x->label, "%s", label);
    return x;
}

// A camera of a pixel viewport; its ray is x y 0 to x y -1 of the pointer it was given.
struct UiCamera {
    object ob;
    t_ob3d *ob3d;
    char label[16];
    long viewport[4];
    float ui_ray[6];
};

inline void *ui_camera_within(UiCamera *x, void *px, void *py)
{
    const long cx = (long)(intptr_t)px, cy = (long)(intptr_t)py;
    const long *v = x->viewport;
    return (void *)(intptr_t)(cx >= v[0] && cx < v[0] + v[2] && cy >= v[1] && cy < v[1] + v[3]);
}

inline void *ui_camera_set_ray(UiCamera *x, t_tzl_gl_scenegraph *s, void *count, atom *pointer)
{
    const long px = atom_getlong(pointer), py = atom_getlong(pointer + 1);
    events().push_back(std::string("ray ") + x->label + " in " + s->context_name->name + " @" + num(px) +
                       "," + num(py) + " of " + num((long)(intptr_t)count));
    const float r[6] = {(float)px, (float)py, 0, (float)px, (float)py, -1};
    memcpy(x->ui_ray, r, sizeof r);
    return nullptr;
}

inline void *ui_camera_new(long, atom *)
{
    static t_tzl_class *c = nullptr;
    if (!c) {
        c = tzl_class_new("ui_test_camera", reinterpret_cast<method>(ui_camera_new),
                          reinterpret_cast<method>(tzl_ob3d_free), (long)sizeof(UiCamera),
                          (long)TZL_NEW_ATOMS, 0L);
        tzl_gl_add_offset_attr(
            c, {"ui_ray", "float32", 0, nullptr, nullptr, (long)offsetof(UiCamera, ui_ray), 6});
        tzl_class_addmethod(c, reinterpret_cast<method>(ui_camera_within), "within_viewport",
                            (long)TZL_METHOD_PRIVATE, 0L);
        tzl_class_addmethod(c, reinterpret_cast<method>(ui_camera_set_ray), "set_ui_ray",
                            (long)TZL_METHOD_PRIVATE, 0L);
        tzl_ob3d_setup(c, (long)offsetof(UiCamera, ob3d), TZL_OB3D_HAS_CAMERA | TZL_OB3D_NOT_DRAWN);
        tzl_class_register(c);
        return nullptr;
    }
    auto *x = static_cast<UiCamera *>(tzl_object_alloc(c));
    if (x) tzl_ob3d_new(x, gensym(""));
    return x;
}

inline UiCamera *ui_camera(const char *label, long vx, long vy, long vw, long vh)
{
    ui_camera_new(0, nullptr);  // the class, once
    auto *x = static_cast<UiCamera *>(tzl_object_new(S("ui_test_camera"), 0L, nullptr));
    EXPECT_NE(x, nullptr);
    if (!x) return nullptr;
    snprintf(x->label, sizeof x->label, "%s", label);
    x->viewport[0] = vx, x->viewport[1] = vy, x->viewport[2] = vw, x->viewport[3] = vh;
    return x;
}

// Pointer atoms: x, y, button, then five modifier flags.
struct Pointer {
    atom a[8];
    Pointer(long x, long y, long button = 0)
    {
        for (atom &v : a) atom_setlong(&v, 0);
        atom_setlong(&a[0], x);
        atom_setlong(&a[1], y);
        atom_setlong(&a[2], button);
    }
};

// A context view as its listeners hear it: its last mouse and key events.
struct EventView {
    object ob;
    tzl_gl_event_record mouse, key;
};

inline void *event_view_mouse(EventView *x, tzl_gl_event_record **out)
{
    *out = &x->mouse;
    return nullptr;
}

inline void *event_view_key(EventView *x, tzl_gl_event_record **out)
{
    *out = &x->key;
    return nullptr;
}

inline EventView *event_view_new()
{
    static t_tzl_class *c = [] {
        t_tzl_class *k = tzl_class_new("ui_test_view", nullptr, nullptr, (long)sizeof(EventView),
                                       (long)TZL_NEW_POINTERS, 0L);
        tzl_class_addmethod(k, reinterpret_cast<method>(event_view_mouse), "get_mouse_info",
                            (long)TZL_METHOD_PRIVATE, 0L);
        tzl_class_addmethod(k, reinterpret_cast<method>(event_view_key), "get_key_info",
                            (long)TZL_METHOD_PRIVATE, 0L);
        tzl_class_register(k);
        return k;
    }();
    auto *x = static_cast<EventView *>(tzl_object_alloc(c));
    for (tzl_gl_event_record *r : {&x->mouse, &x->key})
        for (atom &a : r->atoms) atom_setlong(&a, 0);
    return x;
}

// A render object owning the scene graph of a name, as its set-up leaves it.
struct Destination {
    void *render = nullptr;
    t_tzl_gl_scenegraph *s = nullptr;
    explicit Destination(const char *name)
    {
        EXPECT_EQ(tzl_gl_render_init(), 0);
        atom to = scenetest::sym_atom(name);
        render = tzl_object_new(S("tzl_gl_render"), 1L, &to);
        s = static_cast<t_tzl_gl_scenegraph *>(tzl_gl_scenegraph_getscenegraph(S(name)));
        tzl_object_method(s, S("prepare"), render, S(name));
    }
    ~Destination()
    {
        s->owner = nullptr;  // closing without a context to enter
        tzl_object_free(render);
    }
    bool holds(void *a) const { return s->animators->contains(a); }
};

}  // namespace uitest
