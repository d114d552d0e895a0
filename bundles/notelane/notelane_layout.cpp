// The piano roll's display: the exported constants and track colours, the layout of
// the display record from the box's rectangle, zooms and offsets, and the mapping
// between time and pitch and box coordinates. The keyboard column is 45 pixels wide
// and the ruler 20 high; pitch 128 minus offset_y sits at the top of the note area
// and the lowest pitch on the box's bottom edge.
#include <algorithm>
#include <cmath>

#include "bundles/notelane/notelane_internal.h"
#include "ruv/attr.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

extern "C" {

const int64_t kMaxNumTracks = 32;
const double kMinimumDuration = 5.0;
const int32_t kHeadHandleSize = 25;
const int32_t kTailHandleSize = 10;
const double kZirerareTrackColors[32][4] = {
    {0.6, 0, 0, 0.8},     {0, 0.6, 0, 0.8},     {0, 0, 0.6, 0.8},     {0.6, 0.6, 0, 0.8},
    {0.6, 0, 0.6, 0.8},   {0, 0.6, 0.6, 0.8},   {0.8, 0.4, 0.1, 0.8}, {0.8, 0.1, 0.4, 0.8},
    {0.4, 0.8, 0.1, 0.8}, {0.4, 0.1, 0.8, 0.8}, {0.1, 0.8, 0.4, 0.8}, {0.1, 0.4, 0.8, 0.8},
    {0.9, 0, 0, 0.8},     {0, 0.9, 0, 0.8},     {0, 0, 0.9, 0.8},     {0.9, 0.9, 0, 0.8},
    {0.9, 0, 0.9, 0.8},   {0, 0.9, 0.9, 0.8},   {1.0, 0.7, 0, 0.8},   {0.7, 0.5, 0.3, 0.8},
    {0.7, 0.3, 0.5, 0.8}, {0.5, 0.7, 0.3, 0.8}, {0.5, 0.3, 0.7, 0.8}, {0.3, 0.7, 0.5, 0.8},
    {0.3, 0.5, 0.7, 0.8}, {0.3, 0, 0, 0.8},     {0, 0.3, 0, 0.8},     {0, 0, 0.3, 0.8},
    {0.3, 0.3, 0, 0.8},   {0.3, 0, 0.3, 0.8},   {0, 0.3, 0.3, 0.8},   {0.2, 0.2, 0.2, 0.8},
};

}  // extern "C"

