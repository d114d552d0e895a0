// Transports: the "itm" class with its attributes, the tables of transports and
// clock sources, making, finding, referencing and freeing transports, the internal
// clock source, position and tempo, pause, resume and the notifications clock sources
// send, and the start-up and shutdown of the whole family.
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "kernel/sched/scheduler_internal.h"
#include "kernel/time/itm_internal.h"
#include "kernel/time/timevalue_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/eventcontext.h"
#include "ruv/post.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

using namespace ruv_itm;

namespace {

// Symbols from gensym are unique per name, so the code below tests names by comparing pointers, as
// in name == k.empty. A pointer obtained in any other way would not match even if its text were
// the same.
struct Symbols {
    symbol *nobox = gensym("nobox");
    symbol *empty = gensym("");
    symbol *internal = gensym("internal");
    symbol *defaultname = gensym("<default>");
    symbol *defaultword = gensym("default");
    symbol *schedkey = gensym("#S");
    symbol *patcherkey = gensym("#P");
    symbol *synchost = gensym("##plugsync_host##");
    symbol *dsp = gensym("dsp");
    symbol *getsr = gensym("getsr");
    symbol *pluginterface = gensym("##pluginterface##");
    symbol *plugcontext = gensym("plugcontext");
    symbol *defaultsource = gensym("##defaultclocksourcename##");
    symbol *tempo = gensym("tempo");
    symbol *start = gensym("start");
    symbol *stop = gensym("stop");
    symbol *updatestate = gensym("updatestate");
    symbol *seek = gensym("seek");
    symbol *timesigchanged = gensym("timesigchanged");
    symbol *notifymult = gensym("notifymult");
};

// The table is built on the first call, not during static initialisation, so gensym does not run
// before something needs a symbol. Later calls return the same object.
const Symbols &syms()
{
    static const Symbols s;
    return s;
}

bool g_started = false;
ruvclass *g_itm_class = nullptr;
ruvclass *g_source_class = nullptr;
// Ticks per quarter note. The transports cache rates derived from it in ticksperms and mspertick,
// so a change must be followed by calctempo on them, as itm_setresolution does.
double g_resolution = ITM_DEFAULT_RESOLUTION;
itm *g_global = nullptr;
// Fallback source for itm_new and itm_clocksource_assign. It has to exist before the first
// transport is made, which fixes the order in itm_initclass.
clocksource *g_internal_source = nullptr;
// Name -> the first transport of that name; name -> clock source.
std::unordered_map<symbol *, itm *> *g_transports = nullptr;
// Holds the sources in order of creation and owns them: itm_shutdown frees them through this list.
std::vector<clocksource *> *g_sources = nullptr;

// NaN fails the comparison as zero and negative numbers do, so it is replaced by the fallback too.
double positive_or(double v, double fallback)
{
    return v > 0 ? v : fallback;
}

// ---- zero callbacks of a new named source ----------------------------------------

void zero_getticks(clocksource *, itm *, double *ticks)
{
    if (ticks) *ticks = 0;
}
long zero_getstate(clocksource *, itm *)
{
    return 0;
}
// The 127 is positive, so itm_gettempo passes it on and its own fallback of 120 does not come into
// play while this callback is installed.
void zero_gettempo(clocksource *, itm *, double *bpm)
{
    if (bpm) *bpm = 127;
}
void zero_gettimesignature(clocksource *, itm *, long *n, long *d)
{
    if (n) *n = 4;
    if (d) *d = 4;
}

// Every callback gets a working default, so a transport may use the source before its provider has
// installed its own. The sample rate already comes from the dsp object. The caller must have
// checked that g_sources exists, and registers the object itself.
clocksource *make_source(symbol *name)
{
    if (!g_source_class) return nullptr;
    auto *s = static_cast<clocksource *>(object_alloc(g_source_class));
    if (!s) return nullptr;
    s->name = name;
    s->getticks = zero_getticks;
    s->getstate = zero_getstate;
    s->gettempo = zero_gettempo;
    s->gettimesignature = zero_gettimesignature;
    s->getsr = itm_internal_getsr;
    g_sources->push_back(s);
    return s;
}

// ---- attributes -----------------------------------------------------------------

ruv_err one_atom(long *ac, atom **av)
{
    char alloc = 0;
    return atom_alloc(ac, av, &alloc);
}

ruv_err get_sr(itm *x, void *, long *ac, atom **av)
{
    if (one_atom(ac, av) != RUV_ERR_NONE) return RUV_ERR_OUT_OF_MEMORY;
    atom_setfloat(*av, itm_getsr(x));
    return RUV_ERR_NONE;
}

// Writing is refused: the rate is whatever the clock source reports through getsr.
ruv_err set_sr(itm *, void *, long, atom *)
{
    return RUV_ERR_GENERIC;
}

ruv_err get_tempo(itm *x, void *, long *ac, atom **av)
{
    if (one_atom(ac, av) != RUV_ERR_NONE) return RUV_ERR_OUT_OF_MEMORY;
    atom_setfloat(*av, itm_gettempo(x));
    return RUV_ERR_NONE;
}

// Accepts a tempo for either kind of source, but stores it in the transport only for the internal
// one. With an external source the rates follow what that source reports, and the new value serves
// just as the reference for spotting a repeat.
ruv_err set_tempo(itm *x, void *, long ac, atom *av)
{
    if (!ac || !av) return RUV_ERR_GENERIC;
    const double tempo = atom_getfloat(av);
    // The negated test also catches NaN, and isfinite stops infinity, which would make mspertick
    // zero.
    if (!(tempo > 0) || !std::isfinite(tempo)) {
        error("cannot set master clock tempo negative or zero");
        return RUV_ERR_GENERIC;
    }
    // The comparison is with the last tempo accepted here, so a source that repeats an unchanged
    // tempo does not cause the clocks to be scheduled again.
    if (tempo == x->lasttempo) return RUV_ERR_NONE;
    // Re-anchored at the old rate first: pending clocks keep their tick positions.
    itm_sync(x);
    if (is_internal(x->source)) x->tempo = tempo;
    // Has to follow the assignment above, because calctempo reads the tempo back through the
    // source, and the internal source answers with x->tempo.
    calctempo(x);
    // Delays already handed to the scheduler were worked out at the old rate. At 480 ticks per
    // quarter, a clock 480 ticks ahead is 500 ms away at 120 bpm but 250 ms away at 240, so both
    // scheduler clocks are set anew.
    if (itm_getstate(x)) repoke(x);
    x->lasttempo = tempo;
    return RUV_ERR_NONE;
}

ruv_err get_clocksource(itm *x, void *, long *ac, atom **av)
{
    if (one_atom(ac, av) != RUV_ERR_NONE) return RUV_ERR_OUT_OF_MEMORY;
    atom_setsym(*av, x->sourcename ? x->sourcename : syms().empty);
    return RUV_ERR_NONE;
}

ruv_err set_clocksource(itm *x, void *, long ac, atom *av)
{
    if (!ac || !av || atom_gettype(av) != atomtype_sym) return RUV_ERR_GENERIC;
    itm_clocksource_assign(x, atom_getsym(av));
    return RUV_ERR_NONE;
}

ruv_err get_externalsync(itm *x, void *, long *ac, atom **av)
{
    if (one_atom(ac, av) != RUV_ERR_NONE) return RUV_ERR_OUT_OF_MEMORY;
    atom_setlong(*av, is_internal(x->source) ? 0 : 1);
    return RUV_ERR_NONE;
}

// ---- state ---------------------------------------------------------------------------

void set_running(itm *x, bool running)
{
    const Symbols &s = syms();
    // The anchor must be taken before the running flag changes. On a stop of the internal source
    // it stores the position reached in refticks, which is what a stopped transport reports. On a
    // start it moves reftime to now, so the time spent stopped is not counted as progress.
    itm_sync(x);
    if (running) {
        calctempo(x);
        x->running = 1;
        const double p = itm_getticks(x);
        // A seek to the same position keeps ordinary pending clocks where they are, but realigns
        // quantised ones, makes due those installed while stopped whose tick has passed, and arms
        // the scheduler clocks if the source reports running.
        itm_seek(x, p, p);
        object_notify(x, s.start, nullptr);
    } else {
        x->running = 0;
        // The permanent scheduler clock stays armed: if it still goes off, permtick sees the
        // stopped state and returns.
        if (x->tickclock) clock_unset(x->tickclock);
        object_notify(x, s.stop, nullptr);
    }
}

// Receives what a clock source sends to its attached transports. The type behind data depends on
// the message: a plain null or non-null flag for updatestate, one double for tempo, two doubles
// (old ticks, then new) for seek, and a struct for the other two.
void *itm_notify(itm *x, symbol *, symbol *msg, void *, void *data)
{
    const Symbols &s = syms();
    // Sources tell their transports on their own thread; a transport acts only on a
    // thread without a scheduler of its own or on its scheduler's.
    scheduler *current = scheduler_current_raw();
    if (current && current != x->sched) return nullptr;
    if (msg == s.updatestate) {
        set_running(x, data != nullptr);
    } else if (msg == s.tempo) {
        // Going through the attribute brings in set_tempo with its range check, re-anchoring and
        // rescheduling.
        if (data) object_attr_setfloat(x, s.tempo, *static_cast<double *>(data));
    } else if (msg == s.seek) {
        if (data) itm_seek(x, static_cast<double *>(data)[0], static_cast<double *>(data)[1]);
    } else if (msg == s.timesigchanged) {
        if (auto *t = static_cast<itm_timesignature *>(data))
            itm_settimesignature_base(x, t->numerator, t->denominator, t->originticks, t->originbar);
    } else if (msg == s.notifymult) {
        // One message can carry several changes, selected by flags. They are applied in a fixed
        // order: state, tempo, seek, then time signature, so the seek already works with the new
        // tempo.
        auto *m = static_cast<itm_notifymult *>(data);
        if (!m) return nullptr;
        if (m->flags & ITM_NOTIFY_STATE) set_running(x, m->state != 0);
        if (m->flags & ITM_NOTIFY_TEMPO) object_attr_setfloat(x, s.tempo, m->tempo);
        if (m->flags & ITM_NOTIFY_SEEK) itm_seek(x, m->oldticks, m->newticks);
        if ((m->flags & ITM_NOTIFY_TIMESIGNATURE) && m->timesignature) {
            itm_timesignature *t = m->timesignature;
            itm_settimesignature_base(x, t->numerator, t->denominator, t->originticks, t->originbar);
        }
    }
    return nullptr;
}

// Runs when the object is freed. It first takes the transport out of the name table, then cuts the
// link to its source, and frees the scheduler clocks before the lists those clocks would read.
void itm_free(itm *x)
{
    const Symbols &s = syms();
    // Transports of one name share a single vector, and the table points at one of them. If that
    // one goes, the next member takes its place; the last member to leave deletes the vector.
    if (x->samename) {
        auto &members = *x->samename;
        members.erase(std::remove(members.begin(), members.end(), x), members.end());
        // The table may already be gone, since transports that are still referenced can outlive
        // itm_shutdown.
        if (g_transports) {
            auto it = g_transports->find(x->name);
            if (it != g_transports->end() && it->second == x) {
                if (members.empty())
                    g_transports->erase(it);
                else
                    it->second = members.front();
            }
        }
        if (members.empty()) delete x->samename;
        x->samename = nullptr;
    }
    if (x->source && !is_internal(x->source)) object_detach_byptr(x, x->source);
    if (x->tickclock) clock_free(x->tickclock);
    if (x->permclock) clock_free(x->permclock);
    x->tickclock = x->permclock = nullptr;
    if (x->lists) {
        // Clocks belong to other objects and may live on, so their pointers back to this transport
        // are cleared before the lists are deleted.
        release_clocks(x);
        delete x->lists;
        x->lists = nullptr;
    }
    if (x->sync) {
        // The symbol is cleared just when it still publishes this record, so freeing another
        // transport leaves the global one's record in place.
        if (s.synchost->thing == x->sync) s.synchost->thing = nullptr;
        sysmem_freeptr(x->sync);
        x->sync = nullptr;
    }
    if (x == g_global) g_global = nullptr;
}

void make_classes()
{
    itmclock_initclass();
    time_initclasses();
    ruvclass *c = class_new("itm", nullptr, reinterpret_cast<method>(itm_free), sizeof(itm), nullptr, 0);
    if (c) {
        class_addmethod(c, reinterpret_cast<method>(itm_notify), "notify", atomtype_cant, 0);
        symbol *f64 = gensym("float64"), *sym = gensym("symbol"), *chr = gensym("char");
        auto M = [](auto fn) { return reinterpret_cast<method>(fn); };
        class_addattr(c, attribute_new("sr", f64, 0, M(get_sr), M(set_sr)));
        class_addattr(c, attribute_new("tempo", f64, 0, M(get_tempo), M(set_tempo)));
        class_addattr(c, attribute_new("clocksource", sym, 0, M(get_clocksource), M(set_clocksource)));
        class_addattr(
            c, attr_offset_new("resetbarcount", chr, 0, nullptr, nullptr, offsetof(itm, resetbarcount)));
        class_addattr(c, attribute_new("externalsync", chr, ATTR_FLAG_NOSET, M(get_externalsync), nullptr));
        class_register(syms().nobox, c);
    }
    g_itm_class = c;
    g_source_class = class_new("itm_clocksource", nullptr, nullptr, sizeof(clocksource), nullptr, 0);
}

}  // namespace

