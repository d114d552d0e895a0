// The piano-roll box class: its entry, record and attributes, the binding to the
// event list named by `name`, creation and freeing, and the notifications that lay
// the display out again and invalidate its layers.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "bundles/notelane/notelane_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/common_symbols.h"
#include "ruv/defer.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/globalsymbol.h"
#include "ruv/jbox.h"
#include "ruv/jboxlayer.h"
#include "ruv/jpatcher_api.h"
#include "ruv/linklist.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/post.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace {

using namespace notelane;

// Ties a piano-roll box to an event list shared by name and turns changes into stale layers.
// Setting `name` references the list, creating it if needed, and attaches the box so that the
// list's notifications reach notelane_notify. Attribute changes come back the same way, because
// the box is also attached to itself; attr_changed then recomputes the display record and
// invalidates the layers concerned. Nothing is laid out through bang until the deferred loaded
// call has set x->loaded. ext_main has to make the symbols before the class is used, as the
// notification code compares against them.
constexpr const char *kListClass = "zirerareeventlist";

ruvclass *s_notelane_class = nullptr;
method s_box_notify = nullptr;
symbol *s_binding = nullptr;
symbol *s_unbinding = nullptr;
Symbols s_syms{};

template <typename F>
method M(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

symbol *S(const char *s)
{
    return gensym(s);
}

// ---- binding to the event list ----

void attach_to_list(t_notelane *x)
{
    if (x->eventlist) object_attach_byptr_register(x, x->eventlist, S("box"));
}

// Going from "a" to "b" detaches from the list of "a", gives up that reference and then references
// "b". The same name again returns early, which avoids a needless release and rebinding.
void bind_name(t_notelane *x, symbol *name)
{
    if (!name || name == x->name) return;
    if (x->name) {
        if (x->eventlist) object_detach_byptr(x, x->eventlist);
        globalsymbol_dereference(&x->box.ob, x->name->name, kListClass);
    }
    x->name = name;
    // Referencing comes before creating, so this box is already registered for the name when a new
    // list announces itself.
    x->eventlist = static_cast<object *>(globalsymbol_reference(&x->box.ob, name->name, kListClass));
    if (!x->eventlist) {
        // Binding announces the new list, which the notification stores.
        atom args[2];
        atom_setsym(args, S("@name"));
        atom_setsym(args + 1, name);
        // The returned pointer is not used: x->eventlist is filled in by notelane_notify while
        // this call runs, and attach_to_list relies on that.
        object_new_typed(S("nobox"), S(kListClass), 2, args);
    }
    attach_to_list(x);
}

ruv_err name_set(t_notelane *x, void *, long ac, atom *av)
{
    // A missing or non-symbol value is ignored without an error and keeps the current binding.
    if (ac < 1 || !av || atom_gettype(av) != atomtype_sym) return RUV_ERR_NONE;
    bind_name(x, atom_getsym(av));
    return RUV_ERR_NONE;
}

// ---- setters and the float pairs of the display record ----

ruv_err offset_y_set(t_notelane *x, void *, long ac, atom *av)
{
    // The limit takes the box as well as the value, so the stored offset may differ from the one
    // asked for.
    if (ac >= 1 && av) x->offset_y = offset_y_limit(x, atom_getfloat(av));
    return RUV_ERR_NONE;
}

ruv_err zoom_y_set(t_notelane *x, void *, long ac, atom *av)
{
    if (ac >= 1 && av) x->zoom_y = zoom_y_limit(atom_getfloat(av));
    return RUV_ERR_NONE;
}

// One getter and one setter serve four attributes, and the attribute's name picks the array. Any
// other name gives null, which both callers report as an error.
float *pair_of(t_notelane *x, object *attr)
{
    symbol *name = attr_getname(attr);
    notelane_view *v = x->view;
    if (name == S("data_range")) return v->data_range;
    if (name == S("data_domain")) return v->data_domain;
    if (name == S("visible_range")) return v->visible_range;
    if (name == S("visible_domain")) return v->visible_domain;
    return nullptr;
}

ruv_err pair_get(t_notelane *x, object *attr, long *ac, atom **av)
{
    float *pair = pair_of(x, attr);
    char alloc = 0;
    if (!pair || atom_alloc_array(2, ac, av, &alloc) != RUV_ERR_NONE) return RUV_ERR_GENERIC;
    atom_setfloat(*av, pair[0]);
    atom_setfloat(*av + 1, pair[1]);
    *ac = 2;
    return RUV_ERR_NONE;
}

ruv_err pair_set(t_notelane *x, object *attr, long ac, atom *av)
{
    float *pair = pair_of(x, attr);
    if (!pair || ac != 2 || !av) return RUV_ERR_GENERIC;
    // Exactly two values are accepted, and the test comes first so that a bad message leaves the
    // pair untouched.
    pair[0] = static_cast<float>(atom_getfloat(av));
    pair[1] = static_cast<float>(atom_getfloat(av + 1));
    return RUV_ERR_NONE;
}

// ---- class ----

void add_attr(ruvclass *c, const char *name, const char *type, size_t offset, method set, bool save,
              const char *def)
{
    object *a = attr_offset_new(name, S(type), 0, nullptr, set, static_cast<long>(offset));
    if (!a || class_addattr(c, a) != RUV_ERR_NONE) return;
    if (save) class_attr_addattr_parse(c, name, "save", S("long"), 0, "1");
    if (def) class_attr_addattr_parse(c, name, "default", S(type), 0, def);
}

void add_pair(ruvclass *c, const char *name)
{
    // The offset is 0 because the floats live in the separately allocated x->view. Both accessors
    // are therefore required; plain offset access would touch the start of the box record.
    object *a = attr_offset_array_new(name, S("float32"), 2, 0x200, M(pair_get), M(pair_set), 0, 0);
    if (a) class_addattr(c, a);
}

void add_clip(ruvclass *c, const char *name, double min, double max, long usemax)
{
    object *a = class_attr_get(c, S(name));
    // The lower bound applies in every case and the upper one only with usemax. For zoom_x, 50
    // becomes 20 and 0.01 becomes 0.05; offset_x just stops at 0. The attribute must have been
    // added before, or the clip is skipped.
    if (a) attr_addfilter_clip(a, min, max, 1, usemax);
}

void loaded(t_notelane *x, symbol *, long, atom *)
{
    // Must precede bang, which returns at once while loaded is 0.
    x->loaded = 1;
    bang(x);
}

void *notelane_new(symbol *, long argc, atom *argv)
{
    dictionary *d = object_dictionaryarg(argc, argv);
    if (!d) return nullptr;
    if (!class_getifloaded(S("box"), S("zirerare"))) {
        // Creating an object is a way to get its class loaded. The probe has no further use and is
        // freed straight away; without the class the box is still created, with a warning.
        object *probe = static_cast<object *>(object_new_typed(S("box"), S("zirerare"), 0, nullptr));
        if (probe)
            object_free(probe);
        else
            warn("unable to find zirerare class");
    }
    auto *x = static_cast<t_notelane *>(object_alloc(s_notelane_class));
    if (!x) return nullptr;
    if (jbox_new(&x->box, 0x14B, argc, argv) != RUV_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->box.inner_object = &x->box.ob;
    x->selection_outlet = outlet_new(x, nullptr);
    x->mouse_outlet = outlet_new(x, nullptr);
    x->selection = linklist_new();
    linklist_flags(x->selection, 2);
    // Made before the attributes are processed, because pair_set writes into this record.
    x->view = notelane_view_new();
    x->offset_x = 0;
    x->offset_y = 24;
    x->zoom_x = 1;
    x->zoom_y = 1;
    x->bar = -1;
    x->nudgetime = 250;
    x->nudgepitch = 1;
    std::memset(x->trackvisible, 1, sizeof x->trackvisible);
    // Comes after the defaults so that saved values replace them.
    attr_dictionary_process(x, d);
    // A box saved without a name gets a unique one and therefore a list of its own.
    if (!x->name) object_attr_setsym(x, S("name"), symbol_unique());
    object_attach_byptr_register(x, x, S("box"));
    jbox_ready(&x->box);
    // Deferred, so the first layout runs after creation has returned.
    defer_low(x, M(loaded), nullptr, 0, nullptr);
    return x;
}

void notelane_free(t_notelane *x)
{
    if (x->name) {
        // Detaching needs the list pointer, so it comes before the reference to the name is given
        // up.
        if (x->eventlist) object_detach_byptr(x, x->eventlist);
        globalsymbol_dereference(&x->box.ob, x->name->name, kListClass);
    }
    // Once this is null, a late message from the list no longer matches the sender test in
    // notelane_notify.
    x->eventlist = nullptr;
    jbox_free(&x->box);
    object_detach_byptr(x, x);
    if (x->selection) object_free(x->selection);
    if (x->clipboard) object_free(x->clipboard);
    if (x->view) sysmem_freeptr(x->view);
}

// Passes the message on to the handler that jbox_initclass installed and that this class's
// "notify" replaced.
void hand_to_box(t_notelane *x, symbol *s, symbol *msg, void *sender, void *data)
{
    if (s_box_notify)
        reinterpret_cast<void (*)(t_notelane *, symbol *, symbol *, void *, void *)>(s_box_notify)(
            x, s, msg, sender, data);
}

void attr_changed(t_notelane *x, object *attr)
{
    symbol *name = static_cast<symbol *>(object_method(attr, S("getname")));
    const char *n = name ? name->name : "";
    const Symbols &y = syms();
    if (name == S("name")) {
        bang(x);
    } else if (name == S("patching_rect")) {
        cachedisplayinfo(x);
        // A new size affects all four layers. Below, a horizontal change spares the piano layer
        // and a vertical one the time layer, since neither depends on that axis.
        for (symbol *l : {y.layer_piano, y.layer_time, y.layer_grid, y.layer_events}) invalidate(x, l);
    } else if (name == S("offset_x") || name == S("zoom_x")) {
        cachedisplayinfo(x);
        for (symbol *l : {y.layer_time, y.layer_grid, y.layer_events}) invalidate(x, l);
    } else if (name == S("offset_y") || name == S("zoom_y")) {
        cachedisplayinfo(x);
        for (symbol *l : {y.layer_piano, y.layer_grid, y.layer_events}) invalidate(x, l);
    } else if (std::strstr(n, "track") && std::strstr(n, "visible")) {
        invalidate(x, y.layer_events);
    }
    redraw(x);
}

void notelane_notify(t_notelane *x, symbol *s, symbol *msg, void *sender, void *data)
{
    if (msg == s_binding) {
        x->eventlist = static_cast<object *>(data);
    } else if (msg == s_unbinding) {
        // Compared first, so that the unbinding of some other list does not drop the current one.
        if (x->eventlist == data) x->eventlist = nullptr;
    } else if (sender && sender == x->eventlist) {
        invalidate(x, syms().layer_events);
        redraw(x);
    } else if (sender == x && msg == S("attr_modified") && data) {
        attr_changed(x, static_cast<object *>(data));
    } else if (sender == x && msg == S("selected")) {
        invalidate(x, syms().layer_events);
        redraw(x);
    }
    // Reached on every path, so the box's standard handling also sees the messages dealt with
    // above.
    hand_to_box(x, s, msg, sender, data);
}

void notelane_bang(t_notelane *x)
{
    bang(x);
}

void notelane_paint(t_notelane *x, object *view)
{
    paint(x, view);
}

}  // namespace

namespace notelane {

const Symbols &syms()
{
    return s_syms;
}

void make_symbols()
{
    s_syms.duration = S("duration");
    s_syms.onset = S("onset");
    s_syms.velocity = S("velocity");
    s_syms.layer_time = S("layer.time");
    s_syms.layer_piano = S("layer.piano");
    s_syms.layer_grid = S("layer.grid");
    s_syms.layer_events = S("layer.events");
    // Compared by pointer in notelane_notify, which works because gensym returns the same symbol
    // for the same text.
    s_binding = S("globalsymbol_binding");
    s_unbinding = S("globalsymbol_unbinding");
}

void bang(t_notelane *x)
{
    // The guard stops a second run if laying out the display leads back here, for instance through
    // a notification.
    if (x->paintguard || !x->loaded) return;
    x->paintguard = 1;
    cachedisplayinfo(x);
    const Symbols &y = syms();
    for (symbol *l : {y.layer_time, y.layer_piano, y.layer_grid, y.layer_events}) invalidate(x, l);
    x->paintguard = 0;
}

void invalidate(t_notelane *x, symbol *layer)
{
    // Marks the layer as stale in no particular view. It does not ask for a repaint, which is why
    // callers such as notelane_notify follow it with redraw.
    jbox_invalidate_layer(&x->box.ob, nullptr, layer);
}

void redraw(t_notelane *x)
{
    jbox_redraw(&x->box);
}

}  // namespace notelane

extern "C" NOTELANE_API void ext_main(void *)
{
    common_symbols_init();
    make_symbols();
    ruvclass *c = class_new("notelane", M(notelane_new), M(notelane_free), sizeof(t_notelane), nullptr,
                            atomtype_gimme, 0);
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, boxflag_color);
    // Fetched before this class adds its own "notify". Taken afterwards, it would be
    // notelane_notify itself, and hand_to_box would recurse without end.
    s_box_notify = class_method(c, S("notify"));

    class_addmethod(c, M(notelane_bang), "bang", 0);
    class_addmethod(c, M(notelane_notify), "notify", atomtype_cant, 0);
    class_addmethod(c, M(notelane_paint), "paint", atomtype_cant, 0);
    add_edit_methods(c);

    class_attr_addattr_parse(c, "patching_rect", "default", S("float64"), 0, "0. 0. 200. 600.");
    class_attr_addattr_parse(c, "color", "default", S("float32"), 0, "1. 1. 1. 1.");
    add_attr(c, "name", "symbol", offsetof(t_notelane, name), M(name_set), true, nullptr);
    add_attr(c, "offset_x", "float64", offsetof(t_notelane, offset_x), nullptr, true, "0.0");
    // zoom_x and offset_x have fixed bounds and use a clip filter, whereas the vertical pair goes
    // through setters that call limit functions.
    add_clip(c, "offset_x", 0, 0, 0);
    add_attr(c, "offset_y", "float64", offsetof(t_notelane, offset_y), M(offset_y_set), true, "24.0");
    add_attr(c, "zoom_x", "float64", offsetof(t_notelane, zoom_x), nullptr, true, "1.0");
    add_clip(c, "zoom_x", 0.05, 20, 1);
    add_attr(c, "zoom_y", "float64", offsetof(t_notelane, zoom_y), M(zoom_y_set), true, "1.0");
    add_attr(c, "bar", "float64", offsetof(t_notelane, bar), nullptr, true, "-1.0");
    add_attr(c, "nudgetime", "float32", offsetof(t_notelane, nudgetime), nullptr, true, "250.0");
    add_attr(c, "nudgepitch", "long", offsetof(t_notelane, nudgepitch), nullptr, true, "1.0");
    add_attr(c, "readonly", "char", offsetof(t_notelane, readonly), nullptr, false, "0");
    for (const char *pair : {"data_range", "data_domain", "visible_range", "visible_domain"})
        add_pair(c, pair);
    add_attr(c, "new_event_track", "long", offsetof(t_notelane, new_event_track), nullptr, false, "0");
    for (int i = 0; i < kTracks; ++i) {
        char name[24];
        // Names count from 1 and the array from 0, so "track1visible" is element 0. The buffer of
        // 24 holds the 12 letters, up to 11 characters of number and the terminator.
        std::snprintf(name, sizeof name, "track%dvisible", i + 1);
        // One byte per track, so adding i to the array's offset reaches that track's flag; the
        // "char" type has to match this.
        add_attr(c, name, "char", offsetof(t_notelane, trackvisible) + static_cast<size_t>(i), nullptr, true,
                 "1");
        class_attr_addattr_parse(c, name, "style", S("symbol"), 0, "onoff");
    }
    class_register(S("box"), c);
    s_notelane_class = c;
}
