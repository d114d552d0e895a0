// The preferences the kernel defines for itself: the scheduler's throttles, slop
// and interval, overdrive and the redraw rate (served by the scheduler's own
// settings), and the application-wide choices that the editor's layers read by
// name; and the fonts the preferences name.
#include <string>

#include "kernel/prefs/preferences_internal.h"
#include "ruv/atom.h"
#include "ruv/mainthread.h"
#include "ruv/prefs.h"
#include "ruv/qelem.h"
#include "ruv/sched.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/systimer.h"

// The value of "startuptour" itself: define_kernel_preferences hands out this byte's address, so
// the byte has to live as long as the preference does. It starts on.
char g_ruv_startuptour = 1;

namespace {

// Hands one atom back by the getter convention, for all the getters below. A non-null array with a
// positive count gets its first atom overwritten; otherwise a one-atom block is allocated and left
// to the caller, since no pointer to it is kept here.
ruv_err answer(long *ac, atom **av, const atom &value)
{
    if (!ac || !av) return RUV_ERR_GENERIC;
    // Both must hold for the caller's array to be used: a leftover pointer with a count of 0 is
    // replaced, not written through. The count ends as 1 even if the array had room for 4.
    if (*ac <= 0 || !*av) {
        *av = static_cast<atom *>(sysmem_newptr(sizeof(atom)));
        if (!*av) return RUV_ERR_OUT_OF_MEMORY;
    }
    **av = value;
    *ac = 1;
    return RUV_ERR_NONE;
}

ruv_err answer_long(long *ac, atom **av, atom_long v)
{
    atom a{};
    atom_setlong(&a, v);
    return answer(ac, av, a);
}

ruv_err answer_float(long *ac, atom **av, double v)
{
    atom a{};
    atom_setfloat(&a, v);
    return answer(ac, av, a);
}

// A throttle below 1 would stop its queue: refused, as the application's own
// messages refuse it.
bool throttle_arg(long ac, atom *av, int64_t &n)
{
    if (ac < 1 || !av || (av[0].type != atomtype_long && av[0].type != atomtype_float)) return false;
    // The limit applies to the converted integer, so a float is judged after conversion. It also
    // keeps -1 away from the throttle functions, to which the getters below pass -1 to read the
    // count without changing it.
    n = atom_getlong(&av[0]);
    return n >= 1;
}

// The setters of the throttles: the new count goes to the scheduler's function.
template <auto Throttle>
ruv_err set_throttle(object *, object *, long ac, atom *av)
{
    int64_t n = 0;
    if (!throttle_arg(ac, av, n)) return RUV_ERR_GENERIC;
    // The function is a template argument, so each instance has an address of its own to put in
    // the table. The previous count is not wanted here, hence the null.
    Throttle(n, nullptr);
    return RUV_ERR_NONE;
}

ruv_err get_pollthrottle(object *, object *, long *ac, atom **av)
{
    return answer_long(ac, av, sched_setpollthrottle(-1, nullptr));
}

ruv_err get_queuethrottle(object *, object *, long *ac, atom **av)
{
    return answer_long(ac, av, sched_setqueuethrottle(-1, nullptr));
}

ruv_err get_sysqelemthrottle(object *, object *, long *ac, atom **av)
{
    int64_t old = 0;
    // This one reports the current count through its pointer argument, where the two above return
    // it.
    sysqelem_setthrottle(-1, &old);
    return answer_long(ac, av, old);
}

ruv_err get_slop(object *, object *, long *ac, atom **av)
{
    double old = 0;
    // Reads the slop by passing a negative value with a place for the current one; set_slop keeps
    // values under 1 from reaching the function.
    sched_setslop(&old, -1.0);
    return answer_float(ac, av, old);
}
ruv_err set_slop(object *, object *, long ac, atom *av)
{
    if (ac < 1 || !av) return RUV_ERR_GENERIC;
    double slop = atom_getfloat(&av[0]);
    // Negated so that NaN, for which every such comparison is false, is refused along with values
    // below 1; slop < 1.0 would let it through. set_interval tests in the same way.
    if (!(slop >= 1.0)) return RUV_ERR_GENERIC;
    sched_setslop(nullptr, slop);
    return RUV_ERR_NONE;
}

ruv_err get_interval(object *, object *, long *ac, atom **av)
{
    return answer_float(ac, av, systimer_getinterval());
}
ruv_err set_interval(object *, object *, long ac, atom *av)
{
    if (ac < 1 || !av) return RUV_ERR_GENERIC;
    double ms = atom_getfloat(&av[0]);
    if (!(ms > 0.0)) return RUV_ERR_GENERIC;
    systimer_setinterval(ms);
    return RUV_ERR_NONE;
}

ruv_err get_overdrive(object *, object *, long *ac, atom **av)
{
    return answer_long(ac, av, ruv_getoverdrive());
}
ruv_err set_overdrive(object *, object *, long ac, atom *av)
{
    if (ac < 1 || !av) return RUV_ERR_GENERIC;
    ruv_overdrive(atom_getlong(&av[0]) != 0 ? 1 : 0);
    return RUV_ERR_NONE;
}

ruv_err get_refreshrate(object *, object *, long *ac, atom **av)
{
    // The queue counts milliseconds between flushes while the preference is in Hz: 20 ms reads as
    // 1000 / 20 = 50. A period of 0 or less reads as 0, which avoids the division.
    double ms = sysqelem_getflushrate();
    return answer_float(ac, av, ms > 0.0 ? 1000.0 / ms : 0.0);
}
ruv_err set_refreshrate(object *, object *, long ac, atom *av)
{
    if (ac < 1 || !av) return RUV_ERR_GENERIC;
    double rate = atom_getfloat(&av[0]);
    if (rate < 0.0) return RUV_ERR_GENERIC;
    // 0 is accepted but leaves the flush period as it was, having no period to convert to; a rate
    // of 50 becomes 20 ms.
    if (rate != 0.0) sysqelem_setflushrate(1000.0 / rate);
    return RUV_ERR_NONE;
}

// The cast drops the signature, so the compiler cannot check an accessor put in the table: it must
// take two object pointers, then ac and av, as those above do.
#define FN(f) reinterpret_cast<method>(f)

struct Served {
    const char *name, *type, *label, *style;
    method get, set;
};

// Choices kept in the store; `deflt` is the starting value as message text.
struct Held {
    // Rows are filled by position, so a field added or moved here means going through the whole
    // table. A null deflt means that no default is set.
    const char *name, *type, *label, *style, *category;
    long prefflags;
    const char *deflt;
};

void set_default(const char *name, const char *type, const char *text)
{
    if (!text) return;
    atom a{};
    // The type decides how the text is read: "350" as long becomes 350, "12" as float64 becomes
    // 12.0, and char is read as an integer. std::stod and std::stoll throw on text that holds no
    // number, so numeric rows need numeric text.
    std::string t = type;
    if (t == "symbol")
        atom_setsym(&a, gensym(text));
    else if (t == "float64" || t == "float32")
        atom_setfloat(&a, std::stod(text));
    else
        atom_setlong(&a, std::stoll(text));
    preferences_setdefault(gensym(name), 1, &a);
}

}  // namespace