// ---- start-up and shutdown ---------------------------------------------------------------

void itm_initclass(void)
{
    // A second call does nothing until itm_shutdown has reset the flag. The order below matters:
    // make_source needs its class and g_sources, and itm_new needs the class, g_transports and the
    // internal source.
    if (g_started) return;
    g_started = true;
    const Symbols &s = syms();
    make_classes();
    g_transports = new std::unordered_map<symbol *, itm *>;
    g_sources = new std::vector<clocksource *>;
    g_resolution = ITM_DEFAULT_RESOLUTION;
    g_internal_source = itm_clocksource_getnamed(s.internal, 1);
    // The source was made with the zero callbacks; these replace them with ones that read the
    // position, state and tempo kept in the transport itself.
    if (g_internal_source) {
        g_internal_source->getticks = itm_internal_getticks;
        g_internal_source->getstate = itm_internal_getstate;
        g_internal_source->gettempo = itm_internal_gettempo;
        g_internal_source->gettimesignature = itm_internal_gettimesignature;
        g_internal_source->getsr = itm_internal_getsr;
    }
    g_global = itm_new(s.internal, scheduler_getglobal(), nullptr);
    if (g_global) {
        s.synchost->thing = g_global->sync;
        g_global->refcount += 2;  // never freed by its users
    }
}

