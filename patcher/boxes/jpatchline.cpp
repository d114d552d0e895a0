// The patch cord: its record (source box and outlet, destination box and inlet, the
// kernel connection while plugged in, bends, colour and flags), making it from a cord
// dictionary or from two boxes, freeing it, its attributes and its saved form in a
// patcher document.
#include <vector>

#include "kernel/objects/object_internal.h"
#include "patcher/boxes/box_id.h"
#include "patcher/boxes/jbox_internal.h"
#include "patcher/boxes/jpatchline_animation.h"
#include "patcher/boxes/jpatchline_internal.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/color.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/eventcontext.h"
#include "ruv/inlet.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/post.h"
#include "ruv/prefs.h"
#include "ruv/string.h"
#include "ruv/typedcall.h"

// Makes, connects, alters, saves and frees patch cords. jpatchline_new reads the two ends from a
// dictionary or from arguments, and both it and a later completion end in plugin_ports, which adds
// the kernel connection and sets o, i and connected together; unplug undoes that but keeps the
// boxes and port numbers. Own colour, paint settings and unknown saved keys sit in a cache block
// made on first need, so code here tests for the block or reads through jpatchline_cachevalues.
// The public functions take plain objects and pass them through as_line first, which accepts
// nothing until jpatchline_initclass has set this pointer.
ruvclass *s_jpatchline_class = nullptr;

