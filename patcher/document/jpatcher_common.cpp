// The accessor API of patchers and boxes: readers and writers of their attributes
// by name, the rectangle and point helpers over atoms and dictionary
// entries, the box palette, and the help and reference entry points.
#include <atomic>
#include <cmath>
#include <cstring>

#include "kernel/attributes/attr_internal.h"
#include "kernel/messaging/msgdebug_hooks.h"
#include "patcher/boxes/box_id.h"
#include "patcher/boxes/jbox_internal.h"
#include "patcher/document/jpatcher_hooks.h"
#include "patcher/document/jpatcher_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace {

using ruv_attr::get_doubles;
using ruv_attr::set_doubles;

// Atomic, so that concurrent callers of jpatcher_inc_ruvsendcontext each get a number of their
// own.
std::atomic<long> g_sendcontext{0};

symbol *S(const char *t)
{
    return gensym(t);
}

// The gate for patcher arguments: callers pass any object, and one that is not a valid patcher
// becomes null. The getters built on it then answer null or 0, and the setters an error code.
jpatcher *P(object *p)
{
    return jpatcher_valid(p) ? reinterpret_cast<jpatcher *>(p) : nullptr;
}

// The same gate for boxes. Functions that need only the check test the result and go on with the
// object pointer; those that read the record keep the cast pointer.
jbox *B(object *b)
{
    return jbox_valid(b) ? reinterpret_cast<jbox *>(b) : nullptr;
}

}  // namespace

// ---- patchers ----

long jpatcher_is_patcher(void *p)
{
    // The null and object_isnogood tests must come first, because object_classname reads the
    // object itself. Only the exact class name counts.
    return p && !object_isnogood(p) && object_classname(p) == jp_syms().jpatcher ? 1 : 0;
}

object *jpatcher_get_box(object *p)
{
    jpatcher *x = P(p);
    return x ? x->box : nullptr;
}

// For code that runs while a patcher is still loading: until the box field is set, the owning box
// is looked up in the patcher's obex. The result stays null if neither place has one.
object *jpatcher_get_box_loadsafe(object *p)
{
    jpatcher *x = P(p);
    if (!x) return nullptr;
    if (x->box) return x->box;
    object *loading = nullptr;
    object_obex_lookup(x, jp_syms().pound_pound_box, &loading);
    return loading;
}

char jpatcher_get_noedit(object *p)
{
    return P(p) ? object_attr_getchar(p, S("noedit")) : 0;
}

object *jpatcher_get_collective(object *p)
{
    jpatcher *x = P(p);
    return x ? x->collective : nullptr;
}

long jpatcher_get_count(object *p)
{
    return jpatcher_getboxcount(P(p));
}

char jpatcher_get_presentation(object *p)
{
    return P(p) ? object_attr_getchar(p, jp_syms().presentation) : 0;
}

ruv_err jpatcher_set_presentation(object *p, char c)
{
    return P(p) ? object_attr_setchar(p, jp_syms().presentation, c) : kInvalidPtr;
}

object *jpatcher_get_firstobject(object *p)
{
    return P(p) ? static_cast<object *>(object_attr_getobj(p, S("firstobject"))) : nullptr;
}

object *jpatcher_get_lastobject(object *p)
{
    return P(p) ? static_cast<object *>(object_attr_getobj(p, S("lastobject"))) : nullptr;
}

object *jpatcher_get_firstline(object *p)
{
    return P(p) ? static_cast<object *>(object_attr_getobj(p, S("firstline"))) : nullptr;
}

object *jpatcher_get_firstview(object *p)
{
    return P(p) ? static_cast<object *>(object_attr_getobj(p, S("firstview"))) : nullptr;
}

symbol *jpatcher_get_title(object *p)
{
    return P(p) ? object_attr_getsym(p, jp_syms().title) : nullptr;
}

ruv_err jpatcher_set_title(object *p, symbol *ps)
{
    // A null title is stored as the empty symbol, so the attribute is not handed a null symbol
    // from here.
    return P(p) ? object_attr_setsym(p, jp_syms().title, ps ? ps : jp_syms().empty) : kInvalidPtr;
}

symbol *jpatcher_get_name(object *p)
{
    return P(p) ? object_attr_getsym(p, S("name")) : nullptr;
}

symbol *jpatcher_get_filepath(object *p)
{
    return P(p) ? object_attr_getsym(p, S("filepath")) : nullptr;
}

symbol *jpatcher_get_filename(object *p)
{
    return P(p) ? object_attr_getsym(p, S("filename")) : nullptr;
}

char jpatcher_get_dirty(object *p)
{
    return P(p) ? object_attr_getchar(p, S("dirty")) : 0;
}

ruv_err jpatcher_set_dirty(object *p, char c)
{
    return P(p) ? object_attr_setchar(p, S("dirty"), c) : kInvalidPtr;
}

char jpatcher_get_bglocked(object *p)
{
    return P(p) ? object_attr_getchar(p, S("bglocked")) : 0;
}

