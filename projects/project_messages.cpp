// The project object's messages for its window: the window itself (a patcher built in
// code with the item tree, a search field, a divider and a details pane, laid out from
// its view's rectangle), the inspector's questions, the commands of the window's menus,
// and the protocol the tree asks its rows, menus and drags through. Texts handed out
// through `char **` stay the project's: symbols, or buffers the project keeps.
#include "projects/project_messages.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "objects/ui/projectview.h"
#include "patcher/view/patcher_frame.h"
#include "patcher/view/patcherview_internal.h"
#include "projects/project_internal.h"
#include "projects/project_itemactions.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/defer.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/hashtab.h"
#include "ruv/jcolor.h"
#include "ruv/jcommand.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/prefs.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/translation.h"
#include "ruv/typedcall.h"

using project_detail::M;
using project_detail::S;

namespace {

// The window's boxes, and the item whose selection a tree rebuild keeps.
struct Window {
    // The patcher is the window itself, while tree, search, divider and details are boxes within
    // it; inner() leads from such a box to the object it holds.
    object *patcher = nullptr;
    object *view = nullptr;  // its first view, whose rectangle the layout follows
    object *tree = nullptr;
    object *search = nullptr;
    object *divider = nullptr;
    object *details = nullptr;
    // A cached name that is not null means a tree rebuild is under way, between
    // regenerate_cacheselection and regenerate_restoreselection.
    project_catref *cachedcat = nullptr;
    symbol *cachedname = nullptr;
};

// Holds an entry for each project that has a window. The map's elements do not move when others
// are added, so a Window pointer stays valid until its own entry is erased.
std::unordered_map<project *, Window> &windows()
{
    static std::unordered_map<project *, Window> all;
    return all;
}

// Null means that the project has no window. The pointer is dead once release_window has run for
// the project.
Window *window_of(project *x)
{
    auto found = windows().find(x);
    return found == windows().end() ? nullptr : &found->second;
}

// Takes null as well as objects already freed, so the stored pointers can be tested without
// knowing whether their window still exists.
bool alive(void *o)
{
    return o && !object_isnogood(static_cast<object *>(o));
}

object *inner(object *box)
{
    return alive(box) ? jbox_get_object(box) : nullptr;
}

// Widens an integer to a pointer's size for the untyped arguments of object_method.
void *as_ptr(long v)
{
    return reinterpret_cast<void *>(static_cast<intptr_t>(v));
}

// ---- the window -------------------------------------------------------------------------

void set_rect(object *box, double l, double t, double w, double h)
{
    if (!alive(box)) return;
    rect r{l, t, w, h};
    jbox_set_patching_rect(box, &r);
}

void forget_boxes(project *x)
{
    windows().erase(x);
}

// Registers the project as a client of the object, which is how notify_method comes to hear of it.
void attach(project *x, object *o)
{
    if (alive(o)) object_attach_byptr_register(x, o, S("nobox"));
}

void detach(project *x, object *o)
{
    if (alive(o)) object_detach_byptr(x, o);
}

// Builds the patcher hidden from view first, then its boxes, then shows it and lays it out. If the
// dictionary or the patcher cannot be made it returns early and no window entry exists.
void make_window(project *x)
{
    const double *r = x->viewrect;
    dictionary *d =
        dictionary_sprintf("@defrect %.6f %.6f %.6f %.6f @presentation 0 @noedit 1", r[0], r[1], r[2], r[3]);
    if (!d) return;
    atom a;
    atom_setobj(&a, d);
    auto *patcher = static_cast<object *>(object_new_typed(S("nobox"), S("jpatcher"), 1, &a));
    // The dictionary served just to create the patcher and is freed whether or not that worked.
    object_free(d);
    if (!patcher) return;
    Window &w = windows()[x];
    w.patcher = patcher;
    object_attr_setsym(patcher, S("title"), x->name);
    jcolor_linkcolor(patcher, S("inspector_background"), S("locked_bgcolor"));
    object_attr_setlong(patcher, S("locked"), 1);
    object_attr_setlong(patcher, S("enablehscroll"), 0);
    object_attr_setlong(patcher, S("enablevscroll"), 0);
    attach(x, patcher);
    const double width = r[2], height = r[3];
    // The sizes given here are provisional, since project_resized at the end sets them from the
    // real view.
    w.tree = newobject_sprintf(patcher, "@ruvclass projectview @patching_rect 0. 26. %.2f %.2f", width,
                               height - 25);
    // With the project as its model, the tree gets its rows, menus and drags by sending the
    // project the messages registered in project_messages_addmethods.
    if (object *tree = inner(w.tree)) object_attr_setobj(tree, S("model"), x);
    w.search = newobject_sprintf(patcher,
                                 "@ruvclass searchentry @patching_rect 0. 3. 100. 22. @has_history_popup 0 "
                                 "@deboss 1 @indent 3");
    // The project must be a client of the search field itself, not of its box, to receive
    // "searchtext" in notify_method.
    attach(x, inner(w.search));
    w.divider = newobject_sprintf(patcher, "@ruvclass panel @border 0 @rounded 0 @patching_rect 0. 0. 1. 1.");
    if (object *p = inner(w.divider)) jcolor_linkcolor(p, S("toolbar_disabled_active"), S("bgcolor"));
    symbol *font = preferences_getsystemfontname();
    w.details = newobject_sprintf(patcher,
                                  "@ruvclass markup @fontsize 12 @border 6 @fontname %s @patching_rect "
                                  "0. 0. 1. 1.",
                                  font && *font->name ? font->name : "Arial");
    if (object *m = inner(w.details)) {
        // The pane shows item names and paths: document text, whose links only reach us.
        object_method(m, S("datamarkup"), as_ptr(1));
        jcolor_linkcolor(m, S("ruvwindow_posttext"), S("textcolor"));
        // Links clicked in the pane arrive at the project as "linkaction" with the name of the
        // link.
        object_attr_setobj(m, S("listener"), x);
        object_attr_setsym(m, S("listenermessage"), S("linkaction"));
    }
    typedmess(patcher, S("vis"), 0, nullptr);
    // The view is asked for after "vis" has been sent, and then attached so that changes of its
    // rectangle lead to a new layout.
    w.view = jpatcher_get_firstview(patcher);
    attach(x, w.view);
    project_resized(x);
}

void vis_method(project *x)
{
    // A project has one window at a time: if it is alive it comes to the front, and a new one is
    // built otherwise.
    if (Window *w = window_of(x); w && alive(w->patcher)) {
        typedmess(w->patcher, S("front"), 0, nullptr);
        return;
    }
    make_window(x);
}

// Lets go of the window and its boxes; the window patcher, or none.
object *release_window(project *x)
{
    Window *w = window_of(x);
    if (!w) return nullptr;
    object *patcher = w->patcher;
    // The project detaches before the patcher goes away, so closing it from here sends no "free"
    // back into notify_method. The search field has to be reached before the entry is forgotten.
    detach(x, patcher);
    detach(x, w->view);
    detach(x, inner(w->search));
    forget_boxes(x);
    return alive(patcher) ? patcher : nullptr;
}

// Closes the window by message; project_window_free instead frees the patcher outright. Both rely
// on release_window having let go of it.
void unvis_method(project *x)
{
    if (object *patcher = release_window(x)) object_method(patcher, S("wclose"));
}

object *tree_of(project *x)
{
    Window *w = window_of(x);
    return w ? inner(w->tree) : nullptr;
}

object *details_of(project *x)
{
    Window *w = window_of(x);
    return w ? inner(w->details) : nullptr;
}

void refresh_view(project *x)
{
    if (object *tree = tree_of(x)) object_method(tree, S("refresh"));
}

// ---- items ----------------------------------------------------------------------------

dictionary *category_dict(project *x, void *cat)
{
    return cat ? project_category_dictionary(x, static_cast<project_catref *>(cat)) : nullptr;
}

// Matches the name exactly, since the tree hands back names it received from this project.
dataspec *item_of(project *x, void *cat, symbol *name)
{
    return cat && name ? project_spec_from_cat_item_impl(x, static_cast<project_catref *>(cat), name, 0)
                       : nullptr;
}

// Copies the keys and releases the dictionary's list at once, so callers may return early or
// change the dictionary while they go through them. A null dictionary gives an empty list.
std::vector<symbol *> keys_of(dictionary *d)
{
    std::vector<symbol *> out;
    long count = 0;
    symbol **keys = nullptr;
    if (!d || dictionary_getkeys_ordered(d, &count, &keys) != RUV_ERR_NONE) return out;
    out.assign(keys, keys + count);
    dictionary_freekeys(d, count, keys);
    return out;
}

dataspec *entry(dictionary *d, symbol *key)
{
    object *o = nullptr;
    return d && dictionary_getobject(d, key, &o) == RUV_ERR_NONE ? reinterpret_cast<dataspec *>(o) : nullptr;
}

// Returns -1 for an empty list as well as for null arguments, and -4 when memory runs out. On
// success the array passes to the caller, as nothing here keeps it.
long answer_names(const std::vector<symbol *> &names, long *count, atom **out)
{
    if (count) *count = 0;
    if (out) *out = nullptr;
    if (!count || !out || names.empty()) return -1;
    *out = static_cast<atom *>(sysmem_newptr(static_cast<long>(sizeof(atom) * names.size())));
    if (!*out) return -4;
    // The count doubles as the write position, so it ends at the number of atoms stored.
    for (symbol *n : names) atom_setsym(*out + (*count)++, n);
    return 0;
}

long getnumcategories(project *)
{
    return kProjectCategories;
}

void *getcategoryreference(project *, long index)
{
    return project_catref_getindex(index);
}

long getnumitemsforcategory(project *x, void *cat)
{
    dictionary *d = category_dict(x, cat);
    return d ? static_cast<long>(dictionary_getentrycount(d)) : 0;
}

long getitemsforcategory(project *x, void *cat, long *count, atom **out)
{
    return answer_names(keys_of(category_dict(x, cat)), count, out);
}

// Lists the items that were put into the project on purpose and leaves out those present because
// another item needs them.
long getexplicititemsforcategory(project *x, void *cat, long *count, atom **out)
{
    dictionary *d = category_dict(x, cat);
    std::vector<symbol *> names;
    for (symbol *key : keys_of(d))
        if (dataspec *s = entry(d, key); s && s->explicit_) names.push_back(key);
    return answer_names(names, count, out);
}

// Finds what a patcher brought in. If "lib.js" is implicit and its dependents hold "main.ruvpat",
// asking for "main.ruvpat" under "patchers" yields the pair of the code category and "lib.js". Any
// other category gives -1, and so does a patcher that brought in nothing.
long getimplicititemsforcategoryitem(project *x, void *cat, symbol *name, long *count, atom **out)
{
    if (count) *count = 0;
    if (out) *out = nullptr;
    if (!count || !out || !name || cat != project_catref_fromname(S("patchers"))) return -1;
    std::vector<projectview_dependency> found;
    for (long i = 0; i < kProjectCategories; ++i) {
        project_catref *c = project_catref_getindex(i);
        dictionary *d = category_dict(x, c);
        for (symbol *key : keys_of(d)) {
            dataspec *s = entry(d, key);
            void *v = nullptr;
            if (s && !s->explicit_ && s->dependents &&
                hashtab_lookup(s->dependents, name, &v) == RUV_ERR_NONE)
                found.push_back({c, key});
        }
    }
    if (found.empty()) return -1;
    *out = static_cast<atom *>(sysmem_newptr(static_cast<long>(sizeof(atom) * found.size())));
    if (!*out) return -4;
    for (const projectview_dependency &f : found) {
        // Each pair gets a block of its own, handed over inside an atom. One that cannot be
        // allocated is left out, and the count covers just those stored.
        auto *pair = static_cast<projectview_dependency *>(sysmem_newptr(sizeof(projectview_dependency)));
        if (!pair) continue;
        *pair = f;
        atom_setobj(*out + (*count)++, pair);
    }
    return 0;
}

long getitemincategory(project *x, void *cat, symbol *name, char **text, char **kind, long *flags)
{
    dataspec *s = item_of(x, cat, name);
    long f = 0;
    if (s) {
        // The bits are 1 toplevel, 2 explicit, 4 local, 8 missing, 16 mismatch and 32 parent of
        // the selection. An explicit local item opened on load gives 7, and 15 once it is missing.
        f = (s->toplevel ? 1 : 0) | (s->explicit_ ? 2 : 0) | (s->local ? 4 : 0) | (s->missing ? 8 : 0) |
            (s->mismatch ? 16 : 0) | (s->parent ? 32 : 0);
        if (text) *text = const_cast<char *>(s->name->name);
        if (kind) *kind = const_cast<char *>(s->kind ? s->kind->name : "file");
    }
    // An unknown item reports flags 0 and leaves text and kind untouched, so the caller should set
    // those beforehand.
    if (flags) *flags = f;
    return f;
}

void getcategoryheadername(project *, void *cat, char **out)
{
    if (!out) return;
    *out = nullptr;
    symbol *name = cat ? project_catref_getname(static_cast<project_catref *>(cat)) : nullptr;
    if (!name) return;
    // Works on a copy, because the symbol's own text is shared by all its users. "patchers"
    // becomes "Patchers".
    std::string text = name->name;
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char>(i ? std::tolower(static_cast<unsigned char>(text[i]))
                                      : std::toupper(static_cast<unsigned char>(text[i])));
    // A symbol's text lives as long as the program: the tree may keep the pointer.
    *out = const_cast<char *>(S(text.c_str())->name);
}

void getcategoryheadericon(project *, void *, char **out)
{
    if (out) *out = const_cast<char *>("");
}

// Gives the two click messages a receiver that does nothing; selection and double click have
// methods of their own.
void nothing_method(project *) {}

bool in_project_tree(project *x, const char *full)
{
    char folder[MAX_PATH_CHARS];
    const short path = project_getprojectfolder(x);
    if (!path || path_topathname(path, "", folder) != 0) return false;
    std::string f = folder;
    // The closing slash keeps a sibling with a longer name out: "/work/song" would be a prefix of
    // "/work/song2/a.js", but "/work/song/" is not.
    if (!f.empty() && f.back() != '/') f += '/';
    return std::strncmp(full, f.c_str(), f.size()) == 0;
}

// The located file's full name in slash form; false when it cannot be formed.
bool full_name_of(project *x, dataspec *s, char *full, short *folder = nullptr, long *local = nullptr)
{
    char name[MAX_PATH_CHARS];
    short where = 0;
    // Locating reads this value for local items and writes it back, so it starts from what the
    // item holds.
    long l = s->local;
    if (project_locate_dataspec(x, s, name, &where, &l) != 0 || where == PROJECT_DEVICE_PATH) return false;
    char raw[MAX_PATH_CHARS];
    if (path_topathname(where, name, raw) != 0) return false;
    // The comparison in in_project_tree is by text, so the name must be absolute and in slash form
    // like the folder. full needs room for MAX_PATH_CHARS.
    path_nameconform(raw, full, PATH_STYLE_SLASH, PATH_TYPE_ABSOLUTE);
    if (folder) *folder = where;
    if (local) *local = l;
    return true;
}

void getitempathname(project *x, void *cat, symbol *name, char **out)
{
    // One buffer serves all projects, so a returned text holds until the next call and has to be
    // copied if it is needed longer.
    static char shared[2048];
    if (!out) return;
    *out = shared;
    shared[0] = 0;
    dataspec *s = item_of(x, cat, name);
    if (!s) return;
    char full[MAX_PATH_CHARS];
    // Neither kind of item has a file to name, so the bare item name is the answer.
    if (s->missing || s->path == PROJECT_DEVICE_PATH) {
        std::snprintf(shared, sizeof shared, "%s", s->name->name);
    } else if (full_name_of(x, s, full)) {
        std::snprintf(shared, sizeof shared, "%s", full);
    } else {
        char format[256];
        std::snprintf(format, sizeof format, "%s", gensym_tr("unable to locate %s")->name);
        std::string text = format;
        const size_t at = text.find("%s");
        // The translated text is filled in by replacement instead of serving as a printf format,
        // so other percent signs in it do no harm and a translation without the marker still
        // yields text.
        if (at != std::string::npos) text.replace(at, 2, s->name->name);
        std::snprintf(shared, sizeof shared, "%s", text.c_str());
    }
}

// An implicit item cannot be dragged: it answers 0 and leaves both outputs alone.
long getdragdescription(project *x, void *cat, symbol *name, symbol **dragname, symbol **role)
{
    dataspec *s = item_of(x, cat, name);
    if (!s || !s->explicit_) return 0;
    if (dragname) *dragname = s->name;
    if (role) *role = s->kind ? s->kind : S("file");
    return 1;
}

// ---- menus ----------------------------------------------------------------------------

// A new array of the menu's entries, as the tree frees it.
void answer_menu(const std::vector<const char *> &entries, long *count, symbol ***out)
{
    if (count) *count = 0;
    if (!out) return;
    *out = static_cast<symbol **>(sysmem_newptr(static_cast<long>(sizeof(symbol *) * 8)));
    if (!*out) return;
    long n = 0;
    // The array has eight places, and further entries would be dropped. The full item menu fills
    // all eight, so a ninth needs a larger array as well.
    for (const char *e : entries)
        if (n < 8) (*out)[n++] = S(e);
    if (count) *count = n;
}

// Looks for the name by the general search, without the project. It works on a copy because the
// lookup takes a buffer it may write to.
bool found_globally(dataspec *s)
{
    char name[MAX_PATH_CHARS];
    std::snprintf(name, sizeof name, "%s", s->name->name);
    short path = 0;
    long type = 0;
    return locatefile_extended_flags(name, &path, &type, nullptr, 0, 8) == 0;
}

// The position of each entry is its meaning, as contextualmenuresult acts on the index alone.
// Entries that do not apply therefore stay in the list with a leading "(" instead of being left
// out.
void getcontextualmenu(project *x, void *cat, symbol *name, long *count, symbol ***out)
{
    dataspec *s = item_of(x, cat, name);
    if (!s) {
        answer_menu({}, count, out);
        return;
    }
    if (s->path == PROJECT_DEVICE_PATH && project_is_device(x) && s->embedded) {
        answer_menu({"Open"}, count, out);
        return;
    }
    if (!project_has_path(x) || s->missing || s->path == PROJECT_DEVICE_PATH) {
        // The shorter menu keeps the removal at index 3, the same place it has in the full one.
        answer_menu({"(Open", "(Reveal in Finder", "-", "Remove From Project"}, count, out);
        return;
    }
    const bool patcher = cat == project_catref_fromname(S("patchers"));
    std::vector<const char *> e = {"Open", "Reveal in Finder", "-",
                                   s->explicit_ ? "Remove From Project" : "Include in Project"};
    // Opening on load applies to explicit patchers; for the rest the entry keeps index 4 filled.
    if (patcher && s->explicit_)
        e.push_back(s->toplevel ? "Don't Open on Project Load" : "Open on Project Load");
    else
        e.push_back("(Open on Project Load");
    char full[MAX_PATH_CHARS] = "";
    short folder = 0;
    const bool located = full_name_of(x, s, full, &folder);
    // Tells a file in the project's own folder from one merely reached through its search path,
    // since just the latter still needs copying.
    const bool inside = located && in_project_tree(x, full);
    if (s->local) {
        // Switching to the global version is offered when the general search finds a file of that
        // name.
        e.push_back(found_globally(s) ? "Use Global Version" : "(Use Global Version");
        e.push_back(!s->missing && located && !inside ? "Copy to Project Folder"
                                                      : "(Copy to Project Folder, Overwriting Existing");
    } else {
        char lookup[MAX_PATH_CHARS];
        std::snprintf(lookup, sizeof lookup, "%s", s->name->name);
        short path = 0;
        // Starting from 1 makes the lookup prefer the project's version over the global one this
        // item uses now.
        long type = 0, local = 1;
        // The item's own (global) folder answers too: only a project copy counts here.
        const bool own =
            project_locatefile_flags(x, lookup, &path, &type, nullptr, 0, &local, 0) == 0 && local == 1;
        char owned[MAX_PATH_CHARS] = "";
        const bool owninside = own && path_topathname(path, lookup, owned) == 0 && in_project_tree(x, owned);
        // Three cases follow: a project version outside the project folder can be used or copied
        // in, one inside it can be used or overwritten, and with none a plain copy is the one
        // choice left. Each case adds two entries, for indexes 5 and 6.
        if (own && !owninside) {
            e.push_back("Use Version in Project Search Path");
            e.push_back("Copy To Project Folder");
        } else if (own) {
            e.push_back("Use Version in Project Folder");
            e.push_back("Copy to Project Folder, Overwriting Existing");
        } else {
            e.push_back("Copy To Project Folder");
            e.push_back("(Copy To Project Folder, Overwriting Existing");
        }
    }
    e.push_back(patcher ? "Update Dependencies" : "(Update Dependencies");
    answer_menu(e, count, out);
}

// The two entries answer to index 0 and 1 in headercontextualmenuresult.
void getheadercontextualmenu(project *, void *, long *count, symbol ***out)
{
    answer_menu({"Add Existing File...", "Add New File..."}, count, out);
}

void reveal(project *x, dataspec *s)
{
    char full[MAX_PATH_CHARS];
    short folder = 0;
    // Stops for an item that has no file on disk, such as an embedded patcher, so the workspace is
    // not made for it.
    if (!full_name_of(x, s, full, &folder)) return;
    // The file name is located again because the workspace wants folder and name apart, while full
    // holds them joined.
    char name[MAX_PATH_CHARS];
    long local = s->local;
    project_locate_dataspec(x, s, name, &folder, &local);
    auto *workspace = static_cast<object *>(object_new(S("nobox"), S("workspace")));
    if (!workspace) return;
    object_method(workspace, S("revealinfinder"), as_ptr(folder), name);
    object_free(workspace);
}

// Indexes follow getcontextualmenu: 0 open, 1 reveal, 3 remove or include, 4 open on load, 5
// global or project version, 6 copy, 7 dependencies. Index 2 is the separator and does nothing.
void contextualmenuresult(project *x, void *cat, symbol *name, long index)
{
    dataspec *s = item_of(x, cat, name);
    if (!s) return;
    switch (index) {
        case 0:
            object_method(x, S("categoryitemdoubleclicked"), cat, name);
            break;
        case 1:
            reveal(x, s);
            break;
        case 3:
            // The tree gives up its selection before the item may be deleted, so it does not go on
            // showing one that is gone.
            if (object *tree = tree_of(x)) object_method(tree, S("deselect"));
            // Removal is not forced, so an item others depend on becomes implicit and stays. For
            // an implicit item the same menu place does the reverse and makes it explicit.
            if (s->explicit_)
                project_delete_dataspec(x, s, 0);
            else
                s->explicit_ = 1;
            project_touch(x);
            refresh_view(x);
            break;
        case 4:
            s->toplevel = !s->toplevel;
            project_touch(x);
            refresh_view(x);
            break;
        case 5:
            project_item_togglelocal(x, static_cast<project_catref *>(cat), s);
            break;
        case 6:
            project_item_copytoproject(x, static_cast<project_catref *>(cat), s);
            break;
        case 7:
            project_item_updatedocument(x, static_cast<project_catref *>(cat), s);
            break;
        default:
            break;
    }
}

void categoryitemdoubleclicked(project *x, void *cat, symbol *name)
{
    // The item is looked up by name at this moment, so one removed since the click is ignored.
    if (dataspec *s = item_of(x, cat, name)) project_open_dataspec_vis(x, s, 1);
}

// The dropped paths of a tree drop: symbols holding full path names.
std::vector<std::string> dropped_paths(long count, atom *paths)
{
    std::vector<std::string> out;
    // Entries without text are passed over, and a null array gives an empty list.
    for (long i = 0; paths && i < count; ++i)
        if (symbol *p = atom_getsym(paths + i); p && *p->name) out.push_back(p->name);
    return out;
}

long candropfiles(project *x, void *cat, symbol *name, long count, atom *paths)
{
    (void)x;
    // With no category the answer depends on the name alone, and the paths are not looked at.
    if (!cat) return name && *name->name ? 1 : 0;
    const std::vector<std::string> files = dropped_paths(count, paths);
    if (files.empty()) return 0;
    for (const std::string &f : files) {
        symbol *kind = nullptr;
        filekind_getname_fromfilename(f.c_str(), 0, &kind);
        // One file of another category refuses the whole drop: a script and a sound file together
        // are not accepted on "code".
        if (project_category_forkind(kind) != cat) return 0;
    }
    return 1;
}

// Each dropped file goes in before the named item (with a category), a folder whole.
long dropfiles(project *x, void *cat, symbol *name, long count, atom *paths)
{
    long added = 0;
    for (const std::string &f : dropped_paths(count, paths)) {
        short folder = 0;
        char file[MAX_PATH_CHARS] = "";
        // A path that cannot be resolved is skipped and the others still go in.
        if (path_frompathname(f.c_str(), &folder, file) != 0) continue;
        // An empty file part means that the path named a folder.
        if (!*file) {
            if (project_addfolder(x, folder) == 0) ++added;
        } else if (project_add_file(x, file, folder, cat ? name : nullptr, nullptr) == 0) {
            ++added;
        }
    }
    if (added) project_touch(x);
    // Reports success as soon as one of the dropped paths was added, and the project is marked as
    // changed just in that case.
    return added ? 1 : 0;
}

long item_acceptsdrag(project *x, void *cat, void *, jdrag *drag)
{
    return project_item_acceptsdrag(x, static_cast<project_catref *>(cat), drag);
}

long item_dragdrop(project *x, void *cat, symbol *before, jdrag *drag)
{
    return project_item_dragdrop(x, static_cast<project_catref *>(cat), before, drag);
}

// The first entry needs no category, while a new file is created for the category whose header was
// clicked.
void headercontextualmenuresult(project *x, void *cat, long index)
{
    if (index == 0) object_method(x, S("addexistingfile"));
    if (index == 1) object_method(x, S("addnewfile"), cat);
}

// ---- details --------------------------------------------------------------------------

std::string escaped(object *details, const char *text)
{
    // The pane returns a new buffer, which is copied and freed here. If it returns none, the text
    // is used unescaped.
    char *out = nullptr;
    object_method(details, S("escapedtext"), text, &out);
    std::string s = out ? out : text;
    if (out) sysmem_freeptr(out);
    return s;
}

// Runs before new text is put in, so nothing of the previous selection remains. The listener is
// set again along with it.
void clear_details(project *x, object *details)
{
    object_attr_setobj(details, S("listener"), x);
    object_attr_setsym(details, S("listenermessage"), S("linkaction"));
    object_attr_setsym(details, S("text"), S(""));
}

void headeritemselected(project *x, void *cat)
{
    object *details = details_of(x);
    symbol *name = cat ? project_catref_getname(static_cast<project_catref *>(cat)) : nullptr;
    if (!details || !name) return;
    clear_details(x, details);
    object_method(details, S("prepend2"), escaped(details, name->name).c_str());
}

// A walker for project_iterate_specs; it returns 0 so that each item is kept and the walk goes on.
long clear_parent(project *, dataspec *s, project_catref *, void *)
{
    s->parent = 0;
    return 0;
}

// Builds the markup piece by piece through one line buffer, where snprintf cuts off what does not
// fit. Names and paths are escaped first, as they may contain characters that the markup would
// read as tags.
std::string details_text(project *x, object *details, void *cat, dataspec *s)
{
    char line[4 * MAX_PATH_CHARS];
    std::string text;
    std::snprintf(line, sizeof line, "<b>%s</b><br />", escaped(details, s->name->name).c_str());
    text += line;
    std::snprintf(line, sizeof line, "Kind: <i>%s</i><br />", s->kind ? s->kind->name : "file");
    text += line;
    char full[MAX_PATH_CHARS];
    short folder = 0;
    long local = s->local;
    // Locating writes the place actually found to local, so the lines below describe the file as
    // it is now.
    if (s->missing || !full_name_of(x, s, full, &folder, &local)) {
        text += "Path: <i><b>missing</b></i><br />";
    } else {
        const char *where = !local                     ? "global"
                            : in_project_tree(x, full) ? "project folder"
                                                       : "project search path";
        // A mismatch means the file was not where the item asked for it. If it is local now,
        // global was expected, and the other way round.
        const char *expected = !s->mismatch ? ""
                               : local      ? " [expected global]"
                                            : " [expected project-managed]";
        std::snprintf(line, sizeof line, "Path: <i>%s</i> (%s)%s<br />", escaped(details, full).c_str(),
                      where, expected);
        text += line;
    }
    if (s->dependents && hashtab_getsize(s->dependents) > 0) {
        // The tag's name is the action that linkaction later receives.
        std::snprintf(line, sizeof line,
                      "<i>%s</i> dependency [<showparents>show parent(s)</showparents>]<br />",
                      s->explicit_ ? "Explicit" : "Implicit");
        text += line;
    }
    if (cat == project_catref_fromname(S("patchers"))) {
        std::snprintf(line, sizeof line, "Is%s opened on project load%s<br />",
                      s->toplevel ? "" : " <i>not</i>", s->patcher ? " (currently open)" : "");
        text += line;
    }
    return text;
}

void categoryitemselected(project *x, void *cat, symbol *name)
{
    Window *w = window_of(x);
    // Parent marks belong to the previous selection and are cleared with it, except while a
    // selection is cached for a tree rebuild, when they have to survive.
    if (!w || !w->cachedname) project_iterate_specs(x, clear_parent, nullptr);
    object *details = details_of(x);
    dataspec *s = item_of(x, cat, name);
    if (!details) return;
    clear_details(x, details);
    if (s) object_method(details, S("prepend2"), details_text(x, details, cat, s).c_str());
}

// First half of a rebuild: remembers the selection by category and name, not by item pointer,
// since the item may be replaced meanwhile.
void regenerate_cacheselection(project *x, void *cat, symbol *name)
{
    if (Window *w = window_of(x)) {
        w->cachedcat = static_cast<project_catref *>(cat);
        w->cachedname = name;
    }
}

void regenerate_restoreselection(project *x)
{
    Window *w = window_of(x);
    if (!w || !w->cachedname) return;
    project_catref *cat = w->cachedcat;
    symbol *name = w->cachedname;
    // Both fields are emptied before the tree is called, so messages it sends in response already
    // find the rebuild finished.
    w->cachedcat = nullptr;
    w->cachedname = nullptr;
    if (object *tree = tree_of(x)) object_method(tree, S("restoreselection"), cat, name);
}

// Marks the items that the selected one is needed by, and the refresh then lets the tree read the
// marks through getitemincategory as flag 32.
void linkaction(project *x, symbol *action)
{
    if (action != S("showparents")) return;
    object *tree = tree_of(x);
    if (!tree) return;
    void *cat = nullptr;
    symbol *name = nullptr;
    object_method(tree, S("getselection"), &cat, &name);
    dataspec *s = item_of(x, cat, name);
    if (!s || !s->dependents) return;
    long count = 0;
    symbol **keys = nullptr;
    if (hashtab_getkeys(s->dependents, &count, &keys) == RUV_ERR_NONE && keys) {
        for (long i = 0; i < count; ++i) {
            dataspec *parent = nullptr;
            // The result 0 means that the name was found, so parent is the item to mark. Names
            // with no item in the project are passed over.
            if (project_itemname_is_unique(x, keys[i]->name, &parent) == 0 && parent) parent->parent = 1;
        }
        // The key array is freed here; the names in it are symbols and stay.
        sysmem_freeptr(keys);
    }
    refresh_view(x);
}

// ---- inspector ------------------------------------------------------------------------

void inspector_title(project *, symbol **out)
{
    if (out) *out = S("Project Inspector");
}

void inspector_customize(project *, object *inspector)
{
    if (alive(inspector)) object_attr_setlong(inspector, S("name_width"), 260);
}

void inspector_rect(project *, void *, void *, double *width, double *height)
{
    if (width) *width = 400;
    if (height) *height = 280;
}

long buildtohandle(project *)
{
    return 0;
}

// ---- notifications --------------------------------------------------------------------

// Nothing of the project is shown: no window, no patcher of an item open.
bool unused(project *x)
{
    // A project being freed does not count as unused, which keeps it from being freed a second
    // time.
    Window *w = window_of(x);
    return !x->freeing && !(w && alive(w->patcher)) && x->openitems == 0;
}

// From the low-priority queue, which drops the call once the project is gone: an item
// may have been opened again meanwhile.
void free_unused(project *x)
{
    // The test is repeated because the state may have changed between queueing and running.
    if (unused(x)) object_free(x);
}

// Handles three notices: an object going away, text typed in the search field, and a new rectangle
// of the view. Without a window just the first has any effect.
void *notify_method(project *x, symbol *, symbol *msg, void *sender, void *data)
{
    Window *w = window_of(x);
    auto *from = static_cast<object *>(sender);
    if (msg == S("free")) {
        // An item's patcher that closes lowers the open items first.
        const bool item = project_items_heard(x, msg, sender);
        detach(x, from);
        // Decided before release_window, which erases the entry that w points to.
        const bool window = w && from == w->patcher;
        if (window) {
            rect r{};
            // The last chance to read the rectangle; kept in the project, it gives the next window
            // the same place and size.
            if (alive(w->view) && object_attr_get_rect(w->view, S("rect"), &r) == RUV_ERR_NONE) {
                x->viewrect[0] = r.x;
                x->viewrect[1] = r.y;
                x->viewrect[2] = r.width;
                x->viewrect[3] = r.height;
            }
            release_window(x);
        } else if (w && from == w->view) {
            // Just the view went, so the window entry stays and its layout falls back on the
            // stored rectangle.
            w->view = nullptr;
        }
        // Freeing is deferred because the project is still running this very method.
        if ((window || item) && unused(x)) defer_low(x, M(free_unused), nullptr, 0, nullptr);
        return nullptr;
    }
    if (!w) return nullptr;
    if (msg == S("searchtext") && from == inner(w->search)) {
        if (object *tree = inner(w->tree))
            object_attr_setsym(tree, S("filtertext"), static_cast<symbol *>(data));
    } else if (msg == S("attr_modified") && from && from == w->view && data) {
        // The data of the notice is the attribute object, which is asked for its name.
        auto *attr = static_cast<symbol *>(object_method(static_cast<object *>(data), S("getname")));
        if (attr == S("rect")) project_resized(x);
    }
    return nullptr;
}

// ---- commands -------------------------------------------------------------------------

void dupeproject(project *x)
{
    Window *w = window_of(x);
    if (!w || !alive(w->view)) return;
    atom a;
    atom_setobj(&a, x);
    // The bar's client is a class of its own, made by name: without it the bar stays shut.
    auto *client = static_cast<object *>(object_new_typed(S("nobox"), S("projectsave"), 1, &a));
    if (!client) return;
    auto *view = reinterpret_cast<_patcherview *>(w->view);
    // With no frame there is nobody to take the client, so it is freed here. Otherwise it is
    // handed to the save bar.
    if (!view->frame) {
        object_free(client);
        return;
    }
    view->frame->showSaveByName(client);
}

long command_handler(project *x, symbol *name, long, atom *, atom *result)
{
    // The result is 1 for any command, including names that none of the branches below knows.
    if (result) atom_setlong(result, 1);
    if (name == S("savecoll")) {
        object_error(&x->ob, "Building an application from a project is not supported.");
    } else if (name == S("dupeproject")) {
        dupeproject(x);
    } else if (name == S("projectviewmode")) {
        x->viewmode = !x->viewmode;
        refresh_view(x);
    } else if (name == S("showitemdetails")) {
        // The pane is not built or destroyed by the toggle; project_resized hides or shows it and
        // gives the tree the freed height.
        x->detailsvisible = !x->detailsvisible;
        project_resized(x);
    }
    return 0;
}

// Besides answering whether a command is available, it sets the check state of the two toggles, so
// the menu shows the current mode. Duplicating is refused for a device.
long command_enabler(project *x, symbol *name)
{
    if (name == S("dupeproject")) return project_is_device(x) ? 0 : 1;
    if (name == S("projectviewmode")) jmenu_command_setstate(name, x->viewmode ? 1 : 0);
    if (name == S("showitemdetails")) jmenu_command_setstate(name, x->detailsvisible ? 1 : 0);
    return 1;
}

long updatecommand(project *x, symbol *command, long *handled)
{
    // Says that the query was answered, while the return value tells whether the command is
    // enabled.
    if (handled) *handled = 1;
    return object_commandenabled(x, command);
}

ruv_err set_viewmode(project *x, void *, long ac, atom *av)
{
    // Any value other than zero is stored as 1. The setter exists so that setting the attribute
    // also refreshes the tree.
    if (ac > 0 && av) x->viewmode = atom_getlong(av) ? 1 : 0;
    refresh_view(x);
    return RUV_ERR_NONE;
}

ruv_err set_sortmode(project *x, void *, long ac, atom *av)
{
    if (ac > 0 && av) x->sortmode = atom_getlong(av);
    refresh_view(x);
    return RUV_ERR_NONE;
}

}  // namespace

