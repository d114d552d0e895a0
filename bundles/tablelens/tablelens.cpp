// The box class tablelens: a table of the elements of an indexed object (its target),
// one row per element, whose columns show a row number, the element's class or one of
// its attributes. The box answers its table view's cell requests itself and tells a
// controller object of selections and double clicks; column widths may persist in a
// preference file named after the box's header-hint class.
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "editor/tableview/jdataview.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/color.h"
#include "ruv/common_symbols.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/jcolor.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/prefs.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

// Shows an indexed object as a table: the box owns a table view, names itself the view's client
// and answers each cell request by asking the target for the element at that row. Creation reads
// the attributes first and builds columns and rows from them, and refresh later rebuilds the rows
// alone. Row ids count from 1 inside the table, while the target and the controller are given
// indexes from 0. The target is watched and forgotten when it is freed, and the controller is
// checked before each message. Saved column widths are loaded at creation, applied when a view
// opens and stored when one closes.
#define TABLELENS_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Both the length of the per-column arrays and the size given to their attributes, so the two
// can't drift apart.
constexpr long kMaxColumns = 128;
constexpr long kBoxFlags = 71;
constexpr size_t kMaxClassName = 255;

// The column arrays run in parallel: entry i of each describes column i, and columnattr_count
// decides how many columns there are. The other arrays may be shorter, and the code that reads
// them then falls back to a default. The box comes first, so a pointer to this struct is also a
// pointer to its box.
struct t_tablelens {
    jbox b;
    jrgba brgba, frgba, frgba2, specialrowcolor;
    jdataview *dv;
    // Not owned, but attached to, so its end is reported to tablelens_notify.
    object *target;
    // Not owned and not attached to; controller_live tests it before each use.
    object *controller;
    symbol *targetmode;
    symbol *columnattr[kMaxColumns];
    long columnattr_count;
    symbol *columnlabel[kMaxColumns];
    long columnlabel_count;
    symbol *columntype[kMaxColumns];
    long columntype_count;
    long columnwidth[kMaxColumns];
    long columnwidth_count;
    long columntextflags[kMaxColumns];
    long columntextflags_count;
    long columnsort;
    long sortdir;
    // The rows put in by the last add_rows, not the target's size at this moment. The inverse
    // index columns count from it.
    long rowcount;
    // A row id, so counted from 1; 0 marks no row.
    long specialrow;
    symbol *headerclueclass;
    // Owned here: replaced by save_widths and freed with the box. Null while no widths are known.
    dictionary *widths;
    char autosize;
    char autosizerightcolumn;
    char savecolwidths;
};

// The target arrives through atom_getlong and the controller attribute is declared as a long, so a
// pointer has to fit in one.
static_assert(sizeof(long) == sizeof(void *), "object pointers are held in integer attributes");

ruvclass *s_class = nullptr;