namespace ruv_prefs {

void define_kernel_preferences()
{
    static const Served served[] = {
        {"pollthrottle", "long", "Scheduler Poll Throttle", nullptr, FN(get_pollthrottle),
         FN(set_throttle<sched_setpollthrottle>)},
        {"queuethrottle", "long", "Queue Throttle", nullptr, FN(get_queuethrottle),
         FN(set_throttle<sched_setqueuethrottle>)},
        {"sysqelemthrottle", "long", "Redraw Queue Throttle", nullptr, FN(get_sysqelemthrottle),
         FN(set_throttle<sysqelem_setthrottle>)},
        {"slop", "float64", "Scheduler Slop (ms)", nullptr, FN(get_slop), FN(set_slop)},
        {"interval", "float64", "Scheduler Interval (ms)", nullptr, FN(get_interval), FN(set_interval)},
        {"overdrive", "char", "Overdrive", "onoff", FN(get_overdrive), FN(set_overdrive)},
        {"refreshrate", "float64", "Refresh Rate (Hz)", nullptr, FN(get_refreshrate), FN(set_refreshrate)},
    };
    for (const Served &s : served)
        preferences_define(s.name, s.type, s.label, s.style, "Scheduler", 0, s.get, s.set, 0);

    static const Held held[] = {
        {"restorewindows", "char", "Restore Windows", "onoff", "Interface", 0, "1"},
        {"autocompletionspace", "char", "Space Bar Accepts Autocompletion", "onoff", "Interface", 0, "0"},
        {"helpinlockedpatchers", "char", "Help In Locked Patchers", "onoff", "Assistance", 0, "1"},
        {"assistance", "char", "Assistance", "onoff", "Assistance", 0, "1"},
        {"layoutbubbles", "char", "Layout Bubbles", "onoff", "Patching", 0, "1"},
        {"wiggletime", "long", "Patch Cord Wiggle Time (ms)", nullptr, "Patching", 0, "350"},
        {"autoconnectusesmouseposition", "char", "Auto-Connect Uses Mouse Position", "onoff", "Patching", 0,
         "0"},
        {"constrainduplicates", "char", "Keep Duplicated Objects in View", "onoff", "Patching", 0, "1"},
        {"patchingmechanics", "char", "Patching Mechanics", "onoff", "Patching", 0, "1"},
        {"autofixwidth", "char", "Fix Width of New Objects", "onoff", "Patching", 0, "1"},
        {"probeenable", "char", "Probing", "onoff", "Debugging", 0, "0"},
        {"eventprobing", "char", "Event Probing", "onoff", "Debugging", 0, "0"},
        {"setscrollbarmode", "long", "Scrollbars", "enumindex", "Interface", 0, "0"},
        {"export_dpi", "long", "Image Export Resolution (dpi)", nullptr, "Interface", 0, "72"},
        {"crashrecovery", "symbol", "Crash Recovery", "enum", "File", 0, "always"},
        {"externaleditor", "symbol", "External Text Editor", "text_onesymbol", "File", 0, nullptr},
        {"savedfilestosearchpath", "char", "Add Saved Files to the Search Path", "onoff", "File", 0, "1"},
        {"imprintdefaults", "char", "Imprinted Documents Set Defaults", "onoff", "File", 0, "0"},
        {"projectsfolder", "symbol", "Default Projects Folder", "file", "File", 0, nullptr},
        {"videoengine", "symbol", "Video Engine", "enum", "Video", 0, nullptr},
        {"glengine", "symbol", "OpenGL Engine", "enum", "Video", 0, nullptr},
        {"defaultglcontext", "symbol", "Default OpenGL Context", "text_onesymbol", "Video", 0, nullptr},
        {"defaultfontname", "symbol", "Default Font", "font", "Interface", 0, "Arial"},
        {"defaultfontsize", "float64", "Default Font Size", nullptr, "Interface", 0, "12"},
    };
    for (const Held &h : held) {
        // Null accessors leave the value with the store, unlike the rows above, whose values stay
        // with the scheduler's settings.
        preferences_define(h.name, h.type, h.label, h.style, h.category, 0, nullptr, nullptr, h.prefflags);
        set_default(h.name, h.type, h.deflt);
    }
    preferences_defineoption("startuptour", "Show Tour on Startup", "Interface", &g_ruv_startuptour, nullptr,
                             0);
}

}  // namespace ruv_prefs

symbol *preferences_getdefaultfontname(void)
{
    symbol *s = preferences_getsym(gensym("defaultfontname"));
    // The fallback repeats the default in the table above; change the two together.
    return s == ps_ ? gensym("Arial") : s;
}

double preferences_getdefaultfontsize(void)
{
    double size = preferences_getfloat(gensym("defaultfontsize"));
    // Zero, negative and NaN sizes all fail the test and give 12, the same as the table's default.
    return size > 0.0 ? size : 12.0;
}

symbol *preferences_getsystemfontname(void)
{
    return gensym("Arial");
}

symbol *preferences_getsystemfontname_style(long bold, long italic)
{
    // The combined case has to come first: tested later, bold = 1 with italic = 1 would already
    // have returned "Arial Bold".
    if (bold && italic) return gensym("Arial Bold Italic");
    if (bold) return gensym("Arial Bold");
    if (italic) return gensym("Arial Italic");
    return gensym("Arial");
}
