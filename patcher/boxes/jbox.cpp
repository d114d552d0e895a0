// The box base: jbox_new (the patcher, the box dictionary's shared keys, the box
// id), jbox_ready and jbox_free, the redraw request through the patcher's redraw
// queue, the drawing parameters, the box path and the live-box count.
#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "graphics/boxstyle/style_new_box.h"
#include "kernel/containers/dictionary_internal.h"
#include "kernel/objects/answers.h"
#include "kernel/sched/redrawqueue.h"
#include "patcher/boxes/box_id.h"
#include "patcher/boxes/jbox_internal.h"
#include "patcher/document/jpatcher_hooks.h"
#include "patcher/document/jpatcher_internal.h"
#include "patcher/document/newobj_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/boxstyle.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jboxview.h"
#include "ruv/legacy.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/registry.h"
#include "ruv/string.h"
#include "ruv/sysmem.h"
#include "ruv/systhread.h"
#include "ruv/typedcall.h"

namespace {

// The method only boxes with a view holder have.
symbol *boxview_probe()
{
    static symbol *const s = gensym("clearsizecache");
    return s;
}

}  // namespace

namespace {

std::mutex g_classes_mutex;
std::unordered_set<ruvclass *> &box_classes()
{
    static auto *set = new std::unordered_set<ruvclass *>();
    return *set;
}

std::atomic<long> g_box_count{0};
// Counts the classes marked as box classes (each marking makes it one more).
std::atomic<unsigned long> g_classes_marked{1};
// Counts the box classes freed (each makes it one more).
std::atomic<unsigned long> g_classes_forgotten{0};

// Longest box path, terminator included.
constexpr size_t kBoxPathLimit = 2048;

dictionary *as_dictionary(const atom *a)
{
    if (!a || a->type != atomtype_obj || !a->value.v_obj || object_isnogood(a->value.v_obj)) return nullptr;
    if (object_classname(a->value.v_obj) != jp_syms().dictionary) return nullptr;
    return static_cast<dictionary *>(a->value.v_obj);
}

using namespace jbox_entry;

// The names jbox_new reads for every box, looked up once.
struct BoxKeys {
    symbol *nextfocus = gensym("nextfocus");
    symbol *newobj = gensym("newobj"), *message = gensym("message"), *comment = gensym("comment"),
           *box = gensym("box");
};

const BoxKeys &box_keys()
{
    static const BoxKeys k;
    return k;
}

using BoxEntry = JboxEntry;

// An answer about a class, kept for the few classes asked last until a method or an
// attribute is added anywhere: every box made asks it of its class. Each question (each
// type of answer) keeps its own.
template <typename Answer>
bool kept_class_answer(ruvclass *c, Answer answer)
{
    struct Kept {
        ruvclass *c = nullptr;
        uint64_t changes = 0;
        bool yes = false;
    };
    constexpr int kKept = 4;
    thread_local Kept kept[kKept];
    thread_local int next = 0;
    const uint64_t changes = ruv_answers::g_changes.load(std::memory_order_acquire);
    for (const Kept &k : kept)
        if (k.c == c && k.changes == changes) return k.yes;
    const bool yes = answer(c);
    kept[next] = {c, changes, yes};
    next = (next + 1) % kKept;
    return yes;
}

// Whether the class has a "nextfocus" attribute.
bool class_has_nextfocus(ruvclass *c)
{
    return kept_class_answer(c,
                             [](ruvclass *k) { return class_attr_get(k, box_keys().nextfocus) != nullptr; });
}

// Whether the class's flags (hidden, background, ignoreclick, presentation) are the
// box base's own attributes, not ones the class made in their place.
bool class_keeps_base_flags(ruvclass *c)
{
    return kept_class_answer(c, [](ruvclass *k) {
        static symbol *const jboxattr = gensym("jboxattr");
        for (const char *name : {"hidden", "background", "ignoreclick", "presentation"})
            if (!k || !class_attr_attr_get(k, gensym(name), jboxattr)) return false;
        return true;
    });
}

// The flag of a box (newobj: whether it is an object box) that an entry's key names,
// when that flag's setter only stores it while the box is being made (no view or
// client can hear of it yet): an object box's, and any box's whose class kept the
// base's attributes.
// The flag's value, or -1 for none.
int plain_flag(jbox *b, bool newobj, int slot)
{
    if ((b->state & JBOX_STATE_READY) || (!newobj && !class_keeps_base_flags(object_class(b)))) return -1;
    switch (slot) {
        case kPresentation:
            return b->presentation;
        case kHidden:
            return b->hidden;
        case kBackground:
            return b->background;
        case kIgnoreClick:
            return b->ignoreclick;
        default:
            return -1;
    }
}

// The entry's value of the key through the attribute layer (the caller asked whether
// the entry has it).
[[gnu::always_inline]] inline void apply_entry(jbox *b, bool newobj, const BoxEntry &e, int slot)
{
    long ac = 0;
    atom *av = nullptr;
    if (!e.atoms(slot, ac, av) || ac < 1 || !av) return;
    // Every box's entry carries its class's defaults, which mostly leave a flag as it
    // is: such a value needs no trip through the attribute layer.
    if (ac == 1 && (av->type == atomtype_long || av->type == atomtype_float))
        if (const int flag = plain_flag(b, newobj, slot); flag >= 0) {
            const atom_long on = av->type == atomtype_long ? av->value.v_long : atom_getlong(av);
            if ((on != 0) == (flag != 0)) return;
        }
    if (slot == kPatchingRect && newobj && jbox_newobj_take_patching_rect(b, ac, av)) return;
    object_attr_setvalueof(b, JboxEntry::keys().key(slot), ac, av);
}

char *copy_text(const char *text)
{
    if (!text) return nullptr;
    const size_t n = std::strlen(text);
    auto *copy = static_cast<char *>(sysmem_newptr(static_cast<long>(n + 1)));
    if (copy) std::memcpy(copy, text, n + 1);
    return copy;
}

// A bit of jbox.state: the box's text field is still to be made.
constexpr char kStateFieldLater = 0x8;
// A bit of jbox.state: the box's entry named attributes to freeze once it is ready.
constexpr char kStateFrozenPending = 0x40;

// Answers a box class that keeps its own text until its field is first needed.
symbol *fieldtext_sym()
{
    static symbol *const s = gensym("fieldtext");
    return s;
}

// The text that box keeps for its field.
const char *later_text(jbox *b)
{
    using Text = const char *(*)(jbox *);
    auto text = reinterpret_cast<Text>(zgetfn(reinterpret_cast<object *>(b), fieldtext_sym()));
    return text ? text(b) : nullptr;
}

// A text field owned by the box, with that text.
object *new_textfield(jbox *b, const char *text)
{
    atom owner;
    atom_setobj(&owner, b);
    auto *field = static_cast<object *>(object_new_typed(jp_syms().nobox, jp_syms().textfield, 1, &owner));
    if (field && text) object_method(field, gensym("settext"), text);
    return field;
}

// The shared field that measures for a box lent to it (jbox_measuring_field) while
// the box's class sets that field's margins.
thread_local const jbox *t_lent_box = nullptr;
thread_local object *t_lent_field = nullptr;

}  // namespace

