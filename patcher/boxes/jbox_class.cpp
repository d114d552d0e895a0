// What jbox_initclass gives a box class: the extension store slot, the box
// attributes every box shares (rectangles, names, flags, font, colour, texts, ports)
// with the setters that tell the patcher, some only for the creation flags that ask
// for them, and the box messages (legacy colour, forwarding, help, subpatchers,
// notifications, the context menu's items, the caption and focus requests).
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "kernel/attributes/attr_deferred.h"
#include "kernel/attributes/attr_internal.h"
#include "kernel/objects/answers.h"
#include "kernel/objects/dispatch_internal.h"
#include "kernel/objects/object_internal.h"
#include "patcher/boxes/box_id.h"
#include "patcher/boxes/jbox_internal.h"
#include "patcher/document/jpatcher_internal.h"
#include "patcher/document/newobj_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/binbuf.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/hashtab.h"
#include "ruv/jbox_text.h"
#include "ruv/jboxview.h"
#include "ruv/jinlet.h"
#include "ruv/jpatcher_api.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/post.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace {

// Access classes of the box attributes.
constexpr long kOpen = 0;
// Hides the attribute from users and refuses sets from code as well; code can still read it.
// kReadOnlyToAll differs only in leaving the user's read open, and kCodeOnly in leaving code free
// to set.
constexpr long kReadOnly = ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET | ATTR_FLAG_USER_NOGET;
constexpr long kReadOnlyToAll = ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET;
constexpr long kCodeOnly = ATTR_FLAG_USER_NOGET | ATTR_FLAG_USER_NOSET;
// Used for "rect", "position" and "size", which have no getter because each stands for two
// rectangles at once and has no single value to answer.
constexpr long kWriteOnly = ATTR_FLAG_NOGET | ATTR_FLAG_USER_NOGET;
// Marks a box attribute: the attribute dictionary code leaves these to the box base.
constexpr long kBoxAttrFlag = ATTR_FLAG_NODICTIONARY;

// Looks the name up in the symbol table on each call, so code that runs often keeps the result in
// a static or takes it from jp_syms() instead.
symbol *S(const char *t)
{
    return gensym(t);
}

// Readies room for a single atom in the caller's ac/av pair. Whether memory was allocated for it
// is not passed on, so a getter's caller goes by ac and av alone.
ruv_err one(long *ac, atom **av)
{
    char alloc = 0;
    return atom_alloc(ac, av, &alloc);
}

// Answers n consecutive doubles starting at v. Callers pass the address of the first member of a
// rect or a jrgba, so this relies on those members being doubles laid out one after the other in
// the order the attribute lists them.
ruv_err doubles(long *ac, atom **av, const double *v, long n)
{
    char alloc = 0;
    if (ruv_err e = atom_alloc_array(n, ac, av, &alloc)) return e;
    for (long i = 0; i < n; ++i) atom_setfloat(*av + i, v[i]);
    return RUV_ERR_NONE;
}

// The state bit that separates a box still being made from one in use. While it is clear, tell
// stays silent and jbox_newobj_take_patching_rect may take its shortcut.
bool ready(const jbox *b)
{
    return b->state & JBOX_STATE_READY;
}

// Sends the patcher a notification about this box. It does nothing while the box is not ready or
// has no patcher, so setters can run during creation without the patcher hearing of a half-made
// box.
void tell(jbox *b, symbol *s)
{
    if (ready(b) && b->patcher) jpatcher_boxnotify(b->patcher, reinterpret_cast<object *>(b), s);
}

// Separates numbers from symbols and separators before a value is read, so that a wrong atom is
// refused and not converted.
bool number_atom(const atom &a)
{
    return a.type == atomtype_long || a.type == atomtype_float;
}

// ---- rectangles ----

// Replaces values `from` onwards of a rectangle; every change goes through jbox_setrect.
ruv_err replace_rect(jbox *b, symbol *which, long ac, atom *av, long from, long max)
{
    // At least one atom is needed, but fewer than max is fine: a patching_position of the single
    // value 40 changes x and leaves y, width and height as they were.
    if (ac < 1 || !av) return RUV_ERR_GENERIC;
    rect r{};
    jbox_getrect(b, which, &r);
    // The rect is indexed as four doubles: 0 x, 1 y, 2 width, 3 height. Callers pass from and max
    // as 0 and 4, 0 and 2, or 2 and 2, so from + i stays below 4; a new caller must keep to that.
    double *v = &r.x;
    for (long i = 0; i < ac && i < max; ++i) {
        // A wrong atom ends the call before jbox_setrect, so the box never gets half of a
        // rectangle: "10 foo" leaves x alone too.
        if (!number_atom(av[i])) return RUV_ERR_GENERIC;
        v[from + i] = atom_getfloat(av + i);
    }
    jbox_setrect(b, which, r.x, r.y, r.width, r.height);
    return RUV_ERR_NONE;
}

ruv_err set_presentation_rect(jbox *b, void *, long ac, atom *av)
{
    return replace_rect(b, jp_syms().presentation_rect, ac, av, 0, 4);
}

ruv_err set_patching_rect(jbox *b, void *, long ac, atom *av)
{
    return replace_rect(b, jp_syms().patching_rect, ac, av, 0, 4);
}

// A box outside the presentation has no rectangle of its own there and answers its patching
// rectangle. The position and size getters and jbox_read_rect_directly make the same choice and
// must stay in step with it.
ruv_err get_presentation_rect(jbox *b, void *, long *ac, atom **av)
{
    // Each rectangle getter here calls jbox_sizenow before it reads the fields; reading them
    // without it could answer a size that is not yet settled.
    jbox_sizenow(b);
    const rect &r = b->presentation ? jbox_presentation_rect(b) : b->patching_rect;
    return doubles(ac, av, &r.x, 4);
}

ruv_err get_patching_rect(jbox *b, void *, long *ac, atom **av)
{
    jbox_sizenow(b);
    return doubles(ac, av, &b->patching_rect.x, 4);
}

// Sets both rectangles through their attributes and not by calling the setters above, so a class
// that replaced one of the attributes has its own setter run. When the presentation rectangle is
// refused, the patching rectangle is not touched.
ruv_err set_rect(jbox *b, void *, long ac, atom *av)
{
    if (ruv_err e = object_attr_setvalueof(b, jp_syms().presentation_rect, ac, av)) return e;
    return object_attr_setvalueof(b, jp_syms().patching_rect, ac, av);
}

ruv_err set_presentation_position(jbox *b, void *, long ac, atom *av)
{
    return replace_rect(b, jp_syms().presentation_rect, ac, av, 0, 2);
}

ruv_err set_patching_position(jbox *b, void *, long ac, atom *av)
{
    return replace_rect(b, jp_syms().patching_rect, ac, av, 0, 2);
}

ruv_err set_position(jbox *b, void *, long ac, atom *av)
{
    // Extra atoms are cut off here, so "10 20 300 40" moves the box to 10, 20 and is not refused.
    // An ac below 2 is passed on as it is.
    const long n = ac < 2 ? ac : 2;
    if (ruv_err e = object_attr_setvalueof(b, S("presentation_position"), n, av)) return e;
    return object_attr_setvalueof(b, S("patching_position"), n, av);
}

ruv_err size_of(jbox *b, symbol *which, long ac, atom *av)
{
    // A size needs exactly two atoms, unlike a position, which takes one or more. They replace
    // elements 2 and 3: "100 22" gives width 100 and height 22 while x and y stay.
    if (ac != 2 || !av) return RUV_ERR_GENERIC;
    return replace_rect(b, which, ac, av, 2, 2);
}

ruv_err set_presentation_size(jbox *b, void *, long ac, atom *av)
{
    return size_of(b, jp_syms().presentation_rect, ac, av);
}

ruv_err set_patching_size(jbox *b, void *, long ac, atom *av)
{
    return size_of(b, jp_syms().patching_rect, ac, av);
}

// Passes every atom on without cutting, so a count other than two is refused by size_of and
// neither size changes.
ruv_err set_size(jbox *b, void *, long ac, atom *av)
{
    if (ruv_err e = object_attr_setvalueof(b, S("presentation_size"), ac, av)) return e;
    return object_attr_setvalueof(b, S("patching_size"), ac, av);
}

// Picks two neighbouring values of a rectangle: from 0 gives x and y, from 2 gives width and
// height.
ruv_err pair_of(const rect &r, long from, long *ac, atom **av)
{
    return doubles(ac, av, &r.x + from, 2);
}

ruv_err get_patching_position(jbox *b, void *, long *ac, atom **av)
{
    jbox_sizenow(b);
    return pair_of(b->patching_rect, 0, ac, av);
}

ruv_err get_patching_size(jbox *b, void *, long *ac, atom **av)
{
    jbox_sizenow(b);
    return pair_of(b->patching_rect, 2, ac, av);
}

ruv_err get_presentation_position(jbox *b, void *, long *ac, atom **av)
{
    jbox_sizenow(b);
    return pair_of(b->presentation ? jbox_presentation_rect(b) : b->patching_rect, 0, ac, av);
}

