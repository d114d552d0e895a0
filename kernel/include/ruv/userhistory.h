// The user history: per history class, the texts the user entered most recently,
// newest first, read from the preferences folder on first use and saved at shutdown.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

#define USERHISTORY_FILENAME "userhistory.ruvpref"

typedef struct _historyentry {
    object ob;
    symbol *text;
    symbol *kind;
    symbol *othertext;  // the empty symbol when none
    long date;          // a stamp within its class, higher for more recent entries
} t_historyentry;

RUV_API void userhistory_init(void);
RUV_API void userhistory_add(symbol *historyclass, symbol *text, symbol *kind, symbol *othertext);
// The entries whose text holds the substring, newest first, copied (header included)
// into one new block of *count records back to back that the caller frees with
// sysmem_freeptr; *count 0 and no block when none matches.
RUV_API void userhistory_search(symbol *historyclass, const char *substring, long *count,
                                t_historyentry **entries);
RUV_API void userhistory_save(void);
// Shutdown: frees the history (after userhistory_save).
void userhistory_shutdown(void);

RUV_END_C
