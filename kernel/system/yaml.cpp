// Dictionary files in YAML form: one object of the outside class "yaml", made by name
// on first use and kept for the run, reads and writes them through its methods
// "dictionary_yamlread" and "dictionary_yamlwrite".
#include <mutex>

#include "ruv/class.h"
#include "ruv/dict.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/symbol.h"

// The stand-in of the class registers itself when linked in; the kernel only ever
// reaches it by name.
extern "C" __attribute__((weak)) void yaml_initclass(void);

namespace {

struct YamlAccess {
    object *yaml = nullptr;
    method read = nullptr;
    method write = nullptr;
};

YamlAccess &access()
{
    static YamlAccess a;
    static std::once_flag once;
    std::call_once(once, [] {
        if (yaml_initclass) yaml_initclass();
        if (!class_findbyname(gensym("nobox"), gensym("yaml"))) return;
        a.yaml = static_cast<object *>(object_new_typed(gensym("nobox"), gensym("yaml"), 0, nullptr));
        if (!a.yaml) return;
        a.read = zgetfn(a.yaml, gensym("dictionary_yamlread"));
        a.write = zgetfn(a.yaml, gensym("dictionary_yamlwrite"));
    });
    return a;
}

}  // namespace

long dictionary_read_yaml(const char *filename, short path, dictionary **d)
{
    if (d) *d = nullptr;
    YamlAccess &a = access();
    if (!a.yaml || !a.read) return -1;
    return reinterpret_cast<long (*)(object *, const char *, long, dictionary **)>(a.read)(a.yaml, filename,
                                                                                           path, d);
}

long dictionary_write_yaml(dictionary *d, const char *filename, short path)
{
    YamlAccess &a = access();
    if (!a.yaml || !a.write) return -1;
    return reinterpret_cast<long (*)(object *, dictionary *, const char *, long)>(a.write)(a.yaml, d,
                                                                                           filename, path);
}