namespace {

object *inner(object *box)
{
    return jbox_getobject(reinterpret_cast<jbox *>(box));
}

// The box a reference names: a box id (through the paste's id changes), else a
// scripting name, or the box object itself.
object *resolve_box(jpatcher *p, const atom *a)
{
    // A document's cord names its box by an id still held as text: an id "obj-N" is
    // found without making its symbol while no paste renames ids.
    if (atomisstring(a)) {
        const char *text = string_getptr(static_cast<string *>(a->value.v_obj));
        if (!text) return nullptr;
        const BoxIdKey key = boxid_key_of_text(text);
        // The quick look-up by number is only right while no id is being renamed. A miss is not
        // final: the code goes on to the symbol form, which also tries scripting names.
        if (boxid_is_number(key) && (!p->namechanges || p->namechanges->empty())) {
            // The patcher is the cord's, checked once by its maker.
            if (object *b = p->boxes ? jpatcher_findboxid(p, key) : nullptr) return b;
        }
        // The key of any other id is its symbol already.
        atom named;
        atom_setsym(&named, boxid_symbol(key));
        // The atom now holds a symbol, so this second call takes the branch below and the
        // recursion ends after one level.
        return resolve_box(p, &named);
    }
    if (a->type == atomtype_sym) {
        // Only the id look-up uses the renamed symbol. If a paste changed "obj-3" to "obj-12", the
        // box is sought as "obj-12", but the scripting name is still sought under the text the
        // reference held.
        symbol *id = jpatcher_getnamechange(p, a->value.v_sym);
        if (object *b = jpatcher_getboxfromid(p, id)) return b;
        return jpatcher_getboxfromvarname(p, a->value.v_sym);
    }
    // A box given as an object is taken only if it is still a live box; anything else resolves to
    // null, which callers treat as a missing end.
    if (a->type == atomtype_obj && jbox_valid(a->value.v_obj)) return static_cast<object *>(a->value.v_obj);
    return nullptr;
}

// The box id a saved cord end names, for messages.
const char *reference_name(dictionary *d, symbol *key)
{
    // A missing key, an empty value or a first atom that is not a symbol all give "(none)", so
    // callers can print the result without testing it.
    long ac = 0;
    atom *av = nullptr;
    if (dictionary_getatoms(d, key, &ac, &av) != RUV_ERR_NONE || ac < 1 || !av) return "(none)";
    return av->type == atomtype_sym && av->value.v_sym ? av->value.v_sym->name : "(none)";
}

// A saved cord end's atoms as the dictionary holds them, its box id left as text.
// True when the dictionary holds the key.
bool saved_reference(dictionary *d, symbol *key, long *ac, atom **av)
{
    // One look-up answers the form a document holds, an array of atoms.
    object *array = nullptr;
    if (dictionary_getatomarray(d, key, &array) == RUV_ERR_NONE && array)
        return atomarray_getatoms(reinterpret_cast<atomarray *>(array), ac, av) == RUV_ERR_NONE;
    // A value stored in another form than an atom array goes through the general look-up, so the
    // caller gets a count and a pointer either way.
    return dictionary_getatoms(d, key, ac, av) == RUV_ERR_NONE;
}

// Takes a box reference followed by a port number counted from 0 and ignores further atoms. Both
// results are cleared first, so a false return leaves null and 0. True only means that two atoms
// were there: the box can still be null when its reference names nothing, and callers must test
// it.
bool read_reference(jpatcher *p, long ac, const atom *av, object **box, long *index)
{
    *box = nullptr;
    *index = 0;
    if (ac < 2 || !av) return false;
    *box = resolve_box(p, av);
    *index = static_cast<long>(atom_getlong(av + 1));
    return true;
}

// Cords made whole during a user-interface event wobble for "wiggletime".
long ui_wiggletime()
{
    // Outside a user-interface event the answer is 0, which callers take as no animation, so cords
    // made while a document loads or by a script appear at rest.
    const eventcontext *ctx = eventcontext_get();
    if (!ctx || ctx->type != EVENTCONTEXT_CLASS_UI) return 0;
    return preferences_getlong(gensym("wiggletime"));
}

// Plugs the cord into the ports its boxes answered (o and in, null where they have
// none).
bool plugin_ports(jpatchline *x, outlet *o, void *in)
{
    auto *b1 = reinterpret_cast<jbox *>(x->box1);
    auto *b2 = reinterpret_cast<jbox *>(x->box2);
    // A cord that lacks an end is refused before anything is changed, so it can be completed and
    // plugged later.
    if (!b1 || !b2) return false;
    // A placeholder grows the ports its cords need.
    if (!o && jbox_get_bogus(b1)) o = jbogus_makeoutlet(b1, x->outletnum);
    if (!in && jbox_get_bogus(b2)) in = jbogus_makeinlet(b2, x->inletnum);
    if (!o || !in) return false;
    // A disabled cord skips the kernel connection but still records its ports below and counts as
    // connected. set_disabled relies on that: it adds the connection later from the stored o and
    // i.
    if (!x->disabled && outlet_add(o, in) != 0) {
        object *src = inner(x->box1);
        object *dst = inner(x->box2);
        // Port numbers are stored from 0 and shown from 1, so outletnum 0 is reported as outlet 1.
        object_error(src, "error connecting outlet %ld to %s inlet %ld", static_cast<long>(x->outletnum) + 1,
                     dst ? object_classname(dst)->name : "?", static_cast<long>(x->inletnum) + 1);
        return false;
    }
    // The three fields change together, and only after the outlet has accepted the inlet, so a
    // failed plug leaves the cord unconnected. They must be set before the calls below, since the
    // paint method, for one, is chosen from the outlet.
    x->o = o;
    x->i = in;
    x->connected = 1;
    jpatchline_probe_connected(x);
    jpatchline_monitor_connected(x);
    jpatchline_initpaintmethod(x);
    // Receivers of one outlet fire by their position, right to left: a single one
    // has nothing to be sorted against.
    if (o->connections && o->connections->next) jbox_sort_outlet(b1, o);
    jpatchline_straightenends(x);
    jpatchline_changed(x);
    // The 1 tells that the cord has gone in; unplug sends the same update with 0.
    jpatchline_patchlineupdate(reinterpret_cast<object *>(x), 1);
    return true;
}

// Ports are taken through the boxes.
bool plugin(jpatchline *x)
{
    auto *b1 = reinterpret_cast<jbox *>(x->box1);
    auto *b2 = reinterpret_cast<jbox *>(x->box2);
    if (!b1 || !b2) return false;
    // The ports are looked up afresh from the stored numbers, which serves cords whose o and i are
    // empty. jpatchline_new has already looked them up for its duplicate test and calls
    // plugin_ports directly. A port the box does not have arrives as null and is dealt with there.
    return plugin_ports(x, jbox_getoutlet(b1, x->outletnum), jbox_getinlet(b2, x->inletnum));
}

// Takes the cord out of the kernel but leaves box1, box2 and the port numbers alone, so plugin can
// put it back. On a cord that is not connected only the monitor release and the change notice run.
void unplug(jpatchline *x)
{
    // The monitor goes with the connection; its number and flags stay for the next plug-in.
    jpatchline_monitor_release(x);
    if (x->connected) {
        // The update goes out while o and i are still set, since they are cleared just below.
        if (x->o && x->i) jpatchline_patchlineupdate(reinterpret_cast<object *>(x), 0);
        // A disabled cord has no connection in the outlet to remove: set_disabled took it out, or
        // plugin_ports never added it.
        if (x->o && x->i && !x->disabled) outlet_rm(x->o, x->i);
        x->o = nullptr;
        x->i = nullptr;
        x->connected = 0;
    }
    jpatchline_changed(x);
}

jrgba patcher_default_color(jpatchline *x)
{
    return jpatchline_patchercolor(x);
}

// The cache block is read here without a null test, so owncolor may be set only once the block
// exists. jpatchline_setcolor and line_setdefaultattr both make the block before they set the
// flag.
void get_color(jpatchline *x, jrgba *c)
{
    if (x->owncolor)
        *c = jrgba{jpatchline_cacheof(x)->color[0], jpatchline_cacheof(x)->color[1],
                   jpatchline_cacheof(x)->color[2], jpatchline_cacheof(x)->color[3]};
    else
        *c = patcher_default_color(x);
}

// Stays silent until the cord is in the patcher's list. That is why jpatchline_new can read a
// saved colour through the ordinary setter without sending notices about a cord the patcher has
// not been told of yet.
void notify(jpatchline *x, symbol *what)
{
    if (x->listed && jpatcher_valid(x->patcher))
        jpatcher_linenotify(x->patcher, reinterpret_cast<object *>(x), what);
}

ruv_err set_patchlinecolor(jpatchline *x, void *, long ac, atom *av)
{
    if (ac < 3 || !av) return kGenericErr;
    const jrgba c{atom_getfloat(av), atom_getfloat(av + 1), atom_getfloat(av + 2),
                  ac > 3 ? atom_getfloat(av + 3) : 1};
    jpatchline_setcolor(reinterpret_cast<object *>(x), &c);
    return RUV_ERR_NONE;
}

// Answers the four values of the colour in force, so a cord without its own colour reports the
// patcher's.
ruv_err get_patchlinecolor(jpatchline *x, void *, long *ac, atom **av)
{
    char alloc = 0;
    if (ruv_err e = atom_alloc_array(4, ac, av, &alloc)) return e;
    jrgba c{};
    get_color(x, &c);
    jrgba_to_atoms(&c, *av);
    *ac = 4;
    return RUV_ERR_NONE;
}

ruv_err get_paintcolor(jpatchline *x, void *, long *ac, atom **av)
{
    char alloc = 0;
    if (ruv_err e = atom_alloc_array(4, ac, av, &alloc)) return e;
    jrgba c{};
    jpatchline_paintcolor(x, &c);
    jrgba_to_atoms(&c, *av);
    *ac = 4;
    return RUV_ERR_NONE;
}

// A call without a value means enabled. An unchanged state returns at once, so the connection is
// not added or removed twice. Disabling leaves o, i and connected in place; only the kernel
// connection goes.
ruv_err set_disabled(jpatchline *x, void *, long ac, atom *av)
{
    const bool on = ac > 0 && av && atom_getlong(av) != 0;
    if (on == (x->disabled != 0)) return RUV_ERR_NONE;
    if (on) {
        x->disabled = 1;
        if (x->o && x->i) outlet_rm(x->o, x->i);
    } else {
        // The flag must be cleared before plugin runs, because plugin_ports adds no connection
        // while it is set.
        x->disabled = 0;
        if (x->o && x->i) {
            outlet_add(x->o, x->i);
            // The new connection carries the watchpoint's flags again.
            jpatchline_monitor_reapply(x);
        } else
            plugin(x);
    }
    // The outlet is found from the box and number rather than from x->o, which is null for a cord
    // that is not plugged. It is notified after enabling and disabling alike.
    if (x->box1)
        if (outlet *o = jbox_getoutlet(reinterpret_cast<jbox *>(x->box1), static_cast<long>(x->outletnum)))
            outlet_notify(o);
    return RUV_ERR_NONE;
}

// Checks and copies the whole list before any of it reaches the cord, so one symbol among the
// numbers leaves the old bends untouched. With 5 values n is 5 - 1 = 4, and two x, y pairs are
// passed on.
ruv_err set_midpoints(jpatchline *x, void *, long ac, atom *av)
{
    if (ac < 0 || ac > kMaxMidpointValues || (ac && !av)) return kGenericErr;
    // An odd value at the end has no partner: the pairs before it are the bends.
    const long n = ac - ac % 2;
    std::vector<double> v(static_cast<size_t>(n));
    for (long k = 0; k < n; ++k) {
        if (av[k].type != atomtype_long && av[k].type != atomtype_float) return kGenericErr;
        v[static_cast<size_t>(k)] = atom_getfloat(av + k);
    }
    return jpatchline_setmidpoints_values(x, n, v.data());
}

ruv_err get_midpoints(jpatchline *x, void *, long *ac, atom **av)
{
    // The bends are stored flat as x, y, x, y, so a cord with 3 bends answers 6 values. A cord
    // without bends succeeds with a count of 0 and leaves the caller's atom pointer alone.
    const long n = jpatchline_pointsof(x) ? static_cast<long>(2 * jpatchline_pointsof(x)->count) : 0;
    if (n == 0) {
        *ac = 0;
        return RUV_ERR_NONE;
    }
    char alloc = 0;
    if (ruv_err e = atom_alloc_array(n, ac, av, &alloc)) return e;
    for (long k = 0; k < n; ++k) atom_setfloat(*av + k, jpatchline_pointsof(x)->xy[k]);
    *ac = n;
    return RUV_ERR_NONE;
}

// Joins start point, bends and end point into one list, leaving out an end that has no box or
// whose position cannot be found. A reader therefore cannot assume that the first pair is the
// outlet.
ruv_err get_allpoints(jpatchline *x, void *, long *ac, atom **av)
{
    std::vector<double> v;
    double px = 0, py = 0;
    if (x->box1 && jpatchline_startpoint(x, &px, &py)) v.insert(v.end(), {px, py});
    const long n = jpatchline_pointsof(x) ? static_cast<long>(2 * jpatchline_pointsof(x)->count) : 0;
    // Without bends both pointers are null, which is an empty range, so nothing is inserted.
    v.insert(v.end(), jpatchline_pointsof(x) ? jpatchline_pointsof(x)->xy : nullptr,
             jpatchline_pointsof(x) ? jpatchline_pointsof(x)->xy + n : nullptr);
    if (x->box2 && jpatchline_endpoint(x, &px, &py)) v.insert(v.end(), {px, py});
    // The list is cut from its end. A cord whose bends fill the whole limit gathers 4 values more
    // than that with its two ends, and so loses the end point and its last bend.
    if (v.size() > static_cast<size_t>(kMaxMidpointValues)) v.resize(static_cast<size_t>(kMaxMidpointValues));
    if (v.empty()) {
        *ac = 0;
        return RUV_ERR_NONE;
    }
    char alloc = 0;
    if (ruv_err e = atom_alloc_array(static_cast<long>(v.size()), ac, av, &alloc)) return e;
    for (size_t k = 0; k < v.size(); ++k) atom_setfloat(*av + k, v[k]);
    *ac = static_cast<long>(v.size());
    return RUV_ERR_NONE;
}

// Shared by the two end point getters. It answers two values even when the position cannot be
// found, giving 0 0 instead of an error.
ruv_err get_point(jpatchline *x, bool start, long *ac, atom **av)
{
    char alloc = 0;
    if (ruv_err e = atom_alloc_array(2, ac, av, &alloc)) return e;
    double px = 0, py = 0;
    const bool ok = start ? jpatchline_startpoint(x, &px, &py) : jpatchline_endpoint(x, &px, &py);
    atom_setfloat(*av, ok ? px : 0);
    atom_setfloat(*av + 1, ok ? py : 0);
    *ac = 2;
    return RUV_ERR_NONE;
}

ruv_err get_startpoint(jpatchline *x, void *, long *ac, atom **av)
{
    return get_point(x, true, ac, av);
}

ruv_err get_endpoint(jpatchline *x, void *, long *ac, atom **av)
{
    return get_point(x, false, ac, av);
}

ruv_err get_defpaintmethod(jpatchline *x, void *, long *ac, atom **av)
{
    char alloc = 0;
    if (ruv_err e = atom_alloc(ac, av, &alloc)) return e;
    atom_setsym(*av, jpatchline_cachevalues(x).defpaintmethod);
    return RUV_ERR_NONE;
}

ruv_err get_straightthresh(jpatchline *x, void *, long *ac, atom **av)
{
    char alloc = 0;
    if (ruv_err e = atom_alloc(ac, av, &alloc)) return e;
    atom_setfloat(*av, jpatchline_cachevalues(x).straightthresh);
    return RUV_ERR_NONE;
}

ruv_err set_straightthresh(jpatchline *x, void *, long ac, atom *av)
{
    if (ac < 1 || !av) return RUV_ERR_GENERIC;
    const double t = atom_getfloat(av);
    // Setting the value already in force returns before the cache block is made, so a cord that
    // keeps the default does not take memory for it.
    if (t == jpatchline_cachevalues(x).straightthresh) return RUV_ERR_NONE;
    jpatchline_cache *k = jpatchline_cacheblock(x);
    if (!k) return RUV_ERR_OUT_OF_MEMORY;
    k->straightthresh = t;
    return RUV_ERR_NONE;
}

ruv_err set_defpaintmethod(jpatchline *x, void *, long ac, atom *av)
{
    symbol *name = ac > 0 && av && av->type == atomtype_sym ? av->value.v_sym : nullptr;
    // Anything but a symbol clears the name. Clearing needs no cache block when none exists, so
    // one is made only to hold a real name. The paint method is chosen again in both cases.
    if (name || jpatchline_cacheof(x)) {
        jpatchline_cache *k = jpatchline_cacheblock(x);
        if (!k) return RUV_ERR_OUT_OF_MEMORY;
        k->defpaintmethod = name;
    }
    jpatchline_initpaintmethod(x);
    return RUV_ERR_NONE;
}

ruv_err set_editactive(jpatchline *x, void *, long ac, atom *av)
{
    const char v = ac > 0 && av && atom_getlong(av) ? 1 : 0;
    if (v == x->editactive) return RUV_ERR_NONE;
    x->editactive = v;
    // The change is announced as "color", the same notice a new cord colour sends.
    notify(x, gensym("color"));
    return RUV_ERR_NONE;
}

ruv_err get_colorattrname(jpatchline *, void *, long *ac, atom **av)
{
    char alloc = 0;
    if (ruv_err e = atom_alloc(ac, av, &alloc)) return e;
    atom_setsym(*av, gensym("patchlinecolor"));
    return RUV_ERR_NONE;
}

// Answers 1 while the cord follows the patcher's colour. The attribute name passed in is ignored.
long line_defaultattr(jpatchline *x, symbol *)
{
    return x->owncolor ? 0 : 1;
}

void line_setdefaultattr(jpatchline *x, symbol *, long isdefault, long redraw)
{
    // A cord that takes its colour as its own keeps the one it shows now.
    if (!isdefault && !x->owncolor) {
        // Without the block the cord must stay on the default, because get_color reads the block
        // whenever owncolor is set. Going back to the default needs no block: the stored numbers
        // stay but are no longer read.
        jpatchline_cache *k = jpatchline_cacheblock(x);
        if (!k) return;
        const jrgba c = patcher_default_color(x);
        k->color[0] = c.red;
        k->color[1] = c.green;
        k->color[2] = c.blue;
        k->color[3] = c.alpha;
    }
    x->owncolor = isdefault ? 0 : 1;
    if (redraw) jpatchline_changed(x);
}

void line_pulsate(jpatchline *x, long on)
{
    // Switching off a cord that has no cache block has nothing to clear, so no block is made, but
    // the notice is still sent.
    if (on || jpatchline_cacheof(x)) {
        jpatchline_cache *k = jpatchline_cacheblock(x);
        if (!k) return;
        k->pulsating = on ? 1 : 0;
    }
    notify(x, gensym("pulsate"));
}

// The saved colour, bends and disabled flag of a cord read from its document.
void read_saved_look(jpatchline *x, dictionary *d)
{
    long ac = 0;
    atom *av = nullptr;
    if (dictionary_getatoms(d, gensym("color"), &ac, &av) == RUV_ERR_NONE)
        set_patchlinecolor(x, nullptr, ac, av);
    if (dictionary_getatoms(d, gensym("midpoints"), &ac, &av) == RUV_ERR_NONE &&
        set_midpoints(x, nullptr, ac, av) != RUV_ERR_NONE)
        object_error(reinterpret_cast<object *>(x->patcher),
                     "patchcord midpoints: %ld values that are not up to 1024 numbers: ignored", ac);
    atom_long disabled = 0;
    // A cord with both boxes is already plugged by now, so disabling it here takes its connection
    // out again and keeps its ports for a later enable.
    if (dictionary_getlong(d, gensym("disabled"), &disabled) == RUV_ERR_NONE && disabled) {
        atom a;
        atom_setlong(&a, 1);
        set_disabled(x, nullptr, 1, &a);
    }
}

// The first argument is the patcher; after it comes either a saved cord's dictionary or a box and
// outlet, optionally followed by a box and inlet. The steps run in a fixed order: resolve the
// ends, refuse bad or duplicate ones, plug in, read the saved look, then link into the patcher. A
// null return means no cord was kept.
jpatchline *jpatchline_new(symbol *, long argc, atom *argv)
{
    if (argc < 1 || !argv) return nullptr;
    if (argv[0].type != atomtype_obj || !jpatcher_valid(argv[0].value.v_obj)) {
        error("jpatchline_new: missing patcher");
        return nullptr;
    }
    auto *p = static_cast<jpatcher *>(argv[0].value.v_obj);
    object *b1 = nullptr, *b2 = nullptr;
    long out = 0, in = 0;
    dictionary *d = nullptr;
    // How many of the saved cord's keys are its two ends: a cord saved with nothing
    // else (nearly every one) needs no look-up of the rest.
    atom_long ends = 0;
    if (argc >= 2 && argv[1].type == atomtype_obj && argv[1].value.v_obj &&
        object_classname(argv[1].value.v_obj) == jp_syms().dictionary) {
        d = static_cast<dictionary *>(argv[1].value.v_obj);
        long ac = 0;
        atom *av = nullptr;
        if (saved_reference(d, jp_syms().source, &ac, &av)) {
            ++ends;
            read_reference(p, ac, av, &b1, &out);
        }
        if (saved_reference(d, jp_syms().destination, &ac, &av)) {
            ++ends;
            read_reference(p, ac, av, &b2, &in);
        }
    } else {
        // With patcher, box, 0, box, 1 argc is 5: the first end is read from argv[1] and argv[2],
        // the second from argv[3] and argv[4]. With argc 3 only the first end is read and the cord
        // waits for its destination.
        read_reference(p, argc - 1, argv + 1, &b1, &out);
        if (argc > 3) read_reference(p, argc - 3, argv + 3, &b2, &in);
    }
    // A cord made from arguments may have one end and be completed later, but not none. A saved
    // cord without either box goes on to the test below, which reports it.
    if (!b1 && !b2 && !d) return nullptr;
    // A saved cord joins two boxes: one that lost a box, or names none it can be read
    // as, is dropped, never kept as a dangling cord that would be saved again without
    // its end.
    if (d && (!b1 || !b2)) {
        object_error(reinterpret_cast<object *>(p),
                     "patchcord from %s to %s: no such box: deleting patchcord",
                     reference_name(d, jp_syms().source), reference_name(d, jp_syms().destination));
        return nullptr;
    }
    // A port before the first is as far out of range as one past the last (and no
    // box has a port beyond the highest number a cord holds).
    if (b1 && (out < 0 || out > kMaxPortNumber)) {
        // Only a saved cord is reported; one made from arguments is refused without a message.
        if (d) object_error(b1, "patchcord outlet out of range: deleting patchcord");
        return nullptr;
    }
    if (b2 && (in < 0 || in > kMaxPortNumber)) {
        if (d) object_error(b2, "patchcord inlet out of range: deleting patchcord");
        return nullptr;
    }
    // The same outlet to the same inlet twice is one cord (asked of the outlet, which
    // knows its few receivers, rather than of the patcher's every cord).
    outlet *o = nullptr;
    void *i = nullptr;
    if (b1 && b2) {
        o = jbox_getoutlet(reinterpret_cast<jbox *>(b1), out);
        i = jbox_getinlet(reinterpret_cast<jbox *>(b2), in);
        // If either port is missing the walk starts at null and ends at once: a port that does not
        // exist yet cannot already hold this connection.
        for (dll *c = o && i ? o->connections : nullptr; c; c = c->next)
            if (c->receiver == i) return nullptr;
    }
    // An outlet or inlet the box answered is in range.
    if (b1 && !o && !jbox_get_bogus(reinterpret_cast<jbox *>(b1)) &&
        out >= jbox_numoutlets(reinterpret_cast<jbox *>(b1)))
        object_error(b1, "patchcord outlet out of range: deleting patchcord");

    auto *x = static_cast<jpatchline *>(object_alloc(s_jpatchline_class));
    if (!x) return nullptr;
    x->patcher = p;
    x->box1 = b1;
    x->outletnum = static_cast<int32_t>(out);
    x->box2 = b2;
    x->inletnum = static_cast<int32_t>(in);
    // The cord's own colour is read only once it has one (owncolor): until then it
    // shows the patcher's, asked when painted, so a document's cords need not each
    // resolve that style attribute while they are made.
    if (b1 && b2) {
        if (!i && !jbox_get_bogus(reinterpret_cast<jbox *>(b2)) &&
            in >= jbox_numinlets(reinterpret_cast<jbox *>(b2))) {
            object_error(b2, "patchcord inlet out of range: deleting patchcord");
            // Clearing the patcher makes jpatchline_free skip its notice and the unlinking, which
            // would concern a cord the patcher never listed. The failed plug below needs the same.
            x->patcher = nullptr;
            object_free(x);
            return nullptr;
        }
        if (!plugin_ports(x, o, i)) {
            x->patcher = nullptr;
            object_free(x);
            return nullptr;
        }
    }
    // A dictionary with only its two ends has 2 entries, and 2 > 2 is false, so this is skipped. A
    // third key such as "hidden" makes it 3 > 2 and the rest is read.
    if (d && dictionary_getentrycount(d) > ends) {
        atom_long hidden = 0;
        if (dictionary_getlong(d, jp_syms().hidden, &hidden) == RUV_ERR_NONE) x->hidden = hidden ? 1 : 0;
        read_saved_look(x, d);
        // These are the keys the cord itself understands or writes afresh; "order" is among them
        // because saving asks the outlet for it again. With source, destination, color and one
        // foreign key there are 4 entries and 3 known ones, so the dictionary is cloned and the
        // clone stripped down to the foreign key, which the next save writes back.
        static symbol *const own[] = {jp_syms().source,  jp_syms().destination, jp_syms().hidden,
                                      gensym("order"),   gensym("color"),       gensym("midpoints"),
                                      gensym("disabled")};
        atom_long known = 0;
        for (symbol *key : own) known += dictionary_hasentry(d, key) ? 1 : 0;
        jpatchline_cache *k = dictionary_getentrycount(d) > known ? jpatchline_cacheblock(x) : nullptr;
        if (k && (k->kept = dictionary_clone(d)))
            for (symbol *key : own) dictionary_deleteentry(k->kept, key);
    }
    // A plugged cord chose its paint method from its outlet already.
    if (!x->connected) jpatchline_initpaintmethod(x);
    // Linking comes after the last exit that drops the cord, so the patcher is never handed one
    // that is about to be freed. Setting listed next lets notify speak from here on.
    jpatcher_linkline(p, reinterpret_cast<object *>(x));
    x->listed = 1;
    jpatcher_linenotify(p, reinterpret_cast<object *>(x), jp_syms().newobject);
    // A saved watchpoint is the cord's own once made; otherwise its keys stay as they were.
    if (d && jpatchline_cacheof(x) && jpatchline_cacheof(x)->kept && jpatchline_monitor_readsaved(x, d)) {
        // If these keys stayed in the kept copy, a watchpoint removed later would return with the
        // next save, because jpatchline_appendtodictionary copies them from there when the monitor
        // has nothing to write.
        dictionary_deleteentry(jpatchline_cacheof(x)->kept, gensym("watchpoint_id"));
        dictionary_deleteentry(jpatchline_cacheof(x)->kept, gensym("watchpoint_flags"));
    }
    if (b1 && b2)
        if (const long ms = ui_wiggletime(); ms > 0) jpatchline_animateconnection(x, ms, 0, 0, 0);
    return x;
}

// The order matters: animations, probe and monitor are released first, then the kernel connection
// is removed, then the patcher is told. The bends and the cache block go last, after the calls
// that still work with the cord.
void jpatchline_free(jpatchline *x)
{
    jpatchline_cancelanimations(reinterpret_cast<object *>(x));
    jpatchline_probe_release(x);
    jpatchline_monitor_release(x);
    if (x->connected) unplug(x);
    if (jpatchline_cacheof(x) && jpatchline_cacheof(x)->kept) object_free(jpatchline_cacheof(x)->kept);
    if (jpatchline_cacheof(x)) jpatchline_cacheof(x)->kept = nullptr;
    if (x->patcher && jpatcher_valid(x->patcher)) {
        // The notice is sent while the cord is still in the patcher's list. The validity test
        // before it covers a patcher that has gone already and a cord whose patcher was cleared
        // when its making failed.
        jpatcher_linenotify(x->patcher, reinterpret_cast<object *>(x), jp_syms().free);
        jpatcher_unlinkline(x->patcher, reinterpret_cast<object *>(x));
        x->listed = 0;
    }
    jpatchline_points_free(x);
    jpatchline_freecacheblock(x);
}

// Writes each end as a box id and a port number counted from 0, so outlet 1 of "obj-4" is saved as
// "obj-4" 1. Optional keys are left out when they hold their default, which keeps a plain cord at
// two entries and lets jpatchline_new take its short path.
void jpatchline_appendtodictionary(jpatchline *x, dictionary *d)
{
    if (!d) return;
    const JpSyms &s = jp_syms();
    atom ref[2];
    // An end without a box gets the empty symbol, so the value keeps its two atoms.
    atom_setsym(ref, x->box1 ? jbox_idsymbol(reinterpret_cast<jbox *>(x->box1)) : s.empty);
    atom_setlong(ref + 1, x->outletnum);
    dictionary_appendatoms(d, s.source, 2, ref);
    atom_setsym(ref, x->box2 ? jbox_idsymbol(reinterpret_cast<jbox *>(x->box2)) : s.empty);
    atom_setlong(ref + 1, x->inletnum);
    dictionary_appendatoms(d, s.destination, 2, ref);
    if (x->hidden) dictionary_appendlong(d, s.hidden, 1);
    // A patcher with imprint set has the colour written even for cords that merely follow its
    // default, so the shown colour is fixed in the saved form.
    if (x->owncolor || (x->patcher && jpatcher_get_imprint(reinterpret_cast<object *>(x->patcher)))) {
        jrgba c{};
        get_color(x, &c);
        atom v[4];
        jrgba_to_atoms(&c, v);
        dictionary_appendatoms(d, gensym("color"), 4, v);
    }
    if (jpatchline_pointsof(x) && jpatchline_pointsof(x)->count > 0) {
        const long n = static_cast<long>(2 * jpatchline_pointsof(x)->count);
        std::vector<atom> v(static_cast<size_t>(n));
        for (long k = 0; k < n; ++k) atom_setfloat(&v[static_cast<size_t>(k)], jpatchline_pointsof(x)->xy[k]);
        dictionary_appendatoms(d, gensym("midpoints"), n, v.data());
    }
    dictionary *kept = jpatchline_cachevalues(x).kept;
    // A live monitor writes its own state and the kept keys are passed over; only without one are
    // the keys read from the document carried through.
    if (jpatchline_monitor_saves(x)) {
        jpatchline_monitor_write(x, d);
    } else if (kept) {
        // A monitor's keys stay where the saved form has them, before "disabled".
        for (const char *key : {"watchpoint_id", "watchpoint_flags"}) {
            long ac = 0;
            atom *av = nullptr;
            if (dictionary_getatoms(kept, gensym(key), &ac, &av) == RUV_ERR_NONE)
                dictionary_appendatoms(d, gensym(key), ac, av);
        }
    }
    if (x->disabled) dictionary_appendlong(d, gensym("disabled"), 1);
    // A single receiver has no order to save. A negative answer from the outlet is left out as
    // well.
    if (x->o && x->i && outlet_hasmultipleconnections(x->o)) {
        const long order = outlet_getorder(x->o, x->i);
        if (order >= 0) dictionary_appendlong(d, gensym("order"), order);
    }
    // This must come last: only keys missing from d are added, so the cord's current values win
    // over kept ones of the same name.
    if (kept) dictionary_copyunique(d, kept);
}

// A call without a value clears the flag. The patcher is notified even when the value has not
// changed.
ruv_err set_hidden(jpatchline *x, void *, long ac, atom *av)
{
    x->hidden = ac > 0 && av && atom_getlong(av) ? 1 : 0;
    if (x->patcher) jpatcher_linenotify(x->patcher, reinterpret_cast<object *>(x), jp_syms().hidden);
    return RUV_ERR_NONE;
}

// Common end of the getters for flags and computed numbers. It makes room for one atom and, if
// that fails, passes the error on before anything is written.
ruv_err put_long(long *ac, atom **av, atom_long v)
{
    char alloc = 0;
    if (ruv_err e = atom_alloc(ac, av, &alloc)) return e;
    atom_setlong(*av, v);
    return RUV_ERR_NONE;
}

// Used by jpatchline_initclass as the setter of computed attributes such as "pending": it answers
// an error and leaves the record unchanged.
ruv_err refuse_set(jpatchline *, void *, long, atom *)
{
    return RUV_ERR_GENERIC;
}

ruv_err get_hidden(jpatchline *x, void *, long *ac, atom **av)
{
    return put_long(ac, av, x->hidden);
}

ruv_err get_disabled(jpatchline *x, void *, long *ac, atom **av)
{
    return put_long(ac, av, x->disabled);
}

ruv_err get_editactive(jpatchline *x, void *, long *ac, atom **av)
{
    return put_long(ac, av, x->editactive);
}

// The getter and setter of a flag the record keeps as a bit: any number but 0 sets it.
#define FLAG_ATTRIBUTE(f)                                       \
    ruv_err get_##f(jpatchline *x, void *, long *ac, atom **av) \
    {                                                           \
        return put_long(ac, av, x->f);                          \
    }                                                           \
    ruv_err set_##f(jpatchline *x, void *, long ac, atom *av)   \
    {                                                           \
        if (ac < 1 || !av) return RUV_ERR_GENERIC;              \
        x->f = atom_getlong(av) ? 1 : 0;                        \
        return RUV_ERR_NONE;                                    \
    }
// A call without a value is an error for these two, unlike set_hidden, which reads it as 0.
FLAG_ATTRIBUTE(straightstart)
FLAG_ATTRIBUTE(straightend)
#undef FLAG_ATTRIBUTE

ruv_err get_pending(jpatchline *x, void *, long *ac, atom **av)
{
    // Only the destination is asked about, so a cord that has its destination but lacks its source
    // answers 0.
    return put_long(ac, av, x->box2 ? 0 : 1);
}

ruv_err get_nummidpoints(jpatchline *x, void *, long *ac, atom **av)
{
    return put_long(ac, av, jpatchline_pointsof(x) ? jpatchline_pointsof(x)->count : 0);
}

ruv_err get_outletnum(jpatchline *x, void *, long *ac, atom **av)
{
    return put_long(ac, av, x->outletnum);
}

ruv_err get_inletnum(jpatchline *x, void *, long *ac, atom **av)
{
    return put_long(ac, av, x->inletnum);
}

// Where the last next line answered sits in its list, for the next step of a walk.
thread_local ObjectListHint t_nextline_hint;

// Answers the cord one place earlier in the patcher's list, which leads from newer cords to older
// ones. The cord at index 0, or one the list does not hold, answers null, and that ends a walk.
ruv_err get_nextline(jpatchline *x, void *, long *ac, atom **av)
{
    char alloc = 0;
    if (ruv_err e = atom_alloc(ac, av, &alloc)) return e;
    object *next = nullptr;
    if (x->patcher && x->patcher->lines) {
        const ObjectList &l = *x->patcher->lines;
        const size_t i = objectlist_index(l, reinterpret_cast<object *>(x), t_nextline_hint);
        if (i > 0 && i < l.size()) {
            next = l[i - 1];
            // The place of the answered cord is remembered, since a walk asks that cord next. From
            // index 2 the answer is the cord at 1, and the hint then points to 1. The hint is kept
            // per thread, so walks on different threads do not disturb each other.
            t_nextline_hint = {&l, i - 1};
        }
    }
    atom_setobj(*av, next);
    return RUV_ERR_NONE;
}

// The direct form of "completeconnection", as the controller sends it.
long line_completeconnection(jpatchline *x, object *box, long index)
{
    return jpatchline_completeconnection(reinterpret_cast<object *>(x), box, index);
}

// The gate for objects coming from outside: anything that is not a live cord becomes null, and
// callers turn that into their own neutral answer.
jpatchline *as_line(object *l)
{
    return jpatchline_valid(l) ? reinterpret_cast<jpatchline *>(l) : nullptr;
}

}  // namespace

