// The plug-in hosting tests' shared world: the test plug-in and the owner class.
#include "plugin_world.h"

#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/pluginhost.h"
#include "test_files.h"

#ifndef RUV_BUNDLES_DIR
#error "RUV_BUNDLES_DIR must name the folder of the built test bundles"
#endif

namespace fs = std::filesystem;

namespace plugintest {

namespace {

// Null until the first new_owner(), which registers the class once for all later owners.
ruvclass *g_owner_class = nullptr;

// Does nothing once free_owner() has cleared the list.
void owner_parameterchanged(Owner *x, long index, float value)
{
    if (x->changes) x->changes->emplace_back(index, value);
}

void owner_processorchanged(Owner *x)
{
    ++x->processorchanged;
}

// The count is atomic, so calls from another thread are not lost. With no transport set, *record
// stays as the caller left it.
void owner_timeupdate(Owner *x, const char **record)
{
    __atomic_add_fetch(&x->timeupdates, 1, __ATOMIC_SEQ_CST);
    if (record && x->transport) *record = x->transport;
}

}  // namespace

// Tries the build configurations in this order and takes the first that exists. With none built,
// the test fails and the path is empty.
fs::path built_plugin()
{
    for (const char *config : {"Debug", "Release", "RelWithDebInfo", "MinSizeRel"}) {
        fs::path p = fs::path(RUV_BUNDLES_DIR) / "testing" / "ruvtestplugin" / "RuvTestPlugin_artefacts" /
                     config / "VST3" / "RuvTestPlugin.vst3";
        if (fs::exists(p)) return p;
    }
    ADD_FAILURE() << "the test plug-in is not built";
    return {};
}

// Can be called before every test: the bundle is copied only when absent, so a copy already there
// is not replaced by a newer build. HOME must be set.
fs::path installed_plugins()
{
    jpluginwrapper_initclass();
    fs::create_directories(ruvtest::settings_folder());
    fs::path folder = fs::path(getenv("HOME")) / ".vst3";
    fs::create_directories(folder);
    if (!fs::exists(folder / "RuvTestPlugin.vst3"))
        fs::copy(built_plugin(), folder / "RuvTestPlugin.vst3", fs::copy_options::recursive);
    return folder;
}

fs::path cache_path()
{
    return ruvtest::settings_folder() / "VST3_Scanned_64.xml";
}

Owner *new_owner()
{
    if (!g_owner_class) {
        ruvclass *c = class_new("plugintest_owner", nullptr, nullptr, sizeof(Owner), nullptr, 0, 0);
        // The three methods take plain C arguments, not atoms, so their signatures must match what
        // the caller passes.
        class_addmethod(c, reinterpret_cast<method>(owner_parameterchanged), "parameterchanged",
                        atomtype_cant, 0);
        class_addmethod(c, reinterpret_cast<method>(owner_processorchanged), "processorchanged",
                        atomtype_cant, 0);
        class_addmethod(c, reinterpret_cast<method>(owner_timeupdate), "timeupdate", atomtype_cant, 0);
        class_register(gensym("nobox"), c);
        g_owner_class = c;
    }
    auto *x = static_cast<Owner *>(object_alloc(g_owner_class));
    x->changes = new std::vector<std::pair<long, float>>();
    return x;
}

// Accepts null. The list pointer is cleared before object_free(), so a late parameter change finds
// null and not a deleted vector.
void free_owner(Owner *owner)
{
    if (!owner) return;
    delete owner->changes;
    owner->changes = nullptr;
    object_free(owner);
}

object *new_wrapper(const char *format, const char *name, short folder, Owner *owner, const char *text,
                    long uniqueid)
{
    // The arguments after the class name must keep this order and these types; folder is widened
    // to long explicitly.
    return static_cast<object *>(object_new(gensym("nobox"), gensym("jpluginwrapper"), gensym(format), name,
                                            long(folder), owner, text, uniqueid));
}

}  // namespace plugintest
