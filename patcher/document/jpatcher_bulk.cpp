// The patcher's messages over many boxes at once (drawing order, the background
// layer, moving and sizing by a delta) and its small utilities: the paste offset,
// scaling boxes and fonts, the log of new boxes and the box listeners.
#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "patcher/boxes/jbox_internal.h"
#include "patcher/document/jpatcher_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/binbuf.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatchline.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace {

symbol *S(const char *t)
{
    return gensym(t);
}

jbox *as_box(object *o)
{
    return reinterpret_cast<jbox *>(o);
}

// Runs `fn` with the named boxes marked, keeping the mark frame balanced.
template <typename F>
void with_marked(jpatcher *x, long argc, atom *argv, F fn)
{
    // The frame is pushed before it is cleared, so the marks of a caller already using them come
    // back at the pop. `fn` must therefore read the marks while it runs, not after.
    jpatcher_box_pushtemp(x);
    jpatcher_box_cleartemp(x);
    jpatcher_box_marktemp(x, argc, argv);
    fn();
    jpatcher_box_poptemp(x);
}

// Moves the marked boxes to the front (or back) of their layer in one pass, keeping
// their order among themselves: the same outcome as moving them one by one in list
// order, without shifting the list once per box.
long move_marked(jpatcher *x, long argc, atom *argv, bool front)
{
    if (!jpatcher_valid(x) || !x->boxes) return -1;
    // While the lists are busy nothing is reordered and no box is notified, yet the answer is 0,
    // as for a move that was made.
    if (x->listsbusy) return 0;
    std::vector<object *> moved;
    with_marked(x, argc, argv, [&] {
        ObjectList &list = *x->boxes;
        // Four piles, by layer and by marked or not, each filled back to front. Joining whole
        // piles is what keeps the order among the marked boxes and among the rest.
        ObjectList bg_in, bg_out, fg_in, fg_out;
        for (object *o : back_to_front(list)) {
            const bool in = jpatcher_box_checktemp(x, as_box(o)) != 0;
            if (in) moved.push_back(o);
            (as_box(o)->background ? (in ? bg_in : bg_out) : (in ? fg_in : fg_out)).push_back(o);
        }
        ObjectList out;
        out.reserve(list.size());
        auto add = [&out](const ObjectList &part) { out.insert(out.end(), part.begin(), part.end()); };
        // The background piles go in first either way, so a marked background box never passes in
        // front of a foreground one.
        if (front) {
            add(bg_out), add(bg_in), add(fg_out), add(fg_in);
        } else {
            add(bg_in), add(bg_out), add(fg_in), add(fg_out);
        }
        // `out` runs back to front and the patcher's list front to back, hence the reversal. With
        // foreground boxes A B C D from back to front and A and C marked, moving to the front
        // gives `out` = B D A C, stored as C A D B.
        list.assign(out.rbegin(), out.rend());
    });
    // Told only once the list is rewritten and the marks are popped, so whoever hears of it sees
    // the final order.
    for (object *o : moved) jpatcher_boxnotify(x, o, S("zorder"));
    return 0;
}

// Sends each marked box a box message, walking back to front or front to back and
// clearing a box's mark once it has acted, so a box that moves is acted on once.
template <typename F>
long each_marked(jpatcher *x, long argc, atom *argv, bool back_to_front, F fn)
{
    if (!jpatcher_valid(x) || !x->boxes) return -1;
    with_marked(x, argc, argv, [&] {
        // A copy is walked because `fn` may reorder the patcher's own list. The parameter hides
        // the function of the same name, which is why the call needs the leading `::`.
        const ObjectList walk = back_to_front ? ::back_to_front(*x->boxes) : ObjectList(*x->boxes);
        for (object *o : walk) {
            if (!jpatcher_box_checktemp(x, as_box(o))) continue;
            jpatcher_box_settemp(x, as_box(o), 0);
            fn(as_box(o));
        }
    });
    return 0;
}

void bulk_bringtofront(jpatcher *x, symbol *, long argc, atom *argv)
{
    move_marked(x, argc, argv, true);
}

