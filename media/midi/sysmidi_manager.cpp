// The MIDI manager: the one object through which all MIDI passes. It loads the
// driver bundles, keeps their ports, opens the packet ring, hands bytes to send to
// the owning driver, and answers the messages of "#SM" (letters, offsets, switches,
// ports made and deleted on request, driver messages, port information).
#include <strings.h>

#include <atomic>
#include <cstring>
#include <string>

#include "media/midi/sysmidi_internal.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/defer.h"
#include "ruv/dispatch.h"
#include "ruv/linklist.h"
#include "ruv/loader.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/prefs.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/sysservices.h"
#include "ruv/typedcall.h"

namespace ruv::midi {
// The packet dispatcher of the input objects (midi_dispatch.cpp).
void dispatch_packet(midiportinfo *port, unsigned char *data, long length, struct _scheduler *s, double time);
}  // namespace ruv::midi

namespace {

using namespace ruv::midi;

// One record holds the drivers and the ports, and nearly everything here goes through it.
// sysmidi_init builds it, publishes it, connects the input path and then loads the drivers, which
// may need the published record to look up ports. Messages turn a direction and a name or position
// into a port record, change its fields and tell the MIDI objects; making and deleting ports is
// left to the driver concerned. Bytes to send skip the messages and go straight to the driver's
// own function. At the end sysmidi_stop writes preferences and stops drivers while the record
// still stands, and quit_free withdraws it before freeing it.
template <typename F>
method as_method(F *fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

ruvclass *s_class = nullptr;
// Stored with release and loaded with acquire order, so another thread that sees the pointer also
// sees the lists behind it. It is null until sysmidi_init and again from the first step of
// quit_free.
std::atomic<Manager *> g_manager{nullptr};
// The last number handed out; the first one given is 1.
std::atomic<long> g_uniqueid{0};
// Opens the MIDI setup window when installed; while it is null, sysmidi_setup does nothing.
sysmidi_setupfn g_setuphook = nullptr;

// One name yields one symbol pointer, which is why selectors are compared with == throughout.
symbol *S(const char *name)
{
    return gensym(name);
}

// A null symbol, as sym_arg returns for a missing or wrong atom, matches neither name and gives
// false. The output is left untouched then.
bool direction_of(symbol *s, long *isinput)
{
    if (s == S("innum"))
        *isinput = 1;
    else if (s == S("outnum"))
        *isinput = 0;
    else
        return false;
    return true;
}

// Null stands for both a missing atom and one of another type. Callers that must tell the two
// apart, as port_name_arg does, look at argc themselves.
symbol *sym_arg(long argc, atom *argv, long i)
{
    return i < argc && argv[i].type == atomtype_sym ? argv[i].value.v_sym : nullptr;
}

// Floats are refused, not rounded. On failure the output keeps its value, so a caller's default
// survives.
bool long_arg(long argc, atom *argv, long i, long *out)
{
    if (i >= argc) return false;
    if (argv[i].type != atomtype_long) return false;
    *out = static_cast<long>(argv[i].value.v_long);
    return true;
}

// A null manager counts as having no drivers, which lets sysmidi_hasdriver pass manager() on
// unchecked.
long driver_count(Manager *m)
{
    return m ? linklist_getsize(m->drivers) : 0;
}

object *driver_at(Manager *m, long i)
{
    return static_cast<object *>(linklist_getindex(m->drivers, i));
}

// Installed by sysmidi_init as the port filter; a null port counts as disabled.
long port_enabled(midiportinfo *port)
{
    return port && port->enabled ? 1 : 0;
}

// ---- the class ---------------------------------------------------------------------

void manager_free(Manager *m)
{
    // The drivers go first: a driver may still look at its ports as it stops.
    if (m->drivers)
        for (long i = 0, n = linklist_getsize(m->drivers); i < n; ++i)
            object_free(linklist_getindex(m->drivers, i));
    for (long isinput = 0; isinput < 2; ++isinput) {
        linklist *list = ports(m, isinput);
        if (!list) continue;
        // The port records belong to the manager and are freed one by one here; linklist_chuck
        // then disposes of the list without touching its items, which are already gone.
        for (long i = 0, n = linklist_getsize(list); i < n; ++i) sysmem_freeptr(linklist_getindex(list, i));
        linklist_chuck(list);
    }
    // The driver objects were freed at the top, so the list alone is left to drop.
    if (m->drivers) linklist_chuck(m->drivers);
    m->drivers = m->inports = m->outports = nullptr;
}

void quit_free(void *)
{
    // Taking the pointer out first makes manager() return null for the rest of the shutdown, and
    // makes a second call return at once.
    Manager *m = g_manager.exchange(nullptr);
    if (!m) return;
    // The dispatcher, the filter and the ring go before the record, so no input is handed on for
    // ports that are being freed.
    sysmidi_setinputdispatch(nullptr);
    sysmidi_setportfilter(nullptr);
    sysmidi_setdrivercount(0);
    sysmidi_ring_close();
    // Cleared only if the symbol still points at this manager; something bound there since then is
    // left alone.
    if (S("#SM")->thing == m) S("#SM")->thing = nullptr;
    object_free(m);
}

// prefs: the preferences folder when the caller looked it up, else 0.
void add_driver(Manager *m, object *driver, short prefs = 0)
{
    // The driver is set up before it joins the list, and its preferences are read last: ports they
    // ask for are made through createport, which finds a driver by searching that list.
    if (method setup = driver_method(driver, "setup"))
        reinterpret_cast<void (*)(object *, Manager *)>(setup)(driver, m);
    linklist_append(m->drivers, driver);
    sysmidi_setdrivercount(linklist_getsize(m->drivers));
    read_driver_prefs(driver, prefs);
}

// Instantiates the driver class of a bundle file; true when it was added.
bool try_driver(Manager *m, const char *filename, short path, long type, short prefs)
{
    // The class name is the file name without the bundle suffix. A file named by the suffix alone
    // keeps its name, so the class name can't come out empty.
    std::string name = filename;
    const std::string suffix = BUNDLE_SUFFIX;
    if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        name.resize(name.size() - suffix.size());
    // Points the loader at this very bundle for the one newinstance call; it is reset right after,
    // whether or not that worked.
    loader_setpath(type, path);
    symbol *di = S("#SM_DI");
    // The manager is bound to this symbol just while the driver is being made. The earlier value
    // is put back instead of null, so a nested load doesn't unbind the outer one.
    void *previous = di->thing;
    di->thing = m;
    auto *driver = static_cast<object *>(newinstance(gensym(name.c_str()), 0, nullptr));
    di->thing = previous;
    loader_setpath(0, 0);
    if (!driver) return false;
    // A class without this method isn't a MIDI driver, and the object just made is freed again.
    method info = zgetfn(driver, S("mididriverinfo"));
    if (!info) {
        object_free(driver);
        return false;
    }
    // Has to run before valid is read, as this is the driver's chance to fill in its record.
    reinterpret_cast<void (*)(object *)>(info)(driver);
    if (!reinterpret_cast<mididriver *>(driver)->valid) {
        object_free(driver);
        return false;
    }
    add_driver(m, driver, prefs);
    return true;
}

// Offers each bundle in the folder to try_driver. The results aren't collected, since load_drivers
// judges by the number of drivers in the list.
void try_folder(Manager *m, short path, short prefs)
{
    void *folder = path_openfolder(path);
    if (!folder) return;
    char name[MAX_PATH_CHARS];
    long type = 0;
    while (path_foldernextfile(folder, &type, name, 0))
        if (type == FILETYPE_BUNDLE) try_driver(m, name, path, type, prefs);
    path_closefolder(folder);
}

// Shared with sysmidi_preloaddrivers, so both look for the same folder name.
constexpr const char *kDriverFolder = "mididrivers";

void load_drivers(Manager *m)
{
    // Every driver's preferences come from the one folder.
    short prefs = 0;
    // With no folder found, 0 is passed on and the folder is looked up per driver.
    if (preferences_path(nullptr, 0, &prefs) != 0) prefs = 0;
    short path = 0;
    if (path_sysnameinpath(kDriverFolder, &path) == 0 && path) try_folder(m, path, prefs);
    // The fallback runs only when the driver folder gave nothing. It searches for the one bundle
    // but then tries the whole folder that bundle lies in, so its neighbours can be loaded as
    // well.
    if (driver_count(m) == 0) {
        char name[MAX_PATH_CHARS] = "portmesh";
        long type = 0;
        const long types[] = {FILETYPE_BUNDLE};
        short where = 0;
        if (locatefile_extended(name, &where, &type, types, 1) == 0) try_folder(m, where, prefs);
    }
    if (driver_count(m) == 0) error("No midi driver folder or default driver");
}

// ---- messages ----------------------------------------------------------------------

void manager_notify(Manager *m, symbol *, symbol *msg, void *, void *)
{
    // Passes a driver's change on as the manager's own notice, so listeners need to attach to the
    // manager alone. Other notices are ignored.
    if (msg == S("driverchanged")) object_notify(m, S("sysmidi_changed"), nullptr);
}

// Numbers the ports of each direction afresh from their list positions: the third input gets
// letter 3 and offset 32, and so does the third output.
void autosetup(Manager *m)
{
    if (driver_count(m) == 0) return;
    for (long isinput = 0; isinput < 2; ++isinput)
        for (long i = 0, n = port_count(m, isinput); i < n; ++i) {
            midiportinfo *p = port_at(m, i, isinput);
            // The fields are set directly and not through set_abbrev, which refuses a letter that
            // another port holds: two ports holding 2 and 1 would block each other and keep their
            // old letters.
            p->abbrev = static_cast<int16_t>(i + 1);
            p->offset = static_cast<int16_t>(16 * i);
        }
    // The open MIDI Setup window shows the new letters and offsets.
    if (void *redraw = S("midisetup_invalidate")->thing) reinterpret_cast<void (*)(void)>(redraw)();
    object_notify(m, S("sysmidi_changed"), nullptr);
}

void revert(Manager *)
{
    post("sysmidi: revert");
}

void systemsetup(Manager *m)
{
    for (long i = 0, n = driver_count(m); i < n; ++i)
        typedmess(driver_at(m, i), S("setupdialog"), 0, nullptr);
}

void pclose(Manager *) {}

void open_later(Manager *, symbol *, long, atom *)
{
    sysmidi_setup();
}

// The setup hook runs later from the low-priority queue, not inside the message that asked for it.
void open(Manager *m)
{
    defer_low(m, as_method(open_later), nullptr, 0, nullptr);
}

// A letter is given unless another port of the direction holds it already.
void set_abbrev(midiportinfo *p, long isinput, long letter)
{
    // Letter 0 means none, so several ports may have it and no holder is looked for. A taken
    // letter is refused without a report, and the objects aren't told.
    if (letter != 0) {
        midiportinfo *holder = sysmidi_abbrevtoport(letter, isinput);
        if (holder && holder != p) return;
    }
    p->abbrev = static_cast<int16_t>(letter);
    sysmidi_updateobjects(p, isinput);
}

void set_offset(midiportinfo *p, long isinput, long offset)
{
    // Offsets may repeat, so there is no test for a holder. The value is cut to 16 bits: 40000
    // would be stored as -25536.
    p->offset = static_cast<int16_t>(offset);
    sysmidi_updateobjects(p, isinput);
}

// The port and the number of "abbrev" and "offset" (direction, position, number) and of
// "portabbrev" and "portoffset" (direction, name, number); null for wrong atoms.
midiportinfo *numbered_target(Manager *m, long argc, atom *argv, bool byname, long *isinput, long *number)
{
    // The number is the third atom in both forms, so they differ only in how the second atom finds
    // the port: "portabbrev outnum Synth 3" looks up an output by name, while "abbrev" takes an
    // integer position there.
    if (driver_count(m) == 0 || !direction_of(sym_arg(argc, argv, 0), isinput) ||
        !long_arg(argc, argv, 2, number))
        return nullptr;
    if (byname) return sysmidi_nametoport(sym_arg(argc, argv, 1), *isinput);
    long position = 0;
    return long_arg(argc, argv, 1, &position) ? sysmidi_indextoport(position, *isinput) : nullptr;
}

// Serves two messages; the selector tells whether the port is given by name or by position. Wrong
// atoms are dropped without an error.
void abbrev(Manager *m, symbol *msg, long argc, atom *argv)
{
    long isinput = 0, letter = 0;
    if (midiportinfo *p = numbered_target(m, argc, argv, msg == S("portabbrev"), &isinput, &letter))
        set_abbrev(p, isinput, letter);
}

void offset(Manager *m, symbol *msg, long argc, atom *argv)
{
    long isinput = 0, value = 0;
    if (midiportinfo *p = numbered_target(m, argc, argv, msg == S("portoffset"), &isinput, &value))
        set_offset(p, isinput, value);
}

// "portenable" and "mappingenable": name, on, optional direction (0 input).
midiportinfo *switch_target(Manager *m, long argc, atom *argv, long *on, long *isinput)
{
    symbol *name = sym_arg(argc, argv, 0);
    long output = 0;
    if (driver_count(m) == 0 || !name || !long_arg(argc, argv, 1, on)) return nullptr;
    // A missing third atom leaves output at 0, which means an input port; one that isn't an
    // integer rejects the whole message. The flag is the reverse of isinput: "portenable Synth 1
    // 1" switches on the output.
    if (argc > 2 && !long_arg(argc, argv, 2, &output)) return nullptr;
    *isinput = output ? 0 : 1;
    return sysmidi_nametoport(name, *isinput);
}

void portenable(Manager *m, symbol *, long argc, atom *argv)
{
    long on = 0, isinput = 1;
    if (midiportinfo *p = switch_target(m, argc, argv, &on, &isinput)) {
        // This tells only the driver, so the MIDI objects are told separately on the next line.
        sysmidi_doportenable(p, on);
        sysmidi_updateobjects(p, isinput);
    }
}

void mappingenable(Manager *m, symbol *, long argc, atom *argv)
{
    long on = 0, isinput = 1;
    if (midiportinfo *p = switch_target(m, argc, argv, &on, &isinput)) {
        // Stores the flag in the port record without telling the driver; the objects hear of it
        // next.
        sysmidi_domappingenable(p, on);
        sysmidi_updateobjects(p, isinput);
    }
}

// The form by position: atom 0 is the port, atom 1 the switch, and the direction comes from the
// message used.
void enable_at(Manager *m, long argc, atom *argv, long isinput)
{
    long position = 0, on = 0;
    if (driver_count(m) == 0 || !long_arg(argc, argv, 0, &position) || !long_arg(argc, argv, 1, &on)) return;
    if (midiportinfo *p = sysmidi_indextoport(position, isinput)) sysmidi_doportenable(p, on);
}

void enable(Manager *m, symbol *, long argc, atom *argv)
{
    enable_at(m, argc, argv, 1);
}

void outenable(Manager *m, symbol *, long argc, atom *argv)
{
    enable_at(m, argc, argv, 0);
}

void driverselect(Manager *, symbol *, long, atom *) {}

// Letter case doesn't matter, and the first match in the order of adding wins. The name must not
// be null.
object *driver_named(Manager *m, symbol *name)
{
    for (long i = 0, n = driver_count(m); i < n; ++i) {
        object *d = driver_at(m, i);
        if (strcasecmp(driver_name(d)->name, name->name) == 0) return d;
    }
    return nullptr;
}

// Silences a single error, that of createport for a port already there; its other errors are still
// posted while preferences are read.
bool g_reading_prefs = false;

// The port name that the messages of ports made on request begin with; null after
// their error.
symbol *port_name_arg(symbol *msg, long argc, atom *argv)
{
    if (argc < 1) {
        error("sysmidi: %s: missing arguments", msg->name);
        return nullptr;
    }
    symbol *name = sym_arg(argc, argv, 0);
    if (!name) error("sysmidi: %s: bad arguments", msg->name);
    return name;
}

void createport(Manager *m, symbol *msg, long argc, atom *argv)
{
    if (driver_count(m) == 0) return;
    // The message name carries the direction, and the same name is later the one looked for in the
    // driver.
    long isinput = msg == S("createinport") ? 1 : 0;
    symbol *name = port_name_arg(msg, argc, argv);
    if (!name) return;
    if (sysmidi_nametoport(name, isinput)) {
        // A port the driver remade by itself is no fault of the preferences file.
        if (!g_reading_prefs) error("sysmidi: %s: port %s already exists", msg->name, name->name);
        return;
    }
    // The second atom names the driver. When it is missing or not a symbol, the request goes to
    // "portmesh".
    symbol *drivername = argc >= 2 && sym_arg(argc, argv, 1) ? sym_arg(argc, argv, 1) : S("portmesh");
    object *driver = driver_named(m, drivername);
    if (!driver) {
        error("sysmidi: %s: no driver %s", msg->name, drivername->name);
        return;
    }
    // Making ports is optional for a driver: one that can do it has a method of the same name as
    // the message.
    if (!zgetfn(driver, msg)) {
        error("sysmidi: %s: %s does not support dynamic port creation", msg->name, driver_name(driver)->name);
        return;
    }
    // The whole message is passed on, port name and driver name included. No port record is made
    // here; that is the driver's part.
    typedmess(driver, msg, argc, argv);
}

void deleteport(Manager *m, symbol *msg, long argc, atom *argv)
{
    if (driver_count(m) == 0) return;
    long isinput = msg == S("deleteinport") ? 1 : 0;
    symbol *name = port_name_arg(msg, argc, argv);
    if (!name) return;
    midiportinfo *p = sysmidi_nametoport(name, isinput);
    if (!p) {
        error("sysmidi: %s: no port %s", msg->name, name->name);
        return;
    }
    // The driver that owns the port is asked, so the message needs no driver name.
    method fn = zgetfn(p->driver, msg);
    if (!fn) {
        error("sysmidi: %s: driver doesn't delete ports", msg->name);
        return;
    }
    // Starts as a refusal: the driver has to set it to something other than 0 before the port may
    // go.
    short result = 0;
    // Called through a cast pointer because the arguments are a port record and a result to fill
    // in, which atoms don't carry. The cast has to match the driver's method exactly.
    reinterpret_cast<void (*)(object *, midiportinfo *, long, short *)>(fn)(p->driver, p, isinput, &result);
    if (!result) {
        error("sysmidi: %s: port %s cannot be deleted", msg->name, name->name);
        return;
    }
    // The record is marked here and not freed; sysmidi_deletemarked takes it from there, for this
    // direction only. It must not be used after that call.
    p->deletemark = 1;
    sysmidi_deletemarked(isinput);
}

// Gives defer a function with the arguments it passes on; the driver's own method may have another
// form, which typedmess sorts out.
void driver_later(object *driver, symbol *selector, long argc, atom *argv)
{
    typedmess(driver, selector, argc, argv);
}

void driver(Manager *m, symbol *, long argc, atom *argv)
{
    if (driver_count(m) == 0 || argc < 1) return;
    symbol *selector = sym_arg(argc, argv, 0);
    if (!selector) {
        error("sysmidi_driver: bad message");
        return;
    }
    // The ports are opened first, so the message finds drivers that have been asked to open. The
    // null host skips the plugcontext test in sysmidi_openports.
    sysmidi_openports(nullptr);
    for (long i = 0, n = driver_count(m); i < n; ++i) {
        object *d = driver_at(m, i);
        // Drivers without the method are passed over in silence. The first atom was the selector,
        // so the rest is sent as the arguments.
        if (zgetfn(d, selector)) defer(d, as_method(driver_later), selector, argc - 1, argv + 1);
    }
}

void portinfo(Manager *m, symbol *msg, long argc, atom *argv)
{
    if (driver_count(m) == 0) return;
    long isinput = msg == S("inportinfo") ? 1 : 0;
    symbol *name = sym_arg(argc, argv, 0), *receiver = sym_arg(argc, argv, 1);
    if (!name || !receiver) return;
    midiportinfo *p = sysmidi_nametoport(name, isinput);
    if (!p) {
        error("sysmidi: %s: no port %s", msg->name, name->name);
        return;
    }
    // The answer goes to whatever object is bound to the second symbol. If nothing usable is bound
    // there, the request ends without an error, unlike an unknown port.
    auto *to = static_cast<object *>(receiver->thing);
    if (!to || object_isnogood(to)) return;
    // The receiver knows the values by their place, so their order is part of the message: name,
    // driver, id, letter, offset, enabled, created, mapping.
    atom info[8];
    atom_setsym(info + 0, p->name);
    atom_setsym(info + 1, driver_name(p->driver));
    atom_setlong(info + 2, p->id);
    atom_setlong(info + 3, p->abbrev);
    atom_setlong(info + 4, p->offset);
    atom_setlong(info + 5, p->enabled);
    atom_setlong(info + 6, p->created);
    atom_setlong(info + 7, p->mappingenable);
    typedmess(to, S("infolist"), 8, info);
}

// Hands out the manager's own list and not a copy, so the caller must neither free nor keep it
// past the manager.
linklist *getinports(Manager *m)
{
    return m->inports;
}

linklist *getoutports(Manager *m)
{
    return m->outports;
}

// The manager takes the driver over: manager_free frees it with the rest. No preferences folder is
// passed on, so it is looked up for this driver.
void adddriver(Manager *m, symbol *, object *driver)
{
    if (driver && !object_isnogood(driver)) add_driver(m, driver);
}

void add(ruvclass *c, method fn, const char *name, short type)
{
    class_addmethod(c, fn, name, type, 0);
}

// Made once and then reused. The class has no creation function; sysmidi_init allocates the record
// itself and fills it in.
ruvclass *manager_class()
{
    if (s_class) return s_class;
    ruvclass *c = class_new("sysmidi", nullptr, as_method(manager_free), sizeof(Manager), nullptr, 0, 0);
    if (!c) return nullptr;
    add(c, as_method(manager_notify), "notify", atomtype_cant);
    add(c, as_method(autosetup), "autosetup", 0);
    add(c, as_method(revert), "revert", 0);
    add(c, as_method(systemsetup), "systemsetup", 0);
    add(c, as_method(pclose), "pclose", atomtype_cant);
    add(c, as_method(open), "open", 0);
    add(c, as_method(abbrev), "abbrev", atomtype_gimme);
    add(c, as_method(offset), "offset", atomtype_gimme);
    // The same functions again under a second name; they look at the selector to choose between
    // position and name.
    add(c, as_method(abbrev), "portabbrev", atomtype_gimme);
    add(c, as_method(offset), "portoffset", atomtype_gimme);
    add(c, as_method(portenable), "portenable", atomtype_gimme);
    add(c, as_method(mappingenable), "mappingenable", atomtype_gimme);
    add(c, as_method(enable), "enable", atomtype_gimme);
    add(c, as_method(outenable), "outenable", atomtype_gimme);
    add(c, as_method(driverselect), "driverselect", atomtype_gimme);
    add(c, as_method(createport), "createinport", atomtype_gimme);
    add(c, as_method(createport), "createoutport", atomtype_gimme);
    add(c, as_method(deleteport), "deleteinport", atomtype_gimme);
    add(c, as_method(deleteport), "deleteoutport", atomtype_gimme);
    add(c, as_method(driver), "driver", atomtype_gimme);
    add(c, as_method(portinfo), "inportinfo", atomtype_gimme);
    add(c, as_method(portinfo), "outportinfo", atomtype_gimme);
    add(c, as_method(getinports), "getinports", atomtype_cant);
    add(c, as_method(getoutports), "getoutports", atomtype_cant);
    add(c, as_method(adddriver), "adddriver", atomtype_cant);
    class_register(S("nobox"), c);
    s_class = c;
    return c;
}

}  // namespace

// ---- what the manager's files share -----------------------------------------------------

namespace ruv::midi {

Manager *manager()
{
    return g_manager.load(std::memory_order_acquire);
}

symbol *driver_name(object *driver)
{
    // Relies on every driver object beginning with the mididriver fields. The result is never
    // null, so callers read its name without a test.
    auto *d = reinterpret_cast<mididriver *>(driver);
    return d && d->name ? d->name : gensym("");
}

method driver_method(object *driver, const char *selector)
{
    // getfn answers with nullfn when the method is lacking; that becomes null here, so callers can
    // use a plain test.
    method fn = getfn(driver, gensym(selector));
    return fn == reinterpret_cast<method>(nullfn) ? nullptr : fn;
}

void set_reading_prefs(bool on)
{
    g_reading_prefs = on;
}

}  // namespace ruv::midi

// ---- start-up and quit --------------------------------------------------------------------

void sysmidi_init(void)
{
    // A second call while a manager exists changes nothing.
    if (g_manager.load()) return;
    ruvclass *c = manager_class();
    if (!c) return;
    auto *m = static_cast<Manager *>(object_alloc(c));
    if (!m) return;
    m->drivers = linklist_new();
    m->inports = linklist_new();
    m->outports = linklist_new();
    m->opened = 0;
    object_register_unique(S("nobox"), S("sysmidi"), m);
    quittask_install(quit_free, nullptr);
    // Published after the lists are in place and before the drivers load, since find_port gives up
    // without a manager and a driver's ports are looked up as it is added.
    g_manager.store(m, std::memory_order_release);
    S("#SM")->thing = m;
    // The filter and the dispatcher are in place before the ring opens, so the first packet
    // already meets both.
    sysmidi_setportfilter(port_enabled);
    sysmidi_setinputdispatch(dispatch_packet);
    sysmidi_ring_open();
    load_drivers(m);
    external_preload_finish();
}

void sysmidi_preloaddrivers(void)
{
    // The first place load_drivers looks.
    char folder[MAX_PATH_CHARS];
    if (path_standardfolder(PATH_FOLDER_RESOURCES, folder) != 0) return;
    // Of use only ahead of sysmidi_init, which ends the preloading once the drivers are loaded.
    external_preload((std::string(folder) + "/" + kDriverFolder).c_str());
}

void sysmidi_stop(void)
{
    Manager *m = manager();
    if (!m) return;
    // The preferences of all drivers are written before the first is stopped, so a driver that
    // drops its ports on stopping can't change what is saved. Nothing is freed here; quit_free
    // does that.
    for (long i = 0, n = driver_count(m); i < n; ++i) write_driver_prefs(m, driver_at(m, i));
    for (long i = 0, n = driver_count(m); i < n; ++i) typedmess(driver_at(m, i), S("stop"), 0, nullptr);
}

object *sysmidi_getinstance(void)
{
    return reinterpret_cast<object *>(manager());
}

long sysmidi_hasdriver(void)
{
    return driver_count(manager()) > 0 ? 1 : 0;
}

long sysmidi_uniqueid(void)
{
    // fetch_add returns the old value, hence the 1 added. Being atomic, it gives two threads
    // different numbers.
    return g_uniqueid.fetch_add(1) + 1;
}

// Calls the driver's function directly, with no message lookup on the way. The result is the
// driver's own, or 0 when there is no manager, no owning driver or no such function.
long sysmidi_sendbytes(midiportinfo *port, long count, long b1, long b2, long b3)
{
    if (!manager() || !port || !port->driver) return 0;
    mididriver_sendfn send = reinterpret_cast<mididriver *>(port->driver)->sendbytes;
    return send ? send(port->driver, port, count, b1, b2, b3) : 0;
}

void sysmidi_openports(object *host)
{
    Manager *m = manager();
    if (!m || m->opened) return;
    // A host with another plugcontext leaves opened at 0, so a later call can still open the
    // ports. A null host opens them without this test.
    if (host && object_attr_getlong(host, gensym("plugcontext")) != 2) return;
    // Set before the drivers are told, so a driver that calls back into this function returns at
    // once.
    m->opened = 1;
    for (long i = 0, n = driver_count(m); i < n; ++i) typedmess(driver_at(m, i), S("openports"), 0, nullptr);
}

// The driver is handed the old state and finds the new one in port->enabled, so it can tell a real
// change from a repeated setting.
void sysmidi_doportenable(midiportinfo *port, long enable)
{
    if (!port) return;
    long old = port->enabled;
    port->enabled = enable ? 1 : 0;
    if (method fn = driver_method(port->driver, "portenable"))
        reinterpret_cast<void (*)(object *, midiportinfo *, long)>(fn)(port->driver, port, old);
}

void sysmidi_domappingenable(midiportinfo *port, long enable)
{
    if (port) port->mappingenable = enable ? 1 : 0;
}

void sysmidi_setup(void)
{
    if (g_setuphook) g_setuphook();
}

// The last function set replaces the one before; null switches the setup window off.
void sysmidi_setsetuphook(sysmidi_setupfn fn)
{
    g_setuphook = fn;
}
