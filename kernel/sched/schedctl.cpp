// Scheduler control: the overdrive switch, the stop key and Resume, suspend and resume notices, the modal
// dialog's hold on the stop key, the audio engine's takeover, the hand-over of one
// MIDI packet to the input layer, the scheduler's start-up and shutdown steps, the
// diagnostic dump, and the hooks published in symbols' binding slots for code
// loaded at run time.
#include <string>

#include "kernel/sched/scheduler_internal.h"
#include "kernel/system/apphooks.h"
#include "ruv/atom.h"
#include "ruv/defer.h"
#include "ruv/dispatch.h"
#include "ruv/mainthread.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "ruv/sysmidi.h"
#include "ruv/sysservices.h"
#include "ruv/systimer.h"

std::atomic<int32_t> g_sched_stop{0};
char g_ruv_overdrive = 0;

namespace {

double g_dummytime = 0;

sched_takeover make_record()
{
    sched_takeover r{};
    r.takeaction = systimer_takeaction;
    r.settakeover = sched_set_takeover;
    r.time = 0;
    r.samples_per_ms = 44.1;
    r.ms_per_sample = 1.0 / 44.1;
    r.samples_per_ms_2 = 44.1;
    r.ms_per_sample_2 = 1.0 / 44.1;
    r.dummytime = &g_dummytime;
    r.reserved = 0;
    r.overdrive = &g_ruv_overdrive;
    return r;
}

std::atomic<bool> g_suspended{false};
std::atomic<bool> g_takenover{false};
std::atomic<bool> g_closing{false};
std::atomic<bool> g_ignorestopkey{false};
std::atomic<bool> g_modaldialog{false};
outlet *g_suspend_slot = nullptr;  // filled by whoever holds "##suspend##"

const char *const kStopAlert = "Choose Resume to restart the scheduler.";

void bind(const char *name, void *value)
{
    gensym(name)->thing = value;
}

template <typename F>
void *fnptr(F *f)
{
    return reinterpret_cast<void *>(f);
}

// Runs on the main thread: the notice goes out of the suspend outlet, if one is held.
void send_suspend_notice(void *, symbol *, long argc, atom *argv)
{
    outlet *o = ld(g_suspend_slot);
    if (!o || argc < 1 || !argv || object_isnogood(o)) return;
    outlet_int(o, atom_getlong(argv));
}

void defer_suspend_notice(long value)
{
    atom a;
    atom_setlong(&a, value);
    defer_low(nullptr, reinterpret_cast<method>(send_suspend_notice), nullptr, 1, &a);
}

void clear_ignorestopkey(void *, symbol *, long, atom *)
{
    g_ignorestopkey.store(false);
}

void empty_global_list()
{
    scheduler *g = g_sched_global;
    if (!g) return;
    std::vector<void *> owners;
    systhread_mutex_lock(g->mutex);
    for (ruv_clock *c : clocklist_drain(&g->list)) owners.push_back(c->owner);
    systhread_mutex_unlock(g->mutex);
    clock_discard(owners);
}

}  // namespace

char ruv_getoverdrive(void)
{
    return __atomic_load_n(&g_ruv_overdrive, __ATOMIC_ACQUIRE);
}

void ruv_overdrive(long flag)
{
    char next = flag ? 1 : 0;
    char old = __atomic_exchange_n(&g_ruv_overdrive, next, __ATOMIC_ACQ_REL);
    sched_preempt(old, next);
    // The Overdrive menu item shows the state, however it was set.
    apphooks_overdrivechanged(next);
}

sched_takeover g_sched_takeover = make_record();

// ---- stop and suspend --------------------------------------------------------------

void sched_stop(void)
{
    if (g_sched_stop.fetch_add(1) + 1 != 1) return;  // already stopped
    g_sched_stop.store(1);
    empty_global_list();
    ouchstring("%s", kStopAlert);
}

void sched_restart(void)
{
    g_sched_stop.store(0);
}

long sched_isstopped(void)
{
    return g_sched_stop.load() ? 1 : 0;
}

void sched_suspend(void)
{
    g_suspended.store(true);
    if (g_ruv_debug) post("sched_suspend");
    defer_suspend_notice(0);
}

void sched_resume(void)
{
    g_suspended.store(false);
    if (g_ruv_debug) post("sched_resume");
    defer_suspend_notice(1);
}

long sched_issuspended(void)
{
    return g_suspended.load() ? 1 : 0;
}

