// The SVG button box "svgcolor": five lists of colour pairs (the global look,
// mouse-over, mouse-down, on and off) recolour a copy of the box's SVG file for the
// state its button is in. The canvas makes the buttons; the box keeps one per patcher
// view, forgotten when that view lets it go, and tells each of its settings.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "kernel/objects/class_internal.h"
#include "objects/internals_util.h"
#include "objects/ui/faces.h"
#include "objects/ui/uiboxes.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dictobj.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

using ruv::internals::as_method;

// Keeps the colour pairs and button settings in the box and pushes changes out to the buttons,
// which live in the views. svgcolor_newpatcherview makes a button, offers it to the view and, once
// it is accepted, records a watch on it and sends it the box's present settings; later changes
// reach it through each_component. Colours are not sent: a change stores the pair and asks for a
// repaint, and svgcolor_getremap hands the lists out. The views own the buttons they accept, so
// the box only forgets its watches on them.
symbol *S(const char *s)
{
    return gensym(s);
}

constexpr int kLists = 5;
constexpr int kPairs = kSvgRemapPairs;
// In the order of the lists' numbers.
const char *const kListNames[kLists] = {"remap_global", "remap_mouseover", "remap_mousedown", "remap_on",
                                        "remap_off"};

// Only the first count pairs are in use. Emptying a list resets count alone, so slot 0 keeps its
// old source, which set_remap_attr still reads.
struct RemapList {
    long count;
    jrgba source[kPairs];
    jrgba destination[kPairs];
};

struct ViewComponent {
    object *view;
    void *watch;  // on the view's button, which the view deletes
};

// The memory comes from object_alloc and no C++ constructor runs on it, so components is a pointer
// that svgcolor_new creates and svgcolor_free deletes.
struct t_svgcolor {
    jbox b;
    std::vector<ViewComponent> *components;  // one per view; the views own them
    object *view;                            // the view the box is visible in (attached)
    symbol *filename, *dataname, *dragrole;
    long dataindex;
    long value;
    char togglemode, draggable, freesize, pulsing, visible, drawcontentarea;
    RemapList lists[kLists];
    // Holds one retain, taken in svgcolor_dictionary and given back when another dictionary
    // replaces it or the box is freed.
    dictionary *held;
    long bordersize;
    // Reading one of those attributes gives the colour last written through whichever of them:
    // after on_remap 1 0 0 1, off_remap reads 1 0 0 1 too.
    double scratch[4];  // the storage the four remap attributes share
};

ruvclass *g_class = nullptr;

// Tells every button still there; the buttons come only with the canvas's table.
void each_component(t_svgcolor *x, int setting, long value = 0, symbol *filename = nullptr)
{
    for (ViewComponent &v : *x->components) ui_faces().svgbutton_set(v.watch, setting, value, filename);
}

void repaint_all(t_svgcolor *x)
{
    each_component(x, kSvgRepaint);
}

// Forgets the buttons of the view (of every view without one).
void forget_components(t_svgcolor *x, object *view)
{
    auto &v = *x->components;
    // Kept entries move to the front in their old order: with entries for views A, B, A,
    // forgetting A leaves B. Without a view the test fails for every entry, so all are dropped.
    auto gone = std::stable_partition(v.begin(), v.end(),
                                      [view](const ViewComponent &e) { return view && e.view != view; });
    // The watches have to be let go before the erase loses their pointers. The buttons themselves
    // are not freed here.
    for (auto it = gone; it != v.end(); ++it) ui_faces().svgbutton_forget(it->watch);
    v.erase(gone, v.end());
}

// Exact comparison, without tolerance: sources of 0.5 and 0.501 make two separate pairs.
bool same(const jrgba &a, const jrgba &b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
}

jrgba rgba_of(const atom *av)
{
    return {atom_getfloat(av), atom_getfloat(av + 1), atom_getfloat(av + 2), atom_getfloat(av + 3)};
}

