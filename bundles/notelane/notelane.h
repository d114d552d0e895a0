// What the piano-roll bundle exports besides ext_main: its constants and track
// colours, the coordinate functions of a box, the display record, the wrappers of
// the messages it sends to the event list (the list first), and the helpers with
// which test code builds patchers. Time in seconds and box coordinates unless named
// otherwise; event records are eight doubles (onset ms, pitch, velocity, duration
// ms, four more values, the track number at index 5).
#pragma once

#include <stdint.h>

#include "ruv/core.h"

#define NOTELANE_API __attribute__((visibility("default")))

RUV_BEGIN_C

// The display record of a box, laid out from its rectangle, zooms and offsets.
typedef struct _notelane_view {
    double area_width;       // note area, pixels: box width - 46
    double area_height;      // box height - 21
    double semitone_height;  // pixels per semitone
    double second_width;     // pixels per second
    double time_offset;      // seconds at the note area's left edge
    double visible_seconds;
    double visible_semitones;
    double lowest_pitch;  // the pitch on the box's bottom edge
    float visible_range[2];
    float visible_domain[2];
    float data_range[2];
    float data_domain[2];
} notelane_view;

NOTELANE_API extern const int64_t kMaxNumTracks;
NOTELANE_API extern const double kMinimumDuration;  // milliseconds
NOTELANE_API extern const int32_t kHeadHandleSize;  // pixels
NOTELANE_API extern const int32_t kTailHandleSize;
NOTELANE_API extern const double kZirerareTrackColors[32][4];

NOTELANE_API double notelane_translate_secondstodisplay(object *box, double seconds);
NOTELANE_API double notelane_translate_displaytoseconds(object *box, double x);
NOTELANE_API double notelane_translate_pitchtodisplay(object *box, double pitch);
NOTELANE_API double notelane_translate_displaytopitch(object *box, double y);
NOTELANE_API void notelane_translate_nativetodisplay(object *box, double seconds, double pitch, double *x,
                                                     double *y);
NOTELANE_API void notelane_translate_displaytonative(object *box, double x, double y, double *seconds,
                                                     double *pitch);
// A display record with its initial values (freed with sysmem_freeptr).
NOTELANE_API notelane_view *notelane_view_new(void);

NOTELANE_API long zirerareeventlist_getsize(object *list);
NOTELANE_API double *zirerareeventlist_getindex(object *list, long index);
NOTELANE_API void *zirerareeventlist_getid(object *list, double *record);
NOTELANE_API long zirerareeventlist_getcopy(object *list, void *handle, double *out);
NOTELANE_API void *zirerareeventlist_find(object *list, double *ms, double *pitch);
NOTELANE_API long zirerareeventlist_find_region(object *list, linklist *out, double *lowtime,
                                                double *hightime, double *lowpitch, double *highpitch);
NOTELANE_API long zirerareeventlist_cloneevent(object *list, double *values, void **handle, long flag);
NOTELANE_API void zirerareeventlist_removeevent(object *list, void *handle);
NOTELANE_API void zirerareeventlist_modifyevent(object *list, void *handle, double *values);
NOTELANE_API void zirerareeventlist_modifyeventvalue(object *list, void *handle, long index, double value);
NOTELANE_API void zirerareeventlist_getduration(object *list, double *ms);
NOTELANE_API void zirerareeventlist_dump(object *list);
NOTELANE_API void zirerareeventlist_clear(object *list);
NOTELANE_API void *zirerareeventlist_gethangingnote(object *list, void *note, long flag);

// Test helpers: each reports to the test object with "log" (one C string) and
// "assert" (the four values as given).
NOTELANE_API void test_assert(object *test, void *a, int32_t b, void *c, void *d);
NOTELANE_API void test_log(object *test, const char *format, ...) __attribute__((format(printf, 2, 3)));
NOTELANE_API object *test_patcher_create(object *test);
NOTELANE_API object *test_patcher_object_add(object *test, object *patcher, const char *text);
NOTELANE_API object *test_patcher_object_connect(object *test, object *patcher, object *source, long outlet,
                                                 object *destination, long inlet);
NOTELANE_API void test_patcher_destroy(object *test, object *patcher);

RUV_END_C