// False until the class has been made, so the accessors can be called before jpatchline_initclass
// and simply answer their defaults.
bool jpatchline_valid(const void *x)
{
    // object_class answers null for anything that is not a live object.
    return x && s_jpatchline_class && object_class(const_cast<void *>(x)) == s_jpatchline_class;
}

// The patcher parameter is not used: jpatchline_new takes the patcher from argv[0], so the caller
// must put it there.
object *jpatchline_make(jpatcher *, long argc, atom *argv)
{
    if (!s_jpatchline_class) return nullptr;
    // The class registered under that name is this one: a document's every cord is
    // made without looking it up.
    return static_cast<object *>(
        object_new_typed_of(s_jpatchline_class, jp_syms().jpatchline, argc, argv, 0));
}

// Does nothing while the patcher's lists are marked busy. Each cord is tested again for being live
// and still joined to the box before it is freed, since the frees earlier in the loop send
// notices.
void jpatchline_free_for_box(jpatcher *x, object *box)
{
    if (!x->lines || x->listsbusy) return;
    for (object *l : jpatcher_cords_at_box(x, box)) {
        jpatchline *line = as_line(l);
        if (line && (line->box1 == box || line->box2 == box)) object_free(l);
    }
}

namespace {

// Straightened ends follow their outlet and inlet as the box moves.
void update_line(jpatcher *, jpatchline *line)
{
    jpatchline_dostraighten(line, 0);
    jpatchline_changed(line);
}

}  // namespace

