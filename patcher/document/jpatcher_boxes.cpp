// The patcher as the factory of its boxes and cords: boxes made from box
// dictionaries by class name in the patcher's class namespace (with "#P" bound),
// cords from cord dictionaries or from two boxes, finding and removing them (a box
// removed by a message while a delivery runs goes once it has returned).
#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "kernel/containers/dictionary_internal.h"
#include "kernel/objects/object_internal.h"
#include "patcher/boxes/jbox_internal.h"
#include "patcher/document/jpatcher_internal.h"
#include "patcher/document/newobj_internal.h"
#include "patcher/document/patcher_args.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/defer.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace {

dictionary *as_dictionary(const atom *a)
{
    if (!a || a->type != atomtype_obj || !a->value.v_obj || object_isnogood(a->value.v_obj)) return nullptr;
    if (object_classname(a->value.v_obj) != jp_syms().dictionary) return nullptr;
    return static_cast<dictionary *>(a->value.v_obj);
}

// The box dictionary with its "#n" replacements put back where they belong.
void apply_replaced_args(dictionary *d)
{
    static symbol *replaced = gensym("replaced_args");
    object *r = nullptr;
    if (dictionary_getdictionary(d, replaced, &r) != RUV_ERR_NONE || !r) return;
    auto *rd = reinterpret_cast<dictionary *>(r);
    long count = 0;
    symbol **keys = nullptr;
    if (dictionary_getkeys_ordered(rd, &count, &keys) == RUV_ERR_NONE && keys) {
        for (long i = 0; i < count; ++i) {
            // A copy of the value (a string or a dictionary is cloned): the replacements
            // go with their own entry just after.
            symbol *one[2] = {keys[i], nullptr};
            dictionary_deleteentry(d, keys[i]);
            dictionary_copyentries(rd, d, one);
        }
        dictionary_freekeys(rd, count, keys);
    }
    dictionary_deleteentry(d, replaced);
}

// The entry of an object box whose text names a box class, made an entry of that
// class as when the name is typed into an object box: the rest of the text gives its
// attributes. The words before the first attribute go to the class's "boxtextargs"
// (the entry, the word count, the words), which puts what they mean into the entry;
// a class without it ignores them. Attributes given after them win.
void retype_entry(dictionary *boxd, ruvclass *c)
{
    const char *text = nullptr;
    long ac = 0;
    atom *av = nullptr;
    if (dictionary_getstring(boxd, jp_syms().text, &text) == RUV_ERR_NONE && text &&
        atom_setparse(&ac, &av, text) == RUV_ERR_NONE && ac > 1) {
        long words = 1;
        while (words < ac && !(av[words].type == atomtype_sym && av[words].value.v_sym &&
                               av[words].value.v_sym->name[0] == '@'))
            ++words;
        using TextArgs = void (*)(dictionary *, long, atom *);
        if (words > 1)
            if (method m = class_method(c, gensym("boxtextargs")))
                reinterpret_cast<TextArgs>(m)(boxd, words - 1, av + 1);
        attr_args_dictionary(boxd, static_cast<short>(std::min<long>(ac - 1, 32767)), av + 1);
    }
    if (av) sysmem_freeptr(av);
    dictionary_deleteentry(boxd, jp_syms().text);
    dictionary_deleteentry(boxd, jp_syms().ruvclass);
    dictionary_appendsym(boxd, jp_syms().ruvclass, c->name);
}

