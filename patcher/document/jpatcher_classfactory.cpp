// Class factories of the patchers of other namespaces than "box": one per namespace,
// registered under the namespace's name and kept until the application quits.
#include "ruv/jpatcher_classfactory.h"

#include "patcher/document/jpatcher_internal.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/legacy.h"
#include "ruv/object.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

// Stays null until the class has been built, so it also serves as the "already done" flag of
// jpatcher_classfactory_initclass.
ruvclass *g_factory_class = nullptr;

// The lookup and the registration in jpatcher_getclassfactory must name the same space, so both
// take the symbol from here.
symbol *registry_space()
{
    static symbol *s = gensym("jpatcher_classfactory");
    return s;
}

}  // namespace

// May be called repeatedly: jpatcher_classfactory_new runs it before every allocation, and after
// the first success it returns at once.
void jpatcher_classfactory_initclass(void)
{
    if (g_factory_class) return;
    ruvclass *c = class_new("jpatcher_classfactory", reinterpret_cast<method>(jpatcher_classfactory_new),
                            nullptr, sizeof(t_jpatcher_classfactory), nullptr, atomtype_cant, 0);
    if (!c) return;
    class_addmethod(c, reinterpret_cast<method>(jpatcher_classfactory_anything), "anything", atomtype_gimme,
                    0);
    class_register(gensym("nobox"), c);
    g_factory_class = c;
}

t_jpatcher_classfactory *jpatcher_classfactory_new(symbol *name_space, jpatcher_classfactory_creator creator)
{
    jpatcher_classfactory_initclass();
    auto *x = static_cast<t_jpatcher_classfactory *>(object_alloc(g_factory_class));
    if (!x) return nullptr;
    x->name_space = name_space;
    x->creator = creator;
    return x;
}

// The selector is the class to create: "foo 1 2" sent to the factory of namespace n makes n's foo
// with the arguments 1 and 2.
object *jpatcher_classfactory_anything(t_jpatcher_classfactory *x, symbol *selector, long argc, atom *argv)
{
    if (!x || !selector) return nullptr;
    object *made = x->creator ? x->creator(x->name_space, selector, argc, argv)
                              : static_cast<object *>(object_new_typed(x->name_space, selector, argc, argv));
    // Stored even when creation failed, so a null here replaces the previous newest object.
    g_ruv_newest = made;
    return made;
}

object *jpatcher_getclassfactory(jpatcher *p)
{
    static symbol *box = gensym("box"), *creator = gensym("#N");
    symbol *ns = p && jpatcher_valid(p) ? p->classnamespace : nullptr;
    // A null or invalid patcher, an empty namespace and "box" all share the object bound to #N.
    if (!ns || !*ns->name || ns == box) return static_cast<object *>(creator->thing);
    if (auto *found = static_cast<object *>(object_findregistered(registry_space(), ns))) return found;
    // With a null creator, the new factory creates through object_new_typed. Registering it lets
    // the next call for this namespace find it instead of making another.
    object *made = reinterpret_cast<object *>(jpatcher_classfactory_new(ns, nullptr));
    if (made) object_register(registry_space(), ns, made);
    return made;
}