void itm_shutdown(void)
{
    if (!g_started) return;
    // A poll on the timer thread may be firing the global transport's clocks.
    critical region = scheduler_get_timer_critical(scheduler_getglobal());
    if (region) critical_enter(region);
    // Has to come before the tables are deleted, because itm_free looks the transport up in
    // g_transports to take out its name.
    if (g_global) object_free(g_global);
    g_global = nullptr;
    if (region) critical_exit(region);
    // Transports still referenced by objects that outlive the kernel are left to them;
    // the tables go.
    if (g_sources) {
        for (clocksource *src : *g_sources) object_free(src);
        delete g_sources;
        g_sources = nullptr;
    }
    g_internal_source = nullptr;
    ruv_time::notevalues_shutdown();
    delete g_transports;
    g_transports = nullptr;
    g_started = false;
}

// ---- making and finding ------------------------------------------------------------------------

itm *itm_new(symbol *name, scheduler *s, symbol *clocksourcename)
{
    // Makes a transport without looking for an existing one; itm_getnamed does that search.
    // Returns null before itm_initclass has run or when allocation fails. The reference count is
    // not raised here.
    if (!g_itm_class || !g_transports) return nullptr;
    const Symbols &k = syms();
    auto *x = static_cast<itm *>(object_alloc(g_itm_class));
    if (!x) return nullptr;
    x->name = name ? name : k.internal;
    x->sched = s ? s : scheduler_getglobal();
    x->lists = new TransportLists;
    x->eventlimit = ITM_EVENT_LIMIT;
    x->tempo = 120;
    x->lasttempo = 120;
    x->numerator = 4;
    x->denominator = 4;
    // A negative value means that no permanent clock has been scheduled yet; permtick then uses
    // the current position.
    x->permscheduled = -1;
    x->originbar = 1;
    x->originbeat = 1;
    object_obex_storeflags(x, k.schedkey, reinterpret_cast<object *>(x->sched), ELEMENT_PLAIN);
    x->tickclock = clock_new_withscheduler(x, reinterpret_cast<method>(tick), x->sched);
    x->permclock = clock_new_withscheduler(x, reinterpret_cast<method>(permtick), x->sched);
    // If this allocation fails the transport still works, with a null sync record that
    // itm_getsyncrecord passes on to its caller.
    x->sync = static_cast<itm_syncrecord *>(sysmem_newptrclear(sizeof(itm_syncrecord)));
    if (x->sync) {
        x->sync->numerator = 4;
        x->sync->denominator = 4;
        x->sync->beatlength = 1.0f;
        x->sync->refresh = itm_syncproc;
        x->sync->transport = x;
    }
    if (clocksourcename && clocksourcename != k.empty && clocksourcename != k.defaultword)
        x->source = itm_clocksource_getnamed(clocksourcename, 1);
    // Reached for a missing, empty or default name, and also when the named source could not be
    // made.
    if (!x->source) x->source = g_internal_source;
    x->sourcename = x->source ? x->source->name : k.internal;
    // Needs the source in place, since the tempo is read through it.
    calctempo(x);
    x->reftime = now(x);
    // The first transport of a name creates the shared vector and the table entry. Later ones,
    // made for other schedulers, copy the pointer and join the vector, and the table entry stays
    // as it was.
    auto it = g_transports->find(x->name);
    if (it == g_transports->end()) {
        x->samename = new std::vector<itm *>;
        (*g_transports)[x->name] = x;
    } else {
        x->samename = it->second->samename;
    }
    x->samename->push_back(x);
    object_register(k.nobox, nullptr, x);
    // Attaching is what makes the source's notifications arrive in itm_notify. Each attach is
    // paired with a detach in itm_free or itm_clocksource_assign.
    if (x->source && !is_internal(x->source)) object_attach_byptr(x, x->source);
    ruv_time::notevalues_init();
    return x;
}