// The box; mayorder comes back false when the entry is known to hold neither of the
// keys that place a box in the stacking order.
object *make_box(jpatcher *x, ruvclass *c, dictionary *boxd, bool &mayorder)
{
    mayorder = true;
    const JpSyms &s = jp_syms();
    if (!c) return nullptr;
    if (c == s_jnewobj_class) {
        // An object box's entry is read for "#P" by the box base alone: it hears of the
        // patcher directly.
        JboxMaking &making = jbox_making();
        const JboxMaking outer = making;
        making = {boxd, x};
        atom a;
        atom_setobj(&a, boxd);
        const bool offered = jnewobj_offer_named_boxclass(true);
        auto *made = static_cast<object *>(object_new_typed_of(c, c->name, 1, &a, 0));
        jnewobj_offer_named_boxclass(offered);
        const JboxMaking told = making;
        making = outer;
        // A box class named by the text (an object box cannot hold a box) makes a box
        // of that class instead.
        if (ruvclass *named = jnewobj_take_named_boxclass()) {
            if (made) object_free(made);
            retype_entry(boxd, named);
            return make_box(x, named, boxd, mayorder);
        }
        // As if the entry had been given "#P": one of its own goes (so does any, when
        // the class never reached the box base, which then told nothing).
        if (told.hadkey || told.entry == boxd) dictionary_chuckentry(boxd, s.pound_P);
        if (made && told.replaced) apply_replaced_args(boxd);
        mayorder = told.ordered;
        return made;
    }
    if (c->flags & CLASS_FLAG_NEWDICTIONARY) {
        // The box's entry, read at its exact size, takes "#P": room for it alone (the
        // class's defaults are read where they are).
        dictionary_reserve(boxd, static_cast<long>(boxd->index.count) + 1);
        dictionary_appendobject(boxd, s.pound_P, reinterpret_cast<object *>(x));
        atom a;
        atom_setobj(&a, boxd);
        auto *made = static_cast<object *>(object_new_typed_of(c, c->name, 1, &a, 0));
        dictionary_chuckentry(boxd, s.pound_P);
        if (made) apply_replaced_args(boxd);
        return made;
    }
    atom args[2];
    atom_setobj(args, x);
    atom_setobj(args + 1, boxd);
    return static_cast<object *>(object_new_typed_of(c, c->name, 2, args, 0));
}

// While an abstraction's arguments are bound, its boxes' entries read them: the words
// "#0" to "#9" in any entry but an object box's text (which the object box reads
// itself) are replaced while the box is made. The document's entry keeps the words it
// gave, and so does the box, to save them: its text as "frozen_text", each attribute
// frozen at the words it was given.
class ArgsInEntry {
public:
    // c: the entry's class, as found by its name; plain: the entry's values hold no
    // word for the arguments.
    ArgsInEntry(dictionary *boxd, const ruvclass *c, bool plain) : d_(boxd)
    {
        if (!patcher_args_bound() || !boxd) return;
        const JpSyms &s = jp_syms();
        long count = 0;
        symbol **keys = nullptr;
        if (!plain && (dictionary_getkeys_ordered(boxd, &count, &keys) != RUV_ERR_NONE || !keys)) return;
        for (long i = 0; i < count; ++i) {
            symbol *key = keys[i];
            if (key == s.text || key == s.ruvclass || key == s.pound_P) continue;
            if (dictionary_entryisdictionary(boxd, key)) continue;
            if (dictionary_entryisstring(boxd, key)) {
                replace_string(key);
                continue;
            }
            long ac = 0;
            atom *av = nullptr;
            if (dictionary_getatoms(boxd, key, &ac, &av) != RUV_ERR_NONE || ac <= 0 || !av) continue;
            if (!holds_arg_word(ac, av)) continue;
            std::vector<atom> given(av, av + ac);
            std::vector<atom> replaced = given;
            patcher_args_replace(ac, replaced.data());
            if (same_atoms(given, replaced)) continue;
            if (!originals()) break;
            dictionary_appendatoms(replaced_, key, ac, given.data());
            dictionary_appendatoms(boxd, key, ac, replaced.data());
            attrs_.push_back({key, std::move(given)});
        }
        if (keys) dictionary_freekeys(boxd, count, keys);
        const char *text = nullptr;
        const bool objectbox = c == s_jnewobj_class;
        if (!objectbox && dictionary_getstring(boxd, s.text, &text) == RUV_ERR_NONE && text &&
            std::strchr(text, '#'))
            replace_text(text);
    }
    ~ArgsInEntry()
    {
        if (!text_.empty()) dictionary_appendstring(d_, jp_syms().text, text_.c_str());
        if (replaced_) apply_replaced_args(d_);
    }
    ArgsInEntry(const ArgsInEntry &) = delete;
    ArgsInEntry &operator=(const ArgsInEntry &) = delete;