void jpatcher_update_lines_of_box(jpatcher *x, object *box)
{
    for (object *l : jpatcher_cords_at_box(x, box)) {
        jpatchline *line = as_line(l);
        if (line && (line->box1 == box || line->box2 == box)) update_line(x, line);
    }
}

// Updates a cord once even when both its boxes are marked. The mark is tested as bits: with mark 4
// a box holding 6 matches, since 6 & 4 is 4. A mark of 0 could match no box, so it returns at
// once.
void jpatchline_updateifboxmarked(jpatcher *x, uint64_t mark)
{
    if (!mark) return;
    for (object *l : newest_first(x->lines)) {
        jpatchline *line = as_line(l);
        if (!line) continue;
        const bool marked = (line->box1 && (jbox_marks(reinterpret_cast<jbox *>(line->box1)) & mark)) ||
                            (line->box2 && (jbox_marks(reinterpret_cast<jbox *>(line->box2)) & mark));
        if (marked) update_line(x, line);
    }
}

// Builds the class once; later calls return at the first test. The class pointer is set only after
// registration, so no cord can be made or recognised while its attributes and methods are
// incomplete.
void jpatchline_initclass(void)
{
    if (s_jpatchline_class) return;
    ruvclass *c =
        class_new("jpatchline", reinterpret_cast<method>(jpatchline_new),
                  reinterpret_cast<method>(jpatchline_free), sizeof(jpatchline), nullptr, atomtype_gimme, 0);
    if (!c) return;
    class_obexoffset_set(c, offsetof(jpatchline, obex));
    constexpr long ro = ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET;
    auto M = [](auto f) { return reinterpret_cast<method>(f); };
    // One without a field (off 0) and without a setter refuses to be set: the offset
    // attribute's own setter would write at the start of the record.
    auto A = [&](const char *name, const char *type, long flags, auto get, auto set, size_t off) {
        class_addattr(c, attr_offset_new(name, gensym(type), flags, get ? M(get) : nullptr,
                                         set   ? M(set)
                                         : off ? nullptr
                                               : M(refuse_set),
                                         static_cast<long>(off)));
    };
    // These attributes pass no field offset, so their getters and setters do all the work and
    // nothing is read straight from the record.
    auto array = [&](const char *name, long size, long flags, auto get, auto set) {
        class_addattr(c, attr_offset_array_new(name, gensym("float64"), size, flags, get ? M(get) : nullptr,
                                               set ? M(set) : nullptr, 0, 0));
    };
    using none = ruv_err (*)(jpatchline *, void *, long, atom *);
    using noget = ruv_err (*)(jpatchline *, void *, long *, atom **);
    // none{} and noget{} are null function pointers that carry a type. The helpers can test and
    // cast them like real functions, which a bare nullptr would not allow.
    array("startpoint", 2, ro, get_startpoint, none{});
    array("endpoint", 2, ro, get_endpoint, none{});
    A("nummidpoints", "long", ro, get_nummidpoints, none{}, 0);
    array("midpoints", kMaxMidpointValues, 0, get_midpoints, set_midpoints);
    array("allpoints", kMaxMidpointValues, ro, get_allpoints, none{});
    // With no getter and a real offset the value is read directly from the field, so the field
    // must stay a plain object pointer.
    A("box1", "object", ro, noget{}, none{}, offsetof(jpatchline, box1));
    A("outletnum", "long", ro, get_outletnum, none{}, 0);
    A("box2", "object", ro, noget{}, none{}, offsetof(jpatchline, box2));
    A("inletnum", "long", ro, get_inletnum, none{}, 0);
    A("pending", "char", ro, get_pending, none{}, 0);
    A("hidden", "char", 0, get_hidden, set_hidden, 0);
    array("patchlinecolor", 4, 0, get_patchlinecolor, set_patchlinecolor);
    class_attr_addattr_parse(c, "patchlinecolor", "style", gensym("symbol"), 0, "rgba");
    class_attr_addattr_parse(c, "patchlinecolor", "label", gensym("symbol"), 0, "Color");
    class_attr_addattr_parse(c, "patchlinecolor", "defaultattr", gensym("long"), 0, "1");
    A("straightthresh", "float64", 0, get_straightthresh, set_straightthresh, 0);
    A("straightstart", "char", 0, get_straightstart, set_straightstart, 0);
    A("straightend", "char", 0, get_straightend, set_straightend, 0);
    A("nextline", "object", ro, get_nextline, none{}, 0);
    A("inlet", "object", ro, noget{}, none{}, offsetof(jpatchline, i));
    A("outlet", "object", ro, noget{}, none{}, offsetof(jpatchline, o));
    A("colorattrname", "symbol", ro, get_colorattrname, none{}, 0);
    A("disabled", "char", 0, get_disabled, set_disabled, 0);
    A("defpaintmethod", "symbol", 0, get_defpaintmethod, set_defpaintmethod, 0);
    A("editactive", "char", 0, get_editactive, set_editactive, 0);
    class_addattr(
        c, attr_offset_array_new("paintcolor", gensym("atom"), 4, ro, M(get_paintcolor), nullptr, 0, 0));
    class_addmethod(c, M(jpatchline_appendtodictionary), "appendtodictionary", atomtype_cant, 0);
    class_addmethod(c, M(line_defaultattr), "defaultattr", atomtype_cant, 0);
    class_addmethod(c, M(line_setdefaultattr), "setdefaultattr", atomtype_cant, 0);
    class_addmethod(c, M(line_pulsate), "pulsate", atomtype_long, 0);
    jpatchline_geometry_addtoclass(c);
    jpatchline_paint_addtoclass(c);
    jpatchline_route_addtoclass(c);
    jpatchline_animate_addtoclass(c);
    jpatchline_probe_addtoclass(c);
    jpatchline_monitor_addtoclass(c);
    class_addmethod(c, M(line_completeconnection), "completeconnection", atomtype_cant, 0);
    class_register(jp_syms().nobox, c);
    s_jpatchline_class = c;
    jpatchline_definepreferences();
}