ruv_err get_presentation_size(jbox *b, void *, long *ac, atom **av)
{
    jbox_sizenow(b);
    return pair_of(b->presentation ? jbox_presentation_rect(b) : b->patching_rect, 2, ac, av);
}

// ---- objects and classes ----

ruv_err put_obj(long *ac, atom **av, void *o)
{
    // The object may be null: a box without a patcher, text field or neighbour answers a null
    // object and success, not an error.
    if (ruv_err e = one(ac, av)) return e;
    atom_setobj(*av, o);
    return RUV_ERR_NONE;
}

ruv_err put_sym(long *ac, atom **av, symbol *s)
{
    if (ruv_err e = one(ac, av)) return e;
    // A null symbol is replaced by the empty one, so callers reading a symbol attribute can use
    // the result without testing it.
    atom_setsym(*av, s ? s : jp_syms().empty);
    return RUV_ERR_NONE;
}

ruv_err put_long(long *ac, atom **av, atom_long v)
{
    if (ruv_err e = one(ac, av)) return e;
    atom_setlong(*av, v);
    return RUV_ERR_NONE;
}

ruv_err get_fontname(jbox *b, void *, long *ac, atom **av)
{
    if (ruv_err e = one(ac, av)) return e;
    atom_setsym(*av, jbox_fontname(b));
    return RUV_ERR_NONE;
}

ruv_err get_fontsize(jbox *b, void *, long *ac, atom **av)
{
    if (ruv_err e = one(ac, av)) return e;
    atom_setfloat(*av, jbox_fontsize(b));
    return RUV_ERR_NONE;
}

// Stands in as the setter of rows that have neither a field nor a setter of their own;
// add_attribute explains why a null setter will not do there.
ruv_err refuse_set(jbox *, void *, long, atom *)
{
    return RUV_ERR_GENERIC;
}

// Answers the class of the object the box stands for, which can differ from the class of the box:
// an object box holds another object and answers that one's class.
ruv_err get_ruvclass(jbox *b, void *, long *ac, atom **av)
{
    return put_sym(ac, av, object_classname(jbox_getobject(b)));
}

ruv_err get_object(jbox *b, void *, long *ac, atom **av)
{
    return put_obj(ac, av, jbox_getobject(b));
}

ruv_err get_patcher(jbox *b, void *, long *ac, atom **av)
{
    return put_obj(ac, av, b->patcher);
}

ruv_err get_ruvfilename(jbox *b, void *, long *ac, atom **av)
{
    ruvclass *c = object_class(jbox_getobject(b));
    // Falls back in two steps: the file name the class recorded, else the class name, else,
    // without a class, the empty symbol put_sym supplies.
    return put_sym(ac, av, c ? (c->filename ? c->filename : c->name) : nullptr);
}

ruv_err get_description(jbox *b, void *, long *ac, atom **av)
{
    return put_sym(ac, av, jbox_getdescription(b));
}

// Where the last neighbour answered sits in its list, for the next step of a walk.
thread_local ObjectListHint t_neighbour_hint;

// Finds the box in its patcher's list and answers the one step places away, step 1 for nextobject
// and -1 for prevobject. With the list A, B, C, the nextobject of C is B, and its prevobject is a
// null object because index 3 is past the end.
ruv_err get_neighbour(jbox *b, long *ac, atom **av, int step)
{
    object *found = nullptr;
    if (b->patcher && b->patcher->boxes) {
        const ObjectList &list = *b->patcher->boxes;  // oldest first
        // The hint is where the previous call found its answer. A walk asks that answer for its
        // own neighbour next, so the search can start at the right place. An index equal to the
        // list's size means the box is not in it.
        const size_t i = objectlist_index(list, reinterpret_cast<object *>(b), t_neighbour_hint);
        if (i < list.size()) {
            // The next object is the older neighbour (the list runs newest first).
            const long j = static_cast<long>(i) - step;
            if (j >= 0 && j < static_cast<long>(list.size())) {
                found = list[static_cast<size_t>(j)];
                // Only a neighbour that exists moves the hint; reaching an end of the list leaves
                // it alone.
                t_neighbour_hint = {&list, static_cast<size_t>(j)};
            }
        }
    }
    return put_obj(ac, av, found);
}

ruv_err get_nextobject(jbox *b, void *, long *ac, atom **av)
{
    return get_neighbour(b, ac, av, 1);
}

ruv_err get_prevobject(jbox *b, void *, long *ac, atom **av)
{
    return get_neighbour(b, ac, av, -1);
}

ruv_err get_textfield(jbox *b, void *, long *ac, atom **av)
{
    return put_obj(ac, av, jbox_textfield(b));
}

// ---- flags ----

// A flag of the record's bits, 0 or 1 from any number.
#define STORE_FLAG(field)                          \
    do {                                           \
        if (ac < 1 || !av) return RUV_ERR_GENERIC; \
        (field) = atom_getlong(av) ? 1 : 0;        \
    } while (0)

ruv_err set_hidden(jbox *b, void *, long ac, atom *av)
{
    // The macro returns from the setter when there is no value, so the notification below is sent
    // only after a store. It is sent even when the flag already had that value.
    STORE_FLAG(b->hidden);
    tell(b, jp_syms().hidden);
    return RUV_ERR_NONE;
}

ruv_err set_background(jbox *b, void *, long ac, atom *av)
{
    if (ac < 1 || !av) return RUV_ERR_GENERIC;
    // The unchanged test, the new place in the stacking order and the notification are all in
    // jbox_setbackground, so code that calls it directly gets the same effects as the attribute.
    jbox_setbackground(b, atom_getlong(av) ? 1 : 0);
    return RUV_ERR_NONE;
}

ruv_err set_ignoreclick(jbox *b, void *, long ac, atom *av)
{
    if (ac < 1 || !av) return RUV_ERR_GENERIC;
    jbox_setignoreclick(b, atom_getlong(av) ? 1 : 0);
    return RUV_ERR_NONE;
}

ruv_err set_presentation(jbox *b, void *, long ac, atom *av)
{
    if (ac < 1 || !av) return RUV_ERR_GENERIC;
    jbox_setpresentation(b, atom_getlong(av) ? 1 : 0);
    return RUV_ERR_NONE;
}

ruv_err set_opaque(jbox *b, void *, long ac, atom *av)
{
    STORE_FLAG(b->opaque);
    tell(b, S("opaque"));
    return RUV_ERR_NONE;
}

ruv_err set_useimagebuffer(jbox *b, void *, long ac, atom *av)
{
    STORE_FLAG(b->useimagebuffer);
    tell(b, S("useimagebuffer"));
    return RUV_ERR_NONE;
}

// ---- names and texts ----

ruv_err set_varname(jbox *b, void *, long ac, atom *av)
{
    // Called without atoms, the setter clears the name, the same as setting the empty symbol.
    symbol *name = ac > 0 && av ? atom_getsym(av) : jp_syms().empty;
    if (!name) name = jp_syms().empty;
    // A name of exactly JPATCHER_MAXNAMELENGTH characters still passes. The test covers the name
    // as given; jbox_setname may add a suffix such as "[1]" afterwards.
    if (std::strlen(name->name) > JPATCHER_MAXNAMELENGTH) {
        object_error(reinterpret_cast<object *>(b), "scripting name longer than %d characters",
                     JPATCHER_MAXNAMELENGTH);
        return RUV_ERR_GENERIC;
    }
    jbox_setname(b, name);
    return RUV_ERR_NONE;
}

ruv_err get_varname(jbox *b, void *, long *ac, atom **av)
{
    return put_sym(ac, av, jbox_varname(b));
}

ruv_err get_id(jbox *b, void *, long *ac, atom **av)
{
    return put_sym(ac, av, jbox_idsymbol(b));
}

ruv_err get_prototypename(jbox *b, void *, long *ac, atom **av)
{
    return put_sym(ac, av, jbox_prototypename(b));
}

ruv_err set_prototypename(jbox *b, void *, long ac, atom *av)
{
    // No atoms means a null name is stored; the getter turns a null back into the empty symbol.
    jbox_store_prototypename(b, ac > 0 && av ? atom_getsym(av) : nullptr);
    return RUV_ERR_NONE;
}

ruv_err get_hint(jbox *b, void *, long *ac, atom **av)
{
    const char *hint = jbox_extra_of(b).hint;
    // A box that was never given a hint has a null text here and reads as a symbol without
    // characters.
    return put_sym(ac, av, gensym(hint ? hint : ""));
}

ruv_err set_hint(jbox *b, void *, long ac, atom *av)
{
    // Only a symbol is accepted: a number is refused and not turned into text, and the old hint
    // stays.
    if (ac < 1 || !av || av->type != atomtype_sym) return RUV_ERR_GENERIC;
    jbox_set_hint_text(b, av->value.v_sym->name);
    return RUV_ERR_NONE;
}

ruv_err get_annotation(jbox *b, void *, long *ac, atom **av)
{
    const char *annotation = jbox_extra_of(b).annotation;
    return put_sym(ac, av, gensym(annotation ? annotation : ""));
}

