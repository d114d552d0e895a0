// The patcher messages through which other parts of the system reach it: its DSP
// chain, parameter hub, associated object, neighbouring boxes, overridden prototypes,
// progress display and undo position; the questions the inspector asks; the two error
// messages; and the transform that shows the patcher in an embedded patcher box.
#include <cmath>
#include <string>
#include <vector>

#include "patcher/document/jpatcher_hooks.h"
#include "patcher/document/jpatcher_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/hashtab.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatchercontroller.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/patcher_context.h"
#include "ruv/post.h"
#include "ruv/strutils.h"
#include "ruv/sysmem.h"
#include "ruv/transform.h"
#include "ruv/translation.h"
#include "ruv/typedcall.h"

namespace {

symbol *S(const char *t)
{
    return gensym(t);
}

// One flag for every patcher: set, legacy "pop" leaves subpatchers hidden.
long g_dontshowsubpatcher = 0;

// Joins the atoms into one string, with symbols left unquoted. No atoms, a null array or a failed
// conversion all give an empty string, so callers can use c_str() on the result without a check.
std::string atoms_text(long ac, atom *av)
{
    char *text = nullptr;
    long size = 0;
    if (ac <= 0 || !av || atom_gettext(ac, av, &size, &text, ATOM_GETTEXT_SYM_NO_QUOTE) != RUV_ERR_NONE ||
        !text)
        return {};
    // The text is copied first because atom_gettext allocated the buffer and it has to be released
    // here with sysmem_freeptr.
    std::string out(text);
    sysmem_freeptr(text);
    return out;
}

// ---- plain links ----

void *msg_getparent(jpatcher *)
{
    // The answer is null for every patcher; the real links upward are the box and parentpatcher
    // fields, which find_dspchain climbs.
    return nullptr;
}

long msg_getlocked(jpatcher *)
{
    return 0;
}

long msg_getfreed(jpatcher *x)
{
    return x->freed;
}

long msg_getcompiledflag(jpatcher *x)
{
    return x->compiled;
}

void msg_setcompiledflag(jpatcher *x, long flag)
{
    // Any nonzero flag is stored as 1, so getcompiledflag answers only 0 or 1 after a set.
    x->compiled = flag ? 1 : 0;
}

object *msg_getvnewobj(jpatcher *x)
{
    return x->box;
}

// Answers the patcher that holds this patcher's box, or null for a patcher without a valid box.
// The box is checked before the cast because its patcher field is read directly.
object *msg_getvnewobjparent(jpatcher *x)
{
    if (!x->box || !jbox_valid(x->box)) return nullptr;
    return reinterpret_cast<object *>(reinterpret_cast<jbox *>(x->box)->patcher);
}

object *msg_getassoc(jpatcher *x)
{
    return x->assoc;
}

void msg_setassoc(jpatcher *x, object *assoc)
{
    // Only the pointer is stored: neither the old nor the new object is told, unlike in
    // msg_setdspchain.
    x->assoc = assoc;
}

// The patcher counts as its own single subpatcher: index 0 gives the patcher itself and every
// other index gives null.
void *msg_subpatcher(jpatcher *x, long index, void *)
{
    return index == 0 ? x : nullptr;
}

// Sends "dump" to the boxes from newest to oldest and passes over those whose class has no such
// method.
void msg_dumpboxes(jpatcher *x)
{
    static symbol *const dump = S("dump");
    for (object *b : newest_first(x->boxes))
        if (jbox_valid(b) && zgetfn(b, dump)) object_method(b, dump);
}

// ---- DSP chain ----

object *find_dspchain(jpatcher *x)
{
    // A bound on the climb keeps a malformed chain of builders from looping.
    for (int depth = 0; x && jpatcher_valid(x) && depth < 100000; ++depth) {
        // The nearest chain wins: a patcher's own chain hides whatever its holders have.
        if (x->dspchain) return x->dspchain;
        // A patcher inside a box goes on with the patcher around that box. The continue skips the
        // tests below, which apply only to a patcher without a valid box.
        if (x->box && jbox_valid(x->box)) {
            x = reinterpret_cast<jbox *>(x->box)->patcher;
            continue;
        }
        // A patcher being loaded into a voice or spectral container runs in the
        // container's chain, which it does not know yet.
        if (S("__poly~__")->thing || S("__pfft~__")->thing) return nullptr;
        // An associated object that owns its DSP chain ends the climb with null, so the patcher
        // does not pick up its parent's chain instead. The attribute's presence is tested before
        // its value is read.
        if (x->assoc && !object_isnogood(x->assoc) && object_attr_get(x->assoc, S("ownsdspchain")) &&
            object_attr_getlong(x->assoc, S("ownsdspchain")))
            return nullptr;
        x = x->parentpatcher;
    }
    // Reached when the top of the climb has no chain, when a link leads to an invalid patcher, or
    // when the depth bound runs out.
    return nullptr;
}

// Gives the chain both as the return value and through place, which may be null. The chain may
// belong to an enclosing patcher, not to x itself.
object *msg_getdspchain(jpatcher *x, object **place)
{
    object *chain = find_dspchain(x);
    if (place) *place = chain;
    return chain;
}

// Keeps the calls to the chains paired: each chain that has the methods gets "refpatcher" when it
// is set and "derefpatcher" when it is replaced. Setting null only lets go of the old one.
void msg_setdspchain(jpatcher *x, object *chain)
{
    // Setting the same chain again must do nothing, or it would be dereferenced and referenced
    // once more for no change.
    if (chain == x->dspchain) return;
    static symbol *const deref = S("derefpatcher"), *ref = S("refpatcher");
    if (x->dspchain && !object_isnogood(x->dspchain) && zgetfn(x->dspchain, deref))
        object_method(x->dspchain, deref, x);
    // The field changes between the two calls, so during "refpatcher" the patcher already answers
    // with the new chain.
    x->dspchain = chain;
    if (chain && !object_isnogood(chain) && zgetfn(chain, ref)) object_method(chain, ref, x);
}

// Asks the chain found by the climb, so a subpatcher gets its figure from the enclosing patcher's
// chain. Without a chain, or one that has the method, the answer is null.
void *msg_signal_getcpuusage(jpatcher *x, void *a, void *b, void *c)
{
    object *chain = find_dspchain(x);
    static symbol *const usage = S("getcpuusage_forpatcher");
    if (!chain || object_isnogood(chain) || !zgetfn(chain, usage)) return nullptr;
    return object_method(chain, usage, x, a, b, c);
}

// ---- parameter hub ----

// The hub of the patcher's hub holder; made first when create is set.
object *msg_gethub(jpatcher *x, long create)
{
    // The hub is made by a hook that may not be installed; without it, or without a hub holder,
    // the answer is null even when create is set.
    auto hub = patcher_hooks().parameter_hub;
    jpatcher *holder = hub ? jpatcher_get_hubholder(x) : nullptr;
    return holder ? hub(reinterpret_cast<object *>(holder), create) : nullptr;
}

void msg_backtodefault(jpatcher *x, symbol *)
{
    // create is 0 here, so a reset does not bring a hub into being just to set it to defaults.
    object *hub = msg_gethub(x, 0);
    if (hub && zgetfn(hub, S("backtodefault"))) object_method(hub, S("backtodefault"));
}

// ---- neighbours ----

bool class_listed(symbol *cls, symbol **excluded)
{
    symbol *const empty = jp_syms().empty;
    // The excluded list has no count: it ends at a null entry or at the empty symbol. A null list
    // excludes nothing.
    for (symbol **k = excluded; k && *k && *k != empty; ++k)
        if (*k == cls) return true;
    return false;
}

// Names the class of the object inside the box, and falls back to the box's own class when there
// is no usable object.
symbol *box_classname(object *box)
{
    object *o = jbox_getobject(reinterpret_cast<jbox *>(box));
    return o && !object_isnogood(o) ? object_classname(o) : object_classname(box);
}

struct Neighbour {
    object *box;
    double distance;
};

}  // namespace

