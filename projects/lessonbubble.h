// The bubble a lesson browser shows under a lesson's square while the pointer rests on
// it: the lesson's state, title and time.
#pragma once

#include "ruv/lesson.h"

// Shows the bubble for the lesson under the screen point (the bubble's pointer there),
// in place of the browser's last one; it hides itself after 2.5 s.
void lessonbubble_show(void *browser, lesson *l, int screenx, int screeny);
// Takes the browser's bubble away.
void lessonbubble_hide(void *browser);
