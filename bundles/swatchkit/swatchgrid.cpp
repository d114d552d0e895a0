// "sw5", the swatch grid: a palette of cells, each empty or holding a colour with how
// it was derived. A click on a filled cell chooses its colour; a click on an empty one
// (or a shift-click) stores the current colour; dragging a cell moves it, or copies it
// with the option key. Palettes fill the grid; the grid saves nothing itself.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <vector>

#include "ruv/dictionary.h"
#include "ruv/outlet.h"
#include "ruv/post.h"
#include "ruv/sysmem.h"
#include "swatchkit.h"

using namespace swatchkit;

namespace {

// Keeps the cells in one row-major array and a separate current record that incoming messages
// fill. A mouse press only notes where it began; the release decides between choosing, storing and
// dropping, so these mouse methods share the press, drag and shift fields. Storing and choosing
// both announce themselves through notify, and choosing also sends on the two outlets. The shape
// asked for (rows, columns) and the shape allocated (cellrows, cellcolumns) are kept apart, and
// sw5_allocate brings them together; code that indexes cells must use the allocated one.
ruvclass *s_class = nullptr;
// Four atoms of base, four of colour, then transform, index and number: 4 + 4 + 3 = 11.
constexpr long kInfoAtoms = 11;
// Bits tested against the mouse methods' modifiers.
constexpr long kShift = 2, kOption = 8;

}  // namespace

struct t_sw5_crec {
    jrgba colour;
    // The colour that the other one was derived from; sw5_makedefault sets both the same.
    jrgba base;
    symbol *transform;
    atom_long index;
    double number;
    // Nonzero for an empty cell. The other fields may still hold an old colour then, so test this
    // before using them.
    char empty;
};

struct t_sw5 {
    jbox b;
    outlet *floatout;
    outlet *infoout;
    // Row by row, cell (r, c) at r * cellcolumns + c. Null until sw5_new allocates it.
    std::vector<t_sw5_crec> *cells;
    long cellrows, cellcolumns;  // the shape the cells were allocated for
    // What a store writes into a cell; set by the list, colorinfo and float messages.
    t_sw5_crec current;
    // As a fraction, 1 for opaque; it replaces the current colour's alpha whenever a cell is
    // stored.
    double opacity;
    atom_long rows;
    atom_long columns;
    // The cell under the mouse, or -1 in both when there is none.
    long hoverrow, hovercolumn;
    char shift;
    // Set once a list or colorinfo has supplied a colour; until then a click stores nothing and no
    // plus is drawn.
    char holding;
    char readonly;
    double pressx, pressy;
    long pressrow, presscolumn;
    char dragging;
    // Decided at the press: this press can choose or store but never turn into a drag.
    char nodrag;
    double dragx, dragy;
};

// Writes kInfoAtoms atoms, so out must have room for all eleven. The empty flag is not among them;
// callers test it first where it matters.
SWATCH_EXPORT void sw5_crec2atoms(const t_sw5_crec *r, atom *out)
{
    jrgba_to_atoms(&r->base, out);
    jrgba_to_atoms(&r->colour, out + 4);
    atom_setsym(out + 8, r->transform ? r->transform : gensym("mix with black"));
    atom_setlong(out + 9, r->index);
    atom_setfloat(out + 10, r->number);
}

// The inverse of sw5_crec2atoms. It reads eleven atoms without a count, so callers check the
// length beforehand. A transform that is no symbol becomes "mix with black", and the record always
// comes out filled.
SWATCH_EXPORT void sw5_atoms2crec(const atom *in, t_sw5_crec *r)
{
    atom *a = const_cast<atom *>(in);
    atoms_to_jrgba(4, a, &r->base);
    atoms_to_jrgba(4, a + 4, &r->colour);
    r->transform = atom_gettype(a + 8) == atomtype_sym ? atom_getsym(a + 8) : gensym("mix with black");
    r->index = atom_getlong(a + 9);
    r->number = atom_getfloat(a + 10);
    r->empty = 0;
}

// A plain colour with no derivation: it is its own base, with index and number at 0.
SWATCH_EXPORT void sw5_makedefault(t_sw5_crec *r, const jrgba *c)
{
    r->colour = *c;
    r->base = *c;
    r->transform = gensym("mix with black");
    r->index = 0;
    r->number = 0;
    r->empty = 0;
}

