// Typed text entered into an object box: keeping the object when it can take the new
// text as a message, else replacing the whole box (same id, same cords where their
// ports still exist); the substitution table of typed words and the history of
// typed texts.
#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "patcher/boxes/box_id.h"
#include "patcher/boxes/jbox_internal.h"
#include "patcher/document/jpatcher_internal.h"
#include "patcher/document/newobj_internal.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/newobj.h"
#include "ruv/newobj_info.h"
#include "ruv/object.h"
#include "ruv/objectcollection.h"
#include "ruv/post.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"
#include "ruv/userhistory.h"

namespace {

// Turns text typed into an object box into either a message to the object already there or a
// replacement box. jnewobj_settext records the text, then keeps_object decides which way to go.
// For a replacement, the box and its cords are saved as dictionaries, the box is freed, and both
// are made again from those dictionaries. The substitution table and the history are shared state
// under g_text_mutex, which callers of substitutions() and history() take themselves.
constexpr size_t kHistoryLength = 20;
constexpr size_t kFirstWordLimit = 1023;

std::mutex g_text_mutex;

std::unordered_map<symbol *, std::string> &substitutions()
{
    // Allocated on first use and never deleted, so the table stays usable while static objects are
    // destroyed at exit.
    static auto *table = new std::unordered_map<symbol *, std::string>();
    return *table;
}

std::deque<symbol *> &history()
{
    static auto *list = new std::deque<symbol *>();
    return *list;
}

void history_add(const char *text)
{
    if (!text || !*text) return;
    symbol *s = gensym(text);
    std::lock_guard<std::mutex> guard(g_text_mutex);
    auto &h = history();
    // Equal strings share one symbol, so comparing pointers finds a repeat, which moves to the
    // front: with c, b, a stored, entering a gives a, c, b. A 21st distinct text pushes out the
    // oldest.
    for (auto it = h.begin(); it != h.end(); ++it)
        if (*it == s) {
            h.erase(it);
            break;
        }
    h.push_front(s);
    while (h.size() > kHistoryLength) h.pop_back();
}

std::string first_word(const char *text)
{
    std::string w;
    // Leading white space gives an empty word, and a longer word is cut at 1023 characters.
    for (size_t i = 0; text[i] && i < kFirstWordLimit; ++i) {
        const char c = text[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') break;
        w += c;
    }
    return w;
}

bool patcher_word(const std::string &w)
{
    return w == "p" || w == "patcher";
}

dictionary *wrap(symbol *key, dictionary *inner)
{
    dictionary *d = dictionary_new();
    // The wrapper takes over inner, so freeing the wrapper frees both. When null comes back, inner
    // still belongs to the caller.
    if (d) dictionary_appenddictionary(d, key, reinterpret_cast<object *>(inner));
    return d;
}

// The cords of the box, as the dictionaries they save.
std::vector<dictionary *> cords_of(jpatcher *p, object *box)
{
    std::vector<dictionary *> list;
    for (object *l : newest_first(p->lines)) {
        // Both ends are tested at once, so a cord from the box to itself is listed once. The
        // caller owns the dictionaries in the list.
        if (jpatchline_get_box1(l) != box && jpatchline_get_box2(l) != box) continue;
        dictionary *d = dictionary_new();
        if (!d) continue;
        object_method(l, jp_syms().appendtodictionary, d);
        list.push_back(d);
    }
    return list;
}

// Same object: the class takes new text in place, or a subpatcher stays one.
bool keeps_object(jnewobj *x, const std::string &word)
{
    object *inner = x->b.inner_object;
    // A box whose earlier text failed to make an object is replaced even when the same word is
    // typed again.
    if (!inner || object_isnogood(inner)) return false;
    ruvclass *c = object_class(inner);
    if (c && (c->flags & CLASS_FLAG_RETYPEABLE) && word == c->name->name) return true;
    // A box that already holds a patcher keeps it when "p" or "patcher" is typed, so its contents
    // survive a change of the words after it.
    return patcher_word(word) && jnewobj_containspatcher(&x->b);
}

void send_text(object *inner, const char *text)
{
    long ac = 0;
    atom *av = nullptr;
    if (atom_setparse(&ac, &av, text) != RUV_ERR_NONE || ac < 1) {
        if (av) sysmem_freeptr(av);
        return;
    }
    // The first word is the message and the rest are its arguments: "foo 1 2" sends foo with 1 and
    // 2. Text that begins with a number sends nothing.
    if (av[0].type == atomtype_sym && av[0].value.v_sym) typedmess(inner, av[0].value.v_sym, ac - 1, av + 1);
    sysmem_freeptr(av);
}

// The box again with the new text.
dictionary *box_dictionary(jnewobj *x, const char *text)
{
    dictionary *d = dictionary_new();
    if (!d) return nullptr;
    jbox_appendtodictionary(&x->b, d);
    // The saved entry describes the old object, so its text and its patcher come out before the
    // new text goes in; otherwise the old subpatcher could come back under the new text.
    dictionary_deleteentry(d, jp_syms().text);
    dictionary_deleteentry(d, jp_syms().patcher);
    dictionary_appendstring(d, jp_syms().text, text);
    return d;
}

// A box of a box class typed into an object box: that class with the typed
// attributes, at the object box's place, with its id, name and visibility; its size
// is the class's own.
dictionary *ui_dictionary(jnewobj *x, ruvclass *c, const char *text)
{
    dictionary *d = dictionary_new();
    if (!d) return nullptr;
    dictionary_appendsym(d, jp_syms().ruvclass, c->name);
    long ac = 0;
    atom *av = nullptr;
    // The first atom is the class name, so the attributes start at the second. The count is
    // clamped because it is passed as a short: 40001 atoms leave 40000, passed as 32767.
    if (atom_setparse(&ac, &av, text) == RUV_ERR_NONE && ac > 1)
        attr_args_dictionary(d, static_cast<short>(std::min<long>(ac - 1, 32767)), av + 1);
    if (av) sysmem_freeptr(av);
    // What was typed wins: position, id, name and visibility come from the old box only where the
    // text has not set them.
    if (!dictionary_hasentry(d, gensym("patching_position")) &&
        !dictionary_hasentry(d, jp_syms().patching_rect)) {
        atom pos[2];
        atom_setfloat(pos, x->b.patching_rect.x);
        atom_setfloat(pos + 1, x->b.patching_rect.y);
        dictionary_appendatoms(d, gensym("patching_position"), 2, pos);
    }
    if (!dictionary_hasentry(d, jp_syms().id)) dictionary_appendsym(d, jp_syms().id, jbox_idsymbol(&x->b));
    if (!dictionary_hasentry(d, jp_syms().varname) && jbox_varname(&x->b) != jp_syms().empty)
        dictionary_appendsym(d, jp_syms().varname, jbox_varname(&x->b));
    if (!dictionary_hasentry(d, jp_syms().hidden) && x->b.hidden)
        dictionary_appendlong(d, jp_syms().hidden, 1);
    return d;
}

}  // namespace

object *jnewobj_settext(object *box, const char *text)
{
    if (!jnewobj_valid(box)) return nullptr;
    auto *x = reinterpret_cast<jnewobj *>(box);
    if (!text) {
        object_error(box, "jnewobj_enter: textPtr is NULL!");
        return box;
    }
    jpatcher *p = x->b.patcher;
    if (!jpatcher_valid(p)) return box;
    const std::string word = first_word(text);
    history_add(text);
    if (!word.empty()) userhistory_add(gensym("newobj"), gensym(word.c_str()), gensym("object"), gensym(""));
    objectcollection_addtext(jnewobj_classnamespace(box), gensym("newobj"), gensym("recent"), gensym(text));