// Finds an existing hub only, and accepts an invalid patcher by answering null.
object *jpatcher_gethub(jpatcher *x)
{
    return jpatcher_valid(x) ? msg_gethub(x, 0) : nullptr;
}

// Collects up to n boxes nearest to the given one. The return value is 0 on every path, so callers
// must read count and result. The array is allocated with sysmem_newptr and passes to the caller;
// its entries are not sorted by distance.
long jpatcher_getneighbors(jpatcher *x, object *box, long flags, long n, symbol **excluded, long *count,
                           atom **result)
{
    if (count) *count = 0;
    if (result) *result = nullptr;
    if (!jpatcher_valid(x) || !jbox_valid(box) || n <= 0 || !count || !result) return 0;
    rect r{};
    jbox_getrect(reinterpret_cast<jbox *>(box), jp_syms().patching_rect, &r);
    // Distances start at the middle of the box's bottom edge. A box at x 100, y 50, 60 wide and 20
    // high gives the point (130, 70).
    const double refx = r.x + r.width / 2, refy = r.y + r.height;
    std::vector<Neighbour> kept;
    // The reserve is capped at 64 so that a huge n does not claim memory up front; the vector
    // still grows beyond that when needed.
    kept.reserve(static_cast<size_t>(std::min<long>(n, 64)));
    for (object *b : newest_first(x->boxes)) {
        if (b == box || !jbox_valid(b)) continue;
        // Boxes without inlets are left out unless bit 0 of flags is set.
        if (!(flags & 1) && jbox_numinlets(reinterpret_cast<jbox *>(b)) <= 0) continue;
        if (class_listed(box_classname(b), excluded)) continue;
        rect c{};
        jbox_getrect(reinterpret_cast<jbox *>(b), jp_syms().patching_rect, &c);
        // Horizontal plus vertical distance to the middle of the other box's top edge. From (130,
        // 70), a box at x 120, y 90 and 40 wide is |90 - 70| + |140 - 130| = 30 away.
        const double d = std::fabs(c.y - refy) + std::fabs(c.x + c.width / 2 - refx);
        if (static_cast<long>(kept.size()) < n) {
            kept.push_back({b, d});
            continue;
        }
        // The farthest of the entries farther than the new one; the first of equals.
        Neighbour *worst = nullptr;
        // With n = 3 and kept distances 20, 50, 50, a new box at 30 replaces the first 50, while
        // one at 50 changes nothing.
        for (Neighbour &k : kept)
            if (k.distance > d && (!worst || k.distance > worst->distance)) worst = &k;
        if (worst) *worst = {b, d};
    }
    if (kept.empty()) return 0;
    auto *out = static_cast<atom *>(sysmem_newptr(static_cast<long>(kept.size() * sizeof(atom))));
    // count and result are filled in only after this check, so a failed allocation leaves them at
    // 0 and null.
    if (!out) return 0;
    for (size_t i = 0; i < kept.size(); ++i) atom_setobj(out + i, kept[i].box);
    *count = static_cast<long>(kept.size());
    *result = out;
    return 0;
}

