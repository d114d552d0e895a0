// "probe.scope~": the oscilloscope visualiser of a probed signal cord. It owns an
// automatic scope and forwards to it: each channel's trace finds the signal's period by
// itself. The bundle makes its one instance when it loads and puts it into the engine's
// visualiser list.
#include "ruv/class.h"
#include "ruv/common_symbols.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/translation.h"
#include "scope_automatic.h"

namespace {

using probes::as_method;

using perform_channel_fn = void (*)(object *, long, double *, long);
using paint_channel_fn = void (*)(object *, t_jgraphics *, long, jrgba *, jrgba *, double, double, double,
                                  double);

}  // namespace

// Null until probescope_initclass has registered the class; the same pointer guards against
// registering it twice, and probescope_new allocates from it.
ruvclass *s_probescope_class = nullptr;
symbol *ps_visualizers_list = nullptr;
t_probescope *s_probescope_instance = nullptr;

SCOPE_EXPORT void probescope_addvisualizer(t_probescope *x)
{
    probes::add_visualizer(x);
}

SCOPE_EXPORT void probescope_removevisualizer(t_probescope *x)
{
    probes::remove_visualizer(x);
}

// Setup takes the channel count and rate first, and the clear follows it. With no inner scope
// there is nothing to prepare.
SCOPE_EXPORT void probescope_prepare(t_probescope *x, void *, long channels, double sr)
{
    if (!x->automatic) return;
    scope_automatic_setup(x->automatic, channels, sr);
    object_method(x->automatic, gensym("clear"));
}

// Channels are absolute numbers that also index vectors, so the array must reach first + count -
// 1. Negative channels are skipped: first -1 with count 3 runs channels 0 and 1.
SCOPE_EXPORT void probescope_perform(t_probescope *x, double **vectors, long first, long count, long n)
{
    // The pointer is null whenever the inner scope is, so this one test also guards the use of
    // x->automatic in the loop.
    auto fn = reinterpret_cast<perform_channel_fn>(x->perform_channel);
    if (!fn || !vectors) return;
    for (long c = first; c < first + count; ++c)
        if (c >= 0) fn(&x->automatic->ob, c, vectors[c], n);
}

SCOPE_EXPORT void probescope_paintchannels(t_probescope *x, t_jgraphics *g, long first, long count,
                                           jrgba *signal, jrgba *text, long width, long, long chanheight)
{
    auto fn = reinterpret_cast<paint_channel_fn>(x->paint_channel);
    if (!fn) return;
    // Strips stack downwards with a one pixel margin above and below. With chanheight 40 the
    // second strip starts at y 41 and is 38 high, ending at 79 of its 40 to 80 band.
    for (long i = 0; i < count; ++i)
        fn(&x->automatic->ob, g, first + i, signal, text, 0, 1 + static_cast<double>(i * chanheight),
           static_cast<double>(width), static_cast<double>(chanheight - 2));
}

SCOPE_EXPORT void probescope_getname(t_probescope *, char *name)
{
    if (name) sprintf_tr(name, "Scope");
}

SCOPE_EXPORT void probescope_stop(t_probescope *) {}

SCOPE_EXPORT void *probescope_new(void)
{
    auto *x = static_cast<t_probescope *>(object_alloc(s_probescope_class));
    if (!x) return nullptr;
    // If the inner scope can't be made, both method pointers stay null and the instance is still
    // listed; its prepare, perform and paint calls then do nothing.
    x->automatic = static_cast<t_scope_automatic *>(
        object_new_typed(gensym("nobox"), gensym("scope_automatic~"), 0, nullptr));
    // Looked up once: the audio thread never searches a method table.
    x->perform_channel = x->automatic ? zgetfn(x->automatic, gensym("perform_channel")) : nullptr;
    x->paint_channel = x->automatic ? zgetfn(x->automatic, gensym("paint_channel")) : nullptr;
    // Added last, so the instance enters the list with its method pointers already filled in.
    probescope_addvisualizer(x);
    return x;
}

SCOPE_EXPORT void probescope_free(t_probescope *x)
{
    // Leaves the list before the inner scope it forwards to is freed.
    probescope_removevisualizer(x);
    if (x->automatic) object_free(x->automatic);
    x->automatic = nullptr;
}

SCOPE_EXPORT void probescope_initclass(void)
{
    if (s_probescope_class) return;
    ruvclass *c = probes::visualizer_class(
        "probe.scope~", static_cast<long>(sizeof(t_probescope)),
        {as_method(probescope_new), as_method(probescope_free), as_method(probescope_prepare), as_method(probescope_perform),
         as_method(probescope_paintchannels), as_method(probescope_getname), as_method(probescope_stop)});
    class_register(gensym("nobox"), c);
    s_probescope_class = c;
}

SCOPE_EXPORT void ext_main(void *)
{
    common_symbols_init();
    // The inner scope's class is set up first, because probescope_new creates a scope_automatic~
    // by name.
    scope_automatic_initclass();
    probescope_initclass();
    ps_visualizers_list = gensym("__visualizers_list__");
    if (!s_probescope_instance) s_probescope_instance = static_cast<t_probescope *>(probescope_new());
}
