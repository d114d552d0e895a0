// The "jdatatreetest" box: it shows the folder tree of the default path in a data
// tree and posts a console line for each callback the tree makes. A folder's items
// are made when it is first opened, and a folder that is one of its own ancestors
// (through a symbolic link) is shown but never filled, so that a link cycle ends.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "kernel/objects/class_internal.h"
#include "objects/internals_util.h"
#include "objects/ui/faces.h"
#include "objects/ui/uiboxes.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/jdatatree.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

using ruv::internals::as_method;

// What each item carries.
struct Record {
    char isfolder;
    short path;  // a folder's own path id; a file's folder
    symbol *name;
};
static_assert(sizeof(Record) == 16);

// The jbox must stay the first member, since the same pointer is used as the object, the box and
// this struct. The sets and the map are pointers because object_alloc is given just a class of a
// certain size and cannot run C++ constructors; jdatatreetest_new makes them by hand.
struct t_jdatatreetest {
    jbox b;
    t_jdatatree *tree;
    // Owned by the object until an item carries it; from then on it is deleted when that item is
    // freed, and this is just a second pointer to it.
    Record *root;  // the root item's record while there is one
    void *outlet;
    jpatcher *patcher;
    std::unordered_set<t_jdatatreeitem *> *items;   // attached to
    std::unordered_set<t_jdatatreeitem *> *filled;  // folders whose items were made
    std::unordered_map<t_jdatatreeitem *, bool> *openable;
};

ruvclass *g_class = nullptr;
// Called for each notification that is not about one of our own items.
method g_box_notify = nullptr;  // the box base's notify

symbol *S(const char *s)
{
    return gensym(s);
}

t_jdatatreetest *owner_of(t_jdatatree *tree)
{
    return tree ? reinterpret_cast<t_jdatatreetest *>(tree->owner) : nullptr;
}

Record *record_of(t_jdatatreeitem *item)
{
    return static_cast<Record *>(item->data);
}

// Resolves symbolic links, so that a link and its target give the same string. If realpath fails
// the unresolved name is used, and an id that has no path name gives an empty string.
std::string real_folder(short path)
{
    char full[MAX_PATH_CHARS];
    if (path_topathname(path, "", full) != 0) return {};
    char resolved[PATH_MAX];
    return realpath(full, resolved) ? std::string(resolved) : std::string(full);
}

// A folder met again on the way down from the root.
bool on_the_way_down(t_jdatatreeitem *item)
{
    const Record *r = record_of(item);
    if (!r || !r->isfolder) return false;
    const std::string self = real_folder(r->path);
    // Starts at the parent, so a folder does not match itself. If /a/b/loop links to /a, the item
    // loop resolves to /a, meets the ancestor /a two steps up and gives true.
    for (t_jdatatreeitem *up = jdatatreeitem_getparent(item); up; up = jdatatreeitem_getparent(up))
        if (const Record *u = record_of(up); u && u->isfolder && real_folder(u->path) == self) return true;
    return false;
}

// Leaves out names that begin with a dot, "." and ".." among them. Filling a folder and testing it
// for contents both use this, so a folder that holds nothing but dot names is reported as having
// no subitems.
bool shown_name(const char *name)
{
    return name[0] != '.';
}

bool folder_holds_names(short path)
{
    // A folder that cannot be opened counts as empty. The loop below stops at the first name that
    // would be shown, so a large folder need not be read to its end.
    void *folder = path_openfolder(path);
    if (!folder) return false;
    char name[MAX_FILENAME_CHARS];
    long type = 0;
    bool any = false;
    while (!any && path_foldernextfile(folder, &type, name, 0)) any = shown_name(name);
    path_closefolder(folder);
    return any;
}

// Takes over the record in either outcome: the item carries it, or it is deleted here when no item
// can be made. A caller must not touch the record after a null result.
t_jdatatreeitem *make_item(t_jdatatreetest *x, symbol *name, Record *record)
{
    t_jdatatreeitem *item = jdatatreeitem_new(name, record);
    if (!item) {
        delete record;
        return nullptr;
    }
    // Attaching brings the item's "free" message to jdatatreetest_notify, which deletes the
    // record. It acts just on senders found in items, so both steps are needed.
    object_attach_byptr_register(x, item, S("nobox"));
    x->items->insert(item);
    return item;
}

