// Console posting: formatted posts, errors, warnings and bug reports with or
// without an object, the system log, the error count, post and error listeners,
// and the application switches that posting reads.
#pragma once

#include <stdint.h>

#include "ruv/core.h"

#define RUV_PRINTF(f, a) __attribute__((format(printf, f, a)))

RUV_BEGIN_C

// Size of the per-call format buffer; posted texts hold at most one byte less.
#define POST_BUFSIZE 2048

// Console row kinds and flags.
enum {
    POST_KIND_POST = 0,
    POST_KIND_ERROR = 1,
    POST_KIND_WARNING = 2,
    POST_KIND_BUG = 3,
    POST_KIND_NAMED = 4  // info: the object's "info" answer names the row's object and its badge
};
#define POST_FLAGS_TEXT 7
#define POST_FLAGS_DICTIONARY 23

RUV_API void post(const char *fmt, ...) RUV_PRINTF(1, 2);
RUV_API void error(const char *fmt, ...) RUV_PRINTF(1, 2);
RUV_API void warn(const char *fmt, ...) RUV_PRINTF(1, 2);
RUV_API void bug(const char *fmt, ...) RUV_PRINTF(1, 2);
RUV_API void object_post(object *obj, const char *fmt, ...) RUV_PRINTF(2, 3);
RUV_API void object_error(object *obj, const char *fmt, ...) RUV_PRINTF(2, 3);
RUV_API void object_warn(object *obj, const char *fmt, ...) RUV_PRINTF(2, 3);
RUV_API void object_bug(object *obj, const char *fmt, ...) RUV_PRINTF(2, 3);
RUV_API void object_error_obtrusive(object *obj, const char *fmt, ...) RUV_PRINTF(2, 3);

// Writes to the system log only (standard error), never to the console.
RUV_API void cpost(const char *fmt, ...) RUV_PRINTF(1, 2);

RUV_API void poststring(const char *s);
// Posts the dictionary's indented text as one row (flags 23); nothing when it is empty.
RUV_API void object_postdictionary(object *obj, dictionary *d);
RUV_API void postatom(const atom *a);

RUV_API void xsetpost(void);
RUV_API void post_displayrecent(void);
RUV_API void post_init(void);
RUV_API void post_getpos(short *x, short *y);
RUV_API void post_mayshow(void);

RUV_API int64_t errorcount_get(void);
RUV_API void errorcount_set(int64_t n);

// The patcher layer installs this to show errors prominently in the patcher that
// shows obj; it answers 1 when it showed the text, 0 to fall back to a plain error.
typedef long (*post_obtrusive_fn)(object *obj, const char *text);
RUV_API void post_setobtrusivehandler(post_obtrusive_fn fn);

// Post and error listeners: objects that receive every post (error) as a "list"
// message, prefixed with "name:" of the posting object when there is one.
RUV_API void post_dispatch(object *obj, const char *text);
RUV_API void error_dispatch(object *obj, const char *text);
RUV_API void post_addlistener(object *listener);
RUV_API void post_removelistener(object *listener);
RUV_API void error_addlistener(object *listener);
RUV_API void error_removelistener(object *listener);

// For the kernel: posts a finished text whole, whatever its length, as a row of the
// kind (and to the listeners as the formatting functions do); never read as a format.
void post_deliver_text(object *obj, long kind, const char *text);

// System log and application switches.
RUV_API void cocoa_utils_outputdebugstring(const char *text);
RUV_API void hate(const char *text);
RUV_API void ruv_setmirrortoconsole(char on);
RUV_API char ruv_getmirrortoconsole(void);
RUV_API extern char g_ruv_debug;
RUV_API extern char g_ruv_advise_nosave;
RUV_API extern char g_ruv_startupwind;

RUV_END_C
