// The web view box's history: the pages it reports as visited, newest first with
// their titles, visit counts and last visits, and the stack of addresses its back and
// forward commands step along. It is dumped out of the box's outlet and written as XML
// into the history folder.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kernel/objects/class_internal.h"
#include "objects/internals_util.h"
#include "objects/ui/jweb_internal.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/dialogs.h"
#include "ruv/jweb.h"
#include "ruv/linklist.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "ruv/systime.h"
#include "ruv/xmltree.h"

namespace {

// Null until make_entry_class has run, and tested by both jweb_history_init and jweb_history_add,
// so the class is made once, at the latest when the first page is added.
ruvclass *g_entry_class = nullptr;

// An unchecked cast: the caller must pass a t_jweb. Null passes straight through, so callers test
// the result, not the argument.
t_jweb *web(void *box)
{
    return static_cast<t_jweb *>(box);
}

void make_entry_class()
{
    ruvclass *c = class_new("jweb_history", nullptr, nullptr, sizeof(t_jweb_history), nullptr, 0);
    class_register(gensym("nobox"), c);
    g_entry_class = c;
    for (const char *s : {"jweb_history", "", "_default", "_documentation"}) gensym(s);
}

// Puts a visited address on top of the back and forward stack. Index 0 is the newest address and
// x->position is the one now shown, so going back raises position and going forward lowers it.
void push(t_jweb *x, symbol *url)
{
    if (!x->stack) {
        x->stack = linklist_new();
        // The symbols are the symbol table's: the stack only lets go of them.
        if (x->stack) linklist_flags(x->stack, ELEMENT_KEEP);
    }
    if (!x->stack) {
        error("NO HISTORYSTACK!");
        return;
    }
    // With record at 0 this one push leaves stack and position alone. The flag is set to 1 again
    // below, so the next push records.
    if (x->record) {
        // A new visit after stepping back drops the addresses ahead of the current one. With C, B,
        // A stacked and position 1 (B), visiting D removes C and leaves D, B, A at position 0.
        for (long i = 0; i < x->position && linklist_getsize(x->stack) > 0; ++i)
            linklist_chuckindex(x->stack, 0);
        x->position = 0;
        // Symbols are unique per text, so comparing pointers is enough to keep a reload from
        // stacking the same address twice in a row.
        if (linklist_getindex(x->stack, 0) != url) linklist_insertindex(x->stack, url, 0);
    }
    x->record = 1;
}

long count_slashes(const char *s)
{
    long n = 0;
    for (; *s; ++s) n += *s == '/';
    return n;
}

std::string history_folder()
{
    // A relative XDG_DATA_HOME is ignored in favour of HOME. With HOME=/home/me the result is
    // /home/me/.local/share/Ostrel.
    const char *data = std::getenv("XDG_DATA_HOME");
    if (data && *data == '/') return std::string(data) + "/Ostrel";
    const char *home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.local/share/Ostrel";
}

}  // namespace

void jweb_history_init(void)
{
    DeferredMaker making(jweb_history_init);
    if (!making.first() || g_entry_class) return;
    make_entry_class();
}

