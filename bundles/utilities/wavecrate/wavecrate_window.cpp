// The buffer collection's window wavecrate_win: a patcher of ordinary boxes holding the
// item table, a search field, a drop hint shown while the collection is empty, and a
// bottom panel with the count and memory labels. It follows the view's size, hands the
// search text and dropped files to the collection, and keeps the collection's window
// rectangle when it goes.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "editor/tableview/jdataview.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/defer.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jcolor.h"
#include "ruv/jdrag.h"
#include "ruv/jpatcher_api.h"
#include "ruv/linklist.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"
#include "wavecrate.h"

namespace wavecrate {

// Declared by hand because wavecrate.h does not carry it; it has to match the definition in
// wavecrate_table.cpp.
void table_setwindow(object *table, object *window);

namespace {

// The object header has to stay first, since W casts a plain object pointer to Window. The boxes
// belong to the patcher and go with it, so their pointers are tested with live before use.
struct Window {
    object ob;
    // Not owned, and used up to the end: window_free writes the last rectangle into it, so the
    // collection has to outlive its window.
    Crate *crate;
    object *patcher;
    // The patcher's first view, watched for changes of its rectangle. It becomes null once the
    // view or the patcher has gone.
    object *view;
    object *table;  // the table box
    object *drophint;
    object *search;
    object *panel;
    object *memory;
    object *countlabel;
};

ruvclass *s_window = nullptr;

template <typename F>
method M(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

symbol *S(const char *s)
{
    return gensym(s);
}

// The null test comes first, so that object_isnogood is asked only about a real pointer.
bool live(void *o)
{
    return o && !object_isnogood(o);
}

Window *W(object *o)
{
    return reinterpret_cast<Window *>(o);
}

void set_rect(object *box, double x, double y, double w, double h)
{
    if (!live(box)) return;
    rect r{x, y, w, h};
    jbox_set_patching_rect(box, &r);
}

// Where the boxes go in a view of width w and height h; the count label keeps its place.
void layout(Window *x, double w, double h)
{
    // In a view of 600 by 400 the table gets y 25 and height 348, ending at 373, where the 27 high
    // panel begins. The search field starts at x 416 and the memory label at y 377, four below the
    // panel's top edge.
    set_rect(x->drophint, 0, 0, w, h);
    set_rect(x->table, 0, 25, w, h - 52);
    set_rect(x->search, w - 184, 2, 180, 21);
    set_rect(x->panel, 0, h - 27, w, 27);
    set_rect(x->memory, 0, h - 23, w, 27);
}

// Attaching makes the object's notifications arrive in window_notify. Each attachment has to be
// dropped with detach before the window goes.
void attach(Window *x, object *o)
{
    if (!live(o)) return;
    object_attach_byptr_register(x, o, S("nobox"));
}

void detach(Window *x, object *o)
{
    if (live(o)) object_detach_byptr(x, o);
}

// Null when the table box has gone or has no data view, so callers test the result before they
// touch rows.
jdataview *view_of(Window *x)
{
    if (!live(x->table)) return nullptr;
    return static_cast<jdataview *>(object_attr_getobj(jbox_get_object(x->table), S("dv")));
}

// The text goes to the object inside the box. Callers pass no atoms to blank a label.
void send_set(object *box, long argc, atom *argv)
{
    if (live(box)) object_method_typed(jbox_get_object(box), S("set"), argc, argv, nullptr);
}

// Builds the patcher, its boxes and the view in that order. On an early return x->patcher is still
// null, which is how window_new learns of the failure.
void make_patcher(Window *x)
{
    // The four numbers are x, y, width and height, the same order in which keep_rect writes them
    // back, so a reopened window takes its former place.
    const double *r = x->crate->rect;
    char title[256];
    std::snprintf(title, sizeof title, "Wavecrate~: %s", x->crate->name->name);
    jrgba toolbar{0.8, 0.8, 0.8, 1};
    jcolor_getcolor(S("toolbar_background_active"), &toolbar, nullptr);
    dictionary *d = dictionary_new();
    if (!d) return;
    // The title is one atom whatever its blanks.
    char attrs[512];
    std::snprintf(attrs, sizeof attrs,
                  "@defrect %.6f %.6f %.6f %.6f @bgcolor %f %f %f 1. @presentation 0 @toolbarid \"\"", r[0],
                  r[1], r[2], r[3], toolbar.red, toolbar.green, toolbar.blue);
    long ac = 0;
    // A zero count and a null pointer ask atom_setparse to allocate the atoms, which is why they
    // are freed after use.
    atom *av = nullptr;
    atom_setparse(&ac, &av, attrs);
    attr_args_dictionary(d, short(ac), av);
    if (av) sysmem_freeptr(av);
    dictionary_appendsym(d, S("title"), S(title));
    atom a;
    atom_setobj(&a, d);
    x->patcher = static_cast<object *>(object_new_typed(S("nobox"), S("jpatcher"), 1, &a));
    // The dictionary is still this function's to free, whether or not the patcher was made.
    object_free(d);
    if (!x->patcher) return;
    object_attr_setlong(x->patcher, S("locked"), 1);
    object_attr_setlong(x->patcher, S("enablehscroll"), 0);
    object_attr_setlong(x->patcher, S("enablevscroll"), 0);
    long wc = 0;
    atom *wv = nullptr;
    // Keeps the window between 300 by 200 and 2048 by 2048, which also keeps the sizes computed in
    // layout positive.
    atom_setparse(&wc, &wv, "constrain 300 200 2048 2048");
    object_method_typed(x->patcher, S("window"), wc, wv, nullptr);
    if (wv) sysmem_freeptr(wv);
    // Lets window_notify hear when the patcher is closed, which is what ends the window object.
    attach(x, x->patcher);

    const double w = r[2], h = r[3];
    x->drophint =
        newobject_sprintf(x->patcher,
                          "@ruvclass textbutton @text \"Drop a Folder / Soundfile\" @fontname Lato "
                          "@fontsize 24 @fontface 1 @ignoreclick 1 @patching_rect %.6f %.6f %.6f %.6f "
                          "@textcolor 1.0 1.0 1.0 1.0",
                          0.0, 0.0, w, h);
    if (live(x->drophint)) {
        double c[4] = {0, 0, 0, 0};
        object *face = jbox_get_object(x->drophint);
        // The colour is written back only if all four parts were read. Alpha is scaled, not
        // replaced: 1.0 becomes 0.75 and 0.5 becomes 0.375.
        if (object_attr_getdouble_array(face, S("bgcolor"), 4, c) == 4) {
            c[3] *= 0.75;
            object_attr_setdouble_array(face, S("bgcolor"), 4, c);
        }
    }
    // The starting rectangles of the boxes repeat the sums in layout, so a change to one has to be
    // made in the other. The count label is placed here alone.
    x->memory = newobject_sprintf(x->patcher,
                                  "@ruvclass comment @patching_rect %f %f %f %f @textcolor 1.0 1.0 1.0 1.0 "
                                  "@fontname Lato @fontsize 12. @fontface 0",
                                  0.0, h - 23, w, 27.0);
    x->countlabel =
        newobject_sprintf(x->patcher,
                          "@ruvclass comment @patching_rect %f %f %f %f @textcolor 1.0 1.0 1.0 1.0  "
                          "@fontname Lato @fontsize 12. @fontface 0",
                          4.0, 2.0, w - 180, 27.0);
    x->panel = newobject_sprintf(x->patcher, "@ruvclass panel @patching_rect %f %f %f %f @rounded 0", 0.0,
                                 h - 27, w, 27.0);
    if (live(x->panel)) {
        double c[4] = {toolbar.red, toolbar.green, toolbar.blue, 1};
        object_attr_setdouble_array(jbox_get_object(x->panel), S("bgcolor"), 4, c);
    }
    // The table starts out ignoring clicks; window_dropvisibility turns them on once the
    // collection has items.
    x->table = newobject_sprintf(x->patcher,
                                 "@ruvclass wavecrate_data @patching_rect %.6f %.6f %.6f %.6f @fontname Lato "
                                 "@fontsize 12. @rowheight 18. @ignoreclick 1",
                                 0.0, 25.0, w, h - 52);
    x->search =
        newobject_sprintf(x->patcher,
                          "@ruvclass searchentry @patching_rect %f %f %f %f @has_history_popup 0 @deboss 1 "
                          "@indent 3 @emptytext Search...",
                          w - 184, 2.0, 180.0, 21.0);
    // The attachment is to the inner object, because that is the sender window_notify compares
    // with for searchtext.
    if (live(x->search)) attach(x, jbox_get_object(x->search));

    typedmess(x->patcher, S("vis"), 0, nullptr);
    // The view is asked for after the patcher has been made visible, and may still be null, hence
    // the test.
    x->view = jpatcher_get_firstview(x->patcher);
    if (live(x->view)) {
        object_attach_byptr(x, x->view);
        object_attr_setobj(x->view, S("owner"), x);
    }
    // Comes last, when the table exists; from here on drops on the table can reach this window.
    if (live(x->table)) table_setwindow(jbox_get_object(x->table), &x->ob);
}

// Rebuilds the rows from nothing in the order of the collection's list, leaving out items marked
// hidden. The row handle is the item pointer itself, as the table's cell functions expect.
void refill(Window *x)
{
    jdataview *dv = view_of(x);
    if (!dv) return;
    jdataview_clear(dv);
    const long n = linklist_getsize(x->crate->items);
    for (long i = 0; i < n; ++i) {
        auto *item = static_cast<Item *>(linklist_getindex(x->crate->items, i));
        void *row = item;
        if (!item->hidden) jdataview_addrows(dv, 1, &row);
    }
}

void redraw_rows(Window *x)
{
    jdataview *dv = view_of(x);
    if (!dv) return;
    const long n = linklist_getsize(x->crate->items);
    for (long i = 0; i < n; ++i) jdataview_redrawrow(dv, linklist_getindex(x->crate->items, i));
}

void window_updatedataview(Window *x)
{
    refill(x);
}

void window_cleardataview(Window *x)
{
    if (jdataview *dv = view_of(x)) jdataview_clear(dv);
}

void *window_getpatcherview(Window *x)
{
    return x->view;
}

// Gives the table's box, not its inner object or data view; it is null after the patcher has
// closed.
void window_getviewer(Window *x, object **out)
{
    if (out) *out = x->table;
}

// The flag is preset to 1, while the answer itself comes from object_commandenabled.
long window_updatecommand(Window *x, void *, symbol *name, long *enabled)
{
    if (enabled) *enabled = 1;
    return object_commandenabled(x, name);
}

// This message and animate are accepted and do nothing.
void window_progress(Window *, double, double) {}
void window_animate(Window *, long) {}

// Units are decimal. Kilobytes are rounded by adding a half: 1600 gives 2.1 and so "2 KB", and
// 999999 gives "1000 KB". Above that, 2500000 reads "2.5 MB".
std::string memory_text(long n)
{
    char text[512];
    if (n <= 999)
        std::snprintf(text, sizeof text, "Memory Usage: %d Bytes", int(n));
    else if (n <= 999999)
        std::snprintf(text, sizeof text, "Memory Usage: %d KB", int(double(n) * 0.001 + 0.5));
    else if (n <= 999999999)
        std::snprintf(text, sizeof text, "Memory Usage: %.1f MB", double(n) * 1e-6);
    else
        std::snprintf(text, sizeof text, "Memory Usage: %.2f GB", double(n) * 1e-9);
    return text;
}

void window_size(Window *x, long n)
{
    // A negative size stands for no figure and blanks the label; zero is shown as "0 Bytes".
    if (n < 0) {
        send_set(x->memory, 0, nullptr);
        return;
    }
    long ac = 0;
    atom *av = nullptr;
    // The text is split at its blanks into several atoms, which are allocated here and freed once
    // the label has been set.
    atom_setparse(&ac, &av, memory_text(n).c_str());
    send_set(x->memory, ac, av);
    if (av) sysmem_freeptr(av);
}

// Expects exactly two numbers, the visible count and then the total; anything else is ignored.
// With 3 and 10 the label reads "3 of 10 items", with 10 and 10 "10 Items", and a total of 0
// blanks it.
void window_update_items(Window *x, symbol *, long argc, atom *argv)
{
    if (argc != 2 || !live(x->table)) return;
    const long visible = long(atom_getlong(argv)), total = long(atom_getlong(argv + 1));
    if (total == 0) {
        send_set(x->countlabel, 0, nullptr);
        return;
    }
    char text[128];
    if (visible == total)
        std::snprintf(text, sizeof text, "%d Items", int(total));
    else
        std::snprintf(text, sizeof text, "%d of %d items", int(visible), int(total));
    atom a;
    atom_setsym(&a, S(text));
    send_set(x->countlabel, 1, &a);
}

// Takes the first dropped item only. A folder goes to the collection as readfolder and a file as
// append; a name that cannot be located is dropped without a message.
void window_drag_open(Window *x, jdrag *drag, void *, object *, void *)
{
    if (!drag || !x->crate) return;
    const char *dropped = jdrag_getitemstring(drag, 0, 0, 0);
    if (!dropped || !*dropped) return;
    char name[2048];
    // The lookup works on a copy, as it may alter the name it is given; the collection gets the
    // string as it was dropped.
    std::snprintf(name, sizeof name, "%s", dropped);
    short path = 0;
    long type = 0;
    if (locatefile_extended(name, &path, &type, nullptr, 0) != 0) return;
    atom a;
    atom_setsym(&a, S(dropped));
    const bool folder = type == RUV_FOURCC('f', 'o', 'l', 'd');
    object_method_typed(x->crate, S(folder ? "readfolder" : "append"), 1, &a, nullptr);
}

// Has to run while the view is still alive. A rectangle without width or height is passed over, so
// the collection keeps the last usable one.
void keep_rect(Window *x)
{
    rect r{};
    if (live(x->view) && object_attr_get_rect(x->view, S("rect"), &r) == RUV_ERR_NONE && r.width > 0 &&
        r.height > 0) {
        x->crate->rect[0] = r.x, x->crate->rect[1] = r.y;
        x->crate->rect[2] = r.width, x->crate->rect[3] = r.height;
    }
}

void *window_notify(Window *x, symbol *, symbol *msg, void *sender, void *data)
{
    if (msg == S("free")) {
        // The patcher is going by itself, as when the user closes it. All pointers into it are
        // cleared before object_free, so window_free finds no patcher to free a second time.
        if (sender && sender == x->patcher) {
            keep_rect(x);
            detach(x, x->patcher);
            x->patcher = nullptr;
            x->view = nullptr;
            x->table = x->search = x->drophint = x->panel = x->memory = x->countlabel = nullptr;
            // This ends x, so nothing after it on this path may touch the window.
            object_free(x);
        } else if (sender && x->search && sender == jbox_get_object(x->search)) {
            object_detach_byptr(x, sender);
            x->search = nullptr;
        } else if (sender && sender == x->view) {
            keep_rect(x);
            object_detach_byptr(x, sender);
            x->view = nullptr;
        }
        return nullptr;
    }
    // The data of this message is the changed attribute, so its name has to be asked for; only a
    // new rect moves the boxes.
    if (msg == S("attr_modified") && sender && sender == x->view && data) {
        auto *name = static_cast<symbol *>(object_method(data, S("getname")));
        if (name == S("rect")) {
            rect r{};
            if (object_attr_get_rect(x->view, S("rect"), &r) == RUV_ERR_NONE) layout(x, r.width, r.height);
        }
        return nullptr;
    }
    if (msg == S("searchtext") && x->search && sender == jbox_get_object(x->search)) {
        atom a;
        atom_setsym(&a, data ? static_cast<symbol *>(data) : S(""));
        // The collection gets the text before the refill, because refill reads the hidden marks as
        // they stand at that moment.
        object_method_typed(x->crate, S("searchtext"), 1, &a, nullptr);
        refill(x);
        redraw_rows(x);
    }
    return nullptr;
}

// Runs both when the collection drops the window and when window_notify frees it after the patcher
// closed; in the second case the pointers are null and most steps fall away.
void window_free(Window *x)
{
    keep_rect(x);
    if (live(x->search)) detach(x, jbox_get_object(x->search));
    // The table may outlive this object for a moment, so its link back is cleared before the
    // patcher is freed.
    if (live(x->table)) table_setwindow(jbox_get_object(x->table), nullptr);
    detach(x, x->view);
    x->view = nullptr;
    if (x->patcher) {
        object *p = x->patcher;
        // Detached before it is freed; otherwise the patcher's free message would reach
        // window_notify, which would free this window again from within its own release.
        detach(x, p);
        x->patcher = nullptr;
        object_free(p);
    }
}

}  // namespace

// Returns null if the class is not registered, the allocation fails or no patcher could be made; a
// half-built window is freed here. The caller holds the result.
object *window_new(Crate *crate)
{
    if (!s_window) return nullptr;
    auto *x = static_cast<Window *>(object_alloc(s_window));
    if (!x) return nullptr;
    x->crate = crate;
    make_patcher(x);
    if (!x->patcher) {
        object_free(x);
        return nullptr;
    }
    return &x->ob;
}

// Adds the row without looking at the hidden mark, so it is up to the caller to leave out an item
// that the search excludes.
void window_addrow(object *window, Item *item)
{
    void *row = item;
    if (jdataview *dv = view_of(W(window))) jdataview_addrows(dv, 1, &row);
}

// The row is named by its item pointer, so this has to be the same Item that was added, not a
// copy.
void window_deleterow(object *window, Item *item)
{
    void *row = item;
    if (jdataview *dv = view_of(W(window))) jdataview_deleterows(dv, 1, &row);
}

void window_redraw(object *window)
{
    redraw_rows(W(window));
}

// An empty collection shows the hint and makes the table and search field ignore clicks; a filled
// one does the reverse. The attributes are set on the boxes, not on their inner objects. Nothing
// changes once the hint box has gone.
void window_dropvisibility(object *window, bool empty)
{
    Window *x = W(window);
    if (!live(x->drophint)) return;
    if (live(x->table)) object_attr_setchar(x->table, S("ignoreclick"), empty ? 1 : 0);
    if (live(x->search)) object_attr_setchar(x->search, S("ignoreclick"), empty ? 1 : 0);
    object_attr_setchar(x->drophint, S("hidden"), empty ? 0 : 1);
}

void window_initclass()
{
    // The class has no constructor: window_new allocates the object and fills it in itself, since
    // it needs the collection's pointer.
    ruvclass *c = class_new("wavecrate_win", nullptr, M(window_free), sizeof(Window), nullptr, 0);
    if (!c) return;
    const std::pair<const char *, method> direct[] = {
        {"notify", M(window_notify)},
        {"getviewer", M(window_getviewer)},
        {"getpatcherview", M(window_getpatcherview)},
        {"updatecommand", M(window_updatecommand)},
        {"drag_open", M(window_drag_open)},
        {"size", M(window_size)},
    };
    for (const auto &[name, fn] : direct) class_addmethod(c, fn, name, atomtype_cant, 0);
    class_addmethod(c, M(window_updatedataview), "updatedataview", 0);
    class_addmethod(c, M(window_cleardataview), "cleardataview", 0);
    class_addmethod(c, M(window_progress), "progress", atomtype_float, atomtype_float, 0);
    class_addmethod(c, M(window_animate), "animate", atomtype_long, 0);
    class_addmethod(c, M(window_update_items), "update_items", atomtype_gimme, 0);
    class_register(S("nobox"), c);
    // Set last, so window_new refuses to build a window until the class is complete.
    s_window = c;
}

}  // namespace wavecrate
