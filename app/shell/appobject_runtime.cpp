// The application object's runtime settings and queries: the timer and scheduler
// tuning, the event interval, overdrive through its preference, the redraw period
// and throttles, the stored options and flags, the platform queries and the
// re-sending forms "system" and "runtime".
#include "app/shell/appobject_runtime.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "app/shell/appobject_internal.h"
#include "app/shell/debugger.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/collective.h"
#include "ruv/dialogs.h"
#include "ruv/dispatch.h"
#include "ruv/ipc.h"
#include "ruv/loader.h"
#include "ruv/mainthread.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/qelem.h"
#include "ruv/sched.h"
#include "ruv/startup.h"
#include "ruv/strutils.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/systimer.h"
#include "ruv/translation.h"
#include "ruv/typedcall.h"

// Small message handlers that share one pattern. A setter tests or normalises its argument, then
// calls the timer, scheduler or queue functions, sets a global flag or stores into g_options; a
// getter hands the current value and its receiver symbol to a reply helper. Overdrive and the
// event interval are set through attributes of the object instead. system and runtime test their
// first atom and, when it matches, give the remaining atoms to resend, which sends them back to
// the same object as a new message.
char g_ruv_flush = 1;
char g_ruv_statusitemoff = 0;

namespace appobject {

namespace {

// Options that only their own getters read, or nothing reads.
struct StoredOptions {
    short patcherwidth = 600;
    short patcherheight = 400;
    char sortpatcherdictonsave = 1;
    char dbenable = 0;
    atom_long userprefcfminstall = 0;
    char lowprioritycollectives = 0;
    char showstylemap = 0;
    char mempagealign = 0;
    char optionsdirty = 0;
    short scrollbarwidth = 10;
};
// One copy for the whole process, not one per AppObject, which is why the handlers that use it
// leave their object parameter unnamed.
StoredOptions g_options;

symbol *s_overdrive()
{
    // Looked up on the first call rather than during static initialisation, then kept; gensym
    // gives the same pointer for the same name.
    static symbol *s = gensym("overdrive");
    return s;
}

void set_overdrive_preference(AppObject *x, long on)
{
    // Any non-zero argument is stored as 1, so 5 and -1 both turn overdrive on.
    object_attr_setlong(x, s_overdrive(), on ? 1 : 0);
}

}  // namespace

// ---- timer and scheduler -------------------------------------------------------------

void set_timer(AppObject *, double ms)
{
    systimer_settime(ms);
}

void interval(AppObject *, double ms)
{
    // Both ends are allowed: 1 and 20 pass, 0.5 and 25 are dropped without a message. Written as a
    // negated range so that NaN, which fails every comparison, is dropped too.
    if (!(ms >= 1.0 && ms <= 20.0)) return;
    systimer_setinterval(ms);
    // Reached only for an accepted interval; a rejected one leaves the options unmarked.
    g_options.optionsdirty = 1;
}

void sendinterval(AppObject *, symbol *receiver)
{
    reply_float(receiver, systimer_getinterval());
}

void seteventinterval(AppObject *x, long ms)
{
    // Zero and negative intervals leave the attribute alone, so its listeners are not called for
    // them.
    if (ms <= 0) return;
    // Through the attribute, so that its listeners (the event handler's owner) hear of it.
    object_attr_setlong(x, gensym("eventinterval"), ms);
}

void geteventinterval(AppObject *x, symbol *receiver)
{
    // Reads the object's field directly, while the setter goes through the attribute of the same
    // name.
    reply_int(receiver, x->eventinterval);
}

void setslop(AppObject *, double ms)
{
    // Values below 1, and NaN, are ignored. This also keeps the -1 that getslop passes as its
    // query from being sent as a setting.
    if (ms >= 1.0) sched_setslop(nullptr, ms);
}

void getslop(AppObject *, symbol *receiver)
{
    double old = 0;
    // The setting function doubles as the query: the old value comes back through the pointer, and
    // -1.0 stands for no new value. The pointer is the first argument here but the second in the
    // throttle calls below.
    sched_setslop(&old, -1.0);
    reply_float(receiver, old);
}

void setpollthrottle(AppObject *, long n)
{
    // Only positive counts get through, so a message cannot pass the -1 that getpollthrottle uses
    // for reading.
    if (n > 0) sched_setpollthrottle(n, nullptr);
}

void setqueuethrottle(AppObject *, long n)
{
    if (n > 0) sched_setqueuethrottle(n, nullptr);
}

void setsysqelemthrottle(AppObject *, long n)
{
    if (n > 0) sysqelem_setthrottle(n, nullptr);
}

void getpollthrottle(AppObject *, symbol *receiver)
{
    int64_t old = 0;
    // Same query form as getslop, with the arguments the other way round. The variable must stay
    // int64_t to match the out-pointer.
    sched_setpollthrottle(-1, &old);
    reply_int(receiver, old);
}

void getqueuethrottle(AppObject *, symbol *receiver)
{
    int64_t old = 0;
    sched_setqueuethrottle(-1, &old);
    reply_int(receiver, old);
}

void getsysqelemthrottle(AppObject *, symbol *receiver)
{
    int64_t old = 0;
    sysqelem_setthrottle(-1, &old);
    reply_int(receiver, old);
}

void stopscheduler(AppObject *, symbol *, long, atom *)
{
    sched_stop();
}

void resume(AppObject *, symbol *, long, atom *)
{
    sched_resume();
}

// ---- overdrive -----------------------------------------------------------------------

void preempt(AppObject *x, long on)
{
    set_overdrive_preference(x, on);
}

void checkpreempt(AppObject *x, symbol *receiver)
{
    // Reads the attribute that preempt writes, so a change made to it elsewhere shows up here as
    // well.
    reply_int(receiver, object_attr_getlong(x, s_overdrive()) != 0 ? 1 : 0);
}

// ---- redraw --------------------------------------------------------------------------

// Only a finite positive rate makes a period; 0 keeps the one there is.
void refreshrate(AppObject *, double rate)
{
    if (rate == 0.0) return;
    // The finite test is needed beside the sign test: NaN is not less than 0, and infinity would
    // give a period of 0.
    if (!std::isfinite(rate) || rate < 0.0) {
        error("refreshrate: %g is not a rate (a positive number of refreshes per second)", rate);
        return;
    }
    // Converts refreshes per second to a period in milliseconds: a rate of 50 gives 1000 / 50 =
    // 20.
    sysqelem_setflushrate(1000.0 / rate);
}

void getrefreshrate(AppObject *, symbol *receiver)
{
    const double period = sysqelem_getflushrate();
    // The inverse of refreshrate, so a period of 20 answers 50. A period of 0 answers 0 instead of
    // dividing by it.
    reply_float(receiver, period == 0.0 ? 0.0 : 1000.0 / period);
}

void enablerefresh(AppObject *, long on)
{
    g_ruv_flush = on != 0;
}

void getenablerefresh(AppObject *, symbol *receiver)
{
    reply_int(receiver, g_ruv_flush);
}

// ---- editing and file options --------------------------------------------------------

void setdefaultpatcherwidth(AppObject *, long value)
{
    // The comparison is strict and uses the narrowed value: 100 keeps the stored width, 101
    // replaces it.
    if ((short)value > 100) g_options.patcherwidth = (short)value;
}

void setdefaultpatcherheight(AppObject *, long value)
{
    if ((short)value > 100) g_options.patcherheight = (short)value;
}

void getdefaultpatcherwidth(AppObject *, symbol *receiver)
{
    reply_int(receiver, g_options.patcherwidth);
}

void getdefaultpatcherheight(AppObject *, symbol *receiver)
{
    reply_int(receiver, g_options.patcherheight);
}

void autoboxedit(AppObject *, long on)
{
    g_ruv_autoboxedit_patching = on != 0;
}

void getautoboxedit(AppObject *, symbol *receiver)
{
    reply_int(receiver, g_ruv_autoboxedit_patching);
}

void selecttextonclick(AppObject *, long on)
{
    g_ruv_selecttextonclick_patching = on != 0;
}

void getselecttextonclick(AppObject *, symbol *receiver)
{
    reply_int(receiver, g_ruv_selecttextonclick_patching);
}

void getimportfontscale(AppObject *, symbol *receiver)
{
    // A fixed answer; no setting stands behind it.
    reply_float(receiver, 1.0);
}

void getenablepathcache(AppObject *, symbol *receiver)
{
    reply_int(receiver, g_ruv_enablepathcache);
}

void useslowbutcompletesearching(AppObject *, long on)
{
    g_ruv_use_slow_but_complete_searching = on != 0;
}

void sortpatcherdictonsave(AppObject *, long on)
{
    g_options.sortpatcherdictonsave = on != 0;
}
void dbenable(AppObject *, long on)
{
    g_options.dbenable = on != 0;
}
void userprefcfminstall(AppObject *, long value)
{
    g_options.userprefcfminstall = value;
}
void lowprioritycollectives(AppObject *, long on)
{
    g_options.lowprioritycollectives = on != 0;
}
void showstylemap(AppObject *, long on)
{
    g_options.showstylemap = on != 0;
}
void setdefaultscrollbarwidth(AppObject *, long value)
{
    // Stored without a range test, unlike the patcher width and height.
    g_options.scrollbarwidth = (short)value;
}
void mempagealign(AppObject *, long on)
{
    g_options.mempagealign = on != 0;
}
void optionsdirty(AppObject *)
{
    g_options.optionsdirty = 1;
}

void setdlgtofilepath(AppObject *, long on)
{
    fileutils_setdlgtofilepath(on != 0);
}

void getsetdlgtofilepath(AppObject *, symbol *receiver)
{
    reply_int(receiver, fileutils_getdlgtofilepath());
}

void setdialogpath(AppObject *, symbol *key, symbol *folder)
{
    fileutils_setdialogpath_named(key, folder);
}

void setmirrortoconsole(AppObject *, long on)
{
    ruv_setmirrortoconsole(on != 0);
}

void getmirrortoconsole(AppObject *, symbol *receiver)
{
    reply_int(receiver, ruv_getmirrortoconsole());
}

void debugrepaints(AppObject *, long)
{
    // The message is still accepted but changes nothing; the sender gets an error in place of
    // silence.
    error("debugrepaints message is no longer supported!");
}

void coalescerepaintrectangles(AppObject *, long)
{
    error("coalescerepaintrectangles message is no longer supported!");
}

void triggerrepaintsfrommainthread(AppObject *, long)
{
    error("triggerrepaintsfrommainthread message is no longer supported!");
}

void ruvinwmenu(AppObject *, long value)
{
    // The sense is inverted, because the flag records "off": an argument of 0 sets it to 1, and
    // any other value clears it.
    g_ruv_statusitemoff = value == 0;
}

void safemode(AppObject *, long on)
{
    g_ruv_safemode = on != 0;
}

void notypeinfo(AppObject *, long on)
{
    g_ruv_notypeinfo = on != 0;
}

void setcontext(AppObject *, long n)
{
    utils_setcontext(n);
}

void usecontext(AppObject *, long on)
{
    utils_usecontext(on);
}

void disablecfmobjects(AppObject *, long value)
{
    g_ruv_disablecfmobjects = value != 0;
}

void dumpxpcolls(AppObject *, long value)
{
    xpcoll_setdebug(value);
}

void debugipc(AppObject *, long on)
{
    ruvremote_setdebug(on);
}

void setpbs(AppObject *x, symbol *mode)
{
    // Symbols are unique per name, so comparing pointers is enough. Anything but "development", a
    // null mode included, becomes "production", so the field ends up holding one of these two.
    x->packageservermode = mode == gensym("development") ? mode : gensym("production");
}

symbol *getpbs(AppObject *x)
{
    return x->packageservermode;
}

void settranslation(AppObject *, symbol *name)
{
    translation_set(name);
}

// ---- platform queries ------------------------------------------------------------------

void getversion(AppObject *, symbol *receiver)
{
    reply_int(receiver, ruvversion());
}

void getsystem(AppObject *, symbol *receiver)
{
    // The same symbol that system tests for, so a sender can use this answer as the first argument
    // of "system".
    reply_bare(receiver, gensym("macintosh"));
}

void getarch(AppObject *, symbol *receiver)
{
    reply_bare(receiver, gensym("x64"));
}

void getruntime(AppObject *, symbol *receiver)
{
    reply_int(receiver, 1);
}

// Only through the typed path: what is callable only from code stays out of reach.
void resend(AppObject *x, long argc, atom *argv)
{
    // The first atom must be a symbol, since it becomes the message name; the atoms after it
    // become the arguments.
    if (argc < 1 || argv[0].type != atomtype_sym) return;
    typedmess(&x->ob, argv[0].value.v_sym, argc - 1, argv + 1);
}

void system(AppObject *x, symbol *, long argc, atom *argv)
{
    // The count is tested first, so argv[0] is not read from an empty list. With "system macintosh
    // refreshrate 50", the platform name is dropped and resend sends refreshrate with 50; another
    // platform name ends here silently.
    if (argc < 2 || argv[0].type != atomtype_sym || argv[0].value.v_sym != gensym("macintosh")) return;
    resend(x, argc - 1, argv + 1);
}

void runtime(AppObject *x, symbol *, long argc, atom *argv)
{
    // The condition must be a non-zero integer atom: "runtime 1 refreshrate 50" is sent on, while
    // a 0 or a float in first place drops the message.
    if (argc < 2 || argv[0].type != atomtype_long || argv[0].value.v_long == 0) return;
    resend(x, argc - 1, argv + 1);
}

void sendattr(AppObject *x, symbol *name, symbol *receiver)
{
    // An unknown attribute name gets no reply at all, not an empty one.
    if (!name || !object_attr_get(x, name)) return;
    long ac = 0;
    atom *av = nullptr;
    if (object_attr_getvalueof(x, name, &ac, &av) != RUV_ERR_NONE) return;
    // The attribute's name serves as the message name, with its values as the arguments.
    if (ac > 0 && av) reply_message(receiver, name, ac, av);
    // The block obtained above is owned here. It is freed after the reply has read it, and also
    // when the attribute had no values.
    if (av) sysmem_freeptr(av);
}

// "debug [on]": the kernel's debug flag, after a break into a debugger that watches.
void debug(AppObject *, long on)
{
    // Comes before the flag changes, so a debugger that stops here still sees the old g_ruv_debug.
    // Without a tracer the call returns and only the flag and the post remain.
    ruv_debugger_break();
    g_ruv_debug = on != 0;
    post(on ? "turning on debugging" : "turning off debugging");
}

}  // namespace appobject