const PeekKeys &JboxEntry::keys()
{
    // In the order of jbox_entry's slots.
    static const PeekKeys k{"patching_rect",
                            "patching_position",
                            "presentation",
                            "presentation_rect",
                            "presentation_position",
                            "hint",
                            "hidden",
                            "fontname",
                            "fontface",
                            "fontsize",
                            "color",
                            "varname",
                            "id",
                            "background",
                            "ignoreclick",
                            "annotation",
                            "prototypename",
                            "instance_attributes",
                            "frozen_box_attributes",
                            "#P",
                            "rect",
                            "text",
                            "noeval",
                            "save",
                            "save2",
                            "saved_object_attributes",
                            "style",
                            "textjustification",
                            "textcolor",
                            "bgcolor",
                            "replaced_args",
                            "orderbefore",
                            "orderfront"};
    return k;
}

bool JboxEntry::atoms_got(int slot, long &ac, atom *&av) const
{
    return dictionary_getatoms(d, keys().key(slot), &ac, &av) == RUV_ERR_NONE;
}

bool JboxEntry::sym(int slot, symbol *&out) const
{
    const DictionaryPeek &f = found[slot];
    if (f.kind == PeekKind::Missing) return false;
    if (f.kind == PeekKind::Plain) {
        if (f.value->type != atomtype_sym) return false;
        out = f.value->value.v_sym ? f.value->value.v_sym : jp_syms().empty;
        return true;
    }
    return dictionary_getsym(d, keys().key(slot), &out) == RUV_ERR_NONE;
}

object *JboxEntry::obj(int slot) const
{
    const DictionaryPeek &f = found[slot];
    if (f.kind == PeekKind::Missing) return nullptr;
    if (f.kind == PeekKind::Plain && !f.lent)
        return f.value->type == atomtype_obj ? static_cast<object *>(f.value->value.v_obj) : nullptr;
    object *o = nullptr;
    return dictionary_getobject(d, keys().key(slot), &o) == RUV_ERR_NONE ? o : nullptr;
}

JboxMaking &jbox_making()
{
    thread_local JboxMaking making;
    return making;
}

object *jbox_heldfield(const jbox *b)
{
    if (!b) return nullptr;
    if (b == t_lent_box) return t_lent_field;
    return b->extra ? b->extra->textfield : nullptr;
}