// ---- accessors ----

void jpatchline_setmark(object *l, bool on)
{
    if (jpatchline *line = as_line(l)) line->tempmark = on;
}

bool jpatchline_marked(object *l)
{
    jpatchline *line = as_line(l);
    return line && line->tempmark;
}

object *jpatchline_get_box1(object *l)
{
    jpatchline *x = as_line(l);
    return x ? x->box1 : nullptr;
}

object *jpatchline_get_box2(object *l)
{
    jpatchline *x = as_line(l);
    return x ? x->box2 : nullptr;
}

// Answers -1 for anything but a live cord, since 0 is a real port number. The inlet form does the
// same.
long jpatchline_get_outletnum(object *l)
{
    jpatchline *x = as_line(l);
    return x ? x->outletnum : -1;
}

long jpatchline_get_inletnum(object *l)
{
    jpatchline *x = as_line(l);
    return x ? x->inletnum : -1;
}

object *jpatchline_get_nextline(object *l)
{
    // Goes through the attribute so that it shares the remembered position that makes a walk along
    // the list quick.
    return as_line(l) ? static_cast<object *>(object_attr_getobj(l, gensym("nextline"))) : nullptr;
}

char jpatchline_get_hidden(object *l)
{
    jpatchline *x = as_line(l);
    return x ? x->hidden : 0;
}

