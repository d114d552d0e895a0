// Temporary marks over a patcher's boxes and cords, nesting one bit per level, and
// the questions answered with them in one walk of the cord list: the cords inside,
// touching, entering or leaving a set of boxes, a box's cord counts, the cord between
// two objects and the boxes reachable downstream of a box.
#include <vector>

#include "patcher/boxes/jbox_internal.h"
#include "patcher/boxes/jpatchline_internal.h"
#include "patcher/document/jpatcher_internal.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/jpatcher_api.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/post.h"
#include "ruv/sysmem.h"

namespace {

// Null when o is null or fails jbox_valid, so callers test one pointer in place of two conditions.
jbox *as_box(object *o)
{
    return o && jbox_valid(o) ? reinterpret_cast<jbox *>(o) : nullptr;
}

// A cord of the patcher's list joins live boxes of the same patcher (cords go with
// their boxes), so its ends are read straight from the records: these questions walk
// every cord, and checking each end against the object registry made them slower
// per cord the larger the patcher.
bool end_marked(uint64_t mark, object *box)
{
    return box && (jbox_marks(reinterpret_cast<const jbox *>(box)) & mark);
}

// Which end of a cord must lie in the set.
enum class Ends { Both, Either, Destination, Source };

// With the set {A, B} and the cords A to B, B to C and D to A, Both accepts only A to B, Either
// accepts all three, Destination accepts A to B and D to A, and Source accepts A to B and B to C.
bool matches(uint64_t mark, object *line, Ends ends)
{
    const auto *l = reinterpret_cast<const jpatchline *>(line);
    const bool from = end_marked(mark, l->box1);
    const bool to = end_marked(mark, l->box2);
    switch (ends) {
        case Ends::Both:
            return from && to;
        case Ends::Either:
            return from || to;
        case Ends::Destination:
            return to;
        case Ends::Source:
            return from;
    }
    return false;
}

// Runs inside its own mark level, so a set that a caller has already pushed is still intact
// afterwards. The outputs are zeroed before the patcher is checked, so they read as an empty
// answer on every later failure. Finding no cord is a success with a count of 0 and a null array.
ruv_err lines_query(jpatcher *x, long count, atom *boxes, long *result_count, atom **result, Ends ends)
{
    if (!result_count || !result) return RUV_ERR_GENERIC;
    *result_count = 0;
    *result = nullptr;
    if (!jpatcher_valid(x)) return RUV_ERR_INVALID_PTR;
    jpatcher_box_pushtemp(x);
    // Popping a level leaves its bit set in the boxes, so bits from an earlier use of this level
    // must go before the new set is marked. Otherwise those boxes would count as members.
    jpatcher_box_cleartemp(x);
    jpatcher_box_marktemp(x, count, boxes);
    ruv_err err = RUV_ERR_NONE;
    std::vector<object *> found;
    if (x->lines) {
        // Records far apart in memory: a cord's record is asked for ahead of its ends'
        // marks, and those ahead of the test, so that the walk waits on neither.
        const ObjectList &lines = *x->lines;
        // Cord 40 has its record requested at k = 8 and its ends' state at k = 24, and it is
        // tested at k = 40. The record distance must stay the larger one, since box1 and box2 are
        // read from the record to find the marks.
        constexpr size_t kRecordAhead = 32, kMarkAhead = 16;
        const size_t n = lines.size();
        for (size_t k = 0; k < n; ++k) {
            if (k + kRecordAhead < n)
                __builtin_prefetch(&reinterpret_cast<const jpatchline *>(lines[k + kRecordAhead])->box1);
            if (k + kMarkAhead < n) {
                const auto *ahead = reinterpret_cast<const jpatchline *>(lines[k + kMarkAhead]);
                // The marks are bits of the word after the box's state.
                if (ahead->box1) __builtin_prefetch(&reinterpret_cast<const jbox *>(ahead->box1)->state);
                if (ahead->box2) __builtin_prefetch(&reinterpret_cast<const jbox *>(ahead->box2)->state);
            }
            if (matches(x->tempmark, lines[k], ends)) found.push_back(lines[k]);
        }
    }
    if (!found.empty()) {
        const long n = static_cast<long>(found.size());
        // The array passes to the caller, as nothing here keeps a pointer to it. It comes from
        // sysmem_newptr and holds references to the cords themselves, in the order of the
        // patcher's list.
        auto *out = static_cast<atom *>(sysmem_newptr(static_cast<long>(n * sizeof(atom))));
        if (out) {
            for (long i = 0; i < n; ++i) atom_setobj(out + i, found[static_cast<size_t>(i)]);
            *result_count = n;
            *result = out;
        } else {
            err = RUV_ERR_OUT_OF_MEMORY;
        }
    }
    // Reached after a failed allocation too, so each push above is matched by one pop.
    jpatcher_box_poptemp(x);
    return err;
}

// Tries the patcher's own reading of the atom first, then takes it as an object shown in a box.
// The result is null when neither finds a box.
object *box_from_atom(jpatcher *x, atom *a)
{
    if (object *b = jpatcher_boxfromatom(x, a)) return b;
    // An object shown in a box of this patcher names that box.
    if (a && a->type == atomtype_obj && a->value.v_obj && !object_isnogood(a->value.v_obj)) {
        auto *o = static_cast<object *>(a->value.v_obj);
        // The object's own link to its box is the quick way, but it counts only if that box is in
        // this patcher. Otherwise the boxes are searched for one that shows the object.
        jbox *b = jbox_fromobject(o);
        if (b && jbox_valid(b) && b->patcher == x) return reinterpret_cast<object *>(b);
        if (x->boxes)
            for (object *box : *x->boxes)
                if (jbox_getobject(reinterpret_cast<jbox *>(box)) == o) return box;
    }
    return nullptr;
}

// Depth-first walk along outgoing cords. Here any non-zero mark word means visited, and tempmark
// is a running count of marked boxes, not a level bit. With A marked, tempmark at 1 and cords A to
// B, B to C and C to A, it marks B and C, ends with tempmark at 3, and stops at A because A is
// already marked. The answer is in the marks and tempmark; the return value is always 0.
long mark_downstream(jpatcher *x, object *box)
{
    if (!x->lines) return 0;
    const ObjectList lines = *x->lines;
    for (object *l : lines) {
        if (jpatchline_get_box1(l) != box) continue;
        jbox *to = as_box(jpatchline_get_box2(l));
        if (!to || jbox_marks(to)) continue;
        jbox_set_marks(to, 1);
        ++x->tempmark;
        mark_downstream(x, reinterpret_cast<object *>(to));
    }
    return 0;
}

}  // namespace

