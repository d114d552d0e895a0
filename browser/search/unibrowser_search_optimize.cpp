// The optimiser: regroups the choice fields of a read search ("kind", "package") so
// that terms of one field join in one group, writes the normalised search text and
// records the search's elements by field.
#include <cstring>
#include <string>
#include <vector>

#include "browser/search/searchterm_token.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/dictionary.h"
#include "ruv/linklist.h"
#include "ruv/object.h"
#include "ruv/string.h"
#include "ruv/symbol.h"
#include "ruv/unibrowser_search.h"

namespace {

bool same_field(const t_searchterm_token *t, const char *field)
{
    return t->fieldname && std::strcmp(t->fieldname, field) == 0;
}

// The copy lets callers insert and remove tokens in the list while they loop, without indexes
// shifting under them.
std::vector<t_searchterm_token *> tokens_of(linklist *list)
{
    std::vector<t_searchterm_token *> out;
    const long n = linklist_getsize(list);
    out.reserve(static_cast<size_t>(n));
    for (long i = 0; i < n; ++i) out.push_back(static_cast<t_searchterm_token *>(linklist_getindex(list, i)));
    return out;
}

bool has_flag(const t_searchterm_token *t, t_searchterm_flags f)
{
    return (t->flags & f) != 0;
}

void record_element(dictionary *elements, const t_searchterm_token *t, const char *parentfield)
{
    // Only what the search asks for is recorded: a negated term is skipped, and so is a term
    // directly inside a negated group.
    if (!elements || has_flag(t, SEARCHTERM_NOT) || (t->parent && has_flag(t->parent, SEARCHTERM_NOT)))
        return;
    // The field of the enclosing group wins over the term's own, and a term with neither goes
    // under other. So kind:patcher drum records patcher under kind and drum under other.
    const char *key = parentfield ? parentfield : searchterm_token_hasfield(t) ? t->fieldname : "other";
    if (!std::strcmp(key, "tag") || !std::strcmp(key, "tags")) key = "tags";
    symbol *k = gensym(key);
    object *found = nullptr;
    dictionary_getatomarray(elements, k, &found);
    auto *array = reinterpret_cast<atomarray *>(found);
    if (array) {
        // The key moves to the end, so the elements come in the order they were last met.
        dictionary_chuckentry(elements, k);
    } else {
        array = atomarray_new(0, nullptr);
    }
    atom a;
    atom_setsym(&a, gensym(t->termtext));
    atomarray_appendatom(array, &a);
    // The same array goes back in with the new term at its end, so the step that took the key out
    // must leave the array alive.
    dictionary_appendatomarray(elements, k, reinterpret_cast<object *>(array));
}

}  // namespace

long unibrowser_search_optimize_find(void *token, void *criteria)
{
    const auto *t = static_cast<const t_searchterm_token *>(token);
    const auto *c = static_cast<const t_unibrowser_search_optimize_find *>(criteria);
    if (!t || !c || t->tokentype != c->tokentype) return 0;
    // Criteria without a field match any token of the right type.
    return !c->fieldname || same_field(t, c->fieldname);
}

