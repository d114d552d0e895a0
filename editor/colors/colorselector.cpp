// The "colorselector" box: shows a colour selector with the application's swatches in
// each patcher view, keeps its "color" attribute in step with it, and hands every
// change of that colour to the panel object it was given.
#include <cstddef>

#include "graphics/ColourSupport/JColourSelector.h"
#include "graphics/ColourSupport/colour_support_internal.h"
#include "kernel/objects/class_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/colorpanel.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace {

template <typename F>
method M(F fn)
{
    // The method type carries no argument types, so whoever calls the pointer must first cast it
    // back to the function's real signature, as colorselector_notify does with g_box_notify.
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

struct t_colorselector;

class ColorSelectorListener final : public juce::ChangeListener {
public:
    explicit ColorSelectorListener(t_colorselector *box) : box_(box) {}
    void changeListenerCallback(juce::ChangeBroadcaster *source) override;

private:
    t_colorselector *box_;
};

struct t_colorselector {
    // Must stay the first member: the code casts between object pointers and t_colorselector
    // pointers, which holds only while both share one address.
    jbox b;
    ColourSelectorWithSwatches *component;
    ColorSelectorListener *listener;
    double color[4];
    // Borrowed: set by colorselector_setpanel and not freed with the box. While it is null, colour
    // changes are not passed on.
    object *panel;
};

ruvclass *g_class = nullptr;
method g_box_notify = nullptr;

juce::Colour toolkit_colour(const double *c)
{
    // Each channel is clamped to 0..1 and rounded to eight bits, so 0.25 gives 63.75 and becomes
    // 64, and 1.5 becomes 255. Read back in changeListenerCallback, 64 is about 0.251, so a colour
    // that has gone through the selector can differ slightly from the one stored before.
    auto byte = [](double v) {
        return static_cast<juce::uint8>(juce::roundToInt(juce::jlimit(0.0, 1.0, v) * 255.0));
    };
    return juce::Colour(byte(c[0]), byte(c[1]), byte(c[2]), byte(c[3]));
}

void ColorSelectorListener::changeListenerCallback(juce::ChangeBroadcaster *source)
{
    auto *selector = dynamic_cast<ColourSelectorWithSwatches *>(source);
    if (!selector) return;
    const juce::Colour c = selector->getCurrentColour();
    atom a[4];
    atom_setfloat(a, c.getRed() / 255.0);
    atom_setfloat(a + 1, c.getGreen() / 255.0);
    atom_setfloat(a + 2, c.getBlue() / 255.0);
    atom_setfloat(a + 3, c.getAlpha() / 255.0);
    // Goes through the attribute and does not write color directly, so that
    // colorselector_setcolor_attr stores the value and a change of the attribute can be announced;
    // colorselector_notify depends on that message to reach the panel.
    object_attr_setvalueof(box_, gensym("color"), 4, a);
}

void *colorselector_new(symbol *, long argc, atom *argv)
{
    dictionary *d = object_dictionaryarg(argc, argv);
    if (!d) return nullptr;
    auto *x = static_cast<t_colorselector *>(object_alloc(g_class));
    if (!x) return nullptr;
    // These fields are set before jbox_new because its failure path frees the object, and
    // colorselector_free reads component and listener.
    x->component = nullptr;
    x->listener = nullptr;
    x->color[0] = x->color[1] = x->color[2] = x->color[3] = 1.0;
    x->panel = nullptr;
    if (jbox_new(&x->b, 67, argc, argv) != RUV_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->b.inner_object = &x->b.ob;
    attr_dictionary_process(x, d);
    jbox_ready(&x->b);
    return x;
}

void forget_component(t_colorselector *x)
{
    // The listener is detached but kept, since the next view uses it again. The component is
    // forgotten without a delete, because a view has taken it.
    if (x->component && x->listener) x->component->removeChangeListener(x->listener);
    x->component = nullptr;
}

void colorselector_free(t_colorselector *x)
{
    jbox_free(&x->b);
    // Detaching needs the listener alive, so it comes before the delete. If the component is
    // already forgotten, this does nothing.
    forget_component(x);
    delete x->listener;
    x->listener = nullptr;
}

void colorselector_newpatcherview(t_colorselector *x, object *view)
{
    if (!view) return;
    auto *c = new ColourSelectorWithSwatches(31, 4, 7);
    c->setEmbedded(true);
    c->setVisible(true);
    // A zero answer means the view did not take the component, so it is still ours to delete.
    // After any other answer this code no longer deletes it.
    if (!object_method(view, gensym("setcontainedcomponent"), x, c)) {
        delete c;
        return;
    }
    forget_component(x);
    x->component = c;
    if (!x->listener) x->listener = new ColorSelectorListener(x);
    c->setCurrentColour(toolkit_colour(x->color), true);
    c->addChangeListener(x->listener);
}

void colorselector_freepatcherview(t_colorselector *x, object *)
{
    forget_component(x);
}

void colorselector_nothing(t_colorselector *, object *) {}

void colorselector_setpanel(t_colorselector *x, object *panel)
{
    x->panel = panel;
}

void colorselector_list(t_colorselector *x, symbol *, long argc, atom *argv)
{
    if (argc < 4 || !argv) return;
    colorselector_setcolor(reinterpret_cast<object *>(x), atom_getfloat(argv), atom_getfloat(argv + 1),
                           atom_getfloat(argv + 2), atom_getfloat(argv + 3));
}

ruv_err colorselector_notify(t_colorselector *x, symbol *s, symbol *msg, void *sender, void *data)
{
    if (msg == gensym("attr_modified") && sender && x->panel) {
        auto *attr = static_cast<object *>(data);
        symbol *name = attr ? static_cast<symbol *>(object_method(attr, gensym("getname"))) : nullptr;
        if (name == gensym("color")) {
            // A local copy whose address is valid only during the call: a panel that wants the
            // colour later has to copy it.
            jrgba c{x->color[0], x->color[1], x->color[2], x->color[3]};
            object_method(x->panel, gensym("colorchanged"), &c);
        }
    }
    if (g_box_notify) {
        using fn = ruv_err (*)(t_colorselector *, symbol *, symbol *, void *, void *);
        return reinterpret_cast<fn>(g_box_notify)(x, s, msg, sender, data);
    }
    return RUV_ERR_NONE;
}

ruv_err colorselector_getcolor(t_colorselector *x, object *, long *argc, atom **argv)
{
    if (!argc || !argv) return RUV_ERR_GENERIC;
    // An array with room for four atoms is filled in place. With none, or a shorter one, a new
    // array is allocated and its pointer and size are handed back to the caller.
    if (!*argv || *argc < 4) {
        *argv = static_cast<atom *>(sysmem_newptr(static_cast<long>(sizeof(atom)) * 4));
        if (!*argv) return RUV_ERR_OUT_OF_MEMORY;
    }
    *argc = 4;
    for (int i = 0; i < 4; ++i) atom_setfloat(*argv + i, x->color[i]);
    return RUV_ERR_NONE;
}

ruv_err colorselector_setcolor_attr(t_colorselector *x, object *, long argc, atom *argv)
{
    if (argc < 4 || !argv) return RUV_ERR_NONE;
    colorselector_setcolor(reinterpret_cast<object *>(x), atom_getfloat(argv), atom_getfloat(argv + 1),
                           atom_getfloat(argv + 2), atom_getfloat(argv + 3));
    return RUV_ERR_NONE;
}

}  // namespace

void colorselector_setcolor(object *box, double red, double green, double blue, double alpha)
{
    // The caller must pass a colorselector box or null. Values are stored as given and clamped
    // only in toolkit_colour, so a red of 1.5 stays 1.5 in color and shows as 255.
    auto *x = reinterpret_cast<t_colorselector *>(box);
    if (!x) return;
    x->color[0] = red;
    x->color[1] = green;
    x->color[2] = blue;
    x->color[3] = alpha;
    if (x->component) x->component->setCurrentColour(toolkit_colour(x->color), true);
}

void colorselector_initclass(void)
{
    DeferredMaker making(colorselector_initclass);
    if (!making.first() || g_class) return;
    ruvclass *c = class_new("colorselector", M(colorselector_new), M(colorselector_free),
                            sizeof(t_colorselector), nullptr, atomtype_gimme, 0);
    if (!c) return;
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 0);
    // The inherited handler has to be read after jbox_initclass and before the next line puts
    // colorselector_notify under the same name. Read later, it would be colorselector_notify
    // itself, which would then call itself without end.
    g_box_notify = class_method(c, gensym("notify"));
    class_addmethod(c, M(colorselector_notify), "notify", atomtype_cant, 0);
    class_addmethod(c, M(colorselector_nothing), "patcherview_vis", atomtype_cant, 0);
    class_addmethod(c, M(colorselector_nothing), "patcherview_invis", atomtype_cant, 0);
    class_addmethod(c, M(colorselector_newpatcherview), "newpatcherview", atomtype_cant, 0);
    class_addmethod(c, M(colorselector_freepatcherview), "freepatcherview", atomtype_cant, 0);
    class_addmethod(c, M(colorselector_setpanel), "setpanel", atomtype_cant, 0);
    class_addmethod(c, M(colorselector_list), "list", atomtype_gimme, 0);
    object *color = attr_offset_array_new("color", gensym("float64"), 4, 0, M(colorselector_getcolor),
                                          M(colorselector_setcolor_attr), 0,
                                          static_cast<long>(offsetof(t_colorselector, color)));
    if (color) class_addattr(c, color);
    class_attr_addattr_parse(c, "color", "paint", gensym("long"), 0, "1");
    class_attr_addattr_parse(c, "patching_rect", "default", gensym("float64"), 0, "0 0 300 420");
    class_register(gensym("box"), c);
    g_class = c;
}

namespace {

// The colour panel registers its chooser box by this maker.
[[maybe_unused]] const bool g_maker_installed =
    (colorpanel_hooks().colorselector_initclass = colorselector_initclass, true);

}  // namespace