itm *itm_getnamed(symbol *name, scheduler *s, symbol *clocksourcename, long create)
{
    if (!g_transports) return nullptr;
    const Symbols &k = syms();
    if (!s) s = scheduler_getglobal();
    // Without a name the clock source's name is used, so asking for no name with a source called
    // "host" finds or makes a transport called "host". With neither, the result is the internal
    // transport.
    if (!name || name == k.empty || name == k.defaultname) {
        if (clocksourcename && clocksourcename != k.empty && clocksourcename != k.defaultname)
            name = clocksourcename;
        else
            name = k.internal;
    }
    auto it = g_transports->find(name);
    if (it != g_transports->end()) {
        // A transport is identified by name and scheduler together. The table gives one candidate
        // directly, and the shared vector holds those of the same name on other schedulers.
        if (it->second->sched == s) return it->second;
        for (itm *x : *it->second->samename)
            if (x->sched == s) return x;
    }
    return create ? itm_new(name, s, clocksourcename) : nullptr;
}

itm *itm_getfromarg(object *o, symbol *name)
{
    // Uses the global scheduler unless the object's own scheduler has an owner whose plug-in
    // interface reports a plugcontext of 1; then the object's scheduler is used. The patcher may
    // supply a default clock source name. A missing transport is created, and no reference is
    // added, so a user who keeps it must call itm_reference.
    const Symbols &k = syms();
    scheduler *s = scheduler_getglobal();
    if (o && !object_isnogood(o)) {
        scheduler *own = scheduler_fromobject(o);
        object *owner = own ? scheduler_getowner(own) : nullptr;
        object *pi = nullptr;
        if (owner && !object_isnogood(owner) &&
            object_obex_lookup(owner, k.pluginterface, &pi) == RUV_ERR_NONE && pi && !object_isnogood(pi) &&
            object_attr_getlong(pi, k.plugcontext) == 1)
            s = own;
    }
    symbol *sourcename = nullptr;
    object *patcher = nullptr;
    if (o && !object_isnogood(o) && object_obex_lookup(o, k.patcherkey, &patcher) == RUV_ERR_NONE &&
        patcher && !object_isnogood(patcher))
        object_obex_lookupsym(patcher, k.defaultsource, &sourcename);
    return itm_getnamed(name, s, sourcename, 1);
}

