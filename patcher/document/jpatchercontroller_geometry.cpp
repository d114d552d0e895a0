// The controller's geometry edits: box rectangles set one at a time or by a drag,
// widths fitted to text, lining up, aligning and distributing boxes, the stacking
// order, and the shapes of cords. Each records the old geometry into the undo list
// and the new into the do list; run again by undo or redo it only performs.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "patcher/document/jpatcher_internal.h"
#include "patcher/document/jpatchercontroller_internal.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/jpatchline.h"
#include "ruv/newobj.h"
#include "ruv/sysmem.h"

using namespace jpc;

namespace {

// Carries out geometry edits on a patcher's boxes and cords, reached either as list messages
// through the ctl_ handlers or through the public functions, many of which pack their arguments
// into atoms and call a handler. Lining up, aligning, distributing and straightening connections
// compute positions, then pass them through move_box_to to ctl_setboxrect, so their history holds
// plain rectangles. Width fitting and cord shaping save the geometry before and after the change
// instead, and stacking edits record their own message for redo. In a recorded edit the old state
// has to be saved while a command is open and before anything changes.
bool is_rect_name(symbol *s)
{
    return s == jp_syms().patching_rect || s == jp_syms().presentation_rect;
}

// A text box's font follows the new height; other boxes only take the rectangle.
void set_rect_scaling_font(object *box, symbol *which, rect *r)
{
    // The old height is read before anything changes because the font scales by new height over
    // old. With font size 12, going from 20 to 30 high gives 12 * 30 / 20 = 18. A zero or negative
    // height on either side skips the scaling, which avoids dividing by zero or setting a font
    // size of zero.
    const rect old = box_rect(box, which);
    if (jbox_get_textfield(box) && !jbox_get_growboth(box) && old.height > 0 && r->height > 0)
        jbox_set_fontsize(box, jbox_get_fontsize(box) * r->height / old.height);
    // Written after the font, so the requested rectangle is the last word whatever the font change
    // did to the box's size.
    jbox_set_rect_for_sym(box, which, r);
}

// Expects seven atoms: rectangle name, flags, box, x, y, width, height. Answers 0 once the
// rectangle has been set and -1 when the arguments are short, the box can't be found or the name
// isn't one of the two rectangles.
long ctl_setboxrect(jpatchercontroller *c, symbol *, long argc, atom *argv)
{
    if (!c || argc < 7 || !argv) return -1;
    symbol *which = atom_getsym(argv);
    const long flags = static_cast<long>(atom_getlong(argv + 1));
    object *box = jpatcher_boxfromatom(c->patcher, argv + 2);
    // On replay the command being run already holds the history, so nothing is recorded; the box
    // is added to the view's selection instead.
    const bool inside = replaying(c);
    if (inside && box) select_target(c, box);
    const bool opened = !inside && (flags & JPC_RECT_RECORD);
    if (opened) {
        jpatchercontroller_begintransaction_localized(c, S("setboxrect"));
        // Has to come before the setters below, since it records the rectangle the box has now.
        if (box && is_rect_name(which)) saveboxrects(c, UNDOABLE_LIST_UNDO, which, {box});
    }
    long result = -1;
    if (box && is_rect_name(which)) {
        if (object_attr_get(box, jp_syms().boxtextinfo)) object_deleteattr(box, jp_syms().boxtextinfo);
        rect r{atom_getfloat(argv + 3), atom_getfloat(argv + 4), atom_getfloat(argv + 5),
               atom_getfloat(argv + 6)};
        // The do entry doesn't depend on JPC_RECT_RECORD. Without that flag it joins whatever
        // command the caller has open, and is freed when there is none; the caller then has to
        // record the old rectangle itself.
        if (!inside) {
            atom m;
            if (moniker_atom(c->patcher, box, &m))
                add_do(c, S("setboxrect"), setboxrect_args(which, flags, m, r),
                       jpatchercontroller_match_setboxrect_invocation,
                       jpatchercontroller_key_setboxrect_invocation);
        }
        if (flags & JPC_RECT_SCALEFONT)
            set_rect_scaling_font(box, which, &r);
        else
            jbox_set_rect_for_sym(box, which, &r);
        result = 0;
    }
    if (opened) jpatchercontroller_endtransaction(c);
    return result;
}

// Takes a rectangle name, dx, dy and at least one box. The offsets must be float atoms, so an
// integer offset is refused with -1. The patcher does the moving; its answer is dropped and
// nothing is recorded here.
long ctl_moveboxes(jpatchercontroller *c, symbol *, long argc, atom *argv)
{
    if (!c || argc < 4 || !argv || argv[0].type != atomtype_sym || argv[1].type != atomtype_float ||
        argv[2].type != atomtype_float)
        return -1;
    atom rv{};
    object_method_typed(c->patcher, S("moveboxes"), argc, argv, &rv);
    return 0;
}

long ctl_sizeboxes(jpatchercontroller *, symbol *, long, atom *)
{
    return -1;
}

// Sets one coordinate pair of a box's rectangle as a recorded edit of its own inside
// the caller's transaction.
void move_box_to(jpatchercontroller *c, object *box, symbol *which, double x, double y)
{
    // Starting from the current rectangle keeps the width and height as they are.
    rect r = box_rect(box, which);
    r.x = x;
    r.y = y;
    atom a;
    atom_setobj(&a, box);
    jpatchercontroller_setboxrect(c, JPC_RECT_RECORD, &a, which, &r);
}

// The first atom says where to fit: a live view object, whose mode picks the rectangle, or a
// rectangle name. Any other first atom, a dictionary object included, leaves the patching
// rectangle and no view. The remaining atoms are the boxes.
long ctl_fixwidth(jpatchercontroller *c, symbol *, long argc, atom *argv)
{
    if (!c || argc < 2 || !argv) return 0;
    object *v = nullptr;
    symbol *which = jp_syms().patching_rect;
    if (argv[0].type == atomtype_obj && argv[0].value.v_obj && !object_isnogood(argv[0].value.v_obj) &&
        object_classname(argv[0].value.v_obj) != jp_syms().dictionary) {
        v = static_cast<object *>(argv[0].value.v_obj);
        which = rect_name_for_view(v);
    } else if (argv[0].type == atomtype_sym) {
        which = argv[0].value.v_sym;
    }
    const std::vector<object *> boxes = resolve_boxes(c->patcher, argc - 1, argv + 1);
    const bool inside = replaying(c);
    if (!inside) {
        jpatchercontroller_begintransaction_command(c, S("fixwidth"));
        saveboxrects(c, UNDOABLE_LIST_UNDO, which, boxes);
    }
    for (object *b : boxes) jpatchercontroller_dofixwidth(c, b, v);
    if (!inside) {
        // The fitted rectangles are saved rather than the request to fit, so redo brings back
        // these exact sizes instead of measuring the text again.
        saveboxrects(c, UNDOABLE_LIST_DO, which, boxes);
        jpatchercontroller_endtransaction(c);
    }
    return 0;
}

// Lines boxes up in a row or a column, whichever they already resemble more. Duplicates are
// dropped when the boxes are resolved, so the count is tested again after the argument check.
long ctl_alignboxes(jpatchercontroller *c, symbol *, long argc, atom *argv)
{
    if (!c || argc < 3 || !argv) return 0;
    symbol *which = atom_getsym(argv);
    const std::vector<object *> boxes = resolve_boxes(c->patcher, argc - 1, argv + 1);
    if (boxes.size() < 2 || !is_rect_name(which)) return 0;
    double minx = HUGE_VAL, maxx = -HUGE_VAL, miny = HUGE_VAL, maxy = -HUGE_VAL;
    for (object *b : boxes) {
        const rect r = box_rect(b, which);
        minx = std::min(minx, r.x), maxx = std::max(maxx, r.x);
        miny = std::min(miny, r.y), maxy = std::max(maxy, r.y);
    }
    // The smaller spread is the one flattened. Boxes at (10,50), (100,60) and (200,55) spread 190
    // across and 10 down, so they form a row; equal spreads make a column.
    const bool row = maxy - miny < maxx - minx;
    double target = 0;
    // The leftmost box of a row, or the topmost of a column, gives the shared coordinate; in the
    // row above every y becomes 50. The exact comparison works because the minimum is a copy of
    // one of these same values. On a tie the first box in list order wins.
    for (object *b : boxes) {
        const rect r = box_rect(b, which);
        if (row && r.x == minx) {
            target = r.y;
            break;
        }
        if (!row && r.y == miny) {
            target = r.x;
            break;
        }
    }
    jpatchercontroller_begintransaction_command(c, S("lineup"));
    // The anchor box is written too, with its own position. Each call records its old and new
    // rectangle inside this one transaction, so a single undo takes back the whole line-up.
    for (object *b : boxes) {
        const rect r = box_rect(b, which);
        move_box_to(c, b, which, row ? r.x : target, row ? target : r.y);
    }
    jpatchercontroller_endtransaction(c);
    return 0;
}

// The infinities let the first box replace all four edges. With no boxes the result stays inside
// out, so callers check the count first.
struct Bounds {
    double left = HUGE_VAL, right = -HUGE_VAL, top = HUGE_VAL, bottom = -HUGE_VAL;
};

Bounds bounds_of(const std::vector<object *> &boxes, symbol *which)
{
    Bounds b;
    for (object *o : boxes) {
        const rect r = box_rect(o, which);
        b.left = std::min(b.left, r.x), b.right = std::max(b.right, r.x + r.width);
        b.top = std::min(b.top, r.y), b.bottom = std::max(b.bottom, r.y + r.height);
    }
    return b;
}

long ctl_alignboxes_specific(jpatchercontroller *c, symbol *, long argc, atom *argv)
{
    if (!c || argc < 4 || !argv) return 0;
    symbol *which = atom_getsym(argv), *mode = atom_getsym(argv + 1);
    const std::vector<object *> boxes = resolve_boxes(c->patcher, argc - 2, argv + 2);
    if (boxes.size() < 2 || !is_rect_name(which)) return 0;
    // Taken once, before any box moves, so all boxes align to the original outline and not to one
    // that shifts as they go.
    const Bounds b = bounds_of(boxes, which);
    jpatchercontroller_begintransaction_submenu_command(c, S("alignmenu"), mode);
    for (object *o : boxes) {
        const rect r = box_rect(o, which);
        // Only one coordinate changes per mode. For boxes at x 0 with width 100 and x 50 with
        // width 20, the outline runs from 0 to 100, so align_center puts the second at 50 - 10 =
        // 40.
        double x = r.x, y = r.y;
        const std::string m = mode ? mode->name : "";
        if (m == "align_left")
            x = b.left;
        else if (m == "align_center")
            x = (b.left + b.right) / 2 - r.width / 2;
        else if (m == "align_right")
            x = b.right - r.width;
        else if (m == "align_top")
            y = b.top;
        else if (m == "align_middle")
            y = (b.top + b.bottom) / 2 - r.height / 2;
        else if (m == "align_bottom")
            y = b.bottom - r.height;
        else
            y = b.bottom;  // an unknown mode sets the top edge to the lowest bottom edge
        move_box_to(c, o, which, x, y);
    }
    jpatchercontroller_endtransaction(c);
    return 0;
}

// Evens out the space between boxes, not the distance between their origins. At least three
// distinct boxes are needed, because with two there is nothing in between to place.
long ctl_distribute(jpatchercontroller *c, symbol *, long argc, atom *argv)
{
    if (!c || argc < 5 || !argv) return 0;
    symbol *which = atom_getsym(argv), *mode = atom_getsym(argv + 1);
    std::vector<object *> boxes = resolve_boxes(c->patcher, argc - 2, argv + 2);
    if (boxes.size() < 3 || !is_rect_name(which)) return 0;
    const Bounds b = bounds_of(boxes, which);
    const bool horizontal = mode == S("distribute_horizontally");
    const bool vertical = mode == S("distribute_vertically");
    double sum = 0;
    for (object *o : boxes) sum += horizontal ? box_rect(o, which).width : box_rect(o, which).height;
    // The free space is the outline less the boxes' own sizes, split over one gap fewer than there
    // are boxes. Widths 20, 30 and 10 between 0 and 100 leave 40, so two gaps of 20 and positions
    // 0, 40 and 90.
    double gap = horizontal ? (b.right - b.left - sum) : (b.bottom - b.top - sum);
    gap /= static_cast<double>(boxes.size() - 1);
    // Boxes that overlap too much to fit are packed edge to edge and may run past the old outline.
    // A mode that is neither direction also gets no gap, keeps list order and stacks downwards
    // through the else branch below.
    if (gap < 0 || (!horizontal && !vertical)) gap = 0;
    // Sorting by position keeps the boxes in the order they are seen in; the stable sort leaves
    // boxes at the same position in list order.
    if (horizontal || vertical)
        std::stable_sort(boxes.begin(), boxes.end(), [which, horizontal](object *p, object *q) {
            return horizontal ? box_rect(p, which).x < box_rect(q, which).x
                              : box_rect(p, which).y < box_rect(q, which).y;
        });
    jpatchercontroller_begintransaction_submenu_command(c, S("distributemenu"), mode);
    // The first box stays put and each later one is placed from the box before it.
    rect prev = box_rect(boxes.front(), which);
    for (size_t i = 1; i < boxes.size(); ++i) {
        const rect r = box_rect(boxes[i], which);
        if (horizontal)
            move_box_to(c, boxes[i], which, prev.x + prev.width + gap, r.y);
        else
            move_box_to(c, boxes[i], which, r.x, prev.y + prev.height + gap);
        // Read back from the box, so the next one starts from the edge this box really ended up
        // with.
        prev = box_rect(boxes[i], which);
    }
    jpatchercontroller_endtransaction(c);
    return 0;
}

// Puts the boxes back in front of their recorded successors. A cycle among the pairs
// never settles, so there are at most as many passes as pairs.
long ctl_setzorder(jpatchercontroller *c, symbol *, long argc, atom *argv)
{
    if (!c || argc < 2 || !argv) return 0;
    if (argc % 2) return -1;
    const long pairs = argc / 2;
    for (long pass = 0; pass < pairs; ++pass) {
        // Moving one box can part a pair already handled. For A before B and B before C, with the
        // order C, A, B, the first pass finds A right and moves B, giving B, C, A; the second pass
        // then moves A in front of B.
        bool changed = false;
        for (long i = 0; i < pairs; ++i) {
            object *box = jpatcher_boxfromatom(c->patcher, argv + 2 * i);
            if (!box) continue;
            object *next = nullptr;
            atom *succ = argv + 2 * i + 1;
            // The empty symbol stands for a box with nothing after it and leaves next null.
            if (!(succ->type == atomtype_sym && succ->value.v_sym == jp_syms().empty))
                next = jpatcher_boxfromatom(c->patcher, succ);
            if (jbox_get_nextobject(box) == next) continue;
            // A successor name that no longer resolves isn't the same as having none: the box
            // keeps its place instead of being sent to the end.
            if (!next && succ->type == atomtype_sym && succ->value.v_sym != jp_syms().empty) continue;
            jbox_orderbefore(reinterpret_cast<jbox *>(box), next);
            changed = true;
        }
        if (!changed) break;
    }
    return 0;
}

// Shared body of the six stacking messages. Undo goes back to the saved order, while redo sends
// the same message again and comes through the replaying branch, which hands the atoms straight to
// the patcher. A non-null attr names a box attribute that the message also changes and undo has to
// restore.
long zorder_edit(jpatchercontroller *c, const char *command, const char *message, const char *attr, long argc,
                 atom *argv)
{
    if (!c) return -1;
    atom rv{};
    if (replaying(c)) {
        object_method_typed(c->patcher, S(message), argc, argv, &rv);
        return 0;
    }
    const std::vector<object *> boxes = resolve_boxes(c->patcher, argc, argv);
    jpatchercontroller_begintransaction_command(c, S(command));
    savezorders(c, UNDOABLE_LIST_UNDO, boxes);
    add_do(c, S(message), monikers(c->patcher, boxes));
    if (attr) saveattr(c, UNDOABLE_LIST_UNDO, boxes, S(attr));
    // A second set of monikers is needed because the first now belongs to the recorded invocation.
    // This set is only lent to the patcher and freed right after.
    std::vector<atom> mk = monikers(c->patcher, boxes);
    object_method_typed(c->patcher, S(message), static_cast<long>(mk.size()), mk.data(), &rv);
    free_atoms(mk);
    jpatchercontroller_endtransaction(c);
    return 0;
}

long ctl_bringtofront(jpatchercontroller *c, symbol *, long argc, atom *argv)
{
    return zorder_edit(c, "bfront", "bringtofront", nullptr, argc, argv);
}

long ctl_sendtoback(jpatchercontroller *c, symbol *, long argc, atom *argv)
{
    return zorder_edit(c, "back", "sendtoback", nullptr, argc, argv);
}

long ctl_bringforward(jpatchercontroller *c, symbol *, long argc, atom *argv)
{
    return zorder_edit(c, "forward", "bringforward", nullptr, argc, argv);
}

long ctl_sendbackward(jpatchercontroller *c, symbol *, long argc, atom *argv)
{
    return zorder_edit(c, "backward", "sendbackward", nullptr, argc, argv);
}

long ctl_includebg(jpatchercontroller *c, symbol *, long argc, atom *argv)
{
    return zorder_edit(c, "includebg", "includebg", "background", argc, argv);
}

long ctl_excludebg(jpatchercontroller *c, symbol *, long argc, atom *argv)
{
    return zorder_edit(c, "excludebg", "excludebg", "background", argc, argv);
}

// Runs fn on each cord between two midpoint saves. Redo therefore restores the saved shapes and
// doesn't depend on fn giving the same result a second time.
long reshape_lines(jpatchercontroller *c, const char *command, long (*fn)(object *), long argc, atom *argv)
{
    if (!c) return -1;
    const std::vector<object *> lines = resolve_lines(c->patcher, argc, argv);
    const bool inside = replaying(c);
    if (!inside) {
        jpatchercontroller_begintransaction_command(c, S(command));
        savemidpoints(c, UNDOABLE_LIST_UNDO, lines);
    }
    for (object *l : lines) fn(l);
    if (!inside) {
        savemidpoints(c, UNDOABLE_LIST_DO, lines);
        jpatchercontroller_endtransaction(c);
    }
    return 0;
}

long ctl_alignlines(jpatchercontroller *c, symbol *, long argc, atom *argv)
{
    return reshape_lines(c, "lineup", jpatchline_lineup, argc, argv);
}

long ctl_route(jpatchercontroller *c, symbol *, long argc, atom *argv)
{
    return reshape_lines(c, "route", jpatchline_route, argc, argv);
}

// Resolves the atoms, then adds valid cord objects that were passed directly but didn't come out
// of the resolving. The search keeps a cord from being listed, and so moved, twice.
std::vector<object *> lines_of(jpatchercontroller *c, long count, atom *lines)
{
    std::vector<object *> out = resolve_lines(c->patcher, count, lines);
    for (long i = 0; i < count && lines; ++i)
        if (lines[i].type == atomtype_obj && jpatchline_valid(lines[i].value.v_obj) &&
            std::find(out.begin(), out.end(), lines[i].value.v_obj) == out.end())
            out.push_back(static_cast<object *>(lines[i].value.v_obj));
    return out;
}

// Applies fn to the cords with midpoint saves around it. With record 0, or during a replay, only
// fn runs, so a caller that passes 0 has to do its own saving.
template <typename F>
long shape_edit(jpatchercontroller *c, long record, const std::vector<object *> &lines, F fn)
{
    const bool recording = record && !replaying(c);
    std::vector<atom> a = object_atoms(lines);
    if (recording) jpatchercontroller_savelinemidpoints(c, 0, static_cast<long>(a.size()), a.data());
    for (object *l : lines) fn(l);
    if (recording) jpatchercontroller_savelinemidpoints(c, 1, static_cast<long>(a.size()), a.data());
    return 0;
}

}  // namespace