ruv_err jpatchline_set_hidden(object *l, char c)
{
    // Setting through the attribute runs set_hidden, which notifies the patcher; writing the field
    // directly would not.
    return as_line(l) ? object_attr_setchar(l, jp_syms().hidden, c ? 1 : 0) : kInvalidPtr;
}

char jpatchline_get_pending(object *l)
{
    jpatchline *x = as_line(l);
    return x && !x->box2 ? 1 : 0;
}

long jpatchline_get_nummidpoints(object *l)
{
    jpatchline *x = as_line(l);
    // A live cord without bends answers 0, and -1 is kept for something that is not a cord.
    return x ? (jpatchline_pointsof(x) ? static_cast<long>(jpatchline_pointsof(x)->count) : 0) : -1;
}

long jpatchline_completeconnection(object *l, object *box, long index)
{
    return jpatchline_completeconnection_animated(l, box, index, ui_wiggletime());
}

// Gives a pending cord its missing end and plugs it in, answering 0 on success and -1 otherwise.
// The box becomes the destination if the cord has a source, else the source. Nothing is freed
// here: after -1 the cord still exists and the caller decides what becomes of it.
long jpatchline_completeconnection_animated(object *l, object *box, long index, long ms)
{
    jpatchline *x = jpatchline_cast(l);
    if (!x) return -1;
    if (x->connected) {
        error("jpatchline_completeconnection: connection already completed.");
        return -1;
    }
    // A box that is no longer valid counts as none given. The call can still succeed if the cord
    // already has both ends and only needs plugging.
    if (box && !jbox_valid(box)) box = nullptr;
    if (box && index > kMaxPortNumber) {
        object_error(reinterpret_cast<object *>(box),
                     x->box1 ? "patchcord inlet out of range: deleting patchcord"
                             : "patchcord outlet out of range: deleting patchcord");
        return -1;
    }
    int completed = 0;
    double ox = 0, oy = 0;
    object *replaced = nullptr;  // what stood at the end given
    if (box) {
        if (x->box1) {
            // The loose end's position is read before the box is stored, because afterwards the
            // end belongs to the box. The animation below receives it.
            jpatchline_endpoint(x, &ox, &oy);
            jpatchline_removesegment(l, -1);
            replaced = x->box2;
            x->box2 = box;
            x->inletnum = static_cast<int32_t>(index);
            // 2 stands for a destination just given, 1 for a source and 0 for neither; the
            // animation is told which end moved.
            completed = 2;
        } else {
            jpatchline_startpoint(x, &ox, &oy);
            jpatchline_removesegment(l, 0);
            x->box1 = box;
            x->outletnum = static_cast<int32_t>(index);
            completed = 1;
        }
    }
    if (completed) {
        jpatcher_ports_changed(x->patcher);
        // Runs before plugging, so the patcher's record of which cords touch which box matches the
        // new end. The replaced box is null when a source was given, because that branch runs only
        // when there was none.
        if (x->listed) jpatcher_cord_end_given(x->patcher, l, replaced, box);
    }
    if (!x->box1 || !x->box2) {
        error("jpatchline_completeeconnection: not enough information.");
        return -1;
    }
    auto *b2 = reinterpret_cast<jbox *>(x->box2);
    // For a box with 2 inlets index 1 passes and 2 is refused. A placeholder is let through above
    // its present count, because plugin_ports makes the inlet it lacks.
    if (x->inletnum < 0 || (!jbox_get_bogus(b2) && x->inletnum >= jbox_numinlets(b2))) {
        object_error(x->box2, "patchcord inlet out of range: deleting patchcord");
        return -1;
    }
    const long result = plugin(x) ? 0 : -1;
    // A duration of 0 stops any animation still running on the cord instead of starting one.
    // Either step is taken whether or not the plug succeeded.
    if (ms == 0)
        jpatchline_cancelanimations(l);
    else
        jpatchline_animateconnection(x, ms, completed, ox, oy);
    return result;
}