itm *itm_getglobal(void)
{
    return g_global;
}

symbol *itm_getname(itm *x)
{
    return x ? x->name : nullptr;
}

scheduler *itm_getscheduler(itm *x)
{
    return x ? x->sched : nullptr;
}

itm_syncrecord *itm_getsyncrecord(itm *x)
{
    return x ? x->sync : nullptr;
}

void itm_reference(itm *x)
{
    if (x) x->refcount++;
}

void itm_dereference(itm *x)
{
    if (!x) return;
    // The global transport is exempt whatever its count; itm_shutdown frees it.
    if (--x->refcount <= 0 && x != g_global) object_free(x);
}

// ---- clock sources -------------------------------------------------------------------------

clocksource *itm_clocksource_getnamed(symbol *name, long create)
{
    // Returns null when the family is not started, the name is null, or the source is unknown and
    // create is 0. A source made here stays in g_sources until shutdown, so callers do not free
    // it.
    if (!g_sources || !name) return nullptr;
    for (clocksource *s : *g_sources)
        if (s->name == name) return s;
    if (!create) return nullptr;
    clocksource *s = make_source(name);
    if (s) object_register_unique(syms().nobox, name, s);
    return s;
}

void itm_getclocksources(long *count, symbol ***names)
{
    // Hands over a new array from sysmem_newptr, which becomes the caller's to free. When there
    // are no sources or no memory, the count is 0 and the array null.
    if (!count || !names) return;
    *count = 0;
    *names = nullptr;
    if (!g_sources || g_sources->empty()) return;
    const size_t n = g_sources->size();
    *names = static_cast<symbol **>(sysmem_newptr(static_cast<long>(n * sizeof(symbol *))));
    if (!*names) return;
    for (size_t i = 0; i < n; ++i) (*names)[i] = (*g_sources)[i]->name;
    *count = static_cast<long>(n);
}