ruv_err jpatcher_get_bgcolor(object *p, jrgba *c)
{
    return object_attr_getcolor(p, S("locked_bgcolor"), c);
}

ruv_err jpatcher_set_bgcolor(object *p, jrgba *c)
{
    return object_attr_setcolor(p, S("locked_bgcolor"), c);
}

ruv_err jpatcher_get_editing_bgcolor(object *p, jrgba *c)
{
    return object_attr_getcolor(p, S("editing_bgcolor"), c);
}

object *jpatcher_get_controller(object *p)
{
    jpatcher *x = P(p);
    return x ? x->controller : nullptr;
}

object *jpatcher_get_toppatcher(object *p)
{
    return reinterpret_cast<object *>(jpatcher_gettoppatcher(P(p)));
}

object *jpatcher_get_parentpatcher(object *p)
{
    return reinterpret_cast<object *>(jpatcher_getparentpatcher(P(p)));
}

symbol *jpatcher_get_ruvclass(object *p)
{
    return P(p) ? object_classname(p) : nullptr;
}

symbol *jpatcher_get_parentclass(object *p)
{
    // The parent's class, not the patcher's own. Null when there is no parent.
    jpatcher *parent = jpatcher_getparentpatcher(P(p));
    return parent ? object_classname(parent) : nullptr;
}

ruv_err jpatcher_get_rect(object *p, rect *r)
{
    // The rectangle is filled as an array of four doubles starting at x, so x, y, width and height
    // must stay adjacent and in that order in the struct. The other rectangle accessors below rely
    // on the same layout.
    return r ? get_doubles(P(p) ? p : nullptr, jp_syms().rect, &r->x, 4) : kGenericErr;
}

ruv_err jpatcher_set_rect(object *p, rect *r)
{
    return r ? set_doubles(P(p) ? p : nullptr, jp_syms().rect, &r->x, 4) : kGenericErr;
}

ruv_err jpatcher_get_defrect(object *p, rect *r)
{
    return r ? get_doubles(P(p) ? p : nullptr, S("defrect"), &r->x, 4) : kGenericErr;
}

ruv_err jpatcher_set_defrect(object *p, rect *r)
{
    return r ? set_doubles(P(p) ? p : nullptr, S("defrect"), &r->x, 4) : kGenericErr;
}

symbol *jpatcher_get_default_fontname(object *p)
{
    return P(p) ? object_attr_getsym(p, S("fontname")) : nullptr;
}

float jpatcher_get_default_fontsize(object *p)
{
    return P(p) ? static_cast<float>(object_attr_getfloat(p, S("fontsize"))) : 0;
}

long jpatcher_get_default_fontface(object *p)
{
    return P(p) ? static_cast<long>(object_attr_getlong(p, S("fontface"))) : 0;
}

char jpatcher_get_imprint(object *p)
{
    // The attribute is looked up first, so a patcher without it reads as 0 instead of being asked
    // for a value it does not have.
    return P(p) && object_attr_get(p, S("imprint")) ? object_attr_getchar(p, S("imprint")) : 0;
}

ruv_err jpatcher_get_gridsize(object *p, double *x, double *y)
{
    // Both values are fetched into a local array before anything is written, so a failure leaves
    // the caller's variables as they were. Either output pointer may be null when only one value
    // is wanted.
    double g[2];
    if (!P(p) || get_doubles(p, S("gridsize"), g, 2) != RUV_ERR_NONE) return RUV_ERR_GENERIC;
    if (x) *x = g[0];
    if (y) *y = g[1];
    return RUV_ERR_NONE;
}

ruv_err jpatcher_set_gridsize(object *p, double x, double y)
{
    const double g[2] = {x, y};
    return P(p) ? set_doubles(p, S("gridsize"), g, 2) : kInvalidPtr;
}

char jpatcher_get_fileversion(object *p)
{
    return P(p) ? static_cast<char>(object_attr_getlong(p, jp_syms().fileversion)) : 0;
}

long jpatcher_get_currentfileversion(void)
{
    return 1;
}

long jpatcher_is_box_namespace(object *p)
{
    jpatcher *x = P(p);
    if (!x) return 0;
    symbol *ns = x->classnamespace;
    // A missing or empty namespace counts as "box", the same rule by which
    // jpatcher_getclassfactory picks the default creator. An invalid patcher has already answered
    // 0, so 0 does not prove that another namespace is in use.
    return !ns || ns == jp_syms().empty || ns == jp_syms().box ? 1 : 0;
}

long jpatcher_inc_ruvsendcontext(void)
{
    // The increment comes before the read, so the first context handed out is 1.
    return ++g_sendcontext;
}

// ---- boxes ----

object *jbox_get_object(object *box)
{
    jbox *b = B(box);
    return b ? b->inner_object : nullptr;
}

