// The patcher's "script" message: patches make, name, connect, disconnect, move,
// size, hide, delete, message and replace boxes of a patcher by their scripting
// names. Scripting works on the patcher itself, not through its editing controller,
// so nothing it does is an undo step. Box dictionaries are built with dictionary
// calls: a name or a text is one value, never text read again as attributes.
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "patcher/boxes/jbox_internal.h"
#include "patcher/document/jpatcher_internal.h"
#include "patcher/document/newobj_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/binbuf.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jpatchercontroller_edits.h"
#include "ruv/legacy.h"
#include "ruv/newobj.h"
#include "ruv/post.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace {

// Equal texts give the same symbol, which is why the code below compares symbols by pointer.
symbol *S(const char *t)
{
    return gensym(t);
}

// The longest text of a box a script makes by "newdefault".
constexpr size_t kNewdefaultText = 4096;
// The most atoms "sendpatchline" passes on.
constexpr long kSendpatchlineAtoms = 256;

// The arguments of one script message, counted from after the subcommand word: "connect a 0 b 1"
// gives argc 4, sym(0) a, num(1) 0, sym(2) b and num(3) 1. The accessors check neither index nor
// type, so a handler validates its arguments before it reads them. The atoms are borrowed from the
// caller of jpatcher_script.
struct Script {
    jpatcher *x;
    bool hidden;
    long argc;
    atom *argv;
    symbol *sym(long i) const { return atom_getsym(argv + i); }
    long num(long i) const { return static_cast<long>(atom_getlong(argv + i)); }
    object *named(long i) const { return jpatcher_getnamedbox(x, sym(i)); }
};

// Copies the text into a string and frees the buffer atom_gettext allocated. No atoms and a failed
// conversion both give an empty string, so callers can use the result without a check.
std::string atoms_text(long argc, atom *argv)
{
    if (argc < 1 || !argv) return {};
    long size = 0;
    char *text = nullptr;
    if (atom_gettext(argc, argv, &size, &text, 0) != RUV_ERR_NONE || !text) return {};
    std::string out = text;
    sysmem_freeptr(text);
    return out;
}

// Sends a patcher message and answers what it gave: the object of a method that
// hands back a result atom, else the method's own answer.
void *send_for_result(jpatcher *x, symbol *selector, long argc, atom *argv)
{
    // The signature is looked up first because a method that hands back a result needs an atom to
    // put it in; every other case goes through typedmess.
    messlist *m = typedmess_lookup(x, selector, 0);
    if (m && static_cast<unsigned char>(m->types[0]) == atomtype_gimmeback) {
        // Starts out zeroed, so a method that leaves it alone falls through to its plain return
        // value.
        atom rv{};
        const long r = object_method_typed(x, selector, argc, argv, &rv);
        if (rv.type == atomtype_obj && rv.value.v_obj) return rv.value.v_obj;
        return reinterpret_cast<void *>(static_cast<intptr_t>(r));
    }
    return typedmess(x, selector, argc, argv);
}

// Takes over the box dictionary: it is freed here when no entry can be made, and otherwise handed
// to the entry, so the caller must not touch it afterwards. The entry has the form {box: {...}},
// the same one script_replace builds.
object *make_from(jpatcher *x, dictionary *box)
{
    dictionary *entry = dictionary_new();
    if (!entry) {
        object_free(box);
        return nullptr;
    }
    dictionary_appenddictionary(entry, jp_syms().box, reinterpret_cast<object *>(box));
    atom a, rv{};
    atom_setobj(&a, entry);
    jpatcher_newobject(x, nullptr, 1, &a, &rv);
    object_free(entry);
    return static_cast<object *>(atom_getobj(&rv));
}