    // The box made from the entry keeps the words it was given.
    void keep(object *box) const
    {
        if (!box || !jbox_valid(box)) return;
        if (!text_.empty()) jbox_setfrozentext(box, text_.c_str());
        static symbol *const atom_type = gensym("atom"), *const char_type = gensym("char");
        for (const auto &[key, given] : attrs_) {
            if (!object_attr_get(box, key)) continue;
            object_attr_addattr_atoms(box, key->name, "freezevalue", atom_type, 0,
                                      static_cast<long>(given.size()), const_cast<atom *>(given.data()));
            object_attr_addattr_format(box, key->name, "frozen", char_type, 0, "l", 1L);
            object_attr_addattr_format(box, key->name, "autofrozen", char_type, 0, "l", 1L);
        }
    }

private:
    // Where the entry keeps the words given while the box is made.
    dictionary *originals()
    {
        if (!replaced_ && (replaced_ = dictionary_new()))
            dictionary_appenddictionary(d_, gensym("replaced_args"), reinterpret_cast<object *>(replaced_));
        return replaced_;
    }
    // A string entry: its words read the arguments; one word left stands as that atom.
    void replace_string(symbol *key)
    {
        const char *text = nullptr;
        if (dictionary_getstring(d_, key, &text) != RUV_ERR_NONE || !text || !std::strchr(text, '#')) return;
        const std::string given = text;
        long ac = 0;
        atom *av = nullptr;
        if (atom_setparse(&ac, &av, given.c_str()) != RUV_ERR_NONE || !av) return;
        std::vector<atom> words(av, av + ac);
        patcher_args_replace(ac, av);
        char *out = nullptr;
        long size = 0;
        if (!same_atoms(words, std::vector<atom>(av, av + ac)) && originals()) {
            dictionary_appendstring(replaced_, key, given.c_str());
            if (ac == 1)
                dictionary_appendatoms(d_, key, 1, av);
            else if (atom_gettext(ac, av, &size, &out, 0) == RUV_ERR_NONE && out)
                dictionary_appendstring(d_, key, out);
            atom word;
            atom_setsym(&word, gensym(given.c_str()));
            attrs_.push_back({key, std::vector<atom>{word}});
        }
        if (out) sysmem_freeptr(out);
        sysmem_freeptr(av);
    }
    // Whether some atom is a word "#0" to "#9", the only ones the arguments replace.
    static bool holds_arg_word(long ac, const atom *av)
    {
        for (long i = 0; i < ac; ++i)
            if (av[i].type == atomtype_sym && av[i].value.v_sym && av[i].value.v_sym->name[0] == '#')
                return true;
        return false;
    }
    static bool same_atoms(const std::vector<atom> &a, const std::vector<atom> &b)
    {
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i].type != b[i].type || std::memcmp(&a[i].value, &b[i].value, sizeof a[i].value) != 0)
                return false;
        return true;
    }
    void replace_text(const char *text)
    {
        long ac = 0;
        atom *av = nullptr;
        if (atom_setparse(&ac, &av, text) != RUV_ERR_NONE || !av) return;
        std::vector<atom> given(av, av + ac);
        patcher_args_replace(ac, av);
        char *out = nullptr;
        long size = 0;
        if (!same_atoms(given, std::vector<atom>(av, av + ac)) &&
            atom_gettext(ac, av, &size, &out, 0) == RUV_ERR_NONE && out) {
            text_ = text;
            dictionary_appendstring(d_, jp_syms().text, out);
        }
        if (out) sysmem_freeptr(out);
        sysmem_freeptr(av);
    }

    dictionary *d_;
    dictionary *replaced_ = nullptr;  // owned by the entry
    std::vector<std::pair<symbol *, std::vector<atom>>> attrs_;
    std::string text_;
};

// While a document is read every id it gives is its own: a second box with an id
// already used is renamed and said so, and cords naming the id keep reaching the
// first box (a paste into a patcher that holds the id renames without a word and
// sends the pasted cords to the pasted box).
void note_duplicate_id(jpatcher *x, dictionary *boxd, object *box, bool valid)
{
    // The box made last in this patcher left what it read of its entry's id; a box made
    // otherwise (or a box that made others in this patcher) reads it here, as the box did,
    // so that a document's ids make no symbols.
    const bool noted = x->givenid_box == box && x->givenid_entry == boxd;
    const BoxIdKey noted_key = x->givenid_key;
    x->givenid_box = nullptr;
    x->givenid_entry = nullptr;
    if (!valid || !(x->construction & 1)) return;
    const BoxIdKey given = noted && reinterpret_cast<jbox *>(box)->patcher == x
                               ? noted_key
                               : boxid_key_of_entry(boxd, jp_syms().id);
    if (!given || given == reinterpret_cast<BoxIdKey>(jp_syms().empty)) return;
    const BoxIdKey id = jbox_idkey(reinterpret_cast<jbox *>(box));
    if (given == id) return;
    char giventext[32], idtext[32];
    object_error(reinterpret_cast<object *>(x), "duplicate box id %s: renamed %s",
                 boxid_text(given, giventext, sizeof giventext),
                 jbox_idtext(reinterpret_cast<jbox *>(box), idtext, sizeof idtext));
    if (x->namechanges) x->namechanges->erase(boxid_symbol(given));
}

