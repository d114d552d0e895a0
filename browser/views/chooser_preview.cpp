// The chooser's preview: a cord from its preview-control outlet links a media player,
// each row's play button loads the row's item into it and starts, pauses or stops it,
// and a ring around the button shows how far it has played. Video players are polled
// 30 times a second while they play; the others report their state themselves.
#include <cmath>
#include <cstdint>

#include "browser/views/chooser_internal.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/defer.h"
#include "ruv/dispatch.h"
#include "ruv/jgraphics.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

// In milliseconds: about 33.3 while a row plays, 200 when the chooser holds the player as stopped.
constexpr double kPollInterval = 1000.0 / 30.0;
constexpr double kIdlePollInterval = 200.0;
constexpr long kPreviewOutlet = 4;

// Kinds start at 1, since chooser_previewinit stores 0 for a chooser that has had no player. Only
// PLAYER_VIDEO starts the poll clock; the other two differ in the message that loads an item.
enum { PLAYER_VIDEO = 1, PLAYER_MOVIE = 2, PLAYER_OTHER = 3 };

bool is_video(symbol *cls)
{
    return cls == chooser_sym("tzl.movie") || cls == chooser_sym("tzl.movie~");
}

bool is_player(symbol *cls)
{
    return cls == chooser_sym("sfplay~") || cls == chooser_sym("movie") || cls == chooser_sym("imovie") ||
           is_video(cls);
}

// Detaches before dropping the pointer, so no attachment outlives it. With no player it just
// resets the state. playingrow stays as it was, and stopping the polls is left to the caller.
void forget_player(t_chooser *x)
{
    if (x->player) object_detach_byptr(x, x->player);
    x->player = nullptr;
    x->progress = 0;
    x->playing = 0;
}

void deferred_redraw(t_chooser *x)
{
    chooser_deferredredraw(x);
}

// Both the polls and the player's own notifications end here. It redraws only when state or
// position differs from what is held, so a poll of an idle player costs no repaint.
void updatepreviewposition(t_chooser *x, long state, double position)
{
    bool changed = false;
    if (state != x->playing) {
        x->playing = static_cast<char>(state);
        if (x->playerkind == PLAYER_VIDEO) {
            if (state == 0)
                clock_unset(x->pollclock);
            else
                clock_fdelay(x->pollclock, kPollInterval);
        }
        // A poll already queued would still run after the clock stops, so it is cancelled too.
        if (state == 0) qelem_unset(x->pollqelem);
        changed = true;
    }
    if (position != x->progress) {
        x->progress = position;
        changed = true;
    }
    if (changed) chooser_redrawcolumn(x);
}

// The player's state and position, asked by the untyped call it answers; the state.
long ask_playstate(t_chooser *x, object *player)
{
    // The call is untyped, so these variables must have exactly the types the player writes
    // through their addresses. The third value is received but not used.
    long state = 0, third = 0;
    double position = 0;
    object_method(player, chooser_sym("getplaystate"), &state, &position, &third);
    updatepreviewposition(x, state, position);
    return state;
}

void preview_bang(t_chooser *x)
{
    if (object_attr_getlong(x->player, chooser_sym("automatic")) == 0)
        object_method_typed(x->player, chooser_sym("bang"), 0, nullptr, nullptr);
}

// The clock only queues the work and rearms itself, so polling goes on until something unsets the
// clock. Ticks that come before the queued poll has run merge into one.
void previewqmetro_tick(t_chooser *x)
{
    qelem_set(x->pollqelem);
    clock_fdelay(x->pollclock, x->playing ? kPollInterval : kIdlePollInterval);
}

// A poll that finds the player stopped ends the polls, also when the chooser had
// already stopped it (and so saw no change).
void previewqmetro_qelem(t_chooser *x)
{
    // The player may have been unlinked between the tick and this queued call.
    if (!x->player) return;
    if (ask_playstate(x, x->player) == 0) {
        clock_unset(x->pollclock);
        return;
    }
    preview_bang(x);
}