namespace {

long cell_count(const t_sw5 *x)
{
    return x->cells ? static_cast<long>(x->cells->size()) : 0;
}

// Checks against the allocated shape, not the rows and columns attributes, which can differ from
// it while a new shape is being set.
bool inside_grid(const t_sw5 *x, long row, long column)
{
    return x->cells && row >= 0 && column >= 0 && row < x->cellrows && column < x->cellcolumns;
}

}  // namespace

// Null outside the grid, which callers use as their range check. The pointer goes stale at the
// next sw5_allocate, which deletes the array.
SWATCH_EXPORT t_sw5_crec *sw5_get(t_sw5 *x, long row, long column)
{
    return inside_grid(x, row, column) ? &(*x->cells)[static_cast<size_t>(row * x->cellcolumns + column)]
                                       : nullptr;
}

// Copies the whole record, the empty flag included; outside the grid it does nothing.
SWATCH_EXPORT void sw5_set(t_sw5 *x, long row, long column, const t_sw5_crec *r)
{
    if (t_sw5_crec *cell = sw5_get(x, row, column)) *cell = *r;
}

// Takes the flat index, not row and column; an index out of range is ignored.
SWATCH_EXPORT void sw5_storedefault(t_sw5 *x, long i, const jrgba *c)
{
    if (i >= 0 && i < cell_count(x)) sw5_makedefault(&(*x->cells)[static_cast<size_t>(i)], c);
}

// The atoms live on this stack frame, so a receiver must copy what it wants to keep.
SWATCH_EXPORT void sw5_notifyedited(t_sw5 *x)
{
    atom info[kInfoAtoms];
    sw5_crec2atoms(&x->current, info);
    notify(x, "coloredited", info);
}

SWATCH_EXPORT void sw5_store(t_sw5 *x, long row, long column)
{
    if (!sw5_get(x, row, column)) return;
    // Changes the current record too, so it and the stored cell agree on the alpha.
    x->current.colour.alpha = x->opacity;
    t_sw5_crec r = x->current;
    r.empty = 0;
    sw5_set(x, row, column, &r);
    // The flat index travels in the pointer itself and must not be dereferenced: row 2, column 3
    // of 6 columns sends 15, and the first cell sends a null pointer.
    notify(x, "colorstored", reinterpret_cast<void *>(static_cast<intptr_t>(row * x->cellcolumns + column)));
}

SWATCH_EXPORT void sw5_out(t_sw5 *x, long row, long column)
{
    const t_sw5_crec *cell = sw5_get(x, row, column);
    if (!cell || cell->empty) return;
    // A copy, so that whatever the first outlet sets off cannot change or free the record before
    // the second outlet and the notification use it.
    const t_sw5_crec r = *cell;
    // Opacity goes out in percent, the unit sw5_float takes: alpha 0.5 sends 50.
    outlet_float(x->floatout, r.colour.alpha * 100);
    atom info[kInfoAtoms];
    sw5_crec2atoms(&r, info);
    outlet_anything(x->infoout, gensym("colorinfo"), kInfoAtoms, info);
    notify(x, "colorchosen", info);
}

// Allocates the cells for the grid's rows and columns. Cells that were there before
// keep their place; new ones are grey.
SWATCH_EXPORT void sw5_allocate(t_sw5 *x)
{
    // At least one row and column, since cell_size divides by both.
    const long rows = std::max<long>(1, static_cast<long>(x->rows));
    const long columns = std::max<long>(1, static_cast<long>(x->columns));
    t_sw5_crec grey{};
    const jrgba g{0.5, 0.5, 0.5, 1};
    sw5_makedefault(&grey, &g);
    // Made before the old array goes, because the overlap is copied across.
    auto *cells = new std::vector<t_sw5_crec>(static_cast<size_t>(rows * columns), grey);
    if (x->cells) {
        // Only the rows and columns common to both shapes are copied. The flat index is worked out
        // for each shape: row 1, column 0 moves from 6 to 8 when 6 columns become 8.
        for (long r = 0; r < std::min(rows, x->cellrows); ++r)
            for (long c = 0; c < std::min(columns, x->cellcolumns); ++c)
                (*cells)[static_cast<size_t>(r * columns + c)] =
                    (*x->cells)[static_cast<size_t>(r * x->cellcolumns + c)];
        delete x->cells;
    }
    x->cells = cells;
    x->cellrows = rows;
    x->cellcolumns = columns;
    // Positions noted for the old shape may not exist in the new one, so hover, press and drag are
    // all dropped.
    x->hoverrow = x->hovercolumn = -1;
    x->pressrow = x->presscolumn = -1;
    x->dragging = 0;
}

