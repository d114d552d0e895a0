// Search-term tokens: the tree that the search language is read into. A token is a
// term (field and text) or a group of child tokens; a token list is a linked list
// that owns its tokens, and a group owns its children.
#pragma once

#include <cstdint>

#include "ruv/core.h"
#include "ruv/linklist.h"

RUV_BEGIN_C

typedef int32_t t_searchterm_tokentype;
enum { SEARCHTERM_GROUP = 0, SEARCHTERM_TERM = 1 };

typedef int32_t t_searchterm_flags;
enum { SEARCHTERM_NOT = 1, SEARCHTERM_AND = 2, SEARCHTERM_OR = 4 };

typedef struct _searchterm_token {
    object ob;
    t_searchterm_tokentype tokentype;
    struct _searchterm_token *parent;  // the group open when it was read; not owned
    char *fieldname;                   // owned, or null
    union {
        char *termtext;      // a term's text, owned, never empty
        linklist *children;  // a group's children, owned
    };
    t_searchterm_flags flags;
} t_searchterm_token;

// The criteria of the regrouping's list search.
typedef struct _unibrowser_search_optimize_find {
    t_searchterm_tokentype tokentype;
    const char *fieldname;  // null matches any field
} t_unibrowser_search_optimize_find;

// The class's constructor and destructor (made by name: type, parent, field, text, flags).
void *searchterm_token_new(long tokentype, t_searchterm_token *parent, const char *fieldname,
                           const char *text, long flags);
void searchterm_token_free(t_searchterm_token *x);

RUV_END_C

// A token made by name in "nobox"; null for a term without text.
RUV_API t_searchterm_token *searchterm_token_make(t_searchterm_tokentype type, t_searchterm_token *parent,
                                                  const char *fieldname, const char *text,
                                                  t_searchterm_flags flags);
// True when the token has a non-empty field name.
RUV_API bool searchterm_token_hasfield(const t_searchterm_token *x);
