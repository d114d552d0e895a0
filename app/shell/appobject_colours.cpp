// The application object's legacy box colours and engine choices: "boxcolor" and
// "getboxcolor" over the box colour table, the engine preferences "glengine" and
// "defaultglcontext", and the choices that "installvideoengine" and "installglengine"
// add to the "videoengine" and "glengine" preferences.
#include <vector>

#include "app/shell/appobject_internal.h"
#include "app/shell/appobject_runtime.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/boxcolor.h"
#include "ruv/class.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/prefs.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace appobject {

namespace {

constexpr long kMaxEngineChoices = 32;

unsigned short high_byte(long value)
{
    return static_cast<unsigned short>((static_cast<unsigned long>(value) << 8) & 0xffff);
}

void set_engine_preference(const char *name, long argc, atom *argv)
{
    if (argc < 1 || !argv) return;
    preferences_setsym(gensym(name), atom_getsym(argv));
}

// Appends name to the preference's "enumvals" unless it is there, the list is full,
// or the platform given is not ours.
void add_engine_choice(AppObject *x, const char *preference, long argc, atom *argv)
{
    if (argc < 1 || !argv) return;
    if (argc > 1 && atom_getsym(argv + 1) != gensym("mac")) return;
    symbol *name = atom_getsym(argv);
    symbol *attribute = gensym(preference);
    symbol *enumvals = gensym("enumvals");
    long count = 0;
    atom *values = nullptr;
    // A choice preference that has no choices yet starts its list; one that does not
    // exist takes none.
    if (!object_attr_get(x, attribute)) return;
    const bool listed = object_attr_attr_getvalueof(x, attribute, enumvals, &count, &values) == 0;
    std::vector<atom> choices;
    if (listed && values) choices.assign(values, values + count);
    if (values) sysmem_freeptr(values);
    for (const atom &a : choices)
        if (atom_getsym(&a) == name) return;
    if (long(choices.size()) >= kMaxEngineChoices) {
        error("%s: no room for another engine choice (at most %ld)", preference, kMaxEngineChoices);
        return;
    }
    atom added{};
    atom_setsym(&added, name);
    choices.push_back(added);
    if (listed)
        object_attr_attr_setvalueof(x, attribute, enumvals, long(choices.size()), choices.data());
    else
        class_attr_addattr_atoms(object_class(x), preference, "enumvals", gensym("symbol"), 0,
                                 long(choices.size()), choices.data());
}

}  // namespace

void boxcolor(AppObject *, long index, long red, long green, long blue, long save)
{
    if (index < 1 || index > 15) return;
    const RGBColor c{high_byte(red), high_byte(green), high_byte(blue)};
    boxcolor_setcolor(index, &c, save);
}

void getboxcolor(AppObject *, long index, symbol *receiver)
{
    if (static_cast<unsigned long>(index) > 15) return;
    const RGBColor c = box_getcolor(index);
    atom list[3];
    atom_setlong(list, c.red >> 8);
    atom_setlong(list + 1, c.green >> 8);
    atom_setlong(list + 2, c.blue >> 8);
    reply_message(receiver, gensym("list"), 3, list);
}

void glengine(AppObject *, symbol *, long argc, atom *argv)
{
    set_engine_preference("glengine", argc, argv);
}

void defaultglcontext(AppObject *, symbol *, long argc, atom *argv)
{
    set_engine_preference("defaultglcontext", argc, argv);
}

void installvideoengine(AppObject *x, symbol *, long argc, atom *argv)
{
    add_engine_choice(x, "videoengine", argc, argv);
}

void installglengine(AppObject *x, symbol *, long argc, atom *argv)
{
    add_engine_choice(x, "glengine", argc, argv);
}

}  // namespace appobject
