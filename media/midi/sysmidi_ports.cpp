// The MIDI manager's ports: making and deleting them, looking them up by name,
// letter, offset, id and position, resolving a MIDI object's port argument, the
// notices that port changes send to the box objects of every patcher, the pop-up
// port menu, the context-menu items and the port listing.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "media/midi/sysmidi_hooks.h"
#include "media/midi/sysmidi_internal.h"
#include "ruv/dispatch.h"
#include "ruv/linklist.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"

// Keeps the input and output ports in two lists held by the manager and answers lookups against
// them. The lookups work by walking a list, so a port marked for deletion stays reachable until
// sysmidi_deletemarked takes it out. Changes reach the box objects through notify_objects, which
// gathers the live patchers and has notify_boxes call the method named by the notice. The menu
// functions number the unmarked ports from 0 and turn a position back into a port with
// sysmidi_indextoport. The interface is reached only through hooks that may be unset.
SysmidiHooks &sysmidi_hooks()
{
    // Constant initialisation makes the table ready before any dynamic initialiser runs. It starts
    // empty, so callers test a hook before using it.
    static constinit SysmidiHooks hooks{};
    return hooks;
}

namespace ruv::midi {

// A null manager or a negative index gives null. The index is the raw list position, which also
// counts ports marked for deletion.
midiportinfo *port_at(Manager *m, long index, long isinput)
{
    if (!m || index < 0) return nullptr;
    return static_cast<midiportinfo *>(linklist_getindex(ports(m, isinput), index));
}

long port_count(Manager *m, long isinput)
{
    return m ? linklist_getsize(ports(m, isinput)) : 0;
}

namespace {

// The box objects of a patcher that answer the notice.
void notify_boxes(object *patcher, const sysmidiupdate &u)
{
    const SysmidiHooks &hooks = sysmidi_hooks();
    // Walking the boxes needs all three hooks; with one unset the notice is dropped.
    if (!hooks.first_box || !hooks.next_box || !hooks.box_object) return;
    for (object *box = hooks.first_box(patcher); box; box = hooks.next_box(box)) {
        object *o = hooks.box_object(box);
        if (!o || object_isnogood(o)) continue;
        method fn = zgetfn(o, u.message);
        if (!fn) continue;
        // The two update notices pass the direction as a third argument and the others pass only
        // the port, so the function pointer must be cast to the matching signature before the
        // call.
        if (u.message == gensym("inportupdate") || u.message == gensym("outportupdate"))
            reinterpret_cast<void (*)(object *, midiportinfo *, long)>(fn)(o, u.port,
                                                                           static_cast<long>(u.isinput));
        else
            reinterpret_cast<void (*)(object *, midiportinfo *)>(fn)(o, u.port);
    }
}

}  // namespace

// Every patcher registers itself as it is made, so the registry reaches the patchers
// of every document, shown in a window or not, and every subpatcher of theirs.
void notify_objects(midiportinfo *port, long isinput, symbol *message)
{
    if (!port) return;
    // A count of zero skips the registry search. An unset hook does not: the search then goes
    // ahead.
    if (const SysmidiHooks &hooks = sysmidi_hooks(); hooks.patcher_count && hooks.patcher_count() == 0) return;
    sysmidiupdate u{port, isinput, reinterpret_cast<object *>(manager()), message};
    long count = 0;
    symbol **names = nullptr;
    if (object_register_getnames(gensym("nobox"), &count, &names) != 0 || !names) return;
    // The patchers are collected before any notice goes out, because a box's answer may change the
    // registry. For the same reason each one is tested again just before its boxes are notified.
    std::vector<object *> patchers;
    symbol *jpatcher = gensym("jpatcher");
    for (long i = 0; i < count; ++i) {
        auto *o = static_cast<object *>(object_findregistered(gensym("nobox"), names[i]));
        if (o && !object_isnogood(o) && object_classname(o) == jpatcher) patchers.push_back(o);
    }
    sysmem_freeptr(names);
    for (object *p : patchers)
        if (!object_isnogood(p)) notify_boxes(p, u);
}

}  // namespace ruv::midi