void bulk_sendtoback(jpatcher *x, symbol *, long argc, atom *argv)
{
    move_marked(x, argc, argv, false);
}

void bulk_bringforward(jpatcher *x, symbol *, long argc, atom *argv)
{
    // Front to back, so that where the message moves a box one place, the foremost of two marked
    // neighbours makes way before the other follows. In the opposite order they would just trade
    // places and trade back.
    each_marked(x, argc, argv, false, [](jbox *b) { object_method(b, S("bringforward")); });
}

void bulk_sendbackward(jpatcher *x, symbol *, long argc, atom *argv)
{
    // The mirror of bringing forward: the rearmost marked box goes first.
    each_marked(x, argc, argv, true, [](jbox *b) { object_method(b, S("sendbackward")); });
}

void bulk_includebg(jpatcher *x, symbol *, long argc, atom *argv)
{
    each_marked(x, argc, argv, false, [](jbox *b) { jbox_setbackground(b, 1); });
}

void bulk_excludebg(jpatcher *x, symbol *, long argc, atom *argv)
{
    each_marked(x, argc, argv, false, [](jbox *b) { jbox_setbackground(b, 0); });
}

bool rect_name(symbol *s)
{
    return s == jp_syms().patching_rect || s == jp_syms().presentation_rect;
}

// Adds (a, b) to values `from` and `from` + 1 of the named rectangle of each box.
long shift_boxes(jpatcher *x, long argc, atom *argv, long from)
{
    // The list is the rectangle's name, two deltas, then at least one box, which makes four atoms
    // the minimum.
    if (!jpatcher_valid(x) || argc < 4 || !argv || argv[0].type != atomtype_sym) return -1;
    symbol *which = argv[0].value.v_sym;
    if (!rect_name(which)) return -1;
    const double da = atom_getfloat(argv + 1), db = atom_getfloat(argv + 2);
    std::vector<jbox *> boxes;
    // A box named twice is kept once, or it would be shifted twice. Atoms that lead to no box are
    // passed over.
    for (long i = 3; i < argc; ++i)
        if (object *o = jpatcher_boxfromatom(x, argv + i))
            if (std::find(boxes.begin(), boxes.end(), as_box(o)) == boxes.end()) boxes.push_back(as_box(o));
    long result = 0;
    for (jbox *b : boxes) {
        rect r{};
        jbox_getrect(b, which, &r);
        // Indexes the rectangle as four doubles in a row: x, y, width, height. `from` 0 moves and
        // 2 sizes: with deltas 10 and -5, `from` 2 turns (20, 30, 100, 40) into (20, 30, 110, 35).
        double *v = &r.x;
        v[from] += da;
        v[from + 1] += db;
        // The value returned is that of the last box set, or 0 when no box was found.
        result = jbox_set_rect_for_sym(reinterpret_cast<object *>(b), which, &r);
    }
    // The bends of cords between two moved boxes travel with them.
    if (from == 0 && which == jp_syms().patching_rect && x->lines && !boxes.empty()) {
        // The marks serve here as a quick membership test, sparing a search of `boxes` for both
        // ends of every cord. A cord with only one end among the moved boxes keeps its bends where
        // they are.
        jpatcher_box_pushtemp(x);
        jpatcher_box_cleartemp(x);
        for (jbox *b : boxes) jpatcher_box_settemp(x, b, 1);
        for (object *l : *x->lines) {
            if (jpatchline_get_nummidpoints(l) < 1) continue;
            object *b1 = jpatchline_get_box1(l), *b2 = jpatchline_get_box2(l);
            if (b1 && b2 && jpatcher_box_checktemp(x, as_box(b1)) && jpatcher_box_checktemp(x, as_box(b2)))
                jpatchline_offsetmidpoints(l, da, db);
        }
        jpatcher_box_poptemp(x);
    }
    return result;
}

void bulk_moveboxes(jpatcher *x, symbol *, long argc, atom *argv)
{
    shift_boxes(x, argc, argv, 0);
}

void bulk_sizeboxes(jpatcher *x, symbol *, long argc, atom *argv)
{
    shift_boxes(x, argc, argv, 2);
}

