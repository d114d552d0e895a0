// The score follower "follow": a sequencer whose stored notes are a score. After
// "follow" n it waits at note n; each pitch played into it is matched against the next
// notes with a limited look-ahead (so wrong and missing notes are tolerated), and the
// numbers of the notes passed go out of its left outlet. Notes jumped over stay
// pending for a while, so that one arriving late is absorbed rather than matched
// further ahead. It shares the sequencer's record and answers its messages; their
// MIDI output goes to its own byte parser, so only pitches come out (right outlet).
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "media/midi/direct_call.h"
#include "media/midi/midiseq.h"
#include "objects/internals_util.h"
#include "ruv/class.h"
#include "ruv/internals.h"
#include "ruv/midifile.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/post.h"
#include "ruv/sched.h"
#include "ruv/symbol.h"

using ruv::internals::as_method;

namespace {

// Matches played pitches against the events of an embedded sequencer record. follow_follow sets
// the position and turns following on; follow_int then hands each pitch to the recorder, to the
// pending table or to follow_search, which moves on after a match and otherwise goes back. The
// position is three fields that must move together: seq.index counts events, note counts notes and
// current holds the event's time. Bytes sent to seq.out return through midiin_int to follow_in1,
// which picks out the pitches.
constexpr int kPending = 16;

struct Pending {
    int64_t time;   // score time, whole ms
    int16_t pitch;  // 0: empty
};

// Takes the sequencer's MIDI output: an "int" inlet of no object, into "in1".
struct MidiIn {
    object ob;
    object *follower;
};

struct t_follow {
    t_midiseq seq;
    outlet *notesout;
    // How many misses a search may make before the next one starts the time limit.
    int16_t lookahead;
    // Score time in ms with two uses: how far past the lookahead a search may go, and how long a
    // skipped note stays in the pending table.
    int16_t window;
    // Number of the awaited note, counted from 0; -1 only while follow_follow is resetting the
    // position.
    int64_t note;
    double current;
    // Score time of the last matched note, the reference from which the age of pending entries is
    // measured.
    double lastmatch;
    double lastmatchsched;
    MidiIn *internal;
    outlet *pitchout;
    Pending pending[kPending];
    unsigned char parsepitch;
    char parsestate;
    char octave;
};

ruvclass *s_follow_class = nullptr;
ruvclass *s_midiin_class = nullptr;

struct Syms {
    symbol *getevent = gensym("getevent");
    symbol *getnumevents = gensym("getnumevents");
};

const Syms &syms()
{
    static const Syms s;
    return s;
}

void follow_in1(t_follow *x, atom_long byte);

void midiin_int(MidiIn *m, atom_long byte)
{
    // The stored pointer is the address of seq.ob. Casting it back to the whole record holds only
    // while seq is the first field of t_follow and ob the first of its own record.
    if (m->follower) follow_in1(reinterpret_cast<t_follow *>(m->follower), byte);
}

atom_long event_count(t_follow *x)
{
    return ruv::direct_call<atom_long>(x->seq.events, syms().getnumevents, atom_long(0));
}

bool get_event(t_follow *x, int64_t index, _midifile_event *e)
{
    *e = {};
    // Zero is the success result here, so any other value reads as no event at that index.
    return ruv::direct_call<atom_long>(x->seq.events, syms().getevent, atom_long(-1), atom_long(index), e) ==
           0;
}

// A note-on with velocity 0 is a note-off in MIDI, so 90 3C 00 is not a score note while 90 3C 40
// is. The mask drops the channel.
bool is_note(const _midifile_event &e)
{
    return e.size == 3 && e.data && (e.data[0] & 0xF0) == 0x90 && e.data[2] != 0;
}

// With the octave option a score pitch of 60 accepts 48, 60 and 72; without it only 60.
bool pitch_matches(const t_follow *x, int score, long played)
{
    return score == played || (x->octave && (score == played + 12 || score == played - 12));
}

double now_of(t_follow *x)
{
    double t = 0;
    object_getftime(x, &t);
    return t;
}

void clear_pending(t_follow *x)
{
    for (Pending &p : x->pending) p = {0, 0};
}

// Moves to the next note of the score; false when the score has no further event.
bool advance(t_follow *x)
{
    // An index at the count means the position has already run off the end, so note is not raised
    // again. On the last event the index is count - 1, and that advance raises note before it
    // fails, which lets a match on the final note still report its number.
    if (x->seq.index >= event_count(x)) {
        object_post(&x->seq.ob, "still end of score");
        return false;
    }
    x->note++;
    for (;;) {
        x->seq.index++;
        _midifile_event e;
        if (!get_event(x, x->seq.index, &e)) return false;
        x->current = e.time;
        if (is_note(e)) return true;
    }
}

// Index and note start at -1, so the first advance lands on the first note as number 0, and each
// further one passes a note. In a score of three or more notes, "follow 2" waits at the third and
// sends 2.
void follow_follow(t_follow *x, atom_long n)
{
    midiseq_stop(&x->seq);
    clear_pending(x);
    x->seq.index = -1;
    x->seq.following = 1;
    x->note = -1;
    x->lastmatch = 0;
    x->current = 0;
    advance(x);
    x->lastmatchsched = now_of(x);
    for (atom_long i = 0; i < n; ++i) advance(x);
    outlet_int(x->notesout, x->note);
}

void follow_next(t_follow *x)
{
    clear_pending(x);
    if (!x->seq.following) {
        object_error(&x->seq.ob, "next: need to turn on follow");
        return;
    }
    _midifile_event e;
    if (!get_event(x, x->seq.index, &e)) {
        object_post(&x->seq.ob, "end of score");
    } else {
        if (!is_note(e)) object_bug(&x->seq.ob, "follow_next");
        // Up to three bytes go out one by one; the parser connected to seq.out turns them into a
        // pitch at the right outlet, before the note number leaves the left one.
        for (int64_t i = 0; i < e.size && i < 3 && e.data; ++i) outlet_int(x->seq.out, e.data[i]);
        advance(x);
    }
    x->lastmatchsched = now_of(x);
    x->lastmatch = 0;
    outlet_int(x->notesout, x->note);
}

// A played pitch that a note jumped over earlier absorbs; entries too old go.
bool absorbed_by_pending(t_follow *x, long pitch)
{
    for (Pending &p : x->pending) {
        if (!p.pitch) continue;
        // Age is counted in score time, not by the clock. With a window of 150 and a last match at
        // 1000, an entry from 850 is dropped while one from 851 can still absorb.
        if (x->lastmatch - double(p.time) >= x->window) {
            p = {0, 0};
            continue;
        }
        if (pitch_matches(x, p.pitch, pitch)) {
            // An entry absorbs one played pitch; a repeat needs another entry or goes on to the
            // search.
            p = {0, 0};
            return true;
        }
    }
    return false;
}

void keep_pending(t_follow *x, const std::vector<Pending> &skipped)
{
    // The old entries are gathered here before the loop below overwrites the table in place. With
    // 5 new skips and 14 old entries, 19 compete for 16 places and the last 3 old ones are lost.
    std::vector<Pending> kept = skipped;
    for (const Pending &p : x->pending)
        if (p.pitch) kept.push_back(p);
    // The notes skipped in this search first; beyond the table's size the later ones go.
    for (int i = 0; i < kPending; ++i)
        x->pending[i] = size_t(i) < kept.size() ? kept[size_t(i)] : Pending{0, 0};
}

// Tries the awaited note and then later ones by really moving the position, hence the saved
// copies. With lookahead 2 and window 150, a third miss at 1000 ms sets the limit to 1150 ms, and
// later notes are tried up to that time. Waiting at note 2 and matching note 4 leaves the follower
// at 5 and sends 3, 4 and 5.
void follow_search(t_follow *x, long pitch)
{
    const int64_t index = x->seq.index, note = x->note;
    const double current = x->current;
    std::vector<Pending> skipped;
    int extra = 0;
    bool limited = false;
    double limit = 0;
    for (;;) {
        _midifile_event e;
        if (!get_event(x, x->seq.index, &e)) break;
        if (!is_note(e)) object_bug(&x->seq.ob, "follow_check");
        const int score = e.size >= 2 && e.data ? e.data[1] : 0;
        // Tested before the pitch, so a note past the limit cannot match even when its pitch is
        // right.
        if (limited && e.time > limit) break;
        if (pitch_matches(x, score, pitch)) {
            x->lastmatch = e.time;
            keep_pending(x, skipped);
            advance(x);
            x->lastmatchsched = now_of(x);
            for (int64_t n = note + 1; n <= x->note; ++n) outlet_int(x->notesout, n);
            return;
        }
        // The limit is fixed once, by the first miss beyond the lookahead; later misses do not
        // push it further.
        if (!limited && ++extra > x->lookahead) {
            limit = std::trunc(e.time + x->window);
            limited = true;
        }
        // These reach the pending table only through a match; a search that fails discards them.
        skipped.push_back({int64_t(e.time), int16_t(score)});
        if (!advance(x)) break;
    }
    // Nothing matched: the follower still waits where it was.
    x->seq.index = index;
    x->note = note;
    x->current = current;
}

void follow_int(t_follow *x, atom_long pitch)
{
    if (x->seq.recording) {
        // Recording takes precedence over following: the pitch is written as a note-on with
        // velocity 60, so 72 is fed in as 144, 72, 60.
        midiseq_int(&x->seq, 0x90);
        midiseq_int(&x->seq, pitch & 0x7f);
        midiseq_int(&x->seq, 60);
        return;
    }
    if (!x->seq.following) return;
    if (absorbed_by_pending(x, long(pitch))) return;
    follow_search(x, long(pitch));
}

void follow_float(t_follow *x, double f)
{
    follow_int(x, ruv::internals::truncate_long(f));
}

// Reads a byte stream in three states: 0 skips data, 1 expects a pitch, 2 a velocity. The pitch
// goes out when its velocity arrives, and the return to state 1 allows running status: 144, 60,
// 100, 62, 100 sends 60, then 62.
void follow_in1(t_follow *x, atom_long value)
{
    const auto b = static_cast<unsigned char>(value & 0xff);
    if (b >= 0x80) {
        x->parsestate = (b & 0xF0) == 0x90 ? 1 : 0;
        return;
    }
    if (x->parsestate == 1) {
        x->parsepitch = b;
        x->parsestate = 2;
    } else if (x->parsestate == 2) {
        outlet_int(x->pitchout, x->parsepitch & 0x7f);
        x->parsestate = 1;
    }
}

void follow_assist(t_follow *, void *, long kind, long index, char *text)
{
    if (!text) return;
    if (kind == ASSIST_INLET && index == 0) std::strcpy(text, " MIDI Pitch Input, Many Other Messages");
    if (kind == ASSIST_OUTLET && index == 0) std::strcpy(text, " Number of Note In Score");
    if (kind == ASSIST_OUTLET && index == 1) std::strcpy(text, " MIDI Pitch Output");
}

bool integer_atom(const atom &a)
{
    return a.type == atomtype_long;
}

int16_t to_short(atom_long v)
{
    return int16_t(v);
}

// The optional "-o" comes first, then file name, lookahead and window in fixed order. Reading
// stops at the first argument of the wrong type, and the fields after it keep their defaults. A
// file that cannot be read is reported, but the numbers after it are still taken.
void take_arguments(t_follow *x, long argc, atom *argv)
{
    long i = 0;
    if (i < argc && argv[i].type == atomtype_sym && argv[i].value.v_sym == gensym("-o")) {
        x->octave = 1;
        ++i;
    }
    if (i >= argc) return;
    if (argv[i].type != atomtype_sym) {
        object_post(&x->seq.ob, "bad filename");
        return;
    }
    x->seq.filename = argv[i].value.v_sym;
    if (midiseq_locate(&x->seq, x->seq.filename->name) != 0)
        object_post(&x->seq.ob, "couldn't read %s", x->seq.filename->name);
    if (++i >= argc) return;
    if (!integer_atom(argv[i])) {
        object_post(&x->seq.ob, "third arg needs an integer");
        return;
    }
    x->lookahead = std::max<int16_t>(to_short(argv[i].value.v_long), 0);
    if (++i >= argc) return;
    if (!integer_atom(argv[i])) {
        object_post(&x->seq.ob, "fourth arg needs an integer");
        return;
    }
    x->window = to_short(argv[i].value.v_long);
}

void follow_free(t_follow *x)
{
    midiseq_free(&x->seq);
    // Outlets of no object: freed as the objects they are.
    if (x->seq.out) object_free(x->seq.out);
    if (x->seq.bangout) object_free(x->seq.bangout);
    x->seq.out = x->seq.bangout = nullptr;
    // Goes after seq.out, which is connected to it, so that the outlet never points at a freed
    // receiver.
    if (x->internal) object_free(x->internal);
    x->internal = nullptr;
}

void *follow_new(symbol *, long argc, atom *argv)
{
    auto *x = static_cast<t_follow *>(object_alloc(s_follow_class));
    if (!x) return nullptr;
    // The outlet made last is the leftmost, so the pitch outlet comes first and ends up on the
    // right, as follow_assist numbers them.
    x->pitchout = intout(x);
    x->notesout = intout(x);
    // The sequencer's outlets are its own, not the object's.
    midiseq_setup(&x->seq, outlet_new(nullptr, "int"), bangout(nullptr));
    x->internal = static_cast<MidiIn *>(object_alloc(s_midiin_class));
    if (x->internal) {
        x->internal->follower = &x->seq.ob;
        outlet_add(x->seq.out, x->internal);
    }
    // Defaults must be in place before the arguments are read, because take_arguments writes only
    // the fields it is given.
    x->lookahead = 2;
    x->window = 150;
    take_arguments(x, argc, argv);
    return x;
}

}  // namespace

