// The engine's presence in the kernel: its built-in classes made on first use, the
// engine's object bound to "tazzle" and "tzl" answering the twelve entries the kernel
// binds and the GL status and readback messages, and the start of GL when a class is
// asked for that the engine does not know.
#include <atomic>
#include <mutex>

#include "platform/tazzle/tazzle_internal.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/defer.h"
#include "ruv/dispatch.h"
#include "ruv/loader.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/symbol.h"

namespace tazzle_internal {
void init_attribute_classes();
void init_matrix_class();
void init_anim_node_class();
}  // namespace tazzle_internal

namespace {

using InitGl = void (*)(void);

std::atomic<bool> g_gl_started{false};

void *entry_object_method(void *x, symbol *s, void *a1, void *a2, void *a3, void *a4, void *a5, void *a6,
                          void *a7, void *a8)
{
    return tzl_object_method(x, s, a1, a2, a3, a4, a5, a6, a7, a8);
}

method entry_object_getmethod(void *x, symbol *s)
{
    return tzl_object_getmethod(x, s);
}

void *entry_findregistered(symbol *name)
{
    return tzl_object_findregistered(name);
}

// Documentation questions and method takeovers: the engine's boxes do not use them yet,
// so each answers that there is nothing.
void *entry_nothing()
{
    return nullptr;
}

void *entry_defer(void *x, method fn, symbol *s, long argc, atom *argv)
{
    return defer(x, fn, s, argc, argv);
}

// The GL status and readback messages. The bundle publishes its show function in the
// thing of "orvanestatus_show" and its readback setting in that of "_tzl_glreadback".
using ShowStatus = object *(*)(long flag);

symbol *&engine_readback()
{
    static symbol *method = gensym("fbo");
    return method;
}

// "glstatus" shows the status window; "glstatus copy" copies its report to the clipboard.
void *engine_glstatus(object *, symbol *, long argc, atom *argv)
{
    // Asking for the status starts GL, as the first GL object does.
    if (!gensym("orvanestatus_show")->thing) tazzle_internal::start_gl();
    auto show = reinterpret_cast<ShowStatus>(gensym("orvanestatus_show")->thing);
    if (!show) {
        object_error(nullptr, "tazzle: glstatus: GL is not started");
        return nullptr;
    }
    if (argc > 0 && atom_getsym(argv) == gensym("copy")) {
        if (object *status = show(1)) object_method(status, gensym("copy"));
    } else {
        show(0);
    }
    return nullptr;
}

void *engine_getglreadback(object *)
{
    return engine_readback();
}

// "glreadback" with "fbo", "rtt" or "ctt": kept, and given to the textures of the bundle.
void *engine_glreadback(object *, symbol *, long argc, atom *argv)
{
    symbol *value = argc > 0 ? atom_getsym(argv) : nullptr;
    if (value != gensym("fbo") && value != gensym("rtt") && value != gensym("ctt")) {
        object_error(nullptr, "tazzle: glreadback: expected fbo, rtt or ctt");
        return nullptr;
    }
    engine_readback() = value;
    if (auto setting = static_cast<symbol **>(gensym("_tzl_glreadback")->thing)) *setting = value;
    return nullptr;
}

object *make_engine_object()
{
    ruvclass *c = class_new("tazzle", nullptr, nullptr, (long)sizeof(object), nullptr, 0);
    if (!c) return nullptr;
    const auto m = [](auto fn) { return reinterpret_cast<method>(fn); };
    method entries[TZL_ENTRY_COUNT];
    for (method &e : entries) e = m(entry_nothing);
    entries[TZL_ENTRY_OBJECT_METHOD] = m(entry_object_method);
    entries[TZL_ENTRY_OBJECT_GETMETHOD] = m(entry_object_getmethod);
    entries[TZL_ENTRY_OBJECT_FINDREGISTERED] = m(entry_findregistered);
    entries[TZL_ENTRY_DEFER_METHOD] = m(entry_defer);
    entries[TZL_ENTRY_OBEX_TZLOB_GET] = m(ruv_tzl_obex_tzlob_get);
    for (long i = 0; i < TZL_ENTRY_COUNT; ++i)
        class_addmethod(c, entries[i], obex_tzl_entry_name(i), atomtype_cant, 0);
    class_addmethod(c, m(engine_glstatus), "glstatus", atomtype_gimme, 0);
    class_addmethod(c, m(engine_getglreadback), "getglreadback", atomtype_cant, 0);
    class_addmethod(c, m(engine_glreadback), "glreadback", atomtype_gimme, 0);
    return static_cast<object *>(object_alloc(c));
}

}  // namespace

namespace tazzle_internal {

void init_builtin_classes()
{
    init_attribute_classes();
    init_matrix_class();
    init_anim_node_class();
}

void unknown_class(symbol *name)
{
    (void)name;
    start_gl();
}

void start_gl()
{
    if (g_gl_started.exchange(true)) return;
    if (!class_findbyname(gensym("nobox"), gensym("orvanestatus"))) {
        char file[MAX_PATH_CHARS] = "orvane.rvq";
        short path = 0;
        long type = 0;
        if (locatefile_extended(file, &path, &type, nullptr, 0) == 0) external_load(file, path, nullptr);
    }
    if (!class_findbyname(gensym("nobox"), gensym("orvanestatus"))) return;
    if (auto init = reinterpret_cast<InitGl>(gensym("orvanestatus_initgl")->thing)) init();
}

}  // namespace tazzle_internal

extern "C" {

TAZZLE_API object *tzl_engine_bind(void)
{
    static object *engine = make_engine_object();
    if (!engine) return nullptr;
    gensym("tazzle")->thing = engine;
    gensym("tzl")->thing = engine;
    return engine;
}

TAZZLE_API void tzl_gl_start(void)
{
    tazzle_internal::start_gl();
}

TAZZLE_API void tzl_gl_start_reset(void)
{
    g_gl_started.store(false);
}

}  // extern "C"