void snaptogrid_notify(jpatcher *x)
{
    jpatcher_patchernotify(x, jp_syms().snaptogrid);
}

// The box listeners, by patcher; a patcher without listeners has no entry.
std::unordered_map<jpatcher *, ObjectList> &listeners()
{
    // Allocated once and never freed, so the table can still be used while static objects are
    // being destroyed at exit.
    static auto *table = new std::unordered_map<jpatcher *, ObjectList>();
    return *table;
}

}  // namespace

// ---- paste offset and scaling ----

void jpatcher_setoffset(jpatcher *x, double ox, double oy)
{
    // Only stores the offset. It then applies to each box jpatcher_newobject makes, until it is
    // set back to 0, 0.
    if (!jpatcher_valid(x)) return;
    x->offset[0] = ox;
    x->offset[1] = oy;
}

void jpatcher_getoffset(jpatcher *x, pt *p)
{
    // On an invalid patcher `p` is left as it was, so the caller should give it a value
    // beforehand.
    if (!jpatcher_valid(x) || !p) return;
    p->x = x->offset[0];
    p->y = x->offset[1];
}

void jpatcher_offsetobject(jpatcher *x, object *box)
{
    if (!jpatcher_valid(x) || !jbox_valid(box)) return;
    const double ox = x->offset[0], oy = x->offset[1];
    if (ox == 0 && oy == 0) return;
    jbox *b = as_box(box);
    rect p{};
    jbox_getrect(b, jp_syms().patching_rect, &p);
    jbox_setrect(b, jp_syms().patching_rect, p.x + ox, p.y + oy, p.width, p.height);
    const rect r = jbox_presentation_rect(b);
    // A presentation rectangle with no width or no height is left alone rather than given a
    // position.
    if (r.width != 0 && r.height != 0)
        jbox_setrect(b, jp_syms().presentation_rect, r.x + ox, r.y + oy, r.width, r.height);
}

void jpatcher_scalebox(object *box, double *ratio)
{
    if (!jbox_valid(box) || !ratio) return;
    jbox *b = as_box(box);
    const double k = *ratio;
    for (symbol *which : {jp_syms().patching_rect, jp_syms().presentation_rect}) {
        rect r{};
        jbox_getrect(b, which, &r);
        // Position scales along with size, so the gaps between boxes scaled by the same ratio keep
        // their proportions: at 1.5, (40, 20, 100, 22) becomes (60, 30, 150, 33).
        jbox_setrect(b, which, r.x * k, r.y * k, r.width * k, r.height * k);
    }
}

void jpatcher_scaleboxfont(object *box, double *ratio)
{
    if (!jbox_valid(box) || !ratio) return;
    // Set through the attribute, not the field, so that the attribute's own setter handles the
    // change.
    object_attr_setfloat(box, S("fontsize"), jbox_fontsize(as_box(box)) * *ratio);
}

// ---- the log of new boxes ----

void jpatcher_beginlognewobjects(jpatcher *x)
{
    // Logs do not nest: a second begin keeps the log already open, and the first end closes it for
    // both.
    if (jpatcher_valid(x) && !x->newobjlog) x->newobjlog = new ObjectList();
}

void jpatcher_endlognewobjects(jpatcher *x)
{
    if (!jpatcher_valid(x)) return;
    delete x->newobjlog;
    x->newobjlog = nullptr;
}

ruv_err jpatcher_getnewobjects(jpatcher *x, long *count, object ***boxes)
{
    if (count) *count = 0;
    if (boxes) *boxes = nullptr;
    // An open log with no boxes gives the same error as no log at all, with the count at 0 and the
    // array null.
    if (!count || !boxes || !jpatcher_valid(x) || !x->newobjlog || x->newobjlog->empty())
        return RUV_ERR_GENERIC;
    const size_t n = x->newobjlog->size();
    // The array is a copy that the caller owns and releases with sysmem_freeptr. The log itself
    // stays open and keeps its contents.
    auto *out = static_cast<object **>(sysmem_newptr(static_cast<long>(n * sizeof(object *))));
    if (!out) return RUV_ERR_GENERIC;
    std::copy(x->newobjlog->begin(), x->newobjlog->end(), out);
    *count = static_cast<long>(n);
    *boxes = out;
    return RUV_ERR_NONE;
}

