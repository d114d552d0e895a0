// The controller's edits of a patcher's explicit dependencies. Each edit records the
// whole list before and after it ("restoredependencies" with name and type pairs), so
// undoing puts every entry back in its place, and edits merged into one step keep the
// list from before the first and after the last.
#include <vector>

#include "patcher/document/jpatcher_internal.h"
#include "patcher/document/jpatchercontroller_internal.h"
#include "ruv/class.h"
#include "ruv/jpatcher_dependencies.h"

using namespace jpc;

namespace {

std::vector<atom> list_atoms(jpatcher *p)
{
    const long n = jpatcher_getnumdependencies(p);
    std::vector<atom> a(1 + 2 * static_cast<size_t>(n));
    atom_setlong(&a[0], n);
    for (long i = 0; i < n; ++i) {
        symbol *name = nullptr;
        long type = 0;
        jpatcher_getdependencyat(p, i, &name, &type);
        atom_setsym(&a[1 + 2 * i], name);
        atom_setsym(&a[2 + 2 * i], jpatcher_dependency_typesym(type));
    }
    return a;
}

long same_message(invocation *a, invocation *b)
{
    return a && b && invocation_getmessage(a) == invocation_getmessage(b);
}

// Sets the list from "restoredependencies" atoms: false when they are not such a list.
bool apply_list(jpatcher *p, long argc, atom *argv)
{
    if (argc < 1 || !argv) return false;
    const long n = static_cast<long>(atom_getlong(argv));
    if (n < 0 || 1 + 2 * n > argc) return false;
    jpatcher_cleardependencies(p);
    for (long i = 0; i < n; ++i)
        jpatcher_adddependency(p, atom_getsym(argv + 1 + 2 * i),
                               jpatcher_dependency_typefromsym(atom_getsym(argv + 2 + 2 * i)));
    return true;
}

// Runs a change of the list as one undoable step; inside undo or redo the change only
// happens. change answers whether it changed anything.
template <typename Change>
long edit(jpatchercontroller *c, const char *name, Change change)
{
    if (!c || !jpatcher_valid(c->patcher)) return -1;
    jpatcher *p = c->patcher;
    if (replaying(c)) return change(p) ? 0 : -1;
    std::vector<atom> before = list_atoms(p);
    if (!change(p)) return -1;
    jpatchercontroller_begintransaction(c, name);
    add_undo(c, S("restoredependencies"), before, same_message);
    add_do(c, S("restoredependencies"), list_atoms(p), same_message);
    jpatchercontroller_endtransaction(c);
    return 0;
}

long ctl_adddependency(jpatchercontroller *c, symbol *, long argc, atom *argv)
{
    if (argc < 1 || !argv) return -1;
    symbol *name = atom_getsym(argv);
    const long type = argc > 1 ? jpatcher_dependency_typefromsym(atom_getsym(argv + 1)) : 0;
    return jpatchercontroller_adddependency(c, name, jpatcher_dependency_typesym(type));
}

long ctl_removedependency(jpatchercontroller *c, symbol *, long argc, atom *argv)
{
    if (argc < 1 || !argv) return -1;
    return jpatchercontroller_removedependencyat(c, static_cast<long>(atom_getlong(argv)));
}

// index name type: the entry at index becomes that name and type.
long ctl_setdependency(jpatchercontroller *c, symbol *, long argc, atom *argv)
{
    if (argc < 3 || !argv) return -1;
    const long index = static_cast<long>(atom_getlong(argv));
    symbol *name = atom_getsym(argv + 1);
    const long type = jpatcher_dependency_typefromsym(atom_getsym(argv + 2));
    return edit(c, "Set Dependency", [&](jpatcher *p) {
        symbol *old = nullptr;
        long oldtype = 0;
        if (!name || name == jp_syms().empty || jpatcher_getdependencyat(p, index, &old, &oldtype) != 0)
            return false;
        jpatcher_removedependencyat(p, index);
        if (jpatcher_insertdependency(p, index, name, type) == 0) return true;
        jpatcher_insertdependency(p, index, old, oldtype);
        return false;
    });
}

long ctl_restoredependencies(jpatchercontroller *c, symbol *, long argc, atom *argv)
{
    return edit(c, "Set Dependencies", [&](jpatcher *p) { return apply_list(p, argc, argv); });
}

}  // namespace

long jpatchercontroller_adddependency(jpatchercontroller *c, symbol *name, symbol *type)
{
    if (!name || name == jp_syms().empty) return -1;
    const long code = jpatcher_dependency_typefromsym(type);
    return edit(c, "Add Dependency", [&](jpatcher *p) { return jpatcher_adddependency(p, name, code) == 0; });
}

long jpatchercontroller_removedependencyat(jpatchercontroller *c, long index)
{
    return edit(c, "Remove Dependency",
                [&](jpatcher *p) { return jpatcher_removedependencyat(p, index) == 0; });
}

long jpatchercontroller_cleardependencies(jpatchercontroller *c)
{
    return edit(c, "Clear Dependencies", [&](jpatcher *p) {
        if (!jpatcher_getnumdependencies(p)) return false;
        jpatcher_cleardependencies(p);
        return true;
    });
}

void jpatchercontroller_register_dependencies(ruvclass *c)
{
    class_addmethod(c, reinterpret_cast<method>(ctl_adddependency), "adddependency", atomtype_gimme, 0);
    class_addmethod(c, reinterpret_cast<method>(ctl_setdependency), "setdependency", atomtype_gimme, 0);
    class_addmethod(c, reinterpret_cast<method>(ctl_removedependency), "removedependency", atomtype_gimme, 0);
    class_addmethod(c, reinterpret_cast<method>(ctl_restoredependencies), "restoredependencies",
                    atomtype_gimme, 0);
}