    // This runs before the substitution lookup, so the word is compared as typed and the table
    // plays no part when the object is kept.
    if (keeps_object(x, word)) {
        jnewobj_replacetext(x, text);
        send_text(x->b.inner_object, text);
        return box;
    }

    // Copied into a string of its own, because the answer points either into the shared table or
    // at the caller's text.
    const std::string newtext = substitute_lookup(gensym(word.c_str()), text);
    ruvclass *ui =
        patcher_word(word) ? nullptr : class_findbyname_casefree(jp_syms().box, gensym(word.c_str()));
    dictionary *d =
        ui && class_is_ui(ui) ? ui_dictionary(x, ui, newtext.c_str()) : box_dictionary(x, newtext.c_str());
    // Nothing has been freed yet, so a failure here leaves the old box in place.
    if (!d) return box;
    std::vector<dictionary *> cords = cords_of(p, box);

    // Neither box nor x may be used after this; all that is needed from them is already in d and
    // cords.
    object_free(box);
    dictionary *boxentry = wrap(jp_syms().box, d);
    atom a, result{};
    atom_setobj(&a, boxentry);
    jpatcher_newobject(p, nullptr, 1, &a, &result);
    object *made = result.type == atomtype_obj ? static_cast<object *>(result.value.v_obj) : nullptr;
    if (boxentry)
        object_free(boxentry);
    else
        object_free(d);

    // The cords come after the box, because they need the new box to connect to.
    for (dictionary *c : cords) {
        dictionary *entry = wrap(jp_syms().patchline, c);
        if (!entry) {
            object_free(c);
            continue;
        }
        atom la, lr{};
        atom_setobj(&la, entry);
        jpatcher_newpatchline(p, nullptr, 1, &la, &lr);
        object_free(entry);
    }
    return made;
}

void substitute_set(symbol *name, long argc, atom *argv)
{
    if (!name || argc < 1 || !argv) return;
    char *text = nullptr;
    long size = 0;
    if (atom_gettext(argc, argv, &size, &text, 0) != RUV_ERR_NONE || !text) return;
    // An empty text is ignored and leaves an earlier entry for the name as it was.
    if (*text) {
        std::lock_guard<std::mutex> guard(g_text_mutex);
        substitutions()[name] = text;
    }
    sysmem_freeptr(text);
}

const char *substitute_lookup(symbol *name, const char *text)
{
    if (!name) return text;
    std::lock_guard<std::mutex> guard(g_text_mutex);
    auto it = substitutions().find(name);
    // Callers copy the answer before the table can change again.
    return it == substitutions().end() ? text : it->second.c_str();
}

long jnewobj_history(long max, symbol **words)
{
    std::lock_guard<std::mutex> guard(g_text_mutex);
    const auto &h = history();
    long n = 0;
    for (symbol *s : h) {
        if (n >= max) break;
        // With null words the texts are only counted, still up to max: five stored and a max of 3
        // answers 3.
        if (words) words[n] = s;
        ++n;
    }
    return n;
}
