// Units of time values: the note-value map, reading a value from atoms in every form
// (one number, a number with a unit, a symbol, a list of numbers) and writing it back
// in a unit.
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "kernel/time/itm_internal.h"
#include "kernel/time/timevalue_internal.h"
#include "ruv/atom.h"
#include "ruv/object.h"
#include "ruv/quickmap.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"

using namespace ruv_time;

namespace {

// Two-way map between note-value symbols and tick counts, built on the first lookup and dropped by
// notevalues_shutdown.
quickmap *g_notevalues = nullptr;

struct NoteValue {
    const char *name;
    // Whole ticks, so a dotted 128th note, 22.5 ticks, is held as 22. The counts must stay
    // distinct, because notevalue_name looks names up by them.
    long ticks;
};
// Ticks at 480 per quarter note; d is a dotted note, t a triplet.
constexpr NoteValue kNoteValues[] = {
    {"1nd", 2880}, {"1n", 1920}, {"2nd", 1440}, {"1nt", 1280}, {"2n", 960}, {"4nd", 720},
    {"2nt", 640},  {"4n", 480},  {"8nd", 360},  {"4nt", 320},  {"8n", 240}, {"16nd", 180},
    {"8nt", 160},  {"16n", 120}, {"32nd", 90},  {"16nt", 80},  {"32n", 60}, {"64nd", 45},
    {"32nt", 40},  {"64n", 30},  {"128nd", 22}, {"128n", 15},
};

// Without a transport, tempo 120 is assumed, so tempo-relative values can still be converted.
double tempo_of(itm *x)
{
    return x ? itm_gettempo(x) : 120.0;
}

double sr_of(itm *x)
{
    return x ? itm_getsr(x) : 44100.0;
}

// Tempo is in quarter notes per minute: 500 ms at tempo 120 is one beat, 480 ticks. ticks_to_ms is
// the inverse, and both use 480 ticks per quarter note directly.
double ms_to_ticks(double ms, double T)
{
    return ms * T / 60000.0 * 480.0;
}

double ticks_to_ms(double ticks, double T)
{
    return ticks / 480.0 * 60000.0 / T;
}

bool is_number(const atom *a)
{
    const long t = atom_gettype(a);
    return t == atomtype_long || t == atomtype_float;
}

// Tells the units that measure clock time from those that depend on tempo. The parsers use it to
// choose between filling ms and filling ticks.
bool is_fixed_hint(symbol *u)
{
    const Symbols &s = syms();
    return u == s.ms || u == s.hz || u == s.hhmmss || u == s.samples;
}

// With the position flag the numbers name a place on the counter, otherwise a length. Without a
// transport 4/4 is used: 2.1.0 is 1920 ticks as a position but 4320 as a length.
double bbu_ticks(itm *x, const itm_bbu &b, long flags)
{
    double ticks = 0;
    if (x) {
        itm_barbeatunitstoticks(x, b.bars, b.beats, static_cast<double>(b.units), &ticks,
                                (flags & TIME_FLAG_POSITION) ? 1 : 0);
    } else {
        itm_barbeatunitstoticks_timesig(4, 4, b.bars, b.beats, static_cast<double>(b.units), &ticks,
                                        (flags & TIME_FLAG_POSITION) ? 1 : 0);
    }
    return ticks;
}

// Result of one parse. Only what the form produced is filled in and the rest stays zero, so unit
// tells whether ticks or ms carries the value.
struct Parsed {
    double ticks = 0;
    double ms = 0;
    symbol *unit = nullptr;
    itm_bbu bbu{};
    // Set when bbu holds numbers as the user wrote them; itm_parse hands bbu on only then.
    bool isbbu = false;
};

// The symbol form: a note value, a clock time or bars.beats.units.
bool parse_symbol(itm *x, symbol *text, symbol *hint, long flags, bool fixedmode, bool ticksmode, Parsed &out)
{
    const Symbols &s = syms();
    const char *str = text->name;
    const double T = tempo_of(x);
    double value = 0;
    symbol *kind = nullptr;
    // The order of these tests matters: a clock time such as 1:30:05.250 also contains a dot, so
    // the colon must be looked for before the dot.
    if (std::strchr(str, 'n')) {
        const long ticks = notevalue_ticks(text);
        // The table counts 480 ticks per quarter note, so the count is scaled to the transport's
        // resolution. A name that is not in the table gives 0.
        value = ticks > 0 ? itm_getresolution() / 480.0 * static_cast<double>(ticks) : 0;
        kind = s.notevalues;
    } else if (std::strchr(str, ':')) {
        long h = 0, m = 0, sec = 0, msec = 0;
        // Fields missing from the text stay 0, read from the left: "1:30" is one hour and 30
        // minutes. "1:30:05.250" gives 5405250 ms.
        std::sscanf(str, "%ld:%ld:%ld.%ld", &h, &m, &sec, &msec);
        value = static_cast<double>(h) * 3600000.0 + static_cast<double>(m) * 60000.0 +
                static_cast<double>(sec) * 1000.0 + static_cast<double>(msec);
        kind = s.hhmmss;
    } else if (std::strchr(str, '.')) {
        itm_bbu b{};
        std::sscanf(str, "%ld.%ld.%ld", &b.bars, &b.beats, &b.units);
        out.bbu = b;
        out.isbbu = true;
        value = bbu_ticks(x, b, flags);
        kind = s.bbu;
    } else {
        return false;
    }
    // From here on value is in milliseconds for a clock time and in ticks for the other two forms,
    // and each branch converts it if the mode wants the other measure.
    const bool clock = kind == s.hhmmss;
    if (fixedmode) {
        out.ms = clock ? value : ticks_to_ms(value, T);
        out.unit = clock ? s.hhmmss : s.ms;
    } else if (ticksmode) {
        out.ticks = clock ? ms_to_ticks(value, T) : value;
        // A clock time loses its form in ticks mode and is shown as ticks, while note values and
        // bars.beats.units keep theirs.
        out.unit = clock ? s.ticks : kind;
    } else if (hint && is_fixed_hint(hint)) {
        out.ms = clock ? value : ticks_to_ms(value, T);
        out.unit = hint;
    } else {
        // With no mode and no clock unit asked for, a clock time fills both measures; the other
        // forms fill ticks and leave ms at 0.
        if (clock) {
            out.ms = value;
            out.ticks = ms_to_ticks(value, T);
        } else {
            out.ticks = value;
        }
        out.unit = hint ? hint : kind;
    }
    return true;
}

// A number followed by its unit.
void parse_number_unit(itm *x, double v, symbol *u, bool fixedmode, bool ticksmode, Parsed &out)
{
    const Symbols &s = syms();
    const double T = tempo_of(x);
    const double SR = sr_of(x);
    if (u == s.ms) {
        if (ticksmode) {
            out.ticks = ms_to_ticks(v, T);
            out.unit = s.ticks;
        } else {
            out.ms = v;
            out.unit = s.ms;
        }
    } else if (u == s.hz) {
        if (ticksmode) {
            // A frequency is stored as its period: 2 Hz is 500 ms, or 480 ticks at tempo 120. In
            // this mode 0 Hz becomes a period of 0 rather than an infinite one.
            const double p = v == 0 ? 0 : 1000.0 / v;
            out.ticks = ms_to_ticks(p, T);
            out.unit = s.ticks;
        } else if (fixedmode) {
            out.ms = v == 0 ? 0 : 1000.0 / v;
            out.unit = s.hz;
        } else {
            out.ms = 1000.0 / v;  // 0 Hz: an endless period
            out.unit = s.hz;
        }
    } else if (u == s.ticks) {
        if (fixedmode && !ticksmode) {
            // Fixed mode turns the ticks into milliseconds at the present tempo, so the result
            // does not follow later tempo changes.
            out.ms = ticks_to_ms(v, T);
            out.unit = s.ms;
        } else {
            out.ticks = v;
            out.unit = s.ticks;
        }
    } else if (u == s.samples) {
        // 22050 samples at 44100 Hz are 500 ms. ms is filled in ticks mode too, as a step towards
        // the ticks.
        out.ms = v / (SR * 0.001);
        if (ticksmode) {
            out.ticks = ms_to_ticks(out.ms, T);
            out.unit = s.ticks;
        } else {
            out.unit = s.samples;
        }
    } else if (u == s.hhmmss) {
        if (ticksmode) {
            out.ticks = v;
            out.unit = u;
        } else if (fixedmode) {
            out.ms = 0;
            out.unit = s.ms;
        } else {
            out.ms = 0;
            out.unit = u;
        }
    } else {  // "bbu", "bars.beats.units", "notevalues"
        if (ticksmode) {
            out.ticks = v;
            out.unit = u;
        } else if (fixedmode) {
            out.ms = 0;
            out.unit = s.ms;
        } else {
            out.ticks = 0;
            out.unit = u;
        }
    }
}

// A list of numbers: a clock time or bars, beats and units.
bool parse_list(itm *x, long argc, const atom *argv, symbol *hint, long flags, bool fixedmode, Parsed &out)
{
    const Symbols &s = syms();
    // At most four numbers are read; later atoms are neither used nor checked.
    const long n = argc < 4 ? argc : 4;
    long v[4] = {0, 0, 0, 0};
    for (long i = 0; i < n; ++i) {
        if (!is_number(argv + i)) return false;
        const double d = atom_getfloat(argv + i);
        // Converting a NaN to an integer is undefined, so it is refused before the cast. Other
        // numbers lose their fraction towards zero: 1.9 becomes 1 and -1.9 becomes -1.
        if (std::isnan(d)) return false;
        v[i] = static_cast<long>(std::trunc(d));
    }
    if (fixedmode || (hint && is_fixed_hint(hint))) {
        long h = 0, m = 0, sec = 0, msec = 0;
        // Two numbers are minutes and seconds, so 1 30 is 90000 ms. Three add hours in front and
        // four add milliseconds at the end.
        if (n == 2) {
            m = v[0];
            sec = v[1];
        } else if (n == 3) {
            h = v[0];
            m = v[1];
            sec = v[2];
        } else if (n >= 4) {
            h = v[0];
            m = v[1];
            sec = v[2];
            msec = v[3];
        } else {
            msec = v[0];
        }
        out.ms = static_cast<double>(h) * 3600000.0 + static_cast<double>(m) * 60000.0 +
                 static_cast<double>(sec) * 1000.0 + static_cast<double>(msec);
        out.unit = (hint && is_fixed_hint(hint)) ? hint : s.hhmmss;
        return true;
    }
    itm_bbu b{};
    // Short lists leave out the largest part: two numbers are beats and units, so 2 120 as a
    // length in 4/4 is 2 * 480 + 120 = 1080 ticks. A fourth number is ignored in this form.
    if (n == 2) {
        b.beats = v[0];
        b.units = v[1];
    } else if (n >= 3) {
        b.bars = v[0];
        b.beats = v[1];
        b.units = v[2];
    } else {
        b.units = v[0];
    }
    // The written numbers are kept beside the ticks, since the ticks hold only for the signature
    // they were computed in.
    out.bbu = b;
    out.isbbu = true;
    out.ticks = bbu_ticks(x, b, flags);
    out.unit = hint ? hint : s.barsbeatsunits;
    return true;
}

// Uses the caller's array when one is given and never enlarges it: too few atoms give null, which
// itm_format reports as out of memory. With *argc at 0 or a null array, a new one is allocated
// that the caller must free. Both must therefore be initialised before the call.
atom *format_room(long need, long *argc, atom **argv)
{
    if (*argc > 0 && *argv) return *argc >= need ? *argv : nullptr;
    *argv = static_cast<atom *>(sysmem_newptrclear(need * static_cast<long>(sizeof(atom))));
    return *argv;
}

}  // namespace

