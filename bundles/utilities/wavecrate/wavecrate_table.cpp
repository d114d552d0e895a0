// The table box wavecrate_data of the buffer collection's window: a data view whose
// rows are the collection's items, six columns of their names, files and sound
// properties, clues and a tooltip per cell, a double click that opens the buffer's own
// window, and drops of folders and sound files handed to the window.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

#include "editor/tableview/jdataview.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/jdrag.h"
#include "ruv/object.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"
#include "wavecrate.h"

namespace wavecrate {
namespace {

// Size in bytes of each of the two clue buffers. The allocation in table_new and the snprintf
// calls that fill the buffers all use it, so a longer clue is cut short instead of running over.
constexpr long kClueChars = 8192;
constexpr long kBoxFlags = 327;

// The jbox has to stay the first member: table_setwindow casts a plain object pointer to Table,
// and the box calls are handed the address of b.
struct Table {
    jbox b;
    // Owned by the table: build_view makes it and table_free frees it. It stays null if the data
    // view could not be made, which is why the view handlers test it.
    jdataview *dv;
    // Not owned. It is filled in by table_setwindow once the window has its boxes, and set back to
    // null when the window is freed first.
    object *window;
    // Scratch space for the latest clue. Column and cell clues share both buffers, so each request
    // overwrites the one before.
    char *cluetitle;
    char *cluetext;
    double rowheight;
};

// Set as the last step of table_initclass; table_new returns null for as long as it is unset.
ruvclass *s_table = nullptr;

// The cast drops the signature, so the compiler cannot check a handler's parameters against the
// arguments its message is sent with. They have to be kept in step by hand.
template <typename F>
method M(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

symbol *S(const char *s)
{
    return gensym(s);
}

// A row handed over by the data view is the Item pointer that the window added, not an index or a
// copy, so an item has to outlive its row.
Item *item_of(void *row)
{
    return static_cast<Item *>(row);
}

// Compares the text of the symbol; a null column matches no name.
bool is(symbol *column, const char *name)
{
    return column && std::strcmp(column->name, name) == 0;
}

// Writes what a cell shows. The text is emptied first, so a null row or an unknown column gives a
// blank cell. A duration of 1234.567 shows as 1234.57 and a rate of 44100.0 as 44100.
void table_getcelltext(Table *, symbol *column, void *row, char *text, long size)
{
    if (!text || size <= 0) return;
    *text = 0;
    Item *item = item_of(row);
    if (!item || !column) return;
    const auto room = size_t(size);
    if (is(column, "index"))
        std::snprintf(text, room, "%ld", item->index);
    else if (is(column, "channels"))
        std::snprintf(text, room, "%ld", item->channels);
    else if (is(column, "buffer~"))
        std::snprintf(text, room, "%s", item->buffername->name);
    else if (is(column, "filename"))
        std::snprintf(text, room, "%s", item->filename);
    else if (is(column, "duration"))
        std::snprintf(text, room, "%.2f", item->duration);
    else if (is(column, "samplerate"))
        std::snprintf(text, room, "%.0f", item->sr);
}

// Gives the numeric columns as numbers instead of text, so that 10 need not be compared with 9 as
// a string. The two text columns leave the count at zero, meaning no value.
void table_getcellvalue(Table *, symbol *column, void *row, long *argc, atom *argv)
{
    if (!argc || !argv) return;
    // On entry argc holds the room in argv, on return the number of atoms written. The room is
    // read before the count is zeroed, because the check below still needs it.
    const long room = *argc;
    *argc = 0;
    Item *item = item_of(row);
    if (!item || room < 1) return;
    if (is(column, "index"))
        atom_setlong(argv, item->index);
    else if (is(column, "channels"))
        atom_setlong(argv, item->channels);
    else if (is(column, "duration"))
        atom_setfloat(argv, item->duration);
    else if (is(column, "samplerate"))
        atom_setfloat(argv, item->sr);
    else
        return;
    *argc = 1;
}

struct Clue {
    const char *column;
    const char *title;
    const char *text;
};

// The first member of each entry has to match a name in kColumns; a column without an entry here
// gets an empty title and text.
const Clue kColumnClues[] = {
    {"index", "index", "Column Index"},
    {"buffer~", "Buffer Name", "Name of the buffer~ object"},
    {"filename", "File Name", "File Name of the last Loaded Sound File"},
    {"duration", "Duration", "Duration of the Buffer in milliseconds"},
    {"channels", "Channels", "Number of Channels of the buffer~ object"},
    {"samplerate", "Sample Rate (Hertz)", "Sample Rate of the buffer~ object"},
};

// Hands out the table's own buffers, unlike table_cellclue, so the caller must not free them and
// they hold good until the next clue is asked for.
void table_columnclue(Table *x, jcolumn *column, char **title, char **text, long *flag)
{
    if (flag) *flag = 0;
    symbol *name = column ? jcolumn_getname(column) : nullptr;
    *x->cluetitle = *x->cluetext = 0;
    for (const Clue &c : kColumnClues)
        if (is(name, c.column)) {
            std::snprintf(x->cluetitle, kClueChars, "%s", c.title);
            std::snprintf(x->cluetext, kClueChars, "%s", c.text);
        }
    if (title) *title = x->cluetitle;
    if (text) *text = x->cluetext;
}

// The cell's clue, in the two clue buffers.
void cell_clue(Table *x, symbol *column, Item *item)
{
    char *title = x->cluetitle, *text = x->cluetext;
    *title = *text = 0;
    // A cell without an item leaves both buffers as empty strings, which table_cellclue still
    // copies and hands on.
    if (!item) return;
    const auto room = size_t(kClueChars);
    if (is(column, "index")) {
        std::snprintf(title, room, "Index of the buffer~");
        std::snprintf(text, room, "%ld", item->index);
    } else if (is(column, "buffer~")) {
        std::snprintf(title, room, "Buffer Name");
        std::snprintf(text, room, "%s", item->buffername->name);
    } else if (is(column, "filename")) {
        std::snprintf(title, room, "File Name");
        std::snprintf(text, room, "%s",
                      *item->filename ? item->filename : "This buffer~ doesn't refer to a sound file");
    } else if (is(column, "duration")) {
        std::snprintf(title, room, "Duration");
        // One second at 44100 Hz reads "1000.00 (ms) / 44100 (samples)". The frame count is
        // narrowed to int to suit the format.
        std::snprintf(text, room, "%.2f (ms) / %d (samples)", item->duration, int(item->frames));
    } else if (is(column, "channels")) {
        std::snprintf(title, room, "Channels");
        if (item->channels == 1)
            std::snprintf(text, room, "1 Channel");
        else
            std::snprintf(text, room, "%d Channels", int(item->channels));
    } else if (is(column, "samplerate")) {
        std::snprintf(title, room, "Sample Rate (Hertz)");
        std::snprintf(text, room, "%.1f Hertz", item->sr);
    }
}

// The extra byte is for the terminator, so an empty text still yields a one-byte block. The result
// is null if the allocation fails; otherwise it belongs to the caller.
char *copy_of(const char *text)
{
    const size_t n = std::strlen(text) + 1;
    auto *out = static_cast<char *>(sysmem_newptr(long(n)));
    if (out) std::memcpy(out, text, n);
    return out;
}

// The data view takes the two texts and frees them: they are copies of the buffers.
// The two flags are the table view's single characters.
void table_cellclue(Table *x, symbol *column, void *row, char **title, char **text, char *bymessage,
                    char *usertext)
{
    // This has to come first, since the copies below are taken from the buffers it fills.
    cell_clue(x, column, item_of(row));
    if (title) *title = copy_of(x->cluetitle);
    if (text) *text = copy_of(x->cluetext);
    if (bymessage) *bymessage = 0;
    if (usertext) *usertext = 0;
}

// The tooltip depends on the row alone, so it is the same in all columns; without an item it is
// empty.
void table_getcelltooltip(Table *, symbol *, void *row, rect *, char *text, long size)
{
    if (!text || size <= 0) return;
    *text = 0;
    if (Item *item = item_of(row))
        std::snprintf(text, size_t(size), "Double Click to Open %s buffer~ Window", item->buffername->name);
}

void table_getcellmenu(Table *) {}

// The row is already an Item, which begins with its object header, so it can stand for the object
// as it is.
void *table_getrowobject(Table *, void *row)
{
    return row;
}

void table_doubleclick(Table *, symbol *, void *row)
{
    Item *item = item_of(row);
    // The item keeps a plain pointer to the box, so the box is checked for having been freed
    // before it is used.
    if (!item || !item->bufferbox || object_isnogood(item->bufferbox)) return;
    // The open message goes to the object inside the box, not to the box itself.
    if (object *o = jbox_get_object(item->bufferbox)) object_method(o, S("open"));
}

// Offers one action, "Open", which sends drag_open to the window. The drag is accepted even when
// there is no drag record to add the action to.
long table_acceptsdrag(Table *x, jdrag *drag, object *)
{
    if (drag) jdrag_add(drag, x->window, S("drag_open"), "Open", nullptr);
    return 1;
}

void table_dragdrop(Table *x, jdrag *drag, object *view, void *, long px, long py)
{
    jdrag_process_drop(drag, x->window, view, S("dropaction"), double(px), double(py));
}

// Ties the data view to a patcher view that has just appeared; table_freepatcherview undoes it
// with the same view.
void table_newpatcherview(Table *x, object *view)
{
    if (x->dv) jdataview_patchervis(x->dv, view, &x->b.ob);
}

void table_freepatcherview(Table *x, object *view)
{
    if (x->dv) jdataview_patcherinvis(x->dv, view);
}

long table_containersizechange(Table *x, double *width, double *height, long right, long bottom,
                               double newwidth, double newheight)
{
    return jdataview_containersizechange(&x->b.ob, width, height, right, bottom, newwidth, newheight);
}

// When an object the table is attached to goes away, the attachment is dropped, except for the
// table's own free message. Every message then goes on to jbox_notify, whose integer result is
// widened to fit the pointer return.
void *table_notify(Table *x, symbol *s, symbol *msg, void *sender, void *data)
{
    if (msg == S("free") && sender && sender != x) object_detach_byptr(x, sender);
    return reinterpret_cast<void *>(static_cast<intptr_t>(jbox_notify(&x->b, s, msg, sender, data)));
}

struct Column {
    const char *name;
    const char *label;
    long width, minwidth, maxwidth;
    bool numeric;
};

// Columns are added in this order. The names are the keys that the cell, value and clue functions
// compare with, so a renamed or new column has to be changed there too. A minimum width of 0 means
// that none is set.
const Column kColumns[] = {
    {"index", "#", 30, 20, 20, true},
    {"buffer~", "Buffer Name", 120, 0, 240, false},
    {"filename", "File Name", 250, 0, 768, false},
    {"duration", "Duration (ms)", 100, 0, 768, true},
    {"channels", "Ch.", 30, 15, 100, true},
    {"samplerate", "Sample Rate (Hz)", 110, 0, 768, true},
};

void build_view(Table *x)
{
    x->dv = jdataview_new();
    if (!x->dv) return;
    jdataview_setclient(x->dv, &x->b.ob);
    jdataview_setautosizeright(x->dv, 0);
    jdataview_setautosizebottom(x->dv, 0);
    // The height is cut to a whole number, 18.0 becoming 18. It is read here, so the box's
    // attributes have to be processed before build_view runs.
    jdataview_setheight(x->dv, long(x->rowheight));
    // The message names given here, and to the columns below, are looked up by name, so they have
    // to match those registered in table_initclass.
    jdataview_setcolumnheadercluemsg(x->dv, S("columnclue"));
    for (const Column &c : kColumns) {
        jcolumn *col = jdataview_addcolumn(x->dv, S(c.name), nullptr);
        if (!col) continue;
        jcolumn_setlabel(col, S(c.label));
        jcolumn_setwidth(col, c.width);
        if (c.minwidth) jcolumn_setminwidth(col, c.minwidth);
        jcolumn_setmaxwidth(col, c.maxwidth);
        jcolumn_setnumeric(col, c.numeric ? 1 : 0);
        if (std::strcmp(c.name, "index") == 0) jcolumn_setvisible(col, 1);
        jcolumn_setindentspacing(col, 15);
        jcolumn_sethideable(col, 1);
        jcolumn_setcellcluemsg(col, S("cellclue"));
        jcolumn_setcelltextcolormsg(col, S("textcolor"));
    }
    jdataview_setautosizerightcolumn(x->dv, 1);
}

// The order matters: defaults and buffers first, then the box, then the saved attributes, and last
// the data view that uses them. Without a dictionary or a registered class nothing is allocated.
void *table_new(symbol *, long argc, atom *argv)
{
    dictionary *d = object_dictionaryarg(argc, argv);
    if (!d || !s_table) return nullptr;
    auto *x = static_cast<Table *>(object_alloc(s_table));
    if (!x) return nullptr;
    // Set before the dictionary is processed, so that a rowheight given there wins over the
    // default.
    x->rowheight = 18;
    x->cluetitle = static_cast<char *>(sysmem_newptrclear(kClueChars));
    x->cluetext = static_cast<char *>(sysmem_newptrclear(kClueChars));
    const ruv_err err = jbox_new(&x->b, kBoxFlags, argc, argv);
    // The table is its own inner object, so what the window gets from jbox_get_object can be cast
    // to Table and asked for dv.
    x->b.inner_object = &x->b.ob;
    attr_dictionary_process(x, d);
    build_view(x);
    if (err == RUV_ERR_NONE) jbox_ready(&x->b);
    return x;
}

void table_free(Table *x)
{
    if (x->cluetitle) sysmem_freeptr(x->cluetitle);
    if (x->cluetext) sysmem_freeptr(x->cluetext);
    x->cluetitle = x->cluetext = nullptr;
    // The data view goes before the box, because the box was made its client in build_view.
    if (x->dv) object_free(x->dv);
    x->dv = nullptr;
    jbox_free(&x->b);
}

}  // namespace

// The cast is unchecked, so the caller has to pass the wavecrate_data object itself. A null or
// already freed table is ignored, and a null window clears the link.
void table_setwindow(object *table, object *window)
{
    if (table && !object_isnogood(table)) reinterpret_cast<Table *>(table)->window = window;
}

void table_initclass()
{
    ruvclass *c =
        class_new("wavecrate_data", M(table_new), M(table_free), sizeof(Table), nullptr, atomtype_gimme, 0);
    if (!c) return;
    // Has the constructor called with a dictionary, which table_new insists on.
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 0x100000);
    const std::pair<const char *, method> direct[] = {
        {"newpatcherview", M(table_newpatcherview)},
        {"freepatcherview", M(table_freepatcherview)},
        {"containersizechange", M(table_containersizechange)},
        {"notify", M(table_notify)},
        {"getcelltext", M(table_getcelltext)},
        {"getcellvalue", M(table_getcellvalue)},
        {"columnclue", M(table_columnclue)},
        {"cellclue", M(table_cellclue)},
        {"getcelltooltip", M(table_getcelltooltip)},
        {"getcellmenu", M(table_getcellmenu)},
        {"getrowobject", M(table_getrowobject)},
        {"doubleclick", M(table_doubleclick)},
        {"acceptsdrag", M(table_acceptsdrag)},
        {"dragdrop", M(table_dragdrop)},
    };
    // The cant type keeps these methods from being called with atoms in a message; their C
    // signatures take raw pointers.
    for (const auto &[name, fn] : direct) class_addmethod(c, fn, name, atomtype_cant, 0);
    // Read-only from outside. The window reaches the data view through this attribute, as Table is
    // private to its own file.
    object *dv = attr_offset_new("dv", S("object"), ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET, nullptr, nullptr,
                                 offsetof(Table, dv));
    // An attribute that the class did not take still belongs to this function, so it is freed
    // here.
    if (dv && class_addattr(c, dv) != RUV_ERR_NONE) object_free(dv);
    object *rh = attr_offset_new("rowheight", S("float64"), 0, nullptr, nullptr, offsetof(Table, rowheight));
    if (rh && class_addattr(c, rh) != RUV_ERR_NONE) object_free(rh);
    class_attr_addattr_parse(c, "rowheight", "default", S("float64"), 0, "18");
    // Registered among the boxes, which lets the window create the table by class name inside its
    // patcher.
    class_register(S("box"), c);
    s_table = c;
}

}  // namespace wavecrate
