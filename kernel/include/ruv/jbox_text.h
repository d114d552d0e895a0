// Text of boxes with a text field: refreshing the field from the box's text (with
// or without a lock, since the scheduler thread may rewrite that text), justification,
// font changes that keep the box's line count and the share of its width its text
// takes, the font-size rule of documents from before the current format, fitting a
// box to its text or to its class's default size, and re-flowing text to a line count.
// `which` names "patching_rect" or "presentation_rect". Main thread unless noted.
#pragma once

#include "ruv/core.h"
#include "ruv/jbox.h"
#include "ruv/systhread.h"

RUV_BEGIN_C

// locking 0: no lock; with a mutex, under it; else inside the scheduler's region.
RUV_API void jbox_updatetextfield_lock(jbox *b, long locking, systhread_mutex mutex);
RUV_API void jbox_updatetextfield(jbox *b);
RUV_API void jbox_updatetextfield_safe(jbox *b, long locking);
RUV_API void jbox_updatetextfield_lockmutex(jbox *b, systhread_mutex mutex);
RUV_API void jbox_settext(jbox *b, const char *text);
// 0 left, 1 center, 2 right; anything else is left.
RUV_API void jbox_settextjustification(jbox *b, long value);
RUV_API void jbox_bfont(jbox *b, double size, long fontindex);
RUV_API void jbox_fontchanged(jbox *b, symbol *attribute);
RUV_API void jbox_measuretext(jbox *b, symbol *which, long *lines, double *ratio);
RUV_API void jbox_fontfixwidth(jbox *b, symbol *which, long lines, double ratio);
RUV_API void jbox_prepareforfontchanges(jbox *b);
RUV_API void jbox_updatesizeafterfontchanges(jbox *b);
RUV_API void jbox_updatefont(jbox *b, symbol *attribute, symbol *fontname, long fontface, long justification,
                             double fontsize);
// At least 4; in a document of file version 0 the old sizes are converted first.
RUV_API void jbox_setfontsize(jbox *b, double size);
RUV_API void jbox_bfixwidth(jbox *b, symbol *selector, long argc, atom *argv);
RUV_API void jbox_set_to_defaultsize(jbox *b, symbol *selector, long argc, atom *argv);
RUV_API void jbox_reline(jbox *b, symbol *which, long lines);
// Sets the named rectangle; a box with a text field (and without growboth) scales its
// font with the height and keeps its number of lines.
RUV_API void jbox_setrect_scalefontsize(object *box, symbol *which, rect *r);

RUV_END_C
