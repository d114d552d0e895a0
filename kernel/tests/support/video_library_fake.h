// Stand-ins of the outside video library for tests: one object of a class of its own
// answering the twelve entry-point names the kernel binds. The kernel keeps a binding
// once made, so every test of a program shares this one object: while a test holds a
// VideoLibraryEntries, the object is bound to "tazzle" and its entry points call the
// functions that test gave; afterwards "tazzle" holds what it held before and the
// entry points do nothing (answering null), whichever test runs next.
#pragma once

#include <array>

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

namespace video_library_detail {

// The functions of the test that holds the entries, indexed by TZL_ENTRY_*.
inline std::array<method, TZL_ENTRY_COUNT> &current()
{
    static std::array<method, TZL_ENTRY_COUNT> entries{};
    return entries;
}

// Entry point `Which`, called by the kernel as R(Args...): the current function of the
// same type, or null.
template <int Which, typename R, typename... Args>
R forward(Args... args)
{
    auto fn = reinterpret_cast<R (*)(Args...)>(current()[Which]);
    return fn ? fn(args...) : R{};
}

inline void nothing() {}

inline object *engine()
{
    static object *bound = [] {
        ruvclass *c = class_new("ruvtest_video_library", nullptr, nullptr, sizeof(object), nullptr, 0);
        method entries[TZL_ENTRY_COUNT];
        for (method &m : entries) m = reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(nothing));
        entries[TZL_ENTRY_OBJECT_METHOD] = reinterpret_cast<method>(
            forward<TZL_ENTRY_OBJECT_METHOD, void *, void *, symbol *, void *, void *, void *, void *, void *,
                    void *, void *, void *>);
        entries[TZL_ENTRY_OBJECT_GETMETHOD] =
            reinterpret_cast<method>(forward<TZL_ENTRY_OBJECT_GETMETHOD, method, void *, symbol *>);
        entries[TZL_ENTRY_OBJECT_FINDREGISTERED] =
            reinterpret_cast<method>(forward<TZL_ENTRY_OBJECT_FINDREGISTERED, void *, symbol *>);
        entries[TZL_ENTRY_OBEX_TZLOB_GET] =
            reinterpret_cast<method>(forward<TZL_ENTRY_OBEX_TZLOB_GET, void *, void *>);
        for (int i = 0; i < TZL_ENTRY_COUNT; ++i)
            class_addmethod(c, entries[i], kVideoLibraryEntryNames[i], atomtype_cant, 0);
        return static_cast<object *>(object_alloc(c));
    }();
    return bound;
}

}  // namespace video_library_detail

// The video library answering with `entries` (indexed by TZL_ENTRY_*, with the kernel's
// signatures; null entries do nothing) for as long as this lives. Of the twelve, the
// object method, get-method, find-registered and inner-object entries are passed on.
class VideoLibraryEntries {
public:
    explicit VideoLibraryEntries(const method (&entries)[TZL_ENTRY_COUNT])
        : before_(gensym("tazzle")->thing)
    {
        auto &current = video_library_detail::current();
        for (int i = 0; i < TZL_ENTRY_COUNT; ++i) current[i] = entries[i];
        gensym("tazzle")->thing = video_library_detail::engine();
    }
    ~VideoLibraryEntries()
    {
        video_library_detail::current().fill(nullptr);
        gensym("tazzle")->thing = before_;
    }
    VideoLibraryEntries(const VideoLibraryEntries &) = delete;
    VideoLibraryEntries &operator=(const VideoLibraryEntries &) = delete;

private:
    void *before_;
};

}  // namespace ruvtest
