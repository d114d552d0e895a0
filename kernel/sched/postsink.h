// Where the kernel's posts go. The console sits above the kernel, so it hands the
// kernel its entry points as the library loads, before anything can post; the kernel
// reaches the console only through them.
#pragma once

#include "ruv/core.h"

struct PostSink {
    // Makes a console row of the finished text (never a format) and queues it.
    void (*poststring)(object *obj, long kind, long flags, const char *text);
    // Forgets the object, which is being freed, in every row that refers to it.
    void (*purge)(object *obj);
    // Shows the console window by itself.
    void (*showstandalone)();
};

// Installs the sink, which must outlive every post; null takes it away again.
RUV_API void postsink_set(const PostSink *sink);

// What the kernel calls. Without a sink a row's text is written to standard output,
// a line each, and the rest does nothing.
void postsink_string(object *obj, long kind, long flags, const char *text);
void postsink_purge(object *obj);
void postsink_showstandalone();