// Read straight from the box's record when its attribute is the box base's own, as
// every widget asks at every paint; else through the attribute.
#define JBOX_RECT(name, attr)                                                   \
    ruv_err jbox_get_##name(object *box, rect *r)                               \
    {                                                                           \
        jbox *b = r ? B(box) : nullptr;                                         \
        if (!b) return kGenericErr;                                             \
        if (jbox_read_rect_directly(b, jp_syms().name, r)) return RUV_ERR_NONE; \
        return get_doubles(box, jp_syms().name, &r->x, 4);                      \
    }                                                                           \
    ruv_err jbox_set_##name(object *box, rect *r)                               \
    {                                                                           \
        return r && B(box) ? set_doubles(box, S(attr), &r->x, 4) : kGenericErr; \
    }
// Each use defines a getter and a setter. The name must also be a member of jp_syms(), since the
// getter takes its symbol from there. Only the getter has the shortcut through the record; the
// setter goes through the attribute each time, so whatever the attribute does on a change still
// happens.
JBOX_RECT(patching_rect, "patching_rect")
JBOX_RECT(presentation_rect, "presentation_rect")
#undef JBOX_RECT

#define JBOX_PAIR(name, attr, type, first)                                          \
    ruv_err jbox_get_##name(object *box, type *v)                                   \
    {                                                                               \
        return v && B(box) ? get_doubles(box, S(attr), &v->first, 2) : kGenericErr; \
    }                                                                               \
    ruv_err jbox_set_##name(object *box, type *v)                                   \
    {                                                                               \
        return v && B(box) ? set_doubles(box, S(attr), &v->first, 2) : kGenericErr; \
    }
JBOX_PAIR(patching_position, "patching_position", pt, x)
JBOX_PAIR(presentation_position, "presentation_position", pt, x)
JBOX_PAIR(patching_size, "patching_size", jsize, width)
JBOX_PAIR(presentation_size, "presentation_size", jsize, width)
#undef JBOX_PAIR

ruv_err jbox_set_rect(object *box, rect *r)
{
    // The presentation rectangle goes first, and an error there returns before the patching
    // rectangle is touched. If only the second step fails, the first change remains, so an error
    // does not mean that nothing changed.
    if (ruv_err e = jbox_set_presentation_rect(box, r)) return e;
    return jbox_set_patching_rect(box, r);
}

ruv_err jbox_set_position(object *box, pt *p)
{
    // Same order and same early return as in jbox_set_rect: the patching position changes only
    // after the presentation position was accepted.
    if (ruv_err e = jbox_set_presentation_position(box, p)) return e;
    return jbox_set_patching_position(box, p);
}

ruv_err jbox_set_size(object *box, jsize *s)
{
    if (ruv_err e = jbox_set_presentation_size(box, s)) return e;
    return jbox_set_patching_size(box, s);
}

namespace {

// Views are asked for every box they paint: a patcher view's own state is read from
// its record, which is what its attributes read.
bool view_shows_presentation(object *view)
{
    // The hook answers 0 or more when it can tell the view's state and a negative number when it
    // cannot; only then are the attributes asked. It is called before the view is tested for null,
    // so it has to cope with a null view.
    if (auto fn = patcher_hooks().view_presentation)
        if (int presentation = fn(view); presentation >= 0) return presentation != 0;
    // A view without a presentation attribute, or no view, counts as showing the patching layout.
    return view && object_attr_get(view, jp_syms().presentation) &&
           object_attr_getchar(view, jp_syms().presentation);
}

}  // namespace

// The rectangle the view displays is the one returned, so the same box can give different results
// for two views of one patcher.
ruv_err jbox_get_rect_for_view(object *box, object *view, rect *r)
{
    return view_shows_presentation(view) ? jbox_get_presentation_rect(box, r)
                                         : jbox_get_patching_rect(box, r);
}

ruv_err jbox_set_rect_for_view(object *box, object *view, rect *r)
{
    return view_shows_presentation(view) ? jbox_set_presentation_rect(box, r)
                                         : jbox_set_patching_rect(box, r);
}

ruv_err jbox_get_rect_for_sym(object *box, symbol *which, rect *r)
{
    // The symbol is used directly as the attribute's name, so it must name an attribute holding
    // four doubles, such as patching_rect or presentation_rect.
    return r && B(box) && which ? get_doubles(box, which, &r->x, 4) : kGenericErr;
}

ruv_err jbox_set_rect_for_sym(object *box, symbol *which, rect *r)
{
    return r && B(box) && which ? set_doubles(box, which, &r->x, 4) : kGenericErr;
}

symbol *jbox_get_ruvclass(object *box)
{
    return B(box) ? object_attr_getsym(box, jp_syms().ruvclass) : nullptr;
}

symbol *jbox_get_id(object *box)
{
    jbox *b = B(box);
    return b ? jbox_idsymbol(b) : nullptr;
}

symbol *jbox_get_varname(object *box)
{
    jbox *b = B(box);
    return b ? jbox_varname(b) : nullptr;
}