// A pair with the same source has its destination replaced; a new one is appended
// while the list has room.
void change_list(t_svgcolor *x, int index, const jrgba &source, const jrgba &destination)
{
    RemapList &l = x->lists[index];
    for (long i = 0; i < l.count; ++i)
        if (same(l.source[i], source)) {
            l.destination[i] = destination;
            repaint_all(x);
            return;
        }
    // A full list drops the new pair without a message or a repaint, though the pairs it holds can
    // still be changed.
    if (l.count >= kPairs) return;
    l.source[l.count] = source;
    l.destination[l.count] = destination;
    ++l.count;
    repaint_all(x);
}

// One handler serves all five list names, and the message's own name picks the list. remap_on 0 0
// 0 1 1 0 0 1 turns black into red in list 3; arguments after the eighth are ignored.
void remap_message(t_svgcolor *x, symbol *s, long ac, atom *av)
{
    int index = -1;
    for (int i = 0; i < kLists; ++i)
        if (s == S(kListNames[i])) index = i;
    if (index < 0) return;
    if (ac < 8 || !av) {
        object_error(&x->b.ob, "%s requires 8 arguments", s->name);
        return;
    }
    change_list(x, index, rgba_of(av), rgba_of(av + 4));
}

// Without a leading symbol every list is emptied, with a list's name only that one. An unknown
// name empties nothing but still repaints.
void svgcolor_clear(t_svgcolor *x, symbol *, long ac, atom *av)
{
    symbol *which = ac > 0 && av && atom_gettype(av) == atomtype_sym ? atom_getsym(av) : S("");
    for (int i = 0; i < kLists; ++i)
        if (which == S("") || which == S(kListNames[i])) x->lists[i].count = 0;
    repaint_all(x);
}

// Each output may be null, so a caller can ask for the count alone. The arrays carry no size: each
// needs room for kPairs colours. An index out of range gives count 0 and leaves the arrays
// untouched.
void svgcolor_getremap(t_svgcolor *x, long index, long *count, jrgba *sources, jrgba *destinations)
{
    if (index < 0 || index >= kLists) {
        if (count) *count = 0;
        return;
    }
    const RemapList &l = x->lists[index];
    if (count) *count = l.count;
    for (long i = 0; i < l.count; ++i) {
        if (sources) sources[i] = l.source[i];
        if (destinations) destinations[i] = l.destination[i];
    }
}

void svgcolor_int(t_svgcolor *x, long n)
{
    // Kept as well as sent, because svgcolor_newpatcherview starts later buttons from it.
    x->value = n;
    each_component(x, kSvgState, n);
    jbox_redraw(&x->b);
}

void svgcolor_getname(t_svgcolor *x, symbol **out)
{
    if (out) *out = x->dataname;
}

// An unknown name leaves the held dictionary, dataname and dragrole as they were.
void svgcolor_dictionary(t_svgcolor *x, symbol *name)
{
    dictionary *d = name ? dictobj_findregistered_retain(name) : nullptr;
    if (!d) {
        object_error(&x->b.ob, "no dictionary named %s", name ? name->name : "");
        return;
    }
    // The new retain was taken above, so naming the dictionary already held cannot free it in
    // between.
    if (x->held) dictobj_release(x->held);
    x->held = d;
    x->dataname = name;
    x->dragrole = S("patcherdictionary");
}

void svgcolor_pulsate(t_svgcolor *x, long on)
{
    // 5 and 1 both count as on, so one after the other sends the buttons a single message.
    const char flag = on ? 1 : 0;
    if (flag == x->pulsing) return;
    x->pulsing = flag;
    each_component(x, kSvgPulsing, flag);
}

void svgcolor_reload(t_svgcolor *x)
{
    each_component(x, kSvgReload);
}

