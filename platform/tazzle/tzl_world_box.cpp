// The box "tzl.world": a scene with a window of its own that draws itself. It holds a
// window (a "tzl_window" under a context name of its own), a render object drawing
// into it and a GL node (marked as a world) drawn in that context, whose sub-scene is
// named after the world: drawables whose destination is the world's name draw there.
// While "enable" is 1 a clock asks for one frame every 1000 / fps milliseconds and
// the frame (erase, draw, swap) runs on the main thread's low-priority queue; a frame
// still waiting there is not asked for again. Messages go to the box's own attributes,
// else to the render object, the window and the node in that order.
#include <algorithm>
#include <cmath>

#include "platform/tazzle/tazzleapi.h"
#include "platform/tazzle/tzl_boxargs.h"
#include "platform/tazzle/tzl_boxes.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/defer.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/post.h"
#include "ruv/registry.h"
#include "ruv/sched.h"
#include "ruv/symbol.h"

namespace {

struct WorldBox {
    object ob;
    void *node;         // the world's GL node, owned
    void *render;       // owned
    void *window;       // owned
    symbol *name;       // the world's name: the node's sub-scene
    symbol *context;    // the window's context, where the node draws
    ruv_clock *clock;   // the frame clock
    long enable;
    double fps;
    bool frame_waiting;  // a frame is queued on the main thread
    outlet *out;
};

ruvclass *g_class = nullptr;

constexpr double kDefaultFps = 60, kMinFps = 1, kMaxFps = 1000;

symbol *S(const char *s)
{
    return gensym(s);
}

void send_plain(void *ob, const char *msg)
{
    if (ob) tzl_object_method_typed(ob, S(msg), 0, nullptr, nullptr);
}

void draw_frame(WorldBox *x, symbol *, long, atom *)
{
    x->frame_waiting = false;
    send_plain(x->render, "erase");
    send_plain(x->render, "drawswap");
}

void tick(WorldBox *x)
{
    if (!x->enable) return;
    if (!x->frame_waiting) {
        x->frame_waiting = true;
        defer_low(x, tzl_box_method(draw_frame), nullptr, 0, nullptr);
    }
    clock_fdelay(x->clock, 1000.0 / x->fps);
}

ruv_err set_enable(WorldBox *x, void *, long ac, atom *av)
{
    if (ac < 1 || !av) return 0;
    const long on = atom_getlong(av) ? 1 : 0;
    if (on == x->enable) return 0;
    x->enable = on;
    if (on)
        clock_fdelay(x->clock, 0);
    else
        clock_unset(x->clock);
    return 0;
}

ruv_err set_fps(WorldBox *x, void *, long ac, atom *av)
{
    if (ac < 1 || !av) return 0;
    const double fps = atom_getfloat(av);
    x->fps = std::isfinite(fps) ? std::clamp(fps, kMinFps, kMaxFps) : kDefaultFps;
    return 0;
}

ruv_err set_name(WorldBox *x, void *, long ac, atom *av)
{
    if (ac < 1 || !av || atom_gettype(av) != atomtype_sym) return 0;
    x->name = atom_getsym(av);
    if (x->node) tzl_attr_setsym(x->node, S("name"), x->name);
    return 0;
}

void m_bang(WorldBox *x)
{
    draw_frame(x, nullptr, 0, nullptr);
}

void m_anything(WorldBox *x, symbol *s, long argc, atom *argv)
{
    if (!s) return;
    if (object_attr_get(x, s)) {
        object_attr_setvalueof(x, s, argc, argv);
        return;
    }
    for (void *ob : {x->render, x->window, x->node})
        if (ob && tzl_object_method_typed(ob, s, argc, argv, nullptr) == 0) return;
    object_error(nullptr, "tzl.world: doesn't understand %s", s->name);
}

void world_free(WorldBox *x)
{
    if (x->clock) clock_free(x->clock);
    x->clock = nullptr;
    ruv_tzl_obex_tzlob_set(x, nullptr);
    for (void **ob : {&x->render, &x->node, &x->window}) {
        if (*ob) tzl_object_free(*ob);
        *ob = nullptr;
    }
}

// The window under a context name of its own, made as the window box makes it.
void *make_window(WorldBox *x)
{
    atom name;
    atom_setsym(&name, x->context);
    void *window = tzl_object_new(S("tzl_window"), 1L, &name);
    if (!window) return nullptr;
    tzl_object_method(window, S("set_ruv_obj"), x);
    tzl_object_method(window, S("make"));
    return window;
}

void *world_new(symbol *, long argc, atom *argv)
{
    const long plain = tzl_box_plain_count(argc, argv);
    auto *x = static_cast<WorldBox *>(object_alloc(g_class));
    if (!x) return nullptr;
    x->fps = kDefaultFps;
    x->name = plain > 0 && atom_gettype(argv) == atomtype_sym ? atom_getsym(argv) : symbol_unique();
    x->context = symbol_unique();
    x->out = outlet_new(x, nullptr);
    x->clock = clock_new(x, tzl_box_method(tick));
    atom context;
    atom_setsym(&context, x->context);
    // Made by class name: the first GL object starts GL.
    x->window = make_window(x);
    x->render = tzl_object_new(S("tzl_gl_render"), 1L, &context);
    x->node = tzl_object_new(S("tzl_gl_node"), 1L, &context);
    if (!x->window || !x->render || !x->node || !x->clock) {
        error("tzl.world: could not make the world (GL, its window or its node is missing)");
        object_free(x);
        return nullptr;
    }
    tzl_attr_setlong(x->node, S("tzl_world"), 1);
    tzl_attr_setsym(x->node, S("name"), x->name);
    ruv_tzl_obex_tzlob_set(x, x->node);
    // Each "@name values..." as a message: the box's own attributes first, the rest to
    // what it holds.
    for (long i = plain; i < argc;) {
        long end = i + 1;
        while (end < argc && !tzl_box_is_attribute_word(argv + end)) ++end;
        m_anything(x, gensym(atom_getsym(argv + i)->name + 1), end - i - 1, argv + i + 1);
        i = end;
    }
    return x;
}

void add_attr(ruvclass *c, const char *name, const char *type, method set, long offset)
{
    if (object *a = attr_offset_new(name, S(type), 0, nullptr, set, offset)) class_addattr(c, a);
}

}  // namespace

void tzl_world_box_register(void)
{
    if (g_class) return;
    ruvclass *c = class_new("tzl.world", tzl_box_method(world_new), tzl_box_method(world_free), (long)sizeof(WorldBox), nullptr,
                            atomtype_gimme, 0);
    if (!c) return;
    class_addmethod(c, tzl_box_method(m_bang), "bang", 0);
    class_addmethod(c, tzl_box_method(m_anything), "anything", atomtype_gimme, 0);
    add_attr(c, "enable", "long", tzl_box_method(set_enable), offsetof(WorldBox, enable));
    add_attr(c, "fps", "float64", tzl_box_method(set_fps), offsetof(WorldBox, fps));
    add_attr(c, "name", "symbol", tzl_box_method(set_name), offsetof(WorldBox, name));
    class_register(S("box"), c);
    g_class = c;
}
