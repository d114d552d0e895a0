// The "photogrid" box: files as a grid of square pictures in a scrolling view. A
// controller named by `controllername` owns the results; the box asks it for them one
// per pass of the low-priority queue, so that a large result set never holds up the
// interface, and passes the grid's clicks, drags and menus on to it. Without a
// controller, files are added by message or by dropping them on the box.
#include "browser/views/photogrid.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "kernel/objects/class_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/color.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jdrag.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace {

// Registers the box class and runs its fill. "refresh" asks the controller for a count and resets
// the fill's state, then photogrid2_qfn takes one result per pass, turns it into a file and places
// a cell, new or from the shared cache, until next reaches count and the box reports
// "results_refreshed". The grid component comes from "newpatcherview" and belongs to the view, so
// the box holds a borrowed pointer and much of the code returns early without it. The controller
// is bound once, at creation, and dropped when it is freed.
ruvclass *g_class = nullptr;

// The names every queue pass of a fill uses, made once.
struct FillNames {
    symbol *filename, *metadata, *path, *getnthresult;
};
FillNames g_names{};

symbol *S(const char *s)
{
    return gensym(s);
}

// Untyped calls take pointer-sized arguments, so a number is widened to that size first. A -1 then
// still reads as -1 on the other side.
void *as_arg(long n)
{
    return reinterpret_cast<void *>(static_cast<intptr_t>(n));
}

template <typename F>
method M(F f)
{
    return reinterpret_cast<method>(f);
}

// Null until a view has taken a grid, and again after that view has gone; callers test for it.
PhotoGrid2ContentComponent *content_of(t_photogrid *x)
{
    return x->component ? &x->component->content() : nullptr;
}

void forget_controller(t_photogrid *x)
{
    // A queued pass is cancelled before the controller is let go, so none is left waiting to ask
    // it for results.
    if (x->fill) qelem_unset(x->fill);
    if (x->controller) object_detach_byptr(x, x->controller);
    x->controller = nullptr;
}

void forget_view(t_photogrid *x)
{
    if (x->view) object_detach_byptr(x, x->view);
    x->view = nullptr;
}

// ---- filling --------------------------------------------------------------------------------

// A result's file: its folder ("metadata" "path"), its name ("filename") and the two
// joined; empty when the result lacks either.
struct ResultFile {
    symbol *folder = nullptr;
    symbol *filename = nullptr;
    std::string full;
};

// A folder "/pics" and a filename "a.png" give full as "/pics/a.png". The folder sits one level
// down, in the result's own "metadata" dictionary.
ResultFile result_file(dictionary *result)
{
    ResultFile f;
    object *metadata = nullptr;
    if (dictionary_getsym(result, g_names.filename, &f.filename) != RUV_ERR_NONE || !f.filename ||
        !*f.filename->name)
        return {};
    if (dictionary_getdictionary(result, g_names.metadata, &metadata) != RUV_ERR_NONE || !metadata) return {};
    if (dictionary_getsym(reinterpret_cast<dictionary *>(metadata), g_names.path, &f.folder) !=
            RUV_ERR_NONE ||
        !f.folder || !*f.folder->name)
        return {};
    char joined[MAX_PATH_CHARS];
    const int n = std::snprintf(joined, sizeof joined, "%s/%s", f.folder->name, f.filename->name);
    // snprintf returns the length it wanted to write. A joined name that did not fit leaves full
    // empty, and add_result then skips the result instead of looking for a cut-off path.
    if (n > 0 && static_cast<size_t>(n) < sizeof joined) f.full = joined;
    return f;
}

// The folder id and file name of the result's file. Resolving a full name looks up its
// folder in the path table by name and at the disk twice, which would cost a large
// result set more than making its cells, so each folder of a fill is resolved once and
// each file is only looked at; a folder in the place of a file (a bundle, say), and a
// name with folders of its own, are resolved whole.
bool resolve(t_photogrid *x, const ResultFile &f, short *path, char *name)
{
    // Zeroed so that st_mode still reads 0 when stat finds nothing, which the test after the next
    // one relies on.
    struct stat st {};
    if (std::strchr(f.filename->name, '/') || std::strlen(f.filename->name) >= MAX_FILENAME_CHARS ||
        (::stat(f.full.c_str(), &st) == 0 && S_ISDIR(st.st_mode)))
        return path_frompathname(f.full.c_str(), path, name) == 0 && *name;
    if (st.st_mode == 0) return false;  // not there
    // Keyed by symbol: equal names share one symbol, so comparing pointers is enough.
    auto known = x->folders->find(f.folder);
    if (known == x->folders->end()) {
        char none[MAX_FILENAME_CHARS];
        short id = 0;
        // A folder is right when the call succeeds and leaves no file name over. Otherwise 0 is
        // stored, so a bad folder is remembered as well and not looked up again for its other
        // files.
        if (path_frompathname(f.folder->name, &id, none) != 0 || *none) id = 0;
        known = x->folders->emplace(f.folder, id).first;
    }
    if (!known->second) return false;
    *path = known->second;
    // The length was tested at the top, so the name is copied whole.
    std::snprintf(name, MAX_FILENAME_CHARS, "%s", f.filename->name);
    return true;
}