// ---- note values -------------------------------------------------------------------------

void ruv_time::notevalues_init()
{
    // Every lookup calls this, so it has to be cheap once the map exists. If the map could not be
    // made, the next lookup tries again.
    if (g_notevalues) return;
    g_notevalues = quickmap_new();
    if (!g_notevalues) return;
    // The tick count itself is stored in the pointer-sized second key; it is not an address and
    // must not be dereferenced or freed.
    for (const NoteValue &v : kNoteValues)
        quickmap_add(g_notevalues, gensym(v.name), reinterpret_cast<void *>(static_cast<intptr_t>(v.ticks)));
    // Set after the loop, once all entries are in.
    quickmap_readonly(g_notevalues, 1);
}

void ruv_time::notevalues_shutdown()
{
    if (g_notevalues) object_free(g_notevalues);
    // Cleared so that a later lookup builds a new map instead of using the freed one.
    g_notevalues = nullptr;
}

// Ticks for a name, 480 for "4n", or -1 if the name is unknown or there is no map. Callers must
// test for that before scaling.
long ruv_time::notevalue_ticks(symbol *name)
{
    notevalues_init();
    void *ticks = nullptr;
    if (!g_notevalues || quickmap_lookup_key1(g_notevalues, name, &ticks) != RUV_ERR_NONE) return -1;
    return static_cast<long>(reinterpret_cast<intptr_t>(ticks));
}