long jpatcher_getnewobjectssize(jpatcher *x)
{
    return jpatcher_valid(x) && x->newobjlog ? static_cast<long>(x->newobjlog->size()) : 0;
}

long jpatcher_atombuf_match(atombuf *buf, long count, atom *atoms)
{
    if (!buf || buf->count != count || (count && !atoms)) return 0;
    for (long i = 0; i < count; ++i) {
        const atom &mine = buf->atoms[i], &given = atoms[i];
        // Type and raw value must both be equal: the integer 1 does not match the float 1.0, and
        // symbols match by pointer. Two empty lists match, even when `atoms` is null.
        if (mine.type != given.type || std::memcmp(&mine.value, &given.value, sizeof mine.value) != 0)
            return 0;
    }
    return 1;
}

// ---- box listeners ----

void jpatcher_addboxlistener(jpatcher *x, object *listener)
{
    // No check for duplicates: a listener added twice is called twice and has to be removed twice.
    if (jpatcher_valid(x) && listener) listeners()[x].push_back(listener);
}

void jpatcher_removeboxlistener(jpatcher *x, object *listener)
{
    auto it = listeners().find(x);
    if (it == listeners().end()) return;
    auto at = std::find(it->second.begin(), it->second.end(), listener);
    if (at != it->second.end()) it->second.erase(at);
    // Dropping the emptied list keeps the rule that a patcher without listeners has no entry.
    if (it->second.empty()) listeners().erase(it);
}

long jpatcher_boxlistenercount(jpatcher *x)
{
    auto it = listeners().find(x);
    return it == listeners().end() ? 0 : static_cast<long>(it->second.size());
}

void jpatcher_sendboxlisteners(jpatcher *x, symbol *s, object *box, object *view)
{
    auto it = listeners().find(x);
    if (it == listeners().end() || !s) return;
    // A listener may add or remove listeners while it is called, which would upset a walk over the
    // live list. Each one is checked just before its call, since an earlier one may have freed it.
    const ObjectList copy = it->second;
    for (object *l : copy)
        if (!object_isnogood(l)) object_method(l, s, box, view);
}

void jpatcher_forget_boxlisteners(jpatcher *x)
{
    // The table is keyed by address, so the entry must go with its patcher, or a new patcher at
    // the same address would inherit the listeners. Validity is not tested, so this also works on
    // a patcher being torn down.
    listeners().erase(x);
}

object *jpatcher_getjboxfromobj(void *, object *o)
{
    if (!o || object_isnogood(o)) return nullptr;
    object *b = nullptr;
    // The box is whatever the object's obex holds under `pound_B`; the first parameter is not
    // used.
    object_obex_lookup(o, jp_syms().pound_B, &b);
    return b;
}

void jpatcher_register_bulk_methods(ruvclass *c)
{
    // The cast hides each handler's signature from the compiler, so it has to agree with the type
    // registered: a gimme handler takes the patcher, the selector, the count and the atoms.
    auto M = [](auto f) { return reinterpret_cast<method>(f); };
    class_addmethod(c, M(bulk_bringtofront), "bringtofront", atomtype_gimme, 0);
    class_addmethod(c, M(bulk_bringforward), "bringforward", atomtype_gimme, 0);
    class_addmethod(c, M(bulk_sendtoback), "sendtoback", atomtype_gimme, 0);
    class_addmethod(c, M(bulk_sendbackward), "sendbackward", atomtype_gimme, 0);
    class_addmethod(c, M(bulk_includebg), "includebg", atomtype_gimme, 0);
    class_addmethod(c, M(bulk_excludebg), "excludebg", atomtype_gimme, 0);
    class_addmethod(c, M(bulk_moveboxes), "moveboxes", atomtype_gimme, 0);
    class_addmethod(c, M(bulk_sizeboxes), "sizeboxes", atomtype_gimme, 0);
    class_addmethod(c, M(snaptogrid_notify), "snaptogrid_notify", atomtype_cant, 0);
}