// ---- box marks ----

void jpatcher_box_pushtemp(jpatcher *x)
{
    // Successive pushes give 1, 2, 4 and so on; 0 means that no set is pushed.
    if (jpatcher_valid(x)) x->tempmark = x->tempmark ? x->tempmark << 1 : 1;
}

void jpatcher_box_poptemp(jpatcher *x)
{
    // From 4 back to 2, and from 1 to 0. Only the patcher's level changes: the boxes keep the bit
    // until a later clear.
    if (jpatcher_valid(x)) x->tempmark >>= 1;
}

void jbox_cleartemp(jbox *b, jpatcher *x)
{
    // Removes the current level's bit alone, so the box stays in the sets of the outer levels.
    if (b && jpatcher_valid(x)) jbox_set_marks(b, jbox_marks(b) & ~x->tempmark);
}

void jpatcher_box_cleartemp(jpatcher *x)
{
    if (!jpatcher_valid(x) || !x->boxes) return;
    // At level 4 this keeps every bit but the third. With nothing pushed it is all ones, and the
    // loop changes no mark.
    const uint64_t keep = ~x->tempmark;
    for (object *o : *x->boxes) {
        jbox *b = reinterpret_cast<jbox *>(o);
        // A box without farmarks is masked directly in nearmarks, which spares the two calls for
        // each box.
        if (b->farmarks)
            jbox_set_marks(b, jbox_marks(b) & keep);
        else
            b->nearmarks &= static_cast<unsigned>(keep);
    }
}

void jbox_counttemp(jbox *b, jbox_tempcounter *counter)
{
    // The counter carries the patcher because the patcher's tempmark says which bit to test. The
    // count is only added to, so the caller sets its starting value.
    if (b && counter && jpatcher_valid(counter->patcher) && (jbox_marks(b) & counter->patcher->tempmark))
        ++counter->count;
}