// Matches exactly: 480 gives "4n", 481 gives null. Counts of zero or less are turned away before
// they can become a null or meaningless key.
symbol *ruv_time::notevalue_name(long ticks)
{
    notevalues_init();
    void *name = nullptr;
    if (ticks <= 0 || !g_notevalues ||
        quickmap_lookup_key2(g_notevalues, reinterpret_cast<void *>(static_cast<intptr_t>(ticks)), &name) !=
            RUV_ERR_NONE)
        return nullptr;
    return static_cast<symbol *>(name);
}

// ---- units --------------------------------------------------------------------------------

long itm_validunit(symbol *u)
{
    // The closing test on u refuses null, even if one of the compared symbols were itself null.
    const Symbols &s = syms();
    return (u == s.ms || u == s.hhmmss || u == s.ticks || u == s.barsbeatsunits || u == s.bbu ||
            u == s.notevalues || u == s.hz || u == s.samples) &&
                   u
               ? 1
               : 0;
}

long itm_isunitfixed(symbol *u)
{
    return u && is_fixed_hint(u) ? 1 : 0;
}

// Reads a value in whichever form the atoms have and returns 0, or -1 if they form no value. On -1
// no output is written, so the caller's earlier value survives. Each output pointer may be null.
long itm_parse(itm *x, long argc, atom *argv, long flags, double *ticks, double *ms, symbol **unit,
               itm_bbu *bbu, char *isbbu)
{
    if (argc <= 0 || !argv) return -1;
    const bool both = (flags & TIME_FLAG_TICKSMODE) && (flags & TIME_FLAG_FIXEDMODE);
    const bool ticksmode = (flags & TIME_FLAG_TICKSMODE) != 0;
    const bool fixedmode = (flags & TIME_FLAG_FIXEDMODE) != 0;
    // With both modes, numbers follow ticks mode and symbols and lists fixed mode.
    const bool numbers_ticks = ticksmode;
    const bool numbers_fixed = fixedmode && !both;
    const bool forms_fixed = fixedmode;
    const bool forms_ticks = ticksmode && !both;
    const Symbols &s = syms();
    Parsed p;
    const atom *last = argv + argc - 1;
    if (argc == 1) {
        if (atom_gettype(argv) == atomtype_sym) {
            if (!parse_symbol(x, atom_getsym(argv), nullptr, flags, forms_fixed, forms_ticks, p)) return -1;
        } else if (is_number(argv)) {
            // A bare number has no unit of its own, so the mode decides: ticks in ticks mode,
            // milliseconds otherwise.
            if (numbers_ticks) {
                p.ticks = atom_getfloat(argv);
                p.unit = s.ticks;
            } else {
                p.ms = atom_getfloat(argv);
                p.unit = s.ms;
            }
        } else {
            return -1;
        }
    } else if (atom_gettype(last) == atomtype_sym && itm_validunit(atom_getsym(last))) {
        // The last atom is a unit and becomes the hint for the forms before it, so "4n ms" at
        // tempo 120 gives 500 ms shown in ms.
        symbol *u = atom_getsym(last);
        if (atom_gettype(argv) == atomtype_sym) {
            // A symbol that does not read is no value, whatever unit follows it.
            if (!parse_symbol(x, atom_getsym(argv), u, flags, forms_fixed, forms_ticks, p)) return -1;
        } else if (argc == 2 && is_number(argv)) {
            parse_number_unit(x, atom_getfloat(argv), u, numbers_fixed, numbers_ticks, p);
        } else if (!parse_list(x, argc - 1, argv, u, flags, forms_fixed, p)) {
            return -1;
        }
    } else if (!parse_list(x, argc, argv, nullptr, flags, forms_fixed, p)) {
        // An unknown word at the end, as in "10 foo", also arrives here, because parse_list
        // refuses a non-number among the atoms it reads.
        return -1;
    }
    // Negative results become 0 in both measures; the numbers in bbu are passed on as written.
    if (flags & TIME_FLAG_POSITIVE) {
        if (p.ticks < 0) p.ticks = 0;
        if (p.ms < 0) p.ms = 0;
    }
    if (ticks) *ticks = p.ticks;
    if (ms) *ms = p.ms;
    if (unit) *unit = p.unit;
    // Written for the bars.beats.units forms alone, so the caller's bbu keeps its content
    // otherwise; isbbu tells which case applies.
    if (bbu && p.isbbu) *bbu = p.bbu;
    if (isbbu) *isbbu = p.isbbu ? 1 : 0;
    return 0;
}