// Any function pointer becomes a method by way of a plain one. The compiler no longer checks the
// arguments after this, so a handler's signature must match what its caller passes.
template <typename F>
method M(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

symbol *S(const char *s)
{
    return gensym(s);
}

// The names a cell request compares with, made once: cells are asked for on every paint.
struct Names {
    symbol *getindex = gensym("getindex"), *getsize = gensym("getsize"), *index = gensym("_index"),
           *index_one = gensym("_index_one"), *index_inverse = gensym("_index_inverse"),
           *index_one_inverse = gensym("_index_one_inverse"), *cls = gensym("_class");
};

// Built on the first call instead of at load time, so that no symbol is made before the library is
// ready.
const Names &names()
{
    static const Names n;
    return n;
}

// A row id is a number carried in a pointer, not an address: it must never be dereferenced. Ids
// start at 1, so no row has a null id.
long row_of(void *rowid)
{
    return static_cast<long>(reinterpret_cast<intptr_t>(rowid));
}

// Also used to pass a plain number as a method argument, as for the index given to the target.
void *rowid_of(long row)
{
    return reinterpret_cast<void *>(static_cast<intptr_t>(row));
}

// ---- the target ------------------------------------------------------------------------

bool target_live(const t_tablelens *x)
{
    // The pointer alone is not enough: the object behind it may have been freed.
    return x->target && !object_isnogood(x->target);
}

// The element that row id `row` shows, or null.
object *row_object(t_tablelens *x, long row)
{
    if (!target_live(x)) return nullptr;
    // The target counts from 0, so row id 1 asks for element 0.
    return static_cast<object *>(object_method(x->target, names().getindex, rowid_of(row - 1)));
}

long target_size(t_tablelens *x)
{
    if (!target_live(x)) return 0;
    // The count comes back in the method's pointer-sized result. A negative one is taken as an
    // empty table.
    const long n = reinterpret_cast<long>(object_method(x->target, names().getsize));
    return n > 0 ? n : 0;
}

// Attached to the target, so that a target that is freed is forgotten.
void forget_target(t_tablelens *x)
{
    // Detaches only while the target is still a good object, but clears the pointer either way.
    if (x->target && !object_isnogood(x->target)) object_detach_byptr(x, x->target);
    x->target = nullptr;
}

// Swaps the object that is watched. Setting the same one again changes nothing, and null or a dead
// object leaves the box without a target, without an error. No rows are touched here; build_view
// and refresh add them.
ruv_err tablelens_target_set(t_tablelens *x, void *, long argc, atom *argv)
{
    auto *next =
        argc > 0 && argv ? reinterpret_cast<object *>(static_cast<intptr_t>(atom_getlong(argv))) : nullptr;
    if (next == x->target) return RUV_ERR_NONE;
    forget_target(x);
    if (next && !object_isnogood(next)) {
        x->target = next;
        object_attach_byptr_register(x, next, S("nobox"));
    }
    return RUV_ERR_NONE;
}

// ---- preference file of the widths --------------------------------------------------------

// "<headerclueclass>.ruvpref", or false when the name could leave the preferences
// folder or is too long to be a class name.
bool widths_file(const t_tablelens *x, char *out, size_t size)
{
    if (!x->savecolwidths || !x->headerclueclass) return false;
    const char *name = x->headerclueclass->name;
    const size_t n = std::strlen(name);
    if (n == 0 || n > kMaxClassName || std::strchr(name, '/') || std::strstr(name, "..")) return false;
    // snprintf returns the length the whole name would need, so a result that reaches size means
    // it was cut short, and a cut name is refused instead of naming another file. For the class
    // "synth" the file is "synth.ruvpref".
    return std::snprintf(out, size, "%s.ruvpref", name) < static_cast<int>(size);
}

// Overwrites widths without freeing it, so it may run only while that is null, as at the end of
// tablelens_new.
void read_widths(t_tablelens *x)
{
    char file[MAX_FILENAME_CHARS];
    if (!widths_file(x, file, sizeof file)) return;
    dictionary *d = nullptr;
    if (preferences_readdictionary(file, &d) == 0 && d) x->widths = d;
}

// The old dictionary goes before the view is asked for a new one. If the view gives none, widths
// stays null and the file is left as it is. Otherwise the dictionary is written and kept, so the
// next view opens with the same widths.
void save_widths(t_tablelens *x)
{
    char file[MAX_FILENAME_CHARS];
    if (!widths_file(x, file, sizeof file) || !x->dv) return;
    if (x->widths) object_free(x->widths);
    x->widths = nullptr;
    dictionary *d = nullptr;
    jdataview_savecolumnwidths(x->dv, &d);
    if (!d) return;
    preferences_writedictionary(d, file);
    x->widths = d;
}

// ---- rows --------------------------------------------------------------------------------

void add_rows(t_tablelens *x)
{
    const long n = target_size(x);
    if (n > 0) {
        // In one go: the table view tells its components once.
        std::vector<void *> ids(static_cast<size_t>(n));
        // Three elements give the ids 1, 2 and 3.
        for (long r = 1; r <= n; ++r) ids[static_cast<size_t>(r - 1)] = rowid_of(r);
        jdataview_addrows(x->dv, n, ids.data());
    }
    // Set for an empty table too, so that a count from an earlier filling does not linger.
    x->rowcount = n;
}

// Empties the table and fills it from the target's present size; the columns stay. If a special
// row is set, it is then scrolled into view, with the first column naming the cell.
void tablelens_refresh(t_tablelens *x)
{
    if (!x->dv) return;
    jdataview_clear(x->dv);
    add_rows(x);
    if (x->rowcount && x->specialrow && x->columnattr_count > 0)
        jdataview_forcecellvisible(x->dv, x->columnattr[0], rowid_of(x->specialrow));
}

// Takes a row id, counted from 1. Only the number changes here: the colour follows when the row is
// next painted and the scrolling at the next refresh.
void tablelens_setspecialrow(t_tablelens *x, long row)
{
    x->specialrow = row;
}

// ---- cells ---------------------------------------------------------------------------------

// The four row-number columns: true and their number for the row.
bool index_column(const t_tablelens *x, symbol *column, long row, long *value)
{
    // With five rows, row id 2 gives 1 for _index, 2 for _index_one, 3 for _index_inverse and 4
    // for _index_one_inverse. The target is not asked, so these columns can be answered without
    // one.
    const Names &n = names();
    if (column == n.index)
        *value = row - 1;
    else if (column == n.index_one)
        *value = row;
    else if (column == n.index_inverse)
        *value = x->rowcount - row;
    else if (column == n.index_one_inverse)
        *value = x->rowcount - row + 1;
    else
        return false;
    return true;
}

// Bit 0 is set in whatever flags the column has, so 6 becomes 7. A column with no flags of its own
// gets 1, and if a name occurs twice the first entry counts.
long text_flags(const t_tablelens *x, symbol *column)
{
    for (long i = 0; i < x->columnattr_count; ++i)
        if (x->columnattr[i] == column) return i < x->columntextflags_count ? (x->columntextflags[i] | 1) : 1;
    return 1;
}

// Writes a cell's text into the view's buffer, emptied first so that an early return leaves a
// blank cell. The row-number columns are tried before the element is fetched, then the class name,
// and any other column is read as an attribute of the element.
void tablelens_getcelltext(t_tablelens *x, symbol *column, void *rowid, char *text, long size)
{
    if (!text || size <= 0) return;
    *text = 0;
    if (!column) return;
    const long row = row_of(rowid);
    long n = 0;
    if (index_column(x, column, row, &n)) {
        std::snprintf(text, static_cast<size_t>(size), "%ld", n);
        return;
    }
    object *o = row_object(x, row);
    if (!o) return;
    if (column == names().cls) {
        std::snprintf(text, static_cast<size_t>(size), "%s", object_classname(o)->name);
        return;
    }
    long ac = 0;
    atom *av = nullptr;
    // Given no buffer, the call allocates one for the value. It belongs to this method and is
    // freed below, also when the call fails after allocating.
    if (object_attr_getvalueof(o, column, &ac, &av) == RUV_ERR_NONE && ac > 0 && av) {
        long textsize = size;
        atom_gettext(ac, av, &textsize, &text, text_flags(x, column));
    }
    if (av) sysmem_freeptr(av);
}

// On entry argc tells how many atoms fit in argv, on return how many were written; 0 means no
// value. The order of cases is that of tablelens_getcelltext, but numbers and class names stay
// typed here. An attribute of four atoms in a buffer for one yields its first atom.
void tablelens_getcellvalue(t_tablelens *x, symbol *column, void *rowid, long *argc, atom *argv)
{
    if (!argc || !argv || !column) return;
    const long room = *argc;
    *argc = 0;
    if (room < 1) return;
    const long row = row_of(rowid);
    long n = 0;
    if (index_column(x, column, row, &n)) {
        *argc = 1;
        atom_setlong(argv, n);
        return;
    }
    object *o = row_object(x, row);
    if (!o) return;
    if (column == names().cls) {
        *argc = 1;
        atom_setsym(argv, object_classname(o));
        return;
    }
    // The table view's buffer holds `room` atoms: the value is read whole and cut to fit.
    long ac = 0;
    atom *av = nullptr;
    if (object_attr_getvalueof(o, column, &ac, &av) == RUV_ERR_NONE && ac > 0 && av) {
        const long n = ac < room ? ac : room;
        for (long i = 0; i < n; ++i) argv[i] = av[i];
        *argc = n;
    }
    if (av) sysmem_freeptr(av);
}

// The special row's colour wins over the alternating pair. With specialrow at 0 it matches no row,
// as ids start at 1.
void tablelens_getrowcolor(t_tablelens *x, void *rowid, long parity, jrgba *c)
{
    if (!c) return;
    if (row_of(rowid) == x->specialrow && x->rowcount != 0)
        *c = x->specialrowcolor;
    else
        *c = parity ? x->brgba : x->frgba;
}

// Tells the view which class and attribute a column header's hint is about. Each result is
// optional, and a missing name becomes the empty symbol, never null.
void tablelens_columnclue(t_tablelens *x, jcolumn *column, void *, symbol **classname, symbol **attrname,
                          long *flag)
{
    if (classname) *classname = x->headerclueclass ? x->headerclueclass : S("");
    if (attrname) *attrname = column ? jcolumn_getname(column) : S("");
    if (flag) *flag = 1;
}

// ---- the controller -------------------------------------------------------------------------

bool controller_live(const t_tablelens *x)
{
    return x->controller && !object_isnogood(x->controller);
}

// Passes the row as an index from 0, so row id 1 arrives as 0, which looks like a null pointer. A
// receiver must read this argument as a number.
void tablelens_selected(t_tablelens *x, symbol *column, void *rowid)
{
    if (controller_live(x))
        object_method(x->controller, S("tablelens_selected"), x, column, rowid_of(row_of(rowid) - 1));
}

void tablelens_unselected(t_tablelens *x)
{
    if (controller_live(x)) object_method(x->controller, S("tablelens_unselected"));
}

void tablelens_doubleclick(t_tablelens *x, symbol *column, void *rowid)
{
    if (controller_live(x))
        object_method(x->controller, S("tablelens_doubleclick"), x, column, rowid_of(row_of(rowid) - 1));
}

// ---- views ------------------------------------------------------------------------------------

void tablelens_newpatcherview(t_tablelens *x, object *view)
{
    if (!x->dv) return;
    jdataview_patchervis(x->dv, view, &x->b.ob);
    // The widths are applied after the view is opened, so that they replace those the columns were
    // built with.
    if (x->widths) jdataview_restorecolumnwidths(x->dv, x->widths);
}

void tablelens_freepatcherview(t_tablelens *x, object *view)
{
    // The widths are read off the table view before it is taken out of the patcher view.
    save_widths(x);
    if (x->dv) jdataview_patcherinvis(x->dv, view);
}

long tablelens_containersizechange(t_tablelens *x, double *width, double *height, long right, long bottom,
                                   double newwidth, double newheight)
{
    return jdataview_containersizechange(&x->b.ob, width, height, right, bottom, newwidth, newheight);
}

long tablelens_getrowheight(t_tablelens *x)
{
    return x->dv ? jdataview_getheight(x->dv) : 0;
}

// When the target is freed its pointer is dropped at once, so later cell requests find no target
// and give blank attribute cells. Whatever else arrives goes on to the box's own handler.
void *tablelens_notify(t_tablelens *x, symbol *s, symbol *msg, void *sender, void *data)
{
    if (sender && sender == x->target && msg == S("free")) {
        x->target = nullptr;
        return nullptr;
    }
    return reinterpret_cast<void *>(static_cast<intptr_t>(jbox_notify(&x->b, s, msg, sender, data)));
}

// ---- the table view ---------------------------------------------------------------------------

void add_column(t_tablelens *x, long i)
{
    // An empty name, or a column the view won't add, is passed over and the remaining columns are
    // still made.
    symbol *name = x->columnattr[i];
    jcolumn *c = name ? jdataview_addcolumn(x->dv, name, nullptr) : nullptr;
    if (!c) return;
    // Without a label of its own the column shows its attribute name.
    jcolumn_setlabel(c, i < x->columnlabel_count && x->columnlabel[i] ? x->columnlabel[i] : name);
    symbol *type = i < x->columntype_count && x->columntype[i] ? x->columntype[i] : S("text");
    if (type == S("number")) {
        jcolumn_setnumeric(c, 1);
    } else if (type == S("checkbox")) {
        jcolumn_setnumeric(c, 1);
        jcolumn_setcheckbox(c, S("check4"));
    }
    // The view takes 1 or 2 for the direction: a sortdir of 0 gives 1, any other value 2.
    if (i == x->columnsort) jcolumn_setinitiallysorted(c, x->sortdir ? 2 : 1);
    if (i < x->columnwidth_count) {
        const long w = x->columnwidth[i];
        const bool last = i == x->columnattr_count - 1;
        jcolumn_setwidth(c, w);
        // A width of 80 may be dragged between 30 and 180. A width of 20 lies below the usual
        // lower limit, so it becomes the limit itself. The last column may grow to 2000 when it is
        // to fill the space on the right.
        jcolumn_setmaxwidth(c, x->autosizerightcolumn && last ? 2000 : w + 100);
        jcolumn_setminwidth(c, w < 30 ? w : 30);
    }
}

void build_view(t_tablelens *x)
{
    x->dv = jdataview_new();
    if (!x->dv) return;
    // Makes the box the one the view asks for cell text, values and row colours.
    jdataview_setclient(x->dv, &x->b.ob);
    jdataview_setrowcolor1(x->dv, &x->brgba);
    jdataview_setrowcolor2(x->dv, &x->frgba);
    jdataview_setselectcolor(x->dv, &x->frgba2);
    jdataview_setautosizeright(x->dv, x->autosize);
    // Registered only for a non-empty class name, since tablelens_columnclue has nothing to point
    // to without one.
    if (x->headerclueclass && *x->headerclueclass->name)
        jdataview_setcolumnheadercluemsg(x->dv, S("columnclue"));
    for (long i = 0; i < x->columnattr_count; ++i) add_column(x, i);
    if (x->autosizerightcolumn) {
        jdataview_setautosizerightcolumn(x->dv, 1);
        jdataview_setscrollvisible(x->dv, 1, 1);
    }
    // Rows come last, once the columns they are shown in exist.
    if (x->target) add_rows(x);
}

// Stores the colour as usual, then hands it to the view as well, which otherwise would not learn
// of the change. The starting colour is passed by build_view.
ruv_err tablelens_frgba2_set(t_tablelens *x, void *attr, long argc, atom *argv)
{
    const ruv_err e = jgraphics_attr_setrgba(x, attr, argc, argv);
    if (x->dv) jdataview_setselectcolor(x->dv, &x->frgba2);
    return e;
}

// ---- life -------------------------------------------------------------------------------------

void *tablelens_new(symbol *, long argc, atom *argv)
{
    dictionary *d = object_dictionaryarg(argc, argv);
    if (!d || !s_class) return nullptr;
    auto *x = static_cast<t_tablelens *>(object_alloc(s_class));
    if (!x) return nullptr;
    // Defaults come before attr_dictionary_process, which overwrites those the dictionary holds.
    x->columnattr_count = x->columnlabel_count = x->columntype_count = 0;
    x->columnwidth_count = x->columntextflags_count = 0;
    x->controller = x->target = nullptr;
    x->rowcount = x->specialrow = 0;
    x->savecolwidths = 0;
    x->headerclueclass = S("");
    x->targetmode = S("list");
    x->widths = nullptr;
    const ruv_err err = jbox_new(&x->b, kBoxFlags, argc, argv);
    x->b.inner_object = &x->b.ob;
    attr_dictionary_process(x, d);
    // The columns are built from the attribute arrays, so the dictionary must have been read by
    // now.
    build_view(x);
    const std::pair<const char *, const char *> links[] = {{"inspector_background", "brgba"},
                                                           {"refbar_stripe2", "frgba"},
                                                           {"inspector_selectedrow", "frgba2"},
                                                           {"patchline_badge_break", "specialrowcolor"}};
    // Ties each colour attribute to a named colour of the application's theme.
    for (const auto &[colour, attribute] : links) jcolor_linkcolor(&x->b.ob, S(colour), S(attribute));
    if (err == RUV_ERR_NONE) jbox_ready(&x->b);
    // Needs savecolwidths and headerclueclass, which decide whether there is a file and what it is
    // called. The widths wait in the box until a patcher view opens.
    read_widths(x);
    return x;
}

void tablelens_free(t_tablelens *x)
{
    // Detaching comes first, so the target no longer reports to a box that is being taken apart.
    forget_target(x);
    if (x->widths) object_free(x->widths);
    x->widths = nullptr;
    jbox_free(&x->b);
    // Freed after the box, because the box's view handlers work through this pointer.
    if (x->dv) object_free(x->dv);
    x->dv = nullptr;
}

// ---- the class --------------------------------------------------------------------------------

struct AttrRow {
    const char *name;
    const char *type;
    long size;  // 0: one value
    long offset;
    // Where the current length of an array attribute is stored; 0 for a single value, which has
    // none.
    long countoffset;
    const char *def;
};

#define FIELD(f) static_cast<long>(offsetof(t_tablelens, f))
// The attributes that need no setter of their own. The colours, target and dv are added separately
// in ext_main.
const AttrRow kAttrs[] = {
    {"autosize", "char", 0, FIELD(autosize), 0, "0"},
    {"autosizerightcolumn", "char", 0, FIELD(autosizerightcolumn), 0, "0"},
    {"savecolwidths", "char", 0, FIELD(savecolwidths), 0, "0"},
    {"headerclueclass", "symbol", 0, FIELD(headerclueclass), 0, nullptr},
    {"controller", "long", 0, FIELD(controller), 0, nullptr},
    {"targetmode", "symbol", 0, FIELD(targetmode), 0, "list"},
    {"columnattr", "symbol", kMaxColumns, FIELD(columnattr), FIELD(columnattr_count), nullptr},
    {"columnlabel", "symbol", kMaxColumns, FIELD(columnlabel), FIELD(columnlabel_count), nullptr},
    {"columntype", "symbol", kMaxColumns, FIELD(columntype), FIELD(columntype_count), nullptr},
    {"columnwidth", "long", kMaxColumns, FIELD(columnwidth), FIELD(columnwidth_count), nullptr},
    {"columntextflags", "long", kMaxColumns, FIELD(columntextflags), FIELD(columntextflags_count), nullptr},
    {"columnsort", "long", 0, FIELD(columnsort), 0, "0"},
    {"sortdir", "long", 0, FIELD(sortdir), 0, "0"},
};

// The class takes over the attribute only when class_addattr succeeds; otherwise it is freed here.
// The default is set afterwards because it is attached by name to an attribute the class already
// has.
void add_attr(ruvclass *c, const AttrRow &a)
{
    object *attr = a.size > 0 ? attr_offset_array_new(a.name, S(a.type), a.size, 0, nullptr, nullptr,
                                                      a.countoffset, a.offset)
                              : attr_offset_new(a.name, S(a.type), 0, nullptr, nullptr, a.offset);
    if (!attr || class_addattr(c, attr) != RUV_ERR_NONE) {
        if (attr) object_free(attr);
        return;
    }
    if (a.def) class_attr_addattr_parse(c, a.name, "default", S(a.type), 0, a.def);
}

// A colour is four float64 values in a row, matching jrgba. The setter is a parameter because
// frgba2 has to reach the table view too.
void add_colour(ruvclass *c, const char *name, long offset, method set)
{
    object *attr = attr_offset_array_new(name, S("float64"), 4, 0, nullptr, set, 0, offset);
    if (!attr || class_addattr(c, attr) != RUV_ERR_NONE) {
        if (attr) object_free(attr);
        return;
    }
    class_attr_addattr_parse(c, name, "style", S("symbol"), 0, "rgba");
    class_attr_addattr_parse(c, name, "paint", S("long"), 0, "1");
}
#undef FIELD

}  // namespace

