// What the list-making category owners share: the standard attributes every owner
// declares, their class set-up, the filter-tab dictionaries they hand out, and the
// small text helpers of their filters and details.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "ruv/core.h"

namespace ruv_owner {

// The head of every owner record: the attributes the browser reads by name.
struct OwnerBase {
    object ob;
    atom_long rowheight;
    atom_long detailsheight;
    symbol *label;
    symbol *description;
    symbol *omnistring;
    symbol *prefix;
    symbol *kind;
    symbol *results_classname;
    char multiselect;
};

struct OwnerLook {
    atom_long rowheight, detailsheight;
    const char *label, *description;  // translated when the owner is made
    const char *omnistring, *prefix, *kind;
    char multiselect;
};

// A new "nobox" owner class of that record size with the standard attributes (the
// results class only when asked for, the details height unless told not to), with
// the free function when given, registered once; null when it cannot be made.
ruvclass *owner_class(const char *name, long size, bool results_classname, method free = nullptr,
                      bool detailsheight = true);
struct OwnerMethod {
    method m;
    const char *name;
};
// Adds the untyped-call methods.
void owner_methods(ruvclass *c, std::initializer_list<OwnerMethod> methods);
// Attaches the owner to the collection manager, whose notices it follows.
void owner_follow_collections(void *owner);
// A new owner of the class with its attributes set from the look.
OwnerBase *owner_new(ruvclass *c, const OwnerLook &look);

// {"tabs": [{"label": l} ...], "defaultvalue": 0}.
dictionary *tabs_dictionary(const std::vector<symbol *> &labels);
// An "extra" dictionary: empty, or {"category": name} when a name is given.
dictionary *category_extra(symbol *name);
// The entry's "metadata" dictionary, or null.
dictionary *entry_metadata(dictionary *entry);
// The symbol under the key of a dictionary, or the empty symbol.
symbol *sym_or_empty(dictionary *d, const char *key);

// The text up to its last "." (the whole text when it has none).
std::string before_last_dot(std::string_view name);
// "&", "<" and ">" written as entities, for names shown in details markup.
std::string markup_escaped(std::string_view text);

}  // namespace ruv_owner