object *jbox_textfield(jbox *b)
{
    if (!b) return nullptr;
    // Whoever asks for the field may change the text or its font: the box is sized as
    // it was read first.
    jbox_sizenow(b);
    if (!jbox_heldfield(b) && (b->state & kStateFieldLater)) {
        b->state &= ~kStateFieldLater;
        void *saved_newest = g_ruv_newest;
        const bool newobj = object_class(b) == s_jnewobj_class;
        object *field =
            new_textfield(b, newobj ? jnewobj_text(reinterpret_cast<jnewobj *>(b)) : later_text(b));
        g_ruv_newest = saved_newest;
        if (field) {
            jbox_extra *x = jbox_extra_made(b);
            if (!x) {
                object_free(field);
                return nullptr;
            }
            x->textfield = field;
        }
        // An object box's text (and the text of a box typed like one) is typed in an
        // unlocked view and fits its width; Return ends the typing and a click in a
        // locked view goes to the object.
        if (field) {
            object_attr_setchar(field, gensym("editwhenunlocked"), 1);
            object_attr_setchar(field, gensym("autofixwidth"), 1);
            object_attr_setchar(field, gensym("editonclick"), 0);
            object_attr_setchar(field, gensym("wantsreturn"), 0);
        }
        // An object box and a class that sets its field's margins as one does.
        if (field && b->patcher &&
            (newobj || zgetfn(reinterpret_cast<object *>(b), gensym("updatetextmargins"))))
            object_method(b, gensym("updatetextmargins"), b->patcher);
        if (field && (b->state & JBOX_STATE_READY)) object_attr_setchar(field, gensym("ready"), 1);
    }
    return jbox_heldfield(b);
}

object *jbox_measuring_field(jbox *b)
{
    if (!b) return nullptr;
    if (object *own = jbox_heldfield(b)) return own;
    if (!(b->state & kStateFieldLater)) return nullptr;
    // Opening a document measures every box with text: one field, set up in turn as
    // each box's own would be when made, measures for those that have none yet.
    thread_local object *scratch = nullptr;
    static symbol *const measurefor = gensym("measurefor"), *const settext = gensym("settext"),
                         *const margins = gensym("textmargins"), *const update = gensym("updatetextmargins");
    void *saved_newest = g_ruv_newest;
    if (!scratch) {
        scratch = new_textfield(b, nullptr);
        g_ruv_newest = saved_newest;
        if (!scratch) return nullptr;
    } else {
        object_method(scratch, measurefor, b);
    }
    const bool newobj = object_class(b) == s_jnewobj_class;
    const char *text = newobj ? jnewobj_text(reinterpret_cast<jnewobj *>(b)) : later_text(b);
    object_method(scratch, settext, text ? text : "");
    double made[4] = {4, 3, 4, 3};
    object_attr_setdouble_array(scratch, margins, 4, made);
    if (b->patcher && (newobj || zgetfn(reinterpret_cast<object *>(b), update))) {
        t_lent_box = b;
        t_lent_field = scratch;
        object_method(b, update, b->patcher);
        t_lent_box = nullptr;
        t_lent_field = nullptr;
    }
    return scratch;
}

void jbox_mark_class(ruvclass *c)
{
    std::lock_guard<std::mutex> guard(g_classes_mutex);
    box_classes().insert(c);
    g_classes_marked.fetch_add(1, std::memory_order_release);
}

bool jbox_class_marked(ruvclass *c)
{
    std::lock_guard<std::mutex> guard(g_classes_mutex);
    return box_classes().count(c) > 0;
}

void jbox_forget_class(ruvclass *c)
{
    std::lock_guard<std::mutex> guard(g_classes_mutex);
    if (box_classes().erase(c)) g_classes_forgotten.fetch_add(1, std::memory_order_release);
    jpatcher_loadlisteners_classfreed();
}

bool jbox_valid(const void *x)
{
    if (!x) return false;
    // object_class answers null for anything that is not a live object.
    ruvclass *c = object_class(const_cast<void *>(x));
    if (!c) return false;
    // A class stays a box class until it is freed, so the few this thread found last
    // are answered without the lock (loading and painting ask this of every box many
    // times) until a box class is freed, and so are the few it found not to be, until
    // another class is marked (a document asks it of every object its boxes hold). The
    // last of each kind is tried first: a document asks of a box and of the object it
    // holds in turn.
    constexpr int kKept = 8;
    struct Kept {
        ruvclass *last_is = nullptr;
        ruvclass *last_isnot = nullptr;  // while isnot_since holds
        ruvclass *is[kKept] = {};
        int next = 0;
        unsigned long is_since = 0;
        ruvclass *isnot[kKept] = {};
        int next_isnot = 0;
        unsigned long isnot_since = 0;
    };
    thread_local Kept k;
    // Read before the set: a class freed after it makes the answers kept here stale.
    const unsigned long forgotten = g_classes_forgotten.load(std::memory_order_acquire);
    if (forgotten != k.is_since) {
        for (ruvclass *&kept : k.is) kept = nullptr;
        k.last_is = nullptr;
        k.is_since = forgotten;
    }
    if (c == k.last_is) return true;
    // Read before the set: a class marked after it makes the answers kept here stale.
    const unsigned long marked = g_classes_marked.load(std::memory_order_acquire);
    if (marked == k.isnot_since && c == k.last_isnot) return false;
    for (ruvclass *kept : k.is)
        if (kept == c) {
            k.last_is = c;
            return true;
        }
    if (marked == k.isnot_since)
        for (ruvclass *kept : k.isnot)
            if (kept == c) {
                k.last_isnot = c;
                return false;
            }
    std::lock_guard<std::mutex> guard(g_classes_mutex);
    if (!box_classes().count(c)) {
        if (marked != k.isnot_since) {
            for (ruvclass *&kept : k.isnot) kept = nullptr;
            k.isnot_since = marked;
        }
        k.isnot[k.next_isnot] = c;
        k.next_isnot = (k.next_isnot + 1) % kKept;
        k.last_isnot = c;
        return false;
    }
    k.is[k.next] = c;
    k.next = (k.next + 1) % kKept;
    k.last_is = c;
    return true;
}