void add_result(t_photogrid *x, PhotoGrid2ContentComponent &content, dictionary *result)
{
    const ResultFile f = result_file(result);
    short path = 0;
    char name[MAX_FILENAME_CHARS] = "";
    if (f.full.empty()) {
        // Posted once per fill, however many results are malformed; photogrid2_refresh resets the
        // flag.
        if (!x->malformed)
            object_error(&x->b.ob, "results without a file name or a metadata path are skipped");
        x->malformed = 1;
        return;
    }
    // A file that is not there is passed over without a message, and the fill goes on.
    if (!resolve(x, f, &path, name)) return;
    Photo2ComponentCache &cache = Photo2ComponentCache::instance();
    Photo2Component *cell = cache.find(f.full);
    // A cached cell without a parent is shown in no grid, so it can move into this one without its
    // picture being set up again. For a file listed twice, the first pass places the cached cell,
    // and the second finds it with a parent and takes the branch below.
    if (cell && !cell->getParentComponent()) {
        content.addExistingItem(cell);
    } else if (cell) {
        // Another grid (or this one, for a file listed twice) shows the cached cell:
        // this place gets a cell of its own.
        content.adopt(content.addItem(juce::String::fromUTF8(name), path));
    } else {
        // Goes to the cache and is not adopted by the content, so a later fill can find the cell
        // under its full name.
        cache.store(f.full, content.addItem(juce::String::fromUTF8(name), path));
    }
    x->component->layoutContent();
}

void photogrid2_qfn(t_photogrid *x)
{
    PhotoGrid2ContentComponent *content = content_of(x);
    if (!content || !x->controller) return;
    // The end takes a pass of its own. With a count of 3, passes one to three fetch results 0, 1
    // and 2, and the fourth reports the end; with a count of 0 the first pass does.
    if (x->next >= x->count) {
        x->component->layoutContent();
        object_notify(x, S("results_refreshed"), nullptr);
        return;
    }
    // Advanced before the controller is asked, so a result that comes back null, or is skipped, is
    // not asked for again.
    const atom_long index = x->next++;
    auto *result =
        static_cast<dictionary *>(object_method(x->controller, g_names.getnthresult, as_arg(index)));
    if (result) add_result(x, *content, result);
    // Queued again whether or not a cell was added, since this is what keeps the fill going.
    qelem_set(x->fill);
}

// Starts the fill over, also in the middle of another one: next goes back to 0, and a pass already
// queued simply carries on from there.
void photogrid2_refresh(t_photogrid *x)
{
    PhotoGrid2ContentComponent *content = content_of(x);
    if (!content || !x->controller) return;
    content->clear();
    x->component->setViewPosition(0, 0);
    // Preset, so a controller that does not answer counts as having no results.
    atom_long count = 0;
    object_method(x->controller, S("results_count"), &count);
    if (count < 0) {
        object_error(&x->b.ob, "the controller's count %lld is below 0: no results shown",
                     static_cast<long long>(count));
        count = 0;
    }
    x->count = count;
    x->next = 0;
    x->malformed = 0;
    // Folders may have appeared or moved since the last fill, so their ids are looked up anew.
    x->folders->clear();
    x->component->layoutContent();
    // Queued even for an empty result, so that "results_refreshed" is still sent.
    qelem_set(x->fill);
    // -1 is no result's index: the cells the old selection referred to have just been cleared.
    object_method(x->controller, S("results_itemselected"), as_arg(-1));
}

// ---- views ----------------------------------------------------------------------------------