void svgcolor_newpatcherview(t_svgcolor *x, object *view)
{
    const UiFaces &faces = ui_faces();
    if (!view || !faces.svgbutton_new) return;
    void *c = faces.svgbutton_new(&x->b.ob, view, x->filename);
    void *watch = faces.svgbutton_watch(c);
    // Set before the view takes the button, so that the view receives it with the right
    // visibility.
    faces.svgbutton_set(watch, kSvgVisible, x->visible, nullptr);
    // A nonzero answer means the view took the button and now owns it. Otherwise the watch goes
    // first, then the button, and nothing is recorded.
    if (!object_method(view, S("setcontainedcomponent"), x, c)) {
        faces.svgbutton_forget(watch);
        faces.svgbutton_free(c);
        return;
    }
    x->components->push_back({view, watch});
    // Setters that ran before this button existed could not reach it, so the present values are
    // sent now. The filename already went in with svgbutton_new.
    const std::pair<int, long> settings[] = {{kSvgToggleMode, x->togglemode},
                                             {kSvgState, x->value},
                                             {kSvgKeepProportions, !x->freesize},
                                             {kSvgDrawContentArea, x->drawcontentarea}};
    for (const auto &[setting, value] : settings) faces.svgbutton_set(watch, setting, value, nullptr);
    if (x->pulsing) faces.svgbutton_set(watch, kSvgPulsing, 1, nullptr);
    faces.svgbutton_set(watch, kSvgRepaint, 0, nullptr);
}

// The view deletes the component with the box's component there: the box forgets it.
void svgcolor_freepatcherview(t_svgcolor *x, object *view)
{
    // forget_components takes a missing view to mean every view, so one must not be passed on from
    // here.
    if (view) forget_components(x, view);
}

// The box is attached to one view at a time: another view replaces the first, and the same view
// again changes nothing, so attaching and detaching stay paired.
void svgcolor_patcherview_vis(t_svgcolor *x, object *view)
{
    if (!view || view == x->view) return;
    if (x->view) object_detach_byptr(x, x->view);
    x->view = view;
    object_attach_byptr(x, view);
}

void svgcolor_patcherview_invis(t_svgcolor *x, object *view)
{
    // A missing view stands for the attached one; news about some other view is ignored.
    if (!x->view || (view && view != x->view)) return;
    object_detach_byptr(x, x->view);
    x->view = nullptr;
}

// ---- attributes ----------------------------------------------------------------------------

ruv_err set_filename(t_svgcolor *x, object *, long ac, atom *av)
{
    x->filename = ac > 0 && av ? atom_getsym(av) : S("");
    each_component(x, kSvgFilename, 0, x->filename);
    return RUV_ERR_NONE;
}

ruv_err set_togglemode(t_svgcolor *x, object *, long ac, atom *av)
{
    x->togglemode = ac > 0 && av && atom_getlong(av) ? 1 : 0;
    each_component(x, kSvgToggleMode, x->togglemode);
    return RUV_ERR_NONE;
}

ruv_err set_visible(t_svgcolor *x, object *, long ac, atom *av)
{
    x->visible = ac > 0 && av && atom_getlong(av) ? 1 : 0;
    each_component(x, kSvgVisible, x->visible);
    return RUV_ERR_NONE;
}

ruv_err set_drawcontentarea(t_svgcolor *x, object *, long ac, atom *av)
{
    x->drawcontentarea = ac > 0 && av && atom_getlong(av) ? 1 : 0;
    each_component(x, kSvgDrawContentArea, x->drawcontentarea);
    repaint_all(x);
    return RUV_ERR_NONE;
}

ruv_err set_freesize(t_svgcolor *x, object *, long ac, atom *av)
{
    x->freesize = ac > 0 && av && atom_getlong(av) ? 1 : 0;
    // The button's setting has the opposite sense: freesize 1 sends 0 for keeping proportions.
    each_component(x, kSvgKeepProportions, !x->freesize);
    repaint_all(x);
    return RUV_ERR_NONE;
}