// Writes a value as atoms in the given unit, reading ticks for the tempo-relative units and ms for
// the rest. A null unit means ms. *argc is updated only on success.
ruv_err itm_format(itm *x, long flags, symbol *unit, long *argc, atom **argv, double ms, double ticks)
{
    if (!argc || !argv) return RUV_ERR_INVALID_PTR;
    const Symbols &s = syms();
    const bool withunit = !(flags & TIME_FLAG_NOUNIT);
    if (!unit) unit = s.ms;
    // The numbers are collected here first, so nothing reaches the caller's array until its size
    // is known to suffice. Four is the longest form, and the unit is added separately.
    atom values[4];
    long n = 0;
    if (unit == s.hhmmss) {
        // Peels off hours, minutes and seconds in turn: 5405250 ms gives 1 30 5 250, which
        // parse_list reads back as the same time. Fractions of a millisecond are dropped.
        const double total = std::trunc(ms);
        const double h = std::trunc(total / 3600000.0);
        const double m = std::trunc((total - h * 3600000.0) / 60000.0);
        const double sec = std::trunc((total - h * 3600000.0 - m * 60000.0) / 1000.0);
        const double msec = total - h * 3600000.0 - m * 60000.0 - sec * 1000.0;
        for (double v : {h, m, sec, msec}) atom_setlong(values + n++, static_cast<atom_long>(v));
    } else if (unit == s.bbu || unit == s.barsbeatsunits) {
        long bars = 0, beats = 0;
        double units = 0;
        if (x)
            itm_tickstobarbeatunits(x, ticks, &bars, &beats, &units, (flags & TIME_FLAG_POSITION) ? 1 : 0);
        else
            itm_tickstobarbeatunits_timesig(4, 4, ticks, &bars, &beats, &units, 0);
        atom_setlong(values + n++, bars);
        atom_setlong(values + n++, beats);
        // Whole units are written, so a position between two ticks loses its fraction.
        atom_setlong(values + n++, static_cast<atom_long>(std::trunc(units)));
    } else if (unit == s.ticks) {
        atom_setfloat(values + n++, ticks);
    } else if (unit == s.hz) {
        // The period turned back into a frequency: 500 ms is 2 Hz, and 0 ms gives infinity.
        atom_setfloat(values + n++, 1000.0 / ms);
    } else if (unit == s.samples) {
        atom_setfloat(values + n++, sr_of(x) * ms * 0.001);
    } else if (unit == s.notevalues) {
        // Only an exact table count has a name; a length such as 500 ticks is written as the
        // number 0.
        if (symbol *name = notevalue_name(static_cast<long>(std::trunc(ticks))))
            atom_setsym(values + n++, name);
        else
            atom_setfloat(values + n++, 0);
    } else {
        atom_setfloat(values + n++, ms);
    }
    // The room must include the unit atom unless the flags leave it out, so a clock time with its
    // unit needs five atoms.
    const long need = n + (withunit ? 1 : 0);
    atom *out = format_room(need, argc, argv);
    if (!out) return RUV_ERR_OUT_OF_MEMORY;
    for (long i = 0; i < n; ++i) out[i] = values[i];
    if (withunit) atom_setsym(out + n, unit);
    *argc = need;
    return RUV_ERR_NONE;
}