ruv_err photogrid2_notify(t_photogrid *x, symbol *s, symbol *msg, void *sender, void *data)
{
    if (msg == S("free")) {
        // The pointer is dropped while the sender is still being freed; later mouse, text and menu
        // calls then find no controller and do nothing.
        if (sender && sender == x->controller) forget_controller(x);
        if (sender && sender == x->view) forget_view(x);
    } else if (msg == S("attr_modified") && sender == x && data && x->component) {
        auto *name = static_cast<symbol *>(object_method(data, S("getname")));
        if (name == S("bgcolor") || name == S("imagebgcolor")) x->component->content().repaint();
    }
    return jbox_notify(&x->b, s, msg, sender, data);
}

void photogrid2_patcherview_vis(t_photogrid *x, object *view)
{
    // One view is followed at a time. Telling of the same view twice must not attach to it twice,
    // and a different view replaces the one before.
    if (!view || view == x->view) return;
    forget_view(x);
    x->view = view;
    object_attach_byptr_register(x, view, S("nobox"));
}

void photogrid2_patcherview_invis(t_photogrid *x, object *view)
{
    // A null view stands for whichever one is followed; a view other than that one is ignored.
    if (!x->view || (view && view != x->view)) return;
    forget_view(x);
}

void photogrid2_newpatcherview(t_photogrid *x, object *view)
{
    if (!view) return;
    auto *grid = new PhotoGrid2Component(x, view);
    grid->setVisible(true);
    grid->content().setMultipleSelection(x->multiselect != 0);
    // When the view takes the grid it also takes over its deletion. When it refuses, the grid is
    // still ours and is deleted here, and x->component keeps its earlier value.
    if (!object_method(view, S("setcontainedcomponent"), x, static_cast<juce::Component *>(grid))) {
        delete grid;
        return;
    }
    x->component = grid;
}

// The view deletes the grid it was handed right after this: the box must not reach it
// again (a later "newpatcherview" brings a new one).
void photogrid2_freepatcherview(t_photogrid *x, object *view)
{
    // With two views in turn, the closing of the older one must not clear the grid of the newer,
    // hence the comparison; a null view clears whichever is held.
    if (x->component && (!view || x->component->getView() == view)) {
        x->component = nullptr;
    }
}

// ---- messages -------------------------------------------------------------------------------

void photogrid2_additem(t_photogrid *x, symbol *s)
{
    if (!s || !*s->name) return;
    // Copied because a symbol's text is shared, while locatefile_extended gets a writable buffer.
    // What stands in it afterwards is the name the cell is made with.
    char name[2048];
    std::snprintf(name, sizeof name, "%s", s->name);
    short path = 0;
    long type = 0;
    if (locatefile_extended(name, &path, &type, nullptr, 0) != 0) return;
    PhotoGrid2ContentComponent *content = content_of(x);
    if (!content) return;
    // The cell is adopted by the content and does not go into the shared cache.
    content->adopt(content->addItem(juce::String::fromUTF8(name), path));
    x->component->layoutContent();
}

long photogrid2_acceptsdrag(t_photogrid *x, jdrag *, object *)
{
    // With a controller the grid mirrors its results, and the next refresh would clear a dropped
    // file away.
    return x->controller ? 0 : 1;
}

void photogrid2_dragdrop(t_photogrid *x, jdrag *d)
{
    if (!d) return;
    photogrid2_additem(x, S(jdrag_getitemstring(d, 0, 0, 0)));
}

void photogrid2_mouse(t_photogrid *x, long index, long clicks, long down)
{
    // Acts on the press and ignores the release. The first press of a double-click sends
    // "results_itemselected" and the second "results_itemdblclick", so a controller sees both.
    if (!down || !x->controller) return;
    object_method(x->controller, S(clicks < 2 ? "results_itemselected" : "results_itemdblclick"),
                  as_arg(index));
}

void photogrid2_mousetrack(t_photogrid *x, long index)
{
    if (x->controller) object_method(x->controller, S("results_displayinfo"), as_arg(index));
}

void photogrid2_getdrag(t_photogrid *x, long index, object **out)
{
    // Cleared first, so without a controller, or without an answer from it, the caller sees that
    // there is nothing to drag.
    if (out) *out = nullptr;
    if (x->controller) object_method(x->controller, S("results_getdrag"), as_arg(index), out);
}

// The title and second line of a cell; a text the controller leaves out is empty.
void photogrid2_gettext(t_photogrid *x, long index, juce::String *title, juce::String *second)
{
    char *text = nullptr, *line = nullptr;
    char release = 0;
    if (x->controller)
        object_method(x->controller, S("results_getitem"), as_arg(index), as_arg(0), &text, nullptr, &line,
                      &release);
    if (title) *title = text ? juce::String::fromUTF8(text) : juce::String();
    if (second) *second = line ? juce::String::fromUTF8(line) : juce::String();
    // The flag covers both texts: when the controller sets it they are ours to free. That has to
    // wait until here, after the juce strings have made their own copies.
    if (release) {
        if (text) sysmem_freeptr(text);
        if (line) sysmem_freeptr(line);
    }
}

