// What an object box tells the completion popup while the user types into it: the
// class names that match the typed text (from the file database, the object name
// table and the typing history, or from the classes of a patcher domain), what the
// text is being typed at, the class information of a name, and the text with a chosen
// name put in. The box class answers the same as the messages "autocompletion_query",
// "tokenmode", "getdescription", "getnametextandicon", "getargumentinfo",
// "getattributeinfo" and "replacenametext".
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

struct _hashtab;

// One argument of a class, as its class information describes it. The texts live in
// the same block as the records: one sysmem_freeptr of the array frees everything.
typedef struct _jnewobj_arginfo {
    symbol *name;
    const char *fullname;
    const char *type;
    const char *digest;
    const char *description;
    long optional;  // 1 optional, 0 required
} t_jnewobj_arginfo;

// One settable attribute of a class; `mark` is the caller's (0 when made).
typedef struct _jnewobj_attrinfo {
    symbol *name;
    const char *type;
    const char *description;
    const char *digest;
    char mark;
    long size;  // number of values, 0 when not known
} t_jnewobj_attrinfo;

// The class namespace the box's text is read in: its patcher's "classnamespace", or
// "box" (also for no box).
RUV_API symbol *jnewobj_classnamespace(object *box);

// The names a completion popup offers for the typed text in mode 0 (names that start
// with it), 1 (contain it), 2 (also descriptions and tags) or 3 (loose). The names and
// kinds ("object" or "patcher") are new arrays of *count symbols, the history a new
// table of name -> history stamp (or null); the caller frees all three.
RUV_API void jnewobj_autocompletion_query(object *box, const char *text, long mode, long *count,
                                          symbol ***names, symbol ***kinds, struct _hashtab **history);
RUV_API void jnewobj_boxclass_autocompletion_query(object *box, const char *text, long mode, long *count,
                                                   symbol ***names, symbol ***kinds,
                                                   struct _hashtab **history);
RUV_API void jnewobj_patcherdomain_autocompletion_query(symbol *name_space, const char *text, long mode,
                                                        long *count, symbol ***names, symbol ***kinds);
// The typed first words that contain the text, each with its history stamp (a larger
// stamp is more recent); null when none.
RUV_API void jnewobj_searchhistory(const char *text, void *unused1, void *unused2, struct _hashtab **history);

// 0 while the caret is in the class name, 1 in the arguments, 2 once an "@" word
// follows; *after points into the text past its leading spaces. A caret beyond the
// text counts as at its end.
RUV_API long jnewobj_tokenmode(object *box, const char *text, long caret, const char **after);

// The text with its first word replaced by the name (leading spaces dropped), in a new
// block the caller frees; the selection is the caret just after the name. Answers the
// name's length.
RUV_API long jnewobj_replacenametext(object *box, symbol *name, const char *text, long caret, char **newtext,
                                     long *selstart, long *selend);

// The class's description (its "description_xml", else its "description"), a new
// text or null. 0.
RUV_API long jnewobj_getdescription(object *box, symbol *name, void *unused, char **text);
// The digest of the class (or of the class an alias stands for), a new text or null,
// and the icon of the kind.
RUV_API void jnewobj_getnametextandicon(object *box, symbol *name, symbol *kind, char **text, void **icon);
RUV_API void jnewobj_getargumentinfo(object *box, symbol *name, long *count, t_jnewobj_arginfo **args);
RUV_API void jnewobj_getattributeinfo(object *box, symbol *name, long *count, t_jnewobj_attrinfo **attrs);

// Adds the messages above to the object box class (before it registers).
void jnewobj_add_info_methods(struct ruvclass *c);

RUV_END_C
