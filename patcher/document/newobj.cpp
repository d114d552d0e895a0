// The object box "newobj" (alias "newex"): its class, making the inner object from
// the box dictionary's text (an object made by the new-object table, a subpatcher
// for "p" and "patcher", or a placeholder), freeing it and writing its text back.
//
// While a box is made from a document its text is only ever sent, as one message, to
// the new-object table: a document can make objects but cannot message the
// application or any other named receiver while it is read.
#include "ruv/newobj.h"

#include <cstring>
#include <string>
#include <vector>

#include "graphics/boxstyle/style_paint_pass.h"
#include "kernel/containers/dictionary_internal.h"
#include "patcher/boxes/jbox_internal.h"
#include "patcher/document/jpatcher_hooks.h"
#include "patcher/document/jpatcher_internal.h"
#include "patcher/document/jpatcher_legacy_internal.h"
#include "patcher/document/newobj_internal.h"
#include "patcher/document/patcher_args.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/boxstyle.h"
#include "ruv/class.h"
#include "ruv/color.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jcolor.h"
#include "ruv/jgraphics.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatcher_classfactory.h"
#include "ruv/legacy.h"
#include "ruv/newobj_info.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/string.h"
#include "ruv/sysmem.h"
#include "ruv/transform.h"
#include "ruv/typedcall.h"

ruvclass *s_jnewobj_class = nullptr;

