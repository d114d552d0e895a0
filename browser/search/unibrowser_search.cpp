// The search module's start-up: the token class, the module's symbols and the object
// of the day published for the browser backend, which knows it only by name.
#include "ruv/unibrowser_search.h"

#include <atomic>

#include "browser/search/searchterm_token.h"
#include "ruv/class.h"
#include "ruv/symbol.h"

void unibrowser_search_initclass(void)
{
    static std::atomic<bool> done{false};
    if (done.exchange(true)) return;
    if (!class_findbyname(gensym("nobox"), gensym("searchterm_token"))) {
        ruvclass *c = class_new("searchterm_token", reinterpret_cast<method>(searchterm_token_new),
                                reinterpret_cast<method>(searchterm_token_free), sizeof(t_searchterm_token),
                                nullptr, 0);
        if (c) class_register(gensym("nobox"), c);
    }
    for (const char *name : {"searchterm_token", "sqlresult", "tags", "other", "filelist", "getcontents",
                             "optimized", "elements", "snippetinfo", "gensnippet"})
        gensym(name);
    gensym("##unibrowser_search_ootd##")->thing = reinterpret_cast<void *>(unibrowser_search_ootd);
}
