// The recording host device, plug-in interface, automation output, audio buffer and
// remote object.
#include "parameter_host_doubles.h"

#include <cstddef>
#include <cstring>

#include "ruv/attr.h"

namespace paramtest {

namespace {

// Erases the function's signature, so nothing checks it against the argument types given to
// class_addmethod; the two have to be kept in step by hand. Lambdas are passed as +[] because the
// cast needs a plain function pointer, not a closure object.
template <class F>
method M(F f)
{
    return reinterpret_cast<method>(f);
}

// Each pointer is null until its class is registered and is then reused, so a class is registered
// once however many fixtures run.
ruvclass *g_device = nullptr, *g_ruvdevice = nullptr, *g_plug = nullptr, *g_output = nullptr,
         *g_buffer = nullptr, *g_remote = nullptr;

// Puts a space before every atom, so the result can be appended straight to a selector: "focus"
// with the long 2 gives "focus 2", and an empty list leaves the bare selector. Floats take
// std::to_string's six decimals, so 0.5 reads " 0.500000".
std::string text_of(long ac, atom *av)
{
    std::string line;
    for (long i = 0; i < ac; ++i) {
        line += " ";
        if (atom_gettype(av + i) == atomtype_sym)
            line += atom_getsym(av + i)->name;
        else if (atom_gettype(av + i) == atomtype_long)
            line += std::to_string(atom_getlong(av + i));
        else
            line += std::to_string(atom_getfloat(av + i));
    }
    return line;
}

// Serves several messages at once; the selector arrives in s and starts the logged line, which
// keeps them apart.
void device_record(HostDevice *d, symbol *s, long ac, atom *av)
{
    d->seen->push_back(s->name + text_of(ac, av));
}
// The answer travels in rv; the returned 0 is only the status.
long device_getdevicestate(HostDevice *d, symbol *, long, atom *, atom *rv)
{
    atom_setlong(rv, d->state);
    return 0;
}
// Index 2 answers 21, so a test can tell from the state which index was asked for.
long device_getparameterstate(HostDevice *, symbol *, long ac, atom *av, atom *rv)
{
    // Parameter n is in automation state 10 n + 1.
    atom_setlong(rv, ac > 0 ? atom_getlong(av) * 10 + 1 : 0);
    return 0;
}
void device_plain(HostDevice *d, const char *what)
{
    d->seen->push_back(what);
}

// Both device names share one layout and one set of methods; slot is the caller's global, set last
// so that a later call returns early.
ruvclass *device_class(const char *name, ruvclass *&slot)
{
    if (slot) return slot;
    ruvclass *c = class_new(name, nullptr, M(+[](HostDevice *d) { delete d->seen; }), sizeof(HostDevice),
                            nullptr, 0, 0);
    class_addmethod(c, M(device_record), "focus", atomtype_gimme, 0);
    class_addmethod(c, M(device_record), "deviceselected", atomtype_gimme, 0);
    class_addmethod(c, M(device_record), "fileref_changed", atomtype_gimme, 0);
    class_addmethod(c, M(device_getdevicestate), "getdevicestate", atomtype_gimmeback, 0);
    class_addmethod(c, M(device_getparameterstate), "getparameterstate", atomtype_gimmeback, 0);
    class_addmethod(c, M(+[](HostDevice *d) { device_plain(d, "bankschanged"); }), "bankschanged",
                    atomtype_cant, 0);
    class_addmethod(c, M(+[](HostDevice *d) { device_plain(d, "blob_changed"); }), "blob_changed",
                    atomtype_cant, 0);
    class_register(S("nobox"), c);
    slot = c;
    return c;
}

HostDevice *make_device(bool inside_vell)
{
    ruvclass *c =
        inside_vell ? device_class("vellowner", g_device) : device_class("ruvtilde_plugdevice", g_ruvdevice);
    auto *d = static_cast<HostDevice *>(object_alloc(c));
    // The class has no constructor method, so the log is created here; the class's free method
    // deletes it.
    if (d) d->seen = new std::vector<std::string>();
    return d;
}

// Returns 1 when the record was taken and 0 when full is set, in which case nothing is stored. The
// caller must pass at least 40 readable bytes, since that many are copied whatever the record
// holds.
long output_write(AutomationOutput *o, long, long, const void *record)
{
    if (o->full) return 0;
    std::array<unsigned char, 40> bytes{};
    std::memcpy(bytes.data(), record, bytes.size());
    o->records->push_back(bytes);
    return 1;
}

void *plug_automationoutput(PlugInterface *p)
{
    return p->output;
}
void *plug_audiobuffer(PlugInterface *p)
{
    return p->buffer;
}
void buffer_schedtime(AudioBuffer *b, int64_t *t)
{
    *t = b->time;
}

void make_host_classes()
{
    // g_plug stands for all three classes, which is why it is assigned at the very end, after the
    // other two exist.
    if (g_plug) return;
    g_output = class_new("ptautoout", nullptr, M(+[](AutomationOutput *o) { delete o->records; }),
                         sizeof(AutomationOutput), nullptr, 0, 0);
    class_addmethod(g_output, M(output_write), "write", atomtype_cant, 0);
    class_register(S("nobox"), g_output);
    g_buffer = class_new("ptaudiobuffer", nullptr, nullptr, sizeof(AudioBuffer), nullptr, 0, 0);
    class_addmethod(g_buffer, M(buffer_schedtime), "server_getschedtime", atomtype_cant, 0);
    class_register(S("nobox"), g_buffer);
    ruvclass *c = class_new("ptplugin", nullptr, nullptr, sizeof(PlugInterface), nullptr, 0, 0);
    class_addattr(c, attr_offset_new("plugcontext", S("long"), 0, nullptr, nullptr,
                                     offsetof(PlugInterface, plugcontext)));
    class_addmethod(c, M(plug_automationoutput), "automationoutput", atomtype_cant, 0);
    class_addmethod(c, M(plug_audiobuffer), "audiobuffer", atomtype_cant, 0);
    class_register(S("nobox"), c);
    g_plug = c;
}

// Logs every index but remembers only non-negative ones: 3 followed by -1 logs both and leaves
// lastindex at 3.
void remote_index(Remote *r, atom_long index)
{
    r->seen->push_back("index " + std::to_string(index));
    if (index >= 0) r->lastindex = index;
}

}  // namespace

Host::Host(jpatcher *patcher, bool inside_vell) : patcher_(patcher)
{
    make_host_classes();
    device = make_device(inside_vell);
    output = static_cast<AutomationOutput *>(object_alloc(g_output));
    output->records = new std::vector<std::array<unsigned char, 40>>();
    buffer = static_cast<AudioBuffer *>(object_alloc(g_buffer));
    plug = static_cast<PlugInterface *>(object_alloc(g_plug));
    plug->plugcontext = 1;
    plug->output = output;
    plug->buffer = buffer;
    // The destructor frees both objects itself, so the patcher's entries must not own them.
    object_obex_storeflags(patcher, S("##plugdevice##"), &device->ob, ELEMENT_KEEP);
    object_obex_storeflags(patcher, S("##pluginterface##"), &plug->ob, ELEMENT_KEEP);
}

Host::~Host()
{
    // Skipped after forget_patcher(), when the patcher may already be gone. Otherwise the entries
    // are removed before the objects they point to are freed.
    if (patcher_) {
        object_obex_chuck(patcher_, S("##plugdevice##"));
        object_obex_chuck(patcher_, S("##pluginterface##"));
    }
    // The plug-in interface goes before the buffer and output it points to; its class has no free
    // method, so they are still freed just once here.
    object_free(plug);
    object_free(buffer);
    object_free(output);
    object_free(device);
}

// Record layout: time in bytes 0 to 7, index in 8 to 15, the float's bits in 16 to 19, and zeros
// from 20 to 39.
std::vector<Host::Written> Host::written() const
{
    std::vector<Written> out;
    // Builds the number from the highest byte down, so the result doesn't depend on the machine's
    // byte order: bytes 39 30 (hex) give 0x3039, which is 12345. n may be at most 8.
    auto word = [](const unsigned char *b, int n) {
        uint64_t v = 0;
        for (int i = n - 1; i >= 0; --i) v = (v << 8) | b[i];
        return v;
    };
    for (const auto &r : *output->records) {
        Written w{};
        w.time = static_cast<int64_t>(word(r.data(), 8));
        w.index = static_cast<int64_t>(word(r.data() + 8, 8));
        const uint32_t bits = static_cast<uint32_t>(word(r.data() + 16, 4));
        // Copies the bit pattern rather than converting the number: 0x3F800000 becomes 1.0f.
        std::memcpy(&w.value, &bits, sizeof bits);
        w.zeros = word(r.data() + 20, 4) == 0 && word(r.data() + 24, 8) == 0 && word(r.data() + 32, 8) == 0;
        out.push_back(w);
    }
    return out;
}

void HostedPatcher::SetUp()
{
    // The base has to run first because it provides patcher_. inside_vell() is called here and not
    // in a constructor, so a derived fixture's override takes effect.
    ParamPatcher::SetUp();
    host = new Host(patcher_, inside_vell());
}

void HostedPatcher::TearDown()
{
    // Forgetting comes first so that deleting the host later doesn't touch the freed patcher; the
    // host is deleted last so that the device and interface still exist while the patcher is torn
    // down.
    host->forget_patcher();
    ParamPatcher::TearDown();
    delete host;
    host = nullptr;
}

ruvclass *remote_class()
{
    if (g_remote) return g_remote;
    ruvclass *c =
        class_new("ptremote", M(+[](symbol *, long, atom *) -> void * {
                      // g_remote is read when an object is made, not when the class is defined, so
                      // it is already set by then.
                      auto *r = static_cast<Remote *>(object_alloc(g_remote));
                      if (r) {
                          r->seen = new std::vector<std::string>();
                          // -1 marks that no index has arrived yet, as remote_index never stores a
                          // negative one.
                          r->lastindex = -1;
                      }
                      return r;
                  }),
                  M(+[](Remote *r) { delete r->seen; }), sizeof(Remote), nullptr, atomtype_gimme, 0);
    class_obexoffset_set(c, offsetof(Remote, obex));
    class_addattr(c,
                  attr_offset_new("lastindex", S("long"), 0, nullptr, nullptr, offsetof(Remote, lastindex)));
    class_addmethod(c, M(remote_index), "index", atomtype_long, 0);
    // Shares the log with "index", so a test can see the order in which the two arrive.
    class_addmethod(c, M(+[](Remote *r) { r->seen->push_back("relink"); }), "relink", atomtype_cant, 0);
    class_register(S("box"), c);
    g_remote = c;
    return c;
}

}  // namespace paramtest
