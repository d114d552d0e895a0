// Entries of the interface definitions: the look-ups of keys that may have a form of
// their own for this platform, and the definitions the application read, kept for the
// program's run.
#include "graphics/menus/interface_entries.h"

#include "kernel/containers/entry_atoms.h"
#include "ruv/dictionary.h"
#include "ruv/jcommand.h"
#include "ruv/object.h"
#include "ruv/symbol.h"

namespace {

dictionary *s_interface = nullptr;

}  // namespace

symbol *jmenu_platform_getsym(dictionary *d, const char *key)
{
    if (!d || !key) return gensym("");
    return ruv_entry::platform_sym(ruv_entry::EntryKeys(d), ruv_entry::platform_key(key));
}

atom_long jmenu_platform_getlong(dictionary *d, const char *key)
{
    if (!d || !key) return 0;
    return ruv_entry::platform_long(ruv_entry::EntryKeys(d), ruv_entry::platform_key(key));
}

object *jmenu_platform_getatomarray(dictionary *d, const char *key)
{
    if (!d || !key) return nullptr;
    return ruv_entry::platform_list(ruv_entry::EntryKeys(d), ruv_entry::list_key(key));
}

dictionary *jmenu_interface_getdictionary(void)
{
    return s_interface;
}

void jmenu_interface_keepdictionary(dictionary *d)
{
    if (s_interface) object_free(s_interface);
    s_interface = d;
}
