// The piano-roll box's record and what its files share: the layout, the coordinate
// mapping in box units, the layer names, the event-list calls and the outlets.
#pragma once

#include <cstdint>

#include "bundles/notelane/notelane.h"
#include "ruv/jbox.h"

struct t_notelane {
    jbox box;
    void *mouse_outlet;      // left: time and pitch under the pointer
    void *selection_outlet;  // right: the first selected event
    symbol *name;
    object *eventlist;
    double offset_x;
    double offset_y;
    double zoom_x;
    double zoom_y;
    double bar;
    linklist *clipboard;  // handles, not owned; null when nothing was copied
    linklist *selection;  // handles, not owned
    symbol *dragmode;
    int64_t new_event_track;
    double last_x, last_y;
    double hover_x, hover_y;
    double marquee_x, marquee_y, marquee_w, marquee_h;
    char marquee_active;
    float nudgetime;
    int64_t nudgepitch;
    char trackvisible[32];
    char paintguard;
    char readonly;
    char loaded;
    notelane_view *view;
};

namespace notelane {

constexpr double kKeyboardWidth = 45;
constexpr double kRulerHeight = 20;
constexpr int kTracks = 32;
constexpr int kValues = 8;

struct Symbols {
    symbol *duration, *onset, *velocity;
    symbol *layer_time, *layer_piano, *layer_grid, *layer_events;
};
const Symbols &syms();
void make_symbols();

// The track (0 … 31) of a track number, clamped.
int track_index(double track_number);
bool track_visible(const t_notelane *x, double track_number);

// Layout and coordinates in box units (the exported functions wrap these).
void cachedisplayinfo(t_notelane *x);
// What the setters of zoom_y and offset_y store for a value.
double zoom_y_limit(double v);
double offset_y_limit(const t_notelane *x, double v);
double box_height(const t_notelane *x);
double x_of_seconds(const t_notelane *x, double seconds);
double seconds_at(const t_notelane *x, double px);
double y_of_pitch(const t_notelane *x, double pitch);
double pitch_at(const t_notelane *x, double py);
void bang(t_notelane *x);
void invalidate(t_notelane *x, symbol *layer);
void redraw(t_notelane *x);

void paint(t_notelane *x, object *view);

// Editing (notelane_edit.cpp).
void add_edit_methods(ruvclass *c);
void send_selected(t_notelane *x);

}  // namespace notelane