// Makes the items of one folder, one level deep; deeper levels wait until cb_openclose reports
// their folder as opened. Files, folders already filled and folders that close a link cycle are
// left alone.
void fill(t_jdatatreetest *x, t_jdatatreeitem *parent)
{
    const Record *r = record_of(parent);
    if (!r || !r->isfolder || x->filled->count(parent) || on_the_way_down(parent)) return;
    // Marked before the folder is read, so one that cannot be opened is not tried again each time
    // the user opens its item.
    x->filled->insert(parent);
    void *folder = path_openfolder(r->path);
    if (!folder) return;
    char name[MAX_FILENAME_CHARS];
    long type = 0;
    while (path_foldernextfile(folder, &type, name, 0)) {
        if (!shown_name(name)) continue;
        // Every entry starts as a file that lies in the parent's folder. It becomes a folder with
        // a path id of its own only if that id can be found; otherwise it stays a plain entry that
        // is never filled.
        auto *record = new Record{0, r->path, S(name)};
        if (type == FILETYPE_FOLDER) {
            short sub = 0;
            if (path_getpath(r->path, name, &sub) == 0 && sub) {
                record->isfolder = 1;
                record->path = sub;
            }
        }
        if (t_jdatatreeitem *item = make_item(x, record->name, record))
            jdatatreeitem_addsubitem(parent, item);
    }
    path_closefolder(folder);
}

// ---- callbacks -------------------------------------------------------------------------

void cb_openclose(t_jdatatree *tree, t_jdatatreeitem *item, unsigned char open)
{
    post("jdatatreetest: openclose callback for %s (%d)", item->name->name, (int)open);
    // Closing keeps the items, and opening again finds the folder in filled, so the disk is read
    // once per item.
    if (t_jdatatreetest *x = owner_of(tree); x && open) fill(x, item);
}

void cb_click(t_jdatatree *, t_jdatatreeitem *item, int px, int py)
{
    post("jdatatreetest: click callback for %s (%d %d)", item->name->name, px, py);
}

void cb_doubleclick(t_jdatatree *, t_jdatatreeitem *item, int px, int py)
{
    post("jdatatreetest: dblclick callback for %s (%d %d)", item->name->name, px, py);
}

void cb_select(t_jdatatree *, t_jdatatreeitem *item, unsigned char selected)
{
    post("jdatatreetest: select callback for %s (%d)", item->name->name, (int)selected);
}

void cb_subitems(t_jdatatree *tree, t_jdatatreeitem *item, unsigned char *has)
{
    post("jdatatreetest: subitem callback for %s", item->name->name);
    t_jdatatreetest *x = owner_of(tree);
    const Record *r = record_of(item);
    if (!x || !r || !r->isfolder) {
        *has = 0;
        return;
    }
    // The answer is worked out once and kept for the item's life, because it reads the disk and
    // resolves every ancestor's path. A folder that gains its first file later therefore still
    // gives the earlier answer.
    auto known = x->openable->find(item);
    if (known == x->openable->end())
        known = x->openable->emplace(item, !on_the_way_down(item) && folder_holds_names(r->path)).first;
    *has = known->second ? 1 : 0;
}

void cb_textcolor(t_jdatatree *, t_jdatatreeitem *item, jrgba *colour)
{
    // gensym returns one symbol per string, so comparing pointers compares names. Just the
    // components set here change; the others keep the values the tree passed in.
    if (item->name == S("child1")) colour->red = 1;
    if (item->name == S("child2")) {
        colour->blue = 1;
        colour->alpha = 0.5;
    }
}

void cb_textstyle(t_jdatatree *, t_jdatatreeitem *item, DATATREEITEM_STYLE *style, DATATREEITEM_ALIGN *align)
{
    if (item->name == S("root")) {
        *style = DATATREEITEM_STYLE_BOLD;
        *align = DATATREEITEM_ALIGN_CENTER;
    } else if (item->name == S("child3")) {
        *style = static_cast<DATATREEITEM_STYLE>(DATATREEITEM_STYLE_ITALIC | DATATREEITEM_STYLE_UNDERLINED);
        *align = DATATREEITEM_ALIGN_RIGHT;
    }
}

