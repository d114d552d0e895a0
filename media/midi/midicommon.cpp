// The routines every MIDI input and output object shares: parsing the box
// arguments, binding to a port, a hosted device's port, the port messages, the
// pop-up and context menus, the "name" attribute and the manager's port notices.
#include "media/midi/midicommon.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "kernel/objects/class_internal.h"
#include "media/midi/sysmidi_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/sched.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace ruv::midi {

namespace {

// The handlers below take different parameters, and the cast hides that from the compiler; the
// types named at registration are the only record of how each is called.
template <typename F>
method as_method(F *fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

// Every MIDI object, for the deletions of ports that their notices do not reach.
std::set<MidiCommon *> &live()
{
    // Built on first use, so it does not depend on the order in which static objects of the
    // program are initialised.
    static std::set<MidiCommon *> objects;
    return objects;
}

// The inputs of one class on one scheduler listen on their bus through one listener,
// which hands every message to each of them by a direct call: a packet costs one
// delivery per scheduler, not one message lookup per object. Hand-overs read the
// member list that was current when they began; objects join and leave on the main
// thread, and freeing a box waits for the poll, so no hand-over meets a freed one.
struct Listener {
    // The object header has to come first, as object_alloc returns the structure as an object.
    object ob;
    through *bus;
    scheduler *sched;
    // The handler shared by all members, looked up once when the listener is made.
    method input;
    // Held by pointer because object_alloc runs no C++ constructors; listen creates it and
    // unlisten deletes it.
    std::atomic<std::shared_ptr<const std::vector<MidiCommon *>>> *members;
};

ruvclass *g_listener_class = nullptr;

}  // namespace

void midi_listener_makeclass(void)
{
    DeferredMaker making(midi_listener_makeclass);
    if (!making.first() || g_listener_class) return;
    ruvclass *c = class_new("midi_listener", nullptr, nullptr, sizeof(Listener), nullptr, 0, 0);
    class_addmethod(c, as_method(+[](Listener *l, symbol *s, long argc, atom *argv) {
                        // Loading takes a share in the list, so it stays alive through the loop
                        // even if the main thread stores a new one meanwhile.
                        std::shared_ptr<const std::vector<MidiCommon *>> members = l->members->load();
                        using Input = void (*)(MidiCommon *, symbol *, long, atom *);
                        // The handlers really take a ChanIn or a RawIn. The call works because
                        // each of those begins with its MidiCommon.
                        for (MidiCommon *x : *members) reinterpret_cast<Input>(l->input)(x, s, argc, argv);
                    }),
                    "input", atomtype_gimme, 0);
    class_register(gensym("nobox"), c);
    g_listener_class = c;
}

namespace {

ruvclass *listener_class()
{
    if (!g_listener_class) midi_listener_makeclass();
    return g_listener_class;
}

// Each input class has its own bus, so bus and scheduler together stand for one class on one
// scheduler.
std::map<std::pair<through *, scheduler *>, Listener *> &listeners()
{
    static std::map<std::pair<through *, scheduler *>, Listener *> all;
    return all;
}

void listen(MidiCommon *x)
{
    // Creates an empty entry when the pair is new, which is why a failed allocation has to take it
    // out again.
    Listener *&l = listeners()[{x->bus, x->sched}];
    if (!l) {
        l = static_cast<Listener *>(object_alloc(listener_class()));
        if (!l) {
            // A null entry left in the map would be found and dereferenced by unlisten.
            listeners().erase({x->bus, x->sched});
            return;
        }
        l->bus = through_new(through_getname(x->bus));  // a hold for as long as it listens
        l->sched = x->sched;
        // Taken from the first object to join; the others on this bus are of the same class and
        // share the handler.
        l->input = zgetfn(x, gensym("input"));
        l->members = new std::atomic<std::shared_ptr<const std::vector<MidiCommon *>>>(
            std::make_shared<const std::vector<MidiCommon *>>());
        // Comes after the other fields are filled, because messages may arrive from this point on.
        through_add(l->bus, l->sched, l);
    }
    // A published list is never altered: the joining object goes into a copy, which then replaces
    // it. With three members, a hand-over already under way finishes with three and the next one
    // sees four.
    auto next = std::make_shared<std::vector<MidiCommon *>>(*l->members->load());
    next->push_back(x);
    l->members->store(std::move(next));
}

// Takes x out by publishing a shorter copy. When the last member goes, the listener itself is
// taken down and the next object to join makes a new one.
void unlisten(MidiCommon *x)
{
    auto at = listeners().find({x->bus, x->sched});
    if (at == listeners().end()) return;
    Listener *l = at->second;
    auto next = std::make_shared<std::vector<MidiCommon *>>(*l->members->load());
    next->erase(std::remove(next->begin(), next->end(), x), next->end());
    if (!next->empty()) {
        l->members->store(std::move(next));
        return;
    }
    listeners().erase(at);
    // Off the bus before anything is released, so that no message reaches a listener whose list is
    // gone.
    through_rm(l->bus, l->sched, l);
    // Gives back the hold that listen took with through_new.
    through_detach(l->bus);
    delete l->members;
    object_free(l);
}

// This symbol's thing carries the typed port letter from getmidiargs to midicommon_setup, past
// constructors that have no parameter for it. It holds a small number, not an address.
symbol *saved_letter_name()
{
    static symbol *s = gensym("##sysmidi_savedportabbrev##");
    return s;
}

// "#1" and the like: a placeholder no patcher argument replaced.
bool placeholder(const atom &a)
{
    // The character after "#" must be a digit, so a name such as "#x" is not a placeholder. The
    // cast is needed because isdigit is undefined for negative char values.
    return a.type == atomtype_sym && a.value.v_sym->name[0] == '#' &&
           std::isdigit(static_cast<unsigned char>(a.value.v_sym->name[1]));
}

// The letter typed as the port argument: 1 to 26 for one lower-case letter, else 0.
long typed_letter(symbol *s)
{
    const char *t = s->name;
    // "c" gives 3; "ab", "C" and the empty name give 0.
    return t[0] >= 'a' && t[0] <= 'z' && t[1] == 0 ? t[0] - 'a' + 1 : 0;
}

bool portsonly_class(MidiCommon *x)
{
    symbol *name = object_classname(x);
    return name == gensym("midiin") || name == gensym("midiout");
}

// Gives the plug-in interface found through the object's patcher, or null when a link is missing,
// is no longer good, or has a plugcontext of 2. Null makes the object use the system's ports.
object *host_of(MidiCommon *x)
{
    object *patcher = nullptr, *iface = nullptr;
    if (object_obex_lookup(x, gensym("#P"), &patcher) != 0 || !patcher || object_isnogood(patcher))
        return nullptr;
    if (object_obex_lookup(patcher, gensym("##pluginterface##"), &iface) != 0 || !iface ||
        object_isnogood(iface))
        return nullptr;
    return object_attr_getlong(iface, gensym("plugcontext")) != 2 ? iface : nullptr;
}

// ---- messages --------------------------------------------------------------------------

void choose_by_name(MidiCommon *x, symbol *name)
{
    // A hosted object takes its port from the host, so names sent to it are ignored.
    if (x->host || !name) return;
    long letter = 0, found = 0;
    long id = sysmidi_parseport(name, x->isinput, &letter, &found);
    // An unknown name leaves the present port in place.
    if (found) midicommon_bind(x, sysmidi_idtoport(id, x->isinput), letter);
}

void port_message(MidiCommon *x, symbol *name)
{
    choose_by_name(x, name);
}

// The selector itself is the port name, so sending just the name works like "port" followed by it;
// further atoms are ignored.
void anything(MidiCommon *x, symbol *selector, long, atom *)
{
    choose_by_name(x, selector);
}

void enable(MidiCommon *x, long on)
{
    x->enabled = on ? 1 : 0;
}

// Clearing abbrev as well keeps the object from following that letter in later port notices.
void unbind(MidiCommon *x)
{
    x->port = nullptr;
    x->portid = 0;
    x->abbrev = 0;
}

void dblclick(MidiCommon *x)
{
    if (x->host) return;
    midiportinfo *choice = x->port;
    long portsonly = portsonly_class(x) ? 1 : 0;
    long chosen = x->isinput ? sysmidi_inputdialog(nullptr, portsonly, &choice)
                             : sysmidi_outputdialog(nullptr, portsonly, &choice);
    // Zero means that nothing was chosen and the binding stays. A choice with a null port is
    // different: it unbinds.
    if (!chosen) return;
    if (choice)
        midicommon_bind(x, choice, choice->abbrev);
    else
        unbind(x);
}

void enumerate(MidiCommon *x, long *count, symbol ***items)
{
    if (!count || !items) return;
    *count = 0;
    *items = nullptr;
    // The count and list are already cleared, so a hosted object offers an empty menu.
    if (x->host) return;
    sysmidi_listportitems(portsonly_class(x) ? 1 : 0, x->port, x->isinput, count, items);
}

void itemchosen(MidiCommon *x, long item)
{
    if (x->host) return;
    // Except in midiin and midiout, item 1 stands for no port.
    if (!portsonly_class(x) && item == 1) {
        x->port = nullptr;
        x->portid = 0;
        return;
    }
    // The port index starts at 0: the first port is item 1 in a ports-only menu and item 3 in the
    // others.
    midiportinfo *p = sysmidi_indextoport(item - (portsonly_class(x) ? 1 : 3), x->isinput);
    x->port = p;
    // Stored as id + 1, so 0 can mean no port even though a port may have id 0.
    x->portid = p ? p->id + 1 : 0;
}

// The manager's notices: a port's letter moved, or the port went.
void portchanged(MidiCommon *x, midiportinfo *q, bool deleted)
{
    if (!q) return;
    if (q != x->port) {
        // A notice about another port matters only if it carries the letter this object wants. A
        // box typed with "c" while no such port existed has savedabbrev 3 and binds when a port
        // with letter 3 is announced.
        long letter = x->abbrev ? x->abbrev : (x->portid == 0 ? x->savedabbrev : 0);
        if (letter == 0 || letter != q->abbrev) return;
    }
    midiportinfo *was = x->port;
    x->port = nullptr;
    // A hosted object stops here with no port and asks its host again at its next message.
    if (x->host) return;
    long letter = x->abbrev ? x->abbrev : x->savedabbrev;
    // An object bound by name or menu, without a letter, stays with its port.
    if (letter == 0 && !deleted && was == q) {
        x->port = q;
        return;
    }
    // The letter wins over the port: if "b" moved, the object goes to whichever port has it now.
    // If none has, it stays unbound but keeps the letter for later notices.
    if (midiportinfo *p = sysmidi_abbrevtoport(letter, x->isinput)) midicommon_bind(x, p, letter);
}

void portupdate(MidiCommon *x, midiportinfo *q, long)
{
    portchanged(x, q, false);
}

void portdeleted(MidiCommon *x, midiportinfo *q)
{
    portchanged(x, q, true);
}

ruv_err name_get(MidiCommon *x, object *, long *ac, atom **av)
{
    char alloc = 0;
    if (!ac || !av) return RUV_ERR_GENERIC;
    if (ruv_err e = atom_alloc(ac, av, &alloc)) return e;
    // An object without a port reports the empty name.
    atom_setsym(*av, x->port ? x->port->name : gensym(""));
    return RUV_ERR_NONE;
}

ruv_err name_set(MidiCommon *x, object *, long ac, atom *av)
{
    // A missing or non-symbol value is ignored without an error, as is a name that matches no
    // port.
    if (ac < 1 || !av || av[0].type != atomtype_sym) return RUV_ERR_NONE;
    if (midiportinfo *p = sysmidi_nametoport_flags(av[0].value.v_sym, x->isinput, 1))
        midicommon_bind(x, p, p->abbrev);
    return RUV_ERR_NONE;
}

}  // namespace

void forget_port(midiportinfo *port)
{
    // The holders are gathered first, so bindings change only after the walk over the live set is
    // over.
    std::vector<MidiCommon *> holding;
    for (MidiCommon *x : live())
        if (x->port == port) holding.push_back(x);
    for (MidiCommon *x : holding) portdeleted(x, port);
}

void midicommon_free(MidiCommon *x)
{
    live().erase(x);
    // Outputs have no bus and are finished here; only inputs were put on a listener.
    if (!x->bus) return;
    unlisten(x);
    x->bus = nullptr;
}

// Sets port, letter and id together so they agree. A null port changes nothing and returns false,
// so callers can pass a lookup's result straight in.
bool midicommon_bind(MidiCommon *x, midiportinfo *p, long letter)
{
    if (!p) return false;
    x->port = p;
    x->abbrev = static_cast<int16_t>(letter);
    x->portid = p->id + 1;
    return true;
}

through *midicommon_bus(const char *classname)
{
    std::string name = classname;
    bool raw = name == "midiin" || name == "sysexin" || name == "rtin";
    // "notein" becomes "##stdin_notein##" and "rtin" becomes "##midiin_rtin##". The dispatcher
    // looks for these exact names, so both places must change together.
    name = std::string("##") + (raw ? "midiin_" : "stdin_") + name + "##";
    symbol *s = gensym(name.c_str());
    auto *bus = static_cast<through *>(s->thing);
    // The symbol may already hold something else; only a live object of class "through" is reused.
    if (bus && !object_isnogood(bus) && object_classname(bus) == gensym("through")) return bus;
    return through_new(s);  // the class's own hold, for as long as the program runs
}

void midicommon_addmethods(ruvclass *c, long isinput)
{
    class_addmethod(c, as_method(port_message), "port", atomtype_sym, 0);
    class_addmethod(c, as_method(anything), "anything", atomtype_gimme, 0);
    class_addmethod(c, as_method(enable), "enable", atomtype_long, 0);
    class_addmethod(c, as_method(dblclick), "dblclick", atomtype_cant, 0);
    class_addmethod(c, as_method(enumerate), "objectspecific_enumerate", atomtype_cant, 0);
    class_addmethod(c, as_method(itemchosen), "objectspecific_itemchosen", atomtype_cant, 0);
    // Inputs and outputs listen to differently named notices, so a change to an output port does
    // not disturb the inputs.
    class_addmethod(c, as_method(portupdate), isinput ? "inportupdate" : "outportupdate", atomtype_cant, 0);
    class_addmethod(c, as_method(portdeleted), isinput ? "inportdeleted" : "outportdeleted", atomtype_cant,
                    0);
    // The offset of 0 is not a field to read: both accessors are given, and the name comes from
    // the bound port.
    class_addattr(c,
                  attr_offset_new("name", gensym("symbol"), 0, as_method(name_get), as_method(name_set), 0));
    class_attr_addattr_parse(c, "name", "style", gensym("symbol"), 0, "text_onesymbol");
    class_attr_addattr_format(c, "name", "label", gensym("symbol"), 0, "s", gensym("Port Name"));
    class_attr_addattr_parse(c, "name", "basic", gensym("long"), 0, "1");
    class_attr_addattr_parse(c, "name", "category", gensym("symbol"), 0, "Behavior");
    // The offset is valid for the larger object types because each has its MidiCommon at the
    // start.
    class_obexoffset_set(c, offsetof(MidiCommon, obex));
}

}  // namespace ruv::midi