jpatchline *jpatchline_cast(object *l)
{
    return as_line(l);
}

// A colour exactly equal to the patcher's default in all four values makes the cord follow the
// default again: owncolor becomes 0, and a later change of the patcher's colour shows on it. A
// difference in alpha alone is enough to make the colour its own.
void jpatchline_setcolor(object *l, const jrgba *c)
{
    jpatchline *x = as_line(l);
    if (!x || !c) return;
    jpatchline_cache *k = jpatchline_cacheblock(x);
    if (!k) return;
    k->color[0] = c->red;
    k->color[1] = c->green;
    k->color[2] = c->blue;
    k->color[3] = c->alpha;
    const double *def = x->patcher ? x->patcher->default_plcolor : nullptr;
    const bool isdefault =
        def && def[0] == c->red && def[1] == c->green && def[2] == c->blue && def[3] == c->alpha;
    x->owncolor = isdefault ? 0 : 1;
    notify(x, gensym("color"));
}

// Answers 0 once the cord is plugged, and -1 for something that is not a cord or for a cord whose
// boxes or ports do not allow it.
long jpatchline_plugin(object *l)
{
    jpatchline *x = as_line(l);
    return x && plugin(x) ? 0 : -1;
}

void jpatchline_unplug(object *l)
{
    if (jpatchline *x = as_line(l)) unplug(x);
}