// Sends the patcher the message that starts at the second argument and gives the box it makes the
// name in the first. The made box is taken from the method's answer or, failing that, from the
// record of the newest box.
void script_new(const Script &s)
{
    if (!jpatcher_script_validate_args(s.argc, s.argv, 2, atomtype_sym, atomtype_sym)) return;
    jpatcher *x = s.x;
    symbol *name = s.sym(0);
    object *savedP = jp_bound(jp_syms().pound_P);
    // The binding and the hide setting are saved because both are changed only for the length of
    // the send; a script message that arrives while another is creating boxes must leave the outer
    // values as they were.
    const long savedhide = x->hidenext;
    jp_bind(jp_syms().pound_P, x);
    if (s.hidden) x->hidenext = 1;
    symbol *newestbox = jp_syms().g_ruv_newest_box;
    // Both records of the newest box are cleared before the send, else a message that makes
    // nothing would rename a box made earlier.
    g_ruv_newest = nullptr;
    newestbox->thing = nullptr;
    void *result = send_for_result(x, s.sym(1), s.argc - 2, s.argv + 2);
    void *newest = g_ruv_newest ? g_ruv_newest : newestbox->thing;
    x->hidenext = savedhide;
    jp_bind(jp_syms().pound_P, savedP);
    object *made = result && !object_isnogood(result) ? static_cast<object *>(result) : nullptr;
    if (!made) made = newest && !object_isnogood(newest) ? static_cast<object *>(newest) : nullptr;
    // A message that answered nothing and recorded no box ends quietly; the error below is for an
    // answer or a record that turned out to be no usable object.
    if (!made && !result && !newest) return;
    if (made)
        jpatcher_forceboxname(x, made, name);
    else
        object_error(reinterpret_cast<object *>(x), "instantiating object via scripting: name=%s",
                     name->name);
}

// The box dictionary of an object box whose text is the atoms; after "newobj" the
// atoms are attributes in "@name values" groups.
dictionary *newobject_dictionary(long argc, atom *argv)
{
    // The caller owns the dictionary, null when none could be made. With the atoms "newobj @text
    // cycle~ 440 @varname osc" the first group spans two values and the text becomes "cycle~ 440";
    // the second holds the single value osc. Without the leading "newobj" all the atoms together
    // are the box text.
    dictionary *d = dictionary_new();
    if (!d) return nullptr;
    dictionary_appendsym(d, jp_syms().ruvclass, S("newobj"));
    if (argc > 0 && argv[0].type == atomtype_sym && argv[0].value.v_sym == S("newobj")) {
        for (long i = 1; i < argc;) {
            symbol *key = atom_getsym(argv + i);
            // Atoms that belong to no group, and an "@" with nothing after it, are stepped over
            // one at a time.
            if (argv[i].type != atomtype_sym || key->name[0] != '@' || !key->name[1]) {
                ++i;
                continue;
            }
            long end = i + 1;
            // A group runs up to the next symbol that begins with "@", so a value cannot itself
            // begin with that character.
            while (end < argc && !(argv[end].type == atomtype_sym && argv[end].value.v_sym->name[0] == '@'))
                ++end;
            symbol *name = S(key->name + 1);
            // Deleting first makes the last group of a name win, and lets a group replace the
            // class set above. A name without values only removes the entry, except for the text,
            // which then becomes an empty string.
            dictionary_deleteentry(d, name);
            const long n = end - i - 1;
            // The box text is one string: a single symbol as it is, more atoms as text.
            if (name == jp_syms().text)
                dictionary_appendstring(d, name,
                                        n == 1 && argv[i + 1].type == atomtype_sym
                                            ? argv[i + 1].value.v_sym->name
                                            : atoms_text(n, argv + i + 1).c_str());
            else if (n > 0)
                dictionary_appendatoms(d, name, n, argv + i + 1);
            i = end;
        }
        return d;
    }
    dictionary_appendstring(d, jp_syms().text, atoms_text(argc, argv).c_str());
    return d;
}

void script_newobject(const Script &s)
{
    if (s.argc < 1 || s.argv[0].type != atomtype_sym) return;
    if (dictionary *d = newobject_dictionary(s.argc, s.argv)) make_from(s.x, d);
}