ruv_err jbox_set_varname(object *box, symbol *ps)
{
    // A null name is turned into the empty symbol, so passing null clears the scripting name.
    return B(box) ? object_attr_setsym(box, jp_syms().varname, ps ? ps : jp_syms().empty) : kInvalidPtr;
}

symbol *jbox_get_fontname(object *box)
{
    return B(box) ? object_attr_getsym(box, S("fontname")) : nullptr;
}

ruv_err jbox_set_fontname(object *box, symbol *ps)
{
    return B(box) ? object_attr_setsym(box, S("fontname"), ps) : kInvalidPtr;
}

double jbox_get_fontsize(object *box)
{
    return B(box) ? object_attr_getfloat(box, S("fontsize")) : 0;
}

ruv_err jbox_set_fontsize(object *box, double d)
{
    return B(box) ? object_attr_setfloat(box, S("fontsize"), d) : kInvalidPtr;
}

ruv_err jbox_get_color(object *box, jrgba *c)
{
    return B(box) ? object_attr_getcolor(box, S("color"), c) : kGenericErr;
}

ruv_err jbox_set_color(object *box, jrgba *c)
{
    return B(box) ? object_attr_setcolor(box, S("color"), c) : kGenericErr;
}

object *jbox_get_patcher(object *box)
{
    jbox *b = B(box);
    return b ? reinterpret_cast<object *>(b->patcher) : nullptr;
}

object *jbox_get_nextobject(object *box)
{
    // Neighbours are asked for through the box's attributes, not read from the patcher's list. An
    // invalid box answers null, just as the end of the list would, so a loop over boxes stops in
    // both cases.
    return B(box) ? static_cast<object *>(object_attr_getobj(box, jp_syms().nextobject)) : nullptr;
}

object *jbox_get_prevobject(object *box)
{
    return B(box) ? static_cast<object *>(object_attr_getobj(box, jp_syms().prevobject)) : nullptr;
}

object *jbox_get_textfield(object *box)
{
    jbox *b = B(box);
    return b ? jbox_textfield(b) : nullptr;
}

// Reads the member of the box's record that bears the given name, without an attribute lookup. The
// name therefore has to match a jbox member exactly.
#define JBOX_CHAR_GET(name)           \
    char jbox_get_##name(object *box) \
    {                                 \
        jbox *b = B(box);             \
        return b ? b->name : 0;       \
    }
