// Patchers with boxes standing for the engine's box layer: each box holds the framework
// object it wraps (none for "tzl.world") and answers its name; drawables made in them.
// One source file of a test program includes this: it defines the box layer's lookup.
#pragma once

#include <string>
#include <vector>

#include "bundles/orvane/context/tzl_glattrs.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "tests/orvane_ob3d_test_drawable.h"
#include "tzl_ob3d_draw.h"

namespace ob3d_test {

struct TestBox {
    object ob;
    void *inner;
    symbol *name;
};

inline ruvclass *g_box_classes[6];

}  // namespace ob3d_test

// The engine's box layer as these tests see it: a test box's wrapped object.
extern "C" void *ruv_tzl_obex_tzlob_get(void *box_object)
{
    for (ruvclass *c : ob3d_test::g_box_classes)
        if (c && object_class(box_object) == c) return static_cast<ob3d_test::TestBox *>(box_object)->inner;
    return nullptr;
}

namespace ob3d_test {

// The engine classes the boxes wrap: a window with a name, a render object with a
// destination and `hide_implicit`.
struct EngineObject {
    object ob;
    symbol *name;
    symbol *drawto;
    long hide_implicit;
};

inline void *engine_new(long, atom *)
{
    return nullptr;
}

inline t_tzl_class *engine_class(const char *name)
{
    if (t_tzl_class *c = tzl_class_findbyname(S(name))) return c;
    t_tzl_class *c = tzl_class_new(name, reinterpret_cast<method>(engine_new), nullptr,
                                   (long)sizeof(EngineObject), (long)TZL_NEW_ATOMS, 0L);
    tzl_gl_attr_entry rows[] = {
        {"name", "symbol", 0, nullptr, nullptr, (long)offsetof(EngineObject, name)},
        {"drawto", "symbol", 0, nullptr, nullptr, (long)offsetof(EngineObject, drawto)},
        {"hide_implicit", "long", 0, nullptr, nullptr, (long)offsetof(EngineObject, hide_implicit)},
    };
    for (const auto &row : rows) tzl_gl_add_offset_attr(c, row);
    tzl_class_register(c);
    return c;
}

inline void *box_new(symbol *s, long argc, atom *argv)
{
    ruvclass *c = class_findbyname(S("box"), s);
    auto *x = static_cast<TestBox *>(object_alloc(c));
    if (!x) return nullptr;
    x->name = argc > 0 ? atom_getsym(argv) : S("");
    return x;
}

inline symbol *box_name(TestBox *x, void *)
{
    return x->name;
}

inline void make_box_classes()
{
    jpatcher_api_init();
    const char *names[] = {"tzl.world",   "tzl.window",  "tzl.gl.render",
                           "tzl.pwindow", "tzl.gl.node", "tzl.gl.shape"};
    for (size_t i = 0; i < std::size(names); ++i) {
        if (g_box_classes[i]) continue;
        ruvclass *c = class_new(names[i], reinterpret_cast<method>(box_new), nullptr, (long)sizeof(TestBox),
                                nullptr, atomtype_gimme, 0);
        class_addattr(c, attr_offset_new("name", S("symbol"), 0, nullptr, nullptr, offsetof(TestBox, name)));
        class_register(S("box"), c);
        g_box_classes[i] = c;
    }
}

struct Patch {
    object *p = static_cast<object *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
    std::vector<EngineObject *> engine;
    ~Patch()
    {
        object_free(p);
        for (EngineObject *e : engine) tzl_object_free(e);
    }
    TestBox *box(const char *text, object *in = nullptr)
    {
        object *b = newobject_sprintf(in ? in : p, "@ruvclass newobj @text \"%s\"", text);
        return b ? reinterpret_cast<TestBox *>(jbox_get_object(b)) : nullptr;
    }
    // A box wrapping a framework object of the class.
    TestBox *wrapping(const char *text, const char *engine_cls, symbol *drawto = nullptr, long hide = 0)
    {
        TestBox *b = box(text);
        auto *e = static_cast<EngineObject *>(tzl_object_alloc(engine_class(engine_cls)));
        e->name = b->name;
        e->drawto = drawto ? drawto : S("");
        e->hide_implicit = hide;
        b->inner = e;
        engine.push_back(e);
        return b;
    }
    object *subpatcher(const char *name, object *in = nullptr)
    {
        object *b = newobject_sprintf(in ? in : p, "@ruvclass newobj @text \"p %s\"", name);
        return b ? jbox_get_object(b) : nullptr;
    }
};

// A drawable made while the patcher is being built belongs to it.
struct DrawableIn : Drawable {
    DrawableIn(object *patcher, long flags = 0, const char *name = nullptr) : Drawable(flags, "", name)
    {
        tzl_ob3d_init_jpatcher(r(), x);
        r()->patcher = patcher;
    }
};

}  // namespace ob3d_test