// ---- messages --------------------------------------------------------------------------

Record *root_record()
{
    const short path = path_getdefault();
    // Starts as an empty string, so that S(full) reads terminated text even if the lookup fails
    // without writing.
    char full[MAX_PATH_CHARS] = "";
    path_topathname(path, "", full);
    return new Record{1, path, S(full)};
}

// Whether an item carries the root record.
bool root_shown(t_jdatatreetest *x)
{
    return x->items && std::any_of(x->items->begin(), x->items->end(),
                                   [x](t_jdatatreeitem *item) { return item->data == x->root; });
}

void jdatatreetest_newpatcherview(t_jdatatreetest *x, object *view)
{
    jdatatree_patchervis(x->tree, view);
    // Without a component there is nothing to show, so no record or item is made and the root
    // record stays ready for a later view.
    if (!x->tree->component) return;
    // Each view's root item has a record of its own: a second view (a magnifier's, say)
    // must not share the record that the first view's root frees.
    if (!x->root || root_shown(x)) x->root = root_record();
    t_jdatatreeitem *root = make_item(x, x->root->name, x->root);
    if (!root) {
        // make_item has already deleted the record, so the pointer must go too; the next view then
        // makes a new record.
        x->root = nullptr;
        return;
    }
    // The root is filled before the tree gets it, so its first level is there without waiting for
    // an open callback.
    fill(x, root);
    jdatatree_setrootitem(x->tree, root);
}

void jdatatreetest_freepatcherview(t_jdatatreetest *x, object *)
{
    t_jdatatree *tree = x->tree;
    // Lets go of the tree's root but leaves this object attached to the items, so that their
    // "free" messages still arrive and their records are deleted.
    if (tree->root) object_detach_byptr(tree, tree->root);
    tree->root = nullptr;
    tree->component = nullptr;
}

void jdatatreetest_showroot(t_jdatatreetest *x, long n)
{
    jdatatree_setrootvisible(x->tree, n);
}

void jdatatreetest_paint(t_jdatatreetest *, object *) {}

ruv_err jdatatreetest_notify(t_jdatatreetest *x, symbol *s, symbol *msg, void *sender, void *data)
{
    auto *item = static_cast<t_jdatatreeitem *>(sender);
    // erase both asks whether the sender is one of our items and forgets it. The sender may be any
    // kind of object, so nothing is read through the cast pointer until this has succeeded; other
    // messages go on to the box base.
    if (msg == S("free") && item && x->items->erase(item)) {
        object_detach_byptr(x, item);
        Record *r = record_of(item);
        // With a second view open, x->root may be the newer view's record, so it is cleared only
        // when it is the one being deleted. Left in place, it would be deleted again in
        // jdatatreetest_free.
        if (r == x->root) x->root = nullptr;
        delete r;
        item->data = nullptr;
        // A later item may be given the same address. An entry left behind would make that new
        // folder look already filled, or give it the old folder's answer about subitems.
        x->filled->erase(item);
        x->openable->erase(item);
        post("jdatatreetest: free called for %s", item->name->name);
        return RUV_ERR_NONE;
    }
    if (g_box_notify)
        return reinterpret_cast<ruv_err (*)(t_jdatatreetest *, symbol *, symbol *, void *, void *)>(
            g_box_notify)(x, s, msg, sender, data);
    return RUV_ERR_NONE;
}