void itm_clocksource_assign(itm *x, symbol *name)
{
    if (!x) return;
    const Symbols &k = syms();
    clocksource *source = (!name || name == k.empty || name == k.defaultword)
                              ? g_internal_source
                              : itm_clocksource_getnamed(name, 1);
    // Assigning the source already in use changes nothing, so position and pending clocks are left
    // alone.
    if (!source || source == x->source) return;
    // Must be read while the old source is still in place: it is the base from which the seek
    // below moves the clocks.
    const double p = itm_getticks(x);
    if (x->source && !is_internal(x->source)) object_detach_byptr(x, x->source);
    if (!is_internal(source)) object_attach_byptr(x, source);
    x->source = source;
    x->sourcename = source->name;
    double tempo = 0;
    if (source->gettempo) source->gettempo(source, x, &tempo);
    // The tempo goes through set_tempo, which from here on sees the new source.
    object_attr_setfloat(x, k.tempo, positive_or(tempo, 120));
    double to = 0;
    if (source->getticks) source->getticks(source, x, &to);
    // Carries pending clocks over to the new source's position. With 960 ticks on the old source
    // and 0 on the new one, an ordinary clock at 1440 moves to 480, still 480 ticks ahead.
    itm_seek(x, p, to);
    // Set_tempo returns early when the new tempo equals the last one, without computing the rates;
    // this call takes them from the new source in that case too.
    calctempo(x);
}