namespace {

// Whole-pixel cells, so the grid rarely fills the box exactly: 6 columns in a width of 98 are 16
// wide and cover 96. Painting and hit testing both use this and so agree on where a cell lies.
void cell_size(t_sw5 *x, double w, double h, double *cw, double *ch)
{
    *cw = std::round(w / static_cast<double>(x->cellcolumns));
    *ch = std::round(h / static_cast<double>(x->cellrows));
}

}  // namespace

SWATCH_EXPORT void sw5_makerect(t_sw5 *x, double w, double h, long row, long column, rect *r)
{
    double cw = 0, ch = 0;
    cell_size(x, w, h, &cw, &ch);
    *r = rect{static_cast<double>(column) * cw, static_cast<double>(row) * ch, cw, ch};
}

// The cell under the point, clipped to the grid; 1 when the point lies in the box.
SWATCH_EXPORT long sw5_pt2cr(t_sw5 *x, double w, double h, double px, double py, long *row, long *column)
{
    // With a width of 98 and 6 columns, x = 97 gives 97 / 16 = 6.06, which is clipped to column 5.
    // A cell size rounded down to 0 gives index 0 instead of a division by zero.
    double cw = 0, ch = 0;
    cell_size(x, w, h, &cw, &ch);
    auto clip = [](double v, long most) {
        if (!(v > 0)) return 0L;
        return std::min(static_cast<long>(v), most - 1);
    };
    *column = clip(cw > 0 ? px / cw : 0, x->cellcolumns);
    *row = clip(ch > 0 ? py / ch : 0, x->cellrows);
    // Row and column are set either way, so a caller that cares about points outside must look at
    // this result.
    return px >= 0 && px < w && py >= 0 && py < h ? 1 : 0;
}

namespace {

void redraw(t_sw5 *x)
{
    jbox_redraw(&x->b);
}

// The setter of both rows and columns; the attribute's own name tells which one is meant. While
// there are no cells yet it only records the number, leaving the allocation to sw5_new.
ruv_err sw5_shape_set(t_sw5 *x, object *attr, long argc, atom *argv)
{
    if (argc < 1 || !argv) return RUV_ERR_NONE;
    const atom_long v = std::max<atom_long>(1, atom_getlong(argv));
    if (object_method(attr, gensym("getname")) == gensym("rows"))
        x->rows = v;
    else
        x->columns = v;
    // After creation a new shape gets cells of its own: nothing reads past the array.
    if (x->cells && (x->rows != x->cellrows || x->columns != x->cellcolumns)) sw5_allocate(x);
    redraw(x);
    return RUV_ERR_NONE;
}

void sw5_bang(t_sw5 *) {}

// Takes percent: 50 becomes 0.5. Only the current colour changes; stored cells keep their alpha.
void sw5_float(t_sw5 *x, double p)
{
    x->opacity = p * 0.01;
    x->current.colour.alpha = x->opacity;
    sw5_notifyedited(x);
}

void sw5_int(t_sw5 *x, atom_long p)
{
    sw5_float(x, static_cast<double>(p));
}

void sw5_list(t_sw5 *x, symbol *, long argc, atom *argv)
{
    jrgba c{};
    if (argc < 3 || atoms_to_jrgba(argc, argv, &c) != RUV_ERR_NONE) return;
    // Only the colour is replaced; base, transform, index and number stay as they were, and no
    // "coloredited" is sent.
    x->current.colour = c;
    x->holding = 1;
}

void sw5_colorinfo(t_sw5 *x, symbol *, long argc, atom *argv)
{
    if (argc < kInfoAtoms || !argv) return;
    sw5_atoms2crec(argv, &x->current);
    // The alpha that came with the colour gives way to this grid's own opacity.
    x->current.colour.alpha = x->opacity;
    x->holding = 1;
    sw5_notifyedited(x);
}

}  // namespace