void jpatcher_box_marktemp(jpatcher *x, long count, atom *boxes)
{
    if (!jpatcher_valid(x)) return;
    // With no level pushed the mark is 0, and setting it would silently mark nothing.
    if (!x->tempmark) {
        bug("jpatcher_box_marktemp: not inside jpatcher_box_pushtemp!");
        return;
    }
    // Atoms that name no valid box are skipped, and a box named twice is simply marked again with
    // the same bit.
    for (long i = 0; boxes && i < count; ++i)
        if (jbox *b = as_box(box_from_atom(x, boxes + i))) jbox_set_marks(b, jbox_marks(b) | x->tempmark);
}

void jpatcher_box_settemp(jpatcher *x, jbox *b, long flag)
{
    if (!jpatcher_valid(x) || !b) return;
    if (flag)
        jbox_set_marks(b, jbox_marks(b) | x->tempmark);
    else
        jbox_set_marks(b, jbox_marks(b) & ~x->tempmark);
}

uint64_t jpatcher_box_checktemp(jpatcher *x, jbox *b)
{
    // The answer is the level's bit itself, not 1: a marked box gives 4 at the third level. Test
    // it for non-zero.
    return jpatcher_valid(x) && b ? (jbox_marks(b) & x->tempmark) : 0;
}

// ---- cord marks ----

void jpatcher_patchline_marktemp(jpatcher *x, long count, atom *lines)
{
    if (!jpatcher_valid(x)) return;
    // A cord's mark is a single flag with no levels, so unlike box marks these do not nest: a
    // second use adds to the same set until the cords are cleared. Atoms that hold no object are
    // passed over.
    for (long i = 0; lines && i < count; ++i) {
        if (lines[i].type != atomtype_obj || !lines[i].value.v_obj) continue;
        object *o = jpatcher_objectformoniker(x, static_cast<object *>(lines[i].value.v_obj));
        jpatchline_setmark(o, true);
    }
}

void jpatchline_cleartemp(object *line)
{
    jpatchline_setmark(line, false);
}

void jpatchline_counttemp(object *line, long *count)
{
    if (count && jpatchline_marked(line)) ++*count;
}

long jpatchline_checktemp(object *line)
{
    return jpatchline_marked(line) ? 1 : 0;
}

// ---- connectivity ----

ruv_err jpatcher_getfullyconnectedlines(jpatcher *x, long count, atom *boxes, long *linecount, atom **lines)
{
    return lines_query(x, count, boxes, linecount, lines, Ends::Both);
}

ruv_err jpatcher_getsemiconnectedlines(jpatcher *x, long count, atom *boxes, long *linecount, atom **lines)
{
    return lines_query(x, count, boxes, linecount, lines, Ends::Either);
}

ruv_err jpatcher_getinletlines(jpatcher *x, long count, atom *boxes, long *linecount, atom **lines)
{
    return lines_query(x, count, boxes, linecount, lines, Ends::Destination);
}

ruv_err jpatcher_getoutletlines(jpatcher *x, long count, atom *boxes, long *linecount, atom **lines)
{
    return lines_query(x, count, boxes, linecount, lines, Ends::Source);
}

ruv_err jpatcher_getboxconnectioncounts(jpatcher *x, object *box, long *incoming, long *outgoing)
{
    // A cord from the box back to itself adds one to both counts. An invalid patcher or a null box
    // gives zero counts and still returns RUV_ERR_NONE.
    long in = 0, out = 0;
    if (jpatcher_valid(x) && x->lines && box)
        for (object *l : *x->lines) {
            if (jpatchline_get_box2(l) == box) ++in;
            if (jpatchline_get_box1(l) == box) ++out;
        }
    if (incoming) *incoming = in;
    if (outgoing) *outgoing = out;
    return RUV_ERR_NONE;
}

object *jpatcher_linefromobjects(jpatcher *x, object *source, object *destination, long outletnum, long)
{
    if (!jpatcher_valid(x) || !x->lines) return nullptr;
    for (object *l : *x->lines) {
        jbox *from = as_box(jpatchline_get_box1(l));
        jbox *to = as_box(jpatchline_get_box2(l));
        if (!from || !to || jpatchline_get_outletnum(l) != outletnum) continue;
        // Source and destination are compared with the objects shown in the boxes, not with the
        // boxes. The first match in list order is returned.
        if (jbox_getobject(from) == source && jbox_getobject(to) == destination) return l;
    }
    return nullptr;
}

