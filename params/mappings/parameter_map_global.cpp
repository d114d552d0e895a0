// The source registry of the parameter mappings: the registered source types with
// their providers and colours, the client of the event notifier that turns key and
// MIDI reports into source events, and the start-up of the whole mapping layer.
#include <cstring>
#include <memory>
#include <vector>

#include "params/mappings/parameter_map_internal.h"
#include "patcher/document/jpatcher_hooks.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/internals.h"
#include "ruv/jgraphics_types.h"
#include "ruv/object.h"
#include "ruv/parameter.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmidi.h"
#include "ruv/typedcall.h"

namespace params::mappings {

namespace {

// The object header must stay the first member, because the instance is handed about as a plain
// object pointer; obex is found by the offset registry_init gives the class.
struct Registry {
    object ob;
    void *obex;
};

ruvclass *g_registry_class = nullptr;
// Null until registry_init has run, where it also guards against a second start. Source events go
// out as notifications of this object.
object *s_parameter_map_global_instance = nullptr;
// Registration order; the records live as long as the program.
std::vector<std::unique_ptr<_parameter_map_source>> *g_sources = nullptr;
// Successful registrations so far, including those with palette colours. With "midi" and "key"
// registered first, the next source takes kCycle[2], which is blue.
long g_registrations = 0;

template <class F>
method M(F f)
{
    return reinterpret_cast<method>(f);
}

constexpr double kCycle[9][3] = {{1, 0, 0}, {0, 1, 0},     {0, 0, 1},     {1, 1, 0},    {1, 0, 1},
                                 {0, 1, 1}, {1, 0.5, 0.5}, {0.5, 1, 0.5}, {0.5, 0.5, 1}};

// Returns 0, or -1 after an error message when the type is a duplicate or the arguments are
// unusable; no record is added then. The provider is kept as a bare pointer, so it must outlive
// the registry.
long register_source(object *provider, symbol *srctype, _parameter_map_flags flags)
{
    if (!g_sources) g_sources = new std::vector<std::unique_ptr<_parameter_map_source>>();
    const char *name = srctype ? srctype->name : "";
    for (auto &s : *g_sources)
        if (s->srctype == srctype) {
            object_error(s_parameter_map_global_instance, "parameter mapping source %s already registered",
                         name);
            return -1;
        }
    auto readable = provider
                        ? reinterpret_cast<parameter_map_readablefn>(zgetfn(provider, S("getreadablename")))
                        : nullptr;
    auto settext = provider
                       ? reinterpret_cast<parameter_map_readablefn>(zgetfn(provider, S("setreadablename")))
                       : nullptr;
    // Both name methods are required of a provider. custommap and isequal are stored below as
    // found; the key provider, for one, adds no isequal.
    if (!provider || !srctype || !srctype->name[0] || !readable || !settext) {
        object_error(s_parameter_map_global_instance,
                     "could not register parameter mapping source %s: invalid arguments", name);
        return -1;
    }
    auto s = std::make_unique<_parameter_map_source>();
    s->provider = provider;
    s->srctype = srctype;
    s->getreadablename = readable;
    s->setreadablename = settext;
    s->custommap = reinterpret_cast<parameter_map_custommapfn>(zgetfn(provider, S("custommap")));
    s->isequal = reinterpret_cast<parameter_map_isequalfn>(zgetfn(provider, S("isequal")));
    s->flags = flags;
    const long palette = srctype == S("key") ? 14 : srctype == S("midi") ? 15 : -1;
    if (palette >= 0) {
        jrgba c{};
        vell_default_color_rgba(&c, palette);
        s->rgb[0] = c.red, s->rgb[1] = c.green, s->rgb[2] = c.blue;
    } else {
        const double *c = kCycle[g_registrations % 9];
        s->rgb[0] = c[0], s->rgb[1] = c[1], s->rgb[2] = c[2];
    }
    ++g_registrations;
    // The vector holds pointers, so a record keeps its address when the vector grows. Results of
    // parameter_map_global_getsource and the source field of an event rely on that.
    g_sources->push_back(std::move(s));
    return 0;
}

// Receives the notifier's messages once registry_init has attached the instance. The layout of
// data depends on msg: an array of int64_t for keys, passed on untouched for MIDI. Other messages
// are dropped.
void registry_notify(Registry *, symbol *, symbol *msg, void *, void *data)
{
    if (!data) return;
    static symbol *const key = S("key"), *const keyup = S("keyup"), *const midi = S("midi");
    if (msg == key || msg == keyup) {
        const auto *v = static_cast<const int64_t *>(data);
        // character, native code, modifiers, kernel code
        const long code = v[3] < 0 ? static_cast<long>(v[3]) : static_cast<long>(v[1]);
        parameter_map_source_key_newevent_keycode(code, static_cast<long>(v[2]), msg == key);
    } else if (msg == midi) {
        parameter_map_source_midi_newevent(data);
    }
}

}  // namespace

object *registry()
{
    return s_parameter_map_global_instance;
}

// Must follow sources_init: with null providers register_source would refuse both types. The
// instance is made before the registrations because their errors are reported on it.
void registry_init()
{
    if (s_parameter_map_global_instance) return;
    ruvclass *c = class_new("parameter_map_global", nullptr, nullptr, sizeof(Registry), nullptr, 0, 0);
    class_obexoffset_set(c, offsetof(Registry, obex));
    class_addmethod(c, M(registry_notify), "notify", atomtype_cant, 0);
    class_register(S("nobox"), c);
    g_registry_class = c;
    s_parameter_map_global_instance = static_cast<object *>(object_alloc(c));
    object_register(S("nobox"), S("parameter_map_global"), s_parameter_map_global_instance);
    register_source(midi_provider(), S("midi"), PARAMETER_MAP_FLAG_MIDI7);
    register_source(key_provider(), S("key"), PARAMETER_MAP_FLAG_TRIGGER);
    global_eventnotifier_init();
    // The notifier is found through the symbol it is bound to, so global_eventnotifier_init has to
    // come first. If nothing is bound, the registry is not attached and no report reaches
    // registry_notify this way.
    if (auto *notifier = static_cast<object *>(S("##eventnotifier##")->thing))
        object_attach_byptr_register(s_parameter_map_global_instance, notifier, S("nobox"));
}

}  // namespace params::mappings