// Fills the grid from a flat list of numbers, four to a colour, and locks it against storing and
// dragging; choosing still works.
SWATCH_EXPORT void sw5_readonlypalette(t_sw5 *x, dictionary *d)
{
    if (!x->cells) {
        error("sw5: no memory allocated");
        return;
    }
    long argc = 0;
    atom *argv = nullptr;
    dictionary_getatoms(d, gensym("colors"), &argc, &argv);
    const long total = cell_count(x);
    // Whole groups only: 10 atoms make 2 colours and the last two atoms are ignored.
    const long m = std::min(argv ? argc / 4 : 0, total);
    for (long i = 0; i < total; ++i) {
        t_sw5_crec &cell = (*x->cells)[static_cast<size_t>(i)];
        // Emptied first, so cells past the end of the list or with an unusable group end up empty.
        cell.empty = 1;
        if (i >= m) continue;
        const atom *group = argv + 4 * i;
        bool numbers = true;
        for (int k = 0; k < 4; ++k)
            numbers = numbers &&
                      (atom_gettype(group + k) == atomtype_float || atom_gettype(group + k) == atomtype_long);
        // A group that is not four numbers leaves its cell empty.
        if (!numbers) continue;
        jrgba c{};
        atoms_to_jrgba(4, const_cast<atom *>(group), &c);
        sw5_makedefault(&cell, &c);
    }
    x->readonly = 1;
    redraw(x);
}

// Reads one dictionary per cell and unlocks the grid. Cells past the end of the list keep what
// they held, unlike in sw5_readonlypalette.
SWATCH_EXPORT void sw5_userpalette(t_sw5 *x, dictionary *d)
{
    long argc = 0;
    atom *argv = nullptr;
    dictionary_getatoms(d, gensym("usercolors"), &argc, &argv);
    const long k = argv ? std::min(argc, cell_count(x)) : 0;
    for (long i = 0; i < k; ++i) {
        // An entry that is no dictionary is skipped: its cell keeps what it held.
        if (atom_gettype(argv + i) != atomtype_obj) continue;
        auto *entry = static_cast<dictionary *>(atom_getobj(argv + i));
        if (!entry || object_classname(entry) != gensym("dictionary")) continue;
        t_sw5_crec &cell = (*x->cells)[static_cast<size_t>(i)];
        long ac = 0;
        atom *av = nullptr;
        // A dictionary without a full colorinfo is how an empty cell is written.
        if (dictionary_getatoms(entry, gensym("colorinfo"), &ac, &av) == RUV_ERR_NONE && av &&
            ac >= kInfoAtoms)
            sw5_atoms2crec(av, &cell);
        else
            cell.empty = 1;
    }
    x->readonly = 0;
    redraw(x);
}