void itm_internal_getticks(clocksource *, itm *x, double *ticks)
{
    if (!ticks || !x) return;
    if (x->running) {
        // Inside one of this transport's events the event's tick is the answer; 0 stands for no
        // event. Otherwise the position grows from the anchor: 250 ms after reftime, at 120 bpm
        // and 480 ticks per quarter, it is refticks + 250 * 0.96 = refticks + 240.
        const double logical = itm_getlogicalticks(x);
        *ticks = logical != 0 ? logical : (now(x) - x->reftime) * x->ticksperms + x->refticks;
    } else {
        *ticks = x->refticks;
    }
}

long itm_internal_getstate(clocksource *, itm *x)
{
    return x ? x->running : 0;
}

void itm_internal_gettempo(clocksource *, itm *x, double *bpm)
{
    if (bpm && x) *bpm = x->tempo;
}

void itm_internal_gettimesignature(clocksource *, itm *x, long *n, long *d)
{
    if (!x) return;
    if (n) *n = x->numerator;
    if (d) *d = x->denominator;
}

void itm_internal_getsr(clocksource *, itm *, double *samplerate)
{
    // Leaves the result untouched when there is no usable dsp object, so itm_getsr keeps its
    // starting 0 and answers 44100.
    if (!samplerate) return;
    auto *dsp = static_cast<object *>(syms().dsp->thing);
    if (!dsp || object_isnogood(dsp)) return;
    atom result;
    // Gives the atom a defined numeric type before the call. If the method writes no result, the
    // rate reads as 0 and itm_getsr falls back to 44100.
    atom_setlong(&result, 0);
    object_method_typed(dsp, syms().getsr, 0, nullptr, &result);
    if (atom_gettype(&result) == atomtype_float || atom_gettype(&result) == atomtype_long)
        *samplerate = atom_getfloat(&result);
}

// ---- queries -----------------------------------------------------------------------------

double ruv_itm::now(itm *x)
{
    double t = 0;
    scheduler_gettime(x->sched, &t);
    return t;
}

// Caches the rate in both directions. At 120 bpm and 480 ticks per quarter, ticksperms is 480 *
// 120 / 60000 = 0.96 and mspertick about 1.04. itm_gettempo answers with a positive number, so the
// division has no zero divisor. Must be called after a change of tempo, source or resolution.
void ruv_itm::calctempo(itm *x)
{
    const double tempo = itm_gettempo(x);
    x->ticksperms = g_resolution * tempo / 60000.0;
    x->mspertick = 60000.0 / (tempo * g_resolution);
}

// Turns a tick into scheduler time. For the internal source it starts from the stored anchor, so
// the answer does not depend on the moment of asking: with refticks 0 at 1000 ms and 120 bpm, one
// quarter note ahead is 1500 ms. Other sources give no anchor, so it measures from their present
// position.
double ruv_itm::futurems(itm *x, double ticks)
{
    if (is_internal(x->source)) return (ticks - x->refticks) * x->mspertick + x->reftime;
    return (ticks - itm_getticks(x)) * x->mspertick + now(x);
}

double itm_getlogicalticks(itm *x)
{
    if (!x) return 0;
    // Contexts nest, so an event of this transport is also found when another transport's event is
    // running inside it. A result of 0 means no such event; an event at tick 0 looks the same, and
    // callers then ask the source.
    for (eventcontext *ctx = eventcontext_get(); ctx; ctx = ctx->enclosing)
        if (ctx->type == EVENTCONTEXT_CLASS_TRANSPORT && ctx->source == reinterpret_cast<object *>(x))
            return object_isnogood(x) ? 0 : x->eventticks;
    return 0;
}

long itm_getstate(itm *x)
{
    if (!x || !x->source || !x->source->getstate) return 0;
    return x->source->getstate(x->source, x);
}

double itm_getticks(itm *x)
{
    if (!x) return 0;
    const double logical = itm_getlogicalticks(x);
    // Within a callback this answers the tick the clock was set for, not the slightly later time
    // at which it really ran, so positions computed there do not drift.
    if (logical != 0) return logical;
    double ticks = 0;
    if (x->source && x->source->getticks) x->source->getticks(x->source, x, &ticks);
    return ticks;
}

double itm_gettempo(itm *x)
{
    double tempo = 0;
    if (x && x->source && x->source->gettempo) x->source->gettempo(x->source, x, &tempo);
    return positive_or(tempo, 120);
}