// Calls the handler directly rather than sending a message, so the caller gets its real result,
// including -1 for a box that doesn't resolve.
long jpatchercontroller_setboxrect(jpatchercontroller *c, long flags, atom *box, symbol *which, rect *r)
{
    if (!c || !box || !which || !r) return -1;
    std::vector<atom> a = setboxrect_args(which, flags, *box, *r);
    return ctl_setboxrect(c, S("setboxrect"), 7, a.data());
}

long jpatchercontroller_moveboxes(jpatchercontroller *c, long count, atom *boxes, symbol *which, double dx,
                                  double dy)
{
    if (!c || count < 1 || !boxes) return -1;
    std::vector<atom> a(3);
    atom_setsym(&a[0], which);
    atom_setfloat(&a[1], dx);
    atom_setfloat(&a[2], dy);
    a.insert(a.end(), boxes, boxes + count);
    return ctl_moveboxes(c, S("moveboxes"), static_cast<long>(a.size()), a.data());
}

// Bad pointers or a negative count give -1, but too few boxes is no error: the handler then does
// nothing and answers 0.
long jpatchercontroller_distribute(jpatchercontroller *c, symbol *which, symbol *mode, long count,
                                   atom *boxes)
{
    if (!c || count < 0 || (count && !boxes)) return -1;
    std::vector<atom> a(2);
    atom_setsym(&a[0], which);
    atom_setsym(&a[1], mode);
    if (count) a.insert(a.end(), boxes, boxes + count);
    return ctl_distribute(c, S("distribute"), static_cast<long>(a.size()), a.data());
}

