// The user's choices about packages, whether each is enabled and which domain's copy is
// active, kept in "ruvpackages.json" in the preferences folder and read on first use.
#include "ruv/dictionary.h"
#include "ruv/object.h"
#include "ruv/packages.h"
#include "ruv/prefs.h"
#include "ruv/symbol.h"

namespace {

constexpr const char *kStateFile = "ruvpackages.json";

dictionary *s_packages_prefdict = nullptr;

dictionary *record_of(symbol *name)
{
    object *record = nullptr;
    dictionary *state = packages_prefdict_get();
    if (!name || !state || dictionary_getdictionary(state, name, &record) != 0) return nullptr;
    return reinterpret_cast<dictionary *>(record);
}

}  // namespace

dictionary *packages_prefdict_get(void)
{
    if (!s_packages_prefdict) {
        dictionary *read = nullptr;
        // A missing or damaged file is an empty state: every package enabled.
        if (preferences_readdictionary(kStateFile, &read) != 0 || !read) read = dictionary_new();
        s_packages_prefdict = read;
    }
    return s_packages_prefdict;
}

void packages_prefdict_update(dictionary *dict)
{
    if (!dict) return;
    preferences_writedictionary(dict, kStateFile);
    if (s_packages_prefdict && s_packages_prefdict != dict) object_free(s_packages_prefdict);
    s_packages_prefdict = dict;
}

long packages_getenable(symbol *name)
{
    atom_long enable = 1;
    dictionary *record = record_of(name);
    if (record && dictionary_hasentry(record, gensym("enable")))
        dictionary_getlong(record, gensym("enable"), &enable);
    return enable ? 1 : 0;
}

long packages_getactivedomain(symbol *name)
{
    atom_long domain = 0;
    if (dictionary *record = record_of(name)) dictionary_getlong(record, gensym("domain"), &domain);
    return (long)domain;
}
