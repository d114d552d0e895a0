// Editing the piano roll: selecting, creating, moving, lengthening and re-voicing
// notes with the mouse, the rubber band, panning and zooming by drag and wheel,
// nudging and deleting by key, the edit commands, the `list` message that overwrites
// the selected notes, and what the two outlets send. Every change goes to the event
// list; the box keeps only the selection, the clipboard and the gesture in progress.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "bundles/notelane/notelane_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/linklist.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace notelane {

namespace {

// Turns mouse, wheel, key and command input into changes on the event list. A press finds or
// creates a note, settles the selection and picks a drag mode; each drag step then applies the
// movement since the previous one, and the release clears that state. Mouse and key edits, copy,
// cut and paste all start from lists of event handles, and current values are fetched from the
// event list when needed. Time is in milliseconds here, while the layout functions work in
// seconds. add_edit_methods binds the handlers to the class.
constexpr long kCommand = 1, kShift = 2, kOption = 8;
constexpr double kMinimum = 5;  // milliseconds
constexpr double kHead = 25, kTail = 10, kHandles = 35;
// Positions in the eight-value event record, also passed as the index to modifyeventvalue. The
// values after these have no names here: create_note writes the track number into both 4 and 5,
// and track_visible is given number 5.
enum Value { kOnset = 0, kPitch = 1, kVelocity = 2, kDuration = 3 };

// Erases a handler's type so that class_addmethod can take it. The compiler can no longer check
// the parameter list, so each handler must match what its caller passes.
template <typename F>
method M(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

symbol *S(const char *s)
{
    return gensym(s);
}

// Returns a separate array, so a loop over it keeps its footing even if a call inside changes the
// list. A null list gives an empty result, which paste relies on when nothing was copied.
std::vector<void *> handles(linklist *l)
{
    std::vector<void *> out;
    const long n = l ? linklist_getsize(l) : 0;
    if (n <= 0) return out;
    out.resize(static_cast<size_t>(n));
    // Trims the array to the number of entries really written; a negative count becomes 0.
    out.resize(static_cast<size_t>(std::max(0L, linklist_makearray(l, out.data(), n))));
    return out;
}

bool selected(t_notelane *x, void *h)
{
    return linklist_objptr2index(x->selection, h) >= 0;
}

void select_only(t_notelane *x, void *h)
{
    linklist_clear(x->selection);
    linklist_append(x->selection, h);
}

void refresh_events(t_notelane *x)
{
    invalidate(x, syms().layer_events);
    redraw(x);
}

void set_readonly(t_notelane *x, char on)
{
    object_attr_setchar(x, S("readonly"), on);
}

// The event behind a handle, when the list still knows it.
bool copy_of(t_notelane *x, void *h, double *ev)
{
    // Zero means success. ev holds nothing usable when this returns false, so callers test the
    // result before reading it.
    return zirerareeventlist_getcopy(x->eventlist, h, ev) == 0;
}

void put(t_notelane *x, void *h, Value v, double value)
{
    zirerareeventlist_modifyeventvalue(x->eventlist, h, v, value);
}

// The smallest onset among the events of the handles (0 when none is known).
double earliest(t_notelane *x, const std::vector<void *> &hs)
{
    double e = 0;
    bool any = false;
    for (void *h : hs) {
        double ev[kValues];
        if (!copy_of(x, h, ev)) continue;
        // The first known event seeds the minimum; starting from 0 would always win. Onsets 500
        // and 300 give 300.
        e = any ? std::min(e, ev[kOnset]) : ev[kOnset];
        any = true;
    }
    return e;
}

double ms_at(t_notelane *x, double px)
{
    return seconds_at(x, px) * 1000;
}

// ---- mouse ----

void hit_zone(t_notelane *x, const double *ev, double px)
{
    const double x0 = x_of_seconds(x, ev[kOnset] / 1000);
    const double x1 = x_of_seconds(x, (ev[kOnset] + ev[kDuration]) / 1000);
    const double w = x1 - x0;
    // A note under 35 pixels wide splits its whole width between the handles at 10 to 25, leaving
    // no velocity band. A 14-pixel note has a 4-pixel tail and a 10-pixel head; a 100-pixel note
    // keeps 25 and 10, with 65 in between for velocity.
    const double tail = w < kHandles ? w * kTail / kHandles : kTail;
    const double head = w < kHandles ? w * kHead / kHandles : kHead;
    if (x1 - px < tail)
        x->dragmode = syms().duration;
    else if (px - x0 < head)
        x->dragmode = syms().onset;
    else
        x->dragmode = syms().velocity;
}

void *create_note(t_notelane *x, double px, double py, double pitch)
{
    // new_event_track counts from 0 and a negative value starts at 0. Hidden tracks are passed
    // over upwards without wrapping, so no note is made when none from there on is visible. With 2
    // requested but hidden and 3 visible, the note gets track number 4.
    long track = std::max<int64_t>(0, static_cast<int32_t>(x->new_event_track));
    while (track < kTracks && !x->trackvisible[track]) ++track;
    // Presses on the keyboard column or the ruler create nothing; the negated form turns away NaN
    // coordinates as well.
    if (track >= kTracks || !(px > kKeyboardWidth && py > kRulerHeight)) return nullptr;
    const double number = static_cast<double>(track + 1);
    double ev[kValues] = {ms_at(x, px), pitch, 64, 100, number, number, 0, 0};
    void *h = nullptr;
    if (zirerareeventlist_cloneevent(x->eventlist, ev, &h, 1) != 0) return nullptr;
    return h;
}

void notelane_mousedown(t_notelane *x, object *, double px, double py, long mods)
{
    set_readonly(x, 1);
    // Stored before the early return below, because a Command drag pans from this position.
    x->last_x = px;
    x->last_y = py;
    if ((mods & kCommand) || !x->eventlist) return;
    // Cutting to a whole pitch makes a new note start on the key under the pointer: 60.7 gives 60.
    double when = ms_at(x, px), pitch = std::trunc(pitch_at(x, py));
    void *h = zirerareeventlist_find(x->eventlist, &when, &pitch);
    double ev[kValues];
    // An unreadable note or one on a hidden track counts as a miss, so the press goes on to the
    // rubber band or to a new note. On a hit, this call also fills ev for hit_zone.
    if (h && !(copy_of(x, h, ev) && track_visible(x, ev[5]))) h = nullptr;
    const bool shift = mods & kShift;
    if (h) {
        hit_zone(x, ev, px);
    } else if (shift) {
        x->marquee_active = 1;
        x->marquee_x = px;
        x->marquee_y = py;
        x->marquee_w = x->marquee_h = 0;
    } else if ((h = create_note(x, px, py, pitch))) {
        // Holding the button after creating a note stretches it from its initial 100 ms.
        x->dragmode = syms().duration;
    }
    // Taken before the selection changes, since both the Shift toggle and the plain press depend
    // on the earlier state.
    const bool was = h && selected(x, h);
    if (shift && was) linklist_chuckobject(x->selection, h);
    if (h) {
        if (!shift) {
            // A plain press on one of several selected notes keeps them all, so that the following
            // drag moves the group.
            if (!(was && linklist_getsize(x->selection) > 1)) select_only(x, h);
        } else if (!was) {
            linklist_append(x->selection, h);
        }
    }
    refresh_events(x);
    send_selected(x);
}

void drag_selection(t_notelane *x, double px, double py)
{
    const std::vector<void *> hs = handles(x->selection);
    if (hs.empty() || !x->dragmode) return;
    const notelane_view *v = x->view;
    // Pixels to milliseconds: with 10 seconds across 500 pixels, moving 5 pixels right gives 100
    // ms.
    double delta = v->visible_seconds * 1000 * (px - x->last_x) / v->area_width;
    const Symbols &y = syms();
    if (x->dragmode == y.onset) {
        const double e = earliest(x, hs);
        // Limits the shift for the whole group by its earliest note, so the spacing survives at
        // time 0. For onsets 30 and 200 and a delta of -50, the delta becomes -30 and the notes
        // land on 0 and 170; clamping each alone would give 0 and 150.
        if (delta < 0 && e < -delta) delta = -e;
    }
    const double pitch_now = pitch_at(x, py), pitch_step = pitch_now - pitch_at(x, x->last_y);
    for (void *h : hs) {
        double ev[kValues];
        if (!copy_of(x, h, ev)) continue;
        if (x->dragmode == y.duration) {
            put(x, h, kDuration, std::max(ev[kDuration] + delta, kMinimum));
        } else if (x->dragmode == y.onset) {
            put(x, h, kOnset, std::max(ev[kOnset] + delta, 0.0));
            // A single note takes the pitch under the pointer; several move by the same step and
            // keep their intervals.
            put(x, h, kPitch, hs.size() == 1 ? pitch_now : ev[kPitch] + pitch_step);
        } else if (x->dragmode == y.velocity) {
            // Box y grows downwards, so moving up raises the velocity: 10 pixels add 3.
            put(x, h, kVelocity, std::clamp(ev[kVelocity] + (x->last_y - py) * 0.3, 0.0, 127.0));
        }
    }
}

void notelane_mousedrag(t_notelane *x, object *, double px, double py, long mods)
{
    // Returns without updating last_x and last_y, so they stay at the press and the size is
    // measured from there.
    if (x->marquee_active) {
        x->marquee_w = px - x->last_x;
        x->marquee_h = py - x->last_y;
        redraw(x);
        return;
    }
    if (!x->eventlist) return;
    // mouseup resets both to 0, so a zero here means there is no stored position to pan from.
    if ((mods & kCommand) && x->last_x != 0 && x->last_y != 0) {
        const notelane_view *v = x->view;
        // Over the keyboard column a pan scrolls pitch only.
        if (x->last_x > kKeyboardWidth)
            object_attr_setfloat(x, S("offset_x"),
                                 x->offset_x + (x->last_x - px) / v->second_width * x->zoom_x);
        object_attr_setfloat(x, S("offset_y"),
                             x->offset_y - (py - x->last_y) / v->semitone_height * x->zoom_y);
    } else {
        if (linklist_getsize(x->selection) == 0 || !x->dragmode) return;
        drag_selection(x, px, py);
    }
    // Makes the next delta count from here; otherwise movement already applied would be added
    // again.
    x->last_x = px;
    x->last_y = py;
    send_selected(x);
}

void end_marquee(t_notelane *x, double px, double py)
{
    double t0 = ms_at(x, x->marquee_x), t1 = ms_at(x, px);
    double p0 = pitch_at(x, py), p1 = pitch_at(x, x->marquee_y);
    // The band may be drawn in any direction, so both ranges are put in ascending order before the
    // search.
    if (t0 > t1) std::swap(t0, t1);
    if (p0 > p1) std::swap(p0, p1);
    linklist *found = linklist_new();
    linklist_flags(found, 2);
    if (zirerareeventlist_find_region(x->eventlist, found, &t0, &t1, &p0, &p1) == 0) {
        for (void *h : handles(found)) {
            double ev[kValues];
            // Matches are added to the existing selection, skipping those already in it and those
            // on hidden tracks.
            if (!selected(x, h) && copy_of(x, h, ev) && track_visible(x, ev[5]))
                linklist_append(x->selection, h);
        }
    }
    object_free(found);
    x->marquee_active = 0;
    refresh_events(x);
}

void notelane_mouseup(t_notelane *x, object *, double px, double py, long)
{
    if (x->marquee_active) {
        if (x->eventlist)
            end_marquee(x, px, py);
        else
            x->marquee_active = 0;
    }
    // Ends the gesture: mousedrag edits nothing without a drag mode.
    x->dragmode = nullptr;
    x->last_x = x->last_y = 0;
    if (x->eventlist) object_method(x->eventlist, S("truncate"));
    set_readonly(x, 0);
}

void notelane_mouseenter(t_notelane *x, object *, double px, double py, long)
{
    // Paste uses the hover position as its target.
    x->hover_x = px;
    x->hover_y = py;
}

void notelane_mouseleave(t_notelane *x, object *, double, double, long)
{
    x->hover_x = x->hover_y = 0;
}

void notelane_mousemove(t_notelane *x, object *, double px, double py, long)
{
    x->hover_x = px;
    x->hover_y = py;
    if (!x->eventlist) return;  // nothing laid out to map the pointer with
    atom where[2];
    atom_setfloat(where, ms_at(x, px));
    atom_setfloat(where + 1, pitch_at(x, py));
    outlet_list(static_cast<outlet *>(x->mouse_outlet), nullptr, 2, where);
    // The atoms live on the stack, so a receiver must read them during the notification.
    object_notify(x, S("position"), where);
}

void change_if_new(t_notelane *x, const char *name, double old, double now)
{
    // A wheel turn along one axis leaves the other axis's attribute unset.
    if (now != old) object_attr_setfloat(x, S(name), now);
}

void notelane_mousewheel(t_notelane *x, object *, double, double, long mods, double dx, double dy)
{
    // Shift makes the wheel ten times finer: a dx of 2 scrolls offset_x by 2 instead of 20.
    if (mods & kShift) dx *= 0.1, dy *= 0.1;
    set_readonly(x, 1);
    if (mods & kOption) {
        object_attr_setfloat(x, S("zoom_x"), x->zoom_x - dx * 0.1);
        object_attr_setfloat(x, S("zoom_y"), x->zoom_y + dy * 0.1);
    } else {
        change_if_new(x, "offset_x", x->offset_x, x->offset_x - 10 * dx);
        change_if_new(x, "offset_y", x->offset_y, x->offset_y - 10 * dy);
    }
    set_readonly(x, 0);
}

// ---- keys ----

long notelane_key(t_notelane *x, object *, long, long, long character)
{
    if (!x->eventlist) return 0;
    // Handled before the empty check, so it counts as used even with nothing selected.
    if (character == 27) {
        linklist_clear(x->selection);
        refresh_events(x);
        return 1;
    }
    const std::vector<void *> hs = handles(x->selection);
    if (hs.empty()) return 0;
    const double nudge = x->nudgetime;
    const double step = static_cast<double>(x->nudgepitch);
    bool changed = false;
    for (void *h : hs) {
        double ev[kValues];
        if (!copy_of(x, h, ev)) continue;
        switch (character) {
            case '+':
            case '=':
                put(x, h, kDuration, std::max(ev[kDuration] + nudge, kMinimum));
                break;
            case '-':
                put(x, h, kDuration, std::max(ev[kDuration] - nudge, kMinimum));
                break;
            case 28:
                // Each onset stops at 0 on its own here, with no group limit as in dragging.
                put(x, h, kOnset, std::max(ev[kOnset] - nudge, 0.0));
                break;
            case 29:
                put(x, h, kOnset, std::max(ev[kOnset] + nudge, 0.0));
                break;
            case 30:
                put(x, h, kPitch, ev[kPitch] + step);
                break;
            case 31:
                put(x, h, kPitch, ev[kPitch] - step);
                break;
            case 8:
            case 127:
                zirerareeventlist_removeevent(x->eventlist, h);
                break;
            default:
                // Continues the event loop, skipping the changed mark, so an unhandled key returns
                // 0.
                continue;
        }
        changed = true;
    }
    if (!changed) return 0;
    send_selected(x);
    refresh_events(x);
    return 1;
}

// ---- edit commands ----

void notelane_copy(t_notelane *x)
{
    if (x->clipboard) object_free(x->clipboard);
    // Copying with nothing selected therefore leaves the clipboard empty.
    x->clipboard = nullptr;
    const std::vector<void *> hs = handles(x->selection);
    if (hs.empty()) return;
    x->clipboard = linklist_new();
    linklist_flags(x->clipboard, 2);
    // Stores handles, not values: paste reads the events as they are at that time.
    for (void *h : hs) linklist_append(x->clipboard, h);
}

void notelane_cut(t_notelane *x)
{
    if (!x->eventlist) return;
    notelane_copy(x);
    for (void *h : handles(x->selection)) zirerareeventlist_removeevent(x->eventlist, h);
    refresh_events(x);
}

void notelane_paste(t_notelane *x)
{
    if (!x->eventlist) return;
    const std::vector<void *> hs = handles(x->clipboard);
    std::vector<std::vector<double>> events;
    for (void *h : hs) {
        std::vector<double> ev(kValues);
        if (copy_of(x, h, ev.data())) events.push_back(ev);
    }
    double e = 0, p = 1;
    for (size_t i = 0; i < events.size(); ++i) {
        e = i == 0 ? events[i][kOnset] : std::min(e, events[i][kOnset]);
        p = std::max(p, events[i][kPitch]);
    }
    const double when = ms_at(x, x->hover_x), pitch = pitch_at(x, x->hover_y);
    linklist_clear(x->selection);
    for (std::vector<double> &ev : events) {
        // Puts the earliest onset and the highest pitch at the pointer. Notes at 1000 ms, pitch 60
        // and 1500 ms, pitch 64, pasted at 4000 ms and pitch 70, become 4000 ms, 66 and 4500 ms,
        // 70.
        ev[kOnset] += when - e;
        ev[kPitch] += pitch - p;
        void *h = nullptr;
        if (zirerareeventlist_cloneevent(x->eventlist, ev.data(), &h, 1) == 0 && h)
            linklist_append(x->selection, h);
    }
    refresh_events(x);
}

void notelane_selectall(t_notelane *x)
{
    if (!x->eventlist) return;
    const long n = zirerareeventlist_getsize(x->eventlist);
    for (long i = 0; i < n; ++i) {
        double *ev = zirerareeventlist_getindex(x->eventlist, i);
        void *h = ev ? zirerareeventlist_getid(x->eventlist, ev) : nullptr;
        if (h && !selected(x, h)) linklist_append(x->selection, h);
    }
    refresh_events(x);
}

long notelane_getcommandenabled(t_notelane *, symbol *command)
{
    // gensym gives one symbol per name, so comparing pointers is enough.
    for (const char *c : {"cut", "copy", "paste", "selectall"})
        if (command == S(c)) return 1;
    return 0;
}

void notelane_list(t_notelane *x, symbol *, long ac, atom *av)
{
    // Needs exactly eight atoms, in the order send_selected puts out. All selected events receive
    // the same full record, onset and pitch included; atoms that aren't numbers count as 0.
    if (ac != kValues || !av || !x->eventlist) return;
    double ev[kValues];
    for (long i = 0; i < kValues; ++i) {
        const long t = atom_gettype(av + i);
        ev[i] = t == atomtype_long || t == atomtype_float ? atom_getfloat(av + i) : 0;
    }
    for (void *h : handles(x->selection)) zirerareeventlist_modifyevent(x->eventlist, h, ev);
    refresh_events(x);
}

void notelane_assist(t_notelane *, void *, long io, long index, char *text)
{
    if (!text) return;
    const char *s = "";
    if (io == 1)
        s = "Messages to notelane";
    else if (index == 0)
        s = "Live location of the mouse in terms of the notelane zoom and offset";
    else if (index == 1)
        s = "Selected event data";
    std::snprintf(text, 512, "%s", s);
}

}  // namespace

void send_selected(t_notelane *x)
{
    if (!x->eventlist) return;
    void *first = linklist_getsize(x->selection) > 0 ? linklist_getindex(x->selection, 0) : nullptr;
    double ev[kValues];
    // An empty selection or an unreadable first event sends nothing at all, not a list of zeros.
    if (!first || !copy_of(x, first, ev)) return;
    atom out[kValues];
    for (int i = 0; i < kValues; ++i) atom_setfloat(out + i, ev[i]);
    outlet_list(static_cast<outlet *>(x->selection_outlet), nullptr, kValues, out);
    object_notify(x, S("selected"), out);
}

void add_edit_methods(ruvclass *c)
{
    class_addmethod(c, M(notelane_mousedown), "mousedown", atomtype_cant, 0);
    class_addmethod(c, M(notelane_mousedrag), "mousedrag", atomtype_cant, 0);
    class_addmethod(c, M(notelane_mouseup), "mouseup", atomtype_cant, 0);
    class_addmethod(c, M(notelane_mouseenter), "mouseenter", atomtype_cant, 0);
    class_addmethod(c, M(notelane_mouseleave), "mouseleave", atomtype_cant, 0);
    class_addmethod(c, M(notelane_mousemove), "mousemove", atomtype_cant, 0);
    class_addmethod(c, M(notelane_mousewheel), "mousewheel", atomtype_cant, 0);
    class_addmethod(c, M(notelane_key), "key", atomtype_cant, 0);
    class_addmethod(c, M(notelane_getcommandenabled), "getcommandenabled", atomtype_cant, 0);
    class_addmethod(c, M(notelane_assist), "assist", atomtype_cant, 0);
    class_addmethod(c, M(notelane_cut), "cut", 0);
    class_addmethod(c, M(notelane_copy), "copy", 0);
    class_addmethod(c, M(notelane_paste), "paste", 0);
    class_addmethod(c, M(notelane_selectall), "selectall", 0);
    class_addmethod(c, M(notelane_list), "list", atomtype_gimme, 0);
}

}  // namespace notelane