using namespace ruv::midi;

void *getmidiargs(midi_ctor ctor, long isinput, const char *classname, long argc, atom *argv)
{
    if (!ctor) return nullptr;
    if (argc <= 0 || !argv) return ctor(0, 0, 0, 0, 0, 0);
    // Counts the arguments before the first attribute; the attributes are applied once the object
    // exists.
    long n = attr_args_offset(static_cast<short>(argc), argv);
    long start = 0, portid = 0, letter = 0, found = 0, typed = 0;
    if (n > 0 && argv[0].type == atomtype_sym) {
        if (placeholder(argv[0])) {
            // A leading placeholder counts as the port only when more than two arguments follow
            // the class name. "#1 #2 #3" gives port id 1 and the numbers 1 and 1; "#1 #2" gives no
            // port and the same two numbers.
            if (n > 2) {
                portid = 1;
                start = 1;
            }
        } else {
            portid = sysmidi_parseport(argv[0].value.v_sym, isinput, &letter, &found);
            typed = typed_letter(argv[0].value.v_sym);
            start = 1;
        }
    }
    long numbers[2] = {0, 0};
    // At most two numbers are read; further arguments are not looked at, though they still add to
    // the count passed on.
    for (long i = start; i < n && i < start + 2; ++i) {
        const atom &a = argv[i];
        if (placeholder(a))
            numbers[i - start] = 1;
        else if (a.type == atomtype_long)
            numbers[i - start] = static_cast<long>(a.value.v_long);
        else {
            error("%s: bad argument", classname);
            return nullptr;
        }
    }
    symbol *saved = saved_letter_name();
    // Saved and put back around the constructor, so a letter set by an outer call survives and
    // none is left behind for the next box.
    void *previous = saved->thing;
    saved->thing = reinterpret_cast<void *>(static_cast<intptr_t>(typed));
    // "a 7 2" calls the constructor with the port of "a", the numbers 7 and 2, and a count of 2.
    void *x = ctor(portid, numbers[0], numbers[1], static_cast<short>(n - start), static_cast<short>(letter),
                   static_cast<short>(found));
    saved->thing = previous;
    // Runs after construction, so a "name" attribute can replace the port chosen by the arguments.
    if (x) attr_args_process(x, static_cast<short>(argc), argv);
    return x;
}