ruv_err set_annotation(jbox *b, void *, long ac, atom *av)
{
    if (ac < 1 || !av || av->type != atomtype_sym) return RUV_ERR_GENERIC;
    jbox_set_annotation_text(b, av->value.v_sym->name);
    // Sent here because the store itself goes straight to the box's text; the hint setter sends
    // nothing of its own.
    tell(b, S("annotation"));
    return RUV_ERR_NONE;
}

// The box text as atoms: separators as the symbols ";" and ",", dollar arguments as
// "$N " and "$name".
ruv_err get_boxatoms(jbox *b, void *, long *ac, atom **av)
{
    // The atoms are gathered in a local vector first because they come from two different sources;
    // the caller's array is allocated only once the final count is known.
    std::vector<atom> words;
    // An object box is read from its text, parsed afresh on each call. Any other box must have an
    // atombuf; a box with neither is an error and not an empty list.
    if (jnewobj_valid(b)) {
        auto *x = reinterpret_cast<jnewobj *>(b);
        long n = 0;
        atom *parsed = nullptr;
        if (atom_setparse(&n, &parsed, jnewobj_text(x) ? jnewobj_text(x) : "") != RUV_ERR_NONE)
            return RUV_ERR_GENERIC;
        words.assign(parsed, parsed + n);
        // The parser's array belongs to this function once it is filled, and its atoms have been
        // copied out by now.
        if (parsed) sysmem_freeptr(parsed);
    } else if (atombuf *ab = jbox_atombuf(b)) {
        const long n = atombuf_count(ab);
        words.resize(static_cast<size_t>(n));
        if (n > 0) atombuf_save(ab, words.data(), n);
    } else {
        return RUV_ERR_GENERIC;
    }
    // Separators and dollar arguments have atom types of their own, which the reader of the
    // attribute would have to know. Here they become plain symbols; numbers and ordinary symbols
    // pass unchanged.
    for (atom &a : words) {
        char text[64];
        if (a.type == atomtype_semi) {
            atom_setsym(&a, S(";"));
        } else if (a.type == atomtype_comma) {
            atom_setsym(&a, S(","));
        } else if (a.type == atomtype_dollar) {
            // A number argument gets a space after it, so argument 2 becomes "$2 ". The named form
            // below gets none. The buffer holds a dollar sign, the longest long and the space with
            // room to spare.
            std::snprintf(text, sizeof text, "$%ld ", static_cast<long>(a.value.v_long));
            atom_setsym(&a, S(text));
        } else if (a.type == atomtype_dollsym && a.value.v_sym) {
            atom_setsym(&a, gensym(("$" + std::string(a.value.v_sym->name)).c_str()));
        }
    }
    char alloc = 0;
    if (ruv_err e = atom_alloc_array(static_cast<long>(words.size()), ac, av, &alloc)) return e;
    std::copy(words.begin(), words.end(), *av);
    return RUV_ERR_NONE;
}

// ---- font and colour ----

// Font changes keep the box's shape: they go through jbox_updatefont.
ruv_err set_fontname(jbox *b, void *, long ac, atom *av)
{
    if (ac < 1 || !av || av->type != atomtype_sym) return RUV_ERR_GENERIC;
    // The values that do not change are passed along as they now are, because jbox_updatefont
    // takes the whole font at once. The symbol in front says which part is new.
    jbox_updatefont(b, S("fontname"), av->value.v_sym, b->fontface, b->textjustification, jbox_fontsize(b));
    return RUV_ERR_NONE;
}

// Takes a symbol or a whole number: 0 regular, 1 bold, 2 italic, 3 both. An unknown symbol gives
// 0. A missing value or an atom of another type is ignored and still answers success, unlike the
// font name and size setters, which answer an error.
ruv_err set_fontface(jbox *b, void *, long ac, atom *av)
{
    if (ac < 1 || !av) return RUV_ERR_NONE;
    long face = 0;
    if (av->type == atomtype_sym) {
        symbol *s = av->value.v_sym;
        face = s == S("bold") ? 1 : s == S("italic") ? 2 : s == S("bold_italic") ? 3 : 0;
    } else if (av->type == atomtype_long) {
        face = static_cast<long>(av->value.v_long);
    } else {
        return RUV_ERR_NONE;
    }
    jbox_updatefont(b, S("fontface"), jbox_fontname(b), face, b->textjustification, jbox_fontsize(b));
    return RUV_ERR_NONE;
}

ruv_err set_fontsize(jbox *b, void *, long ac, atom *av)
{
    if (ac < 1 || !av || !number_atom(*av)) return RUV_ERR_GENERIC;
    const double size = atom_getfloat(av);
    // Written as "not greater than 0" so that a NaN is refused as well, since every comparison
    // with it is false; isfinite then stops infinity. A refused size leaves the font as it was.
    if (!(size > 0) || !std::isfinite(size)) return RUV_ERR_GENERIC;
    jbox_setfontsize(b, size);
    return RUV_ERR_NONE;
}

ruv_err get_textcolor(jbox *b, void *, long *ac, atom **av)
{
    object *field = jbox_textfield(b);
    // The text colour lives in the text field, not in the box. Without a field the answer is zero
    // atoms and success, so callers must look at the count before they read a colour.
    if (!field) {
        *ac = 0;
        return RUV_ERR_NONE;
    }
    // Opaque black is what the caller gets should the field leave the colour unfilled.
    jrgba c{0, 0, 0, 1};
    textfield_get_textcolor(field, &c);
    return doubles(ac, av, &c.red, 4);
}

ruv_err set_textcolor(jbox *b, void *, long ac, atom *av)
{
    object *field = jbox_textfield(b);
    // All four components are required, unlike "color", which accepts three and fills in the
    // alpha.
    if (ac < 4 || !av || !field) return RUV_ERR_GENERIC;
    jrgba c{atom_getfloat(av), atom_getfloat(av + 1), atom_getfloat(av + 2), atom_getfloat(av + 3)};
    // The field keeps the colour as given: the colour setter would round it to single
    // precision, and the box saves what its field holds.
    object_attr_setdouble_array(field, S("textcolor"), 4, &c.red);
    // Marks the text colour as set on this box. set_textjustification and set_color mark their own
    // bits in the same field, so the bit must be added and not assigned.
    b->styleset |= JBOX_STYLESET_TEXTCOLOR;
    jbox_redraw(b);
    return RUV_ERR_NONE;
}

ruv_err set_textjustification(jbox *b, void *, long ac, atom *av)
{
    // Only whole numbers count; a float or a symbol changes nothing and still answers success.
    if (ac < 1 || !av || av->type != atomtype_long) return RUV_ERR_NONE;
    b->styleset |= JBOX_STYLESET_TEXTJUSTIFICATION;
    jbox_settextjustification(b, static_cast<long>(av->value.v_long));
    jbox_redraw(b);
    return RUV_ERR_NONE;
}

// An entry of the box palette; every index out of range gives entry 0.
jrgba palette_entry(long i)
{
    jrgba c{};
    // The palette function counts from 1, this one from 0: entry 3 asks for 4, entry 15 for 16,
    // and 16 or -1 both ask for 1, the first colour.
    set_jrgba_from_boxcolor_index(i >= 0 && i <= 15 ? i + 1 : 1, &c);
    return c;
}

ruv_err get_color(jbox *b, void *, long *ac, atom **av)
{
    return doubles(ac, av, &jbox_extra_of(b).color.red, 4);
}

// Accepts one palette number, three components with the alpha taken as 1, or four components;
// atoms beyond the fourth are ignored. Two atoms, none, or a single symbol are refused before
// anything changes.
ruv_err set_color(jbox *b, void *, long ac, atom *av)
{
    jrgba c{};
    if (ac == 1 && av && number_atom(*av)) {
        c = palette_entry(static_cast<long>(atom_getlong(av)));
    } else if ((ac == 3 || ac >= 4) && av) {
        c = {atom_getfloat(av), atom_getfloat(av + 1), atom_getfloat(av + 2),
             ac >= 4 ? atom_getfloat(av + 3) : 1.0};
    } else {
        return RUV_ERR_GENERIC;
    }
    const jrgba &now = jbox_extra_of(b).color;
    // The extra record is made only when the colour really differs from what the box now reads.
    // Setting a box to the colour it already shows therefore costs no memory.
    if (c.red != now.red || c.green != now.green || c.blue != now.blue || c.alpha != now.alpha) {
        jbox_extra *x = jbox_extra_made(b);
        if (!x) return RUV_ERR_GENERIC;
        x->color = c;
    }
    // Reached for an unchanged colour too: setting it by hand still counts as set, and the patcher
    // is told and the box redrawn either way.
    b->styleset |= JBOX_STYLESET_COLOR;
    tell(b, S("color"));
    jbox_redraw(b);
    return RUV_ERR_NONE;
}

// ---- ports ----

ruv_err get_numinlets(jbox *b, void *, long *ac, atom **av)
{
    return put_long(ac, av, jbox_numinlets(b));
}