// A box re-made by undo comes back at its stacking place: just behind the box it was
// behind ("orderbefore"), or at the front ("orderfront").
// Both keys are looked up at once: most entries hold neither.
void place_in_order(jpatcher *x, dictionary *boxd, object *box)
{
    static const PeekKeys keys{"orderbefore", "orderfront"};
    symbol *const orderbefore = keys.key(0), *const orderfront = keys.key(1);
    if (!box) return;
    DictionaryPeek found[2];
    dictionary_peek_entries(boxd, keys, found);
    if (found[0].kind == PeekKind::Missing && found[1].kind == PeekKind::Missing) return;
    symbol *id = nullptr;
    if (dictionary_getsym(boxd, orderbefore, &id) == RUV_ERR_NONE && id && id != jp_syms().empty) {
        object *target = jpatcher_getboxfromid(x, jpatcher_getnamechange(x, id));
        if (target && target != box) {
            jbox_orderbefore(reinterpret_cast<jbox *>(box), target);
            return;
        }
    }
    atom_long front = 0;
    if (dictionary_getlong(boxd, orderfront, &front) == RUV_ERR_NONE && front)
        jbox_bringtofront(reinterpret_cast<jbox *>(box));
}

}  // namespace

long jpatcher_newobject(jpatcher *x, symbol *, long argc, atom *argv, atom *result)
{
    if (result) atom_setobj(result, nullptr);
    if (!jpatcher_valid(x) || argc < 1 || !argv) return 1;
    const JpSyms &s = jp_syms();
    object *savedP = jp_bound(s.pound_P);
    jp_bind(s.pound_P, x);
    const short savedpath = path_getdefault();
    if (x->path) path_setdefault(static_cast<short>(x->path), 0);

    object *box = nullptr;
    bool valid = false, mayorder = true;
    if (dictionary *d = as_dictionary(argv)) {
        object *inner = nullptr;
        dictionary *boxd = d;
        dictionary *unread = nullptr;
        if (dictionary_getdictionary(d, s.box, &inner) == RUV_ERR_NONE && inner)
            boxd = reinterpret_cast<dictionary *>(inner);
        symbol *classname = nullptr;
        if (dictionary_getsym(boxd, s.ruvclass, &classname) == RUV_ERR_NONE && classname &&
            classname != s.empty) {
            // The class found here is the one made below: it is not looked up by name again.
            ruvclass *c = class_findbyname_casefree(x->classnamespace, classname);
            // Read before an abstraction's arguments replace its words.
            unread = jbox_unread_keys(c, boxd);
            {
                const ArgsInEntry args(boxd, c, patcher_entry_plain(d));
                box = make_box(x, c, boxd, mayorder);
                args.keep(box);
            }
            if (box && !jbox_valid(box)) {
                // An object of a class that makes no box cannot stand in the patcher:
                // it goes, and the entry is kept as for a class that cannot be made.
                object_free(box);
                box = nullptr;
            }
            valid = box != nullptr;
            // A class that cannot be made leaves a placeholder keeping the whole entry.
            if (!box) {
                mayorder = true;
                box = jpatcher_makejuibogus(x, classname, boxd);
                valid = box && jbox_valid(box);
            }
        } else {
            symbol *id = nullptr;
            dictionary_getsym(boxd, s.id, &id);
            object_error(reinterpret_cast<object *>(x), "box %s has no class: not made",
                         id && id != s.empty ? id->name : "without id");
        }
        note_duplicate_id(x, boxd, box, valid);
        if (valid && mayorder) place_in_order(x, boxd, box);
        jbox_keep_unread_keys(valid ? reinterpret_cast<jbox *>(box) : nullptr, unread);
    } else if (argv[0].type == atomtype_sym && argv[0].value.v_sym) {
        symbol *sel = argv[0].value.v_sym;
        if (zgetfn(x, sel)) box = static_cast<object *>(typedmess(x, sel, argc, argv));
        valid = jbox_valid(box);
        if (!valid) box = nullptr;
    }

    if (valid) {
        auto *b = reinterpret_cast<jbox *>(box);
        // Through the box's own rectangle setters: the views that showed the box as it
        // was made move it too (a document's boxes mostly stay where they are).
        if (x->offset[0] != 0 || x->offset[1] != 0) jpatcher_offsetobject(x, box);
        if (result) atom_setobj(result, box);
        x->lastobject = box;
        if (x->newobjlog) x->newobjlog->push_back(box);
        if (x->hidenext) b->hidden = 1;
    }
    path_setdefault(savedpath, 0);
    jp_bind(s.pound_P, savedP);
    return box ? 0 : 1;
}

