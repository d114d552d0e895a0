// The "searchterm_token" class: terms and groups of a read search text.
#include "browser/search/searchterm_token.h"

#include <cstring>

#include "ruv/class.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"

namespace {

// Makes and frees the tokens of the search tree. searchterm_token_make asks for the class by name,
// which leads to searchterm_token_new, so unibrowser_search_initclass must have registered the
// class first. A token keeps its own copies of field and text, so callers may drop theirs.
char *copy_text(const char *text)
{
    const size_t n = std::strlen(text);
    auto *out = static_cast<char *>(sysmem_newptr(static_cast<long>(n + 1)));
    if (out) std::memcpy(out, text, n + 1);
    return out;
}

}  // namespace

void *searchterm_token_new(long tokentype, t_searchterm_token *parent, const char *fieldname,
                           const char *text, long flags)
{
    if (tokentype == SEARCHTERM_TERM && (!text || !*text)) return nullptr;
    ruvclass *c = class_findbyname(gensym("nobox"), gensym("searchterm_token"));
    auto *x = c ? static_cast<t_searchterm_token *>(object_alloc(c)) : nullptr;
    if (!x) return nullptr;
    x->tokentype = static_cast<t_searchterm_tokentype>(tokentype);
    x->parent = parent;
    x->fieldname = fieldname ? copy_text(fieldname) : nullptr;
    // termtext and children share storage, and the destructor tells them apart by tokentype, so
    // the type must not change once the token is made.
    if (tokentype == SEARCHTERM_TERM)
        x->termtext = copy_text(text);
    else
        x->children = linklist_new();
    x->flags = static_cast<t_searchterm_flags>(flags);
    return x;
}

// Freeing a group's list takes its child tokens along; the parent is only pointed to and stays.
void searchterm_token_free(t_searchterm_token *x)
{
    if (x->fieldname) sysmem_freeptr(x->fieldname);
    if (x->tokentype == SEARCHTERM_TERM) {
        if (x->termtext) sysmem_freeptr(x->termtext);
    } else if (x->children) {
        object_free(x->children);
    }
}

t_searchterm_token *searchterm_token_make(t_searchterm_tokentype type, t_searchterm_token *parent,
                                          const char *fieldname, const char *text, t_searchterm_flags flags)
{
    // Type and flags are widened to long, as the constructor takes them.
    return static_cast<t_searchterm_token *>(object_new(gensym("nobox"), gensym("searchterm_token"),
                                                        static_cast<long>(type), parent, fieldname, text,
                                                        static_cast<long>(flags)));
}

bool searchterm_token_hasfield(const t_searchterm_token *x)
{
    return x && x->fieldname && *x->fieldname;
}
