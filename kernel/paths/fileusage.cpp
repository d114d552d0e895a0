// File usage: how an object tells the collection being built (a dependency list, a
// collective or a project) which files it needs. The collector is an object that
// answers "addfile", "addfilename", "addfiletype", "addpathname", "copyfolder",
// "makefolder" and "addpackage"; these calls forward to it.
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/symbol.h"

namespace {

bool collector(void *usage)
{
    return usage && !object_isnogood(usage);
}

atom long_atom(long v)
{
    atom a;
    a.type = atomtype_long;
    a.value.v_long = v;
    return a;
}

atom sym_atom(const char *text)
{
    atom a;
    a.type = atomtype_sym;
    a.value.v_sym = gensym(text ? text : "");
    return a;
}

atom obj_atom(void *o)
{
    atom a;
    a.type = atomtype_obj;
    a.value.v_obj = o;
    return a;
}

void send(void *usage, const char *selector, long argc, atom *argv)
{
    if (!collector(usage)) return;
    atom result;
    object_method_typed(usage, gensym(selector), argc, argv, &result);
}

}  // namespace

void fileusage_addfile(void *usage, long flags, const char *name, short path)
{
    atom av[3] = {long_atom(flags), sym_atom(name), long_atom(path)};
    send(usage, "addfile", 3, av);
}

void fileusage_addfilename(void *usage, long flags, const char *name)
{
    atom av[2] = {long_atom(flags), sym_atom(name)};
    send(usage, "addfilename", 2, av);
}

void fileusage_addfiletype(void *usage, long flags, long type)
{
    atom av[2] = {long_atom(flags), long_atom(type)};
    send(usage, "addfiletype", 2, av);
}

void fileusage_addpathname(void *usage, long flags, const char *pathname)
{
    atom av[2] = {long_atom(flags), sym_atom(pathname)};
    send(usage, "addpathname", 2, av);
}

void fileusage_copyfolder(void *usage, short path, const char *name)
{
    atom av[2] = {long_atom(path), sym_atom(name)};
    send(usage, "copyfolder", 2, av);
}

void fileusage_makefolder(void *usage, const char *name)
{
    atom av[1] = {sym_atom(name)};
    send(usage, "makefolder", 1, av);
}

void fileusage_addpackage(void *usage, const char *name, object *subfoldernames)
{
    atom av[2] = {sym_atom(name), obj_atom(subfoldernames)};
    send(usage, "addpackage", subfoldernames ? 2 : 1, av);
}