// Records a visit and returns its entry, which stays in the history list. The url buffer may be
// changed in place, so it must be writable with one spare byte after its terminator.
void *jweb_history_add(void *box, char *url, symbol *title)
{
    t_jweb *x = web(box);
    if (!x || !url) return nullptr;
    if (!g_entry_class) jweb_history_init();
    const size_t n = std::strlen(url);
    if (count_slashes(url) <= 2 && (n == 0 || url[n - 1] != '/')) {
        url[n] = '/';
        url[n + 1] = '\0';
    }
    symbol *u = gensym(url);
    if (!*u->name) return nullptr;
    if (!x->history) x->history = linklist_new();
    if (!x->history) {
        error("NO HISTORY!");
        return nullptr;
    }
    t_jweb_history *entry = nullptr;
    const long size = linklist_getsize(x->history);
    for (long i = 0; i < size && !entry; ++i) {
        auto *e = static_cast<t_jweb_history *>(linklist_getindex(x->history, i));
        if (e && e->url == u) {
            // The page is already the newest, so a repeated report changes neither its views,
            // title and time nor the stack.
            if (i == 0) return e;
            entry = e;
            // Unlinked here and put back at the front below, so an address has one entry at most.
            // Setting entry also ends the loop, before the old size could be used on the shortened
            // list.
            linklist_chuckindex(x->history, i);
        }
    }
    if (!entry) {
        entry = static_cast<t_jweb_history *>(object_alloc(g_entry_class));
        if (!entry) return nullptr;
        entry->url = gensym("");
        entry->title = gensym("");
    }
    entry->url = u;
    entry->title = title ? title : gensym("");
    entry->views += 1;
    entry->last_access = static_cast<long>(systime_seconds());
    linklist_insertindex(x->history, entry, 0);
    push(x, u);
    return entry;
}

// Writes 1 while an older address remains: with three stacked, positions 0 and 1 give 1 and
// position 2 gives 0. A missing box or stack also gives 0.
void jweb_history_canback(void *box, char *out)
{
    t_jweb *x = web(box);
    if (!out) return;
    const long s = x && x->stack ? linklist_getsize(x->stack) : 0;
    *out = x && x->stack && s > 0 && x->position != s - 1 ? 1 : 0;
}

void jweb_history_canforward(void *box, char *out)
{
    t_jweb *x = web(box);
    if (!out) return;
    const long s = x && x->stack ? linklist_getsize(x->stack) : 0;
    *out = x && x->stack && s > 0 && x->position != 0 ? 1 : 0;
}

// Moves position one step older and returns that address, or returns null and leaves position
// alone at the oldest. It does not load the page or touch record.
symbol *jweb_history_back(void *box)
{
    t_jweb *x = web(box);
    if (!x || !x->stack) return nullptr;
    const long s = linklist_getsize(x->stack);
    if (x->position + 1 >= s || x->position < -1) return nullptr;
    x->position += 1;
    return static_cast<symbol *>(linklist_getindex(x->stack, x->position));
}

symbol *jweb_history_forward(void *box)
{
    t_jweb *x = web(box);
    if (!x || !x->stack) return nullptr;
    const long s = linklist_getsize(x->stack);
    if (x->position <= 0 || x->position > s) return nullptr;
    x->position -= 1;
    return static_cast<symbol *>(linklist_getindex(x->stack, x->position));
}

// Sends one "history" message per entry, newest first, with address, title, views and last visit.
// A closing "history done" follows even when the list is empty; its single atom tells it from an
// entry's four.
void jweb_history_get(void *box)
{
    t_jweb *x = web(box);
    if (!x || !x->outlet) return;
    auto *out = static_cast<outlet *>(x->outlet);
    symbol *history = gensym("history");
    const long size = x->history ? linklist_getsize(x->history) : 0;
    for (long i = 0; i < size; ++i) {
        auto *e = static_cast<t_jweb_history *>(linklist_getindex(x->history, i));
        if (!e) continue;
        atom av[4];
        atom_setsym(av, e->url);
        atom_setsym(av + 1, e->title);
        atom_setlong(av + 2, e->views);
        atom_setlong(av + 3, e->last_access);
        outlet_anything(out, history, 4, av);
    }
    atom done;
    atom_setsym(&done, gensym("done"));
    outlet_anything(out, history, 1, &done);
}

