// What the lesson files share: the lesson's watch on its work patcher, the list of
// lessons kept until quit, and the document opener.
#pragma once

#include "ruv/lesson.h"

// The "notify" of "lesson": follows the work patcher's freeing.
void lesson_notify(lesson *x, symbol *s, symbol *msg, void *sender, void *data);
// Keeps the lesson until quit (or, once orphaned, until its work patcher closes).
void lesson_keep(lesson *x);
// A lesson a catalogue rebuild left behind for the same file, whose work patcher is
// still open; null when there is none.
lesson *lesson_inuse(lesson *x);
// The loader's opener of 'rLsn' documents.
void *lesson_opener(const char *name, short path, long type, long argc, atom *argv, long flags);
