// The clock source "rewire" and the synchronisation notice. The source's answers are
// read from any thread without a lock: the record is the link server's copy of what
// the mixer wrote, refreshed once a block.
#include "bundles/drivers/ad_tandem/tandem_clock.h"

#include "ruv/object.h"
#include "ruv/symbol.h"

namespace adtandem {

namespace {

// Answers the clock source's queries straight from the bound sync record, and tells the source's
// listeners when that record changes. clock_setup must run first, since notice_send is silent
// without a source. NoticeState holds what was last reported, so each call sends only the
// differences, and notice_reset makes the next one complete.
constexpr double kTicksPerQuarter = 480.0;

clocksource *g_source = nullptr;

// Quarter 2.5 gives 1200 ticks. With no record bound, the position is 0.
void source_getticks(clocksource *, itm *, double *ticks)
{
    const _linksync *s = bound_sync();
    if (ticks) *ticks = s ? s->quarters * kTicksPerQuarter : 0;
}

long source_getstate(clocksource *, itm *)
{
    const _linksync *s = bound_sync();
    return s ? s->playing : 0;
}

void source_gettempo(clocksource *, itm *, double *bpm)
{
    const _linksync *s = bound_sync();
    if (bpm) *bpm = s ? tempo_of(s, instance_samplerate()) : 0;
}

// Falls back to 4/4 while no record is bound.
void source_gettimesignature(clocksource *, itm *, long *numerator, long *denominator)
{
    const _linksync *s = bound_sync();
    if (numerator) *numerator = s ? s->numerator : 4;
    if (denominator) *denominator = s ? s->denominator : 4;
}

void source_getsr(clocksource *, itm *, double *samplerate)
{
    if (samplerate) *samplerate = instance_samplerate();
}

void refresh_signature(NoticeState &state, const _linksync *s)
{
    state.signature.numerator = s->numerator;
    state.signature.denominator = s->denominator;
    state.signature.originticks = -1.0;
    state.signature.originbar = -1;
}

}  // namespace

// Only the symbol is kept; its binding is read on each call, because the server thread sets and
// clears it. Callers must expect null.
const _linksync *bound_sync()
{
    // Asked once a block on the link's thread: the symbol is looked up once.
    static symbol *const bound = gensym("##hostsync_struct##");
    return reinterpret_cast<const _linksync *>(bound->thing);
}

// Repeated calls change nothing once the source exists; after a failed lookup the next call tries
// again.
void clock_setup()
{
    if (g_source) return;
    g_source = itm_clocksource_getnamed(gensym("rewire"), 1);
    if (!g_source) return;
    g_source->getticks = source_getticks;
    g_source->getstate = source_getstate;
    g_source->gettempo = source_gettempo;
    g_source->gettimesignature = source_gettimesignature;
    g_source->getsr = source_getsr;
}

// Quarters per minute: 24000 samples per quarter at 48000 Hz gives 60 / 24000 × 48000 = 120. A
// zero length gives 0 instead of a division by zero.
double tempo_of(const _linksync *sync, double sr)
{
    return sync->samplesperquarter != 0 ? 60.0 / sync->samplesperquarter * sr : 0;
}

void notice_reset(NoticeState &state)
{
    state.synced = 0;
}

void notice_send(NoticeState &state, const _linksync *s, double sr)
{
    if (!g_source || !s) return;
    itm_notifymult m{};
    if (!state.synced) {
        // The first notice carries everything except a seek, as there is no earlier position to
        // compare with.
        m.flags = ITM_NOTIFY_TEMPO | ITM_NOTIFY_STATE | ITM_NOTIFY_TIMESIGNATURE;
        state.synced = 1;
    } else {
        if (s->samplesperquarter != state.lastspq) m.flags |= ITM_NOTIFY_TEMPO;
        if (s->playing != state.laststate) m.flags |= ITM_NOTIFY_STATE;
        if (s->numerator != state.signature.numerator || s->denominator != state.signature.denominator)
            m.flags |= ITM_NOTIFY_TIMESIGNATURE;
        // A position behind the last one is a seek: going from quarter 8 to 4 reports 3840 old and
        // 1920 new ticks.
        if (s->quarters < state.lastquarters) m.flags |= ITM_NOTIFY_SEEK;
    }
    if (m.flags & ITM_NOTIFY_TEMPO) {
        m.tempo = tempo_of(s, sr);
        state.lastspq = s->samplesperquarter;
    }
    if (m.flags & ITM_NOTIFY_STATE) {
        m.state = s->playing;
        state.laststate = s->playing;
    }
    if (m.flags & ITM_NOTIFY_TIMESIGNATURE) {
        refresh_signature(state, s);
        // Points into state, so the signature is refreshed first and state must last through the
        // notification.
        m.timesignature = &state.signature;
    }
    if (m.flags & ITM_NOTIFY_SEEK) {
        m.oldticks = state.lastquarters * kTicksPerQuarter;
        m.newticks = s->quarters * kTicksPerQuarter;
    }
    // Stored on every call, even when nothing is sent, so the next comparison is with the latest
    // position.
    state.lastquarters = s->quarters;
    if (m.flags) object_notify(g_source, gensym("notifymult"), &m);
}

}  // namespace adtandem
