// The lesson list box, "lessonlist": the lesson browser's filtered lessons as tall rows
// (title, description, state and date, cover image, a badge for unseen lessons). The
// box sits below the lessons themselves, so the projects layer installs the source it
// reads them from; until then the list is empty.
#pragma once

#include "ruv/core.h"
#include "ruv/jgraphics_types.h"

struct _jsurface;

struct LessonListItem {
    struct _jsurface *image = nullptr;  // the cover, or none
    const char *title = "";
    const char *description = "";  // with the estimated time when there is one
    const char *statetext = "";
    const char *datetext = "";  // empty when the lesson has no calendar event
    long state = 0;
    long isnew = 0;
};

struct LessonListSource {
    // The rows of the browser's list.
    long (*count)(object *browser);
    // Fills the row's item and answers its lesson; none (the item left as it was, but
    // the state 0) for a row without one. The texts last until the next call.
    object *(*item)(object *browser, long row, LessonListItem *item);
    // Shows the row's lesson.
    void (*show)(object *browser, long row);
    // The colour of a lesson state.
    void (*statecolor)(long state, jrgba *colour);
};

// The one source, filled in by the projects layer as the library loads.
RUV_API LessonListSource &lessonlist_source();

RUV_BEGIN_C
RUV_API void lessonlist_initclass(void);
RUV_END_C