using namespace ruv::midi;

namespace {

bool marked(midiportinfo *p)
{
    return p->deletemark != 0;
}

symbol *all_devices()
{
    return gensym("All Devices by Channel");
}

}  // namespace

// Appends a zeroed record, so letter, offset and delete mark start at 0. A name or id already in
// the list is not refused, and no notice is sent from here.
midiportinfo *sysmidi_createport(long id, long refnum, symbol *name, object *driver, long isinput, long flags)
{
    Manager *m = manager();
    if (!m) return nullptr;
    auto *p = static_cast<midiportinfo *>(sysmem_newptrclear(sizeof(midiportinfo)));
    if (!p) return nullptr;
    // A port's name is never left null, since the substring search and the listing read its text
    // without a test.
    p->name = name ? name : gensym("");
    p->driver = driver;
    p->refnum = refnum;
    p->id = id;
    p->enabled = (flags & SYSMIDI_PORT_ENABLED) ? 1 : 0;
    p->created = (flags & SYSMIDI_PORT_CREATED) ? 1 : 0;
    p->saved = (flags & SYSMIDI_PORT_SAVED) ? 1 : 0;
    p->mappingenable = isinput ? 1 : 0;
    linklist_append(ports(m, isinput), p);
    return p;
}

void sysmidi_deletemarked(long isinput)
{
    Manager *m = manager();
    if (!m) return;
    symbol *notice = gensym(isinput ? "inportdeleted" : "outportdeleted");
    // Each removal changes the list, so the search starts again from scratch until no marked port
    // is left.
    for (;;) {
        midiportinfo *p = find_port(isinput, marked);
        if (!p) break;
        // The port leaves the list before the notice, so a box that looks ports up while answering
        // no longer finds it. The record itself stays valid until it is freed below, after which
        // no box may still hold the pointer.
        linklist_chuckobject(ports(m, isinput), p);
        notify_objects(p, isinput, notice);
        forget_port(p);
        // Packets of the port that still wait would reach a freed record.
        if (isinput) sysmidi_ring_purgeport(p);
        sysmem_freeptr(p);
    }
}

void sysmidi_iterate(sysmidi_iteratefn fn, void *arg, long isinput)
{
    Manager *m = manager();
    if (!m || !fn) return;
    for (long i = 0, n = port_count(m, isinput); i < n; ++i)
        if (midiportinfo *p = port_at(m, i, isinput)) fn(p, arg);
}

midiportinfo *sysmidi_data1toport(long value, long isinput)
{
    return find_port(isinput, [value](midiportinfo *p) { return p->data1 == value; });
}

midiportinfo *sysmidi_idtoport(long id, long isinput)
{
    return find_port(isinput, [id](midiportinfo *p) { return p->id == id; });
}

midiportinfo *sysmidi_nametoport(symbol *name, long isinput)
{
    if (!name) return nullptr;
    // Symbols are unique for each text, so comparing pointers compares names. A marked port can
    // still match here, unlike in the substring search.
    return find_port(isinput, [name](midiportinfo *p) { return p->name == name; });
}

midiportinfo *sysmidi_nametoport_flags(symbol *name, long isinput, long substring)
{
    if (!name) return nullptr;
    if (!substring) return sysmidi_nametoport(name, isinput);
    return find_port(
        isinput, [name](midiportinfo *p) { return !marked(p) && std::strstr(p->name->name, name->name); });
}

midiportinfo *sysmidi_abbrevtoport(long letter, long isinput)
{
    return find_port(isinput, [letter](midiportinfo *p) { return p->abbrev == letter; });
}

midiportinfo *sysmidi_offsettoport(long offset, long isinput)
{
    return find_port(isinput, [offset](midiportinfo *p) { return p->offset == offset; });
}