void unibrowser_search_do_optimize(linklist *list, const char *fieldname)
{
    if (!list || !fieldname) return;
    const std::vector<t_searchterm_token *> all = tokens_of(list);
    t_searchterm_token *target = nullptr;
    for (t_searchterm_token *t : all) {
        t_unibrowser_search_optimize_find group{SEARCHTERM_GROUP, fieldname};
        if (unibrowser_search_optimize_find(t, &group)) {
            target = t;
            break;
        }
    }
    // With no group for the field yet, one is made from its terms. The level kind:a x kind:b
    // kind:c first becomes group, a, x, b, c; the backward pass then moves c, b and a into the
    // group and leaves group, x.
    if (!target) {
        std::vector<t_searchterm_token *> terms;
        t_unibrowser_search_optimize_find term{SEARCHTERM_TERM, fieldname};
        for (t_searchterm_token *t : all)
            if (unibrowser_search_optimize_find(t, &term)) terms.push_back(t);
        // One term alone needs no group. The parent test ends the recursion: the terms of a
        // finished kind group still carry the field kind, and without it they would be wrapped in
        // a new group at each level down.
        if (terms.size() < 2 || (terms[0]->parent && searchterm_token_hasfield(terms[0]->parent))) return;
        target =
            searchterm_token_make(SEARCHTERM_GROUP, terms[0]->parent, fieldname, nullptr, SEARCHTERM_AND);
        if (!target) return;
        // The group takes the place of the first term, so the field keeps its position in the
        // search.
        linklist_insertindex(list, target, linklist_objptr2index(list, terms[0]));
    }
    // Backwards, so that merged terms stand in reverse order of their positions.
    const std::vector<t_searchterm_token *> now = tokens_of(list);
    for (auto it = now.rbegin(); it != now.rend(); ++it) {
        t_searchterm_token *t = *it;
        if (t == target || !same_field(t, fieldname)) continue;
        if (t->tokentype == SEARCHTERM_TERM) {
            linklist_chuckobject(list, t);
            t->parent = target;
            linklist_append(target->children, t);
        } else if (t->flags == target->flags) {
            // Only a group with the same flags is merged, because its operator covers all its
            // children. They are moved out and given their new parent before the emptied group is
            // freed.
            for (t_searchterm_token *child : tokens_of(t->children)) {
                linklist_chuckobject(t->children, child);
                child->parent = target;
                linklist_append(target->children, child);
            }
            linklist_chuckobject(list, t);
            object_free(t);
        }
    }
}

void unibrowser_search_optimize(linklist *list, string *text, dictionary *elements, const char *parentfield)
{
    if (!list) return;
    const bool choice =
        parentfield && (!std::strcmp(parentfield, "kind") || !std::strcmp(parentfield, "package"));
    // Both regroupings must come before the loop takes its copy of the list, since they can remove
    // and free tokens.
    unibrowser_search_do_optimize(list, "kind");
    unibrowser_search_do_optimize(list, "package");
    long i = 0;
    for (t_searchterm_token *t : tokens_of(list)) {
        if (t->tokentype == SEARCHTERM_GROUP) {
            if (t->children && linklist_getsize(t->children) > 0) {
                std::string head;
                if (has_flag(t, SEARCHTERM_NOT))
                    head = "NOT ";
                else if (has_flag(t, SEARCHTERM_OR))
                    head = "OR ";
                if (searchterm_token_hasfield(t)) head.append(t->fieldname).append(":");
                head += "(";
                if (text) string_append(text, head.c_str());
                // A group without a field passes null, so its terms are written and recorded under
                // their own fields even when an outer group has one.
                unibrowser_search_optimize(t->children, text, elements,
                                           searchterm_token_hasfield(t) ? t->fieldname : nullptr);
                if (text) {
                    // The last child has left a blank; it is replaced by the closing parenthesis
                    // and a new blank, as in kind:(c OR b OR a) followed by one blank.
                    string_chop(text, 1);
                    string_append(text, ") ");
                }
            }
        } else {
            // A file has one kind and one package, so terms joined by AND would exclude each
            // other. Inside such a group they become alternatives, and negated terms keep their
            // flag.
            if (choice && !has_flag(t, SEARCHTERM_NOT) && t->parent && searchterm_token_hasfield(t->parent))
                t->flags = SEARCHTERM_OR;
            std::string piece;
            if (has_flag(t, SEARCHTERM_NOT))
                piece = "NOT ";
            else if (has_flag(t, SEARCHTERM_OR) && i > 0)
                piece = "OR ";
            // Inside a group with a field the head has already named it, as in kind:(, so it is
            // not repeated for each term.
            if (!parentfield && searchterm_token_hasfield(t)) piece.append(t->fieldname).append(":");
            piece.append(t->termtext).append(" ");
            if (text) string_append(text, piece.c_str());
            record_element(elements, t, parentfield);
        }
        ++i;
    }
}