namespace {

// A "colors" entry wins even when "usercolors" is there as well.
void sw5_palette(t_sw5 *x, dictionary *d)
{
    if (!d || object_classname(d) != gensym("dictionary")) return;
    if (dictionary_hasentry(d, gensym("colors")))
        sw5_readonlypalette(x, d);
    else
        sw5_userpalette(x, d);
}

// Answers through count and atoms; the return value is null on success too. An empty cell or a bad
// index leaves both untouched.
void *sw5_getcolorinfo(t_sw5 *x, long index, long *count, atom **atoms)
{
    if (!count || !atoms || index < 0 || index >= cell_count(x)) return nullptr;
    const t_sw5_crec &cell = (*x->cells)[static_cast<size_t>(index)];
    if (cell.empty) return nullptr;
    // With no buffer given, one is allocated and passes to the caller. With one given, count must
    // say that it holds at least eleven atoms.
    if (!*atoms) {
        *atoms = static_cast<atom *>(sysmem_newptr(kInfoAtoms * static_cast<long>(sizeof(atom))));
        if (!*atoms) return nullptr;
    } else if (*count < kInfoAtoms) {
        return nullptr;
    }
    sw5_crec2atoms(&cell, *atoms);
    *count = kInfoAtoms;
    return nullptr;
}

// The arms run from 0.3 to 0.7 of the cell: in a 20 by 20 cell each goes from 6 to 14 through the
// middle at 10.
void drawplus(t_jgraphics *g, double x, double y, double cw, double ch, bool empty)
{
    const jrgba light{0.9, 0.9, 0.9, 1};
    jgraphics_set_source_jrgba(g, &light);
    jgraphics_set_line_width(g, 3);
    jgraphics_move_to(g, x + 0.5 * cw, y + 0.3 * ch);
    jgraphics_line_to(g, x + 0.5 * cw, y + 0.7 * ch);
    jgraphics_move_to(g, x + 0.3 * cw, y + 0.5 * ch);
    jgraphics_line_to(g, x + 0.7 * cw, y + 0.5 * ch);
    jgraphics_stroke(g);
    // Redraws an empty cell's outline in the plus's lighter grey.
    if (empty) {
        jgraphics_set_line_width(g, 1);
        jgraphics_rectangle(g, x + 1, y + 1, cw - 2, ch - 2);
        jgraphics_stroke(g);
    }
}

// Draws from the bottom up: empty outlines, filled cells, the hover plus, then the dragged colour
// over everything.
void sw5_paint(t_sw5 *x, object *view)
{
    t_jgraphics *g = nullptr;
    double w = 0, h = 0;
    if (!face(&x->b, view, &g, &w, &h) || !x->cells) return;
    double cw = 0, ch = 0;
    cell_size(x, w, h, &cw, &ch);
    // The outlines of the empty cells are stroked as one path: a cell's outline and
    // its neighbour's, filled or empty, lie a pixel apart and share no pixel, so they
    // come out as if each were stroked alone.
    bool outlines = false;
    for (long c = 0; c < x->cellcolumns; ++c) {
        for (long r = 0; r < x->cellrows; ++r) {
            // Safe to dereference, as the loops stay within the allocated shape.
            if (!sw5_get(x, r, c)->empty) continue;
            jgraphics_rectangle(g, static_cast<double>(c) * cw + 1, static_cast<double>(r) * ch + 1, cw - 2,
                                ch - 2);
            outlines = true;
        }
    }
    if (outlines) {
        const jrgba outline{0.7, 0.7, 0.7, 1};
        jgraphics_set_line_width(g, 1);
        jgraphics_set_source_jrgba(g, &outline);
        jgraphics_stroke(g);
    }
    for (long c = 0; c < x->cellcolumns; ++c) {
        for (long r = 0; r < x->cellrows; ++r) {
            const t_sw5_crec &cell = *sw5_get(x, r, c);
            if (cell.empty) continue;
            jgraphics_set_source_jrgba(g, &cell.colour);
            jgraphics_rectangle_fill_fast(g, static_cast<double>(c) * cw + 1, static_cast<double>(r) * ch + 1,
                                          cw - 2, ch - 2);
        }
    }
    // The hovered cell's plus goes over its outline.
    if (x->hoverrow >= 0 && x->hovercolumn >= 0 && !x->readonly && x->holding) {
        if (const t_sw5_crec *cell = sw5_get(x, x->hoverrow, x->hovercolumn);
            cell && (x->shift || cell->empty))
            drawplus(g, static_cast<double>(x->hovercolumn) * cw, static_cast<double>(x->hoverrow) * ch, cw,
                     ch, cell->empty);
    }
    if (x->dragging) {
        if (const t_sw5_crec *pressed = sw5_get(x, x->pressrow, x->presscolumn)) {
            // A copy, so fading it does not touch the cell, which is still painted in place during
            // the drag.
            jrgba c = pressed->colour;
            c.alpha *= 0.8;
            jgraphics_set_source_jrgba(g, &c);
            // Shifted by how far the mouse has moved since the press, so the colour stays under
            // the same point: column 1 of width 20, pressed at 25 and now at 45, is drawn at 20 -
            // 25 + 45 = 40.
            jgraphics_rectangle_fill_fast(g, static_cast<double>(x->presscolumn) * cw - x->pressx + x->dragx,
                                          static_cast<double>(x->pressrow) * ch - x->pressy + x->dragy, cw,
                                          ch);
        }
    }
}

// Changes no cell; sw5_mouseup acts on what is noted here.
void sw5_mousedown(t_sw5 *x, object *view, double px, double py, long modifiers)
{
    double w = 0, h = 0;
    size_in(&x->b, view, &w, &h);
    long r = 0, c = 0;
    sw5_pt2cr(x, w, h, px, py, &r, &c);
    x->dragging = 0;
    x->shift = (modifiers & kShift) ? 1 : 0;
    x->pressx = px;
    x->pressy = py;
    x->pressrow = r;
    x->presscolumn = c;
    const t_sw5_crec *cell = sw5_get(x, r, c);
    // Nothing to move from an empty cell, and nothing may move in a read-only grid.
    x->nodrag = !cell || cell->empty || x->readonly;
}

void sw5_mousemove(t_sw5 *x, object *view, double px, double py, long modifiers)
{
    double w = 0, h = 0;
    size_in(&x->b, view, &w, &h);
    long r = 0, c = 0;
    // Outside the box both go to -1, which takes the plus away.
    if (!sw5_pt2cr(x, w, h, px, py, &r, &c)) r = c = -1;
    if (r != x->hoverrow || c != x->hovercolumn) {
        x->hoverrow = r;
        x->hovercolumn = c;
        redraw(x);
    }
    const char shift = (modifiers & kShift) ? 1 : 0;
    // Shift alone can show or hide the plus on a filled cell, so it needs a redraw even when the
    // mouse stays in the same cell.
    if (shift != x->shift) {
        x->shift = shift;
        redraw(x);
    }
}

void sw5_mousedrag(t_sw5 *x, object *, double px, double py, long modifiers)
{
    const char shift = (modifiers & kShift) ? 1 : 0;
    const bool changed = shift != x->shift;
    x->shift = shift;
    // Up to and including 3 pixels on both axes the press still counts as a click. Once set, the
    // flag lasts until the release, so dragging back to the start does not turn it into a click
    // again.
    if (!x->nodrag && !x->dragging && (std::fabs(px - x->pressx) > 3 || std::fabs(py - x->pressy) > 3))
        x->dragging = 1;
    x->dragx = px;
    x->dragy = py;
    if (changed || x->dragging) redraw(x);
}

void sw5_mouseup(t_sw5 *x, object *view, double px, double py, long modifiers)
{
    double w = 0, h = 0;
    size_in(&x->b, view, &w, &h);
    long r = 0, c = 0;
    const bool inside = sw5_pt2cr(x, w, h, px, py, &r, &c) != 0;
    // The release is over the cell where the press began: required for a click, while a drop there
    // changes nothing.
    const bool pressed = r == x->pressrow && c == x->presscolumn;
    if (x->dragging) {
        if (inside && !pressed) {
            if (const t_sw5_crec *from = sw5_get(x, x->pressrow, x->presscolumn)) {
                const t_sw5_crec moved = *from;
                sw5_set(x, r, c, &moved);
                // A move announces the emptied source first and then the target: from cell 0 to
                // cell 7 sends 0, then 7. With option only 7 is sent.
                if (!(modifiers & kOption)) {
                    if (t_sw5_crec *old = sw5_get(x, x->pressrow, x->presscolumn)) old->empty = 1;
                    notify(x, "colorstored",
                           reinterpret_cast<void *>(
                               static_cast<intptr_t>(x->pressrow * x->cellcolumns + x->presscolumn)));
                }
                notify(x, "colorstored",
                       reinterpret_cast<void *>(static_cast<intptr_t>(r * x->cellcolumns + c)));
            }
        }
    } else if (inside && pressed) {
        const t_sw5_crec *cell = sw5_get(x, r, c);
        // Shift as last seen at the press or during the drag, not as in this call's modifiers.
        if (cell && (x->shift || cell->empty)) {
            if (x->holding && !x->readonly) sw5_store(x, r, c);
        } else if (cell) {
            // Brackets the single choice as a whole gesture, as the saturation field does around
            // its drags.
            notify(x, "drag_start");
            sw5_out(x, r, c);
            notify(x, "drag_end");
        }
    }
    x->pressrow = x->presscolumn = -1;
    x->shift = 0;
    x->dragging = 0;
    redraw(x);
}

long sw5_oksize(t_sw5 *, void *, rect *r)
{
    return oksize(r, 80, 60);
}

void sw5_assist(t_sw5 *, void *, long, long, char *s)
{
    // Five bytes: the four letters and the closing zero.
    if (s) std::snprintf(s, 5, "%s", "help");
}

void *sw5_new(symbol *, long argc, atom *argv)
{
    dictionary *d = object_dictionaryarg(argc, argv);
    if (!d) return nullptr;
    auto *x = static_cast<t_sw5 *>(object_alloc(s_class));
    if (!x) return nullptr;
    // Null tells sw5_shape_set not to allocate yet, should it run while the attributes are read.
    x->cells = nullptr;
    if (!open_box(&x->b, boxflag_drawfirstin | boxflag_nooutline | boxflag_growboth | boxflag_drawbackground,
                  argc, argv)) {
        object_free(x);
        return nullptr;
    }
    x->current = t_sw5_crec{};
    x->opacity = 1.0;
    x->rows = 8;
    x->columns = 6;
    x->hoverrow = x->hovercolumn = -1;
    x->pressrow = x->presscolumn = -1;
    x->floatout = floatout(x);
    x->infoout = outlet_new(x, nullptr);
    // After the defaults, so that saved values override them, and before the allocation, so that
    // the cells get the final shape.
    attr_dictionary_process(x, d);
    sw5_allocate(x);
    jbox_ready(&x->b);
    return x;
}

void sw5_free(t_sw5 *x)
{
    jbox_free(&x->b);
    // Deleting null does nothing, so a box without cells can be freed too.
    delete x->cells;
    x->cells = nullptr;
}

}  // namespace

