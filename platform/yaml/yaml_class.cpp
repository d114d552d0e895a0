// The "yaml" class ("nobox"): one object whose methods "dictionary_yamlread" and
// "dictionary_yamlwrite" read a dictionary from, and write one to, a YAML file in a
// folder given by path id. The kernel makes it by name when it first needs YAML.
#include <mutex>

#include "platform/yaml/yaml_internal.h"
#include "ruv/class.h"
#include "ruv/object.h"
#include "ruv/symbol.h"

namespace {

struct t_yaml {
    object ob;
};

ruvclass *g_class = nullptr;

void *yaml_new()
{
    return object_alloc(g_class);
}

long yaml_dictionary_read(t_yaml *, const char *filename, long path, dictionary **d)
{
    if (d) *d = nullptr;
    if (!filename || !d) return -1;
    return ruv_yaml::read_file(filename, static_cast<short>(path), d);
}

long yaml_dictionary_write(t_yaml *, dictionary *d, const char *filename, long path)
{
    if (!d || !filename) return -1;
    return ruv_yaml::write_file(d, filename, static_cast<short>(path));
}

void make_class()
{
    ruvclass *c = class_new("yaml", reinterpret_cast<method>(yaml_new), nullptr, sizeof(t_yaml), nullptr, 0);
    if (!c) return;
    class_addmethod(c, reinterpret_cast<method>(yaml_dictionary_read), "dictionary_yamlread", atomtype_cant,
                    0);
    class_addmethod(c, reinterpret_cast<method>(yaml_dictionary_write), "dictionary_yamlwrite", atomtype_cant,
                    0);
    class_register(gensym("nobox"), c);
    g_class = c;
}

}  // namespace

// Registered when first asked for by name: the kernel's YAML functions make one.
extern "C" RUV_API void yaml_initclass(void)
{
    static std::once_flag once;
    std::call_once(once, make_class);
}