void photogrid2_refreshpreview(t_photogrid *x)
{
    if (PhotoGrid2ContentComponent *content = content_of(x)) content->invalidatePreview();
}

void photogrid2_contextmenu(t_photogrid *x, long index, long item)
{
    if (x->controller) object_method(x->controller, S("results_contextmenu"), as_arg(index), as_arg(item));
}

void photogrid2_getcontextmenu(t_photogrid *x, long index, long *count, symbol ***items)
{
    // Zeroed up front, so that without a controller the menu counts as empty; items is left as it
    // was.
    if (count) *count = 0;
    if (x->controller) object_method(x->controller, S("results_getcontextmenu"), as_arg(index), count, items);
}

// Has the controller take its click screen away while a drag is under way, so the screen does not
// lie between the pointer and the patcher. photogrid2_dragend puts it back, so the two have to
// come in pairs.
void photogrid2_dragstart(t_photogrid *x)
{
    if (x->controller) object_method(x->controller, S("enableclickscreen"), as_arg(0));
}

void photogrid2_dragend(t_photogrid *x)
{
    if (x->controller) object_method(x->controller, S("enableclickscreen"), as_arg(1));
}

// ---- the selection attribute ------------------------------------------------------------------

ruv_err selected_get(t_photogrid *x, object *, long *ac, atom **av)
{
    if (!ac || !av) return RUV_ERR_GENERIC;
    *ac = 0;
    PhotoGrid2ContentComponent *content = content_of(x);
    const int n = content ? content->getSelectedItems().size() : 0;
    // Having no grid or no selection is not an error: the count is 0 and no atoms are allocated.
    if (n <= 0) return RUV_ERR_NONE;
    char alloc = 0;
    if (ruv_err e = atom_alloc_array(n, ac, av, &alloc)) return e;
    // Bounded by the atoms actually granted as well as by the selection's size.
    for (long i = 0; i < n && i < *ac; ++i)
        atom_setlong(*av + i, content->getSelectedItem(static_cast<int>(i)));
    return RUV_ERR_NONE;
}

ruv_err selected_set(t_photogrid *x, object *, long ac, atom *av)
{
    PhotoGrid2ContentComponent *content = content_of(x);
    if (!content) return RUV_ERR_NONE;
    juce::SparseSet<int> items;
    for (long i = 0; av && i < ac; ++i) {
        const atom_long v = atom_getlong(av + i);
        // A range excludes its end, so item 4 is added as 4 to 5. INT32_MAX is refused because its
        // end would overflow an int. Duplicates merge in the set, and a call without atoms clears
        // the selection.
        if (v >= INT32_MIN && v < INT32_MAX) items.addRange({static_cast<int>(v), static_cast<int>(v) + 1});
    }
    content->setSelectedItems(items);
    return RUV_ERR_NONE;
}

// ---- life -----------------------------------------------------------------------------------

