// Two boxes that drive a table view from a patcher. "jdatatest" shows five columns
// that each behave differently (text, a sorted number, a painted cell, a checkbox
// and a column whose rows each hold another kind of component) in two sections;
// "fcb" is a small grid of numbers edited through the table.
#include "editor/tableview/jdatatest.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "editor/tableview/jdataview.h"
#include "kernel/objects/class_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/jbox.h"
#include "ruv/jgraphics.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/patcher.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace {

// Erases a handler's real signature so functions with different parameters can share one method
// type. Nothing checks the match at compile time, so whoever calls the stored pointer must pass
// the parameters the handler was written with.
template <typename F>
method M(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

// gensym yields one symbol per spelling, so a pointer comparison such as colname == S("two") is a
// full name comparison.
symbol *S(const char *s)
{
    return gensym(s);
}

// Row ids are small integers carried in the pointer.
long rownum(void *rowid)
{
    return static_cast<long>(reinterpret_cast<intptr_t>(rowid));
}

// Inverse of rownum: row 3 becomes the pointer value 3, which must not be dereferenced. The rows
// both boxes add start at 1, which keeps a real row distinct from a null pointer.
void *rowptr(long n)
{
    return reinterpret_cast<void *>(static_cast<intptr_t>(n));
}

// Accepts a message and does nothing. It stands in for patcherview_vis and patcherview_invis in
// both boxes, and for deleterow, deletecolumn and bang in "fcb", so those names are recognised
// without changing the table.
void method_ignore(object *) {}

// A new box of the class with its outlet and the table view it shows, or null
// without its box dictionary.
template <typename T>
T *tablebox_new(ruvclass *c, long argc, atom *argv)
{
    // Checked before allocating, so a refusal here has nothing to undo.
    if (!object_dictionaryarg(argc, argv)) return nullptr;
    auto *x = static_cast<T *>(object_alloc(c));
    if (!x) return nullptr;
    // From here on the object exists, so a failure has to release it before null is returned.
    if (jbox_new(&x->b, 0, argc, argv) != RUV_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->b.inner_object = &x->b.ob;
    x->out = outlet_new(x, nullptr);
    x->view = jdataview_new();
    // The box itself is the view's client, which is why the cell handlers (getcelltext,
    // getcellcolor and so on) are registered on the box class and not on the view.
    jdataview_setclient(x->view, &x->b.ob);
    return x;
}

// Every patcher view that shows the box shows its table.
template <typename T>
void tablebox_newpatcherview(T *x, object *pv)
{
    // jdataview_patchervis makes a component for each call, so a box open in two patcher views has
    // two components drawing from one jdataview.
    jdataview_patchervis(x->view, pv, &x->b.ob);
}

// Drops the component belonging to pv alone; the table and its components in other patcher views
// carry on.
template <typename T>
void tablebox_freepatcherview(T *x, object *pv)
{
    jdataview_patcherinvis(x->view, pv);
}

// ---- jdatatest ----------------------------------------------------------------------

struct t_jdatatest {
    // Has to stay the first member: the object pointer that object_alloc returns is used both as
    // this struct and as its box.
    jbox b;
    // Owned by the box, made in tablebox_new and released in jdatatest_free.
    jdataview *view;
    long rows;
    outlet *out;
    // The patcher whose box events this object listens to, or null if none was bound when it was
    // made; the free method needs it to unregister.
    jpatcher *patcher;
};

// Set at the end of make_jdatatest; jdatatest_new allocates from it.
ruvclass *g_jdatatest = nullptr;

// Shared by every jdatatest: the check state of rows 1 to 4, the kept values of
// rows 1 and 3 of "five", and row 2's editable toggle.
char g_checks[5];
long g_five1, g_five3;
// Shared state that a query flips: see jdatatest_getcelleditable.
bool g_row2editable = true;

// Guards indexing by row id. g_checks and the kinds table have five entries, so ids 1 to 4 fit,
// while addrow and messages can bring in larger ids.
bool known_row(long r)
{
    return r >= 1 && r <= 4;
}

// Builds the cell text from the column and row numbers: row 3 of "one" reads "1--3", row 4 of
// "two" reads "8", and a column other than the first three counts as 0, so row 2 of "four" gives
// "0--2".
void jdatatest_getcelltext(t_jdatatest *, symbol *colname, void *rowid, char *text, long maxlen)
{
    // A negative maxlen would turn into a huge size_t in the casts below, so it is refused along
    // with zero.
    if (!text || maxlen <= 0) return;
    const long r = rownum(rowid);
    // Ids outside 1 to 4 count as 0, so row 7 of "one" reads "1--0".
    const int v = known_row(r) ? static_cast<int>(r) : 0;
    int c = 0;
    if (colname == S("one"))
        c = 1;
    else if (colname == S("two"))
        c = 2;
    else if (colname == S("three"))
        c = 3;
    // Column "two" is marked numeric in jdatatest_build_view, so it shows a bare number in place
    // of the "column--row" pair.
    if (colname == S("two"))
        std::snprintf(text, static_cast<size_t>(maxlen), "%d", 2 * v);
    else
        std::snprintf(text, static_cast<size_t>(maxlen), "%d--%d", c, v);
}

// Supplies the stored value behind a cell, as opposed to its text: twice the row for "two", the
// check state for "four" and the kept values for "five". For the other columns the caller's argc
// and argv are left untouched.
void jdatatest_getcellvalue(t_jdatatest *, symbol *colname, void *rowid, long *argc, atom *argv)
{
    if (!argc || !argv) return;
    const long r = rownum(rowid);
    if (colname == S("two")) {
        *argc = 1;
        atom_setlong(argv, 2 * r);
    } else if (colname == S("four")) {
        *argc = 1;
        // Rows without a slot in g_checks read as unchecked, so the array is not indexed past its
        // end.
        atom_setlong(argv, known_row(r) ? g_checks[r] : 0);
    } else if (colname == S("five")) {
        *argc = 1;
        if (r == 1) atom_setlong(argv, g_five1);
        if (r == 3) atom_setlong(argv, g_five3);
    }
}

// Picks a base colour per column on a 0 to 255 scale, then converts it to the 0 to 1 range of
// jrgba. Columns without a branch of their own, "four" and "five" among them, get the starting
// colour.
void jdatatest_getcellcolor(t_jdatatest *, symbol *colname, void *, long odd, jrgba *color)
{
    if (!color) return;
    double r = 239, g = 211, b = 225;
    if (colname == S("one"))
        r = g = b = 198;
    else if (colname == S("two"))
        r = 215, g = 232, b = 137;
    else if (colname == S("three"))
        r = 185, g = 206, b = 226;
    // Odd rows are darkened by a tenth to form stripes: for "one" an odd row gives 198 / 255 *
    // 0.9, about 0.70, and an even row about 0.78. Alpha is not scaled.
    const double k = odd ? 0.9 : 1.0;
    color->red = r / 255. * k;
    color->green = g / 255. * k;
    color->blue = b / 255. * k;
    color->alpha = 1;
}

// For row 2 the answer alternates: the first query returns 1, the next 0, then 1 again. Asking
// therefore changes state, and because the toggle is shared, a query from one box alters the next
// answer in another.
long jdatatest_getcelleditable(t_jdatatest *, symbol *, void *rowid)
{
    if (rownum(rowid) != 2) return 1;
    const bool now = g_row2editable;
    g_row2editable = !g_row2editable;
    return now ? 1 : 0;
}

// Receives clicks in column "four", whose checkbox message is set to "check4" in
// jdatatest_build_view. Any nonzero value is kept as 1, and jdatatest_getcellvalue reads it back.
void jdatatest_check4(t_jdatatest *, symbol *, void *rowid, long argc, atom *argv)
{
    const long r = rownum(rowid);
    if (argc < 1 || !argv || !known_row(r)) return;
    g_checks[r] = atom_getlong(argv) ? 1 : 0;
}

// Tells the view which kind of component a row of "five" holds: a checkbox in row 1, a text label
// in row 2, a slider in row 3 and a colour in row 4.
void jdatatest_rowcomp5(t_jdatatest *, symbol *, void *rowid, long *component, long *options, symbol **)
{
    // Indexed directly by row id, so the order matters and entry 0 only fills the slot below row
    // 1.
    static const long kinds[] = {JCOLUMN_COMPONENT_NONE, JCOLUMN_COMPONENT_CHECKBOX,
                                 JCOLUMN_COMPONENT_TEXTLABEL, JCOLUMN_COMPONENT_SLIDER,
                                 JCOLUMN_COMPONENT_COLOR};
    const long r = rownum(rowid);
    if (component) *component = known_row(r) ? kinds[r] : 0L;
    if (options) *options = 0;
}

// Receives edits in column "five". Rows 1 and 3 keep the new value for jdatatest_getcellvalue to
// return; other rows are only reported. The post appears even when no value came with the message.
void jdatatest_value5(t_jdatatest *, symbol *, void *rowid, long argc, atom *argv)
{
    const long r = rownum(rowid);
    const bool given = argc >= 1 && argv;
    if (r == 1) {
        post("row one value5");
        if (given) g_five1 = atom_getlong(argv);
    } else if (r == 3) {
        post("row three value5");
        if (given) g_five3 = atom_getlong(argv);
    } else {
        // The id prints in hexadecimal, so row 10 shows as "a".
        post("some other value row %lx", static_cast<unsigned long>(r));
    }
}

// Paints a cell of column "three": a grey panel inset by 5 on each side with a black cross over
// it. A cell of 100 by 40 gets a 90 by 30 panel, and the cross runs from 1, 1 to 99, 39 and from
// 99, 1 to 1, 39.
void jdatatest_paint3(t_jdatatest *, object *pv, symbol *, void *, int, int, double width, double height)
{
    // The drawing context belongs to the patcher view being painted, so without a view or a
    // context nothing is drawn.
    t_jgraphics *g = pv ? patcherview_get_jgraphics(pv) : nullptr;
    if (!g) return;
    const jrgba grey = {0.9, 0.9, 0.9, 1};
    const jrgba black = {0, 0, 0, 1};
    jgraphics_set_source_jrgba(g, &grey);
    jgraphics_rectangle(g, 5, 5, width - 10, height - 10);
    jgraphics_fill(g);
    jgraphics_set_source_jrgba(g, &black);
    jgraphics_set_line_width(g, 1);
    jgraphics_set_line_cap(g, 2);
    // Both diagonals go into one path, so the single stroke below draws the whole cross.
    jgraphics_move_to(g, 1, 1);
    jgraphics_line_to(g, width - 1, height - 1);
    jgraphics_move_to(g, width - 1, 1);
    jgraphics_line_to(g, 1, height - 1);
    jgraphics_stroke(g);
}

// Reads its arguments by position: name, label, width, minimum width, maximum width and the column
// to insert before. Any that are missing keep the defaults set here, so a bare "addcolumn" still
// makes a column.
void jdatatest_addcolumn(t_jdatatest *x, symbol *, long argc, atom *argv)
{
    char fallback[32];
    // The fallback name counts on from the present columns: with five in the table it is "col 6".
    std::snprintf(fallback, sizeof fallback, "col %d",
                  static_cast<int>(jdataview_getnumcolumns(x->view) + 1));
    symbol *name = S(fallback);
    symbol *label = name;
    symbol *before = nullptr;
    long width = 100, minimum = 50, maximum = 200;
    atom_arg_getsym(&name, 0, argc, argv);
    // Set again once the name has been read, so a message that gives only a name also uses it as
    // the label.
    label = name;
    atom_arg_getsym(&label, 1, argc, argv);
    atom_arg_getlong(&width, 2, argc, argv);
    atom_arg_getlong(&minimum, 3, argc, argv);
    atom_arg_getlong(&maximum, 4, argc, argv);
    atom_arg_getsym(&before, 5, argc, argv);
    // The column starts hidden and is shown by the last call, after its label, limits and width
    // are set, so it does not appear half configured.
    jcolumn *c = jdataview_addcolumn_hidden(x->view, name, before);
    if (!c) return;
    jcolumn_setlabel(c, label);
    jcolumn_setminwidth(c, minimum);
    jcolumn_setmaxwidth(c, maximum);
    jcolumn_setwidth(c, width);
    jcolumn_setvisible(c, 1);
}

void jdatatest_addrow(t_jdatatest *x)
{
    ++x->rows;
    jdataview_addrow(x->view, rowptr(x->rows));
}

void jdatatest_colname(t_jdatatest *x)
{
    // A "deletecolumn" message may have removed "three", so it is looked up on each call and may
    // be null.
    jcolumn *c = jdataview_getnamedcolumn(x->view, S("three"));
    if (!c) return;
    jcolumn_setlabel(c, S("oof!"));
    jcolumn_update(c, S("three"));
}

// Columns are found by name when needed and no jcolumn pointer is kept in the box, so a deleted
// column leaves nothing dangling here. An unknown name changes nothing.
void jdatatest_deletecolumn(t_jdatatest *x, symbol *name)
{
    if (jcolumn *c = jdataview_getnamedcolumn(x->view, name)) jdataview_deletecolumn(x->view, c);
}

// Defines one message handler per column setting: find the column by name, then pass the number to
// the setter; an unknown name is ignored. COLUMN_SETTER(setcolumnwidth, jcolumn_setwidth) yields
// jdatatest_setcolumnwidth, the name that make_jdatatest registers.
#define COLUMN_SETTER(msg, setter)                                                  \
    void jdatatest_##msg(t_jdatatest *x, symbol *name, long value)                  \
    {                                                                               \
        if (jcolumn *c = jdataview_getnamedcolumn(x->view, name)) setter(c, value); \
    }
COLUMN_SETTER(setcolumnvisible, jcolumn_setvisible)
COLUMN_SETTER(setcolumndraggable, jcolumn_setdraggable)
COLUMN_SETTER(setcolumnsortable, jcolumn_setsortable)
COLUMN_SETTER(setcolumnhideable, jcolumn_sethideable)
COLUMN_SETTER(setcolumnwidth, jcolumn_setwidth)
#undef COLUMN_SETTER

void jdatatest_setcolumnresizable(t_jdatatest *, symbol *, long) {}

// The row arrives as a plain number and is turned into the id the table uses, so 2 means the row
// added as rowptr(2).
void jdatatest_editcell(t_jdatatest *x, symbol *name, long row)
{
    jdataview_editcell(x->view, name, rowptr(row));
}

// Posts minimum, maximum, start and visible size for each direction. A nonzero result means there
// is no view or no scroll bar and the four locals were not filled in, so that line is skipped.
void jdatatest_scrollstuff(t_jdatatest *x)
{
    double mn, mx, start, size;
    if (jdataview_gethorizscrollvalues(x->view, &mn, &mx, &start, &size) == 0)
        post("horiz %.2f %.2f %.2f %.2f", mn, mx, start, size);
    if (jdataview_getvertscrollvalues(x->view, &mn, &mx, &start, &size) == 0)
        post("vert %.2f %.2f %.2f %.2f", mn, mx, start, size);
}

// Moves only the start of the visible range: the current size is read first and handed back
// unchanged. With a visible size of 200, a start of 60 asks for the range 60 to 260.
void jdatatest_setscroll(t_jdatatest *x, double horizontal, double vertical)
{
    double mn, mx, start, size;
    if (jdataview_gethorizscrollvalues(x->view, &mn, &mx, &start, &size) == 0)
        jdataview_sethorizscrollvalues(x->view, horizontal, size);
    if (jdataview_getvertscrollvalues(x->view, &mn, &mx, &start, &size) == 0)
        jdataview_setvertscrollvalues(x->view, vertical, size);
}

void jdatatest_bang(t_jdatatest *)
{
    post("test");
}

// Any key the view hands the box; the view goes on to handle it.
long jdatatest_key(t_jdatatest *, object *, long, long, long)
{
    post("key!");
    return 0;
}

// This and the two handlers below are called because jdatatest_new registers the box as a box
// listener on its patcher. The pointer is only printed, never followed.
void jdatatest_boxmouseenter(t_jdatatest *, object *box)
{
    post("boxmouseenter %lx", reinterpret_cast<unsigned long>(box));
}

void jdatatest_boxmousemove(t_jdatatest *, object *box)
{
    post("boxmousemove %lx", reinterpret_cast<unsigned long>(box));
}

void jdatatest_boxmouseleave(t_jdatatest *, object *box)
{
    post("boxmouseleave %lx", reinterpret_cast<unsigned long>(box));
}

// Builds the five columns, then two sections of two rows. Message names given to columns here
// ("paint3", "check4", "rowcomp5", "value5") are found by name on the box class, so they must
// match the names registered in make_jdatatest.
void jdatatest_build_view(t_jdatatest *x)
{
    jdataview *v = x->view;
    jdataview_setcolumnheaderheight(v, 40);
    jdataview_setoverridefocus(v, 1);
    // Labels the column with its own name and returns it, or null when the view could not make it,
    // which is why callers test the result before configuring it.
    auto add = [v](const char *name) {
        jcolumn *c = jdataview_addcolumn(v, S(name), nullptr);
        if (c) jcolumn_setlabel(c, S(name));
        return c;
    };
    add("one");
    if (jcolumn *c = add("two")) {
        // Marks the column as numeric and sorted from the start; its sort numbers are the 2 * row
        // that jdatatest_getcellvalue returns.
        jcolumn_setnumeric(c, 1);
        jcolumn_setinitiallysorted(c, 1);
    }
    if (jcolumn *c = add("three")) {
        jcolumn_setcustompaint(c, S("paint3"));
        jcolumn_setsortable(c, 0);
        jcolumn_sethideable(c, 1);
    }
    if (jcolumn *c = add("four")) {
        // Replaces only the visible label. The column's name stays "four", which is what the
        // handlers compare.
        jcolumn_setlabel(c, S("checked?"));
        jcolumn_setcheckbox(c, S("check4"));
    }
    if (jcolumn *c = add("five")) {
        jcolumn_setrowcomponentmsg(c, S("rowcomp5"));
        jcolumn_setvaluemsg(c, S("value5"), nullptr, nullptr);
        jcolumn_setdraggable(c, 0);
    }
    // These come in addition to the "default" section that jdataview_new creates.
    void *one = jdataview_newsection(v, "section one", nullptr, nullptr, 1, 1);
    void *two = jdataview_newsection(v, "section two", nullptr, nullptr, 1, 1);
    // The ids must stay within 1 to 4, the range known_row accepts.
    void *first[] = {rowptr(1), rowptr(2)};
    void *second[] = {rowptr(3), rowptr(4)};
    jdataview_addrowstosection(v, one, 2, first);
    jdataview_addrowstosection(v, two, 2, second);
}

void *jdatatest_new(symbol *, long argc, atom *argv)
{
    auto *x = tablebox_new<t_jdatatest>(g_jdatatest, argc, argv);
    if (!x) return nullptr;
    x->rows = 3;
    jdatatest_build_view(x);
    // While a patcher builds its boxes, the symbol "#P" is bound to that patcher.
    x->patcher = static_cast<jpatcher *>(static_cast<void *>(S("#P")->thing));
    if (x->patcher) jpatcher_addboxlistener(x->patcher, &x->b.ob);
    // The dictionary cannot be null here, because tablebox_new has already refused a call without
    // one. Saved attributes are applied before jbox_ready declares the box complete.
    attr_dictionary_process(x, object_dictionaryarg(argc, argv));
    jbox_ready(&x->b);
    return x;
}

void jdatatest_free(t_jdatatest *x)
{
    // The patcher may have been freed before its box, so it is tested for validity before being
    // called.
    if (x->patcher && !object_isnogood(x->patcher)) jpatcher_removeboxlistener(x->patcher, &x->b.ob);
    jbox_free(&x->b);
    // Runs jdataview_free, which detaches components still on show so that they stop referring to
    // this table.
    if (x->view) object_free(x->view);
    x->view = nullptr;
}

// ---- fcb ----------------------------------------------------------------------------

struct t_fcb {
    jbox b;
    jdataview *view;
    outlet *out;
    // Grid size. Both arrays below hold rows * columns entries, so the sizes and arrays may change
    // only together, in fcb_resize. Grid rows count from 0 while row ids count from 1.
    int32_t rows, columns;
    double *values;  // row-major
    char *selected;  // one flag per cell, same order
};

ruvclass *g_fcb = nullptr;

// Must pass before fcb_index is used on outside input. It also rejects the -1 that fcb_column
// returns for a name without a number.
bool fcb_has(t_fcb *x, long row, long column)
{
    return row >= 0 && row < x->rows && column >= 0 && column < x->columns;
}

// With ten columns, row 2 column 3 is entry 23. The result depends on the current column count, so
// an index must not be kept across a resize.
long fcb_index(t_fcb *x, long row, long column)
{
    return row * x->columns + column;
}

// The grid index of a column named "c k", or -1.
long fcb_column(symbol *colname)
{
    if (!colname || !colname->name[0]) return -1;
    char *end = nullptr;
    // Parsing starts after the first character and strtol skips the blank, so "c 12" gives 12. If
    // no digits follow, end stays at the starting point and the next line returns -1.
    const long k = std::strtol(colname->name + 1, &end, 10);
    return end == colname->name + 1 ? -1 : k;
}

// The name written here is what fcb_column parses back into an index, so the two formats must
// change together. Edits in the column come back through "setcellvalue".
void fcb_addgridcolumn(t_fcb *x, long k)
{
    char name[32];
    std::snprintf(name, sizeof name, "c %ld", k);
    jcolumn *c = jdataview_addcolumn(x->view, S(name), nullptr);
    if (!c) return;
    jcolumn_setsortable(c, 0);
    jcolumn_sethideable(c, 0);
    jcolumn_setdraggable(c, 0);
    jcolumn_setvaluemsg(c, S("setcellvalue"), nullptr, nullptr);
}

// Reshapes the grid, keeping each cell at its row and column; new cells are 0 and
// unselected. False when memory runs out (the grid stays as it was).
bool fcb_resize(t_fcb *x, int32_t rows, int32_t columns)
{
    // Widened to long before multiplying, so the product is not computed in 32 bits where long is
    // wider.
    const long count = static_cast<long>(rows) * columns;
    // The extra byte keeps the request above zero even for a grid without cells.
    auto *values = static_cast<double *>(sysmem_newptrclear(count * static_cast<long>(sizeof(double)) + 1));
    auto *selected = static_cast<char *>(sysmem_newptrclear(count + 1));
    if (!values || !selected) {
        if (values) sysmem_freeptr(values);
        if (selected) sysmem_freeptr(selected);
        return false;
    }
    // Only the overlap of old and new shapes is copied. Targets use the new width, while fcb_index
    // still uses the old one: going from 10 to 11 columns moves row 2 column 3 from entry 23 to
    // 25. The sizes in x must therefore change after this loop.
    for (long r = 0; r < x->rows && r < rows; ++r)
        for (long c = 0; c < x->columns && c < columns; ++c) {
            values[r * columns + c] = x->values[fcb_index(x, r, c)];
            selected[r * columns + c] = x->selected[fcb_index(x, r, c)];
        }
    if (x->values) sysmem_freeptr(x->values);
    if (x->selected) sysmem_freeptr(x->selected);
    x->values = values;
    x->selected = selected;
    x->rows = rows;
    x->columns = columns;
    return true;
}

// Clears every flag, then sets one, so at most one cell is selected. Callers must have checked the
// cell with fcb_has.
void fcb_selectonly(t_fcb *x, long row, long column)
{
    std::memset(x->selected, 0, static_cast<size_t>(x->rows) * static_cast<size_t>(x->columns));
    x->selected[fcb_index(x, row, column)] = 1;
}

// Shows the number with two decimals, so 32 reads "32.00". A cell outside the grid leaves the
// caller's text as it was.
void fcb_getcelltext(t_fcb *x, symbol *colname, void *rowid, char *text, long maxlen)
{
    if (!text || maxlen <= 0) return;
    const long row = rownum(rowid) - 1, column = fcb_column(colname);
    if (!fcb_has(x, row, column)) return;
    std::snprintf(text, static_cast<size_t>(maxlen), "%.2f", x->values[fcb_index(x, row, column)]);
}

void fcb_getcellvalue(t_fcb *, symbol *, void *, long *argc, atom *argv)
{
    if (!argc || !argv) return;
    *argc = 1;
    atom_setlong(argv, 0);
}

// Takes an edit from the table. Only a float atom is stored; any other type, or a cell outside the
// grid, changes nothing.
void fcb_setcellvalue(t_fcb *x, symbol *colname, void *rowid, long argc, atom *argv)
{
    const long row = rownum(rowid) - 1, column = fcb_column(colname);
    if (argc < 1 || !argv || atom_gettype(argv) != atomtype_float || !fcb_has(x, row, column)) return;
    x->values[fcb_index(x, row, column)] = atom_getfloat(argv);
}

void fcb_getcellcolor(t_fcb *x, symbol *colname, void *rowid, long, jrgba *color)
{
    if (!color) return;
    const long id = rownum(rowid), row = id - 1, column = fcb_column(colname);
    if (fcb_has(x, row, column) && x->selected[fcb_index(x, row, column)]) {
        *color = {0.67, 0.67, 0.67, 1};
        return;
    }
    const double base = id % 2 ? 1.0 : 0.8;
    *color = {base, base, base, 1};
    if (column % 2) color->red -= 0.1;
}

void fcb_selected(t_fcb *x, symbol *colname, void *rowid)
{
    const long row = rownum(rowid) - 1, column = fcb_column(colname);
    if (!fcb_has(x, row, column)) return;
    bool sameRow = false;
    // Looks for another selected cell in this row. It has to run before fcb_selectonly, which
    // clears the flags it reads.
    for (long c = 0; c < x->columns; ++c)
        if (c != column && x->selected[fcb_index(x, row, c)]) sameRow = true;
    fcb_selectonly(x, row, column);
    if (sameRow) jdataview_redrawrow(x->view, rowid);
}

// The storage grows before the view learns of the row, so its cells exist when they are asked for.
// After the resize x->rows is also the new row's id: from 10 rows it becomes 11, and id 11 is grid
// row 10.
void fcb_addrow(t_fcb *x)
{
    if (!fcb_resize(x, x->rows + 1, x->columns)) return;
    jdataview_addrow(x->view, rowptr(x->rows));
}

void fcb_addcolumn(t_fcb *x)
{
    if (!fcb_resize(x, x->rows, x->columns + 1)) return;
    // Columns count from 0, so the new one is the new count less one: an eleventh column is named
    // "c 10".
    fcb_addgridcolumn(x, x->columns - 1);
}

// Stores the value of a three-atom cell message; anything else changes nothing.
void fcb_store(t_fcb *x, long argc, atom *argv)
{
    if (argc != 3 || !argv) return;
    const long row = atom_getlong(argv), column = atom_getlong(argv + 1);
    if (!fcb_has(x, row, column)) return;
    x->values[fcb_index(x, row, column)] = atom_getfloat(argv + 2);
    // Messages count rows from 0 and row ids from 1, hence the added one.
    jdataview_redrawrow(x->view, rowptr(row + 1));
}

void fcb_setcell(t_fcb *x, symbol *, long argc, atom *argv)
{
    fcb_store(x, argc, argv);
}

// Three atoms store a value. Two integers are a query: the box sends row, column and value out of
// its outlet, then selects that cell. Other shapes are ignored.
void fcb_list(t_fcb *x, symbol *, long argc, atom *argv)
{
    if (argc == 3) {
        fcb_store(x, argc, argv);
        return;
    }
    if (argc != 2 || !argv || atom_gettype(argv) != atomtype_long || atom_gettype(argv + 1) != atomtype_long)
        return;
    const long row = atom_getlong(argv), column = atom_getlong(argv + 1);
    if (!fcb_has(x, row, column)) return;
    atom out[3];
    atom_setlong(out, row);
    atom_setlong(out + 1, column);
    atom_setfloat(out + 2, x->values[fcb_index(x, row, column)]);
    // Connected objects run inside this call and may send "addrow" or "addcolumn" back. The grid
    // only ever grows, so row and column remain in range for the selection below.
    outlet_list(x->out, nullptr, 3, out);
    fcb_selectonly(x, row, column);
    jdataview_redrawrow(x->view, rowptr(row + 1));
}

void fcb_setscroll(t_fcb *x, long vertical, long horizontal)
{
    if (jdataview_setscrollvisible(x->view, vertical, horizontal) == 0) post("scroller call succeeded");
}

void *fcb_new(symbol *, long argc, atom *argv)
{
    auto *x = tablebox_new<t_fcb>(g_fcb, argc, argv);
    if (!x) return nullptr;
    // The arrays must exist before the fill below. On failure object_free runs fcb_free, which
    // tests each array pointer before releasing it.
    if (!fcb_resize(x, 10, 10)) {
        object_free(x);
        return nullptr;
    }
    for (long r = 0; r < x->rows; ++r)
        for (long c = 0; c < x->columns; ++c)
            x->values[fcb_index(x, r, c)] = 20.0 + static_cast<double>(r * c);
    jdataview_setcustomselectcolor(x->view, 1);
    jdataview_setborderthickness(x->view, 1);
    for (long k = 0; k < x->columns; ++k) fcb_addgridcolumn(x, k);
    // Ids run from 1 to the row count, matching the rownum(rowid) - 1 used by the cell handlers.
    for (long r = 1; r <= x->rows; ++r) jdataview_addrow(x->view, rowptr(r));
    attr_dictionary_process(x, object_dictionaryarg(argc, argv));
    jbox_ready(&x->b);
    return x;
}

void fcb_free(t_fcb *x)
{
    jbox_free(&x->b);
    if (x->view) object_free(x->view);
    x->view = nullptr;
    // The arrays go after the view, whose cell handlers read them.
    if (x->values) sysmem_freeptr(x->values);
    if (x->selected) sysmem_freeptr(x->selected);
    x->values = nullptr;
    x->selected = nullptr;
}

// ---- classes ------------------------------------------------------------------------

void add_view_methods(ruvclass *c, method newview, method freeview)
{
    // atomtype_cant marks methods that other code calls by name and that a patcher message cannot
    // reach. Their arguments are not type-checked.
    class_addmethod(c, newview, "newpatcherview", atomtype_cant, 0);
    class_addmethod(c, freeview, "freepatcherview", atomtype_cant, 0);
    class_addmethod(c, M(method_ignore), "patcherview_vis", atomtype_cant, 0);
    class_addmethod(c, M(method_ignore), "patcherview_invis", atomtype_cant, 0);
}

void make_jdatatest()
{
    ruvclass *c = class_new("jdatatest", M(jdatatest_new), M(jdatatest_free), sizeof(t_jdatatest), nullptr,
                            atomtype_gimme, 0);
    // Asks for the box dictionary to be passed to the constructor; tablebox_new returns null
    // without it.
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 0);
    add_view_methods(c, M(tablebox_newpatcherview<t_jdatatest>), M(tablebox_freepatcherview<t_jdatatest>));
    // "check4", "rowcomp5", "value5" and "paint3" repeat the names given to the columns in
    // jdatatest_build_view; renaming one side alone breaks the link.
    const std::pair<const char *, method> cant[] = {
        {"getcelltext", M(jdatatest_getcelltext)},
        {"getcellvalue", M(jdatatest_getcellvalue)},
        {"getcellcolor", M(jdatatest_getcellcolor)},
        {"getcelleditable", M(jdatatest_getcelleditable)},
        {"check4", M(jdatatest_check4)},
        {"rowcomp5", M(jdatatest_rowcomp5)},
        {"value5", M(jdatatest_value5)},
        {"paint3", M(jdatatest_paint3)},
        {"boxmouseenter", M(jdatatest_boxmouseenter)},
        {"boxmousemove", M(jdatatest_boxmousemove)},
        {"boxmouseleave", M(jdatatest_boxmouseleave)},
    };
    for (const auto &[name, fn] : cant) class_addmethod(c, fn, name, atomtype_cant, 0);
    class_addmethod(c, M(jdatatest_addcolumn), "addcolumn", atomtype_gimme, 0);
    class_addmethod(c, M(jdatatest_addrow), "addrow", 0);
    class_addmethod(c, M(jdatatest_colname), "colname", 0);
    class_addmethod(c, M(jdatatest_deletecolumn), "deletecolumn", atomtype_sym, 0);
    // These handlers share one signature, a column name and an integer, so one loop can register
    // them with the same argument types. For "editcell" the integer is a row id.
    const std::pair<const char *, method> setters[] = {
        {"setcolumnvisible", M(jdatatest_setcolumnvisible)},
        {"setcolumndraggable", M(jdatatest_setcolumndraggable)},
        {"setcolumnsortable", M(jdatatest_setcolumnsortable)},
        {"setcolumnhideable", M(jdatatest_setcolumnhideable)},
        {"setcolumnwidth", M(jdatatest_setcolumnwidth)},
        {"setcolumnresizable", M(jdatatest_setcolumnresizable)},
        {"editcell", M(jdatatest_editcell)},
    };
    for (const auto &[name, fn] : setters) class_addmethod(c, fn, name, atomtype_sym, atomtype_long, 0);
    class_addmethod(c, M(jdatatest_scrollstuff), "scrollstuff", 0);
    class_addmethod(c, M(jdatatest_setscroll), "setscroll", atomtype_float, atomtype_float, 0);
    class_addmethod(c, M(jdatatest_bang), "bang", 0);
    class_addmethod(c, M(jdatatest_key), "key", atomtype_cant, 0);
    class_attr_addattr_parse(c, "patching_rect", "default", gensym("float64"), 0, "0. 0. 320. 240.");
    class_register(gensym("box"), c);
    g_jdatatest = c;
}

// Follows the same steps as make_jdatatest. "setcellvalue" in the table below must match the value
// message set in fcb_addgridcolumn.
void make_fcb()
{
    ruvclass *c = class_new("fcb", M(fcb_new), M(fcb_free), sizeof(t_fcb), nullptr, atomtype_gimme, 0);
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 0);
    add_view_methods(c, M(tablebox_newpatcherview<t_fcb>), M(tablebox_freepatcherview<t_fcb>));
    const std::pair<const char *, method> cant[] = {
        {"getcelltext", M(fcb_getcelltext)},   {"getcellvalue", M(fcb_getcellvalue)},
        {"setcellvalue", M(fcb_setcellvalue)}, {"getcellcolor", M(fcb_getcellcolor)},
        {"selected", M(fcb_selected)},
    };
    for (const auto &[name, fn] : cant) class_addmethod(c, fn, name, atomtype_cant, 0);
    class_addmethod(c, M(fcb_addrow), "addrow", 0);
    class_addmethod(c, M(fcb_addcolumn), "addcolumn", 0);
    class_addmethod(c, M(fcb_setcell), "setcell", atomtype_gimme, 0);
    class_addmethod(c, M(fcb_list), "list", atomtype_gimme, 0);
    class_addmethod(c, M(fcb_setscroll), "setscroll", atomtype_long, atomtype_long, 0);
    for (const char *name : {"deleterow", "deletecolumn", "bang"})
        class_addmethod(c, M(method_ignore), name, 0);
    class_attr_addattr_parse(c, "patching_rect", "default", gensym("float64"), 0, "0. 0. 200. 200.");
    class_register(gensym("box"), c);
    g_fcb = c;
}

}  // namespace

void jdatatest_initclass(void)
{
    DeferredMaker making(jdatatest_initclass);
    if (!making.first()) return;
    // The view class is made ready ahead of the two box classes, whose constructors create views.
    // It returns at once if the class already exists.
    jdataview_initclass();
    make_jdatatest();
    make_fcb();
}