namespace notelane {

int track_index(double track_number)
{
    if (!(track_number >= 1)) return 0;  // NaN too
    return static_cast<int>(std::min(track_number - 1, static_cast<double>(kTracks - 1)));
}

bool track_visible(const t_notelane *x, double track_number)
{
    return x->trackvisible[track_index(track_number)] != 0;
}

double zoom_y_limit(double v)
{
    return v > 0.1 ? std::min(v, 10.0) : 0.1;
}

double offset_y_limit(const t_notelane *x, double v)
{
    v = v <= 0 ? 0 : std::min(v, 120.0);
    const double zoom = x->zoom_y == 0 ? 10.0 : x->zoom_y * 10;
    // A note area taller than the largest zoom can fill would push the cap below 0:
    // the top of the area then stays at pitch 128.
    return std::max(0.0,
                    std::min(v, 128 + (21 - x->box.patching_rect.height) / std::clamp(zoom, 1.0, 1000.0)));
}

double box_height(const t_notelane *x)
{
    object *b = const_cast<object *>(&x->box.ob);
    rect r{};
    if (jbox_get_presentation(b))
        jbox_get_presentation_rect(b, &r);
    else
        jbox_get_patching_rect(b, &r);
    return r.height;
}

void cachedisplayinfo(t_notelane *x)
{
    if (!x->eventlist || !x->loaded) return;
    notelane_view *v = x->view;
    const rect &r = x->box.patching_rect;
    v->area_width = r.width - 46;
    v->area_height = r.height - 21;
    v->semitone_height = std::clamp(x->zoom_y * 10, 1.0, 1000.0);
    v->second_width = std::clamp(x->zoom_x * 50, 1.0, 1000.0);
    v->time_offset = x->offset_x;
    v->visible_seconds = v->area_width / v->second_width;
    v->visible_semitones = v->area_height / v->semitone_height;
    // More than the whole range shows: zoom in until 127.9 semitones fill the area.
    // Past the largest zoom (a note area over 12,790 pixels) the layout keeps what
    // shows: an attribute is set only when its setter would change it, so that the
    // change notification cannot lay out again and again.
    const double zoom = zoom_y_limit(x->zoom_y * v->visible_semitones * 0.007818608287724784);
    if (v->visible_semitones > 128 && zoom != x->zoom_y) {
        object_attr_setfloat(x, gensym("zoom_y"), zoom);
        return;
    }
    v->lowest_pitch = 128 - v->visible_semitones - x->offset_y;
    if (v->lowest_pitch < 0) {
        const double offset = offset_y_limit(x, 128 - v->visible_semitones);
        if (offset != x->offset_y) {
            object_attr_setfloat(x, gensym("offset_y"), offset);
            return;
        }
    }
    v->visible_range[0] = static_cast<float>(v->lowest_pitch);
    v->visible_range[1] = static_cast<float>(v->visible_semitones);
    v->visible_domain[0] = static_cast<float>(x->offset_x);
    v->visible_domain[1] = static_cast<float>(v->visible_seconds);
    double duration = 0;
    zirerareeventlist_getduration(x->eventlist, &duration);
    float domain[2] = {0, static_cast<float>(duration * 0.001)};
    object_attr_setfloat_array(x, gensym("data_domain"), 2, domain);
}

double x_of_seconds(const t_notelane *x, double seconds)
{
    const notelane_view *v = x->view;
    return kKeyboardWidth + (seconds - v->time_offset) / v->visible_seconds * v->area_width;
}

double seconds_at(const t_notelane *x, double px)
{
    const notelane_view *v = x->view;
    return (px - kKeyboardWidth) / v->area_width * v->visible_seconds + v->time_offset;
}

double y_of_pitch(const t_notelane *x, double pitch)
{
    const notelane_view *v = x->view;
    if (v->visible_semitones == 0) return -1;
    return v->area_height / v->visible_semitones * (v->lowest_pitch - pitch) + box_height(x);
}

double pitch_at(const t_notelane *x, double py)
{
    const notelane_view *v = x->view;
    if (v->area_height <= 0) return -1;
    return v->visible_semitones / v->area_height * (box_height(x) - py) + v->lowest_pitch;
}

}  // namespace notelane

using namespace notelane;

namespace {

const t_notelane *box_of(object *box)
{
    return box && reinterpret_cast<t_notelane *>(box)->view ? reinterpret_cast<t_notelane *>(box) : nullptr;
}

}  // namespace

double notelane_translate_secondstodisplay(object *box, double seconds)
{
    const t_notelane *x = box_of(box);
    return x ? x_of_seconds(x, seconds) : 0;
}

double notelane_translate_displaytoseconds(object *box, double px)
{
    const t_notelane *x = box_of(box);
    return x ? seconds_at(x, px) : 0;
}

double notelane_translate_pitchtodisplay(object *box, double pitch)
{
    const t_notelane *x = box_of(box);
    return x ? y_of_pitch(x, pitch) : -1;
}

double notelane_translate_displaytopitch(object *box, double py)
{
    const t_notelane *x = box_of(box);
    return x ? pitch_at(x, py) : -1;
}

void notelane_translate_nativetodisplay(object *box, double seconds, double pitch, double *px, double *py)
{
    if (px) *px = notelane_translate_secondstodisplay(box, seconds);
    if (py) *py = notelane_translate_pitchtodisplay(box, pitch);
}

void notelane_translate_displaytonative(object *box, double px, double py, double *seconds, double *pitch)
{
    if (seconds) *seconds = notelane_translate_displaytoseconds(box, px);
    if (pitch) *pitch = notelane_translate_displaytopitch(box, py);
}

notelane_view *notelane_view_new(void)
{
    auto *v = static_cast<notelane_view *>(sysmem_newptrclear(sizeof(notelane_view)));
    if (!v) return nullptr;
    v->data_range[0] = 0;
    v->data_range[1] = 127;
    v->data_domain[0] = 0;
    v->data_domain[1] = 10;
    return v;
}
