// The MIDI sequencer "seq": records the bytes of its inlet with their logical times,
// plays them back out of its left outlet with the recorded spacing (faster, slower or
// driven by external ticks), bangs its right outlet at the end, and reads and writes
// its sequence as a standard MIDI file or as message text. The events live in a
// "jmidifile" list, driven only through its messages.
#include "media/midi/midiseq.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "media/midi/direct_call.h"
#include "ruv/atom.h"
#include "ruv/binbuf.h"
#include "ruv/class.h"
#include "ruv/defer.h"
#include "ruv/dialogs.h"
#include "ruv/internals.h"
#include "ruv/midifile.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "ruv/sysfile.h"
#include "ruv/sysmem.h"

namespace {

// Playback and recording both work on the event list held in the record, in sequence milliseconds
// that timescale turns into clock delays. midiseq_start arms the first event; midiseq_clk sends
// one event, moves the index on and, on the internal clock, arms itself for the next. With
// external ticks midiseq_tick moves the position instead and calls midiseq_clk. Incoming bytes are
// stored by midiseq_int, which needs the recording flag, so stopping has to close an open
// system-exclusive message before it clears that flag. Reading a MIDI file swaps in a new list
// object, while reading text refills the present one. midiseq_setup has to run first, as it makes
// the clock and the list.
constexpr long kTypeMidi = long(RUV_FOURCC('M', 'i', 'd', 'i'));
constexpr long kTypeText = long(FILETYPE_TEXT);
// One MIDI clock at 120 beats per minute (48 a second).
constexpr double kTickLength = 20.83333333;
// Sixty times kTickLength, so the timescale that midiseq_tick derives from a long gap between
// ticks stops at 60.
constexpr double kLongestTick = 1249.9999998;
constexpr int kPrintedEvents = 16;

// Set at the end of midiseq_initclass. midiseq_new allocates from it, and a non-null value turns
// later calls of midiseq_initclass into no-ops.
ruvclass *s_seq_class = nullptr;

// The names sent to the list for every byte and event, looked up once so that playback and
// recording don't search the symbol table each time.
struct Syms {
    symbol *nobox = gensym("nobox");
    symbol *jmidifile = gensym("jmidifile");
    symbol *getevent = gensym("getevent");
    symbol *getnumevents = gensym("getnumevents");
    symbol *addbyte = gensym("addbyte");
    symbol *clear = gensym("clear");
    symbol *read = gensym("read");
    symbol *write = gensym("write");
    symbol *setinitialdelay = gensym("setinitialdelay");
    symbol *delayevents = gensym("delayevents");
    symbol *scaleevents = gensym("scaleevents");
};

// Built on the first call, which midiseq_initclass makes, so the lookups are done before a
// sequencer exists.
const Syms &syms()
{
    static const Syms s;
    return s;
}

// The cast goes through void (*)(void) because GCC's warning on mismatched function types accepts
// that type as a match for all others.
template <typename F>
method as_method(F *fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

double now_of(t_midiseq *x)
{
    double t = 0;
    object_getftime(x, &t);
    return t;
}

object *new_event_list()
{
    return static_cast<object *>(object_new_typed(syms().nobox, syms().jmidifile, 0, nullptr));
}

atom_long event_count(t_midiseq *x)
{
    return ruv::direct_call<atom_long>(x->events, syms().getnumevents, atom_long(0));
}

// The record is cleared before the call, so a caller doesn't meet values left from an earlier
// event. midiseq_clk depends on the false result: no event at index + 1 is how it learns that the
// sequence has ended.
bool get_event(t_midiseq *x, atom_long index, _midifile_event *e)
{
    *e = {};
    return ruv::direct_call<atom_long>(x->events, syms().getevent, atom_long(-1), index, e) == 0;
}

// Bytes go in singly, yet get_event hands back whole messages: the list does the grouping, so
// bytes must be added in stream order.
void add_byte(t_midiseq *x, double time, unsigned char byte)
{
    _midifile_byte b{time, byte};
    ruv::direct_call<atom_long>(x->events, syms().addbyte, atom_long(0), &b);
}

// Empties the list in place; the object and the pointer to it stay valid.
void clear_events(t_midiseq *x)
{
    ruv::direct_call_void(x->events, syms().clear);
}

// The length test comes first because the subtraction would wrap around for a name shorter than
// the suffix. Case matters.
bool has_suffix(const std::string &name, const char *suffix)
{
    size_t n = std::strlen(suffix);
    return name.size() >= n && name.compare(name.size() - n, n, suffix) == 0;
}

// ---- files ------------------------------------------------------------------------

void read_midifile(t_midiseq *x, const char *name, short path)
{
    // The file is read into a fresh list and the old one is freed only after that has worked, so a
    // file that can't be read leaves the present sequence whole.
    object *list = new_event_list();
    if (list && ruv::direct_call<atom_long>(list, syms().read, atom_long(-1), name, path) == 0) {
        if (x->events) object_free(x->events);
        x->events = list;
        return;
    }
    if (list) object_free(list);
    object_post(&x->ob, "%s: can't open", name);
}

// Loads the text form, where "500 144 60 100;" becomes three bytes added at time 500. The present
// list is refilled, not replaced, and it is cleared only once the whole file is in the binbuf, so
// a failed read costs nothing.
void read_text(t_midiseq *x, const char *name, short path)
{
    binbuf *b = binbuf_new();
    if (!b) return;
    if (binbuf_read(b, name, path, 0) != 0) {
        object_error(&x->ob, "%s: read failed", name);
        object_free(b);
        return;
    }
    clear_events(x);
    object_post(&x->ob, "reading %s", name);
    long type = 0, value = 0;
    atom a;
    for (;;) {
        // A message: its time, then its bytes, then the semicolon.
        if (binbuf_getatom(b, &type, &value, &a) != 0 || a.type != atomtype_long) break;
        // Just the low 32 bits count, taken as signed: 4294967295 in the text becomes a time of
        // -1.
        const double time = double(int32_t(a.value.v_long));
        bool ended = false;
        while (binbuf_getatom(b, &type, &value, &a) == 0) {
            if (a.type == atomtype_long) {
                add_byte(x, time, static_cast<unsigned char>(a.value.v_long & 0xff));
                continue;
            }
            // A semicolon is the one proper end. Running out of atoms leaves ended false too, and
            // so does a float or a symbol among the bytes; the messages added before that point
            // stay in the list.
            ended = a.type == atomtype_semi;
            break;
        }
        if (!ended) {
            object_error(&x->ob, "bad MIDI file (truncated)");
            break;
        }
    }
    object_free(b);
}

// Writes the form that read_text takes: per event a time and then its bytes, all as integers. Meta
// events (first byte 0xff) and empty events are left out.
void write_text(t_midiseq *x, const char *name, short path)
{
    object_post(&x->ob, "writing: %s", name);
    binbuf *b = binbuf_new();
    if (!b) return;
    const atom_long n = event_count(x);
    for (atom_long i = 0; i < n; ++i) {
        _midifile_event e;
        if (!get_event(x, i, &e) || e.size < 1 || !e.data || e.data[0] == 0xff) continue;
        std::vector<atom> message(size_t(e.size) + 1);
        // The fraction of the time is dropped, so an event at 20.83 ms is written, and later read
        // back, as 20.
        atom_setlong(&message[0], atom_long(e.time));
        for (int64_t k = 0; k < e.size; ++k) atom_setlong(&message[size_t(k) + 1], e.data[k]);
        // The message holds no semicolon of its own; read_text needs one after each message, so
        // this relies on binbuf_insert to close it.
        binbuf_insert(b, nullptr, long(message.size()), message.data());
    }
    binbuf_write(b, name, path, 0);
    object_free(b);
}

void write_midifile(t_midiseq *x, const char *name, short path, long multitrack)
{
    if (ruv::direct_call<atom_long>(x->events, syms().write, atom_long(-1), name, path,
                                    atom_long(multitrack)) != 0)
        object_post(&x->ob, "%s: can't create", name);
}

bool number_atom(const atom *a)
{
    return a->type == atomtype_long || a->type == atomtype_float;
}

// Call it after number_atom has passed the atom: whatever isn't a long is read as a float.
bool nonzero(const atom *a)
{
    return a->type == atomtype_long ? a->value.v_long != 0 : a->value.v_float != 0;
}

// A symbol names a file to be searched for; with no argument, or a number first, a dialog asks
// instead.
void do_read(t_midiseq *x, long argc, atom *argv)
{
    if (argc > 0 && argv[0].type == atomtype_sym) {
        char name[512];
        std::snprintf(name, sizeof name, "%s", argv[0].value.v_sym->name);
        if (midiseq_locate(x, name) != 0) object_error(&x->ob, "could not locate %s", name);
        return;
    }
    long types[2] = {kTypeMidi, kTypeText};
    char name[MAX_FILENAME_CHARS] = "";
    short path = 0;
    long type = 0;
    if (open_dialog(name, &path, &type, types, 2) != 0) return;
    if (type == kTypeMidi)
        read_midifile(x, name, path);
    else
        read_text(x, name, path);
}

// The type follows from the name when one is given and from the dialog otherwise. Only the four
// spellings listed select text: "take.Txt" is none of them, so it is written as a MIDI file named
// "take.Txt.mid".
void do_write(t_midiseq *x, long argc, atom *argv)
{
    char name[MAX_FILENAME_CHARS] = "";
    short path = 0;
    long type = kTypeMidi;
    if (argc > 0 && argv[0].type == atomtype_sym) {
        std::snprintf(name, sizeof name, "%s", argv[0].value.v_sym->name);
        const std::string n = name;
        type =
            has_suffix(n, ".txt") || has_suffix(n, ".text") || has_suffix(n, ".TXT") || has_suffix(n, ".TEXT")
                ? kTypeText
                : kTypeMidi;
        // Steps past the name so that the multitrack flag is the first atom in both forms: "write
        // song 1" and "write 1" each leave the 1 in argv[0].
        argc--, argv++;
    } else {
        std::snprintf(name, sizeof name, "%s", x->filename ? x->filename->name : "Untitled.mid");
        long types[2] = {kTypeMidi, kTypeText};
        saveas_autoextension(1);
        saveas_setselectedtype(kTypeMidi);
        if (saveasdialog_extended(name, &path, &type, types, 2) != 0) return;
    }
    if (type == kTypeMidi) {
        // The 4 leaves room for the extension and the closing null. A name too long for that keeps
        // its form without the extension.
        if (!has_suffix(name, ".mid") && std::strlen(name) + 4 < sizeof name) std::strcat(name, ".mid");
        const long multitrack = argc > 0 && number_atom(argv) && nonzero(argv) ? 1 : 0;
        write_midifile(x, name, path, multitrack);
    } else {
        write_text(x, name, path);
    }
}

// ---- printing ---------------------------------------------------------------------

// Posts a system-exclusive event; true while its message is still open (no 247 yet).
bool print_sysex(t_midiseq *x, long time, const _midifile_event &e)
{
    object_post(&x->ob, "(%ld) -> sysex start", time);
    std::string text;
    bool ended = false;
    // Byte 0 is the 240, or the 247 that opens a continuation. Skipping it keeps that leading 247
    // from being taken for the end of the message.
    int64_t i = 1;
    for (int shown = 0; i < e.size && shown < 16; ++i, ++shown) {
        text += std::to_string(e.data[i]) + " ";
        if (e.data[i] == 247) {
            ended = true;
            ++i;
            break;
        }
    }
    if (!ended && i < e.size) {
        text += "... ";
        // The bytes past the sixteenth aren't shown but are still searched, since the caller must
        // know whether the message goes on. With 240, twenty data bytes and 247, sixteen bytes are
        // printed, then "... 247", and the result is false.
        for (int64_t k = i; k < e.size && !ended; ++k) ended = e.data[k] == 247;
        if (ended) text += "247";
    }
    object_post(&x->ob, " -> %s", text.c_str());
    return !ended;
}

// ---- the rest of the messages -----------------------------------------------------

void midiseq_float(t_midiseq *x, double f)
{
    // Fractions are cut toward zero, so 60.9 records 60. Infinity and NaN become 0 because
    // converting them to an integer is undefined in C++.
    midiseq_int(x, std::isfinite(f) ? atom_long(f) : 0);
}

// Each tick stands for kTickLength of sequence time, however long it really took. With ticks 10 ms
// apart the timescale becomes 0.48 while the position still moves 20.83 ms. The time of the tick
// is stored before the early returns, so the next interval is measured from this tick in any case.
void midiseq_tick(t_midiseq *x)
{
    const int64_t previous = x->lasttick;
    const double now = now_of(x);
    x->lasttick = int64_t(now);
    if (!x->playing || x->syncmode != -1) return;
    if (++x->tickcount == 1) return;  // the first tick only sets the time base
    double interval = double(x->lasttick - previous);
    // Two ticks in the same millisecond count as 2 ms apart, a timescale of 0.096, so a delay
    // isn't squeezed to zero; a long pause is cut to 1250 ms.
    interval = std::min(std::max(interval, 2.0), kLongestTick);
    x->timescale = interval / kTickLength;
    x->position += kTickLength;
    // Sends one event at most; others that this tick has reached follow through the clock that
    // midiseq_clk arms.
    midiseq_clk(x);
}

void midiseq_clear(t_midiseq *x)
{
    clear_events(x);
}

void midiseq_addeventdelay(t_midiseq *x, double ms)
{
    if (!x->events || event_count(x) == 0) {
        object_warn(&x->ob, "empty");
        return;
    }
    if (ms == 0) return;
    if (ruv::direct_call<atom_long>(x->events, syms().delayevents, atom_long(-1), ms) != 0)
        object_warn(&x->ob, "first event delayed before time 0");
}

// Stretches or squeezes the event times by the factor. A clock already armed keeps its old delay,
// so the change is first heard in the gap after the next event.
void midiseq_hook(t_midiseq *x, double factor)
{
    ruv::direct_call_void(x->events, syms().scaleevents, factor);
    // The position is in event time and must move with the events. With factor 2 an event due at
    // 1000 moves to 2000; a position left at 1000 would make midiseq_clk return without arming the
    // clock again, and internal playback would stall there.
    x->position *= factor;
}

void midiseq_assist(t_midiseq *, void *, long kind, long index, char *text)
{
    if (!text) return;
    if (kind == ASSIST_INLET && index == 0) std::strcpy(text, " MIDI Data In, Many Other Messages");
    if (kind == ASSIST_OUTLET && index == 0) std::strcpy(text, " MIDI Data Out When Playing");
    if (kind == ASSIST_OUTLET && index == 1) std::strcpy(text, " bang When Sequence Done");
}

void *midiseq_new(symbol *, long argc, atom *argv)
{
    auto *x = static_cast<t_midiseq *>(object_alloc(s_seq_class));
    if (!x) return nullptr;
    // Outlets are made from right to left, so the bang outlet comes first to end up on the right.
    outlet *bang = bangout(x);
    outlet *out = intout(x);
    midiseq_setup(x, out, bang);
    // A file that can't be found is reported but doesn't stop creation. The name is kept
    // regardless, as the default that the write and dump dialogs offer.
    if (argc > 0 && argv[0].type == atomtype_sym) {
        x->filename = argv[0].value.v_sym;
        if (midiseq_locate(x, x->filename->name) != 0)
            object_error(&x->ob, "could not locate %s", x->filename->name);
    }
    return x;
}

}  // namespace

// Sets the state shared with the score follower to idle. The index, position and syncmode are left
// to midiseq_start, and recordstart and appendoffset to midiseq_record and midiseq_append.
void midiseq_setup(t_midiseq *x, outlet *out, outlet *bangout)
{
    x->out = out;
    x->bangout = bangout;
    x->clock = clock_new(x, as_method(midiseq_clk));
    x->playing = x->recording = x->following = x->insysex = 0;
    x->timescale = 1;
    x->events = new_event_list();
}

// Sends the event at index if it is due and arranges for the next. It is run by the clock and also
// called by midiseq_tick, so it checks the playing flag itself: a clock still pending after a stop
// ends here.
void midiseq_clk(t_midiseq *x)
{
    if (!x->playing || !x->events) return;
    _midifile_event e;
    if (!get_event(x, x->index, &e)) return;
    // With external ticks the event may lie ahead of the position; nothing is armed then, because
    // the next tick calls again.
    if (x->position < e.time) return;
    // A meta event sends nothing but still takes its place in time, so the gaps around it are
    // kept.
    if (e.size >= 1 && e.data && e.data[0] != 0xff)
        for (int64_t i = 0; i < e.size; ++i) outlet_int(x->out, e.data[i]);
    // The bytes are gone out: the list may have changed under them.
    const double time = e.time;
    _midifile_event next;
    // The flag is cleared before the bang because the bang may be patched back to the inlet: the
    // restart sets playing again, and nothing after it may undo that.
    if (!get_event(x, x->index + 1, &next)) {
        x->playing = 0;
        outlet_bang(x->bangout);
        return;
    }
    const double gap = next.time - time;
    x->index++;
    // On the internal clock the position jumps straight to the next event's time, so the test
    // above passes when the clock fires. Events 500 ms apart at rate 2048 give a delay of 250 ms.
    if (x->syncmode == 0) {
        x->position = next.time;
        clock_fdelay(x->clock, gap * x->timescale);
    } else if (x->position >= next.time) {
        // The tick has already passed the next event as well, so it follows after its scaled gap.
        // With events at 5 and 15, a position of 20.83 and a timescale of 0.48, the second goes
        // out 4.8 ms after the first. An event further on waits for a later tick.
        clock_fdelay(x->clock, gap * x->timescale);
    }
}

// The rate is relative to 1024: 2048 gives a timescale of 0.5, twice as fast, and 512 gives 2.
// Zero means the recorded speed, and a negative rate waits for ticks. An empty sequence leaves
// playback off and sends no bang.
void midiseq_start(t_midiseq *x, atom_long rate)
{
    x->syncmode = rate < 0 ? -1 : 0;
    x->timescale = rate > 0 ? 1024.0 / double(rate) : 1.0;
    // Stopping first closes a system-exclusive message still being recorded and clears the flags,
    // so playing is set on a clean state below.
    midiseq_stop(x);
    _midifile_event first;
    if (event_count(x) >= 1 && get_event(x, 0, &first)) {
        x->playing = 1;
        x->index = 0;
        x->position = first.time;
        x->tickcount = 0;
        // The time before the first event is played as silence. With external ticks nothing is
        // armed, as midiseq_tick drives the rest.
        if (x->syncmode == 0) clock_fdelay(x->clock, first.time * x->timescale);
    }
    x->insysex = 0;
}

void midiseq_bang(t_midiseq *x)
{
    midiseq_start(x, 1024);
}

void midiseq_stop(t_midiseq *x)
{
    // The closing 247 must go out while the recording flag is still set, since midiseq_int drops
    // bytes once it is clear. When not recording, the end marker is sent to the outlet instead.
    if (x->insysex) {
        object_post(&x->ob, "incomplete sysex");
        if (x->recording)
            midiseq_int(x, 247);
        else
            outlet_int(x->out, 247);
        x->insysex = 0;
    }
    x->following = x->playing = x->recording = 0;
}

// Starts over with an empty list. Times count from this message and not from the first byte, so
// the wait before the first byte is recorded too.
void midiseq_record(t_midiseq *x)
{
    clear_events(x);
    x->playing = 0;
    x->recording = 1;
    x->recordstart = now_of(x);
    x->insysex = 0;
    x->appendoffset = 0;
}

void midiseq_append(t_midiseq *x)
{
    // Stopping comes before the last time is read because it may add a 247 to the list, which can
    // change what the last event is.
    midiseq_stop(x);
    const atom_long n = event_count(x);
    _midifile_event last;
    // New bytes continue from the last event: if that lies at 2000, a byte coming 300 ms after the
    // append message is stored at 2300. An empty list starts from 0.
    x->appendoffset = n > 0 && get_event(x, n - 1, &last) ? last.time : 0;
    x->recording = 1;
    x->recordstart = now_of(x);
    x->insysex = 0;
}

// Does nothing unless recording. Only the low eight bits are kept, so 300 is stored as 44.
void midiseq_int(t_midiseq *x, atom_long value)
{
    if (!x->recording) return;
    const auto b = static_cast<unsigned char>(value & 0xff);
    if (b == 254) return;  // active sensing
    if (b == 240) x->insysex = 1;
    // A 247 with no message open is still stored below; it just leaves the flag as it is.
    if (b == 247 && x->insysex) x->insysex = 0;
    add_byte(x, now_of(x) - x->recordstart + x->appendoffset, b);
}

// An empty list is caught first, so the second warning is left for a list that refuses the delay.
void midiseq_delay(t_midiseq *x, atom_long ms)
{
    if (!x->events || event_count(x) == 0) {
        object_warn(&x->ob, "empty");
        return;
    }
    if (ruv::direct_call<atom_long>(x->events, syms().setinitialdelay, atom_long(-1), double(ms)) != 0)
        object_warn(&x->ob, "cannot set delay before time 0");
}

void midiseq_print(t_midiseq *x)
{
    const atom_long n = x->events ? event_count(x) : 0;
    if (n == 0) {
        object_post(&x->ob, "no sequence");
        return;
    }
    object_post(&x->ob, "midiseq:");
    // Carries over from event to event: a system-exclusive event without its 247 leaves this true,
    // and a later event that begins with 247 is then printed as its continuation, not as an error.
    // The first-byte tests come before the size tests, or a three-byte piece of such a message
    // would print as a plain one.
    bool open = false;
    for (atom_long i = 0; i < n && i < kPrintedEvents; ++i) {
        _midifile_event e;
        if (!get_event(x, i, &e)) continue;
        const long t = long(e.time);
        if (e.size < 1 || !e.data)
            object_post(&x->ob, "(%ld)-> empty", t);
        else if (e.data[0] == 255)
            object_post(&x->ob, "(%ld) -> meta event", t);
        else if (e.data[0] == 240)
            open = print_sysex(x, t, e);
        else if (e.data[0] == 247 && open)
            open = print_sysex(x, t, e);
        else if (e.data[0] == 247)
            object_post(&x->ob, "(%ld) -> erroneous sysex end marker", t);
        else if (e.size == 3)
            object_post(&x->ob, "(%ld) %d %d %d", t, e.data[0], e.data[1], e.data[2]);
        else if (e.size == 2)
            object_post(&x->ob, "(%ld) %d %d", t, e.data[0], e.data[1]);
        else
            object_post(&x->ob, "(%ld) -> unknown event %02x", t, e.data[0]);
    }
    if (n > kPrintedEvents) object_post(&x->ob, "...");
}

// Shows the bytes of a file chosen in the dialog as decimal numbers, eight to a line, in a text
// editor window. The event list isn't touched.
void midiseq_dump(t_midiseq *x)
{
    char name[MAX_FILENAME_CHARS] = "";
    if (x->filename) std::snprintf(name, sizeof name, "%s", x->filename->name);
    short path = 0;
    long type = 0;
    long types[1] = {kTypeMidi};
    if (open_dialog(name, &path, &type, types, 1) != 0) return;
    sysfile *file = nullptr;
    if (path_opensysfile(name, path, &file, READ_PERM) != 0 || !file) {
        object_post(&x->ob, "%s: can't open", x->filename ? x->filename->name : name);
        return;
    }
    object *editor = static_cast<object *>(object_new_typed(syms().nobox, gensym("jed"), 0, nullptr));
    if (!editor) {
        sysfile_close(file);
        return;
    }
    long capacity = 4096, used = 0;
    char *text = static_cast<char *>(sysmem_newptr(capacity));
    unsigned char chunk[4096];
    long count = 0;
    bool ok = text != nullptr;
    for (;;) {
        // Goes in as the room in the chunk and comes back as the number of bytes read, so it is
        // set anew for each read.
        sysfile_offset got = sizeof chunk;
        sysfile_read(file, &got, chunk);
        if (got <= 0 || !ok) break;
        for (sysfile_offset i = 0; i < got && ok; ++i) {
            // One byte needs at most "255 ", its null and a newline. Keeping 64 free covers that
            // and the final null written after the loop without a second check.
            if (capacity - used < 64) {
                char *grown = static_cast<char *>(sysmem_resizeptr(text, capacity * 2));
                if (!grown) {
                    ok = false;
                    break;
                }
                text = grown;
                capacity *= 2;
            }
            used += std::snprintf(text + used, size_t(capacity - used), "%d ", chunk[i]);
            if (++count % 8 == 0) text[used++] = '\n';
        }
        // A chunk that isn't full is the end of the file, which saves a further read.
        if (got < sysfile_offset(sizeof chunk)) break;
    }
    sysfile_close(file);
    // When memory ran out the editor is given no text and isn't shown, rather than showing part of
    // the file.
    if (ok) {
        text[used] = 0;
        object_method(editor, gensym("inserttext"), text, gensym("utf-8"));
        object_method(editor, gensym("vis"));
    }
    if (text) sysmem_freeptr(text);
}

void midiseq_rw(t_midiseq *x, symbol *selector, long argc, atom *argv)
{
    if (selector == syms().write)
        do_write(x, argc, argv);
    else
        do_read(x, argc, argv);
}

void midiseq_read(t_midiseq *x, symbol *selector, long argc, atom *argv)
{
    // The selector travels along because midiseq_rw serves both messages and tells them apart by
    // it; anything but "write" is read.
    defer(x, as_method(midiseq_rw), selector, argc, argv);
}

void midiseq_write(t_midiseq *x, symbol *selector, long argc, atom *argv)
{
    defer(x, as_method(midiseq_rw), selector, argc, argv);
}

long midiseq_locate(t_midiseq *x, const char *name)
{
    char found[MAX_PATH_CHARS];
    // The search gets a writable copy, and the readers are given what that buffer holds
    // afterwards. A null name becomes an empty one.
    std::snprintf(found, sizeof found, "%s", name ? name : "");
    long types[2] = {kTypeMidi, kTypeText};
    short path = 0;
    long type = 0;
    if (locatefile_extended(found, &path, &type, types, 2) != 0) return 1;
    if (type == kTypeText) {
        read_text(x, found, path);
        return 0;
    }
    if (type == kTypeMidi) {
        read_midifile(x, found, path);
        return 0;
    }
    return 1;
}

// The clock goes before the list, so midiseq_clk can't be run on a list that is gone.
void midiseq_free(t_midiseq *x)
{
    clear_events(x);
    if (x->clock) clock_free(x->clock);
    x->clock = nullptr;
    if (x->events) object_free(x->events);
    x->events = nullptr;
}

void midiseq_initclass(void)
{
    if (s_seq_class) return;
    // Each new sequencer makes a "jmidifile" object, so that class has to be there first.
    jmidifile_initclass();
    (void)syms();
    ruvclass *c = class_new("seq", as_method(midiseq_new), as_method(midiseq_free), long(sizeof(t_midiseq)),
                            nullptr, atomtype_gimme, 0);
    if (!c) return;
    class_addmethod(c, as_method(midiseq_int), "int", atomtype_long, 0);
    class_addmethod(c, as_method(midiseq_float), "float", atomtype_float, 0);
    class_addmethod(c, as_method(midiseq_bang), "bang", 0);
    // The number may be left out and then arrives as 0, which midiseq_start takes as the recorded
    // speed.
    class_addmethod(c, as_method(midiseq_start), "start", atomtype_deflong, 0);
    class_addmethod(c, as_method(midiseq_tick), "tick", 0);
    class_addmethod(c, as_method(midiseq_stop), "stop", 0);
    class_addmethod(c, as_method(midiseq_record), "record", 0);
    class_addmethod(c, as_method(midiseq_append), "append", 0);
    class_addmethod(c, as_method(midiseq_clear), "clear", 0);
    class_addmethod(c, as_method(midiseq_delay), "delay", atomtype_long, 0);
    class_addmethod(c, as_method(midiseq_addeventdelay), "addeventdelay", atomtype_float, 0);
    class_addmethod(c, as_method(midiseq_hook), "hook", atomtype_float, 0);
    class_addmethod(c, as_method(midiseq_print), "print", 0);
    class_addmethod(c, as_method(midiseq_read), "read", atomtype_gimme, 0);
    class_addmethod(c, as_method(midiseq_write), "write", atomtype_gimme, 0);
    class_addmethod(c, as_method(midiseq_dump), "dump", 0);
    class_addmethod(c, as_method(midiseq_assist), "assist", atomtype_cant, 0);
    class_register(gensym("box"), c);
    s_seq_class = c;
}
