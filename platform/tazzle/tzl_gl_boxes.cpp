// The boxes of the GL classes: each registered engine class "tzl_gl_<x>" whose
// constructor takes atoms or an optional name gets a box class "tzl.gl.<x>". A box
// makes its object from its plain arguments, applies its "@" attributes, hands every
// message to the object (its methods by type, else its attribute of that name), and
// sends out of its outlet what the object tells its clients as "typedmess" (a selector
// and atoms). The engine's box glue answers the box's object. The GL bundle's classes
// that its own start leaves out (the basis-function generator) are registered here,
// through the functions the bundle exports by name, before their boxes are made.
#include <dlfcn.h>
#include <link.h>

#include <map>
#include <string>

#include "platform/tazzle/tazzleapi.h"
#include "platform/tazzle/tzl_boxargs.h"
#include "platform/tazzle/tzl_boxes.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/class.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"

namespace {

struct GlBox {
    object ob;
    void *tzlob;         // the engine object, owned
    symbol *boxname;     // "tzl.gl.<x>"
    symbol *registered;  // the name the box registered its object under, else null
    symbol *attached;    // the name the box hears the object's notifications under
    outlet *out;
};

// Box name to engine class name, for the boxes made so far.
std::map<symbol *, symbol *> &box_classes()
{
    static auto *classes = new std::map<symbol *, symbol *>;
    return *classes;
}

ruvclass *&box_class_of(symbol *boxname)
{
    static auto *made = new std::map<symbol *, ruvclass *>;
    return (*made)[boxname];
}

void *make_object(t_tzl_class *c, long argc, atom *argv)
{
    symbol *name = tzl_class_name(c);
    switch (tzl_class_argtype(c)) {
        case TZL_NEW_ATOMS:
            return tzl_object_new(name, argc, argv);
        case TZL_NEW_OPTIONAL_SYMBOL: {
            symbol *given = argc > 0 && atom_gettype(argv) == atomtype_sym ? atom_getsym(argv) : nullptr;
            return tzl_object_new(name, given);
        }
        default:
            return tzl_object_new(name);
    }
}

// The box hears its object's notifications under the object's registered name, giving
// it one of its own when it has none.
void listen(GlBox *x)
{
    symbol *name = tzl_object_findregisteredname(x->tzlob);
    if (!name) {
        name = symbol_unique();
        if (tzl_object_register(x->tzlob, name) != x->tzlob) return;
        x->registered = name;
    }
    tzl_object_attach(name, x);
    x->attached = name;
}

void *box_new(symbol *boxname, long argc, atom *argv)
{
    auto found = box_classes().find(boxname);
    t_tzl_class *c = found == box_classes().end() ? nullptr : tzl_class_findbyname(found->second);
    if (!c) {
        error("%s: no such GL class", boxname ? boxname->name : "<null>");
        return nullptr;
    }
    const long plain = tzl_box_plain_count(argc, argv);
    void *ob = make_object(c, plain, argv);
    if (!ob) {
        error("%s: could not make the object", boxname->name);
        return nullptr;
    }
    auto *x = static_cast<GlBox *>(object_alloc(box_class_of(boxname)));
    if (!x) {
        tzl_object_free(ob);
        return nullptr;
    }
    x->tzlob = ob;
    x->boxname = boxname;
    x->out = outlet_new(x, nullptr);
    ruv_tzl_obex_tzlob_set(x, ob);
    listen(x);
    tzl_box_apply_attributes(ob, boxname->name, argc - plain, argv + plain);
    return x;
}

void box_free(GlBox *x)
{
    ruv_tzl_obex_tzlob_set(x, nullptr);
    if (x->attached) tzl_object_detach(x->attached, x);
    if (x->tzlob) tzl_object_free(x->tzlob);
    x->tzlob = nullptr;
}

void box_anything(GlBox *x, symbol *s, long argc, atom *argv)
{
    if (!x->tzlob || !s) return;
    if (tzl_object_method_typed(x->tzlob, s, argc, argv, nullptr) != 0)
        object_error(nullptr, "%s: doesn't understand %s", x->boxname->name, s->name);
}

void box_bang(GlBox *x)
{
    box_anything(x, gensym("bang"), 0, nullptr);
}

// "typedmess" with an atom array: its first atom is the selector of what goes out.
void *box_notify(GlBox *x, symbol *, symbol *msg, void *sender, void *data)
{
    if (msg != gensym("typedmess") || sender != x->tzlob || !data) return nullptr;
    long ac = 0;
    atom *av = nullptr;
    if (atomarray_getatoms(static_cast<atomarray *>(data), &ac, &av) || ac < 1) return nullptr;
    symbol *selector = atom_gettype(av) == atomtype_sym ? atom_getsym(av) : gensym("list");
    const long skip = atom_gettype(av) == atomtype_sym ? 1 : 0;
    outlet_anything(x->out, selector, ac - skip, av + skip);
    return nullptr;
}

// "tzl_gl_<x>" -> "tzl.gl.<x>" when the class is one a box can make from its arguments.
void add_box_for(t_tzl_class *c, void *registered)
{
    static const std::string prefix = "tzl_gl_";
    const std::string name = tzl_class_name(c)->name;
    if (name.compare(0, prefix.size(), prefix) != 0 || name.size() == prefix.size()) return;
    const long argtype = tzl_class_argtype(c);
    if (argtype != TZL_NEW_ATOMS && argtype != TZL_NEW_OPTIONAL_SYMBOL) return;
    symbol *boxname = gensym(("tzl.gl." + name.substr(prefix.size())).c_str());
    if (box_class_of(boxname)) return;
    ruvclass *bc = class_new(boxname->name, tzl_box_method(box_new), tzl_box_method(box_free), (long)sizeof(GlBox), nullptr,
                             atomtype_gimme, 0);
    if (!bc) return;
    class_addmethod(bc, tzl_box_method(box_anything), "anything", atomtype_gimme, 0);
    class_addmethod(bc, tzl_box_method(box_bang), "bang", 0);
    class_addmethod(bc, tzl_box_method(box_notify), "notify", atomtype_cant, 0);
    class_register(gensym("box"), bc);
    box_class_of(boxname) = bc;
    box_classes()[boxname] = tzl_class_name(c);
    // Known to the name table too, for completion and help, by the bundle that has it.
    nametab_add(boxname, gensym("tazzle"), nullptr, 0);
    ++*static_cast<long *>(registered);
}

// The function a loaded library exports under the name, or null.
void *exported(const char *name)
{
    struct Search {
        const char *name;
        void *found;
    } search{name, nullptr};
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *data) {
            auto *s = static_cast<Search *>(data);
            if (!info->dlpi_name || !*info->dlpi_name) return 0;
            void *handle = dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD);
            if (!handle) return 0;
            s->found = dlsym(handle, s->name);
            dlclose(handle);
            return s->found ? 1 : 0;
        },
        &search);
    return search.found;
}

void register_late_classes()
{
    using Init = long (*)(void);
    if (auto init = reinterpret_cast<Init>(exported("tzl_gl_bfg_init"))) init();
}

}  // namespace

long tzl_gl_boxes_register(void)
{
    tzl_gl_start();
    register_late_classes();
    long made = 0;
    tzl_class_funall(add_box_for, &made);
    return made;
}