long jpatcher_getdontshowsubpatcher(void)
{
    return g_dontshowsubpatcher;
}

namespace {

// ---- prototypes ----

dictionary *msg_getoverriddenprototype(jpatcher *x, symbol **name)
{
    if (!name || !*name) return nullptr;
    object *defaults = nullptr;
    // Without a "defaults" object nothing can make a prototype, so this returns before a table is
    // created.
    if (object_obex_lookup(x, S("defaults"), &defaults) != RUV_ERR_NONE || !defaults) return nullptr;
    static symbol *const key = S("overriddenprototypes");
    object *table = nullptr;
    if (object_obex_lookup(x, key, &table) != RUV_ERR_NONE || !table) {
        table = reinterpret_cast<object *>(hashtab_new(0));
        if (!table) return nullptr;
        hashtab_readonly(reinterpret_cast<hashtab *>(table), 1);
        // The table is kept under the patcher's own key from the first request on. If it cannot be
        // stored nothing else would hold it, so it is freed here.
        if (object_obex_store(x, key, table) != RUV_ERR_NONE) {
            object_free(table);
            return nullptr;
        }
    }
    void *found = nullptr;
    // A prototype is made once per name and patcher; later requests get the same dictionary,
    // including changes made to it since.
    if (hashtab_lookup(reinterpret_cast<hashtab *>(table), *name, &found) == RUV_ERR_NONE && found)
        return static_cast<dictionary *>(found);
    static symbol *const create = S("createoverriddenprototype");
    if (!zgetfn(defaults, create)) return nullptr;
    auto *made = static_cast<dictionary *>(object_method(defaults, create, *name));
    // A failure is not entered in the table, so the next request for the name asks the defaults
    // object again.
    if (!made || object_isnogood(made)) return nullptr;
    // The patcher is put under "#P" before the dictionary enters the table, so each one found
    // there carries it.
    dictionary_appendobject_flags(made, S("#P"), reinterpret_cast<object *>(x), ELEMENT_KEEP);
    hashtab_store(reinterpret_cast<hashtab *>(table), *name, reinterpret_cast<object *>(made));
    return made;
}

long msg_getdontshowsubpatcher(jpatcher *)
{
    return g_dontshowsubpatcher;
}

void msg_setdontshowsubpatcher(jpatcher *, long value)
{
    // The patcher argument is ignored: the value changes for every patcher at once.
    g_dontshowsubpatcher = value;
}

// Sends the message to those views that have a method for it; a patcher without a view list is
// left alone.
void to_every_view(jpatcher *x, symbol *s, void *a, void *b)
{
    if (!x->views) return;
    for (object *v : ObjectList(*x->views))
        if (zgetfn(v, s)) object_method(v, s, a, b);
}

void msg_startprogress(jpatcher *x, void *a, void *b)
{
    to_every_view(x, S("startprogress"), a, b);
}

void msg_stopprogress(jpatcher *x, void *a)
{
    to_every_view(x, S("stopprogress"), a, nullptr);
}

// Copies the other patcher's content by way of a temporary dictionary, which is freed here after
// the paste. An invalid source leaves x unchanged.
void msg_pastefrompatcher(jpatcher *x, jpatcher *other)
{
    if (!jpatcher_valid(other)) return;
    dictionary *d = dictionary_new();
    if (!d) return;
    jpatcher_appendtodictionary(other, d);
    jpatcher_pastefromdictionary(x, d);
    object_free(d);
}

// Together with latency_set this makes a constant attribute: reads give 0, and writes report
// success but are dropped.
ruv_err latency_get(object *, void *, long *ac, atom **av)
{
    char alloc = 0;
    if (atom_alloc(ac, av, &alloc) != RUV_ERR_NONE) return RUV_ERR_GENERIC;
    atom_setlong(*av, 0);
    return RUV_ERR_NONE;
}

ruv_err latency_set(object *, void *, long, atom *)
{
    return RUV_ERR_NONE;
}

void msg_defineattributes(jpatcher *, object *o)
{
    // An object that already has a "latency" attribute keeps its own; the constant one is added
    // only where none exists.
    if (!o || object_isnogood(o) || object_attr_get(o, S("latency"))) return;
    object *a = attribute_new("latency", S("long"), 0, reinterpret_cast<method>(latency_get),
                              reinterpret_cast<method>(latency_set));
    if (!a) return;
    // Once added, the attribute belongs to the object; only after a failed add must it be freed
    // here.
    if (object_addattr(o, a) != RUV_ERR_NONE) {
        object_free(a);
        return;
    }
    object_attr_addattr_parse(o, "latency", "label", S("symbol"), 0, "\"Defined Latency\"");
    object_attr_addattr_parse(o, "latency", "invisible", S("long"), 0, "1");
}

// Writes the same constant 0 that latency_get reports, without asking the object.
void msg_saveattributes(jpatcher *, object *, dictionary *d)
{
    if (d) dictionary_appendlong(d, S("latency"), 0);
}

void msg_setundoredopos(jpatcher *x, double position)
{
    if (x->controller)
        jpatchercontroller_undo_or_redo_to_position(reinterpret_cast<jpatchercontroller *>(x->controller),
                                                    position);
}

void msg_setclassnamespace(jpatcher *x, symbol *ns)
{
    object_attr_setsym(x, jp_syms().classnamespace, ns);
}

// Called by jpatcher_iterate for each object; value points to the long held in msg_setrock. The
// number is widened to pointer size because object_method passes its arguments as pointers.
long enable_one(void *value, object *o)
{
    static symbol *const enable = S("enable");
    if (o && !object_isnogood(o) && zgetfn(o, enable))
        object_method(o, enable,
                      reinterpret_cast<void *>(static_cast<intptr_t>(*static_cast<long *>(value))));
    return 0;
}

// The first atom is the value sent as "enable"; an optional nonzero second atom extends it to
// subpatchers. So "0" reaches this patcher's objects only, and "0 1" those in nested patchers too.
void msg_setrock(jpatcher *x, long count, atom *av)
{
    if (count < 1 || !av) return;
    long value = static_cast<long>(atom_getlong(av));
    const bool deep = count > 1 && atom_getlong(av + 1) != 0;
    jpatcher_iterate(x, enable_one, &value,
                     JPATCHER_ITERATE_SKIPEMPTY | (deep ? JPATCHER_ITERATE_SUBPATCHERS : 0), nullptr);
}

// ---- the transform to an embedded patcher box ----

long transform_tobpatcher(object *o, symbol *, dictionary **result)
{
    if (!result) return 0;
    *result = nullptr;
    jpatcher *x = jpatcher_valid(o) ? reinterpret_cast<jpatcher *>(o) : nullptr;
    // A box is accepted as well, when the object inside it is a patcher.
    if (!x && jbox_valid(o)) {
        object *inner = jbox_getobject(reinterpret_cast<jbox *>(o));
        if (jpatcher_valid(inner)) x = reinterpret_cast<jpatcher *>(inner);
    }
    if (!x) return 0;
    dictionary *d = nullptr;
    // A patcher that has a path is referred to by name; one without is embedded with its whole
    // content. A patcher named foo with a path gives @name "foo".
    if (x->path) {
        d = dictionary_sprintf("@ruvclass bpatcher @name \"%s\"", x->name ? x->name->name : "");
    } else {
        d = dictionary_sprintf("@ruvclass bpatcher @embed 1");
        if (d) jpatcher_appendtodictionary(x, d);
    }
    *result = d;
    // Answers 1 only when a dictionary was made; result then holds it for the caller.
    return d ? 1 : 0;
}

// ---- the inspector's questions ----

void msg_inspector_rect(jpatcher *, double *x, double *y, double *w, double *h)
{
    // Each output pointer may be null, so a caller can ask for just some of the values.
    if (x) *x = 100;
    if (y) *y = 100;
    if (w) *w = 560;
    if (h) *h = 500;
}

void msg_inspector_color(jpatcher *, jrgba *c)
{
    if (c) *c = {243 / 255.0, 237 / 255.0, 235 / 255.0, 1.0};
}

void msg_inspector_title(jpatcher *x, symbol **title)
{
    if (!title) return;
    char text[512];
    // The format goes through str_tr, so a translation must keep its single %s. A title longer
    // than the 512-byte buffer is cut.
    snprintf_zero(text, sizeof text, str_tr("%s inspector"), x->name ? x->name->name : "");
    *title = gensym(text);
}

void msg_inspector_customize(jpatcher *, object *inspector)
{
    if (inspector && !object_isnogood(inspector)) object_attr_setlong(inspector, S("name_width"), 260);
}

void msg_inspector_fontattr(jpatcher *, symbol **name, symbol **size, symbol **face)
{
    if (name) *name = S("default_fontname");
    if (size) *size = S("default_fontsize");
    if (face) *face = S("default_fontface");
}

void msg_inspector_toolbarid(jpatcher *, symbol **id)
{
    if (id) *id = S("patcherinspector");
}

// ---- errors ----

void msg_error(jpatcher *x, symbol *, long ac, atom *av)
{
    // The text is passed as an argument to "%s" so that percent signs in the message are not read
    // as format codes.
    object_error_obtrusive(reinterpret_cast<object *>(x), "%s", atoms_text(ac, av).c_str());
}

// The link goes with the error once the patcher keeps a list of them; the console
// shows the text.
void msg_errorwithlink(jpatcher *x, symbol *, long ac, atom *av)
{
    if (ac < 1 || !av) return;
    // The last atom is the link and is left out of the text: three atoms print the first two, and
    // a single atom prints an empty message.
    object_error_obtrusive(reinterpret_cast<object *>(x), "%s", atoms_text(ac - 1, av).c_str());
}

}  // namespace

