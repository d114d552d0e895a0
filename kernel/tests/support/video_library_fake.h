// Stand-ins of the outside video library for tests: an object of a class of its own
// bound to "tazzle", answering the twelve entry-point names the kernel binds, each
// with the function the test gives (a do-nothing one where it gives none). The
// binding stays for the rest of the test program.
#pragma once

#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/symbol.h"

namespace ruvtest {

inline constexpr const char *kVideoLibraryEntryNames[TZL_ENTRY_COUNT] = {
    "exp_tzl_object_method",
    "exp_tzl_object_getmethod",
    "exp_tzl_object_findregistered",
    "exp_ruv_tzl_obex_tzlob_get",
    "exp_ruv_tzl_method_is_attr",
    "exp_ruv_tzl_method_is_undocumented",
    "exp_ruv_tzl_method_is_groupreference",
    "exp_ruv_tzl_obex_attrlist_get",
    "exp_tzl_mop_ioproc_tosym",
    "exp_ruv_tzl_classex_get",
    "exp_ruv_defer_method",
    "exp_ruv_tzl_usurp_method",
};

inline void video_library_entry_nothing() {}

// `entries` is indexed by TZL_ENTRY_*; null entries do nothing.
inline void bind_video_library(const char *classname, const method (&entries)[TZL_ENTRY_COUNT])
{
    ruvclass *engine = class_new(classname, nullptr, nullptr, sizeof(object), nullptr, 0);
    for (int i = 0; i < TZL_ENTRY_COUNT; ++i) {
        method fn =
            entries[i]
                ? entries[i]
                : reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(video_library_entry_nothing));
        class_addmethod(engine, fn, kVideoLibraryEntryNames[i], atomtype_cant, 0);
    }
    gensym("tazzle")->thing = object_alloc(engine);
}

}  // namespace ruvtest