namespace {

// The box's text slot holds the typed text as one word: null, the address of a block
// the box owns (blocks start at even addresses), or a text of fewer than
// kTextWordBytes bytes held in the word itself, after a first byte whose lowest bit
// is set. Most typed texts are that short and need no block of their own.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the flag byte is the word's lowest");
constexpr uintptr_t kTextInWord = 1;
constexpr size_t kTextWordBytes = sizeof(void *) - 1;

// The block holding the box's text, or null when it has none or holds it in the word.
char *owned_text(const jnewobj *x)
{
    const auto word = reinterpret_cast<uintptr_t>(x->b.text);
    return word & kTextInWord ? nullptr : static_cast<char *>(x->b.text);
}

// Subpatchers nested deeper than this are refused: the document is a tree, but a
// deep enough one would exhaust the stack.
constexpr int kMaxSubpatcherDepth = 64;
int g_subpatcher_depth = 0;

template <typename F>
method M(F f)
{
    return reinterpret_cast<method>(f);
}

symbol *S(const char *t)
{
    return gensym(t);
}

char *copy_text(const char *text)
{
    const size_t n = text ? std::strlen(text) : 0;
    auto *copy = static_cast<char *>(sysmem_newptr(static_cast<long>(n + 1)));
    if (!copy) return nullptr;
    if (n) std::memcpy(copy, text, n);
    copy[n] = 0;
    return copy;
}

bool is_patcher_word(const atom *a)
{
    if (!a || a->type != atomtype_sym || !a->value.v_sym) return false;
    const char *w = a->value.v_sym->name;
    return std::strcmp(w, "p") == 0 || std::strcmp(w, "patcher") == 0;
}

symbol *word_of(const atom &a)
{
    if (a.type == atomtype_sym && a.value.v_sym) return a.value.v_sym;
    char *text = nullptr;
    long size = 0;
    atom copy = a;
    if (atom_gettext(1, &copy, &size, &text, ATOM_GETTEXT_SYM_NO_QUOTE) != RUV_ERR_NONE || !text)
        return gensym("");
    symbol *s = gensym(text);
    sysmem_freeptr(text);
    return s;
}

// The subpatcher of a "p" box: the saved contents, or a new empty patcher shown and
// unlocked.
object *make_subpatcher(jnewobj *x, jpatcher *p, dictionary *boxd)
{
    const JpSyms &s = jp_syms();
    if (g_subpatcher_depth >= kMaxSubpatcherDepth) {
        object_error(reinterpret_cast<object *>(x), "subpatchers nested deeper than %d levels",
                     kMaxSubpatcherDepth);
        return nullptr;
    }
    object *saved = nullptr;
    dictionary *pd = nullptr;
    bool own = false;
    if (dictionary_getdictionary(boxd, s.patcher, &saved) == RUV_ERR_NONE && saved) {
        pd = reinterpret_cast<dictionary *>(saved);
        dictionary_deleteentry(pd, S("vol"));
        dictionary_appendlong(pd, S("vol"), 0);
    } else {
        pd = dictionary_new();
        if (!pd) return nullptr;
        own = true;
        dictionary_appendlong(pd, s.visible, 1);
        dictionary_appendlong(pd, s.locked, 0);
        if (p && p->subpatcher_template && p->subpatcher_template != s.empty)
            dictionary_appendsym(pd, S("newobj_subpatcher_template"), p->subpatcher_template);
    }
    dictionary_appendobject_flags(pd, s.pound_pound_box, reinterpret_cast<object *>(x), ELEMENT_PLAIN);
    atom a;
    atom_setobj(&a, pd);
    ++g_subpatcher_depth;
    auto *sub = static_cast<object *>(object_new_typed(s.nobox, s.jpatcher, 1, &a));
    --g_subpatcher_depth;
    dictionary_chuckentry(pd, s.pound_pound_box);
    if (own) object_free(pd);
    if (sub && jpatcher_valid(sub)) reinterpret_cast<jpatcher *>(sub)->box = reinterpret_cast<object *>(x);
    return sub;
}

// The text as one message to the new-object table: the first word is the class.
bool g_offer_named = false;
ruvclass *g_named_boxclass = nullptr;

object *make_from_text(jpatcher *p, long ac, atom *av)
{
    // A patcher of another namespace makes its boxes' objects from that namespace.
    object *factory = jpatcher_getclassfactory(p);
    if (!factory || object_isnogood(factory)) factory = g_ruv_qnewobj;
    if (ac < 1 || !factory) return nullptr;
    symbol *cls = word_of(av[0]);
    if (!cls || cls == jp_syms().empty) return nullptr;
    g_ruv_newest = nullptr;
    void *made = typedmess(factory, cls, ac - 1, av + 1);
    object *o = static_cast<object *>(g_ruv_newest ? g_ruv_newest : made);
    g_ruv_newest = nullptr;
    return o && !object_isnogood(o) ? o : nullptr;
}

object *make_placeholder()
{
    return static_cast<object *>(object_new_typed(jp_syms().box, S("jbogus"), 0, nullptr));
}

// The keys an object box reads of its entry besides the box's own, looked up with them
// (most entries hold only the text).
using jbox_entry::kBgColor;
using jbox_entry::kColor;
using jbox_entry::kFontName;
using jbox_entry::kFontSize;
using jbox_entry::kNoEval;
using jbox_entry::kSave;
using jbox_entry::kSave2;
using jbox_entry::kSavedAttributes;
using jbox_entry::kStyle;
using jbox_entry::kText;
using jbox_entry::kTextColor;
using jbox_entry::kTextJustification;

symbol *entry_key(int slot)
{
    return JboxEntry::keys().key(slot);
}

bool has(const DictionaryPeek *found, int slot)
{
    return found[slot].kind != PeekKind::Missing;
}

// The text as the string getter answers it; null when there is none.
const char *text_of(dictionary *d, const DictionaryPeek &found)
{
    if (found.kind == PeekKind::Missing) return nullptr;
    if (found.kind == PeekKind::String) return found.text;
    if (found.kind == PeekKind::Plain && found.value->type == atomtype_sym)
        return found.value->value.v_sym ? found.value->value.v_sym->name : "";
    const char *text = nullptr;
    return dictionary_getstring(d, entry_key(kText), &text) == RUV_ERR_NONE ? text : nullptr;
}

// Whether the text was saved as numbers, a list or a dictionary instead of a string.
bool text_is_no_string(const DictionaryPeek &found)
{
    if (found.kind == PeekKind::Mixed) return true;
    if (found.kind != PeekKind::Plain) return false;
    if (found.ac != 1) return true;
    const long type = found.av[0].type;
    return type == atomtype_long || type == atomtype_float || type == atomtype_obj;
}

// Such a text's atoms as text (a new block), its strings taken as words, so that the
// box shows and saves what the document held; null for one that holds a dictionary,
// which no box text can be. Either way the console says so.
char *text_of_atoms(jnewobj *x, dictionary *d)
{
    long ac = 0;
    atom *av = nullptr;
    std::vector<atom> words;
    if (dictionary_getatoms(d, entry_key(kText), &ac, &av) == RUV_ERR_NONE && av) words.assign(av, av + ac);
    for (atom &a : words) {
        if (a.type != atomtype_obj) continue;
        const char *t = atomisstring(&a) ? string_getptr(static_cast<string *>(a.value.v_obj)) : nullptr;
        if (!t) {
            words.clear();
            break;
        }
        atom_setsym(&a, gensym(t));
    }
    char *text = nullptr;
    long size = 0;
    if (words.empty() || atom_gettext((long)words.size(), words.data(), &size, &text, 0) != RUV_ERR_NONE)
        text = nullptr;
    if (text)
        object_error(reinterpret_cast<object *>(x), "text is not a string: read as %s", text);
    else
        object_error(reinterpret_cast<object *>(x), "text is not a string: ignored");
    return text;
}

void apply_saved_attributes(object *inner, dictionary *boxd)
{
    object *saved = nullptr;
    if (dictionary_getdictionary(boxd, entry_key(kSavedAttributes), &saved) != RUV_ERR_NONE || !saved) return;
    auto *d = reinterpret_cast<dictionary *>(saved);
    long count = 0;
    symbol **keys = nullptr;
    if (dictionary_getkeys_ordered(d, &count, &keys) != RUV_ERR_NONE || !keys) return;
    for (long i = 0; i < count; ++i) {
        if (keys[i] == S("parameter_enable") || !object_attr_get(inner, keys[i])) continue;
        long ac = 0;
        atom *av = nullptr;
        if (dictionary_getatoms(d, keys[i], &ac, &av) == RUV_ERR_NONE && ac > 0)
            object_attr_setvalueof(inner, keys[i], ac, av);
    }
    dictionary_freekeys(d, count, keys);
}

void make_inner(jnewobj *x, jpatcher *p, dictionary *boxd, const DictionaryPeek *found)
{
    atom_long noeval = 0;
    if (has(found, kNoEval)) dictionary_getlong(boxd, entry_key(kNoEval), &noeval);
    // A box's text nearly always fits here; a text that fills it is read again into a
    // block of its own, whole.
    constexpr long kLocalAtoms = 32;
    atom local[kLocalAtoms];
    long ac = 0;
    atom *av = nullptr;
    if (const char *text = jnewobj_text(x); text && *text) {
        ac = kLocalAtoms;
        av = local;
        atom_setparse(&ac, &av, text);
        if (ac == kLocalAtoms) {
            ac = 0;
            av = nullptr;
            atom_setparse(&ac, &av, text);
        }
        patcher_args_replace(ac, av);
    }
    const symbol *ns = p && p->classnamespace ? p->classnamespace : jp_syms().box;

    object *inner = nullptr;
    bool empty = false;
    long saveac = 0;
    atom *saveav = nullptr;
    if (ac > 0 && is_patcher_word(av) && ns == jp_syms().box) {
        inner = make_subpatcher(x, p, boxd);
    } else if (has(found, kSave) &&
               dictionary_getatoms(boxd, entry_key(kSave), &saveac, &saveav) == RUV_ERR_NONE && saveac > 0) {
        inner = jnewobj_evalsave(reinterpret_cast<object *>(x), reinterpret_cast<object *>(p), saveac, saveav,
                                 nullptr);
    } else if (noeval || ac == 0) {
        empty = true;
    } else {
        bool separated = false;
        for (long i = 0; i < ac && ac >= 2; ++i)
            if (av[i].type == atomtype_semi || av[i].type == atomtype_comma) separated = true;
        if (separated)
            object_error(reinterpret_cast<object *>(x), "object box has comma or semicolon");
        else
            inner = make_from_text(p, ac, av);
    }
    ruvclass *innerclass = inner ? object_class(inner) : nullptr;
    if (inner && (jbox_valid(inner) || (innerclass && (innerclass->flags & CLASS_FLAG_UI)))) {
        // A box cannot live inside an object box (it belongs to the patcher's list):
        // the maker that takes the class makes a box of it instead.
        if (g_offer_named && innerclass && (innerclass->flags & CLASS_FLAG_NEWDICTIONARY))
            g_named_boxclass = innerclass;
        else
            object_error(reinterpret_cast<object *>(x), "%s: cannot be held in an object box",
                         object_classname(inner)->name);
        object_free(inner);
        inner = nullptr;
    }
    if (!inner) {
        inner = make_placeholder();
        if (!empty) {
            // A failed box is a placeholder: its cords grow the ports they need.
            x->b.creationfailed = 1;
            x->b.bogus = 1;
        }
    }
    const bool bound = jbox_setinlet_madein(&x->b, inner);
    // The subpatcher takes its name and arguments from the box text ("p name").
    const bool subpatcher = inner && jpatcher_valid(inner);
    if (subpatcher && ac > 0 && is_patcher_word(av)) typedmess(inner, atom_getsym(av), ac - 1, av + 1);
    if (inner && !subpatcher && !bound) {
        ruvclass *c = object_class(inner);
        if (c && c->obexoffset > 0) {
            object *bound = nullptr;
            if (object_obex_lookup(inner, jp_syms().pound_B, &bound) != RUV_ERR_NONE ||
                bound != reinterpret_cast<object *>(x))
                object_obex_store(inner, jp_syms().pound_B, reinterpret_cast<object *>(x));
        }
    }
    if (empty && inner) {
        jbogus_makeinlet(&x->b, 0);
        jbogus_makeoutlet(&x->b, 0);
    }
    if (inner && !empty && !x->b.creationfailed && has(found, kSave2) &&
        dictionary_getatoms(boxd, entry_key(kSave2), &saveac, &saveav) == RUV_ERR_NONE && saveac > 0)
        jnewobj_evalsave(reinterpret_cast<object *>(x), reinterpret_cast<object *>(p), saveac, saveav, inner);
    if (inner && has(found, kSavedAttributes)) apply_saved_attributes(inner, boxd);
    if (av && av != local) sysmem_freeptr(av);
}

// The entry's own value of a key (a class's default lent to the entry is what the box
// holds already) set as the box's attribute.
void apply_own_entry(jnewobj *x, const JboxEntry &entry, int slot)
{
    long ac = 0;
    atom *av = nullptr;
    if (!entry.has(slot) || entry.found[slot].lent || !entry.atoms(slot, ac, av) || ac < 1) return;
    object_attr_setvalueof(x, entry_key(slot), ac, av);
}

// The style-governed attributes the box base leaves to the object box, once its object
// (and so its text) is made. The style comes first: choosing one makes every style
// value inherited, so the entry's fonts and colour are given again after it.
void apply_style_entries(jnewobj *x, const JboxEntry &entry)
{
    if (entry.has(kStyle) && !entry.found[kStyle].lent) {
        apply_own_entry(x, entry, kStyle);
        for (int slot = kFontName; slot <= kColor; ++slot) apply_own_entry(x, entry, slot);
    }
    for (int slot : {kTextJustification, kTextColor, kBgColor}) apply_own_entry(x, entry, slot);
}

void *jnewobj_new(symbol *, long argc, atom *argv)
{
    dictionary *d = object_dictionaryarg(argc, argv);
    if (!d || !s_jnewobj_class) return nullptr;
    const JpSyms &s = jp_syms();
    auto *x = static_cast<jnewobj *>(object_alloc(s_jnewobj_class));
    if (!x) return nullptr;
    x->b.creationfailed = 0;
    x->b.text = nullptr;
    object *savedB = jp_bound(s.pound_B);
    jp_bind(s.pound_B, x);
    g_jnewobj_fresh_poundb = 1;
    JboxEntry entry;
    if (jbox_new_fromentry(&x->b, 0x1c802, d, entry) != RUV_ERR_NONE) {
        g_jnewobj_fresh_poundb = 0;
        jp_bind(s.pound_B, savedB);
        object_free(x);
        return nullptr;
    }
    const DictionaryPeek *found = entry.found;
    if (text_is_no_string(found[kText])) {
        char *converted = text_of_atoms(x, d);
        jnewobj_replacetext(x, converted);
        if (converted) sysmem_freeptr(converted);
    } else {
        jnewobj_replacetext(x, text_of(d, found[kText]));
    }
    make_inner(x, x->b.patcher, d, found);
    apply_style_entries(x, entry);
    g_jnewobj_fresh_poundb = 0;
    jp_bind(s.pound_B, savedB);
    jbox_ready(&x->b);
    return x;
}

void jnewobj_free(jnewobj *x)
{
    object *inner = x->b.inner_object;
    // The cords go before the object whose outlets they hold.
    if (x->b.patcher && jpatcher_valid(x->b.patcher))
        jpatchline_free_for_box(x->b.patcher, reinterpret_cast<object *>(x));
    jbox_setinlet(&x->b, nullptr);
    if (inner && inner != reinterpret_cast<object *>(x) && !object_isnogood(inner)) object_free(inner);
    jbox_free(&x->b);
    if (char *block = owned_text(x)) sysmem_freeptr(block);
    x->b.text = nullptr;
}

// The inner object's part of the box dictionary (the box base writes the text). A
// patcher file used as an object saves nothing here: its file holds it.
void jnewobj_jsave(jnewobj *x, dictionary *d)
{
    object *inner = x->b.inner_object;
    if (!d || !inner || object_isnogood(inner)) return;
    if (jpatcher_valid(inner)) {
        if (!jnewobj_containspatcher(&x->b)) return;
        dictionary *sub = dictionary_new();
        if (!sub) return;
        jpatcher_appendtodictionary(reinterpret_cast<jpatcher *>(inner), sub);
        object *pd = nullptr;
        // The subpatcher's dictionary moves into the box dictionary.
        if (dictionary_getdictionary(sub, jp_syms().patcher, &pd) == RUV_ERR_NONE && pd) {
            dictionary_chuckentry(sub, jp_syms().patcher);
            dictionary_appenddictionary(d, jp_syms().patcher, pd);
        }
        object_free(sub);
        return;
    }
    jnewobj_writesave(inner, d);
    if (zgetfn(inner, jp_syms().appendtodictionary)) object_method(inner, jp_syms().appendtodictionary, d);
    jbox_append_object_attributes(inner, d);
}

// Text margins: 4 at the sides, and above and below 4, or 6 in a patcher of tall
// object boxes. The field is made when first asked for and takes them then.
void jnewobj_updatetextmargins(jnewobj *x, jpatcher *p)
{
    if (!jbox_heldfield(&x->b)) return;
    const double t = p && p->tallnewobj ? 6 : 4;
    double margins[4] = {4, t, 4, t};
    object_attr_setdouble_array(jbox_heldfield(&x->b), S("textmargins"), 4, margins);
    if (x->b.patcher && jpatcher_valid(x->b.patcher))
        jpatcher_boxnotify(x->b.patcher, reinterpret_cast<object *>(x), S("textmargins"));
}

// The box's own background, read by the style getter only while the box holds it.
ruv_err get_bgcolor(jnewobj *x, void *, long *ac, atom **av)
{
    const jrgba &c = jbox_extra_of(&x->b).bgcolor;
    char alloc = 0;
    if (ruv_err e = atom_alloc_array(4, ac, av, &alloc)) return e;
    const double v[4] = {c.red, c.green, c.blue, c.alpha};
    for (int i = 0; i < 4; ++i) atom_setfloat(*av + i, v[i]);
    return RUV_ERR_NONE;
}

ruv_err set_bgcolor(jnewobj *x, void *, long ac, atom *av)
{
    if (ac < 3 || !av) return RUV_ERR_GENERIC;
    jbox_extra *e = jbox_extra_made(&x->b);
    if (!e) return RUV_ERR_GENERIC;
    e->bgcolor = {atom_getfloat(av), atom_getfloat(av + 1), atom_getfloat(av + 2),
                  ac > 3 ? atom_getfloat(av + 3) : 1.0};
    jbox_redraw(&x->b);
    return RUV_ERR_NONE;
}

// A missing attribute leaves the fallback: the read writes nothing when it fails.
jrgba colour_of(object *o, symbol *name, jrgba fallback)
{
    jrgba c = fallback;
    if (o) object_attr_getjrgba(o, name, &c);
    return c;
}

// The patcher's colours a box is drawn in, read once for all the boxes a paint pass
// draws while nothing changes through the style code: every box asks on every paint.
jrgba patcher_colour(object *patcher, bool accent)
{
    static symbol *const bgcolor = S("bgcolor"), *const accentcolor = S("accentcolor");
    struct Kept {
        object *patcher = nullptr;
        unsigned long generation = 0;
        bool read[2] = {false, false};
        jrgba colour[2] = {};
    };
    thread_local Kept kept;
    const unsigned long generation = style_paint_pass_generation();
    if (!generation || generation != kept.generation || patcher != kept.patcher) kept = {patcher, generation};
    const int k = accent ? 1 : 0;
    if (!generation || !kept.read[k]) {
        kept.colour[k] = accent ? colour_of(patcher, accentcolor, {0.5, 0.5, 0.5, 1})
                                : colour_of(patcher, bgcolor, {0.2, 0.2, 0.2, 1});
        kept.read[k] = true;
    }
    return kept.colour[k];
}

// The box's rectangle in the view, from its record when the view is a patcher view
// (as its rectangle attributes read it): every box asks on every paint.
rect rect_for_view(jnewobj *x, object *view)
{
    rect r{};
    if (auto fn = patcher_hooks().view_presentation)
        if (int presentation = fn(view); presentation >= 0) {
            const jbox &b = x->b;
            return presentation && b.presentation ? jbox_presentation_rect(&b) : b.patching_rect;
        }
    jbox_get_rect_for_view(reinterpret_cast<object *>(x), view, &r);
    return r;
}

// The box's background, with a bar of its colour across the top and the bottom as
// high as the text margins (one less above 4); the text field draws the text. A box
// whose text made no object shows the interface's placeholder colours.
void jnewobj_paint(jnewobj *x, object *view)
{
    t_jgraphics *g = patcherview_get_jgraphics(view);
    if (!g) return;
    const rect r = rect_for_view(x, view);
    object *patcher = reinterpret_cast<object *>(x->b.patcher);
    jrgba bg = patcher_colour(patcher, false);
    // A box without a style record holds no colour of its own and chose no style: it
    // shows the patcher's, which the pass reads once for all such boxes.
    if (x->b.state & JBOX_STATE_STYLERECORD)
        style_pass_getjrgba(reinterpret_cast<object *>(x), S("bgcolor"), &bg);
    // Unset, the bars take the patcher's accent colour.
    jrgba bars =
        (x->b.styleset & JBOX_STYLESET_COLOR) ? jbox_extra_of(&x->b).color : patcher_colour(patcher, true);
    if (x->b.creationfailed) jcolor_getcolor(S("object_bogus_color"), &bg, &bars);
    double m[4] = {4, 4, 4, 4};
    auto margins = patcher_hooks().textfield_textmargins;
    if (jbox_heldfield(&x->b) && !(margins && margins(jbox_heldfield(&x->b), m)))
        object_attr_getdouble_array(jbox_heldfield(&x->b), S("textmargins"), 4, m);
    const double top = m[1] > 4 ? m[1] - 1 : m[1], bottom = m[3] > 4 ? m[3] - 1 : m[3];
    jgraphics_set_source_jrgba(g, &bg);
    jgraphics_rectangle(g, 0, 0, r.width, r.height);
    jgraphics_fill(g);
    jgraphics_set_source_jrgba(g, &bars);
    jgraphics_rectangle(g, 0, 0, r.width, top);
    jgraphics_fill(g);
    jgraphics_rectangle(g, 0, r.height - bottom, r.width, bottom);
    jgraphics_fill(g);
}

// The subpatcher a "p" box holds, or those its object holds.
void *jnewobj_subpatcher(jnewobj *x, long index, void *data)
{
    object *inner = x->b.inner_object;
    if (jpatcher_valid(inner)) return index == 0 ? inner : nullptr;
    if (!inner || inner == reinterpret_cast<object *>(x) || object_isnogood(inner)) return nullptr;
    return object_subpatcher(inner, &index, data);
}

// The box reloads what it holds as if its own text were entered again: a patcher file
// it was made from is read anew (the box is made again, with its id and cords).
void jnewobj_pupdate(jnewobj *x, object *, object *)
{
    const char *typed = jnewobj_text(x);
    const std::string text = typed ? typed : "";
    jnewobj_settext(reinterpret_cast<object *>(x), text.c_str());
}

// A double click reaches the object inside the box.
long jnewobj_mousedoubleclick(jnewobj *x, object *view, double px, double py, long modifiers)
{
    object *inner = x->b.inner_object;
    if (!inner || object_isnogood(inner)) return 0;
    if (zgetfn(inner, S("dblclick"))) {
        object_method(inner, S("dblclick"));
        return 1;
    }
    using Handler = long (*)(object *, object *, double, double, long);
    if (method m = zgetfn(inner, S("mousedoubleclick")))
        return reinterpret_cast<Handler>(m)(inner, view, px, py, modifiers);
    return 0;
}

}  // namespace