long jbox_instancecount(void)
{
    return g_box_count.load();
}

const jbox_extra &jbox_extra_of(const jbox *b)
{
    static const jbox_extra kStart{{0, 0, 0, 0}, {1, 1, 1, 1}, {1, 1, 1, 1}, nullptr, nullptr,
                                   nullptr,      nullptr,      nullptr,      nullptr};
    return b->extra ? *b->extra : kStart;
}

jbox_extra *jbox_extra_made(jbox *b)
{
    if (b->extra) return b->extra;
    auto *x = static_cast<jbox_extra *>(sysmem_newptrclear(static_cast<long>(sizeof(jbox_extra))));
    if (!x) return nullptr;
    *x = jbox_extra_of(b);
    b->extra = x;
    return x;
}

namespace {

struct FontKey {
    symbol *name;
    uint64_t size;  // the size's bits: sizes that read the same share a record
    bool operator==(const FontKey &o) const { return name == o.name && size == o.size; }
};

struct FontKeyHash {
    size_t operator()(const FontKey &k) const
    {
        return std::hash<const void *>()(k.name) ^ (k.size * 0x9e3779b97f4a7c15ULL);
    }
};

uint64_t size_bits(double size)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &size, sizeof bits);
    return bits;
}

std::mutex g_fonts_mutex;
// The records stay where they are made (a map's values do not move) for the run.
auto *const g_fonts = new std::unordered_map<FontKey, _jbox_font, FontKeyHash>;
// The record last asked for: the boxes of a patcher are made in its one font.
std::atomic<const _jbox_font *> g_last_font{nullptr};

// The marks of levels past the box's own bits, of the boxes whose farmarks is set.
std::mutex g_marks_mutex;
auto *const g_marks = new std::unordered_map<const jbox *, uint64_t>;

}  // namespace

