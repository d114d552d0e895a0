// "objectsearch": a results provider with three fixed rows that echo the search text a
// watched object announces, for trying a result list against a live search field.
// Every instance is kept in a table under a name of its own until it is freed.
#include "browser/categories/objectsearch.h"

#include <string>

#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/hashtab.h"
#include "ruv/jcolor.h"
#include "ruv/jgraphics_types.h"
#include "ruv/object.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"

namespace {

// Keeps the latest search text of one object and tells another to refresh when it changes. Text
// flows one way: the watched object's notice stores the symbol and calls the target, and the next
// request for a row builds its text from that symbol. The class must be set up before an instance
// is made, as creation needs both the class and the instance table. Row texts live in file-level
// buffers shared by all instances.
struct ObjectSearch {
    object ob;
    symbol *key;
    // Attached to, not owned; cleared when it announces "free".
    object *watched;
    object *target;  // told "refresh" when the search text changes
    // Starts as the empty symbol and is replaced only by non-null data, so results_getitem reads
    // its name without a check.
    symbol *searchtext;
};

ruvclass *g_class = nullptr;
hashtab *g_instances = nullptr;
// Holds one row text at a time: the next results_getitem, from whichever instance, overwrites it,
// so a caller must copy what it wants to keep.
std::string g_item;
char g_empty[1] = "";

symbol *S(const char *text)
{
    return gensym(text);
}

template <typename F>
method M(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

// Writes transparent black before the lookup, so the caller has a defined colour even if the
// lookup writes nothing. A null out is ignored, which lets results_itemcolors pass its pointers on
// unchecked.
void colour(const char *name, jrgba *out)
{
    if (!out) return;
    *out = {0, 0, 0, 0};
    jcolor_getcolor(S(name), out, nullptr);
}

void results_count(ObjectSearch *, long *count)
{
    *count = 3;
}

void results_getrowheight(ObjectSearch *, long *height)
{
    *height = 22;
}

void results_getitem(ObjectSearch *x, long row, long, char **text, char **second, char **third,
                     char *mustfree)
{
    static const char *const kWords[] = {"huey", "dewey", "louie"};
    // With the search text "cycle", row 1 gives "dewey_cycle" and a row outside 0 to 2 gives
    // "quack_cycle".
    g_item = std::string(row >= 0 && row < 3 ? kWords[row] : "quack") + "_" + x->searchtext->name;
    *text = g_item.data();
    if (second) *second = g_empty;
    if (third) *third = g_empty;
    if (mustfree) *mustfree = 0;
}

void results_itemcolors(ObjectSearch *, long row, long selected, jrgba *background, jrgba *selection,
                        jrgba *text)
{
    colour(row % 2 ? "objectsearch_results_darkrowbg" : "objectsearch_results_lightrowbg", background);
    if (selected)
        colour("patcher_box_selection", selection);
    else if (selection)
        *selection = {0, 0, 0, 0};
    colour("objectsearch_results_textcolor", text);
}

void results_nothing(ObjectSearch *) {}

void results_null(ObjectSearch *, long, void **out)
{
    if (out) *out = nullptr;
}

void results_rowfilename(ObjectSearch *, long, char **text)
{
    if (text) *text = g_empty;
}

// Reached from the "free" notice and from objectsearch_free; the cleared pointer keeps the second
// call from detaching again.
void forget_watched(ObjectSearch *x)
{
    if (x->watched) object_detach_byptr(x, x->watched);
    x->watched = nullptr;
}

void objectsearch_notify(ObjectSearch *x, symbol *, symbol *message, object *sender, void *data)
{
    if (!x->watched || sender != x->watched) return;
    if (message == S("free")) {
        forget_watched(x);
    } else if (message == S("searchtext") && data) {
        // Stored before the refresh, so rows fetched during that call already carry the new text.
        // The notice's data must be a symbol, as the cast cannot check it.
        x->searchtext = static_cast<symbol *>(data);
        if (x->target) object_method(x->target, S("refresh"));
    }
}

// Arguments: the object whose search text is followed, and the object to refresh.
void *objectsearch_new(symbol *, long argc, atom *argv)
{
    auto *x = static_cast<ObjectSearch *>(object_alloc(g_class));
    if (!x) return nullptr;
    x->searchtext = S("");
    x->watched = argc > 0 ? static_cast<object *>(atom_getobj(argv)) : nullptr;
    x->target = argc > 1 ? static_cast<object *>(atom_getobj(argv + 1)) : nullptr;
    // Comes after searchtext is set, so a notice finds the object's text field ready.
    if (x->watched) object_attach_byptr_register(x, x->watched, S("nobox"));
    x->key = symbol_unique();
    hashtab_store(g_instances, x->key, x);
    return x;
}

void objectsearch_free(ObjectSearch *x)
{
    forget_watched(x);
    // Without this the table would go on handing out a pointer to a freed object.
    hashtab_chuckkey(g_instances, x->key);
}

}  // namespace

void objectsearch_initclass(void)
{
    if (g_class) return;
    g_instances = hashtab_new(0);
    ruvclass *c = class_new("objectsearch", M(objectsearch_new), M(objectsearch_free), sizeof(ObjectSearch),
                            nullptr, atomtype_gimme, 0);
    class_addmethod(c, M(results_count), "results_count", atomtype_cant, 0);
    class_addmethod(c, M(results_getrowheight), "results_getrowheight", atomtype_cant, 0);
    class_addmethod(c, M(results_getitem), "results_getitem", atomtype_cant, 0);
    class_addmethod(c, M(results_itemcolors), "results_itemcolors", atomtype_cant, 0);
    class_addmethod(c, M(results_nothing), "results_itemdblclick", atomtype_cant, 0);
    class_addmethod(c, M(results_nothing), "results_itemselected", atomtype_cant, 0);
    class_addmethod(c, M(results_null), "results_getdrag", atomtype_cant, 0);
    class_addmethod(c, M(results_null), "results_previewcomponent", atomtype_cant, 0);
    class_addmethod(c, M(results_rowfilename), "results_rowfilename", atomtype_cant, 0);
    class_addmethod(c, M(objectsearch_notify), "notify", atomtype_cant, 0);
    class_register(S("nobox"), c);
    g_class = c;
}

// Returns the live table itself, not a copy; its entries come and go with the instances.
hashtab *objectsearch_instances(void)
{
    return g_instances;
}