double itm_getsr(itm *x)
{
    double sr = 0;
    if (x && x->source && x->source->getsr) x->source->getsr(x->source, x, &sr);
    return positive_or(sr, 44100);
}

void itm_gettimesignature(itm *x, long *numerator, long *denominator)
{
    // The defaults stand when there is no transport, no source, or a callback that writes nothing.
    long n = 4, d = 4;
    if (x && x->source && x->source->gettimesignature) x->source->gettimesignature(x->source, x, &n, &d);
    if (numerator) *numerator = n;
    if (denominator) *denominator = d;
}

double itm_gettime(void)
{
    double t = 0;
    clock_getftime(&t);
    return t;
}

// ---- control -------------------------------------------------------------------------------

void itm_sync(itm *x)
{
    if (!x) return;
    // The ticks must be read first, since the internal source computes them from reftime. Setting
    // reftime to now before that would lose the ticks passed since the last anchor.
    x->refticks = itm_getticks(x);
    x->reftime = now(x);
}

void itm_pause(itm *x)
{
    // Pause and resume act on the internal source alone; with any other, the running state is the
    // source's own and arrives by notification.
    if (!x || !is_internal(x->source)) return;
    set_running(x, false);
}

void itm_resume(itm *x)
{
    if (!x || !is_internal(x->source)) return;
    set_running(x, true);
}

void itm_setresolution(double ticksperquarter)
{
    if (!(ticksperquarter > 0) || !std::isfinite(ticksperquarter)) {
        error("itm: resolution must be a number greater than 0");
        return;
    }
    g_resolution = ticksperquarter;
    // The table lists one transport per name, so the shared vector is walked as well to reach
    // those on other schedulers.
    if (g_transports)
        for (auto &[name, first] : *g_transports)
            for (itm *x : *first->samename) calctempo(x);
}

double itm_getresolution(void)
{
    return g_resolution;
}

// Ticks left until the next multiple of unit, or 0 when already on one. At position 1000 with unit
// 480 the remainder is 40 and the answer 440. Before zero fmod gives a negative remainder: at -100
// the answer is 100.
double itm_nextunit(itm *x, double unit)
{
    if (!x || !(unit > 0)) return 0;
    const double p = itm_getticks(x);
    const double r = std::fmod(p, unit);
    if (r == 0) return 0;
    return r > 0 ? unit - r : -r;
}

double itm_nextbeat(itm *x)
{
    long n = 4, d = 4;
    itm_gettimesignature(x, &n, &d);
    // The denominator sets the beat length: at 480 ticks per quarter, a beat in 6/8 is 480 * 4 / 8
    // = 240 ticks.
    return itm_nextunit(x, g_resolution * 4.0 / static_cast<double>(d));
}

// ---- conversions ---------------------------------------------------------------------------

double itm_mstoticks(itm *x, double ms)
{
    // Counts 480 ticks to the quarter note whatever g_resolution holds. At 120 bpm, 500 ms gives
    // 500 * 120 / 60000 * 480 = 480 ticks. itm_tickstoms uses the same constant, so the two undo
    // each other.
    return ms * itm_gettempo(x) / 60000.0 * 480.0;
}

double itm_tickstoms(itm *x, double ticks)
{
    return ticks / 480.0 * 60000.0 / itm_gettempo(x);
}

double itm_mstosamps(itm *x, double ms)
{
    return itm_getsr(x) * ms * 0.001;
}

double itm_sampstoms(itm *x, double samples)
{
    return samples / (itm_getsr(x) * 0.001);
}

double itm_tickstosamps(itm *x, double ticks)
{
    if (ticks == 0) return 0;
    const double sr = std::trunc(itm_getsr(x));
    // Ticks become milliseconds through g_resolution, then samples. At 120 bpm, 480 ticks per
    // quarter and 44100 Hz, 480 ticks are 500 ms, or 22050 samples. The rate was cut to a whole
    // number above.
    return sr * (ticks / (itm_gettempo(x) * g_resolution / 60000.0) / 1000.0);
}