// Puts all the boxes at the same x and y, keeping their sizes. Nothing is recorded, so undo won't
// know of it.
void jpatchercontroller_assignboxposition(jpatchercontroller *c, long count, atom *boxes, symbol *which,
                                          double x, double y)
{
    if (!c || !is_rect_name(which)) return;
    for (object *b : resolve_boxes(c->patcher, count, boxes)) {
        rect r = box_rect(b, which);
        r.x = x;
        r.y = y;
        jbox_set_rect_for_sym(b, which, &r);
    }
}

// The first atom is a rectangle name or the view to take it from, and the rest are boxes. It fills
// only the undo list, so call it with a command open and before the boxes change.
void jpatchercontroller_saveboxrect(jpatchercontroller *c, long count, atom *atoms)
{
    if (!c || count < 2 || !atoms) return;
    symbol *which = atoms[0].type == atomtype_sym
                        ? atoms[0].value.v_sym
                        : rect_name_for_view(static_cast<object *>(atom_getobj(atoms)));
    saveboxrects(c, UNDOABLE_LIST_UNDO, which, resolve_boxes(c->patcher, count - 1, atoms + 1));
}

// Any list value other than UNDOABLE_LIST_DO counts as undo.
void jpatchercontroller_dosaveboxrects(jpatchercontroller *c, long list, symbol *which, long count,
                                       atom *boxes)
{
    if (!c || !is_rect_name(which)) return;
    saveboxrects(c, list == UNDOABLE_LIST_DO ? UNDOABLE_LIST_DO : UNDOABLE_LIST_UNDO, which,
                 resolve_boxes(c->patcher, count, boxes));
}

