// Painting of the piano roll: grid, ruler, keyboard and notes as cached layers of
// the box (drawn again only when invalid or resized, and only while an event list is
// bound), then the rubber band and the play-position line straight into the view.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_set>
#include <vector>

#include "bundles/notelane/notelane_internal.h"
#include "ruv/jbox.h"
#include "ruv/jboxlayer.h"
#include "ruv/jfont.h"
#include "ruv/jgraphics.h"
#include "ruv/jpatcher_api.h"
#include "ruv/linklist.h"
#include "ruv/patcherview.h"
#include "ruv/typedcall.h"

namespace notelane {

namespace {

// Red, green and blue shared by the glow behind a selected note and by the marquee; each use adds
// its own alpha, so changing this changes both.
constexpr double kBand[3] = {0.8, 0.65, 0.4};

void grey(t_jgraphics *g, double level, double alpha = 1)
{
    jgraphics_set_source_rgba(g, level, level, level, alpha);
}

void line(t_jgraphics *g, double x0, double y0, double x1, double y1)
{
    jgraphics_move_to(g, x0, y0);
    jgraphics_line_to(g, x1, y1);
    jgraphics_stroke(g);
}

// A rounded rectangle whose corners (ovals of the given size, at most the rectangle's)
// are cubic curves: the renderer flattens them itself, which makes a note's fill and
// outline far cheaper than corners laid out as many short arc segments.
void rounded(t_jgraphics *g, double x, double y, double w, double h, double oval)
{
    constexpr double k = 0.5522847498;  // a quarter circle as one cubic
    // Half the oval is the corner radius, and the oval may not exceed the side: oval 8 on a width
    // of 5 gives rx 2.5, and the straight top edge shrinks to nothing. The inner max keeps the
    // upper bound of the clamp from dropping below 0 for a negative side, where std::clamp would
    // be undefined.
    const double rx = std::clamp(oval, 0.0, std::max(w, 0.0)) / 2,
                 ry = std::clamp(oval, 0.0, std::max(h, 0.0)) / 2;
    const double r = x + w, b = y + h;
    jgraphics_move_to(g, x + rx, y);
    jgraphics_line_to(g, r - rx, y);
    jgraphics_curve_to(g, r - rx + k * rx, y, r, y + ry - k * ry, r, y + ry);
    jgraphics_line_to(g, r, b - ry);
    jgraphics_curve_to(g, r, b - ry + k * ry, r - rx + k * rx, b, r - rx, b);
    jgraphics_line_to(g, x + rx, b);
    jgraphics_curve_to(g, x + rx - k * rx, b, x, b - ry + k * ry, x, b - ry);
    jgraphics_line_to(g, x, y + ry);
    jgraphics_curve_to(g, x, y + ry - k * ry, x + rx - k * rx, y, x + rx, y);
    jgraphics_close_path(g);
}

// x in the note area of a whole second.
double second_x(const notelane_view *v, double s)
{
    // Measured from the left edge of the note area, so the ruler adds the keyboard's width itself.
    // With time_offset 2, visible_seconds 10 and area_width 500, second 4 lands at 100.
    return (s - v->time_offset) / v->visible_seconds * v->area_width;
}

// Calls fn for the whole seconds in view, starting from the truncated offset: offset 2.5 with 4
// visible seconds gives 2, 3, 4, 5 and 6. The first may lie left of the edge and so get a negative
// x.
void each_second(const notelane_view *v, auto fn)
{
    // NaN and zero fail the first test and would spoil the division in second_x; an infinite span
    // would keep the loop from ending.
    if (!(v->visible_seconds > 0) || !std::isfinite(v->visible_seconds)) return;
    for (long s = static_cast<long>(v->time_offset);
         static_cast<double>(s) < v->time_offset + v->visible_seconds; ++s)
        fn(s);
}

void draw_grid(t_notelane *x, t_jgraphics *g, double w, double h)
{
    const notelane_view *v = x->view;
    grey(g, 0.95);
    jgraphics_rectangle(g, 0, 0, w, h);
    jgraphics_fill(g);
    jgraphics_set_line_width(g, 1);
    for (long e = 0; static_cast<double>(e) < v->visible_semitones; ++e) {
        // Lines sit on whole pitches even when the view is scrolled by a fraction: lowest_pitch
        // 47.5 gives 47, then 48, which is a multiple of 12 and gets the darker line.
        const long p = static_cast<long>(static_cast<double>(e) + v->lowest_pitch);
        // y_of_pitch counts from the top of the box, whereas this layer starts below the ruler.
        const double y = y_of_pitch(x, static_cast<double>(p)) - kRulerHeight;
        grey(g, p % 12 == 0 ? 0.5 : 0.8);
        line(g, 0, y, v->area_width, y);
    }
    // Set again because the last pitch line may have left the darker grey behind.
    grey(g, 0.8);
    each_second(v, [&](long s) {
        const double sx = second_x(v, static_cast<double>(s));
        line(g, sx, 0, sx, v->area_height);
    });
}

void draw_ruler(t_notelane *x, t_jgraphics *g, double w)
{
    const notelane_view *v = x->view;
    grey(g, 0.4);
    jgraphics_rectangle_rounded(g, 0, 0, w, 30, 15, 15);
    jgraphics_fill(g);
    grey(g, 0.8);
    jgraphics_set_line_width(g, 1);
    jgraphics_select_font_face(g, "Arial", 0, 0);
    jgraphics_set_font_size(g, 9);
    each_second(v, [&](long s) {
        // This layer spans the whole box, keyboard included, hence the shift that the grid does
        // without.
        const double tx = kKeyboardWidth + second_x(v, static_cast<double>(s));
        line(g, tx, 17, tx, 20);
        char label[32];
        // Zoomed out, labels count seconds; above a zoom of 0.5 they count milliseconds, so second
        // 3 reads "3" or "3000".
        std::snprintf(label, sizeof label, "%ld", x->zoom_x <= 0.5 ? s : s * 1000);
        double tw = 0, th = 0;
        jgraphics_text_measure(g, label, &tw, &th);
        jgraphics_move_to(g, tx - tw / 2, 15);
        jgraphics_show_text(g, label);
    });
}

void draw_keyboard(t_notelane *x, t_jgraphics *g, double h)
{
    const notelane_view *v = x->view;
    const double z = x->zoom_y, sh = v->semitone_height;
    grey(g, 1);
    jgraphics_rectangle(g, 0, 0, kKeyboardWidth, h);
    jgraphics_fill(g);
    jgraphics_set_line_width(g, 1);
    jgraphics_select_font_face(g, "Arial", 0, 0);
    jgraphics_set_font_size(g, 9);
    // Starts one step below the view and runs through the upper bound, because a key reaches
    // beyond its own pitch line and may show partly at either edge.
    for (long c = -1; static_cast<double>(c) <= v->visible_semitones; ++c) {
        const long e = static_cast<long>(static_cast<double>(c) + 0.5 + v->lowest_pitch);
        const double y = y_of_pitch(x, static_cast<double>(e)) - kRulerHeight;
        // The remainder of a negative number is negative in C++; adding 12 and reducing again
        // keeps k within 0 to 11, so -1 becomes 11.
        const long k = ((e % 12) + 12) % 12;
        double top = 0, height = 0;
        // White keys differ in how far they reach past their pitch line y. With semitones 10 * z
        // apart they meet exactly: key 0 spans y - 15z to y, and key 2, whose line is 20z higher,
        // spans y - 35z to y - 15z. Changing one case opens a gap or an overlap with its
        // neighbours.
        switch (k) {
            case 0:
            case 5:
                top = y - 15 * z, height = 15 * z;
                break;
            case 2:
            case 7:
            case 9:
                top = y - 15 * z, height = 20 * z;
                break;
            case 4:
            case 11:
                top = y - 10 * z, height = 15 * z;
                break;
            default: {
                jgraphics_set_source_rgba(g, 0, 0, 0, 1);
                jgraphics_rectangle_rounded(g, 0, y - 5.357142857142857 * z + 0.3125 - sh / 2,
                                            26.857142857142858, 10.714285714285714 * z - 0.625, 3, 3);
                jgraphics_fill(g);
                // Continues the for loop, not the switch, so a black key skips the white outline
                // and the label below.
                continue;
            }
        }
        grey(g, 0.1);
        // Only outlined, since the background is white already; a fill would hide part of the
        // black key drawn just before.
        jgraphics_rectangle_rounded(g, 0, top, 44, height, 2, 2);
        jgraphics_stroke(g);
        if (k == 0) {
            char label[32];
            std::snprintf(label, sizeof label, "%i", static_cast<int>(e));
            jgraphics_move_to(g, 27, top + 1 + sh);
            jgraphics_show_text(g, label);
        }
    }
}

// Gathers the selection once per redraw, so that draw_notes can test each note by a hash lookup
// instead of walking the list.
std::unordered_set<void *> selected_set(t_notelane *x)
{
    std::unordered_set<void *> out;
    const long n = linklist_getsize(x->selection);
    if (n <= 0) return out;
    std::vector<void *> handles(static_cast<size_t>(n));
    const long got = linklist_makearray(x->selection, handles.data(), n);
    // Only the handles actually delivered go in; the rest of the vector is still null, and a
    // negative count would make an invalid range.
    out.insert(handles.begin(), handles.begin() + std::max(0L, got));
    return out;
}

// Reads start and length in milliseconds from ev[0] and ev[3], pitch from ev[1], velocity from
// ev[2] and track from ev[5]. The x values are relative to the note area, because paint places the
// layer beside the keyboard.
void draw_note(t_notelane *x, t_jgraphics *g, const double *ev, bool selected)
{
    const notelane_view *v = x->view;
    const double *colour = kZirerareTrackColors[track_index(ev[5])];
    const double vel = ev[2];
    const double x0 = v->area_width * (ev[0] / 1000 - v->time_offset) / v->visible_seconds;
    // 50 pixels per second at zoom 1, so 500 ms is 25 wide. The start is scaled by area_width /
    // visible_seconds instead; a note ends at its right time only while both scales agree.
    const double w = ev[3] / 1000 * x->zoom_x * 50;
    const double p = std::trunc(ev[1]);
    const double above = y_of_pitch(x, p + 1);
    const double top = above - 18, height = v->semitone_height - 3;
    // The glow goes down first so that the note covers its middle. The line width of 2 chosen here
    // also serves the note's outline further down.
    if (selected) {
        jgraphics_set_line_width(g, 2);
        jgraphics_set_source_rgba(g, kBand[0], kBand[1], kBand[2], 0.5);
        rounded(g, x0 - 4, above - 22, w + 8, v->semitone_height + 5, 12);
        jgraphics_fill(g);
    } else {
        jgraphics_set_line_width(g, 1);
    }
    rounded(g, x0, top, w, height, 8);
    // Velocity sets the opacity: 0 still shows at 0.1, and 127 is solid. The fill keeps the path,
    // which the darker stroke then uses again.
    jgraphics_set_source_rgba(g, colour[0], colour[1], colour[2], 0.1 + vel * 0.9 / 127);
    jgraphics_fill_preserve(g);
    jgraphics_set_source_rgba(g, colour[0] * 0.75, colour[1] * 0.75, colour[2] * 0.75,
                              0.25 + vel * 0.75 / 127);
    jgraphics_stroke(g);
    // From 35 pixels on, the marks sit 25 from the start and 10 from the end. Shorter notes scale
    // both distances, which puts the two marks at the same spot: a width of 14 gives x0 + 10 for
    // each.
    const double head = w < 35 ? x0 + w * 25 / 35 : x0 + 25;
    const double tail = w < 35 ? x0 + w - w * 10 / 35 : x0 + w - 10;
    // A vertical line of the current width is the rectangle it covers; filled, it
    // needs no stroke outline worked out.
    const double bottom = y_of_pitch(x, p) - 22, lw = selected ? 2 : 1;
    for (double at : {head, tail}) {
        jgraphics_rectangle(g, at - lw / 2, top, lw, bottom - top);
        jgraphics_fill(g);
    }
}

void draw_notes(t_notelane *x, t_jgraphics *g, double w, double h)
{
    const double t0 = seconds_at(x, 0) * 1000, t1 = seconds_at(x, w) * 1000;
    const double p0 = pitch_at(x, h), p1 = pitch_at(x, 0);
    const std::unordered_set<void *> selected = selected_set(x);
    for (long i = 0;; ++i) {
        double *ev = zirerareeventlist_getindex(x->eventlist, i);
        // Null marks the end of the list. Stopping at the first start beyond the right edge relies
        // on events being ordered by start time; a later entry with an earlier start would not be
        // drawn.
        if (!ev || ev[0] > t1) break;
        // The end is compared with t0, not the start, so a note from 900 lasting 300 is still
        // drawn when the view begins at 1000.
        if (ev[0] + ev[3] < t0 || ev[1] < p0 || ev[1] > p1 || !track_visible(x, ev[5])) continue;
        const bool on = !selected.empty() && selected.count(zirerareeventlist_getid(x->eventlist, ev));
        draw_note(x, g, ev, on);
    }
}

void draw_marquee(t_notelane *x, t_jgraphics *g, double w, double h)
{
    // The origin is held inside the note area; the max keeps the clamp's bounds in order when the
    // box is smaller than the keyboard or ruler.
    const double ox = std::clamp(x->marquee_x, kKeyboardWidth, std::max(kKeyboardWidth, w));
    const double oy = std::clamp(x->marquee_y, kRulerHeight, std::max(kRulerHeight, h));
    // The extent is negative when the drag goes left or up, and is cut where it would enter the
    // keyboard or ruler. An origin 30 right of the keyboard with a width of -50 becomes -30.
    const double mw = ox + x->marquee_w < kKeyboardWidth ? kKeyboardWidth - ox : x->marquee_w;
    const double mh = oy + x->marquee_h < kRulerHeight ? kRulerHeight - oy : x->marquee_h;
    jgraphics_set_line_width(g, 1);
    jgraphics_rectangle(g, ox, oy, mw, mh);
    jgraphics_set_source_rgba(g, kBand[0], kBand[1], kBand[2], 0.5);
    jgraphics_fill_preserve(g);
    jgraphics_set_source_rgba(g, kBand[0], kBand[1], kBand[2], 0.9);
    jgraphics_stroke(g);
}

template <typename Draw>
void layer(t_notelane *x, object *view, symbol *name, double w, double h, double at_x, double at_y, Draw draw)
{
    object *b = &x->box.ob;
    if (w <= 0 || h <= 0) return;
    // A null context means there is nothing to redraw, and the stored picture is used as it is. A
    // context that was obtained must be closed by jbox_end_layer before the layer is painted.
    if (t_jgraphics *lg = jbox_start_layer(b, view, name, w, h)) {
        draw(lg);
        jbox_end_layer(b, view, name);
    }
    jbox_paint_layer(b, view, name, at_x, at_y);
}

}  // namespace

void paint(t_notelane *x, object *view)
{
    t_jgraphics *g = patcherview_get_jgraphics(view);
    rect r{};
    if (!g || jbox_get_rect_for_view(&x->box.ob, view, &r) != RUV_ERR_NONE) return;
    const Symbols &y = syms();
    if (x->eventlist) {
        const double gw = r.width - kKeyboardWidth, gh = r.height - kRulerHeight;
        layer(x, view, y.layer_grid, gw, gh, kKeyboardWidth, kRulerHeight,
              [&](t_jgraphics *lg) { draw_grid(x, lg, gw, gh); });
        layer(x, view, y.layer_time, r.width, kRulerHeight, 0, 0,
              [&](t_jgraphics *lg) { draw_ruler(x, lg, r.width); });
        layer(x, view, y.layer_piano, kKeyboardWidth, gh, 0, kRulerHeight,
              [&](t_jgraphics *lg) { draw_keyboard(x, lg, gh); });
        // Notes that began before the visible time have a negative x and are cut off at the
        // layer's left edge, so they do not run over the keyboard.
        layer(x, view, y.layer_events, r.width, r.height, kKeyboardWidth, kRulerHeight,
              [&](t_jgraphics *lg) { draw_notes(x, lg, r.width, r.height); });
    }
    if (x->marquee_active) draw_marquee(x, g, r.width, r.height);
    // A negative bar means no play position; otherwise it is in seconds.
    if (x->bar >= 0) {
        jgraphics_set_line_width(g, 2);
        jgraphics_set_source_rgba(g, 0.5, 0.15, 0.15, 0.75);
        const double bx = x_of_seconds(x, x->bar);
        line(g, bx, kRulerHeight, bx, r.height);
    }
}

}  // namespace notelane