void follow_initclass(void)
{
    if (s_follow_class) return;
    jmidifile_initclass();
    (void)syms();
    // Put in "nobox" rather than "box": follow_new allocates it directly, and it is not meant to
    // be made as a box in a patch.
    s_midiin_class = class_new("follow_midiin", nullptr, nullptr, long(sizeof(MidiIn)), nullptr, 0);
    class_addmethod(s_midiin_class, as_method(midiin_int), "int", atomtype_long, 0);
    class_register(gensym("nobox"), s_midiin_class);
    ruvclass *c = class_new("follow", as_method(follow_new), as_method(follow_free), long(sizeof(t_follow)),
                            nullptr, atomtype_gimme, 0);
    if (!c) return;
    class_addmethod(c, as_method(follow_int), "int", atomtype_long, 0);
    class_addmethod(c, as_method(follow_float), "float", atomtype_float, 0);
    class_addmethod(c, as_method(follow_follow), "follow", atomtype_deflong, 0);
    class_addmethod(c, as_method(follow_next), "next", 0);
    class_addmethod(c, as_method(follow_in1), "in1", atomtype_long, 0);
    // From here to "print" the sequencer's own handlers are registered unchanged. They receive the
    // follower's pointer as a sequencer record, which again needs seq to be the first field.
    class_addmethod(c, as_method(midiseq_start), "start", atomtype_deflong, 0);
    class_addmethod(c, as_method(midiseq_delay), "delay", atomtype_long, 0);
    class_addmethod(c, as_method(midiseq_stop), "stop", 0);
    class_addmethod(c, as_method(midiseq_record), "record", 0);
    class_addmethod(c, as_method(midiseq_append), "append", 0);
    class_addmethod(c, as_method(midiseq_bang), "bang", 0);
    class_addmethod(c, as_method(midiseq_read), "read", atomtype_gimme, 0);
    class_addmethod(c, as_method(midiseq_write), "write", atomtype_gimme, 0);
    class_addmethod(c, as_method(midiseq_dump), "dump", 0);
    class_addmethod(c, as_method(midiseq_print), "print", 0);
    class_addmethod(c, as_method(follow_assist), "assist", atomtype_cant, 0);
    class_register(gensym("box"), c);
    s_follow_class = c;
}