// Records a change that has already been made: the old geometry comes from the caller and the new
// is read from the box. It needs an open command and answers -1 without one. An oldfontsize of 0
// leaves the font out of the history.
long jpatchercontroller_finishmoveorsizebox(jpatchercontroller *c, object *box, symbol *which, rect *old,
                                            double oldfontsize)
{
    if (!c || !c->current || !box || !old || !is_rect_name(which)) return -1;
    atom m;
    if (!moniker_atom(c->patcher, box, &m)) return -1;
    add(c, UNDOABLE_LIST_UNDO, make(c, S("setboxrect"), setboxrect_args(which, 1, m, *old)));
    const double now = jbox_get_fontsize(box);
    if (oldfontsize > 0 && oldfontsize != now) {
        for (auto [list, size] :
             {std::pair{UNDOABLE_LIST_UNDO, oldfontsize}, std::pair{UNDOABLE_LIST_DO, now}}) {
            // Each invocation takes over the moniker it is given, so every entry gets a fresh one
            // instead of sharing m.
            atom t;
            if (!moniker_atom(c->patcher, box, &t)) continue;
            std::vector<atom> a(5);
            atom_setsym(&a[0], S("fontsize"));
            atom_setlong(&a[1], -1);
            atom_setlong(&a[2], 1);
            atom_setfloat(&a[3], size);
            a[4] = t;
            add(c, list, make(c, S("setattr"), a));
        }
    }
    atom d;
    if (moniker_atom(c->patcher, box, &d))
        add(c, UNDOABLE_LIST_DO,
            make(c, S("setboxrect"), setboxrect_args(which, 1, d, box_rect(box, which))));
    return 0;
}