// Takes two forms: "newdefault osc 100 50 cycle~ 440" places the box, "newdefault osc cycle~ 440"
// leaves the position out.
void script_newdefault(const Script &s)
{
    // The two coordinates must be of one type, both integers or both floats. A mixed pair fits
    // neither check, and fails the short form too because its second argument is not a symbol, so
    // nothing is made.
    const bool placed = jpatcher_script_validate_args(s.argc, s.argv, 4, atomtype_sym, atomtype_long,
                                                      atomtype_long, atomtype_sym) ||
                        jpatcher_script_validate_args(s.argc, s.argv, 4, atomtype_sym, atomtype_float,
                                                      atomtype_float, atomtype_sym);
    if (!placed && !jpatcher_script_validate_args(s.argc, s.argv, 2, atomtype_sym, atomtype_sym)) return;
    dictionary *d = dictionary_new();
    if (!d) return;
    dictionary_appendsym(d, jp_syms().ruvclass, S("newobj"));
    dictionary_appendsym(d, jp_syms().varname, s.sym(0));
    dictionary_appendlong(d, jp_syms().hidden, s.hidden ? 1 : 0);
    // Index of the first text atom: after the name and two coordinates, or directly after the
    // name.
    const long from = placed ? 3 : 1;
    if (placed) {
        atom pos[2];
        atom_setfloat(pos, atom_getfloat(s.argv + 1));
        atom_setfloat(pos + 1, atom_getfloat(s.argv + 2));
        dictionary_appendatoms(d, S("patching_position"), 2, pos);
    }
    std::string text = atoms_text(s.argc - from, s.argv + from);
    // The limit counts a closing zero byte, so at most 4095 bytes of text are kept.
    if (text.size() >= kNewdefaultText) text.resize(kNewdefaultText - 1);
    dictionary_appendstring(d, jp_syms().text, text.c_str());
    make_from(s.x, d);
}

// Strict equality: an integer 1 and a float 1.0 differ because their types do, and floats must
// match exactly.
bool same_atoms(long n, const atom *a, long m, const atom *b)
{
    if (n != m) return false;
    for (long i = 0; i < n; ++i) {
        if (a[i].type != b[i].type) return false;
        if (a[i].type == atomtype_sym && a[i].value.v_sym != b[i].value.v_sym) return false;
        if (a[i].type == atomtype_long && a[i].value.v_long != b[i].value.v_long) return false;
        if (a[i].type == atomtype_float && a[i].value.v_float != b[i].value.v_float) return false;
    }
    return true;
}

// The box's text atoms equal the atoms given (same count, types and values).
bool text_is(object *box, long argc, atom *argv)
{
    // An object box keeps its text as a string, which is parsed into atoms for the comparison and
    // freed again; other boxes are compared through their atom buffer.
    if (jnewobj_valid(box)) {
        const char *text = jnewobj_text(reinterpret_cast<jnewobj *>(box));
        long n = 0;
        atom *av = nullptr;
        if (!text || atom_setparse(&n, &av, text) != RUV_ERR_NONE) return false;
        const bool same = same_atoms(n, av, argc, argv);
        if (av) sysmem_freeptr(av);
        return same;
    }
    atombuf *buf = jbox_atombuf(reinterpret_cast<jbox *>(box));
    return buf && jpatcher_atombuf_match(buf, argc, argv);
}

bool of_class(object *box, symbol *cls)
{
    object *o = jbox_get_object(box);
    return o && !object_isnogood(o) && object_classname(o) == cls;
}