void project_refreshview(project *x)
{
    refresh_view(x);
}

// Null covers both a project without a window and one whose patcher is already gone.
object *project_getwindow(project *x)
{
    Window *w = window_of(x);
    return w && alive(w->patcher) ? w->patcher : nullptr;
}

void project_resized(project *x)
{
    Window *w = window_of(x);
    if (!w) return;
    rect r{};
    // Without a living view the rectangle stored last is used for the layout.
    if (alive(w->view) && object_attr_get_rect(w->view, S("rect"), &r) == RUV_ERR_NONE) {
        x->viewrect[0] = r.x;
        x->viewrect[1] = r.y;
        x->viewrect[2] = r.width;
        x->viewrect[3] = r.height;
    }
    const double width = x->viewrect[2], height = x->viewrect[3];
    // The tree starts below the search row and gives up 120 for the details. At height 400 with
    // the details shown it is 255 high and ends at 281, with the divider at 282 and the pane from
    // 283.
    set_rect(w->tree, 0, 26, width, height - 25 - (x->detailsvisible ? 120 : 0));
    double c = width / 2;
    // The search field takes half the width, at most 200, cut to a whole number. Width 500 puts it
    // at 300, 197 wide; width 301 puts it at 151, 147 wide.
    if (c > 200) c = 200;
    c = static_cast<double>(static_cast<long>(c));
    set_rect(w->search, width - c, 3, c - 3, 22);
    // The boxes stay in the patcher and are just hidden, so showing them again needs no
    // rebuilding.
    for (object *box : {w->divider, w->details})
        if (alive(box)) jbox_set_hidden(box, x->detailsvisible ? 0 : 1);
    if (x->detailsvisible) {
        set_rect(w->divider, 0, height - 118, width + 1, 1);
        set_rect(w->details, 0, height - 117, width + 1, 119);
    }
}