ruv_err get_numoutlets(jbox *b, void *, long *ac, atom **av)
{
    return put_long(ac, av, jbox_numoutlets(b));
}

// Answers one symbol for each outlet from index 0 up, so the place in the list is the outlet's
// index. An outlet without a type gives the empty symbol and keeps its place, so that later types
// do not shift.
ruv_err get_outlettype(jbox *b, void *, long *ac, atom **av)
{
    const long n = jbox_numoutlets(b);
    char alloc = 0;
    if (ruv_err e = atom_alloc_array(n > 0 ? n : 0, ac, av, &alloc)) return e;
    *ac = 0;
    for (long i = 0; i < n; ++i) {
        outlet *o = jbox_getoutlet(b, i);
        symbol *type = outlet_gettype(o);
        // The count is rebuilt from 0 as the symbols are written, so it ends equal to the number
        // of outlets.
        atom_setsym(*av + (*ac)++, type ? type : jp_syms().empty);
    }
    return RUV_ERR_NONE;
}

// ---- drop role and the script painter ----

ruv_err get_droprole(jbox *b, void *, long *ac, atom **av)
{
    object *o = jbox_getobject(b);
    // A box without a patcher counts as unlocked.
    const bool locked = b->patcher && b->patcher->locked;
    std::vector<atom> role;
    long n = 0;
    atom *values = nullptr;
    if (!locked) {
        atom a;
        atom_setsym(&a, S("box"));
        role.push_back(a);
    }
    // A box that is its own object is not asked, so only a separate object can add roles. The
    // values it returns are copied and then freed here.
    if (o && o != reinterpret_cast<object *>(b) &&
        object_attr_getvalueof(o, S(locked ? "droprole_locked" : "droprole_unlocked"), &n, &values) ==
            RUV_ERR_NONE) {
        role.insert(role.end(), values, values + n);
        sysmem_freeptr(values);
    }
    char alloc = 0;
    if (ruv_err e = atom_alloc_array(static_cast<long>(role.size()), ac, av, &alloc)) return e;
    std::copy(role.begin(), role.end(), *av);
    *ac = static_cast<long>(role.size());
    return RUV_ERR_NONE;
}

// The script painter is kept in the box's extension store under "jspainter". One that is no longer
// a good object counts as none, so callers need only a null test.
object *painter_of(jbox *b)
{
    object *painter = nullptr;
    if (object_obex_lookup(b, S("jspainter"), &painter) != RUV_ERR_NONE) return nullptr;
    return painter && !object_isnogood(painter) ? painter : nullptr;
}

ruv_err get_jspainterfile(jbox *b, void *, long *ac, atom **av)
{
    object *painter = painter_of(b);
    // The attribute is looked up before it is read, since the painter class comes from elsewhere
    // and need not have "filename".
    return put_sym(ac, av,
                   painter && object_attr_get(painter, S("filename"))
                       ? object_attr_getsym(painter, S("filename"))
                       : jp_syms().empty);
}

// The script painter classes come from outside: without them nothing is made and the
// attribute reads as the empty symbol.
ruv_err set_jspainterfile(jbox *b, void *, long ac, atom *av)
{
    symbol *name = ac > 0 && av ? atom_getsym(av) : jp_syms().empty;
    // The old painter goes first, whatever comes next, so that a box never has two. It is told
    // "resetbox" while it is still in the store, and taken out after that.
    if (object *painter = painter_of(b)) {
        object_method(painter, S("resetbox"));
        object_obex_chuck(b, S("jspainter"));
    }
    // An empty name ends here: it only removes the painter.
    if (!name || name == jp_syms().empty) return RUV_ERR_NONE;
    if (!class_findbyname(S("nobox"), S("jspainter"))) return RUV_ERR_NONE;
    symbol *globals = S("__JS_INIT_GLOBAL_VARS__");
    // The js class sets up its globals when its first object is made. If that has not happened, a
    // js object is made and freed just for this; the symbol's thing tells whether it is needed.
    if (!globals->thing && class_findbyname(S("nobox"), S("js"))) {
        // The helper object must not take the box or patcher now being built for its own, so both
        // bindings are cleared while it is made and put back right after. The painter below is
        // made with the bindings restored.
        void *savedB = jp_syms().pound_B->thing, *savedP = jp_syms().pound_P->thing;
        jp_syms().pound_B->thing = nullptr;
        jp_syms().pound_P->thing = nullptr;
        if (object *js = static_cast<object *>(object_new(S("nobox"), S("js")))) object_free(js);
        jp_syms().pound_B->thing = savedB;
        jp_syms().pound_P->thing = savedP;
    }
    // The result is not kept here. The new painter gets the box and the file name, and painter_of
    // will find it only once it is in the box's store under "jspainter".
    object_new(S("nobox"), S("jspainter"), b, name);
    jbox_redraw(b);
    return RUV_ERR_NONE;
}

// ---- the table ----

enum Saved { kNotSaved = 0, kSave = 1 };

// One row of the table: how the attribute is read, written, saved and shown. Rows are filled in by
// position, so a new field must go in at the same place in every row.
struct BoxAttr {
    const char *name;
    const char *type;
    // Above 0 is an array of that many values; below 0 is a list of varying length, made with room
    // for 1024.
    long count;  // 0: one value
    long access;
    // Null means the attribute reads the field at its offset. The write-only rows have neither
    // getter nor field, as nobody may read them.
    method get;
    method set;
    long offset;  // -1: no field
    Saved save;
    long condition;  // creation flags that must be set (any of them); 0: always
    // Text that is parsed into the "default" attribute of the attribute; null gives it none.
    const char *deflt;
    const char *label;
    const char *category;
    const char *style;
    bool invisible;
    // Gives the attribute a "paint" of 1, which box_notify reads to decide whether a change
    // redraws the box.
    bool paint;
};

#define M(f) reinterpret_cast<method>(f)
// Usable only for whole members such as fontface and textjustification: a bit field has no offset,
// which is why the flags go through BIT_GET.
#define OFF(f) static_cast<long>(offsetof(jbox, f))
// A flag the record keeps as a bit, which no attribute can reach by its place: read as
// a number by a getter of its own, and written (by code: users cannot) by a setter that
// takes any number but 0 as 1.
#define BIT_GET(f) M(+[](jbox *b, void *, long *ac, atom **av) { return put_long(ac, av, b->f); })
// These setters only store the bit: no notification and no redraw. A flag the patcher must hear
// about, such as "hidden" or "opaque", has a setter function of its own in its row.
#define BIT_SET(f)                                 \
    M(+[](jbox *b, void *, long ac, atom *av) {    \
        if (ac < 1 || !av) return RUV_ERR_GENERIC; \
        b->f = atom_getlong(av) != 0;              \
        return RUV_ERR_NONE;                       \
    })
// Not 0, because 0 is a real offset, the start of the record.
constexpr long kNoField = -1;
// Either flag is enough, as add_attribute's caller tests for any common bit. A class with only
// boxflag_fontattrs still gets "textcolor", whose functions then cope with a box that has no text
// field.
constexpr long kFont = boxflag_textfield | boxflag_fontattrs;