// A result of 0 means either an unknown id or a port whose offset is 0.
long sysmidi_idtooffset(long id, long isinput)
{
    midiportinfo *p = sysmidi_idtoport(id, isinput);
    return p ? p->offset : 0;
}

symbol *sysmidi_indextoname(long index, long isinput)
{
    midiportinfo *p = port_at(manager(), index, isinput);
    return p ? p->name : nullptr;
}

midiportinfo *sysmidi_indextoport(long index, long isinput)
{
    if (index < 0) return nullptr;
    long seen = 0;
    // The mark is tested first, so a marked port does not advance the count. With A, B (marked)
    // and C, index 1 gives C, while sysmidi_indextoname gives B for 1.
    return find_port(isinput, [&](midiportinfo *p) { return !marked(p) && seen++ == index; });
}

// The inverse of sysmidi_indextoport: marked ports are passed over, and a port that is marked,
// absent or null gives -1.
long sysmidi_porttoindex(midiportinfo *port, long isinput)
{
    Manager *m = manager();
    if (!m || !port) return -1;
    for (long i = 0, k = 0, n = port_count(m, isinput); i < n; ++i) {
        midiportinfo *p = port_at(m, i, isinput);
        if (marked(p)) continue;
        if (p == port) return k;
        ++k;
    }
    return -1;
}

long sysmidi_numinports(void)
{
    Manager *m = manager();
    // Without a manager one port is assumed, so the channel count is then 16; two ports give 32.
    return m ? port_count(m, 1) : 1;
}

long sysmidi_numoutports(void)
{
    Manager *m = manager();
    return m ? port_count(m, 0) : 1;
}

long sysmidi_inchans(void)
{
    return 16 * sysmidi_numinports();
}

long sysmidi_outchans(void)
{
    return 16 * sysmidi_numoutports();
}

// A full name wins over a letter, so a port named "c" is found before the port with letter 3 ("c"
// is 99, less 96). If neither matches, the id is that of the first port in the list, or -1 when
// there is none, and found stays 0 to tell this from a real match.
long sysmidi_parseport(symbol *name, long isinput, long *abbrev, long *found)
{
    long letter = 0, hit = 0, id = -1;
    if (midiportinfo *p = sysmidi_nametoport(name, isinput)) {
        letter = p->abbrev;
        hit = 1;
        id = p->id;
    } else if (name && std::strlen(name->name) == 1) {
        // Only "a" to "z" name letters: any other character gives a number no port has.
        long number = static_cast<unsigned char>(name->name[0]) - 96;
        if (number >= 1 && number <= 26)
            if (midiportinfo *q = sysmidi_abbrevtoport(number, isinput)) {
                letter = number;
                hit = 1;
                id = q->id;
            }
    }
    if (!hit)
        if (midiportinfo *first = port_at(manager(), 0, isinput)) id = first->id;
    if (abbrev) *abbrev = letter;
    if (found) *found = hit;
    return id;
}

symbol *sysmidi_getportname_decorated(midiportinfo *port)
{
    if (!port) return gensym("");
    if (port->enabled) return port->name;
    char text[512];
    std::snprintf(text, sizeof text, "%s (disabled)", port->name->name);
    return gensym(text);
}

void sysmidi_updateobjects(midiportinfo *port, long isinput)
{
    notify_objects(port, isinput, gensym(isinput ? "inportupdate" : "outportupdate"));
}

