// The row of the lesson list box for one lesson: its cover, title, description with
// the estimated time, state, the date of its last calendar event and the unseen flag.
#pragma once

#include "objects/ui/lessonlist.h"
#include "ruv/lesson.h"

// The texts are kept in buffers the next call overwrites.
RUV_API void lessonlist_fillitem(lesson *x, LessonListItem *item);