// The order of the rows is the order in which the attributes are added to a class, and rows_made()
// keeps its results by the same index. A row with a condition is left out of classes whose
// creation flags share no bit with it.
const BoxAttr kBoxAttrs[] = {
    {"rect", "float64", 4, kWriteOnly, nullptr, M(set_rect), kNoField, kNotSaved, 0, nullptr, nullptr,
     nullptr, nullptr, false, false},
    {"presentation_rect", "float64", 4, kOpen, M(get_presentation_rect), M(set_presentation_rect), kNoField,
     kNotSaved, 0, "0. 0. 0. 0.", "Presentation Rectangle", "Appearance", "rect", false, false},
    {"patching_rect", "float64", 4, kOpen, M(get_patching_rect), M(set_patching_rect), kNoField, kSave, 0,
     nullptr, "Patching Rectangle", "Appearance", "rect", false, false},
    {"position", "float64", 2, kWriteOnly, nullptr, M(set_position), kNoField, kNotSaved, 0, nullptr, nullptr,
     nullptr, nullptr, false, false},
    {"presentation_position", "float64", 2, kOpen, M(get_presentation_position), M(set_presentation_position),
     kNoField, kNotSaved, 0, nullptr, nullptr, nullptr, nullptr, false, false},
    {"patching_position", "float64", 2, kOpen, M(get_patching_position), M(set_patching_position), kNoField,
     kNotSaved, 0, nullptr, nullptr, nullptr, nullptr, false, false},
    {"size", "float64", 2, kWriteOnly, nullptr, M(set_size), kNoField, kNotSaved, 0, nullptr, nullptr,
     nullptr, nullptr, false, false},
    {"presentation_size", "float64", 2, kOpen, M(get_presentation_size), M(set_presentation_size), kNoField,
     kNotSaved, 0, nullptr, nullptr, nullptr, nullptr, false, false},
    {"patching_size", "float64", 2, kOpen, M(get_patching_size), M(set_patching_size), kNoField, kNotSaved, 0,
     nullptr, nullptr, nullptr, nullptr, false, false},
    {"ruvclass", "symbol", 0, kReadOnly, M(get_ruvclass), nullptr, kNoField, kNotSaved, 0, nullptr, nullptr,
     nullptr, nullptr, true, false},
    {"object", "object", 0, kReadOnly, M(get_object), nullptr, kNoField, kNotSaved, 0, nullptr, nullptr,
     nullptr, nullptr, true, false},
    {"patcher", "object", 0, kReadOnly, M(get_patcher), nullptr, kNoField, kNotSaved, 0, nullptr, nullptr,
     nullptr, nullptr, true, false},
    {"hidden", "char", 0, kOpen, BIT_GET(hidden), M(set_hidden), kNoField, kSave, 0, "0", "Hide on Lock",
     "Appearance", "onoff", false, false},
    {"fontname", "symbol", 0, kOpen, M(get_fontname), M(set_fontname), kNoField, kSave, kFont, nullptr,
     "Font Name", "Font", "font", false, true},
    {"fontface", "char", 0, kOpen, nullptr, M(set_fontface), OFF(fontface), kSave, kFont, nullptr,
     "Font Style", "Font", "enumindex", false, true},
    {"fontsize", "float64", 0, kOpen, M(get_fontsize), M(set_fontsize), kNoField, kSave, kFont, nullptr,
     "Font Size", "Font", "enum", false, true},
    {"textcolor", "float64", 4, kOpen, M(get_textcolor), M(set_textcolor), kNoField, kSave, kFont, nullptr,
     "Text Color", "Color", "rgba", false, true},
    {"boxatoms", "atom", 0, kReadOnlyToAll, M(get_boxatoms), nullptr, kNoField, kNotSaved, kFont, nullptr,
     nullptr, nullptr, nullptr, true, false},
    {"textjustification", "char", 0, kOpen, nullptr, M(set_textjustification), OFF(textjustification), kSave,
     boxflag_textjustification, nullptr, "Text Justification", "Font", "enumindex", false, true},
    {"hint", "symbol", 0, kOpen, M(get_hint), M(set_hint), kNoField, kNotSaved, 0, nullptr, "Hint",
     "Description", "text_large_onesymbol", false, false},
    {"color", "float64", 4, kOpen, M(get_color), M(set_color), kNoField, kSave, boxflag_color, nullptr,
     "Color", "Color", "rgba", false, false},
    {"nextobject", "object", 0, kReadOnly, M(get_nextobject), nullptr, kNoField, kNotSaved, 0, nullptr,
     nullptr, nullptr, nullptr, true, false},
    {"prevobject", "object", 0, kReadOnly, M(get_prevobject), nullptr, kNoField, kNotSaved, 0, nullptr,
     nullptr, nullptr, nullptr, true, false},
    {"varname", "symbol", 0, kOpen, M(get_varname), M(set_varname), kNoField, kNotSaved, 0, nullptr,
     "Scripting Name", "Name", "filtertext", false, false},
    {"id", "symbol", 0, kReadOnly, M(get_id), nullptr, kNoField, kSave, 0, nullptr, "Object ID", nullptr,
     "text", true, false},
    {"canhilite", "char", 0, kReadOnly, BIT_GET(canhilite), BIT_SET(canhilite), kNoField, kNotSaved, 0,
     nullptr, nullptr, nullptr, nullptr, true, false},
    {"background", "char", 0, kOpen, BIT_GET(background), M(set_background), kNoField, kSave, 0, "0",
     "Include in Background", "Appearance", "onoff", false, false},
    {"ignoreclick", "char", 0, kOpen, BIT_GET(ignoreclick), M(set_ignoreclick), kNoField, kSave, 0, "0",
     "Ignore Click", "Behavior", "onoff", false, false},
    {"ruvfilename", "symbol", 0, kReadOnly, M(get_ruvfilename), nullptr, kNoField, kNotSaved, 0, nullptr,
     nullptr, nullptr, nullptr, true, false},
    {"description", "symbol", 0, kReadOnly, M(get_description), nullptr, kNoField, kNotSaved, 0, nullptr,
     nullptr, nullptr, nullptr, true, false},
    {"drawfirstin", "char", 0, kReadOnly, BIT_GET(drawfirstin), BIT_SET(drawfirstin), kNoField, kNotSaved, 0,
     nullptr, nullptr, nullptr, nullptr, true, false},
    {"growy", "char", 0, kReadOnly, BIT_GET(growy), BIT_SET(growy), kNoField, kNotSaved, 0, nullptr, nullptr,
     nullptr, nullptr, true, false},
    {"growboth", "char", 0, kReadOnly, BIT_GET(growboth), BIT_SET(growboth), kNoField, kNotSaved, 0, nullptr,
     nullptr, nullptr, nullptr, true, false},
    {"nogrow", "char", 0, kReadOnly, BIT_GET(nogrow), BIT_SET(nogrow), kNoField, kNotSaved, 0, nullptr,
     nullptr, nullptr, nullptr, true, false},
    {"drawinlast", "char", 0, kReadOnly, BIT_GET(drawinlast), BIT_SET(drawinlast), kNoField, kNotSaved, 0,
     nullptr, nullptr, nullptr, nullptr, true, false},
    {"mousedragdelta", "char", 0, kCodeOnly, BIT_GET(mousedragdelta), BIT_SET(mousedragdelta), kNoField,
     kNotSaved, 0, nullptr, nullptr, nullptr, nullptr, true, false},
    {"textfield", "object", 0, kReadOnly, M(get_textfield), nullptr, kNoField, kNotSaved, 0, nullptr, nullptr,
     nullptr, nullptr, true, false},
    {"opaque", "char", 0, kCodeOnly, BIT_GET(opaque), M(set_opaque), kNoField, kNotSaved, 0, nullptr, nullptr,
     nullptr, nullptr, true, false},
    {"editactive", "char", 0, kCodeOnly, BIT_GET(editactive), BIT_SET(editactive), kNoField, kNotSaved, 0,
     nullptr, nullptr, nullptr, nullptr, true, false},
    {"useimagebuffer", "char", 0, kCodeOnly, BIT_GET(useimagebuffer), M(set_useimagebuffer), kNoField,
     kNotSaved, 0, nullptr, nullptr, nullptr, nullptr, true, false},
    {"paintoverchildren", "char", 0, kCodeOnly, BIT_GET(paintoverchildren), BIT_SET(paintoverchildren),
     kNoField, kNotSaved, 0, nullptr, nullptr, nullptr, nullptr, true, false},
    {"prototypename", "symbol", 0, kCodeOnly, M(get_prototypename), M(set_prototypename), kNoField, kNotSaved,
     0, nullptr, nullptr, nullptr, nullptr, true, false},
    {"presentation", "char", 0, kOpen, BIT_GET(presentation), M(set_presentation), kNoField, kSave, 0, "0",
     "Include in Presentation", "Appearance", "onoff", false, false},
    {"droprole", "atom", 0, kReadOnly, M(get_droprole), nullptr, kNoField, kNotSaved, 0, nullptr, nullptr,
     nullptr, nullptr, true, false},
    {"annotation", "symbol", 0, kOpen, M(get_annotation), M(set_annotation), kNoField, kNotSaved, 0, nullptr,
     "Annotation", "Description", "text_large_onesymbol", false, false},
    {"numinlets", "long", 0, kReadOnly, M(get_numinlets), nullptr, kNoField, kSave, 0, nullptr, nullptr,
     nullptr, nullptr, true, false},
    {"numoutlets", "long", 0, kReadOnly, M(get_numoutlets), nullptr, kNoField, kSave, 0, nullptr, nullptr,
     nullptr, nullptr, true, false},
    {"outlettype", "symbol", -1, kReadOnly, M(get_outlettype), nullptr, kNoField, kSave, 0, nullptr, nullptr,
     nullptr, nullptr, true, false},
    {"jspainterfile", "symbol", 0, kOpen, M(get_jspainterfile), M(set_jspainterfile), kNoField, kNotSaved, 0,
     nullptr, "JS Painter File", "Appearance", "filename", false, true},
};

#undef BIT_GET
#undef BIT_SET
#undef OFF