using namespace params::mappings;

void parameter_map_init(void)
{
    static bool done = false;
    if (done) return;
    done = true;
    symbol *const names[] = {S("##parameter_maps##"),
                             S("##sources##"),
                             S("event"),
                             S("steps"),
                             S("parameter_map"),
                             S("srcname"),
                             S("srctype"),
                             S("dstname"),
                             S("keyup"),
                             S("relative"),
                             S("trigger"),
                             S("pickup"),
                             S("toggle"),
                             S("create"),
                             S("delete"),
                             S("mapping_create_wrapper"),
                             S("mapping_delete_wrapper"),
                             S("mapping_update_wrapper")};
    (void)names;
    table_init();
    box_init();
    sources_init();
    events_init();
    feedback_init();
    registry_init();
    // The key-name tables are made at the first look-up of a key's name.
    fileformat_add(".ruvmap", ('r' << 24) | ('M' << 16) | ('a' << 8) | 'p', 0, "Ruv Mappings", "mappings");
}

long parameter_map_global_verify_srctype(symbol *srctype)
{
    return parameter_map_global_getsource(srctype) != nullptr;
}

// Indices follow the order of registration, so 0 is "midi" and 1 is "key". An index out of range
// gives the empty symbol, and a registered type cannot be empty, so a caller can count up until
// the name is empty.
symbol *parameter_map_global_getsrctype(long index)
{
    if (!g_sources || index < 0 || index >= static_cast<long>(g_sources->size())) return gensym("");
    return (*g_sources)[static_cast<size_t>(index)]->srctype;
}

_parameter_map_source *parameter_map_global_getsource(symbol *srctype)
{
    if (!g_sources || !srctype) return nullptr;
    for (auto &s : *g_sources)
        if (s->srctype == srctype) return s.get();
    return nullptr;
}

symbol *parameter_map_readablesrcname_fromsrcname(symbol *srctype, symbol *srcname)
{
    _parameter_map_source *s = parameter_map_global_getsource(srctype);
    // An unknown type, or a provider that finds no readable form, leaves the source name as it is;
    // the result is null only for a null srcname.
    if (!s || !srcname) return srcname;
    symbol *r = s->getreadablename(s->provider, srcname);
    return r ? r : srcname;
}

// Flags of -1 stand for the flags the source was registered with. The result is 2 when the type is
// unknown or the registry is not up, otherwise what the receivers of the event left in e.result,
// which starts at 0.
long parameter_map_global_sourceevent_flags(symbol *srctype, symbol *srcname, void *report, long raw,
                                            double position, long flags)
{
    _parameter_map_source *s = parameter_map_global_getsource(srctype);
    if (!s || !s_parameter_map_global_instance) return 2;
    SourceEvent e{};
    e.srctype = srctype;
    e.srcname = srcname;
    e.report = report;
    atom_setlong(&e.raw, raw);
    e.position = position;
    e.source = s;
    e.flags = flags == -1 ? s->flags : static_cast<_parameter_map_flags>(flags);
    static symbol *const event = S("event");
    // The event lives on this stack frame, so receivers may use the pointer only while the
    // notification runs.
    object_notify(s_parameter_map_global_instance, event, &e);
    return e.result;
}

namespace {

// The hooks are set during static initialisation and do not depend on parameter_map_init having
// run.
[[maybe_unused]] const bool g_hooks_installed = [] {
    PatcherHooks &h = patcher_hooks();
    h.mapping_create = parameter_map_docreate_direct;
    h.mapping_delete = parameter_map_dodelete_direct;
    h.mapping_update = parameter_map_doupdate_direct;
    h.mapping_write = parameter_map_appendtodictionary;
    h.mapping_read = parameter_map_fromdictionary_direct;
    return true;
}();

}  // namespace