// Names an existing box by class and full text: "class osc cycle~ 440" looks for a cycle~ object
// whose text atoms are cycle~ and 440. The class symbol is used twice, as the object's class and
// as the first atom of the text, so both have to agree.
void script_class(const Script &s)
{
    if (!jpatcher_script_validate_args(s.argc, s.argv, 2, atomtype_sym, atomtype_sym)) return;
    // The first match ends the search, so of several equal boxes the one that newest_first yields
    // earliest gets the name.
    for (object *b : newest_first(s.x->boxes))
        if (of_class(b, s.sym(1)) && text_is(b, s.argc - 1, s.argv + 1)) {
            jpatcher_forceboxname(s.x, b, s.sym(0));
            return;
        }
}

void script_nth(const Script &s)
{
    if (!jpatcher_script_validate_args(s.argc, s.argv, 3, atomtype_sym, atomtype_sym, atomtype_long)) return;
    long n = s.num(2);
    // The count starts at 1 and drops only for boxes of the class, since the class test comes
    // first. With n = 2 the first match brings it to 1 and the second to 0, which is the one
    // named. Zero or a negative n never reaches 0 and names nothing.
    for (object *b : newest_first(s.x->boxes))
        if (of_class(b, s.sym(1)) && --n == 0) {
            jpatcher_forceboxname(s.x, b, s.sym(0));
            return;
        }
}

void notify_outlet(object *box, long outlet)
{
    // The outlet's order of connections follows the new cord's place.
    if (auto *o = jbox_getoutlet(reinterpret_cast<jbox *>(box), outlet))
        jbox_sort_outlet(reinterpret_cast<jbox *>(box), o);
}

// The colored form needs a fifth argument, the color, and does not apply "hidden" to the cord. An
// unknown box name ends either form without a message.
void script_connect(const Script &s, bool colored)
{
    const bool ok = colored ? jpatcher_script_validate_args(s.argc, s.argv, 5, atomtype_sym, atomtype_long,
                                                            atomtype_sym, atomtype_long, atomtype_long)
                            : jpatcher_script_validate_args(s.argc, s.argv, 4, atomtype_sym, atomtype_long,
                                                            atomtype_sym, atomtype_long);
    if (!ok) return;
    object *b1 = s.named(0), *b2 = s.named(2);
    if (!b1 || !b2) return;
    const long out = s.num(1), in = s.num(3);
    jpatcher *x = s.x;
    // Negative indexes are turned away before the boxes are asked. The call takes the receiving
    // box first, although the outlet number still precedes the inlet number.
    if (out < 0 || in < 0 ||
        !jbox_outletcanconnecttoinlet(reinterpret_cast<jbox *>(b2), reinterpret_cast<jbox *>(b1), out, in)) {
        // A refusal is posted only if the cord is not already there, so a patch may repeat the
        // same connect without filling the console.
        if (!jpatcher_findpatchline(x, b1, out, b2, in))
            post("script connect: can't make connection (%s %ld -> %s %ld)", s.sym(0)->name, out,
                 s.sym(2)->name, in);
        return;
    }
    const long color = colored ? s.num(4) : 0;
    if (jpatcher_connectobj(x, b1, out, b2, in, 0, color, !colored && s.hidden ? 1 : 0) != 0) return;
    if (!colored && !jbox_getoutlet(reinterpret_cast<jbox *>(b1), out)) {
        object_error(reinterpret_cast<object *>(x), "script connect: NULL outlet returned");
        return;
    }
    notify_outlet(b1, out);
}

void script_disconnect(const Script &s)
{
    if (!jpatcher_script_validate_args(s.argc, s.argv, 4, atomtype_sym, atomtype_long, atomtype_sym,
                                       atomtype_long))
        return;
    object *b1 = s.named(0), *b2 = s.named(2);
    if (!b1 || !b2) return;
    object *line = jpatcher_findpatchline(s.x, b1, s.num(1), b2, s.num(3));
    if (!line) {
        object_error(reinterpret_cast<object *>(s.x), "script disconnect: connection not found");
        return;
    }
    // Freeing the line object is what removes the cord. The source box was looked up beforehand
    // and its outlet is sorted again afterwards, as after a new connection.
    object_free(line);
    notify_outlet(b1, s.num(1));
}