// The attributes of the box attribute a, in the order it gets them; noclick: the
// class's boxes ignore clicks (creation flag 0x80).
template <typename Add>
void each_attrattr(const BoxAttr &a, bool noclick, Add &&add)
{
    // A few rows need more than the table's columns hold; they are recognised by name here, so
    // renaming a row means changing its test as well.
    const bool ignoreclick = !std::strcmp(a.name, "ignoreclick");
    // Every row gets this mark, which tells the box base's attributes from those a class adds
    // itself.
    add("jboxattr", "long", "1");
    if (a.label) add("label", "symbol", a.label);
    if (a.category) add("category", "symbol", a.category);
    if (a.style) add("style", "symbol", a.style);
    if (a.save) add("save", "long", "1");
    // For a class whose boxes ignore clicks the default becomes 1 in place of the table's "0".
    // Further down the attribute is also made invisible, since the class has settled the matter.
    if (ignoreclick && noclick)
        add("default", "atom", "1");
    else if (a.deflt)
        add("default", "atom", a.deflt);
    if (a.paint) add("paint", "long", "1");
    if (a.invisible || (ignoreclick && noclick)) add("invisible", "long", "1");
    // The positions match the numbers set_fontface stores: regular 0, bold 1, italic 2, and 3 for
    // both. The inner quotes keep the last name a single entry where a plain space would make two.
    if (!std::strcmp(a.name, "fontface")) add("enumvals", "symbol", "regular bold italic \"bold italic\"");
    if (!std::strcmp(a.name, "fontsize"))
        add("enumvals", "atom", "8 9 10 11 12 13 14 16 18 20 24 30 36 48 64 72");
    if (!std::strcmp(a.name, "textjustification")) add("enumvals", "symbol", "left center right");
    if (!std::strcmp(a.name, "varname")) {
        add("filterval", "symbol", ".:");
        add("unique", "long", "1");
    }
    // Only the patching size declares a minimum, 10 by 10; the presentation size has none.
    if (!std::strcmp(a.name, "patching_size")) add("min", "atom", "10. 10.");
}

constexpr size_t kBoxAttrCount = sizeof(kBoxAttrs) / sizeof(kBoxAttrs[0]);

// What every box class makes of a row the same way, made once per run: the type, and
// the list of the attribute's attributes each class's own attribute keeps (two for
// "ignoreclick", whose attributes follow the creation flag 0x80). A row whose list
// could not be made whole has none, and its classes add the attributes one by one.
struct RowMade {
    symbol *type = nullptr;
    bool ignoreclick = false;
    const ruv_attr_deferred::List *lists[2] = {nullptr, nullptr};
};

// Builds the shared list for one row, or answers null when any entry could not be added, so that
// no class gets an incomplete list.
const ruv_attr_deferred::List *make_list(const BoxAttr &a, bool noclick)
{
    ruv_attr_deferred::List *list = ruv_attr_deferred::list_new();
    bool whole = true;
    each_attrattr(a, noclick, [&](const char *name, const char *type, const char *value) {
        // The call stands before the "and" on purpose: later entries are still tried after one has
        // failed, and the failure is remembered.
        whole = jpatcher_attrattr_list_add(list, name, type, value) && whole;
    });
    return whole ? list : nullptr;
}

const RowMade *rows_made()
{
    // A local static is initialised once even when several threads arrive together. The array and
    // its lists are never freed, because the attributes of every box class go on pointing at them.
    static const RowMade *rows = [] {
        auto *made = new RowMade[kBoxAttrCount];
        for (size_t i = 0; i < kBoxAttrCount; ++i) {
            const BoxAttr &a = kBoxAttrs[i];
            made[i].type = gensym(a.type);
            made[i].ignoreclick = !std::strcmp(a.name, "ignoreclick");
            made[i].lists[0] = make_list(a, false);
            // Both places hold the same list except for "ignoreclick", so add_attribute can index
            // by its noclick flag without asking which row it has.
            made[i].lists[1] = made[i].ignoreclick ? make_list(a, true) : made[i].lists[0];
        }
        return made;
    }();
    return rows;
}

void add_attribute(ruvclass *c, const BoxAttr &a, const RowMade &made, long flags)
{
    // The creation flag matters to the "ignoreclick" row alone; for all others noclick stays false
    // and the row's own access applies. With it the attribute becomes read-only and hidden from
    // users.
    const bool noclick = made.ignoreclick && (flags & boxflag_ignoreclick);
    const long attrflags = (noclick ? kReadOnly : a.access) | kBoxAttrFlag;
    const long offset = a.offset >= 0 ? a.offset : 0;
    // An attribute without a field and without a setter refuses to be set: the offset
    // attribute's own setter would write at the start of the record.
    const method set = a.set || a.offset >= 0 ? a.set : M(refuse_set);
    // The count decides the kind: 4 for "rect" makes an array of four, -1 for "outlettype" an
    // array of up to 1024, and 0 for "hidden" a single value. If the attribute cannot be made, the
    // class goes without it.
    object *attribute = nullptr;
    if (a.count > 0)
        attribute = attr_offset_array_new(a.name, made.type, a.count, attrflags, a.get, set, 0, offset);
    else if (a.count < 0)
        attribute = attr_offset_array_new(a.name, made.type, 1024, attrflags, a.get, set, 0, 0);
    else
        attribute = attr_offset_new(a.name, made.type, attrflags, a.get, set, offset);
    if (!attribute) return;
    // The class's own attribute keeps the list made once; one that cannot (a sticky
    // attribute of the class gave it attributes already) gets them one by one, after.
    if (class_addattr(c, attribute) == RUV_ERR_NONE &&
        ruv_attr_deferred::defer_list(attribute, made.lists[noclick]))
        return;
    // Runs the same walk make_list ran, so a class served one by one ends up with the same
    // attributes in the same order.
    each_attrattr(a, noclick, [&](const char *name, const char *type, const char *value) {
        jpatcher_class_attrattr(c, a.name, name, type, value);
    });
}

// ---- messages ----

void box_legacy_color(jbox *b, symbol *, long ac, atom *av)
{
    if (ac == 1 && av) {
        const long n = static_cast<long>(atom_getlong(av));
        // Out-of-range numbers are clamped here, unlike in palette_entry, which sends them all to
        // the first colour: 20 becomes 16 and so the last entry, -3 becomes 1 and so the first. In
        // range, 4 becomes 5 and then entry 4.
        const long index = n <= 0 ? 1 : n >= 15 ? 16 : n + 1;
        jrgba c = palette_entry(index - 1);
        atom rgba[4];
        jrgbatoatoms(&c, rgba);
        object_attr_setvalueof(b, S("color"), 4, rgba);
    } else if (ac >= 3 && av) {
        atom rgba[4];
        for (int i = 0; i < 3; ++i) {
            const double v = atom_getfloat(av + i);
            // Each component is judged alone: above 1 it is taken as 0 to 255, otherwise as 0 to
            // 1. So "255 0 51" gives 1, 0 and 0.2, while a component of exactly 1 means full
            // strength. The alpha is not scaled.
            atom_setfloat(rgba + i, v > 1 ? v / 255.0 : v);
        }
        atom_setfloat(rgba + 3, ac >= 4 ? atom_getfloat(av + 3) : 1.0);
        object_attr_setvalueof(b, S("color"), 4, rgba);
    }
}

// Passes a message on to the box's object: "message set 5" sends it "set" with the single atom 5.
// Without a symbol in front there is no message name, and nothing is sent.
void box_message(jbox *b, symbol *, long ac, atom *av)
{
    if (ac < 1 || !av || av->type != atomtype_sym) return;
    typedmess(jbox_getobject(b), av->value.v_sym, ac - 1, av + 1);
}

void box_help(jbox *b, symbol *, long, atom *)
{
    object_openhelp(jbox_getobject(b));
}

void box_reference(jbox *, symbol *, long, atom *)
{
    openrefpage();
}

void box_openquery(jbox *, symbol *, long, atom *)
{
    object_openquery();
}

// Answers 1 when the box's object has a method of the name the first atom gives, else 0.
long box_understands(jbox *b, symbol *, long ac, atom *av, atom *rv)
{
    object *o = jbox_getobject(b);
    // Asks whether a method exists without calling it. A missing object, or a first atom that is
    // not a symbol, gives 0 and not an error.
    const long yes = o && ac >= 1 && av && av->type == atomtype_sym && zgetfn(o, av->value.v_sym) ? 1 : 0;
    if (rv) atom_setlong(rv, yes);
    return RUV_ERR_NONE;
}

// The message form: the subpatcher at the index the first atom gives (0 without one),
// as the class's protocol answers it (an object box's is the patcher it holds).
long box_subpatcher_message(jbox *b, symbol *, long ac, atom *av, atom *rv)
{
    long index = ac >= 1 && av ? atom_getlong(av) : 0;
    // A negative index never reaches the class and answers a null object. The index goes by
    // address, as object_subpatcher wants it; whatever is left in it is dropped.
    jpatcher *sub = index >= 0 ? object_subpatcher(reinterpret_cast<object *>(b), &index, nullptr) : nullptr;
    if (rv) atom_setobj(rv, sub);
    return RUV_ERR_NONE;
}

void box_bpupdate(jbox *b, void *arg)
{
    object *o = jbox_getobject(b);
    // Forwards only to a separate object that has the method. For a box that is its own object
    // this would be the box sending to itself.
    if (o != reinterpret_cast<object *>(b) && zgetfn(o, S("pupdate"))) object_method(o, S("pupdate"), arg);
}

void box_appendtodictionary(jbox *b, dictionary *d)
{
    jbox_appendtodictionary(b, d);
}

void box_boxcontextmenu(jbox *b, object *view)
{
    jbox_boxcontextmenu(b, view);
}

