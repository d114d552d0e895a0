// The web view box's page bridge and history, as other code and bundles call them.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

// Splits the payload of a "ruvmessage:" or "ruv:" link at its unescaped "/" into
// atoms: "ruvmessage" goes out of the outlet with them, "ruv" sends them to the
// application object. A payload over 1,023 bytes or 1,024 parts is refused whole.
RUV_API void jweb_doruvmessage(void *outlet, const char *scheme, const char *payload);
// The atom the text reads as: an integer, a float or a symbol; 0 for an empty text
// (the empty symbol), 1 otherwise.
RUV_API long make_atom(atom *a, const char *text);
// Reloads the box's file page with the search of the payload's last part added.
RUV_API void jweb_dorefwindowsearch(void *box, const char *url, const char *payload);

// The history of a web view box: visited pages, newest first, and the stack of pages
// that back and forward step along. The URL buffer has room for one more character.
RUV_API void jweb_history_init(void);
RUV_API void *jweb_history_add(void *box, char *url, symbol *title);
RUV_API void jweb_history_canback(void *box, char *out);
RUV_API void jweb_history_canforward(void *box, char *out);
RUV_API symbol *jweb_history_back(void *box);
RUV_API symbol *jweb_history_forward(void *box);
RUV_API void jweb_history_get(void *box);
RUV_API void jweb_history_write(void *box, symbol *s, long argc, atom *argv);
// The history folder's path id: $XDG_DATA_HOME/Ostrel, else ~/.local/share/Ostrel;
// 0 when it cannot be made.
RUV_API short jweb_history_getpath(void);

RUV_API void jweb_initclass(void);

// What the page reports to its box (texts UTF-8): the title, the resource counts, the
// address of a visited page, a load error and a page's link to the patch (kind 0
// "ruv:", 1 "ruvmessage:"; the payload is a kernel block the call frees).
RUV_API void jweb_titlecallback(void *box, const char *title);
RUV_API void jweb_resourcecallback(void *box, int count, int completed, int failed);
RUV_API void jweb_historycallback(void *box, const char *url);
RUV_API void jweb_errorcallback(void *box, const char *description);
RUV_API void jweb_ruvurlcallback(void *box, int kind, char *payload);
// A page finished loading: the box's clients are notified "onloadend".
RUV_API void jweb_loadendcallback(void *box);

RUV_END_C
