// The filled rectangle box "panel": its "bgcolor" over the box, with corners rounded
// by "rounded". Registered only when no other "panel" class exists.
#include <algorithm>
#include <cstddef>
#include <mutex>

#include "objects/ui/uiboxes.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/jbox.h"
#include "ruv/jgraphics.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

template <typename F>
method M(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

symbol *S(const char *s)
{
    return gensym(s);
}

struct t_panel {
    jbox b;
    jrgba bgcolor;
    double rounded;
};

ruvclass *g_class = nullptr;

void panel_paint(t_panel *x, object *view)
{
    t_jgraphics *g = static_cast<t_jgraphics *>(patcherview_get_jgraphics(view));
    if (!g || x->bgcolor.alpha <= 0) return;
    rect r{};
    jbox_get_rect_for_view(&x->b.ob, view, &r);
    const double corner = std::clamp(x->rounded, 0.0, std::min(r.width, r.height) / 2);
    jgraphics_set_source_jrgba(g, &x->bgcolor);
    if (corner > 0)
        jgraphics_rectangle_rounded(g, 0, 0, r.width, r.height, corner, corner);
    else
        jgraphics_rectangle(g, 0, 0, r.width, r.height);
    jgraphics_fill(g);
}

void *panel_new(symbol *, long argc, atom *argv)
{
    auto *x = static_cast<t_panel *>(object_alloc(g_class));
    if (!x) return nullptr;
    x->bgcolor = {0.85, 0.85, 0.85, 1};
    x->rounded = 8;
    if (jbox_new(&x->b, 66, argc, argv) != RUV_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->b.inner_object = &x->b.ob;
    attr_dictionary_process(x, object_dictionaryarg(argc, argv));
    jbox_ready(&x->b);
    return x;
}

void panel_free(t_panel *x)
{
    jbox_free(&x->b);
}

void make_class()
{
    if (class_findbyname(S("box"), S("panel"))) return;
    ruvclass *c =
        class_new("panel", M(panel_new), M(panel_free), sizeof(t_panel), nullptr, atomtype_gimme, 0);
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 0);
    class_addmethod(c, M(panel_paint), "paint", atomtype_cant, 0);
    symbol *f64 = S("float64");
    class_addattr(
        c, attr_offset_array_new("bgcolor", f64, 4, 0, nullptr, nullptr, 0, offsetof(t_panel, bgcolor)));
    class_attr_addattr_parse(c, "bgcolor", "style", S("symbol"), 0, "rgba");
    class_addattr(c, attr_offset_new("rounded", f64, 0, nullptr, nullptr, offsetof(t_panel, rounded)));
    for (const char *name : {"bgcolor", "rounded"}) {
        class_attr_addattr_parse(c, name, "save", S("long"), 0, "1");
        class_attr_addattr_parse(c, name, "paint", S("long"), 0, "1");
    }
    class_attr_addattr_parse(c, "bgcolor", "default", f64, 0, "0.85 0.85 0.85 1.");
    class_attr_addattr_parse(c, "rounded", "default", f64, 0, "8.");
    class_attr_addattr_parse(c, "patching_rect", "default", f64, 0, "0. 0. 128. 128.");
    class_register(S("box"), c);
    g_class = c;
}

}  // namespace

void panel_initclass(void)
{
    static std::once_flag once;
    std::call_once(once, make_class);
}