// Asks the box to fit its own width and records nothing; ctl_fixwidth does the saving. Boxes whose
// class has no bfixwidth method are passed over.
void jpatchercontroller_dofixwidth(jpatchercontroller *, object *box, object *view)
{
    static symbol *bfixwidth = gensym("bfixwidth");
    if (!box || object_isnogood(box) || !zgetfn(box, bfixwidth)) return;
    atom a;
    if (view) {
        atom_setobj(&a, view);
        typedmess(box, bfixwidth, 1, &a);
        return;
    }
    // Without a view the patching rectangle is fitted, and the presentation rectangle as well for
    // boxes that are in the presentation.
    atom_setsym(&a, jp_syms().patching_rect);
    typedmess(box, bfixwidth, 1, &a);
    if (jbox_get_presentation(box)) {
        atom_setsym(&a, jp_syms().presentation_rect);
        typedmess(box, bfixwidth, 1, &a);
    }
}

// Selector 0 fills the undo list and any other value the do list, so a full edit takes one call
// before the cords change and one after.
void jpatchercontroller_savelinemidpoints(jpatchercontroller *c, long selector, long count, atom *lines)
{
    if (!c) return;
    const std::vector<object *> items = lines_of(c, count, lines);
    jpatchercontroller_begintransaction_localized(c, S("movelines"));
    savemidpoints(c, selector ? UNDOABLE_LIST_DO : UNDOABLE_LIST_UNDO, items);
    jpatchercontroller_endtransaction(c);
}