long jpatcher_newpatchline(jpatcher *x, symbol *, long argc, atom *argv, atom *result)
{
    if (result) atom_setobj(result, nullptr);
    if (!jpatcher_valid(x) || argc < 1 || !argv) return 0;
    dictionary *d = as_dictionary(argv);
    if (!d) return 0;
    object *inner = nullptr;
    if (dictionary_getdictionary(d, jp_syms().patchline, &inner) != RUV_ERR_NONE || !inner) return 0;
    object *line = jpatcher_newpatchline_of(x, reinterpret_cast<dictionary *>(inner));
    if (result) atom_setobj(result, line);
    return 0;
}

object *jpatcher_newpatchline_of(jpatcher *x, dictionary *patchline)
{
    atom args[2];
    atom_setobj(args, x);
    atom_setobj(args + 1, patchline);
    return jpatchline_make(x, 2, args);
}

object *jpatcher_findpatchline(jpatcher *x, object *b1, long outlet, object *b2, long inlet)
{
    if (!jpatcher_valid(x) || !x->lines || !x->cordsfrom) return nullptr;
    // Woken by its first look-up: every cord listed enters, oldest first.
    if (x->cordsfrom->dormant()) {
        x->cordsfrom->wake();
        for (object *line : *x->lines) x->cordsfrom->add(jpatchline_get_box1(line), line);
    }
    // The newest match among the cords listed under a box: its own, then those begun
    // at their inlet end, which may have been given b1 since.
    const auto newest_under = [&](object *from) -> object * {
        return x->cordsfrom->newest(from, [&](object *l) {
            return jpatchline_valid(l) && jpatchline_get_box1(l) == b1 &&
                   jpatchline_get_outletnum(l) == outlet && jpatchline_get_box2(l) == b2 &&
                   jpatchline_get_inletnum(l) == inlet;
        });
    };
    if (object *l = newest_under(b1)) return l;
    return b1 ? newest_under(nullptr) : nullptr;
}

object *jpatcher_doconnectobj(jpatcher *x, object *b1, long outlet, object *b2, long inlet)
{
    if (!jpatcher_valid(x) || !jbox_valid(b1) || !jbox_valid(b2)) return nullptr;
    if (jpatcher_findpatchline(x, b1, outlet, b2, inlet)) return nullptr;
    atom args[5];
    atom_setobj(args, x);
    atom_setobj(args + 1, b1);
    atom_setlong(args + 2, outlet);
    atom_setobj(args + 3, b2);
    atom_setlong(args + 4, inlet);
    object *line = jpatchline_make(x, 5, args);
    if (line) x->lastline = line;
    return line;
}

void jpatcher_deleteobj(jpatcher *x, object *box)
{
    if (!jpatcher_valid(x) || !jbox_valid(box)) return;
    if (reinterpret_cast<jbox *>(box)->patcher != x) return;
    object_free(box);
}

namespace {

void delete_deferred(object *box, symbol *, long, atom *)
{
    if (jbox_valid(box)) jpatcher_deleteobj(reinterpret_cast<jbox *>(box)->patcher, box);
}

}  // namespace

void jpatcher_deleteobj_afterdelivery(jpatcher *x, object *box)
{
    if (!jpatcher_valid(x) || !jbox_valid(box) || reinterpret_cast<jbox *>(box)->patcher != x) return;
    // A box freed meanwhile takes its pending call with it.
    if (outlet_thread_depth() > 0)
        defer_low(box, reinterpret_cast<method>(delete_deferred), nullptr, 0, nullptr);
    else
        jpatcher_deleteobj(x, box);
}

void jpatcher_register_box_methods(ruvclass *c)
{
    class_addmethod(c, reinterpret_cast<method>(jpatcher_newobject), "newobject", atomtype_gimmeback, 0);
    class_addmethod(c, reinterpret_cast<method>(jpatcher_newpatchline), "newpatchline", atomtype_gimmeback,
                    0);
    class_addmethod(c, reinterpret_cast<method>(jpatcher_doconnectobj), "doconnectobj", atomtype_cant, 0);
    class_addmethod(c, reinterpret_cast<method>(jpatcher_deleteobj), "deleteobj", atomtype_cant, 0);
}
