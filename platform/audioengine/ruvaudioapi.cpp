// The audio engine stand-in: the processing state and sample rate, the allocator the
// drivers take their buffers from, and the control object bound to "dsp". The control
// object takes "attr_dspstate" (what sys_getdspstate reports) and accepts the messages
// drivers send the engine, keeping each as a line of text that a test can read back.
#include "platform/audioengine/ruvaudioapi.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/audioengine/plughost.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/symbol.h"

namespace {

std::atomic<long> g_dspstate{0};
std::atomic<long> g_processflag{0};
std::atomic<float> g_sr{44100.0f};

std::mutex g_log_lock;
std::string g_log;

ruvclass *s_control_class = nullptr;
object *g_control = nullptr;

}  // namespace

void ruvaudio_note(symbol *selector, long argc, atom *argv)
{
    std::string line = selector->name;
    for (long i = 0; i < argc; ++i) {
        line += ' ';
        switch (argv[i].type) {
            case atomtype_long:
                line += std::to_string(atom_getlong(argv + i));
                break;
            case atomtype_float:
                line += std::to_string(atom_getfloat(argv + i));
                break;
            case atomtype_sym:
                line += atom_getsym(argv + i)->name;
                break;
            default:
                line += '?';
                break;
        }
    }
    std::lock_guard guard(g_log_lock);
    g_log += line;
    g_log += '\n';
}

namespace {

void control_dspstate(object *, symbol *s, long argc, atom *argv)
{
    if (argc >= 1) g_dspstate.store(atom_getlong(argv) != 0 ? 1 : 0);
    ruvaudio_note(s, argc, argv);
}

void control_prefsr(object *, symbol *s, long argc, atom *argv)
{
    if (argc >= 1 && atom_getfloat(argv) > 0) g_sr.store(float(atom_getfloat(argv)));
    ruvaudio_note(s, argc, argv);
}

void control_note(object *, symbol *s, long argc, atom *argv)
{
    ruvaudio_note(s, argc, argv);
}

void *control_new(void)
{
    return object_alloc(s_control_class);
}

}  // namespace

long sys_getdspstate(void)
{
    return g_dspstate.load();
}

// No signal chain runs here, so no object of one is running.
long sys_getdspobjdspstate(object *)
{
    return 0;
}

float sys_getsr(void)
{
    return g_sr.load();
}

void sys_setprocessflag(long on)
{
    g_processflag.store(on ? 1 : 0);
}

char *t_getbytes(long size)
{
    return static_cast<char *>(std::malloc(size_t(size > 0 ? size : 1)));
}

void t_freebytes(void *p, long)
{
    std::free(p);
}

void set_zero64(double *samples, long n)
{
    if (samples && n > 0) std::memset(samples, 0, size_t(n) * sizeof(double));
}

void dsp_add64(object *chain, object *x, dsp_perform64 fn, long flags, void *userparam)
{
    if (!chain || !fn || object_isnogood(chain)) return;
    using Add = void (*)(object *, object *, dsp_perform64, long, void *);
    if (auto add = reinterpret_cast<Add>(zgetfn(chain, gensym("add64")))) add(chain, x, fn, flags, userparam);
}

void ruvaudio_init(void)
{
    if (g_control) return;
    if (!s_control_class) {
        ruvclass *c = class_new("ruvaudio_control", reinterpret_cast<method>(control_new), nullptr,
                                long(sizeof(object)), nullptr, 0);
        class_addmethod(c, reinterpret_cast<method>(control_dspstate), "attr_dspstate", atomtype_gimme, 0);
        class_addmethod(c, reinterpret_cast<method>(control_prefsr), "prefsr", atomtype_gimme, 0);
        for (const char *name : {"iovs", "reset", "initui", "stop", "inremapname", "outremapname"})
            class_addmethod(c, reinterpret_cast<method>(control_note), name, atomtype_gimme, 0);
        class_register(gensym("nobox"), c);
        s_control_class = c;
    }
    g_control = static_cast<object *>(object_new(gensym("nobox"), gensym("ruvaudio_control")));
    gensym("dsp")->thing = g_control;
    buffer_initclass();
    plughost_initclass();
    // The signal bubble's visualisers: their list and functions at once, for a client
    // to find; the visualisers themselves when a bubble first asks for them, since at
    // start-up they would take as long as everything else together.
    visualizers_bind();
    gensym("visualizers_load")->thing = reinterpret_cast<object *>(visualizers_load);
}

void ruvaudio_shutdown(void)
{
    if (!g_control) return;
    if (gensym("dsp")->thing == g_control) gensym("dsp")->thing = nullptr;
    if (gensym("visualizers_load")->thing == reinterpret_cast<object *>(visualizers_load))
        gensym("visualizers_load")->thing = nullptr;
    visualizers_unbind();
    object_free(g_control);
    g_control = nullptr;
    g_dspstate.store(0);
}

// What the control object was told since the last call, one message a line; the
// caller frees the text with free().
RUVAUDIO_API char *ruvaudio_takelog(void)
{
    std::lock_guard guard(g_log_lock);
    char *text = strdup(g_log.c_str());
    g_log.clear();
    return text;
}

// The process flag drivers raise around each process call.
RUVAUDIO_API long ruvaudio_getprocessflag(void)
{
    return g_processflag.load();
}