bool jnewobj_offer_named_boxclass(bool on)
{
    const bool was = g_offer_named;
    g_offer_named = on;
    return was;
}

ruvclass *jnewobj_take_named_boxclass(void)
{
    ruvclass *c = g_named_boxclass;
    g_named_boxclass = nullptr;
    return c;
}

bool jnewobj_valid(const void *x)
{
    // object_class answers null for anything that is not a live object.
    return x && s_jnewobj_class && object_class(const_cast<void *>(x)) == s_jnewobj_class;
}

void jnewobj_initclass(void)
{
    if (s_jnewobj_class) return;
    jbogus_registerdeferred();
    ruvclass *c =
        class_new("newobj", M(jnewobj_new), M(jnewobj_free), sizeof(jnewobj), nullptr, atomtype_gimme, 0);
    if (!c) return;
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 0xa82800);
    class_addmethod(c, M(jnewobj_jsave), "jsave", atomtype_cant, 0);
    jnewobj_add_info_methods(c);
    class_addmethod(c, M(jnewobj_subpatcher), "subpatcher", atomtype_cant, 0);
    class_addmethod(c, M(jnewobj_pupdate), "pupdate", atomtype_cant, 0);
    class_addmethod(c, M(jnewobj_mousedoubleclick), "mousedoubleclick", atomtype_cant, 0);
    class_addmethod(c, M(jnewobj_updatetextmargins), "updatetextmargins", atomtype_cant, 0);
    class_addmethod(c, M(jnewobj_paint), "paint", atomtype_cant, 0);
    // Unset, the text takes the patcher's object text colour.
    class_attr_stylemap(c, "textcolor", "textcolor_inverse");
    class_attr_setstyle(c, "textcolor");
    // Unset, the background is the patcher's object background colour.
    class_addattr(c,
                  attr_offset_array_new("bgcolor", S("float64"), 4, 0, M(get_bgcolor), M(set_bgcolor), 0, 0));
    class_attr_addattr_parse(c, "bgcolor", "style", S("symbol"), 0, "rgba");
    class_attr_addattr_format(c, "bgcolor", "label", S("symbol"), 0, "s", S("Background Color"));
    class_attr_addattr_parse(c, "bgcolor", "category", S("symbol"), 0, "Color");
    class_attr_addattr_parse(c, "bgcolor", "preview", S("symbol"), 0, "rect_fill");
    class_attr_setstyle(c, "bgcolor");

    jnewobj_addstandardtransforms(c);
    class_register(jp_syms().box, c);
    class_alias(c, S("newex"));
    s_jnewobj_class = c;
}