void script_sendpatchline(const Script &s)
{
    if (!jpatcher_script_validate_args(s.argc, s.argv, 4, atomtype_sym, atomtype_long, atomtype_sym,
                                       atomtype_long))
        return;
    object *b1 = s.named(0), *b2 = s.named(2);
    if (!b1 || !b2) return;
    // Works on a copy because the box names are replaced by the boxes themselves, and the sender's
    // atoms must stay as they are. "a 0 b 1 bang" goes on with objects in places 0 and 2; the
    // check above ensures that both places exist. Atoms beyond the first 256 are dropped.
    std::vector<atom> a(s.argv, s.argv + std::min(s.argc, kSendpatchlineAtoms));
    atom_setobj(&a[0], b1);
    atom_setobj(&a[2], b2);
    jpatcher_sendpatchline(s.x, S("sendpatchline"), static_cast<long>(a.size()), a.data());
}

void script_delete(const Script &s)
{
    if (!jpatcher_script_validate_args(s.argc, s.argv, 1, atomtype_sym)) return;
    object *b = s.named(0);
    if (!b) return;
    // The name is cleared before the box is handed over for deletion, so it no longer leads to a
    // box that is on its way out.
    object_attr_setsym(b, jp_syms().varname, jp_syms().empty);
    jpatcher_deleteobj_afterdelivery(s.x, b);
}

// The message goes to the box itself or to the object it holds. A bare name with no message after
// it, or a box without an object, is turned away by jpatcher_sendmessage.
void script_send(const Script &s, bool tobox)
{
    if (!jpatcher_script_validate_args(s.argc, s.argv, 1, atomtype_sym)) return;
    object *b = s.named(0);
    if (!b) return;
    jpatcher_sendmessage(tobox ? b : jbox_get_object(b), s.argc - 1, s.argv + 1);
}

// Reads the box's patching rectangle, lets the callback alter it and writes it back, so whatever
// the callback leaves alone is kept: a move keeps the size, a resize keeps the position. The check
// matters to the callbacks, which read arguments 1 and 2 themselves; both must be integers.
template <typename F>
void with_rect(const Script &s, long needed, F change)
{
    if (needed == 3 &&
        !jpatcher_script_validate_args(s.argc, s.argv, 3, atomtype_sym, atomtype_long, atomtype_long))
        return;
    object *b = s.named(0);
    if (!b) return;
    rect r{};
    jbox_get_patching_rect(b, &r);
    change(r);
    jbox_set_patching_rect(b, &r);
}

void script_offsetfrom(const Script &s)
{
    if (!jpatcher_script_validate_args(s.argc, s.argv, 5, atomtype_sym, atomtype_sym, atomtype_long,
                                       atomtype_long, atomtype_long))
        return;
    object *b = s.named(0), *other = s.named(1);
    if (!b || !other) return;
    rect r{}, o{};
    jbox_get_patching_rect(b, &r);
    jbox_get_patching_rect(other, &o);
    // The flag in argument 2 chooses the corner to measure from: nonzero is the other box's bottom
    // right, zero its top left. With the other box at 100, 50 and sized 60 by 20, offsets 10 and 0
    // give 170, 70 with the flag and 110, 50 without. The moved box keeps its size.
    r.x = o.x + (s.num(2) ? o.width : 0) + static_cast<double>(s.num(3));
    r.y = o.y + (s.num(2) ? o.height : 0) + static_cast<double>(s.num(4));
    jbox_set_patching_rect(b, &r);
}

template <typename F>
void with_box(const Script &s, F act)
{
    if (!jpatcher_script_validate_args(s.argc, s.argv, 1, atomtype_sym)) return;
    if (object *b = s.named(0)) act(b);
}

