// Colours in atoms and attributes: the four-float atom form, the colour attribute
// setter (with its hand-off to an aliased attribute), the legacy three-integer RGB
// alias, reading and writing a colour attribute by name (as any number of atoms, or
// as exactly four), the edit command ids, and
// the retired drawing settings that remain as message handlers.
#include <algorithm>
#include <cstring>

#include "kernel/attributes/attr_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/color.h"
#include "ruv/dispatch.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace {

// A symbol-valued attribute of an attribute object, or null.
symbol *attr_sym_of(void *attribute, const char *name)
{
    if (!attribute) return nullptr;
    long ac = 0;
    atom *av = nullptr;
    symbol *result = nullptr;
    // The value arrives as a block of atoms that is freed below on every path, including a failed
    // call that left one. Only the symbol pointer outlives it. A value whose first atom isn't a
    // symbol counts as none.
    if (object_attr_getvalueof(attribute, gensym(name), &ac, &av) == 0 && ac > 0 && av &&
        atom_gettype(av) == atomtype_sym)
        result = atom_getsym(av);
    if (av) sysmem_freeptr(av);
    return result;
}

bool names_something(symbol *s)
{
    // Compares pointers, which works because gensym gives one symbol for each name. The word
    // "attrname" counts as no name.
    return s && s != gensym("") && s != gensym("attrname");
}

}  // namespace

void jrgba_to_atoms(const jrgba *c, atom *argv)
{
    if (!c || !argv) return;
    atom_setfloat(argv + 0, c->red);
    atom_setfloat(argv + 1, c->green);
    atom_setfloat(argv + 2, c->blue);
    atom_setfloat(argv + 3, c->alpha);
}

ruv_err atoms_to_jrgba(long argc, atom *argv, jrgba *c)
{
    // With fewer than three atoms the colour is left untouched. Three give an opaque colour, and
    // atoms after the fourth are ignored.
    if (argc < 3 || !argv || !c) return -1;
    c->red = atom_getfloat(argv + 0);
    c->green = atom_getfloat(argv + 1);
    c->blue = atom_getfloat(argv + 2);
    c->alpha = argc > 3 ? atom_getfloat(argv + 3) : 1.0;
    return 0;
}

ruv_err jgraphics_attr_setrgba(void *x, void *attr, long argc, atom *argv)
{
    if (!x || !attr) return 0;
    // An attribute may name another one as its alias. The atoms go to that one only if it exists
    // on x and itself names a style; otherwise the colour is stored in x's own field below.
    symbol *alias = attr_sym_of(attr, "alias");
    if (names_something(alias)) {
        object *target = object_attr_get(x, alias);
        if (target && names_something(attr_sym_of(target, "style")))
            return object_attr_setvalueof(x, alias, argc, argv);
    }
    // The offset is the byte position of a jrgba inside x, handed back through a pointer-sized
    // result. With 0 or less nothing is stored, yet the call still reports success.
    const long offset = (long)(intptr_t)object_method(attr, gensym("getoffset"));
    if (offset <= 0) return 0;
    auto *c = reinterpret_cast<jrgba *>(static_cast<char *>(x) + offset);
    // Missing atoms get defaults rather than an error: one atom of 0.5 stores 0.5, 0, 0, 1, and no
    // atoms store opaque black.
    c->red = argc > 0 && argv ? atom_getfloat(argv + 0) : 0.0;
    c->green = argc > 1 && argv ? atom_getfloat(argv + 1) : 0.0;
    c->blue = argc > 2 && argv ? atom_getfloat(argv + 2) : 0.0;
    c->alpha = argc > 3 && argv ? atom_getfloat(argv + 3) : 1.0;
    return 0;
}

ruv_err jgraphics_attr_setrgb_alias(void *x, void *attr, long argc, atom *argv)
{
    double channel[3] = {0, 0, 0};
    // Integers on a 0 to 255 scale: 51 gives 0.2, while 300 is held at 1.0 and -5 at 0. Missing
    // channels stay 0.
    for (long i = 0; i < 3 && i < argc && argv; ++i)
        channel[i] = std::clamp(static_cast<double>(atom_getlong(argv + i)) / 255.0, 0.0, 1.0);
    atom colour[4];
    const jrgba c{channel[0], channel[1], channel[2], 1.0};
    jrgba_to_atoms(&c, colour);
    symbol *stylealias = attr_sym_of(attr, "stylealias");
    // The style alias is tried first. Without one, the four atoms take the ordinary setter, which
    // may still pass them on to the attribute's "alias". Alpha is sent as 1 on both routes.
    if (x && names_something(stylealias)) return object_attr_setvalueof(x, stylealias, 4, colour);
    return jgraphics_attr_setrgba(x, attr, 4, colour);
}

ruv_err object_attr_getjrgba(void *x, symbol *name, jrgba *c)
{
    if (!x || !name || !c) return -1;
    long ac = 0;
    atom *av = nullptr;
    ruv_err err = object_attr_getvalueof(x, name, &ac, &av);
    // The colour is written only on success, so a caller's preset value survives a failed read. A
    // shorter value is filled out with 0 for colour channels and 1 for alpha.
    if (err == 0) {
        c->red = ac > 0 ? atom_getfloat(av + 0) : 0.0;
        c->green = ac > 1 ? atom_getfloat(av + 1) : 0.0;
        c->blue = ac > 2 ? atom_getfloat(av + 2) : 0.0;
        c->alpha = ac > 3 ? atom_getfloat(av + 3) : 1.0;
    }
    if (av) sysmem_freeptr(av);
    return err;
}

ruv_err object_attr_setjrgba(void *x, symbol *name, const jrgba *c)
{
    if (!c) return -1;
    double values[4] = {c->red, c->green, c->blue, c->alpha};
    return object_attr_setdouble_array(x, name, 4, values);
}

ruv_err object_attr_getcolor(void *b, symbol *attrname, jrgba *c)
{
    if (!b || !c) return RUV_ERR_GENERIC;
    // The address of red serves as an array of four doubles, so jrgba must keep red, green, blue
    // and alpha side by side in that order. The setter below relies on the same layout.
    return ruv_attr::get_doubles(static_cast<object *>(b), attrname, &c->red, 4);
}

ruv_err object_attr_setcolor(void *b, symbol *attrname, jrgba *c)
{
    if (!b || !c) return RUV_ERR_GENERIC;
    return ruv_attr::set_doubles(static_cast<object *>(b), attrname, &c->red, 4);
}

long jmenu_jucecommandid(symbol *command)
{
    static const struct {
        const char *name;
        long id;
    } kCommands[] = {{"cut", 0x1003},       {"copy", 0x1004}, {"paste", 0x1005},
                     {"selectall", 0x1006}, {"undo", 0x1008}, {"redo", 0x1009}};
    // The name is compared by its text. An unknown name or a null command gives 0, which is no
    // entry's id.
    if (!command || !command->name) return 0;
    for (const auto &c : kCommands)
        if (std::strcmp(c.name, command->name) == 0) return c.id;
    return 0;
}

void jgraphics_setdebugrepaints(void *, long)
{
    error("debugrepaints message is no longer supported!");
}

void jgraphics_setcoalescerepaintrectangles(void *, long)
{
    error("coalescerepaintrectangles message is no longer supported!");
}

void jgraphics_settriggerrepaintsfrommainthread(void *, long)
{
    error("triggerrepaintsfrommainthread message is no longer supported!");
}

// Accepted and ignored without a console message, unlike the three handlers above.
void jgraphics_setscrollmultiplier(void *, double) {}

void jgraphics_setwindowrefreshperiod(void *, long) {}
