// Where the kernel's posts go. The console sits above the kernel and the built-in
// objects, so it hands them its entry points as the library loads, before anything
// can post; they reach the console only through these.
#pragma once

#include "ruv/core.h"

struct PostSink {
    // Makes a console row of the finished text (never a format) and queues it.
    void (*poststring)(object *obj, long kind, long flags, const char *text);
    // Forgets the object, which is being freed, in every row that refers to it.
    void (*purge)(object *obj);
    // Shows the console window by itself.
    void (*showstandalone)();
    // Shows the console with the object's rows in view.
    void (*showoutput)(object *obj);
    // The name the object's rows are shown with.
    symbol *(*sourcename)(object *obj);
};

// Installs the sink, which must outlive every post; null takes it away again.
RUV_API void postsink_set(const PostSink *sink);

// What the layers below the console call. Without a sink a row's text is written to
// standard output, a line each, a source name is the empty symbol, and the rest does
// nothing.
void postsink_string(object *obj, long kind, long flags, const char *text);
void postsink_purge(object *obj);
void postsink_showstandalone();
void postsink_showoutput(object *obj);
symbol *postsink_sourcename(object *obj);