void *photogrid2_new(symbol *, long argc, atom *argv)
{
    dictionary *d = object_dictionaryarg(argc, argv);
    if (!d) return nullptr;
    auto *x = static_cast<t_photogrid *>(object_alloc(g_class));
    if (!x) return nullptr;
    if (jbox_new(&x->b, 67, argc, argv) != RUV_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    // The box is its own object, with no separate one inside it.
    x->b.inner_object = &x->b.ob;
    x->kind = S("");
    // The defaults are set before the dictionary is read, so that saved attribute values replace
    // them.
    x->itemsize = 80;
    x->centeringmode = 1;
    x->multiselect = 1;
    x->folders = new std::unordered_map<symbol *, short>();
    x->imagebgcolor.alpha = 0;
    attr_dictionary_process(x, d);
    // Looked up here and nowhere else: the controller has to be bound to the name before the box
    // is made, and changing controllername afterwards does not attach another.
    if (x->controllername && *x->controllername->name && x->controllername->thing) {
        x->controller = static_cast<object *>(x->controllername->thing);
        object_attach_byptr_register(x, x->controller, S("nobox"));
    }
    jbox_ready(&x->b);
    x->fill = qelem_new(x, M(photogrid2_qfn));
    return x;
}

void photogrid2_free(t_photogrid *x)
{
    forget_view(x);
    // Comes before the folder table is deleted, because it cancels a queued pass and a pass uses
    // that table. The grid is not touched, as it belongs to its view.
    forget_controller(x);
    delete x->folders;
    x->folders = nullptr;
    if (x->fill) qelem_free(x->fill);
    x->fill = nullptr;
    jbox_free(&x->b);
}

void add(ruvclass *c, object *attr)
{
    if (attr) class_addattr(c, attr);
}

// The attributes read and write the record directly at these offsets, so the type named with each
// attribute has to match its field: a char field declared as a long would overwrite its
// neighbours.
#define OFF(field) static_cast<long>(offsetof(t_photogrid, field))

void make_class()
{
    ruvclass *c = class_new("photogrid", M(photogrid2_new), M(photogrid2_free), sizeof(t_photogrid), nullptr,
                            atomtype_gimme, 0);
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 0);
    struct Entry {
        const char *message;
        method handler;
    };
    const Entry untyped[] = {
        {"notify", M(photogrid2_notify)},
        {"patcherview_vis", M(photogrid2_patcherview_vis)},
        {"patcherview_invis", M(photogrid2_patcherview_invis)},
        {"newpatcherview", M(photogrid2_newpatcherview)},
        {"freepatcherview", M(photogrid2_freepatcherview)},
        {"additem", M(photogrid2_additem)},
        {"acceptsdrag", M(photogrid2_acceptsdrag)},
        {"dragdrop", M(photogrid2_dragdrop)},
        {"mouse", M(photogrid2_mouse)},
        {"mousetrack", M(photogrid2_mousetrack)},
        {"getdrag", M(photogrid2_getdrag)},
        {"gettext", M(photogrid2_gettext)},
        {"refreshpreview", M(photogrid2_refreshpreview)},
        {"contextmenu", M(photogrid2_contextmenu)},
        {"getcontextmenu", M(photogrid2_getcontextmenu)},
        {"dragstart", M(photogrid2_dragstart)},
        {"dragend", M(photogrid2_dragend)},
    };
    // atomtype_cant marks handlers that are called from code with raw C arguments. Nothing checks
    // those, so a changed signature has to be changed at the callers too. "refresh" below takes no
    // arguments and is an ordinary message.
    for (const Entry &e : untyped) class_addmethod(c, e.handler, e.message, atomtype_cant, 0);
    class_addmethod(c, M(photogrid2_refresh), "refresh", 0);

    symbol *sym = S("symbol"), *chr = S("char"), *lng = S("long");
    class_attr_addattr_parse(c, "patching_rect", "default", S("float64"), 0, "0. 0. 200. 200.");
    add(c, attr_offset_new("controllername", sym, 0, nullptr, nullptr, OFF(controllername)));
    add(c, attr_offset_array_new("bgcolor", S("float64"), 4, 0, nullptr, M(jgraphics_attr_setrgba), 0,
                                 OFF(bgcolor)));
    add(c, attr_offset_array_new("imagebgcolor", S("float64"), 4, 0, nullptr, M(jgraphics_attr_setrgba), 0,
                                 OFF(imagebgcolor)));
    add(c, attr_offset_new("kind", sym, 0, nullptr, nullptr, OFF(kind)));
    add(c, attr_offset_new("itemsize", lng, 0, nullptr, nullptr, OFF(itemsize)));
    add(c, attr_offset_new("centeringmode", chr, 0, nullptr, nullptr, OFF(centeringmode)));
    add(c, attr_offset_new("scalingmode", chr, 0, nullptr, nullptr, OFF(scalingmode)));
    add(c, attr_offset_new("playpreview", chr, 0, nullptr, nullptr, OFF(playpreview)));
    add(c, attr_offset_new("imagesupplier", S("object"), 0, nullptr, nullptr, OFF(imagesupplier)));
    add(c, attr_offset_new("readpending", chr, 0, nullptr, nullptr, OFF(readpending)));
    add(c, attr_offset_new("multiselect", chr, 0, nullptr, nullptr, OFF(multiselect)));
    // Has its own getter and setter because the selection lives in the grid component and not in
    // the record.
    add(c, attr_offset_new("selected", lng, 0, M(selected_get), M(selected_set), OFF(selected)));
    class_register(S("box"), c);
    g_class = c;
    g_names = {S("filename"), S("metadata"), S("path"), S("getnthresult")};
    Photo2ComponentCache::instance();
}

}  // namespace

void photogrid2_initclass(void)
{
    DeferredMaker making(photogrid2_initclass);
    if (making.first()) make_class();
}