// The four remap attributes change the destination of the first pair of their list,
// from what its first slot holds (transparent black until a pair was ever stored).
template <int List>
ruv_err set_remap_attr(t_svgcolor *x, object *, long ac, atom *av)
{
    if (ac != 4 || !av) return RUV_ERR_NONE;
    for (int i = 0; i < 4; ++i) x->scratch[i] = atom_getfloat(av + i);
    // With black to red as the first pair of the on list, on_remap 0 0 1 1 makes it black to blue.
    // After a clear the count is 0, so the old source in slot 0 is appended again with the new
    // colour.
    change_list(x, List, x->lists[List].source[0], rgba_of(av));
    return RUV_ERR_NONE;
}

// ---- life ----------------------------------------------------------------------------------

void *svgcolor_new(symbol *, long argc, atom *argv)
{
    if (!object_dictionaryarg(argc, argv)) return nullptr;
    auto *x = static_cast<t_svgcolor *>(object_alloc(g_class));
    if (!x) return nullptr;
    // Needed before the attributes are read, since their setters walk this vector through
    // each_component.
    x->components = new std::vector<ViewComponent>();
    x->view = nullptr;
    x->filename = x->dataname = S("");
    x->dragrole = S("object");
    x->dataindex = 0;
    x->value = 0;
    x->togglemode = x->freesize = x->pulsing = x->drawcontentarea = 0;
    // The starting values of the saved attributes must agree with the defaults in make_class,
    // which decide what a saved box leaves out.
    x->draggable = x->visible = 1;
    std::memset(x->lists, 0, sizeof x->lists);
    x->held = nullptr;
    x->bordersize = 0;
    std::memset(x->scratch, 0, sizeof x->scratch);
    if (jbox_new(&x->b, 67, argc, argv) != RUV_ERR_NONE) {
        delete x->components;
        x->components = nullptr;
        object_free(x);
        return nullptr;
    }
    x->b.inner_object = &x->b.ob;
    attr_dictionary_process(x, object_dictionaryarg(argc, argv));
    jbox_ready(&x->b);
    return x;
}

void svgcolor_free(t_svgcolor *x)
{
    if (x->view) object_detach_byptr(x, x->view);
    x->view = nullptr;
    jbox_free(&x->b);
    if (x->held) dictobj_release(x->held);
    x->held = nullptr;
    forget_components(x, nullptr);
    delete x->components;
    x->components = nullptr;
}

// Takes over the attribute: the class keeps it, or it is freed when the class refuses it. The name
// is read beforehand because the two flags are set on the class by name.
void add_attr(ruvclass *c, object *a, bool save, bool paint = false)
{
    if (!a) return;
    symbol *name = attr_getname(a);
    if (class_addattr(c, a) != RUV_ERR_NONE) {
        object_free(a);
        return;
    }
    if (save) class_attr_addattr_parse(c, name->name, "save", S("long"), 0, "1");
    if (paint) class_attr_addattr_parse(c, name->name, "paint", S("long"), 0, "1");
}

void make_class()
{
    ruvclass *c = class_new("svgcolor", as_method(svgcolor_new), as_method(svgcolor_free), sizeof(t_svgcolor),
                            nullptr, atomtype_gimme, 0);
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 0);
    for (const char *name : kListNames) class_addmethod(c, as_method(remap_message), name, atomtype_gimme, 0);
    class_addmethod(c, as_method(svgcolor_clear), "clear", atomtype_gimme, 0);
    class_addmethod(c, as_method(svgcolor_getremap), "getremap", atomtype_cant, 0);
    class_addmethod(c, as_method(svgcolor_int), "int", atomtype_long, 0);
    class_addmethod(c, as_method(svgcolor_getname), "getname", atomtype_cant, 0);
    class_addmethod(c, as_method(svgcolor_dictionary), "dictionary", atomtype_sym, 0);
    class_addmethod(c, as_method(svgcolor_pulsate), "pulsate", atomtype_long, 0);
    class_addmethod(c, as_method(svgcolor_reload), "reload", 0);
    class_addmethod(c, as_method(svgcolor_patcherview_vis), "patcherview_vis", atomtype_cant, 0);
    class_addmethod(c, as_method(svgcolor_patcherview_invis), "patcherview_invis", atomtype_cant, 0);
    class_addmethod(c, as_method(svgcolor_newpatcherview), "newpatcherview", atomtype_cant, 0);
    class_addmethod(c, as_method(svgcolor_freepatcherview), "freepatcherview", atomtype_cant, 0);

    symbol *sym = S("symbol"), *lng = S("long"), *chr = S("char"), *f64 = S("float64");