// Writes through the attribute whose name is the macro argument turned into text, and reduces the
// value first: a c of 5 is stored as 1. Getter and setter agree only as long as the attribute is
// backed by the member of the same name.
#define JBOX_CHAR_SET(name)                                                          \
    ruv_err jbox_set_##name(object *box, char c)                                     \
    {                                                                                \
        return B(box) ? object_attr_setchar(box, S(#name), c ? 1 : 0) : kInvalidPtr; \
    }
// The first four flags can be read and written. Those from presentation onward get a getter only,
// so here they are read-only.
JBOX_CHAR_GET(hidden)
JBOX_CHAR_SET(hidden)
JBOX_CHAR_GET(background)
JBOX_CHAR_SET(background)
JBOX_CHAR_GET(ignoreclick)
JBOX_CHAR_SET(ignoreclick)
JBOX_CHAR_GET(mousedragdelta)
JBOX_CHAR_SET(mousedragdelta)
JBOX_CHAR_GET(presentation)
JBOX_CHAR_GET(outline)
JBOX_CHAR_GET(canhilite)
JBOX_CHAR_GET(drawfirstin)
JBOX_CHAR_GET(growy)
JBOX_CHAR_GET(growboth)
JBOX_CHAR_GET(nogrow)
JBOX_CHAR_GET(drawinlast)
#undef JBOX_CHAR_GET
#undef JBOX_CHAR_SET

const char *jbox_get_hintstring(object *box)
{
    jbox *b = B(box);
    const char *hint = b ? jbox_extra_of(b).hint : nullptr;
    // Callers never see null: a box without a hint, or an invalid box, gives an empty string.
    // Otherwise the result is the box's own stored text and not a copy, so it must not be freed or
    // kept across a change of the hint.
    return hint ? hint : "";
}

void jbox_set_hintstring(object *box, const char *s)
{
    if (jbox *b = B(box)) jbox_set_hint_text(b, s);
}

const char *jbox_get_annotation(object *box)
{
    jbox *b = B(box);
    const char *annotation = b ? jbox_extra_of(b).annotation : nullptr;
    // The same contract as the hint: an empty string instead of null, and a borrowed pointer
    // otherwise.
    return annotation ? annotation : "";
}

void jbox_set_annotation(object *box, const char *s)
{
    if (jbox *b = B(box)) jbox_set_annotation_text(b, s);
}

long jbox_get_understanding(object *box, symbol *msg)
{
    jbox *b = B(box);
    if (!b || !msg) return 0;
    object *o = jbox_getobject(b);
    // An object without an "understands" method is not sent the question; the answer is 0. This
    // makes 0 mean "no or unknown".
    if (!zgetfn(o, jp_syms().understands)) return 0;
    // "understands" takes its selector as an atom and answers in a result atom.
    atom selector, answer{};
    atom_setsym(&selector, msg);
    if (object_method_typed(o, jp_syms().understands, 1, &selector, &answer) != RUV_ERR_NONE) return 0;
    // Any nonzero answer becomes 1, so callers may compare the result with 1.
    return atom_getlong(&answer) ? 1 : 0;
}

void jbox_set_prototypename(object *box, symbol *name)
{
    if (jbox *b = B(box)) jbox_store_prototypename(b, name);
}

// ---- rectangles, points ----

ruv_err object_attr_get_rect(object *o, symbol *name, rect *r)
{
    return r ? get_doubles(o, name, &r->x, 4) : kGenericErr;
}

ruv_err object_attr_set_rect(object *o, symbol *name, rect *r)
{
    return r ? set_doubles(o, name, &r->x, 4) : kGenericErr;
}

ruv_err object_attr_set_xywh(object *o, symbol *attr, double x, double y, double w, double h)
{
    // Collects the loose numbers in the order x, y, width, height, the one object_attr_get_rect
    // reads back.
    const double v[4] = {x, y, w, h};
    return set_doubles(o, attr, v, 4);
}

ruv_err object_attr_getpt(object *o, symbol *name, pt *p)
{
    // A point is filled as two adjacent doubles starting at x. The size functions below do the
    // same from width, with height expected right after it.
    return p ? get_doubles(o, name, &p->x, 2) : kGenericErr;
}

ruv_err object_attr_setpt(object *o, symbol *name, pt *p)
{
    return p ? set_doubles(o, name, &p->x, 2) : kGenericErr;
}

ruv_err object_attr_getsize(object *o, symbol *name, jsize *s)
{
    return s ? get_doubles(o, name, &s->width, 2) : kGenericErr;
}

ruv_err object_attr_setsize(object *o, symbol *name, jsize *s)
{
    return s ? set_doubles(o, name, &s->width, 2) : kGenericErr;
}

ruv_err jrgba_attr_set(jrgba *c, long argc, atom *argv)
{
    // Stricter than atomstojrgba: fewer than four atoms are refused and the colour keeps its
    // value, where the plain conversion would fill the gaps with defaults.
    if (!c || argc < 4 || !argv) return RUV_ERR_GENERIC;
    atomstojrgba(argc, argv, c);
    return RUV_ERR_NONE;
}

// The caller provides room for four atoms; they are written in the order red, green, blue, alpha.
// If either pointer is null nothing is written, so the atoms keep whatever they held.
void jrgbatoatoms(const jrgba *c, atom *argv)
{
    if (!c || !argv) return;
    atom_setfloat(argv, c->red);
    atom_setfloat(argv + 1, c->green);
    atom_setfloat(argv + 2, c->blue);
    atom_setfloat(argv + 3, c->alpha);
}

void atomstojrgba(long argc, atom *argv, jrgba *c)
{
    if (!c) return;
    // Missing components keep these defaults, opaque black. Two atoms 0.2 and 0.5 give red 0.2,
    // green 0.5, blue 0 and alpha 1; atoms after the fourth are ignored. A null argv gives the
    // defaults whatever argc says.
    double v[4] = {0, 0, 0, 1};
    for (long i = 0; i < argc && i < 4 && argv; ++i) v[i] = atom_getfloat(argv + i);
    *c = {v[0], v[1], v[2], v[3]};
}

ruv_err dictionary_appendjrgba(dictionary *d, symbol *key, const jrgba *c)
{
    if (!d || !key || !c) return RUV_ERR_GENERIC;
    // The atoms live on the stack, so the dictionary has to take its own copy of them during the
    // call.
    atom av[4];
    jrgbatoatoms(c, av);
    return dictionary_appendatoms(d, key, 4, av);
}

ruv_err dictionary_getdefjrgba(dictionary *d, symbol *key, jrgba *c, const jrgba *def)
{
    if (!c) return RUV_ERR_GENERIC;
    long ac = 0;
    atom *av = nullptr;
    // The key must exist and hold at least one atom. A shorter list is completed by atomstojrgba
    // and not from def: three stored components give alpha 1 even if def is transparent.
    if (d && key && dictionary_getatoms(d, key, &ac, &av) == RUV_ERR_NONE && ac > 0) {
        atomstojrgba(ac, av, c);
        return RUV_ERR_NONE;
    }
    // With no stored colour and no default, the caller's colour stays as it was and the call still
    // reports success. Callers that pass a null def should therefore set the colour beforehand.
    if (def) *c = *def;
    return RUV_ERR_NONE;
}

ruv_err dictionary_appendtrect(dictionary *d, symbol *key, const rect *r)
{
    if (!d || !key || !r) return RUV_ERR_GENERIC;
    // Stored as a flat list of four floats, which is the form dictionary_gettrect expects.
    atom av[4];
    atom_setfloat(av, r->x);
    atom_setfloat(av + 1, r->y);
    atom_setfloat(av + 2, r->width);
    atom_setfloat(av + 3, r->height);
    return dictionary_appendatoms(d, key, 4, av);
}

ruv_err dictionary_gettrect(dictionary *d, symbol *key, rect *r)
{
    long ac = 0;
    atom *av = nullptr;
    // The pointer tests come before the lookup, and the lookup before the count, since ac only
    // means something once it has succeeded. Fewer than four values are an error and leave the
    // rectangle untouched; extra ones are ignored.
    if (!d || !key || !r || dictionary_getatoms(d, key, &ac, &av) != RUV_ERR_NONE || ac < 4)
        return RUV_ERR_GENERIC;
    *r = {atom_getfloat(av), atom_getfloat(av + 1), atom_getfloat(av + 2), atom_getfloat(av + 3)};
    return RUV_ERR_NONE;
}

ruv_err dictionary_appendtpt(dictionary *d, symbol *key, const pt *p)
{
    if (!d || !key || !p) return RUV_ERR_GENERIC;
    atom av[2];
    atom_setfloat(av, p->x);
    atom_setfloat(av + 1, p->y);
    return dictionary_appendatoms(d, key, 2, av);
}

ruv_err dictionary_gettpt(dictionary *d, symbol *key, pt *p)
{
    long ac = 0;
    atom *av = nullptr;
    // Two values are enough here, so a stored rectangle would also be accepted: from 10 20 300 200
    // the point is 10, 20.
    if (!d || !key || !p || dictionary_getatoms(d, key, &ac, &av) != RUV_ERR_NONE || ac < 2)
        return RUV_ERR_GENERIC;
    *p = {atom_getfloat(av), atom_getfloat(av + 1)};
    return RUV_ERR_NONE;
}

// ---- help and reference ----

void classname_openhelp(const char *classname)
{
    if (!classname || !*classname) return;
    error("no help file found for %s", classname);
}

// No reference window exists in this program yet: the class is named, nothing opens.
void classname_openrefpage(const char *classname)
{
    if (!classname || !*classname) return;
    error("no reference page found for %s", classname);
}

void object_openhelp(object *x)
{
    // A null or bad object is passed over silently, as is an empty class name; only a usable name
    // reaches classname_openhelp.
    if (!x || object_isnogood(x)) return;
    symbol *name = object_classname(x);
    if (name && *name->name) classname_openhelp(name->name);
}

long openhelp(void)
{
    return -1;
}

long openrefpage(void)
{
    return -1;
}

void openrefbar(void) {}

void object_openquery(void) {}

// ---- cords, views, text fields, monitors: their attributes by name ----

namespace {

// Answers 0 for a null or bad object and for one that lacks the attribute, so a 0 cannot tell
// "off" from "not there". The attribute is looked up first so that its value is asked for only if
// it exists.
char get_char(object *o, const char *name)
{
    return o && !object_isnogood(o) && object_attr_get(o, S(name)) ? object_attr_getchar(o, S(name)) : 0;
}

// Unlike get_char, this does not look for the attribute beforehand; whatever object_attr_setchar
// reports for a missing one goes back to the caller. The character is passed on unchanged.
ruv_err set_char(object *o, const char *name, char c)
{
    return o && !object_isnogood(o) ? object_attr_setchar(o, S(name), c) : kInvalidPtr;
}

// The counterpart of get_char for attributes that hold an object, with null for each case that
// cannot be answered. The attribute must really hold an object, as its value is cast without a
// further check.
object *get_obj(object *o, const char *name)
{
    return o && !object_isnogood(o) && object_attr_get(o, S(name))
               ? static_cast<object *>(object_attr_getobj(o, S(name)))
               : nullptr;
}

ruv_err get_point(object *l, const char *name, double *x, double *y)
{
    double v[2] = {0, 0};
    // Whatever error the lookup gave, the caller gets the generic one. The outputs are written
    // only after both coordinates were read, and either may be null.
    if (get_doubles(l, S(name), v, 2) != RUV_ERR_NONE) return RUV_ERR_GENERIC;
    if (x) *x = v[0];
    if (y) *y = v[1];
    return RUV_ERR_NONE;
}

}  // namespace

ruv_err jpatchline_get_startpoint(object *l, double *x, double *y)
{
    return get_point(l, "startpoint", x, y);
}

ruv_err jpatchline_get_endpoint(object *l, double *x, double *y)
{
    return get_point(l, "endpoint", x, y);
}

char jpatchline_get_straightstart(object *l)
{
    return get_char(l, "straightstart");
}

ruv_err jpatchline_set_straightstart(object *l, char c)
{
    return set_char(l, "straightstart", c);
}

char jpatchline_get_straightend(object *l)
{
    return get_char(l, "straightend");
}

ruv_err jpatchline_set_straightend(object *l, char c)
{
    return set_char(l, "straightend", c);
}

double jpatchline_get_straightthresh(object *l)
{
    return l && !object_isnogood(l) ? object_attr_getfloat(l, S("straightthresh")) : 0;
}

ruv_err jpatchline_set_straightthresh(object *l, double d)
{
    return l && !object_isnogood(l) ? object_attr_setfloat(l, S("straightthresh"), d) : kInvalidPtr;
}

ruv_err jpatchline_get_color(object *l, jrgba *c)
{
    return object_attr_getcolor(l, S("patchlinecolor"), c);
}

ruv_err jpatchline_set_color(object *l, jrgba *c)
{
    return object_attr_setcolor(l, S("patchlinecolor"), c);
}

object *jpatchline_get_wiretap(object *l)
{
    return get_obj(l, "wiretap");
}

char patcherview_get_visible(object *pv)
{
    return get_char(pv, "visible");
}

ruv_err patcherview_set_visible(object *pv, char c)
{
    return set_char(pv, "visible", c);
}

char patcherview_get_locked(object *pv)
{
    // Like the presentation hook, this one answers below zero when it does not know the view, and
    // only then is the attribute read.
    if (auto fn = patcher_hooks().view_locked)
        if (int locked = fn(pv); locked >= 0) return char(locked);
    return get_char(pv, "locked");
}

void patcherview_canvas_to_screen(object *pv, double cx, double cy, long *sx, long *sy)
{
    if (!pv) return;
    using Fn = void (*)(void *, double, double, long *, long *);
    // The function is called directly through a typed pointer, since it takes doubles and output
    // pointers. The signature in Fn must match the method's real one exactly, because nothing
    // checks it. The first argument is the object resolved for the same message, which need not be
    // the view itself. If no method is found, sx and sy are not written, so callers should
    // initialise them.
    if (auto fn = reinterpret_cast<Fn>(object_method_direct_getmethod(pv, S("canvastoscreen"))))
        fn(object_method_direct_getobject(pv, S("canvastoscreen")), cx, cy, sx, sy);
}

void patcherview_screen_to_canvas(object *pv, long sx, long sy, double *cx, double *cy)
{
    if (!pv) return;
    using Fn = void (*)(void *, long, long, double *, double *);
    // Works as in the opposite direction, with the number types swapped: whole screen coordinates
    // go in and fractional canvas coordinates come out.
    if (auto fn = reinterpret_cast<Fn>(object_method_direct_getmethod(pv, S("screentocanvas"))))
        fn(object_method_direct_getobject(pv, S("screentocanvas")), sx, sy, cx, cy);
}

ruv_err patcherview_set_locked(object *pv, char c)
{
    return set_char(pv, "locked", c);
}

char patcherview_get_presentation(object *pv)
{
    // The hook's value is returned as it is, while view_shows_presentation reduces it to true or
    // false.
    if (auto fn = patcher_hooks().view_presentation)
        if (int presentation = fn(pv); presentation >= 0) return char(presentation);
    return get_char(pv, "presentation");
}

ruv_err patcherview_set_presentation(object *pv, char c)
{
    return set_char(pv, "presentation", c);
}

ruv_err patcherview_get_rect(object *pv, rect *r)
{
    return r ? get_doubles(pv, jp_syms().rect, &r->x, 4) : kGenericErr;
}

ruv_err patcherview_set_rect(object *pv, rect *r)
{
    return r ? set_doubles(pv, jp_syms().rect, &r->x, 4) : kGenericErr;
}

double patcherview_get_zoomfactor(object *pv)
{
    double zoom = 1;
    // A hook that returns true settles the matter, and the initial 1 stands if it did not write a
    // factor.
    if (auto fn = patcher_hooks().view_zoom; fn && fn(pv, &zoom)) return zoom;
    // Without the hook's answer, a null or bad view gives 0 and not 1, so a caller that divides by
    // the factor must rule that out first.
    return pv && !object_isnogood(pv) ? object_attr_getfloat(pv, jp_syms().zoomfactor) : 0;
}

ruv_err patcherview_set_zoomfactor(object *pv, double d)
{
    return pv && !object_isnogood(pv) ? object_attr_setfloat(pv, jp_syms().zoomfactor, d) : kInvalidPtr;
}

object *patcherview_get_nextview(object *pv)
{
    return get_obj(pv, "nextview");
}

object *patcherview_get_patcher(object *pv)
{
    return get_obj(pv, "patcher");
}

object *patcherview_get_topview(object *pv)
{
    return get_obj(pv, "topview");
}

struct _jgraphics *patcherview_get_jgraphics(object *pv)
{
    struct _jgraphics *g = nullptr;
    // A true answer is final, even when the context it delivers is null; the attribute is read
    // only if the hook declines.
    if (auto fn = patcher_hooks().view_jgraphics; fn && fn(pv, &g)) return g;
    return reinterpret_cast<struct _jgraphics *>(get_obj(pv, "jgraphics"));
}

object *textfield_get_owner(object *tf)
{
    return get_obj(tf, "owner");
}

ruv_err textfield_get_textcolor(object *tf, jrgba *c)
{
    return object_attr_getcolor(tf, S("textcolor"), c);
}

ruv_err textfield_set_textcolor(object *tf, jrgba *c)
{
    return object_attr_setcolor(tf, S("textcolor"), c);
}

ruv_err textfield_get_bgcolor(object *tf, jrgba *c)
{
    return object_attr_getcolor(tf, S("bgcolor"), c);
}

ruv_err textfield_set_bgcolor(object *tf, jrgba *c)
{
    return object_attr_setcolor(tf, S("bgcolor"), c);
}

symbol *textfield_get_emptytext(object *tf)
{
    return tf && !object_isnogood(tf) ? object_attr_getsym(tf, S("emptytext")) : nullptr;
}

ruv_err textfield_set_emptytext(object *tf, symbol *txt)
{
    return tf && !object_isnogood(tf) ? object_attr_setsym(tf, S("emptytext"), txt) : kInvalidPtr;
}

// The macro argument gives both the function names and, turned into text, the attribute's name.
// The values pass through get_char and set_char unchanged, so these attributes can carry more than
// 0 and 1, unlike the box flags above.
#define TEXTFIELD_FLAG(name)                         \
    char textfield_get_##name(object *tf)            \
    {                                                \
        return get_char(tf, #name);                  \
    }                                                \
    ruv_err textfield_set_##name(object *tf, char c) \
    {                                                \
        return set_char(tf, #name, c);               \
    }
TEXTFIELD_FLAG(editonclick)
TEXTFIELD_FLAG(selectallonedit)
TEXTFIELD_FLAG(noactivate)
TEXTFIELD_FLAG(readonly)
TEXTFIELD_FLAG(wordwrap)
TEXTFIELD_FLAG(useellipsis)
TEXTFIELD_FLAG(autoscroll)
TEXTFIELD_FLAG(wantsreturn)
TEXTFIELD_FLAG(wantstab)
TEXTFIELD_FLAG(underline)
TEXTFIELD_FLAG(justification)
TEXTFIELD_FLAG(autofixwidth)
#undef TEXTFIELD_FLAG

long wiretap_get_id(object *w)
{
    // An invalid wiretap gives 0, so 0 should not be relied on as a real id.
    return w && !object_isnogood(w) ? static_cast<long>(object_attr_getlong(w, jp_syms().id)) : 0;
}

long wiretap_get_flags(object *w)
{
    return w && !object_isnogood(w) ? static_cast<long>(object_attr_getlong(w, S("flags"))) : 0;
}

ruv_err wiretap_set_flags(object *w, long n)
{
    return w && !object_isnogood(w) ? object_attr_setlong(w, S("flags"), n) : kInvalidPtr;
}

void jbox_get_hinttrack(object *box)
{
    object_error(box, "jbox_get_hintrack: no longer supported");
}

void jbox_set_hinttrack(object *box)
{
    object_error(box, "jbox_set_hintrack: no longer supported");
}

object *jbox_get_dragtarget(object *box, char locked)
{
    static symbol *dragtarget = gensym("dragtarget");
    jbox *b = B(box);
    if (!b) return nullptr;
    // A box with its own "dragtarget" method decides alone, and a null from it is returned as the
    // answer. The object inside the box is used only when there is no such method. The char is
    // widened to long to fit the signature the method is called with.
    if (method m = zgetfn(box, dragtarget))
        return static_cast<object *>(reinterpret_cast<void *(*)(object *, long)>(m)(box, locked));
    return jbox_getobject(b);
}

object *jbox_get_autocompletion(object *box)
{
    static symbol *autocompletion = gensym("autocompletion");
    if (!B(box)) return nullptr;
    method m = zgetfn(box, autocompletion);
    if (!m) return nullptr;
    // The method puts the object that answers the completion queries where it is told.
    object *completer = nullptr;
    // The method's own return value is ignored; only what it writes through the pointer counts.
    // The pointer starts out null, so a method that writes nothing yields no completer.
    reinterpret_cast<void *(*)(object *, object **)>(m)(box, &completer);
    return completer;
}

namespace {

// The message debugger shows the cord a traced send went through, and its watchpoint.
object *cord_of_send(object *patcher, object *sender, object *receiver, long outlet, long inlet)
{
    // The order is sender, receiver, outlet, inlet, not the source, outlet, destination, inlet
    // order used by the "connect" message. All arguments are integers or object pointers, so a
    // mix-up within either kind would still compile.
    return jpatcher_linefromobjects(reinterpret_cast<jpatcher *>(patcher), sender, receiver, outlet, inlet);
}

// The variable exists only for its initialiser, which runs during static initialisation: the comma
// expression fills the debugger's hook table and then yields true. The whole table is replaced,
// and its entries must follow the member order of MsgDebugHooks: finding the cord, getting its
// wiretap, reading the wiretap's id.
[[maybe_unused]] const bool g_msgdebug_hooks_installed =
    (msgdebug_hooks() = MsgDebugHooks{cord_of_send, jpatchline_get_wiretap, wiretap_get_id}, true);

}  // namespace