long sched_ignorecancel(long flag)
{
    if (flag)
        g_ignorestopkey.store(true);
    else
        schedule_delay(nullptr, reinterpret_cast<method>(clear_ignorestopkey), 1000, nullptr, 0, nullptr);
    return g_modaldialog.exchange(flag != 0) ? 1 : 0;
}

long sched_stopkey_enabled(void)
{
    return !g_suspended.load() && !g_ignorestopkey.load() ? 1 : 0;
}

void sched_checkstopkey(void)
{
    if (sched_stopkey_enabled() && CmdPeriodDown()) sched_stop();
}

// ---- audio takeover ------------------------------------------------------------------

sched_takeover *sched_gettakeover(void)
{
    return &g_sched_takeover;
}

void sched_set_takeover(void *p)
{
    if (p && !g_takenover.load()) {
        if (ruv_getoverdrive()) systimer_stop();
        st(g_sched_takeover.time, systimer_getcurrenttime());
        g_takenover.store(true);
    } else if (!p && g_takenover.load()) {
        if (ruv_getoverdrive()) {
            systimer_settime(ld(g_sched_takeover.time));
            if (!g_closing.load()) systimer_start();
        }
        g_takenover.store(false);
    }
}

long sched_istakenover(void)
{
    return g_takenover.load() ? 1 : 0;
}

void sched_preempt(long oldflag, long newflag)
{
    if (!g_takenover.load()) return;
    if (oldflag && !newflag) {
        systimer_settime(ld(g_sched_takeover.time));
        if (!g_closing.load()) systimer_start();
    } else if (!oldflag && newflag) {
        systimer_stop();
        st(g_sched_takeover.time, systimer_getcurrenttime());
    }
}

// ---- MIDI packets ---------------------------------------------------------------------

void sched_midipacket_scheduler(struct _midiportinfo *port, unsigned char *data, long length, scheduler *s,
                                double time)
{
    if (!port) return;
    if (!s) s = g_sched_global;
    if (!s) return;
    sched_evnum_incr();
    st(s->time, time);
    // What the packet means to the port (running status, system exclusive) and which
    // input objects get it is the MIDI input layer's.
    if (sysmidi_inputfn dispatch = sysmidi_getinputdispatch()) dispatch(port, data, length, s, time);
}

// ---- start-up and shutdown ------------------------------------------------------------

void sched_init(void)
{
    scheduler_init();
    g_sched_takeover = make_record();
    bind("##suspend##", &g_suspend_slot);
    bind("##_initialenable_##", reinterpret_cast<void *>(static_cast<intptr_t>(1)));
    bind("sched_start", fnptr(systimer_start));
    bind("__takeover", &g_sched_takeover);
    bind("sched_midipacket_scheduler", fnptr(sched_midipacket_scheduler));
    bind("sched_disablequeue", fnptr(sched_disablequeue));
    clock_bind_setowner();
    sysqelem_initclass();
}

void sched_midiinit(void)
{
    if (sysabout_post) sysabout_post();
    if (sysmidi_init) sysmidi_init();
}

void sched_start(void)
{
    g_closing.store(false);
    systimer_start();
}

void sched_close(void)
{
    g_closing.store(true);
    symbol *dspname = gensym("dsp");
    if (void *dsp = dspname->thing; dsp && !object_isnogood(dsp)) {
        atom off;
        atom_setlong(&off, 0);
        typedmess(dsp, gensym("attr_dspstate"), 1, &off);
    }
    systimer_stop();
    if (sysmidi_stop) sysmidi_stop();
}

long sched_isclosing(void)
{
    return g_closing.load() ? 1 : 0;
}

// ---- diagnostics ------------------------------------------------------------------------

void sched_takedump(void)
{
    scheduler *g = g_sched_global;
    if (!g) return;
    struct Row {
        double due, nominal;
    };
    std::vector<Row> rows;
    systhread_mutex_lock(g->mutex);
    for (ruv_clock *c = clocklist_first(&g->list); c; c = c->links.next[0])
        rows.push_back({c->due, c->nominal});
    double now = ld(g->time);
    systhread_mutex_unlock(g->mutex);
    // Posted with no clock lock held: posting may reach the console's own machinery.
    post("time %.4f", now);
    long n = 0;
    for (const Row &r : rows) post("%3ld: t %8.2f %8.2f", ++n, r.due, r.nominal);
}

void sched_printthreads(void) {}