long jnewobj_containspatcher(jbox *b)
{
    if (!jnewobj_valid(b)) return 0;
    auto *x = reinterpret_cast<jnewobj *>(b);
    const char *text = jnewobj_text(x);
    if (!text) return 0;
    long ac = 0;
    atom *av = nullptr;
    atom_setparse(&ac, &av, text);
    const long r = ac > 0 && is_patcher_word(av) ? 1 : 0;
    if (av) sysmem_freeptr(av);
    return r;
}

long jnewobj_creationfailed(object *box)
{
    return jnewobj_valid(box) ? reinterpret_cast<jnewobj *>(box)->b.creationfailed : 0;
}

char *jnewobj_gettext(object *box)
{
    if (!jnewobj_valid(box)) return copy_text("");
    return copy_text(jnewobj_text(reinterpret_cast<jnewobj *>(box)));
}

const char *jnewobj_text(const jnewobj *x)
{
    const auto word = reinterpret_cast<uintptr_t>(x->b.text);
    if (word & kTextInWord) return reinterpret_cast<const char *>(&x->b.text) + 1;
    return static_cast<const char *>(x->b.text);
}

void jnewobj_replacetext(jnewobj *x, const char *text)
{
    // No text is kept as the empty one.
    if (!text) text = "";
    const size_t n = std::strlen(text);
    // The text may be the box's own: the old block goes once the new text is in place.
    char *old = owned_text(x);
    if (n < kTextWordBytes) {
        char word[sizeof(void *)] = {static_cast<char>(kTextInWord)};
        std::memcpy(word + 1, text, n + 1);
        std::memcpy(&x->b.text, word, sizeof word);
    } else {
        x->b.text = copy_text(text);
    }
    if (old) sysmem_freeptr(old);
}
