// The front end's path form, and the notices it takes without acting on them yet: no
// further built-in content, no files indexed on their own outside the search path,
// no tags or criteria of the older interface.
#include "ruv/path.h"
#include "ruv/ruvdb.h"
#include "ruv/symbol.h"

void ruvdb_pathname_conform(const char *source, char *destination)
{
    if (!destination) return;
    destination[0] = 0;
    if (source) path_nameconform(source, destination, PATH_STYLE_KERNEL, PATH_TYPE_DATABASE);
}

symbol *ruvdb_q31repos(void)
{
    return nullptr;
}

void ruvdb_config(void) {}
void ruvdb_update_setready(long) {}
void ruvdb_setdroponquit(void) {}
void ruvdb_enablenotifications(long) {}
void ruvdb_user_singleton_add(const char *) {}
void ruvdb_user_singleton_remove(const char *) {}
long ruvdb_user_singleton_exists(const char *)
{
    return 0;
}
void ruvdb_user_singleton_drop(void) {}
void ruvdb_user_singleton_purge(void) {}
void ruvdb_transaction_start(void) {}
void ruvdb_transaction_end(void) {}
void ruvdb_tag(const char *, const char *, symbol *) {}
long ruvdb_object_typed(object *, symbol *)
{
    return 0;
}
long ruvdb_search_sprintf(void)
{
    return -1;
}
void ruvdb_filter(void) {}
long ruvdb_reset(void)
{
    return 0;
}