TABLELENS_EXPORT void ext_main(void *)
{
    common_symbols_init();
    ruvclass *c = class_new("tablelens", M(tablelens_new), M(tablelens_free), sizeof(t_tablelens), nullptr,
                            atomtype_gimme, 0);
    if (!c) return;
    // Makes boxes get their creation arguments as a dictionary, which tablelens_new requires:
    // without one it returns null.
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 0x2000);
    const std::pair<const char *, method> direct[] = {
        {"newpatcherview", M(tablelens_newpatcherview)},
        {"freepatcherview", M(tablelens_freepatcherview)},
        {"containersizechange", M(tablelens_containersizechange)},
        {"getcelltext", M(tablelens_getcelltext)},
        {"getcellvalue", M(tablelens_getcellvalue)},
        {"selected", M(tablelens_selected)},
        {"unselected", M(tablelens_unselected)},
        {"doubleclick", M(tablelens_doubleclick)},
        {"refresh", M(tablelens_refresh)},
        {"getrowcolor", M(tablelens_getrowcolor)},
        {"setspecialrow", M(tablelens_setspecialrow)},
        {"columnclue", M(tablelens_columnclue)},
        {"getrowheight", M(tablelens_getrowheight)},
        {"notify", M(tablelens_notify)},
    };
    // These are called from code with raw C arguments, not as typed messages, so nothing checks
    // that a name and its function's signature agree.
    for (const auto &[name, fn] : direct) class_addmethod(c, fn, name, atomtype_cant, 0);
    class_addmethod(c, M(method_true), "undocumented", 0);
    method rgba = M(jgraphics_attr_setrgba);
    add_colour(c, "brgba", offsetof(t_tablelens, brgba), rgba);
    add_colour(c, "frgba", offsetof(t_tablelens, frgba), rgba);
    add_colour(c, "frgba2", offsetof(t_tablelens, frgba2), M(tablelens_frgba2_set));
    add_colour(c, "specialrowcolor", offsetof(t_tablelens, specialrowcolor), rgba);
    for (const AttrRow &a : kAttrs) add_attr(c, a);
    // Kept out of kAttrs because it needs its own setter, which moves the attachment from the old
    // target to the new one.
    object *target = attr_offset_new("target", S("long"), 0, nullptr, M(tablelens_target_set),
                                     offsetof(t_tablelens, target));
    if (target && class_addattr(c, target) != RUV_ERR_NONE) object_free(target);
    // The table view, read-only and out of the inspector: for whoever drives the table.
    object *dv =
        attr_offset_new("dv", S("object"), ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET | ATTR_FLAG_NODICTIONARY,
                        nullptr, nullptr, offsetof(t_tablelens, dv));
    if (dv && class_addattr(c, dv) != RUV_ERR_NONE) object_free(dv);
    class_attr_addattr_parse(c, "dv", "invisible", S("long"), 0, "1");
    class_register(S("box"), c);
    // Set last, when the class is complete; tablelens_new makes no box while it is null.
    s_class = c;
}