const _jbox_font *jbox_font_shared(symbol *name, double size)
{
    const uint64_t bits = size_bits(size);
    const _jbox_font *last = g_last_font.load(std::memory_order_acquire);
    if (last && last->name == name && size_bits(last->size) == bits) return last;
    std::lock_guard<std::mutex> guard(g_fonts_mutex);
    try {
        const _jbox_font *made =
            &g_fonts->try_emplace(FontKey{name, bits}, _jbox_font{name, size}).first->second;
        g_last_font.store(made, std::memory_order_release);
        return made;
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

void jbox_store_font(jbox *b, symbol *name, double size)
{
    if (!b) return;
    if (!name) name = jbox_fontname(b);
    if (b->font && b->font->name == name && size_bits(b->font->size) == size_bits(size)) return;
    // Out of memory the box keeps the font it has.
    if (const _jbox_font *f = jbox_font_shared(name, size)) b->font = f;
}

uint64_t jbox_farmarks(const jbox *b)
{
    std::lock_guard<std::mutex> guard(g_marks_mutex);
    auto found = g_marks->find(b);
    return found == g_marks->end() ? 0 : found->second;
}

void jbox_set_farmarks(jbox *b, uint64_t marks)
{
    constexpr uint64_t kNear = (uint64_t{1} << kJboxNearMarkBits) - 1;
    b->nearmarks = static_cast<unsigned>(marks & kNear);
    const uint64_t far = marks & ~kNear;
    if (!far && !b->farmarks) return;
    std::lock_guard<std::mutex> guard(g_marks_mutex);
    if (far) {
        try {
            (*g_marks)[b] = far;
            b->farmarks = 1;
        } catch (const std::bad_alloc &) {
            // Out of memory the deeper marks are lost: the box reads as not marked there.
            g_marks->erase(b);
            b->farmarks = 0;
        }
    } else {
        g_marks->erase(b);
        b->farmarks = 0;
    }
}

size_t jbox_farmarked_count(void)
{
    std::lock_guard<std::mutex> guard(g_marks_mutex);
    return g_marks->size();
}

symbol *jbox_varname(const jbox *b)
{
    symbol *name = b->extra ? b->extra->varname : nullptr;
    return name ? name : jp_syms().empty;
}

symbol *jbox_prototypename(const jbox *b)
{
    symbol *name = b->extra ? b->extra->prototypename : nullptr;
    return name ? name : jp_syms().empty;
}

void jbox_store_prototypename(jbox *b, symbol *name)
{
    if (!name || name == jp_syms().empty) {
        if (b->extra) b->extra->prototypename = nullptr;
    } else if (jbox_extra *x = jbox_extra_made(b)) {
        x->prototypename = name;
    }
}

void jbox_set_hint_text(jbox *b, const char *text)
{
    if (!text && !b->extra) return;
    jbox_extra *x = jbox_extra_made(b);
    if (!x) return;
    if (x->hint) sysmem_freeptr(x->hint);
    x->hint = copy_text(text);
}

void jbox_set_annotation_text(jbox *b, const char *text)
{
    if (!text && !b->extra) return;
    jbox_extra *x = jbox_extra_made(b);
    if (!x) return;
    if (x->annotation) sysmem_freeptr(x->annotation);
    x->annotation = copy_text(text);
}

namespace {

// The box made from its class's flags and its entry (d, looked up in entry; null for
// none) in the patcher p, or, when p is null, in the patcher the entry names.
ruv_err make_box(jbox *b, ruvclass *c, long flags, dictionary *d, jpatcher *p, BoxEntry &entry)
{
    const JpSyms &s = jp_syms();
    void *saved_newest = g_ruv_newest;
    if (!p && d) {
        JboxMaking &making = jbox_making();
        if (making.entry == d) {
            // The patcher making this entry says so itself: the entry's own "#P", if it
            // has one, would have been replaced by it.
            making.hadkey = entry.has(kPoundP);
            making.replaced = entry.has(kReplacedArgs);
            making.ordered = entry.has(kOrderBefore) || entry.has(kOrderFront);
            making.entry = nullptr;
            p = making.patcher;
        } else {
            object *po = entry.obj(kPoundP);
            if (jpatcher_valid(po)) p = reinterpret_cast<jpatcher *>(po);
        }
    }
    if (!p) {
        object_error(reinterpret_cast<object *>(b), "no patcher in box dictionary constructor");
        return RUV_ERR_GENERIC;
    }

    object_obex_store(b, s.pound_B, reinterpret_cast<object *>(b));
    object_obex_store(b, s.pound_P, reinterpret_cast<object *>(p));

    b->patcher = p;
    b->hidden = p->hidenext ? 1 : 0;
    b->idkey = reinterpret_cast<BoxIdKey>(s.empty);
    b->drawfirstin = (flags & boxflag_drawfirstin) ? 1 : 0;
    b->outline = (flags & boxflag_nooutline) ? 0 : 1;
    b->drawinlast = (flags & boxflag_drawinlast) ? 1 : 0;
    b->nogrow = (flags & boxflag_nogrow) ? 1 : 0;
    b->growy = (flags & boxflag_growy) ? 1 : 0;
    b->growboth = (flags & boxflag_growboth) ? 1 : 0;
    b->ignoreclick = (flags & boxflag_ignoreclick) ? 1 : 0;
    const BoxKeys &k = box_keys();
    b->canhilite = (flags & boxflag_canhilite) || (c && class_has_nextfocus(c)) ? 1 : 0;
    b->background = (flags & boxflag_background) ? 1 : 0;
    b->mousedragdelta = (flags & boxflag_mousedragdelta) ? 1 : 0;
    b->drawiolocked = (flags & boxflag_drawiolocked) ? 1 : 0;
    b->drawbackground = (flags & boxflag_drawbackground) ? 1 : 0;
    b->inspectbox = (flags & boxflag_inspectbox) ? 1 : 0;
    b->useimagebuffer = 1;
    b->font = jbox_font_shared(p->fontname, static_cast<double>(static_cast<float>(p->fontsize)));
    b->fontface = static_cast<char>(p->fontface);
    // Sized by its text at once, shown or not: a document read without a window must
    // hold the same rectangles as one read with a window.
    b->state = 0;

    BoxIdKey given_id = 0;
    const bool newobj = c && c == s_jnewobj_class;
    if (d) {
        if (!entry.has(kPatchingRect) && entry.has(kRect)) {
            long ac = 0;
            atom *av = nullptr;
            if (entry.atoms(kRect, ac, av)) {
                std::vector<atom> copy(av, av + ac);
                dictionary_appendatoms(d, s.patching_rect, ac, copy.data());
            }
            entry.look(d);
        }
        for (int slot : {kPatchingRect, kPatchingPosition, kPresentation})
            if (entry.has(slot)) apply_entry(b, newobj, entry, slot);
        {
            long ac = 0;
            atom *av = nullptr;
            if (entry.atoms(kPresentationRect, ac, av) && ac >= 4 && atom_getfloat(av + 2) > 0 &&
                atom_getfloat(av + 3) > 0)
                object_attr_setvalueof(b, s.presentation_rect, ac, av);
        }
        for (int slot = kPresentationPosition; slot <= kVarName; ++slot)
            if (entry.has(slot)) apply_entry(b, newobj, entry, slot);
        given_id = boxid_key_of_peek(d, s.id, entry.found[kId]);
        for (int slot = kBackground; slot <= kAnnotation; ++slot)
            if (entry.has(slot)) apply_entry(b, newobj, entry, slot);
        symbol *proto = nullptr;
        if (entry.sym(kPrototypeName, proto) && proto) jbox_store_prototypename(b, proto);
    }

    // An object box has no attributes of its own before this: its class answers.
    if (newobj)
        style_init_new_box(b, c);
    else
        object_style_init(reinterpret_cast<object *>(b));
    // Most documents show few of their boxes' fields: those that can are made when needed.
    if ((flags & boxflag_textfield) && c && (c == s_jnewobj_class || zgetfn(b, fieldtext_sym()))) {
        b->state |= kStateFieldLater;
    } else if (flags & boxflag_textfield) {
        const char *text = nullptr;
        if (!d || dictionary_getstring(d, s.text, &text) != RUV_ERR_NONE) text = nullptr;
        if (object *field = new_textfield(b, text)) {
            if (jbox_extra *x = jbox_extra_made(b))
                x->textfield = field;
            else
                object_free(field);
        }
    }

    p->givenid_box = reinterpret_cast<object *>(b);
    p->givenid_entry = d;
    p->givenid_key = given_id;
    const BoxIdKey none = reinterpret_cast<BoxIdKey>(s.empty);
    // p was checked above: its table is asked directly.
    if (!given_id || given_id == none || (p->boxes && jpatcher_findboxid(p, given_id))) {
        b->idkey = jpatcher_newobjidkey(p);
        if (given_id && given_id != none)
            jpatcher_appendnamechange(p, boxid_symbol(given_id), jbox_idsymbol(b));
    } else {
        b->idkey = given_id;
    }

    // Most entries have neither: their look-ups were made with the others.
    if (d && entry.has(kInstanceAttributes)) jbox_getinstanceattributes(b, d);
    // A box that can show a patcher view keeps its saved view attributes until ready.
    if (d && zgetfn(b, boxview_probe())) jboxview_cachejboxviewattributes(reinterpret_cast<object *>(b), d);
    if (d && entry.has(kFrozenBoxAttributes)) {
        jbox_markfrozenattributes(b, d);
        b->state |= kStateFrozenPending;
    }
    // An object box's class is a box class, and p was checked above.
    if (newobj)
        jpatcher_linkbox_of(p, reinterpret_cast<object *>(b));
    else
        jpatcher_linkbox(p, reinterpret_cast<object *>(b));
    g_ruv_newest = saved_newest;

    symbol *cn = c ? c->name : nullptr;
    if (cn != k.newobj && cn != k.message && cn != k.comment) {
        object_register(k.box, symbol_unique(), b);
        if (c && (c->flags & CLASS_FLAG_NEWDICTIONARY)) object_attach_byptr_register(b, b, k.box);
    }
    ++g_box_count;
    return RUV_ERR_NONE;
}

// A box with text in a patcher with no view, in a program with no display: its size
// waits until it is needed.
bool size_later(const jbox *b)
{
    if (!jbox_heldfield(b) && !(b->state & kStateFieldLater)) return false;
    jpatcher *p = b->patcher;
    if (p->views && !p->views->empty()) return false;
    auto display = patcher_hooks().has_display;
    return !display || !display();
}

}  // namespace

ruv_err jbox_new(jbox *b, long flags, long argc, atom *argv)
{
    if (!b) return RUV_ERR_INVALID_PTR;
    // Everything after the extension store starts cleared.
    std::memset(reinterpret_cast<char *>(b) + offsetof(jbox, patcher), 0,
                sizeof(jbox) - offsetof(jbox, patcher));
    ruvclass *c = object_class(b);
    dictionary *d = nullptr;
    jpatcher *p = nullptr;
    BoxEntry entry;
    if (c && (c->flags & CLASS_FLAG_NEWDICTIONARY)) {
        d = argc > 0 ? as_dictionary(argv) : nullptr;
    } else {
        if (argc > 0 && argv[0].type == atomtype_obj && jpatcher_valid(argv[0].value.v_obj))
            p = static_cast<jpatcher *>(argv[0].value.v_obj);
        if (!p) {
            object_error(reinterpret_cast<object *>(b), "no patcher in box dictionary constructor");
            return RUV_ERR_GENERIC;
        }
        if (argc > 1) d = as_dictionary(argv + 1);
    }
    if (d) entry.look(d);
    return make_box(b, c, flags, d, p, entry);
}

ruv_err jbox_new_fromentry(jbox *b, long flags, dictionary *d, JboxEntry &entry)
{
    if (!b || !d) return RUV_ERR_INVALID_PTR;
    std::memset(reinterpret_cast<char *>(b) + offsetof(jbox, patcher), 0,
                sizeof(jbox) - offsetof(jbox, patcher));
    entry.look(d);
    return make_box(b, object_class(b), flags, d, nullptr, entry);
}

void jbox_ready(jbox *b)
{
    if (!b || !b->patcher) return;
    if (b->state & kStateFrozenPending) {
        b->state &= ~kStateFrozenPending;
        jbox_process_frozen_pendingattrs(b);
    }
    object_obex_autostimulate_set(b, 1);
    // A box that can show a view has its holder, and with it its view attributes, from
    // now on, whether or not its saved form named any of them.
    if (zgetfn(b, boxview_probe())) {
        jboxview_can_display_containingview(reinterpret_cast<object *>(b));
        jboxview_restorejboxviewattributes(reinterpret_cast<object *>(b));
    }
    // The rectangles read from the entry were set before the box had its text: the
    // size rules apply before anyone is told of the box, or, for a box with text that
    // nothing can show, when its size is first needed.
    if (!(b->state & JBOX_STATE_READY)) {
        if (size_later(b))
            b->state |= JBOX_STATE_TEXTDEFERRED;
        else
            jbox_validaterects(b);
    }
    // The patcher of a box not yet ready is the one jbox_new checked.
    if (!(b->state & JBOX_STATE_READY) && systhread_ismainthread())
        jpatcher_doboxnotify(b->patcher, reinterpret_cast<object *>(b), jp_syms().newobject);
    else
        jpatcher_boxnotify(b->patcher, reinterpret_cast<object *>(b), jp_syms().newobject);
    jp_syms().g_ruv_newest_box->thing = b;
    b->state |= JBOX_STATE_READY;
    // Its object is made: the load-time pass looks at it now, while it is in the caches.
    if (b->state & kJboxStateUnexamined) jpatcher_loadlisteners_ready(b);
    if (object *field = jbox_heldfield(b)) object_attr_setchar(field, gensym("ready"), 1);
    // A box with a name joins the patcher's names once it is complete.
    if (jbox_varname(b) != jp_syms().empty)
        jpatcher_boxnotify(b->patcher, reinterpret_cast<object *>(b), jp_syms().varname_set);
}

namespace {

symbol *frozen_text_sym()
{
    static symbol *const s = gensym("frozen_text");
    return s;
}

// The string held by the box's "frozen_text", or null.
object *frozen_string(object *box)
{
    if (!box || !object_attr_get(box, frozen_text_sym())) return nullptr;
    long ac = 0;
    atom *av = nullptr;
    object *held = nullptr;
    if (object_attr_getvalueof(box, frozen_text_sym(), &ac, &av) == RUV_ERR_NONE && ac > 0 &&
        atom_gettype(av) == atomtype_obj)
        held = static_cast<object *>(atom_getobj(av));
    if (av) sysmem_freeptr(av);
    return held && !object_isnogood(held) ? held : nullptr;
}

}  // namespace

void jbox_setfrozentext(object *box, const char *text)
{
    if (!box || !text || frozen_string(box)) return;
    if (!object_attr_get(box, frozen_text_sym())) {
        object *attr = attribute_new("frozen_text", gensym("object"), 0, nullptr, nullptr);
        if (!attr || object_addattr(box, attr) != RUV_ERR_NONE) return;
        object_attr_addattr_format(box, "frozen_text", "invisible", gensym("char"), 0, "l", 1L);
    }
    auto *str = reinterpret_cast<object *>(string_new(text));
    if (!str) return;
    atom a;
    atom_setobj(&a, str);
    object_attr_setvalueof(box, frozen_text_sym(), 1, &a);
}

const char *jbox_frozentext_forsave(object *box)
{
    object *str = frozen_string(box);
    if (!str) return nullptr;
    auto *b = reinterpret_cast<jbox *>(box);
    if (!b->patcher || !jpatcher_valid(b->patcher) || !b->patcher->save_frozen_text) return nullptr;
    return string_getptr(reinterpret_cast<string *>(str));
}

void jbox_free(jbox *b)
{
    if (!b) return;
    if (object *str = frozen_string(reinterpret_cast<object *>(b))) {
        atom none;
        atom_setobj(&none, nullptr);
        object_attr_setvalueof(b, frozen_text_sym(), 1, &none);
        object_free(str);
    }
    if (b->patcher && jpatcher_valid(b->patcher)) {
        jpatcher_boxnotify(b->patcher, reinterpret_cast<object *>(b), jp_syms().free);
        jpatcher_unlinkbox(b->patcher, reinterpret_cast<object *>(b));
    }
    if (jp_syms().g_ruv_newest_box->thing == b) jp_syms().g_ruv_newest_box->thing = nullptr;
    if (b->farmarks) jbox_set_marks(b, 0);
    if (jbox_extra *x = b->extra) {
        if (object *field = x->textfield) {
            x->textfield = nullptr;
            object_free(field);
        }
        if (x->hint) sysmem_freeptr(x->hint);
        if (x->annotation) sysmem_freeptr(x->annotation);
        if (x->kept) object_free(x->kept);
        sysmem_freeptr(x);
        b->extra = nullptr;
    }
    --g_box_count;
}

object *jbox_getobject(jbox *b)
{
    if (!b) return nullptr;
    return b->inner_object ? b->inner_object : reinterpret_cast<object *>(b);
}

void jbox_set_object(jbox *b, object *inner)
{
    if (!b) return;
    b->inner_object = inner;
    if (inner && inner != reinterpret_cast<object *>(b)) jpatcher_loadlisteners_objectset(b);
}

char jbox_get_bogus(jbox *b)
{
    return b ? b->bogus : 0;
}

void jbox_getdrawparams(jbox *b, object *, jboxdrawparams *params)
{
    if (!b || !params || !b->patcher) return;
    jpatcher *p = b->patcher;
    params->d_inletheight = static_cast<float>(p->box_inletheight);
    params->d_inletvoffset = static_cast<float>(p->box_inletvoffset);
    params->d_outletheight = static_cast<float>(p->box_outletheight);
    params->d_outletvoffset = static_cast<float>(p->box_outletvoffset);
    params->d_cornersize = 0;
    params->d_borderthickness = b->outline ? static_cast<float>(p->box_borderthickness) : 0;
    params->d_bordercolor = {p->box_bordercolor[0], p->box_bordercolor[1], p->box_bordercolor[2],
                             p->box_bordercolor[3]};
    params->d_boxfillcolor = {1, 1, 1, 0};
}

void jbox_redraw_imp(jbox *b, char kind)
{
    if (!b) return;
    b->redraw_kind = kind;
    jpatcher *p = b->patcher;
    if (!p) return;
    // A box not yet ready was given its patcher by jbox_new, which checked it: while it
    // is made it asks for redraws several times, and a patcher with no view has none.
    if (!(b->state & JBOX_STATE_READY) && (!p->views || p->views->empty())) return;
    if ((b->state & JBOX_STATE_READY) && !jpatcher_valid(p)) return;
    // A pass already waiting for the patcher serves this box too: a box sent values
    // faster than the screen is drawn counts the visible views once a pass.
    if (p->redrawqueue && sysqelem_waiting(p->redrawqueue)) return;
    if (jpatcher_visibleviewcount_of(p) > 0) jpatcher_setredrawqueue(p);
}

void jbox_redraw(jbox *b)
{
    jbox_redraw_imp(b, JBOX_REDRAW_ALL);
}

void jbox_redrawcontents(jbox *b)
{
    jbox_redraw_imp(b, JBOX_REDRAW_CONTENTS);
}

void jbox_redrawpeers(jbox *b)
{
    if (!b || !b->patcher || b->patcher->freed) return;
    ruvclass *c = object_class(b);
    for (object *o : newest_first(b->patcher->boxes))
        if (o != reinterpret_cast<object *>(b) && object_class(o) == c)
            jbox_redraw(reinterpret_cast<jbox *>(o));
}

namespace {

object *box_of(object *o)
{
    object *box = nullptr;
    if (!o || object_isnogood(o) || object_obex_lookup(o, gensym("#B"), &box) != RUV_ERR_NONE) return nullptr;
    return jbox_valid(box) ? box : nullptr;
}

// The box that holds a patcher: its own box, else the box of the object it belongs to
// (one of several instances when that object numbers them), else the box of that
// object's owner.
object *holding_box(jpatcher *p, long *index)
{
    *index = 0;
    object *box = jpatcher_get_box_loadsafe(reinterpret_cast<object *>(p));
    if (jbox_valid(box)) return box;
    object *assoc = p->assoc && !object_isnogood(p->assoc) ? p->assoc : nullptr;
    if (!assoc) return nullptr;
    if ((box = box_of(assoc))) {
        static symbol *getindex = gensym("getindex");
        if (zgetfn(assoc, getindex)) *index = reinterpret_cast<long>(object_method(assoc, getindex, p));
        return box;
    }
    static symbol *owner = gensym("owner");
    if (object_attr_get(assoc, owner)) return box_of(static_cast<object *>(object_attr_getobj(assoc, owner)));
    return nullptr;
}

}  // namespace

symbol *jbox_get_boxpath(jbox *b)
{
    if (!jbox_valid(b)) return nullptr;
    std::vector<std::string> ids;
    char text[32];
    ids.emplace_back(jbox_idtext(b, text, sizeof text));
    size_t length = ids.back().size() + 1;
    for (jpatcher *p = b->patcher; p;) {
        long index = 0;
        object *holder = holding_box(p, &index);
        if (!holder) break;
        auto *hb = reinterpret_cast<jbox *>(holder);
        ids.emplace_back(jbox_idtext(hb, text, sizeof text));
        if (index > 0) ids.back() += "." + std::to_string(index);
        length += ids.back().size() + 2;
        if (length > kBoxPathLimit) {
            object_error(reinterpret_cast<object *>(b), "box path longer than %zu bytes", kBoxPathLimit - 1);
            return nullptr;
        }
        p = hb->patcher;
    }
    std::string path;
    for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
        if (!path.empty()) path += "::";
        path += *it;
    }
    return gensym(path.c_str());
}

long jpatcher_hasvisibleview(object *patcher)
{
    if (!jpatcher_valid(patcher)) return 0;
    return jpatcher_visibleviewcount_of(reinterpret_cast<jpatcher *>(patcher)) > 0 ? 1 : 0;
}