void sw5_initclass()
{
    ruvclass *c = new_class("sw5", as_method(sw5_new), as_method(sw5_free), sizeof(t_sw5), boxflag_fixwidth);
    if (!c) return;
    for (const char *name : {"coloredited", "colorchosen", "colorstored", "mix with black"}) gensym(name);
    class_addmethod(c, as_method(sw5_paint), "paint", atomtype_cant, 0);
    class_addmethod(c, as_method(sw5_bang), "bang", 0);
    class_addmethod(c, as_method(sw5_int), "int", atomtype_long, 0);
    class_addmethod(c, as_method(sw5_float), "float", atomtype_float, 0);
    class_addmethod(c, as_method(sw5_list), "list", atomtype_gimme, 0);
    class_addmethod(c, as_method(sw5_colorinfo), "colorinfo", atomtype_gimme, 0);
    class_addmethod(c, as_method(sw5_palette), "palette", atomtype_obj, 0);
    class_addmethod(c, as_method(sw5_getcolorinfo), "getcolorinfo", atomtype_cant, 0);
    class_addmethod(c, as_method(sw5_mousedown), "mousedown", atomtype_cant, 0);
    class_addmethod(c, as_method(sw5_mousedrag), "mousedrag", atomtype_cant, 0);
    class_addmethod(c, as_method(sw5_mouseup), "mouseup", atomtype_cant, 0);
    class_addmethod(c, as_method(sw5_mousemove), "mousemove", atomtype_cant, 0);
    // The same method serves: a point outside the box clears the hover.
    class_addmethod(c, as_method(sw5_mousemove), "mouseleave", atomtype_cant, 0);
    class_addmethod(c, as_method(sw5_oksize), "oksize", atomtype_cant, 0);
    class_addmethod(c, as_method(sw5_assist), "assist", atomtype_cant, 0);
    add_attr(c, {"rows", "long", 0, offsetof(t_sw5, rows), "Rows", "8", true, as_method(sw5_shape_set)});
    add_attr(
        c, {"columns", "long", 0, offsetof(t_sw5, columns), "Columns", "6", true, as_method(sw5_shape_set)});
    // The same lower bound that sw5_shape_set applies itself.
    clip_attr(c, "rows", 1, 0, false);
    clip_attr(c, "columns", 1, 0, false);
    register_class(c, "0. 0. 120. 60.");
    // Set last; sw5_new allocates its objects from this class.
    s_class = c;
}