void *jdatatreetest_new(symbol *, long argc, atom *argv)
{
    dictionary *d = object_dictionaryarg(argc, argv);
    if (!d) return nullptr;
    auto *x = static_cast<t_jdatatreetest *>(object_alloc(g_class));
    if (!x) return nullptr;
    x->tree = nullptr;
    x->items = new std::unordered_set<t_jdatatreeitem *>();
    x->filled = new std::unordered_set<t_jdatatreeitem *>();
    x->openable = new std::unordered_map<t_jdatatreeitem *, bool>();
    x->root = nullptr;
    x->patcher = nullptr;
    if (jbox_new(&x->b, 327, argc, argv) != RUV_ERR_NONE) {
        delete x->items;
        delete x->filled;
        delete x->openable;
        x->items = nullptr;
        object_free(x);
        return nullptr;
    }
    x->b.inner_object = &x->b.ob;
    x->outlet = outlet_new(x, nullptr);
    x->tree = jdatatree_new();
    if (x->tree) {
        // The callbacks receive only the tree; owner_of uses this pointer to get back to the box.
        x->tree->owner = &x->b.ob;
        x->tree->openclose = cb_openclose;
        x->tree->click = cb_click;
        x->tree->doubleclick = cb_doubleclick;
        x->tree->select = cb_select;
        x->tree->gettextstyle = cb_textstyle;
        x->tree->gettextcolor = cb_textcolor;
        x->tree->subitems = cb_subitems;
    }
    // Made ahead of any view. The first view uses this record because no item carries it yet, so
    // the tree shows the default path as it was when the box was created.
    x->root = root_record();
    x->patcher = static_cast<jpatcher *>(static_cast<void *>(S("#P")->thing));
    if (x->patcher) jpatcher_addboxlistener(x->patcher, &x->b.ob);
    attr_dictionary_process(x, d);
    jbox_ready(&x->b);
    return x;
}

void jdatatreetest_free(t_jdatatreetest *x)
{
    // The patcher may be gone before its boxes, so it is checked before the listener added in
    // jdatatreetest_new is taken off.
    if (x->patcher && !object_isnogood(x->patcher)) jpatcher_removeboxlistener(x->patcher, &x->b.ob);
    // Records of items still shown stay with them; a root record of no item goes.
    if (x->root && !root_shown(x)) delete x->root;
    x->root = nullptr;
    // Detached before the tree is freed, so that no item's "free" message reaches an object that
    // is being taken apart.
    if (x->items)
        for (t_jdatatreeitem *item : *x->items)
            if (!object_isnogood(item)) object_detach_byptr(x, item);
    jbox_free(&x->b);
    if (x->tree) object_free(x->tree);
    x->tree = nullptr;
    delete x->items;
    delete x->filled;
    delete x->openable;
    x->items = nullptr;
}

void make_class()
{
    ruvclass *c = class_new("jdatatreetest", as_method(jdatatreetest_new), as_method(jdatatreetest_free),
                            sizeof(t_jdatatreetest), nullptr, atomtype_gimme, 0);
    // Goes with object_dictionaryarg in jdatatreetest_new, which gives up when its arguments hold
    // no dictionary.
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 8192);
    // Must come after jbox_initclass, which supplies the base's method, and before our own
    // "notify" is added. Looked up later, it could find jdatatreetest_notify, which would then
    // call itself without end.
    g_box_notify = class_method(c, S("notify"));
    class_addmethod(c, as_method(jdatatreetest_notify), "notify", atomtype_cant, 0);
    class_addmethod(c, as_method(jdatatreetest_showroot), "showroot", atomtype_long, 0);
    class_addmethod(c, as_method(jdatatreetest_paint), "paint", atomtype_cant, 0);
    class_addmethod(c, as_method(jdatatreetest_newpatcherview), "newpatcherview", atomtype_cant, 0);
    class_addmethod(c, as_method(jdatatreetest_freepatcherview), "freepatcherview", atomtype_cant, 0);
    class_attr_addattr_parse(c, "patching_rect", "default", gensym("float64"), 0, "0. 0. 200. 200.");
    class_register(gensym("box"), c);
    g_class = c;
}

}  // namespace

void jdatatreetest_initclass(void)
{
    DeferredMaker making(jdatatreetest_initclass);
    if (making.first()) make_class();
}

namespace {

// The editor's small boxes name this one with the others, through the boxes' faces.
[[maybe_unused]] const bool g_maker_installed =
    (ui_faces().jdatatreetest_initclass = jdatatreetest_initclass, true);

}  // namespace