void jpatcher_freeifconnected(jpatcher *x, object *box)
{
    if (!jpatcher_valid(x) || !x->lines || !box) return;
    // The loop runs over the list newest_first returns, not over x->lines, so freeing a cord does
    // not disturb the iteration.
    for (object *l : newest_first(x->lines))
        if (jpatchline_get_box1(l) == box || jpatchline_get_box2(l) == box) object_free(l);
}

void jpatcher_updatelines(jpatcher *x)
{
    if (!jpatcher_valid(x)) return;
    for (object *l : newest_first(x->lines)) jpatcher_linenotify(x, l, jp_syms().linechanged);
}

void jpatcher_applytolines(jpatcher *x, jpatcher_linefn fn, void *a, void *b, void *c)
{
    if (!jpatcher_valid(x) || !x->lines || !fn) return;
    for (object *l : newest_first(x->lines))
        if (jpatchline_valid(l)) fn(l, a, b, c);
}

long jpatcher_markconnected(jpatcher *x, jbox *b)
{
    if (!jpatcher_valid(x) || !b) return 0;
    // The caller marks b and counts it in tempmark beforehand, and clears the other boxes' words,
    // since a box with any mark is taken as visited and not followed.
    return mark_downstream(x, reinterpret_cast<object *>(b));
}

// Collects the given boxes and all that can be reached downstream of them, each once, in the order
// of the patcher's box list rather than the order of the walk.
ruv_err jpatcher_findconnected(jpatcher *x, long count, atom *boxes, long *found, atom **result)
{
    if (!found || !result) return RUV_ERR_GENERIC;
    *found = 0;
    *result = nullptr;
    if (!jpatcher_valid(x) || !x->boxes) return RUV_ERR_INVALID_PTR;
    if (x->tempmark) return RUV_ERR_GENERIC;  // the box words carry a pushed set
    // The walk reads the whole word as a visited flag, so bits left by popped levels would hide
    // boxes from it.
    for (object *o : *x->boxes) jbox_set_marks(reinterpret_cast<jbox *>(o), 0);
    std::vector<jbox *> starts;
    // Each start is marked as it is found, which drops duplicates. Marking all of them before any
    // walk also keeps a start downstream of another from being counted twice.
    for (long i = 0; boxes && i < count; ++i)
        if (jbox *b = as_box(box_from_atom(x, boxes + i)); b && !jbox_marks(b)) {
            jbox_set_marks(b, 1);
            starts.push_back(b);
        }
    // Starts A and B with cords A to B and B to C begin at 2. A's walk skips B, B's walk adds C,
    // and the total of 3 sizes the result array.
    x->tempmark = starts.size();
    for (jbox *b : starts) jpatcher_markconnected(x, b);
    const long n = static_cast<long>(x->tempmark);
    auto *out = n ? static_cast<atom *>(sysmem_newptr(static_cast<long>(n * sizeof(atom)))) : nullptr;
    long i = 0;
    for (object *o : *x->boxes) {
        jbox *b = reinterpret_cast<jbox *>(o);
        if (jbox_marks(b) && out && i < n) atom_setobj(out + i++, o);
        // Every word is cleared even when the allocation failed, and tempmark goes back to 0
        // before the error return. A count left there would be taken for a pushed level by the
        // next call.
        jbox_set_marks(b, 0);
    }
    x->tempmark = 0;
    if (n && !out) return RUV_ERR_OUT_OF_MEMORY;
    *found = i;
    *result = out;
    return RUV_ERR_NONE;
}

namespace {

object *linefromobjects_message(jpatcher *x, object *source, object *destination, long outletnum,
                                long inletnum)
{
    return jpatcher_linefromobjects(x, source, destination, outletnum, inletnum);
}

}  // namespace

void jpatcher_register_mark_methods(ruvclass *c)
{
    class_addmethod(c, reinterpret_cast<method>(linefromobjects_message), "linefromobjects", atomtype_cant,
                    0);
    class_addmethod(c, reinterpret_cast<method>(jpatcher_findconnected), "findconnected", atomtype_cant, 0);
}