long jpatchercontroller_movelines(jpatchercontroller *c, long record, long count, atom *lines, double dx,
                                  double dy)
{
    if (!c) return -1;
    return shape_edit(c, record, lines_of(c, count, lines),
                      [dx, dy](object *l) { jpatchline_offsetmidpoints(l, dx, dy); });
}

// Shifts one segment of a single cord by sending it the movesegment message. An invalid cord gives
// -1 before anything is recorded.
long jpatchercontroller_movesegment(jpatchercontroller *c, object *line, long record, long segment, double dx,
                                    double dy)
{
    if (!c || !line || !jpatchline_valid(line)) return -1;
    atom a;
    atom_setobj(&a, line);
    return shape_edit(c, record, lines_of(c, 1, &a), [segment, dx, dy](object *l) {
        atom args[3], rv{};
        atom_setlong(args, segment);
        atom_setfloat(args + 1, dx);
        atom_setfloat(args + 2, dy);
        object_method_typed(l, S("movesegment"), 3, args, &rv);
    });
}

// Both midpoint saves sit in one transaction here, so the removal is undone as one step. During a
// replay the segment is simply removed.
long jpatchercontroller_removesegment(jpatchercontroller *c, atom *line, long segment)
{
    if (!c || !line) return -1;
    const std::vector<object *> lines = lines_of(c, 1, line);
    if (lines.empty()) return -1;
    if (replaying(c)) {
        jpatchline_removesegment(lines[0], segment);
        return 0;
    }
    jpatchercontroller_begintransaction_localized(c, S("removesegment"));
    savemidpoints(c, UNDOABLE_LIST_UNDO, lines);
    jpatchline_removesegment(lines[0], segment);
    savemidpoints(c, UNDOABLE_LIST_DO, lines);
    jpatchercontroller_endtransaction(c);
    return 0;
}