// Returns the folder's path id, creating the folder if needed, or 0 after posting an error.
short jweb_history_getpath(void)
{
    const std::string folder = history_folder();
    const size_t slash = folder.rfind('/');
    const std::string parent = folder.substr(0, slash);
    // The parent and its own parents, made as needed, private to the user.
    std::string made;
    // Cuts the path at each slash after the leading one, so /home/me/.local is made as /home,
    // /home/me, then /home/me/.local.
    for (size_t at = 1; at <= parent.size(); ++at)
        if (at == parent.size() || parent[at] == '/') {
            made = parent.substr(0, at);
            // The result is not checked, since mkdir also fails for a folder that already exists.
            // A parent that is really missing shows up in path_frompathname below.
            if (!made.empty()) mkdir(made.c_str(), 0700);
        }
    short parent_id = 0, id = 0;
    char leaf[MAX_PATH_CHARS];
    if (path_frompathname(parent.c_str(), &parent_id, leaf) != 0) {
        error("jweb: error %d locating user-domain Application Support folder", -1);
        return 0;
    }
    const short err = path_createfolder(parent_id, "Ostrel", &id);
    if (err) {
        error("jweb: error %d path_createfolder looking for or creating user-domain Ostrel folder", err);
        return 0;
    }
    return id;
}

// Writes the history as XML. A leading symbol argument names a file in the history folder; without
// one a save dialog supplies both name and folder.
void jweb_history_write(void *box, symbol *, long argc, atom *argv)
{
    t_jweb *x = web(box);
    if (!x || !x->history) return;
    char name[MAX_PATH_CHARS] = "jweb_history.xml";
    short path = 0;
    symbol *first = argc > 0 && argv && atom_gettype(argv) == atomtype_sym ? atom_getsym(argv) : nullptr;
    if (!first) {
        long type = RUV_FOURCC('T', 'E', 'X', 'T');
        // A nonzero result ends the command with nothing written.
        if (saveasdialog_extended(name, &path, &type, &type, 1)) return;
    } else {
        if (first == gensym("_default"))
            std::snprintf(name, sizeof name, "jweb_history.xml");
        else if (first == gensym("_documentation"))
            std::snprintf(name, sizeof name, "jweb_documentation_history.xml");
        else if (std::strlen(first->name) < sizeof name)
            std::snprintf(name, sizeof name, "%s", first->name);
        else {
            object_error(&x->b.ob, "writehistory: a file name of more than %d characters is not written",
                         int(sizeof name) - 1);
            return;
        }
        // A bare file name only: the history stays inside its folder.
        if (std::strchr(name, '/') || std::strcmp(name, "..") == 0 || std::strcmp(name, ".") == 0) {
            object_error(&x->b.ob, "writehistory: %s is not a plain file name", name);
            return;
        }
        // Looked up only once the name has passed, so a refused name creates no folders.
        path = jweb_history_getpath();
    }
    t_xmltree_document *doc = xmltree_document_new();
    if (!doc) {
        object_error(&x->b.ob, "could not create new XML document");
        return;
    }
    xmltree_document_createheader(doc, gensym("utf-8"));
    t_xmltree_element *root = xmltree_document_createelement(doc, gensym("jweb_history"));
    xmltree_node_appendchild(reinterpret_cast<t_xmltree_node *>(doc),
                             reinterpret_cast<t_xmltree_node *>(root));
    // Entries are written in list order, so the file too runs from newest to oldest.
    const long size = linklist_getsize(x->history);
    for (long i = 0; i < size; ++i) {
        auto *e = static_cast<t_jweb_history *>(linklist_getindex(x->history, i));
        if (!e) continue;
        t_xmltree_element *el = xmltree_document_createelement(doc, gensym("history_entry"));
        xmltree_element_setattribute_sym(el, gensym("url"), e->url);
        xmltree_element_setattribute_sym(el, gensym("title"), e->title);
        xmltree_element_setattribute_long(el, gensym("views"), e->views);
        xmltree_element_setattribute_long(el, gensym("last_access"), e->last_access);
        xmltree_node_appendchild(reinterpret_cast<t_xmltree_node *>(root),
                                 reinterpret_cast<t_xmltree_node *>(el));
    }
    xmltree_document_writefile(doc, name, path, 0);
    xmltree_document_free(doc);
}
