// The file index's hooks: the search path's folders as the index last heard of them,
// so that each change of the list tells it of exactly the folders that joined or left.
// The hooks are called outside the layer's locks; they may call back into it.
#include <algorithm>
#include <mutex>
#include <vector>

#include "path_internal.h"
#include "ruv/path.h"

using namespace ruv::paths;

namespace {

struct IndexHooks {
    std::mutex lock;
    bool installed = false;
    path_indexhooks hooks{};
    std::vector<short> told;  // the folders the index holds, in the order it heard of them
};

IndexHooks &state()
{
    static IndexHooks s;
    return s;
}

}  // namespace

namespace ruv::paths {

void index_note_search_changed()
{
    IndexHooks &s = state();
    std::vector<short> joined, left;
    path_indexhooks hooks;
    {
        std::lock_guard guard(s.lock);
        if (!s.installed) return;
        hooks = s.hooks;
        std::vector<short> now;
        for (const LookupFolder &f : list_snapshot(PATH_LIST_SEARCH)->folders) now.push_back(f.id);
        for (short id : s.told)
            if (std::find(now.begin(), now.end(), id) == now.end()) left.push_back(id);
        for (short id : now)
            if (std::find(s.told.begin(), s.told.end(), id) == s.told.end()) joined.push_back(id);
        s.told = std::move(now);
    }
    if (hooks.removefolder)
        for (short id : left) hooks.removefolder(id);
    if (hooks.addfolder)
        for (short id : joined) hooks.addfolder(id);
}

long index_note_file(const char *fullpath, bool added)
{
    IndexHooks &s = state();
    long (*fn)(const char *) = nullptr;
    {
        std::lock_guard guard(s.lock);
        if (s.installed) fn = added ? s.hooks.addfile : s.hooks.removefile;
    }
    return fn ? fn(fullpath) : -1;
}

void index_note_config()
{
    IndexHooks &s = state();
    void (*fn)() = nullptr;
    {
        std::lock_guard guard(s.lock);
        if (s.installed) fn = s.hooks.config;
    }
    if (fn) fn();
}

}  // namespace ruv::paths

void path_setindexhooks(const path_indexhooks *hooks)
{
    IndexHooks &s = state();
    {
        std::lock_guard guard(s.lock);
        s.installed = hooks != nullptr;
        s.hooks = hooks ? *hooks : path_indexhooks{};
        s.told.clear();
    }
    if (hooks) index_note_search_changed();
}