// Moves boxes sideways so that cords between them run straight down. Only patching rectangles
// change, and each box keeps its y.
void jpatchercontroller_alignconnections_imp(jpatchercontroller *c, long count, atom *boxes)
{
    if (!c || count < 1 || !boxes) return;
    jpatcher *p = c->patcher;
    long n = 0;
    atom *lines = nullptr;
    // Leaving here is fine because the temp marks haven't been pushed yet; past this point they
    // have to be popped and the array of cords freed.
    if (jpatcher_getfullyconnectedlines(p, count, boxes, &n, &lines) != RUV_ERR_NONE || !lines) return;
    jpatcher_box_pushtemp(p);
    jpatcher_box_cleartemp(p);
    bool opened = false;
    for (long i = 0; i < n; ++i) {
        object *l = static_cast<object *>(atom_getobj(lines + i));
        const long outnum = jpatchline_get_outletnum(l), innum = jpatchline_get_inletnum(l);
        // Only cords that use the first outlet or the first inlet are straightened.
        if (outnum != 0 && innum != 0) continue;
        auto *b1 = reinterpret_cast<jbox *>(jpatchline_get_box1(l));
        auto *b2 = reinterpret_cast<jbox *>(jpatchline_get_box2(l));
        if (!b1 || !b2) continue;
        rect out{}, in{};
        jbox_ioplacement(b1, nullptr, outnum, &out, nullptr, 1);
        jbox_ioplacement(b2, nullptr, innum, &in, nullptr, 0);
        const rect r1 = box_rect(reinterpret_cast<object *>(b1), jp_syms().patching_rect);
        const rect r2 = box_rect(reinterpret_cast<object *>(b2), jp_syms().patching_rect);
        // The placements are relative to the box, so its x is added to get the centre of the
        // outlet or inlet in the patcher. A source at 100 with its outlet centred at 10 gives 110;
        // a target at 50 with its inlet centred at 5 gives 55.
        const double outx = r1.x + out.x + out.width / 2, inx = r2.x + in.x + in.width / 2;
        // Opened at the first cord that qualifies, so a selection without one leaves no empty
        // command behind.
        if (!opened) {
            jpatchercontroller_begintransaction_command(c, S("lineupconnections"));
            opened = true;
        }
        if (innum != 0) {
            // A marked box has already served as the fixed end of another cord. Moving it now
            // would bend that cord again, so this one is skipped.
            if (jpatcher_box_checktemp(p, b1)) continue;
            move_box_to(c, reinterpret_cast<object *>(b1), jp_syms().patching_rect, r1.x + inx - outx, r1.y);
            jpatcher_box_settemp(p, b2, 1);
        } else {
            if (jpatcher_box_checktemp(p, b2)) continue;
            // With the centres at 110 and 55, the target goes from 50 to 50 + 110 - 55 = 105,
            // which puts its inlet at 110 under the outlet.
            move_box_to(c, reinterpret_cast<object *>(b2), jp_syms().patching_rect, r2.x + outx - inx, r2.y);
            jpatcher_box_settemp(p, b1, 1);
        }
    }
    jpatcher_box_poptemp(p);
    sysmem_freeptr(lines);
    if (opened) jpatchercontroller_endtransaction(c);
}