// The new box is made by a patcher message, described in a dictionary and deleted again;
// jpatcher_replace then gets that description together with the old box. Nothing is replaced when
// the message makes no valid box.
void script_replace(const Script &s)
{
    if (!jpatcher_script_validate_args(s.argc, s.argv, 2, atomtype_sym, atomtype_sym)) return;
    jpatcher *x = s.x;
    object *old = s.named(0);
    if (!old) return;
    const bool opened = !x->newobjlog;
    (void)opened;
    jpatcher_beginlognewobjects(x);
    // The log may already hold boxes from someone else, so only growth beyond this size shows that
    // the message made one.
    const long before = jpatcher_getnewobjectssize(x);
    send_for_result(x, s.sym(1), s.argc - 2, s.argv + 2);
    long n = 0;
    object **made = nullptr;
    object *box = nullptr;
    if (jpatcher_getnewobjectssize(x) > before && jpatcher_getnewobjects(x, &n, &made) == RUV_ERR_NONE &&
        made) {
        // The last entry is the box made latest; the growth test ensures there is at least one.
        // The array is a copy to be freed here, while the boxes in it are not.
        box = made[n - 1];
        sysmem_freeptr(made);
    }
    if (box && jbox_valid(box)) {
        // The name passes from the old box to the new one before the description is taken, so the
        // description comes from a box that already bears it.
        object_attr_setsym(old, jp_syms().varname, jp_syms().empty);
        object_attr_setsym(box, jp_syms().varname, s.sym(0));
        dictionary *inner = dictionary_new();
        dictionary *entry = dictionary_new();
        dictionary *top = dictionary_new();
        if (inner && entry && top) {
            // A box with its own way of writing itself is asked first, so what its class adds is
            // not lost; the general box form serves the rest.
            if (zgetfn(box, jp_syms().appendtodictionary))
                object_method(box, jp_syms().appendtodictionary, inner);
            else
                jbox_appendtodictionary(reinterpret_cast<jbox *>(box), inner);
            dictionary_appenddictionary(entry, jp_syms().box, reinterpret_cast<object *>(inner));
            atom e;
            atom_setobj(&e, entry);
            dictionary_appendatoms(top, jp_syms().boxes, 1, &e);
            // Both dictionaries now belong to the one that contains them. Clearing the pointers
            // keeps the frees below from releasing them a second time.
            inner = entry = nullptr;
            // The description is complete by now, and the box pointer must not be used after this.
            jpatcher_deleteobj(x, box);
            atom args[2];
            atom_setobj(args, top);
            atom_setobj(args + 1, old);
            jpatcher_replace(x, S("replace"), 2, args);
        } else {
            jpatcher_deleteobj(x, box);
        }
        // Releases whatever was not handed over, which is also how a partly failed allocation is
        // cleaned up.
        if (inner) object_free(inner);
        if (entry) object_free(entry);
        if (top) object_free(top);
    }
    // Closed for everybody, also when somebody else opened it.
    jpatcher_endlognewobjects(x);
}