#define OFF(f) static_cast<long>(offsetof(t_svgcolor, f))
    add_attr(c, attr_offset_new("filename", sym, 0, nullptr, as_method(set_filename), OFF(filename)), true,
             true);
    add_attr(c, attr_offset_new("dataname", sym, 0, nullptr, nullptr, OFF(dataname)), true);
    add_attr(c, attr_offset_new("dataindex", lng, 0, nullptr, nullptr, OFF(dataindex)), true);
    add_attr(c, attr_offset_new("togglemode", chr, 0, nullptr, as_method(set_togglemode), OFF(togglemode)),
             true);
    add_attr(c, attr_offset_new("dragrole", sym, 0, nullptr, nullptr, OFF(dragrole)), false);
    add_attr(c, attr_offset_new("draggable", chr, 0, nullptr, nullptr, OFF(draggable)), true);
    class_attr_addattr_parse(c, "draggable", "style", sym, 0, "onoff");
    class_attr_addattr_parse(c, "draggable", "label", sym, 0, "Draggable");
    add_attr(c, attr_offset_new("freesize", chr, 0, nullptr, as_method(set_freesize), OFF(freesize)), false);
    add_attr(c, attr_offset_new("visible", chr, 0, nullptr, as_method(set_visible), OFF(visible)), false);
    add_attr(c, attr_offset_new("bordersize", lng, 0, nullptr, nullptr, OFF(bordersize)), false, true);
    add_attr(c,
             attr_offset_new("drawcontentarea", chr, 0, nullptr, as_method(set_drawcontentarea),
                             OFF(drawcontentarea)),
             false);
    // The four remap attributes have a setter each but share one offset, scratch; the colours used
    // for recolouring go into lists.
    add_attr(c,
             attr_offset_array_new("off_remap", f64, 4, 0, nullptr, as_method(set_remap_attr<kSvgRemapOff>),
                                   0, OFF(scratch)),
             false, true);
    add_attr(c,
             attr_offset_array_new("mouseover_remap", f64, 4, 0, nullptr,
                                   as_method(set_remap_attr<kSvgRemapMouseOver>), 0, OFF(scratch)),
             false, true);
    add_attr(c,
             attr_offset_array_new("mousedown_remap", f64, 4, 0, nullptr,
                                   as_method(set_remap_attr<kSvgRemapMouseDown>), 0, OFF(scratch)),
             false, true);
    add_attr(c,
             attr_offset_array_new("on_remap", f64, 4, 0, nullptr, as_method(set_remap_attr<kSvgRemapOn>), 0,
                                   OFF(scratch)),
             false, true);
#undef OFF
    // What a new button starts with is left out of its saved box.
    for (const char *name : {"filename", "dataname"})
        class_attr_addattr_parse(c, name, "default", sym, 0, "\"\"");
    class_attr_addattr_parse(c, "dataindex", "default", lng, 0, "0");
    class_attr_addattr_parse(c, "togglemode", "default", chr, 0, "0");
    class_attr_addattr_parse(c, "draggable", "default", chr, 0, "1");
    class_attr_addattr_parse(c, "patching_rect", "default", f64, 0, "0. 0. 200. 200.");
    class_register(S("box"), c);
    g_class = c;
}

}  // namespace

// make_class has no guard of its own, so the test of first() is what keeps the class from being
// built again.
void svgcolor_initclass(void)
{
    DeferredMaker making(svgcolor_initclass);
    if (making.first()) make_class();
}