namespace {

long port_dialog(long portsonly, midiportinfo **choice, long isinput)
{
    Manager *m = manager();
    auto show = sysmidi_hooks().menu_at_mouse;
    if (!m || !choice || !show || sysmidi_indextoport(0, isinput) == nullptr) return 0;
    // Item numbers 1 and 2 are set aside for the all-devices entry and the separator, so ports
    // start at 3; without them they start at 1. With portsonly 0, the port at position 2 is item
    // 5, and 5 - 3 leads back to it.
    const long first = portsonly ? 1 : 3;
    long current = *choice ? sysmidi_porttoindex(*choice, isinput) : -1;
    std::vector<SysmidiMenuItem> items;
    if (!portsonly) {
        items.push_back({1, all_devices()->name, current < 0 ? 1 : 0});
        items.push_back({0, nullptr, 0});
    }
    long shown = 0;
    for (midiportinfo *p; (p = sysmidi_indextoport(shown, isinput)); ++shown)
        items.push_back({first + shown, sysmidi_getportname_decorated(p)->name,
                         (shown == current || (portsonly && current < 0 && shown == 0)) ? 1 : 0});
    long adjust = current >= 0 ? (portsonly ? -12 * current : -12 * current - 12) : (portsonly ? 12 : 0);
    long item = show(items.data(), static_cast<long>(items.size()), current >= 0 ? first + current : 1, -50.0,
                     double(adjust));
    item &= 0x7FFF;
    // Nothing was picked: the caller's choice is left as it was and 0 is returned.
    if (item == 0) return 0;
    if (!portsonly && item == 1)
        *choice = nullptr;
    else
        *choice = sysmidi_indextoport(item - first, isinput);
    return 1;
}

}  // namespace

long sysmidi_inputdialog(void *, long portsonly, midiportinfo **choice)
{
    return port_dialog(portsonly, choice, 1);
}

long sysmidi_outputdialog(void *, long portsonly, midiportinfo **choice)
{
    return port_dialog(portsonly, choice, 0);
}

// The caller owns the array and frees it, but not the symbols in it. With no ports, or when memory
// runs out, the results stay 0 and null.
void sysmidi_listportitems(long portsonly, midiportinfo *current, long isinput, long *count, symbol ***items)
{
    if (!count || !items) return;
    *count = 0;
    *items = nullptr;
    std::vector<midiportinfo *> shown;
    for (midiportinfo *p; (p = sysmidi_indextoport(static_cast<long>(shown.size()), isinput));)
        shown.push_back(p);
    if (shown.empty()) return;
    // A "-" is a separator and a leading "!" marks the current entry. For ports A and B with B
    // current and portsonly 0, the list is "-", "All Devices by Channel", "-", "A", "!B".
    std::vector<symbol *> out{gensym("-")};
    auto ticked = [](symbol *s, bool tick) {
        return tick ? gensym((std::string("!") + s->name).c_str()) : s;
    };
    if (!portsonly) {
        out.push_back(ticked(all_devices(), current == nullptr));
        out.push_back(gensym("-"));
    }
    for (midiportinfo *p : shown) out.push_back(ticked(sysmidi_getportname_decorated(p), p == current));
    auto *array = static_cast<symbol **>(sysmem_newptr(static_cast<long>(out.size() * sizeof(symbol *))));
    if (!array) return;
    std::memcpy(array, out.data(), out.size() * sizeof(symbol *));
    *items = array;
    *count = static_cast<long>(out.size());
}

void sysmidi_listinfo(void)
{
    Manager *m = manager();
    for (long isinput = 1; isinput >= 0; --isinput) {
        post(isinput ? "input ports" : "output ports");
        for (long i = 0, n = port_count(m, isinput); i < n; ++i) {
            midiportinfo *p = port_at(m, i, isinput);
            // Letters are stored as 1 to 26, so 3 prints as "c"; other values, such as the 0 of a
            // new port, print as "-".
            char letter = p->abbrev >= 1 && p->abbrev <= 26 ? static_cast<char>('a' + p->abbrev - 1) : '-';
            post(" %ld -- %s (%s) %c %ld %ld %ld", i + 1, p->name->name, driver_name(p->driver)->name, letter,
                 static_cast<long>(p->refnum), static_cast<long>(p->id), static_cast<long>(p->offset));
        }
    }
}