void jpatcher_script(jpatcher *x, symbol *, long argc, atom *argv)
{
    if (!jpatcher_valid(x) || argc < 1 || !argv || argv[0].type != atomtype_sym) return;
    bool hidden = false;
    // "hidden" is a prefix to the real subcommand: "hidden connect a 0 b 1" is handled as connect
    // with the flag set. Alone, with no symbol after it, it does nothing.
    if (argv[0].value.v_sym == S("hidden")) {
        if (argc < 2 || argv[1].type != atomtype_sym) return;
        hidden = true;
        ++argv, --argc;
    }
    const std::string sub = argv[0].value.v_sym->name;
    // The argument count may be zero here; each handler turns that away itself.
    const Script s{x, hidden, argc - 1, argv + 1};
    if (sub == "new") return script_new(s);
    if (sub == "newobject") return script_newobject(s);
    if (sub == "newdefault") return script_newdefault(s);
    if (sub == "class") return script_class(s);
    if (sub == "nth") return script_nth(s);
    if (sub == "connect") return script_connect(s, false);
    if (sub == "connectcolor") return script_connect(s, true);
    if (sub == "disconnect") return script_disconnect(s);
    if (sub == "sendpatchline") return script_sendpatchline(s);
    if (sub == "delete") return script_delete(s);
    if (sub == "send") return script_send(s, false);
    if (sub == "sendbox") return script_send(s, true);
    // The callbacks capture the arguments by reference, which holds because with_rect runs them
    // before it returns.
    if (sub == "move") return with_rect(s, 3, [&](rect &r) { r.x = s.num(1), r.y = s.num(2); });
    if (sub == "offset") return with_rect(s, 3, [&](rect &r) { r.x += s.num(1), r.y += s.num(2); });
    if (sub == "offsetfrom") return script_offsetfrom(s);
    if (sub == "size") return with_rect(s, 3, [&](rect &r) { r.width = s.num(1), r.height = s.num(2); });
    if (sub == "hide") return with_box(s, [](object *b) { jbox_set_hidden(b, 1); });
    if (sub == "show") return with_box(s, [](object *b) { jbox_set_hidden(b, 0); });
    if (sub == "ignoreclick") return with_box(s, [](object *b) { jbox_set_ignoreclick(b, 1); });
    if (sub == "respondtoclick") return with_box(s, [](object *b) { jbox_set_ignoreclick(b, 0); });
    if (sub == "bringtofront")
        return with_box(s, [](object *b) { jbox_bringtofront(reinterpret_cast<jbox *>(b)); });
    if (sub == "sendtoback")
        return with_box(s, [](object *b) { jbox_sendtoback(reinterpret_cast<jbox *>(b)); });
    if (sub == "background") {
        if (!jpatcher_script_validate_args(s.argc, s.argv, 2, atomtype_sym, atomtype_long)) return;
        if (object *b = s.named(0)) jbox_setbackground(reinterpret_cast<jbox *>(b), s.num(1) != 0);
        return;
    }
    // A subcommand that matches none of these names is ignored without an error.
    if (sub == "replace") return script_replace(s);
}

}  // namespace

// Answers 1 when the first "required" atoms have exactly the types listed. The caller must pass
// that many types, since each is read as an int from the variable arguments. Further atoms are
// allowed and not looked at, and an integer does not pass for a float.
long jpatcher_script_validate_args(long argc, atom *argv, long required, ...)
{
    if (argc < required || (required > 0 && !argv)) return 0;
    va_list types;
    va_start(types, required);
    long ok = 1;
    for (long i = 0; i < required; ++i) {
        const int t = va_arg(types, int);
        if (argv[i].type != t) ok = 0;
    }
    va_end(types);
    return ok;
}

// Turns a list of atoms into a message by its first atom: "5" is sent as int, "5 6" as list, and
// "set 5" as the message set with the argument 5. The answer 0 says only that something was sent,
// not that the target understood it; -1 means nothing was sent.
long jpatcher_sendmessage(object *target, long argc, atom *argv)
{
    if (!target || object_isnogood(target) || argc < 1 || !argv) return -1;
    switch (argv[0].type) {
        case atomtype_long:
            if (argc == 1)
                typedmess(target, S("int"), 1, argv);
            else
                typedmess(target, S("list"), argc, argv);
            return 0;
        case atomtype_float:
            if (argc == 1)
                typedmess(target, S("float"), 1, argv);
            else
                typedmess(target, S("list"), argc, argv);
            return 0;
        case atomtype_sym:
            typedmess(target, argv[0].value.v_sym, argc - 1, argv + 1);
            return 0;
        default:
            return -1;
    }
}

// Both messages receive their arguments as raw atoms, so the handlers must check count and types
// themselves.
void jpatcher_register_script_methods(ruvclass *c)
{
    class_addmethod(c, reinterpret_cast<method>(jpatcher_script), "script", atomtype_gimme, 0);
    class_addmethod(c, reinterpret_cast<method>(jpatcher_replace), "replace", atomtype_gimme, 0);
}
