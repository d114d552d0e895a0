// The records of collections and collection lists, shared by the files of the
// collection code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ruv/collection.h"
#include "ruv/linklist.h"

struct _collection {
    object ob;
    symbol *name;        // never null nor empty
    linklist *contents;  // atoms, each its own block; null when made with none
    int32_t type;
};

struct _collectionlist {
    object ob;
    linklist *collections;  // owned
};

// Tells the manager's clients of a change ("modified", "delete") of the named collection.
void collection_notify(const char *message, symbol *name);
// The names of a container's members below the prefix, appended to names.
void collection_getnames(t_collection *container, linklist *names, const char *prefix);
// The first member whose path below the prefix is the name.
t_collection *collection_findbyname(t_collection *container, symbol *name, const char *prefix);
// The collection class, for membership tests of object atoms.
ruvclass *collection_class(void);

// The "collections" folder of each enabled package, with the package's name (the name
// of the folder that holds it), in package order.
struct CollectionPackage {
    std::string name;
    short folder;
};
RUV_API std::vector<CollectionPackage> collection_packagefolders();