// Binds the list messages to their handlers. Recorded commands name these messages, setboxrect and
// bringtofront among them, so renaming an entry would leave its undo or redo step without a
// handler.
void jpatchercontroller_register_geometry(ruvclass *c)
{
    struct Entry {
        const char *name;
        // Handlers have to match this signature exactly. The table checks that; the cast to method
        // at registration would hide a mismatch.
        long (*fn)(jpatchercontroller *, symbol *, long, atom *);
    };
    const Entry entries[] = {
        {"setboxrect", ctl_setboxrect},     {"moveboxes", ctl_moveboxes},
        {"sizeboxes", ctl_sizeboxes},       {"fixwidth", ctl_fixwidth},
        {"alignboxes", ctl_alignboxes},     {"alignboxes_specific", ctl_alignboxes_specific},
        {"distribute", ctl_distribute},     {"setzorder", ctl_setzorder},
        {"bringtofront", ctl_bringtofront}, {"sendtoback", ctl_sendtoback},
        {"bringforward", ctl_bringforward}, {"sendbackward", ctl_sendbackward},
        {"includebg", ctl_includebg},       {"excludebg", ctl_excludebg},
        {"alignlines", ctl_alignlines},     {"route", ctl_route},
    };
    for (const Entry &e : entries)
        class_addmethod(c, reinterpret_cast<method>(e.fn), e.name, atomtype_gimme, 0);
}