// Starts or stops a row. Both directions end in the same toggleplay message, so a stop must be
// asked for only while the player runs, or it would start it; chooser_stop and chooser_click check
// playing first.
void doplay(t_chooser *x, long index, bool start)
{
    if (!x->player) return;
    if (start) x->playingrow = index;
    x->playing = start ? 1 : 0;
    char text[MAX_PATH_CHARS];
    // The text is a local copy, so the list lock is not held while the player is called. If the
    // row no longer exists, playingrow becomes -1, meaning no row, and the player gets no message.
    if (!chooser_itemtext(x, index, text, sizeof text)) {
        x->playingrow = -1;
        x->playing = 0;
        return;
    }
    // The item is loaded and looping turned off before the toggle, so that playback begins on the
    // new item. A stop skips this and leaves progress alone.
    if (start) {
        x->progress = 0;
        atom a;
        atom_setsym(&a, chooser_sym(text));
        object_method_typed(x->player, x->loadmsg, 1, &a, nullptr);
        atom_setlong(&a, 0);
        object_method_typed(x->player, chooser_sym("loop"), 1, &a, nullptr);
    }
    object_method_typed(x->player, chooser_sym("toggleplay"), 0, nullptr, nullptr);
    // A video player reports nothing by itself: its polls start with the play, since
    // the state it would then report is already the one the chooser holds.
    if (start && x->playerkind == PLAYER_VIDEO) clock_fdelay(x->pollclock, kPollInterval);
    deferred_redraw(x);
}

// Toggles without reloading, so the position is kept. The playing flag is not changed here; it
// follows when the player's state is next asked.
void pauseorresume(t_chooser *x)
{
    if (!x->player) return;
    object_method_typed(x->player, chooser_sym("toggleplay"), 0, nullptr, nullptr);
    deferred_redraw(x);
}

void chooser_play(t_chooser *x, atom_long index)
{
    doplay(x, static_cast<long>(index), true);
}

void chooser_stop(t_chooser *x)
{
    if (x->playing && x->playingrow != -1) doplay(x, x->playingrow, false);
}

void chooser_progress(t_chooser *x, double f)
{
    x->progress = f;
    chooser_redrawcolumn(x);
}

// Takes over as the one linked player, letting go of any earlier one. Linking the same player
// twice does nothing, which avoids a second attachment.
void chooser_link(t_chooser *x, object *player)
{
    if (!player || player == x->player) return;
    if (x->player) object_detach_byptr(x, x->player);
    x->player = player;
    x->loadmsg = chooser_sym("read");
    symbol *cls = object_classname(player);
    if (is_video(cls)) {
        x->playerkind = PLAYER_VIDEO;
    } else if (cls == chooser_sym("movie") || cls == chooser_sym("imovie")) {
        x->playerkind = PLAYER_MOVIE;
    } else {
        x->playerkind = PLAYER_OTHER;
        x->loadmsg = chooser_sym("open");
    }
    symbol *ns = nullptr, *name = nullptr;
    // Attaching works on registered objects, so a player without a registration gets one under a
    // unique name; an existing registration is kept.
    if (object_findregisteredbyptr(&ns, &name, player) != RUV_ERR_NONE)
        object_register(chooser_sym("box"), symbol_unique(), player);
    object_attach_byptr(x, player);
}

long chooser_patchlineupdate(t_chooser *x, object *, long kind, object *src, long outletnum, object *dst,
                             long)
{
    // Only cords from this box's preview outlet to a known player class matter; all other cord
    // changes are ignored.
    if (src != &x->b.ob || outletnum != kPreviewOutlet || !dst || !is_player(object_classname(dst))) return 0;
    if (kind == 1) {
        // The message has no arguments, so the chooser is handed over in the symbol's thing field,
        // which must be set before the call.
        chooser_sym("__controller__")->thing = x;
        object_method_typed(dst, chooser_sym("__controller__"), 0, nullptr, nullptr);
        // One immediate poll picks up the state of a video that may already be playing; if it is,
        // the state change starts the clock.
        if (is_video(object_classname(dst))) qelem_set(x->pollqelem);
    } else if (kind == 0 && dst == x->player) {
        clock_unset(x->pollclock);
        qelem_unset(x->pollqelem);
        forget_player(x);
    }
    return 0;
}

void chooser_click(t_chooser *x, symbol *, void *rowid, double px, double py)
{
    if (!x->preview || !x->player) return;
    const double h = x->rowheight;
    const double m = static_cast<double>(x->textmargin);
    // The hit area is the middle 60% of a square as wide as the row is high. With h = 20 and m = 5
    // it spans x from 9 to 21 and y from 4 to 16.
    if (!jgraphics_ptinrect(pt{px, py}, rect{m + 0.2 * h, 0.2 * h, 0.6 * h, 0.6 * h})) return;
    // Row ids count from 1 and items from 0, so row id 1 is item 0.
    const long index = static_cast<long>(reinterpret_cast<intptr_t>(rowid)) - 1;
    if (x->playingrow != -1) {
        // Non-zero progress means the row is partly played, so the click pauses or resumes it. At
        // zero it falls through to doplay, which would load the item again.
        if (x->playingrow == index && x->progress != 0) {
            pauseorresume(x);
            return;
        }
        // The old row is stopped first. That clears playing, so the call below then starts the
        // clicked row.
        if (x->playingrow != index && x->playing) doplay(x, x->playingrow, false);
    }
    doplay(x, index, !x->playing);
}

}  // namespace

