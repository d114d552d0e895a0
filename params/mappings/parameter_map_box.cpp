// The "mappings" box: what a patcher uses to switch learn mode, open the mappings
// window and read and write mapping files of its top-level patcher.
#include <cstddef>

#include "params/mappings/parameter_map_internal.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/defer.h"
#include "ruv/dispatch.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/translation.h"
#include "ruv/typedcall.h"

namespace params::mappings {

namespace {

// One instance per box. toppatcher is a cache that stays null until a top-level patcher is found,
// so code here goes through top() rather than reading the field; file holds the last name given to
// the "file" attribute.
struct MappingsBox {
    object ob;
    void *obex;
    object *toppatcher;
    symbol *file;
};

ruvclass *g_box_class = nullptr;

template <class F>
method M(F f)
{
    return reinterpret_cast<method>(f);
}

object *top(MappingsBox *x)
{
    // The first successful lookup is kept for the life of the box. A failed one leaves the field
    // null, so the next call tries again, and callers may be handed null.
    if (x->toppatcher) return x->toppatcher;
    object *p = nullptr;
    if (object_obex_lookup(x, S("#P"), &p) == RUV_ERR_NONE && p) x->toppatcher = jpatcher_get_toppatcher(p);
    return x->toppatcher;
}

void *box_new(symbol *, long, atom *)
{
    auto *x = static_cast<MappingsBox *>(object_alloc(g_box_class));
    if (!x) return nullptr;
    x->file = S("");
    // Reading and writing files are deferred calls to the box.
    object_obex_needsqueuepurge_set(x, 1);
    // While a patcher is being built it is bound to the #P symbol. If nothing usable is bound
    // there, toppatcher stays unset and top() looks it up later through the obex.
    object *p = static_cast<object *>(S("#P")->thing);
    if (p && jpatcher_is_patcher(p)) x->toppatcher = jpatcher_get_toppatcher(p);
    return x;
}

// Serves both "midi" and "key": the message name arrives in s and is passed on to tell the two
// apart. "midi 1" turns learning on, "midi 0" turns it off, and a missing or symbol argument
// changes nothing.
void learn(MappingsBox *x, symbol *s, long argc, atom *argv)
{
    if (argc < 1 || !argv || argv[0].type == atomtype_sym) return;
    parameter_map_mappingenabled(top(x), s, atom_getlong(argv) != 0);
}

void open_deferred(MappingsBox *x, symbol *, long, atom *)
{
    object *patcher = top(x);
    Table *t = table_of(patcher, true);
    if (!t) return;
    object *window = parameter_map_showmappings(patcher);
    if (!window) return;
    // Ask for an existing view first, so that opening again shows that view and a new one is made
    // only when there is none.
    object *view = static_cast<object *>(object_method(window, S("getpatcherview")));
    if (!view) view = static_cast<object *>(object_method(window, S("makepatcherview")));
    if (view) object_method(view, S("vis"));
}

void box_open(MappingsBox *x)
{
    defer(x, M(open_deferred), nullptr, 0, nullptr);
}

void box_dblclick(MappingsBox *x)
{
    open_deferred(x, nullptr, 0, nullptr);
}

// Yields the empty symbol for a missing or non-symbol argument, so callers never get null from an
// absent name.
symbol *name_of(long argc, atom *argv)
{
    return argc > 0 && argv && argv[0].type == atomtype_sym ? argv[0].value.v_sym : S("");
}

void read_deferred(MappingsBox *x, symbol *, long argc, atom *argv)
{
    parameter_map_loadmappings(top(x), name_of(argc, argv));
}

void write_deferred(MappingsBox *x, symbol *, long argc, atom *argv)
{
    parameter_map_savemappings(top(x), name_of(argc, argv));
}

void box_read(MappingsBox *x, symbol *, long argc, atom *argv)
{
    // Only the first argument is forwarded: "read a b" arrives in read_deferred with a count of 1
    // and the name a.
    defer_low(x, M(read_deferred), nullptr, argc > 0 ? 1 : 0, argv);
}

void box_write(MappingsBox *x, symbol *, long argc, atom *argv)
{
    defer_low(x, M(write_deferred), nullptr, argc > 0 ? 1 : 0, argv);
}

long file_set(MappingsBox *x, void *, long argc, atom *argv)
{
    symbol *name = name_of(argc, argv);
    x->file = name;
    // Symbols are unique per string, so comparing pointers is enough. An empty name is stored but
    // starts no read, while any other name also queues a load of that file.
    if (name != S("")) {
        atom a;
        atom_setsym(&a, name);
        defer_low(x, M(read_deferred), nullptr, 1, &a);
    }
    return 0;
}

}  // namespace

void box_init()
{
    // Makes repeated calls harmless; g_box_class is assigned last, after registration.
    if (g_box_class) return;
    ruvclass *c = class_new("mappings", M(box_new), nullptr, sizeof(MappingsBox), nullptr, atomtype_gimme, 0);
    class_obexoffset_set(c, offsetof(MappingsBox, obex));
    class_addmethod(c, M(learn), "midi", atomtype_gimme, 0);
    class_addmethod(c, M(learn), "key", atomtype_gimme, 0);
    class_addmethod(c, M(box_open), "open", 0);
    class_addmethod(c, M(box_dblclick), "dblclick", atomtype_cant, 0);
    class_addmethod(c, M(box_read), "read", atomtype_gimme, 0);
    class_addmethod(c, M(box_write), "write", atomtype_gimme, 0);
    class_addattr(c,
                  attr_offset_new("file", S("symbol"), 0, nullptr, M(file_set), offsetof(MappingsBox, file)));
    class_attr_addattr_format(c, "file", "label", S("symbol"), 0, "s", gensym_tr("Mappings File"));
    class_attr_addattr_parse(c, "file", "style", S("symbol"), 0, "file");
    class_attr_addattr_parse(c, "file", "default", S("symbol"), 0, "\"\"");
    // Saves the name with the patcher.
    class_attr_addattr_parse(c, "file", "save", S("long"), 0, "1");
    class_register(S("box"), c);
    g_box_class = c;
}

}  // namespace params::mappings