void midicommon_setup(void *object_, long portid, long t, long letter, long found, long isinput)
{
    auto *x = static_cast<MidiCommon *>(object_);
    x->port = nullptr;
    x->host = nullptr;
    x->isinput = isinput;
    x->portid = 0;
    // Valid only while getmidiargs is running the constructor, hence copied into the object now.
    x->savedabbrev = static_cast<int16_t>(reinterpret_cast<intptr_t>(saved_letter_name()->thing));
    if ((x->host = host_of(x)))
        object_method(x->host, gensym(isinput ? "announcemidiin" : "announcemidiout"));
    sysmidi_openports(x->host);
    if (x->host) {
        // Needs host and isinput set and port cleared, as done above.
        midicommon_getport(x);
        x->chan = static_cast<int16_t>(t);
    } else {
        midiportinfo *p = portid ? sysmidi_idtoport(portid, isinput) : sysmidi_offsettoport(0, isinput);
        // Without a recognised port name the object stays unbound and keeps its channel as typed.
        if (found && p) {
            x->port = p;
            x->portid = p->id + 1;
            x->chan = 0;
            // Moves the channel into the port's range: 2 on a port with offset 16 gives (2 + 15) %
            // 16 + 16 + 1 = 18. A typed 0 stays 0, which an input takes as all channels.
            if (t > 0 && t <= sysmidi_inchans())
                x->chan = static_cast<int16_t>((t + 15) % 16 + p->offset + 1);
        } else {
            x->chan = static_cast<int16_t>(t);
        }
    }
    x->abbrev = static_cast<int16_t>(letter);
    if (isinput) {
        x->bus = midicommon_bus(object_classname(x)->name);
        // Must be known before listen, which uses it with the bus as the key of the listener.
        x->sched = scheduler_fromobject(x);
        if (x->bus) listen(x);
    }
    // Switched on only once port, channel and bus are in place; the handlers return at once while
    // it is 0.
    x->enabled = 1;
    live().insert(x);
}

void midicommon_getport(void *object_)
{
    auto *x = static_cast<MidiCommon *>(object_);
    // Does nothing without a host or with a port already set, so handlers can call it for each
    // message.
    if (!x->host || x->port) return;
    if (x->isinput && object_attr_getlong(x->host, gensym("plugcontext")) == 2) return;
    // If the host has no port yet, the result stays null and the next message asks again.
    x->port = static_cast<midiportinfo *>(
        object_method(x->host, gensym(x->isinput ? "midiinport" : "midioutport")));
}