void chooser_addpreviewmethods(ruvclass *c)
{
    class_addmethod(c, chooser_method(chooser_play), "play", atomtype_long, 0);
    class_addmethod(c, chooser_method(chooser_stop), "stop", 0);
    class_addmethod(c, chooser_method(chooser_progress), "progress", atomtype_float, 0);
    class_addmethod(c, chooser_method(chooser_patchlineupdate), "patchlineupdate", atomtype_cant, 0);
    class_addmethod(c, chooser_method(chooser_link), "link", atomtype_cant, 0);
    class_addmethod(c, chooser_method(chooser_click), "click", atomtype_cant, 0);
}

void chooser_previewinit(t_chooser *x)
{
    x->preview = x->playing = 0;
    x->progress = 0;
    x->playingrow = 0;
    x->player = nullptr;
    x->playerkind = 0;
    x->loadmsg = chooser_sym("read");
    x->pollclock = clock_new(x, chooser_method(previewqmetro_tick));
    x->pollqelem = qelem_new(x, chooser_method(previewqmetro_qelem));
}

void chooser_previewfree(t_chooser *x)
{
    // The clock goes first because its tick sets the queue element.
    if (x->pollclock) clock_free(x->pollclock);
    if (x->pollqelem) qelem_free(x->pollqelem);
    x->pollclock = nullptr;
    x->pollqelem = nullptr;
    chooser_unlink(x);
}

void chooser_unlink(t_chooser *x)
{
    forget_player(x);
}

void chooser_previewnotify(t_chooser *x, symbol *msg, void *sender)
{
    // Notifications from objects other than the linked player are ignored.
    if (!sender || sender != x->player) return;
    if (msg == chooser_sym("update")) {
        ask_playstate(x, static_cast<object *>(sender));
    } else if (msg == chooser_sym("free")) {
        // The pointer is dropped before the redraw, so painting finds no player and dims the
        // button.
        forget_player(x);
        chooser_redrawcolumn(x);
    }
}

void chooser_drawpreview(t_chooser *x, t_jgraphics *g, const jrgba *color, bool playingrow, double x0,
                         double h)
{
    // The icon fills the middle 30% of the square: with h = 20, d is 7 and s is 6, giving two
    // pause bars 2.4 wide with a gap of 1.2.
    const double d = 0.35 * h;
    const double sx = x0 + d, sy = d, s = h - 2 * d;
    jrgba c = *color;
    if (!x->player) c.alpha = 0.5;
    jgraphics_set_source_jrgba(g, &c);
    if (playingrow && x->playing) {
        jgraphics_rectangle(g, sx, sy, 0.4 * s, s);
        jgraphics_rectangle(g, sx + 0.6 * s, sy, 0.4 * s, s);
    } else {
        jgraphics_move_to(g, sx + 0.1 * s, sy);
        jgraphics_line_to(g, sx + s, sy + s / 2);
        jgraphics_line_to(g, sx + 0.1 * s, sy + s);
        jgraphics_close_path(g);
    }
    jgraphics_fill(g);
    jgraphics_set_line_width(g, 0.12 * h);
    const double cx = x0 + 0.5 * h, cy = 0.5 * h, r = 0.4 * h;
    if (playingrow && x->player) {
        jrgba half = c;
        half.alpha = 0.5;
        jgraphics_set_source_jrgba(g, &half);
        jgraphics_arc(g, cx, cy, r, 0, 2 * M_PI);
        jgraphics_stroke(g);
        // Progress is stored as reported and clamped to 0..1 only here. At 0.25 the solid arc
        // covers a quarter of the faint ring, from angle 0 to pi/2.
        const double p = x->progress <= 0 ? 0 : x->progress >= 1 ? 1 : x->progress;
        jrgba full = c;
        full.alpha = 1;
        jgraphics_set_source_jrgba(g, &full);
        jgraphics_new_path(g);
        jgraphics_arc(g, cx, cy, r, 0, 2 * M_PI * p);
        jgraphics_stroke(g);
    } else {
        jgraphics_arc(g, cx, cy, r, 0, 2 * M_PI);
        jgraphics_stroke(g);
    }
}