// Takes the patcher off its chain through the normal setter, so the chain gets its "derefpatcher".
// This has to run while the patcher can still be handed to that call.
void jpatcher_free_links_state(jpatcher *x)
{
    msg_setdspchain(x, nullptr);
}

// Binds the handlers to their message names. The cast to method drops the compiler's check, so the
// argument types listed for a message must be kept in step with its handler's signature by hand.
void jpatcher_register_link_methods(ruvclass *c)
{
    auto M = [](auto f) { return reinterpret_cast<method>(f); };
    class_addmethod(c, M(msg_error), "error", atomtype_gimme, 0);
    class_addmethod(c, M(msg_errorwithlink), "errorwithlink", atomtype_gimme, 0);
    class_addmethod(c, M(msg_inspector_rect), "inspector_rect", atomtype_cant, 0);
    class_addmethod(c, M(msg_inspector_color), "inspector_color", atomtype_cant, 0);
    class_addmethod(c, M(msg_inspector_title), "inspector_title", atomtype_cant, 0);
    class_addmethod(c, M(msg_inspector_customize), "inspector_customize", atomtype_cant, 0);
    class_addmethod(c, M(msg_inspector_fontattr), "inspector_fontattr", atomtype_cant, 0);
    class_addmethod(c, M(msg_inspector_toolbarid), "inspector_toolbarid", atomtype_cant, 0);
    class_addmethod(c, M(msg_getparent), "getparent", atomtype_cant, 0);
    class_addmethod(c, M(msg_getvnewobj), "getvnewobj", atomtype_cant, 0);
    class_addmethod(c, M(msg_getvnewobjparent), "getvnewobjparent", atomtype_cant, 0);
    class_addmethod(c, M(msg_getcompiledflag), "getcompiledflag", atomtype_cant, 0);
    class_addmethod(c, M(msg_setcompiledflag), "setcompiledflag", atomtype_cant, 0);
    class_addmethod(c, M(msg_getdspchain), "getdspchain", atomtype_cant, 0);
    class_addmethod(c, M(msg_setdspchain), "setdspchain", atomtype_cant, 0);
    class_addmethod(c, M(msg_signal_getcpuusage), "signal_getcpuusage", atomtype_cant, 0);
    class_addmethod(c, M(msg_getfreed), "getfreed", atomtype_cant, 0);
    class_addmethod(c, M(msg_getlocked), "getlocked", atomtype_cant, 0);
    class_addmethod(c, M(msg_getassoc), "getassoc", atomtype_cant, 0);
    class_addmethod(c, M(msg_setassoc), "setassoc", atomtype_cant, 0);
    class_addmethod(c, M(msg_subpatcher), "subpatcher", atomtype_cant, 0);
    class_addmethod(c, M(msg_dumpboxes), "dumpboxes", 0);
    class_addmethod(c, M(msg_gethub), "gethub", atomtype_cant, 0);
    class_addmethod(c, M(jpatcher_getneighbors), "getneighbors", atomtype_cant, 0);
    class_addmethod(c, M(msg_getoverriddenprototype), "getoverriddenprototype", atomtype_cant, 0);
    // This message goes straight to the file watch cleanup, with no handler of its own here.
    class_addmethod(c, M(jpatcher_filewatch_free), "releaseresources", atomtype_cant, 0);
    class_addmethod(c, M(msg_getdontshowsubpatcher), "getdontshowsubpatcher", atomtype_cant, 0);
    class_addmethod(c, M(msg_setdontshowsubpatcher), "setdontshowsubpatcher", atomtype_cant, 0);
    class_addmethod(c, M(msg_startprogress), "startprogress", atomtype_cant, 0);
    class_addmethod(c, M(msg_stopprogress), "stopprogress", atomtype_cant, 0);
    class_addmethod(c, M(msg_pastefrompatcher), "pastefrompatcher", atomtype_cant, 0);
    class_addmethod(c, M(msg_backtodefault), "backtodefault", atomtype_defsym, 0);
    class_addmethod(c, M(msg_defineattributes), "defineattributes", atomtype_cant, 0);
    class_addmethod(c, M(msg_saveattributes), "saveattributes", atomtype_cant, 0);
    class_addmethod(c, M(msg_setundoredopos), "setundoredopos", atomtype_float, 0);
    class_addmethod(c, M(msg_setclassnamespace), "setclassnamespace", atomtype_sym, 0);
    class_addmethod(c, M(msg_setrock), "setrock", atomtype_cant, 0);
    class_addtransform(c, M(transform_tobpatcher), "transform_tobpatcher", nullptr, "Patcher to Bpatcher",
                       nullptr);
}
