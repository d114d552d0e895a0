// A scheduler the test advances a millisecond at a time, and a patcher without a window
// that runs on it: box objects made while it is bound to "#P" take its scheduler, so
// their clocks and logical times are the test's.
#pragma once

#include <algorithm>

#include "builtins_support.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"

namespace builtins_test {

struct SteppedPatcher {
    scheduler *s = [] {
        scheduler *made = scheduler_new();
        if (made) scheduler_is_run_by_pluginterface(made);
        return made;
    }();
    scheduler *before = scheduler_set(s);
    object *patcher = [this] {
        jpatcher_api_init();
        auto *p = static_cast<object *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr));
        if (p) object_obex_store(p, gensym("#S"), reinterpret_cast<object *>(s));
        return p;
    }();
    double now = 0;

    // Runs the scheduler up to t, a millisecond at a time.
    void to(double t)
    {
        while (now < t) {
            now = std::min(now + 1, t);
            scheduler_run(s, now);
        }
    }
    // A box object of the class made inside the patcher.
    object *make(const char *classname, std::vector<atom> args = {})
    {
        symbol *key = gensym("#P");
        void *bound = key->thing;
        key->thing = patcher;
        auto *made = static_cast<object *>(
            object_new_typed(gensym("box"), gensym(classname), long(args.size()), args.data()));
        key->thing = bound;
        return made;
    }
    ~SteppedPatcher()
    {
        if (patcher) object_free(patcher);
        scheduler_set(before == scheduler_getglobal() ? nullptr : before);
        object_free(s);
    }
};

}  // namespace builtins_test