void box_boxdump(jbox *b)
{
    post("jbox: varname=[%s] ruvclass=[%s] background=[%d]", jbox_varname(b)->name,
         object_classname(jbox_getobject(b))->name, static_cast<int>(b->background));
}

void box_startprogress(jbox *b, void *arg)
{
    // The box is passed along because the patcher serves many boxes and has to know which of them
    // is busy. Without a patcher the request is dropped.
    if (b->patcher) object_method(b->patcher, S("startprogress"), b, arg);
}

void box_stopprogress(jbox *b)
{
    if (b->patcher) object_method(b->patcher, S("stopprogress"), b);
}

// Only the box's own attribute changes count.
void box_notify(jbox *b, symbol *, symbol *msg, void *sender, void *data)
{
    // Every notification a box hears comes here: the names are looked up once.
    static symbol *const attr_modified = S("attr_modified"), *const paint_attr = S("paint"),
                         *const viewvisibility = S("viewvisibility"), *const border = S("border"),
                         *const textcolor = S("textcolor");
    // A box can also hear other senders, so anything not sent by the box about one of its own
    // attributes stops here. The data pointer is then the attribute that changed.
    if (sender != b || msg != attr_modified || !data || !b->patcher) return;
    auto *attribute = static_cast<object *>(data);
    symbol *name = attr_getname(attribute);
    // The attribute that changed is the one the box's look-up by its name finds: its
    // "paint" is read from it, without finding it again at every value a box is sent,
    // and by the attribute's own look-up, which most attributes answer with nothing.
    const bool paint = ruv_attr::attrattr_getlong(attribute, paint_attr) != 0;
    if (name == viewvisibility) {
        tell(b, S("viewvisibilitychanged"));
    } else if (name == border) {
        // A border change is reported as a change of the ports. The return keeps the box from
        // being redrawn a second time when "border" also has "paint" set.
        tell(b, S("inletoutlet"));
        jbox_redraw(b);
        return;
    } else if (name == textcolor && b->editactive) {
        tell(b, S("textchanged"));
    }
    if (paint) jbox_redraw(b);
}

}  // namespace

// Gives code outside this file the same handling as the "notify" method, with the null test
// box_notify leaves to its caller.
ruv_err jbox_notify(jbox *b, symbol *s, symbol *msg, void *sender, void *data)
{
    if (!b) return RUV_ERR_GENERIC;
    box_notify(b, s, msg, sender, data);
    return RUV_ERR_NONE;
}

// Sets the patching rectangle of an object box in the making without the look-up by name. False
// means nothing was done and the caller must set the attribute the ordinary way. The box must be
// of s_jnewobj_class, since that class's attribute is the one examined.
bool jbox_newobj_take_patching_rect(jbox *b, long ac, atom *av)
{
    ruvclass *c = s_jnewobj_class;
    if (!c || ready(b)) return false;
    // The class's attribute, when it is the box base's: kept until a method or an
    // attribute is added anywhere (replacing the attribute adds one).
    struct Kept {
        // Starts at a value the change counter will not have, so the first call on each thread
        // always looks the attribute up.
        uint64_t changes = ~uint64_t{0};
        object *attribute = nullptr;
    };
    // One copy per thread, so no lock is needed; each thread notices a change of the classes by
    // comparing the counter.
    thread_local Kept kept;
    const uint64_t changes = ruv_answers::g_changes.load(std::memory_order_acquire);
    if (kept.changes != changes) {
        static symbol *const gettarget = S("attr_gettarget");
        object *a = class_attr_get(c, jp_syms().patching_rect);
        // The shortcut is given up when the class has no such attribute, when it is of another
        // kind, or when the class redirects its attributes to another target. The null is kept as
        // well, so the question is not asked again until something changes.
        if (!a || !ruv_attr::is_attribute(a) ||
            ruv_attr::cached_hook(reinterpret_cast<object *>(b), &c->attr_gettarget_cache, gettarget))
            a = nullptr;
        kept = {changes, a};
    }
    // Its setter (or a filter given it since) is read every time.
    if (!kept.attribute || ruv_attr::writer(ruv_attr::as_attr(kept.attribute)) != M(set_patching_rect))
        return false;
    // The setter's answer is not passed on: true says that it ran, even when it refused the atoms.
    set_patching_rect(b, kept.attribute, ac, av);
    // The ordinary path would mark the attribute as changed, so the shortcut must too. The
    // attribute belongs to the class and is shared by threads making boxes at the same time, hence
    // the atomic update, which leaves the other flags intact.
    std::atomic_ref<uint64_t>(ruv_attr::as_attr(kept.attribute)->flags)
        .fetch_or(ATTR_FLAG_CHANGED, std::memory_order_relaxed);
    return true;
}

// Reads one of the two rectangles without building atoms. It answers only when the ordinary read
// would end in this file's own getter; on false, r is untouched and the caller must read the
// attribute as usual.
bool jbox_read_rect_directly(jbox *b, symbol *which, rect *r)
{
    const JpSyms &s = jp_syms();
    const bool patching = which == s.patching_rect;
    // Only "patching_rect" and "presentation_rect" are served; any other name is refused.
    if (!b || !r || (!patching && which != s.presentation_rect)) return false;
    auto *x = reinterpret_cast<object *>(b);
    ruvclass *c = ruv_dispatch_internal::class_of(x);
    if (!c) return false;
    // The class's attributes of both names, when they are the box base's kind and the
    // class sends them to no other target: kept per thread for a few classes until a
    // method or an attribute is added anywhere (replacing an attribute adds one).
    struct Kept {
        uint64_t changes = ~uint64_t{0};
        ruvclass *c = nullptr;
        object *patching = nullptr, *presentation = nullptr;
    };
    constexpr int kKept = 4;
    // Four classes per thread, replaced in turn: a fifth class takes the first slot again. An
    // entry with an old change count never matches and simply waits to be overwritten.
    thread_local Kept kept[kKept];
    thread_local int next = 0;
    const uint64_t changes = ruv_answers::g_changes.load(std::memory_order_acquire);
    Kept *k = nullptr;
    for (Kept &e : kept)
        if (e.c == c && e.changes == changes) k = &e;
    if (!k) {
        static symbol *const gettarget = S("attr_gettarget");
        // Answers the class's attribute of that name, or null when it is missing or of a kind
        // whose getter cannot be read here.
        const auto plain = [&](symbol *name) -> object * {
            object *a = class_attr_get(c, name);
            return a && ruv_attr::is_attribute(a) ? a : nullptr;
        };
        k = &kept[next];
        next = (next + 1) % kKept;
        *k = {changes, c, nullptr, nullptr};
        // The slot was just filled with null attributes. A class with its own target hook keeps
        // them, so it is remembered as one the shortcut does not serve.
        if (!ruv_attr::cached_hook(x, &c->attr_gettarget_cache, gettarget)) {
            k->patching = plain(s.patching_rect);
            k->presentation = plain(s.presentation_rect);
        }
    }
    object *a = patching ? k->patching : k->presentation;
    // Its getter (or a filter given it since) is read every time.
    if (!a || ruv_attr::reader(ruv_attr::as_attr(a)) !=
                  (patching ? M(get_patching_rect) : M(get_presentation_rect)))
        return false;
    // An attribute of the box's own comes first when the attribute is read.
    if (hashtab *own = obex_own_attributes_of_live(x)) {
        void *found = nullptr;
        if (hashtab_lookup(own, which, &found) == RUV_ERR_NONE) return false;
    }
    // From here on this is what get_patching_rect and get_presentation_rect do; a change to either
    // getter has to be made here as well.
    jbox_sizenow(b);
    *r = patching || !b->presentation ? b->patching_rect : jbox_presentation_rect(b);
    return true;
}

// A name another box of the patcher holds becomes "name[N]" with the first free N
// (a name already of that form counts from its base); the patcher's observers hear
// the old name go before the new one comes.
void jbox_setname(jbox *b, symbol *name)
{
    const JpSyms &s = jp_syms();
    if (!b) return;
    // Null and the empty symbol both mean that the box is to lose its name.
    if (!name) name = s.empty;
    // Setting the name the box already has sends no notifications.
    if (name == jbox_varname(b)) return;
    symbol *given = name;
    jpatcher *p = b->patcher;
    if (name != s.empty && p) {
        object *holder = jpatcher_getnamedbox(p, name);
        // A name held by this very box is no conflict.
        if (holder && holder != reinterpret_cast<object *>(b)) {
            std::string base = name->name;
            const size_t open = base.rfind('[');
            // Strips a closing "[...]" so that suffixes do not pile up: if "osc[2]" is taken, the
            // base is "osc" and the search tries "osc[1]", then "osc[2]", and so on.
            if (!base.empty() && base.back() == ']' && open != std::string::npos) base.resize(open);
            for (long n = 1;; ++n) {
                const std::string candidate = base + "[" + std::to_string(n) + "]";
                symbol *c = gensym(candidate.c_str());
                object *h = jpatcher_getnamedbox(p, c);
                // The box already has the first name it could get, so it keeps it. With "osc" held
                // elsewhere and this box named "osc[1]", asking for "osc" changes nothing and
                // tells nobody.
                if (h == reinterpret_cast<object *>(b)) return;
                if (!h) {
                    given = c;
                    break;
                }
            }
        }
        // Records the name asked for beside the one given, for each non-empty name in a patcher,
        // also when the two are equal.
        jpatcher_appendnamechange(p, name, given);
    }
    // The name lives in the extra record, which is made only when there is a name to store.
    // Clearing the name of a box without the record leaves it without one; if the record cannot be
    // made, the old name stays and nobody is told.
    jbox_extra *x = given != s.empty ? jbox_extra_made(b) : b->extra;
    if (given != s.empty && !x) return;
    // Sent before the store, so an observer that asks for the box's name still gets the old one;
    // the message for the new name follows the store for the same reason.
    if (jbox_varname(b) != s.empty) tell(b, s.varname_unset);
    // No name is kept as null and not as the empty symbol, which jbox_varname answers for it.
    if (x) x->varname = given != s.empty ? given : nullptr;
    if (given != s.empty) tell(b, s.varname_set);
}