// The project detaches first, so the freed patcher does not notify a project that may itself be on
// its way out.
void project_window_free(project *x)
{
    if (object *patcher = release_window(x)) object_free(patcher);
}

// Ties the names the tree, inspector and menus use to the functions above. The "cant" entries are
// called with untyped arguments, so a function's parameters must match what its sender passes.
void project_messages_addmethods(ruvclass *c)
{
    const std::pair<const char *, method> cant[] = {
        {"updatecommand", M(updatecommand)},
        {"inspector_title", M(inspector_title)},
        {"inspector_customize", M(inspector_customize)},
        {"inspector_rect", M(inspector_rect)},
        {"notify", M(notify_method)},
        {"buildtohandle", M(buildtohandle)},
        {"getnumcategories", M(getnumcategories)},
        {"getcategoryreference", M(getcategoryreference)},
        {"getnumitemsforcategory", M(getnumitemsforcategory)},
        {"getitemsforcategory", M(getitemsforcategory)},
        {"getexplicititemsforcategory", M(getexplicititemsforcategory)},
        {"getimplicititemsforcategoryitem", M(getimplicititemsforcategoryitem)},
        {"getitemincategory", M(getitemincategory)},
        {"getcategoryheadername", M(getcategoryheadername)},
        {"getcategoryheadericon", M(getcategoryheadericon)},
        {"categoryitemclicked", M(nothing_method)},
        {"headeritemclicked", M(nothing_method)},
        {"categoryitemdoubleclicked", M(categoryitemdoubleclicked)},
        {"candropfiles", M(candropfiles)},
        {"dropfiles", M(dropfiles)},
        {"item_acceptsdrag", M(item_acceptsdrag)},
        {"item_dragdrop", M(item_dragdrop)},
        {"getitempathname", M(getitempathname)},
        {"getdragdescription", M(getdragdescription)},
        {"getcontextualmenu", M(getcontextualmenu)},
        {"contextualmenuresult", M(contextualmenuresult)},
        {"getheadercontextualmenu", M(getheadercontextualmenu)},
        {"headercontextualmenuresult", M(headercontextualmenuresult)},
        {"headeritemselected", M(headeritemselected)},
        {"categoryitemselected", M(categoryitemselected)},
        {"regenerate_cacheselection", M(regenerate_cacheselection)},
        {"regenerate_restoreselection", M(regenerate_restoreselection)},
    };
    for (const auto &[name, fn] : cant) class_addmethod(c, fn, name, atomtype_cant, 0);
    class_addmethod(c, M(vis_method), "vis", 0);
    class_addmethod(c, M(unvis_method), "unvis", 0);
    class_addmethod(c, M(linkaction), "linkaction", atomtype_sym, 0);
    // All four commands share one handler and one enabler, which tell them apart by name; a new
    // command needs its branch there as well as its name here.
    for (const char *command : {"savecoll", "dupeproject", "projectviewmode", "showitemdetails"})
        class_addcommand(c, M(command_handler), M(command_enabler), nullptr, command);
    class_addattr(c, attr_offset_new("hideprojectwindow", S("char"), 0, nullptr, nullptr,
                                     offsetof(project, hideprojectwindow)));
    // These two attributes have setters because the tree must be refreshed when they change, while
    // hideprojectwindow above is stored without further effect.
    class_addattr(
        c, attr_offset_new("sortmode", S("long"), 0, nullptr, M(set_sortmode), offsetof(project, sortmode)));
    class_addattr(
        c, attr_offset_new("viewmode", S("char"), 0, nullptr, M(set_viewmode), offsetof(project, viewmode)));
}