void jbox_setbackground(jbox *b, char on)
{
    // Any non-zero value counts as 1. An unchanged flag returns early, so setting it again does
    // not move the box within its band.
    if (!b || b->background == (on ? 1 : 0)) return;
    // The flag has to change before the move below, since the box is to land in the band it now
    // belongs to.
    b->background = on ? 1 : 0;
    // A box joining or leaving the background goes to the back of the band it joins.
    jbox_sendtoback(b);
    tell(b, S("background"));
}

void jbox_setignoreclick(jbox *b, char on)
{
    if (!b) return;
    // The old value is kept because the annotation needs attention in both directions: turning the
    // flag on disables it, turning it off enables it again. A box going from 0 to 0 is left alone.
    const char old = b->ignoreclick;
    b->ignoreclick = on ? 1 : 0;
    tell(b, S("ignoreclick"));
    // A box that ignores clicks shows no annotation to edit.
    if (old || b->ignoreclick) object_attr_setdisabled(b, S("annotation"), b->ignoreclick);
}

// Names what the box holds for a reader: a patcher by its file or name, a "jbogus" object by its
// help name, and anything else by its class.
symbol *jbox_getdescription(jbox *b)
{
    if (!b) return jp_syms().empty;
    object *o = jbox_getobject(b);
    symbol *name = object_classname(o);
    if (!name) return jp_syms().empty;
    if (name == jp_syms().jpatcher && jpatcher_valid(o)) {
        auto *p = reinterpret_cast<jpatcher *>(o);
        // A patcher with a file of its own is described by the file name, one embedded in another
        // by its name. In a bpatcher box, a patcher from "mixer" reads "bpatcher - mixer"; in
        // another box, "patcher - mixer".
        symbol *file = jpatcher_hasownfile(p) ? p->filename : p->name;
        const char *prefix = object_classname(b) == S("bpatcher") ? "bpatcher - " : "patcher - ";
        return gensym((std::string(prefix) + (file ? file->name : "")).c_str());
    }
    // The object is asked what it would have been. If it leaves the text empty, the class name
    // below is used.
    if (name == S("jbogus") && zgetfn(o, S("helpname"))) {
        char help[512] = {0};
        object_method(o, S("helpname"), help);
        if (*help) return gensym(help);
    }
    return name;
}

// Both caption requests go through tell, so a box that is not ready or has no patcher asks for
// nothing.
void jbox_show_caption(jbox *b)
{
    if (b) tell(b, S("showcaption"));
}

void jbox_hide_caption(jbox *b)
{
    if (b) tell(b, S("hidecaption"));
}

void jbox_grabfocus(jbox *b)
{
    // Sent straight to the patcher and not through tell, so this works for a box that is not
    // marked ready; it needs only a patcher.
    if (b && b->patcher) object_method(b->patcher, S("grabfocus"), b);
}

void jbox_swapme(jbox *b, dictionary *d)
{
    // The patcher does the replacing: it gets the dictionary that describes the new box, and the
    // box to be replaced. Without a dictionary nothing happens.
    if (b && b->patcher && d) object_method(b->patcher, S("replace"), d, b);
}

long jbox_containsbpatcher(jbox *b)
{
    object *o = b ? jbox_getobject(b) : nullptr;
    if (!o) return 0;
    // Two cases count: the box's object is itself of class "bpatcher", or the box is and its
    // object is the patcher it shows.
    if (object_classname(o) == S("bpatcher")) return 1;
    return jpatcher_valid(o) && object_classname(b) == S("bpatcher") ? 1 : 0;
}

long jbox_containsvsttilde(jbox *b)
{
    object *o = b ? jbox_getobject(b) : nullptr;
    return o && object_classname(o) == S("vst~") ? 1 : 0;
}

long jbox_containsruvtilde(jbox *b)
{
    object *o = b ? jbox_getobject(b) : nullptr;
    symbol *n = o ? object_classname(o) : nullptr;
    // A null class name matches neither symbol, so a box without an object answers 0.
    return n == S("ruv~") || n == S("vrvd~") ? 1 : 0;
}

// Called once for each box class with the class's creation flags. It adds the shared attributes
// the flags allow, then the shared methods, and marks the class last, when everything is in place.
// A null class is the only error it reports.
ruv_err jbox_initclass(ruvclass *c, long flags)
{
    if (!c) return RUV_ERR_INVALID_PTR;
    // Tells the class where in the jbox record the extension store sits, which painter_of and the
    // look-up of a box's own attributes depend on.
    class_obexoffset_set(c, offsetof(jbox, obex));
    c->flags |= CLASS_FLAG_UI;
    // The first class to get here builds the shared lists; the others reuse them.
    const RowMade *made = rows_made();
    for (size_t i = 0; i < kBoxAttrCount; ++i)
        if (!kBoxAttrs[i].condition || (flags & kBoxAttrs[i].condition))
            add_attribute(c, kBoxAttrs[i], made[i], flags);
    if (flags & boxflag_multitouch) class_set_multitouch(c, 1);
    // Runs for every box class, while only classes with boxflag_boxview get the view methods
    // themselves.
    jboxview_init();
    if (flags & boxflag_boxview) jboxview_addmethods(c);
    if (flags & boxflag_legacycolor) class_addmethod(c, M(box_legacy_color), "color", atomtype_gimme, 0);
    class_addmethod(c, M(box_message), "message", atomtype_gimme, 0);
    class_addmethod(c, M(box_help), "help", atomtype_gimme, 0);
    class_addmethod(c, M(box_reference), "reference", atomtype_gimme, 0);
    class_addmethod(c, M(box_openquery), "openquery", atomtype_gimme, 0);
    class_addmethod(c, M(box_understands), "understands", atomtype_gimmeback, 0);
    // Walks call the protocol method directly with their data; a message reaches the
    // typed form. A class that holds subpatchers itself replaces the protocol method.
    if (messlist *own = class_fastmess(c, S("subpatcher")); !own || !own->fn)
        class_addmethod(c, M(jbox_subpatcher), "subpatcher", atomtype_cant, 0);
    // The same name gets a second, typed form for messages, which always goes through the class's
    // protocol method, whether that is jbox_subpatcher or the class's own.
    class_addtypedwrapper(c, M(box_subpatcher_message), "subpatcher", atomtype_gimmeback, 0);
    class_addmethod(c, M(box_bpupdate), "bpupdate", atomtype_cant, 0);
    class_addmethod(c, M(box_appendtodictionary), "appendtodictionary", atomtype_cant, 0);
    class_addmethod(c, M(box_boxcontextmenu), "boxcontextmenu", atomtype_cant, 0);
    class_addmethod(c, M(box_boxdump), "boxdump", atomtype_cant, 0);
    class_addmethod(c, M(box_notify), "notify", atomtype_cant, 0);
    class_addmethod(c, M(box_startprogress), "startprogress", atomtype_cant, 0);
    class_addmethod(c, M(box_stopprogress), "stopprogress", atomtype_cant, 0);
    class_addmethod(c, M(jbox_dynlet_begin), "dynlet_begin", atomtype_cant, 0);
    class_addmethod(c, M(jbox_dynlet_end), "dynlet_end", atomtype_cant, 0);
    class_addmethod(c, M(jbox_dynlet_update), "dynlet_update", atomtype_cant, 0);
    jbox_add_geometry_methods(c);
    jbox_add_drag_methods(c);
    jbox_add_text_methods(c, flags);
    jbox_mark_class(c);
    return RUV_ERR_NONE;
}

#undef M

// Hands the question on to the object inside the box, with an index counted from 0. The index is a
// copy, so changes made to it further down do not reach the caller.
void *jbox_subpatcher(jbox *b, long index, void *data)
{
    object *o = b ? b->inner_object : nullptr;
    // A box that is its own object must stop here: asking it again would lead back to this
    // function. A box with no inner object, or one that is no longer good, has no subpatcher
    // either.
    if (!o || o == reinterpret_cast<object *>(b) || object_isnogood(o)) return nullptr;
    return object_subpatcher(o, &index, data);
}
