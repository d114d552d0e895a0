// Legacy message text in a patcher: pasting it ("#P" lines that make boxes and
// cords, "#N vpatcher" ... "#P pop" around a subpatcher, "#N picture" and the "#K"
// lines that fill the picture holder it makes), the legacy box creator, the patcher
// messages that legacy lines send, and the legacy save text ("save", "save2") by which
// an object box remakes its object.
//
// Legacy text is a program of messages to named receivers. Pasting it must not let
// it reach anything but the patcher it fills and the pictures it makes: the text is
// read whole first, every line to another receiver is refused (posted, never sent), and text whose structure
// is broken (a line without a receiver, a subpatcher without its end, a cord to a box
// the text did not make) is refused whole, before anything is made.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "patcher/document/jpatcher_internal.h"
#include "patcher/document/jpatcher_legacy_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/binbuf.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/fontinfo.h"
#include "ruv/jinlet.h"
#include "ruv/jpatchercontroller_edits.h"
#include "ruv/legacy.h"
#include "ruv/linklist.h"
#include "ruv/loader.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/sysmem.h"

namespace {

symbol *S(const char *t)
{
    return gensym(t);
}

template <typename F>
method M(F f)
{
    return reinterpret_cast<method>(f);
}

// Subpatchers of legacy text nested deeper than this are refused.
constexpr int kMaxLegacyDepth = 64;

// The subpatcher the last "pop" ended, waiting for the "newobj" line that shows it.
jpatcher *g_pending_subpatcher = nullptr;
// Non-zero while a paste runs: subpatchers are then rebuilt inside their boxes.
int g_paste_depth = 0;

void drop_pending_subpatcher()
{
    jpatcher *sub = g_pending_subpatcher;
    g_pending_subpatcher = nullptr;
    if (sub && jpatcher_valid(sub)) object_free(sub);
}

// One message of the text: its receiver and its atoms (selector first).
struct LegacyMessage {
    symbol *receiver;
    std::vector<atom> atoms;
    long number;  // 1-based, for console lines
};

bool is_number(const atom &a)
{
    return a.type == atomtype_long || a.type == atomtype_float;
}

bool is_sym(const atom &a, const char *name)
{
    return a.type == atomtype_sym && a.value.v_sym == gensym(name);
}

// Argument placeholders stand for themselves: "$1" is kept as the symbol "#1".
atom as_plain(const atom &a)
{
    atom out = a;
    if (a.type == atomtype_dollar) {
        atom_setsym(&out, gensym(("#" + std::to_string(static_cast<long>(a.value.v_long))).c_str()));
    } else if (a.type == atomtype_dollsym && a.value.v_sym) {
        std::string t = a.value.v_sym->name;
        for (char &c : t)
            if (c == '$') c = '#';
        atom_setsym(&out, gensym(t.c_str()));
    }
    return out;
}

// Splits the atoms into messages: a semicolon ends a receiver's run, a comma starts
// another message to the same receiver. False (with *why) for a run that does not
// start with a receiver name.
bool split_messages(long n, const atom *av, std::vector<LegacyMessage> &out, std::string &why, long &where)
{
    symbol *receiver = nullptr;
    LegacyMessage cur{nullptr, {}, 0};
    long count = 0;
    auto flush = [&] {
        if (receiver && !cur.atoms.empty()) {
            cur.receiver = receiver;
            cur.number = ++count;
            out.push_back(cur);
        }
        cur.atoms.clear();
    };
    for (long i = 0; i < n; ++i) {
        const atom &a = av[i];
        if (a.type == atomtype_semi) {
            flush();
            receiver = nullptr;
            continue;
        }
        if (a.type == atomtype_comma) {
            flush();
            continue;
        }
        if (!receiver) {
            if (a.type != atomtype_sym || !a.value.v_sym || !*a.value.v_sym->name) {
                why = "message without a receiver";
                where = count + 1;
                return false;
            }
            receiver = a.value.v_sym;
            continue;
        }
        cur.atoms.push_back(as_plain(a));
    }
    flush();
    return true;
}

bool is_box_selector(symbol *s)
{
    static const char *const names[] = {"newex",  "newobj", "message",  "comment",  "button",
                                        "toggle", "slider", "number",   "flonum",   "inlet",
                                        "outlet", "user",   "bpatcher", "vpicture", "preset"};
    for (const char *n : names)
        if (s == gensym(n)) return true;
    return false;
}

bool is_other_patcher_selector(symbol *s)
{
    for (const char *n : {"connect", "fasten", "pop", "window", "hidden", "background", "noclick", "origin",
                          "lcolor", "brgb", "brgba", "scalefonts"})
        if (s == gensym(n)) return true;
    return false;
}

// What the check found for each message.
enum class Verdict { send, refuse_receiver, not_understood };

struct Level {
    long boxes = 0;  // boxes the text made so far in this patcher
};

// Checks one "#P" message (selector and arguments) against the level it runs in.
bool check_patcher_message(const atom *av, long ac, std::vector<Level> &levels, std::string &why,
                           Verdict &verdict)
{
    verdict = Verdict::send;
    if (ac < 1 || av[0].type != atomtype_sym) {
        why = "message without a selector";
        return false;
    }
    symbol *sel = av[0].value.v_sym;
    const atom *args = av + 1;
    const long nargs = ac - 1;
    if (sel == S("hidden")) return nargs < 1 || check_patcher_message(args, nargs, levels, why, verdict);
    if (is_box_selector(sel)) {
        long first = 0;
        if (sel == S("user")) {
            if (nargs < 1 || args[0].type != atomtype_sym) {
                why = "user box without a class name";
                return false;
            }
            first = 1;
        }
        const long needed = sel == S("newex") || sel == S("newobj") ? 4 : 2;
        for (long k = 0; k < needed; ++k)
            if (first + k >= nargs || !is_number(args[first + k])) {
                why = std::string("bad arguments to ") + sel->name;
                return false;
            }
        ++levels.back().boxes;
        return true;
    }
    if (sel == S("connect") || sel == S("fasten")) {
        for (long k = 0; k < 4; ++k)
            if (k >= nargs || !is_number(args[k]) || atom_getlong(args + k) < 0) {
                why = std::string("bad arguments to ") + sel->name;
                return false;
            }
        // Box numbers count back from the newest box; one beyond the text's own boxes
        // would join boxes already in the patcher.
        const long have = levels.back().boxes;
        for (long k : {0L, 2L})
            if (atom_getlong(args + k) >= have) {
                why = "cord to box " + std::to_string(atom_getlong(args + k)) + " of " + std::to_string(have);
                return false;
            }
        return true;
    }
    if (sel == S("pop")) {
        if (levels.size() < 2) {
            why = "pop without a subpatcher";
            return false;
        }
        levels.pop_back();
        return true;
    }
    if (!is_other_patcher_selector(sel)) verdict = Verdict::not_understood;
    return true;
}

// Reads the whole text and decides each message's fate; false (with *why and the
// message number) when the text is malformed.
bool check_text(std::vector<LegacyMessage> &msgs, std::vector<Verdict> &verdicts, std::string &why,
                long &where)
{
    std::vector<Level> levels(1);
    symbol *pound_P = S("#P"), *pound_N = S("#N"), *pound_K = S("#K");
    for (LegacyMessage &m : msgs) {
        where = m.number;
        Verdict v = Verdict::send;
        if (m.receiver == pound_P) {
            if (!check_patcher_message(m.atoms.data(), static_cast<long>(m.atoms.size()), levels, why, v))
                return false;
        } else if (m.receiver == pound_N && !m.atoms.empty() && is_sym(m.atoms[0], "vpatcher")) {
            for (size_t k = 1; k < 5; ++k)
                if (k >= m.atoms.size() || !is_number(m.atoms[k])) {
                    why = "bad arguments to vpatcher";
                    return false;
                }
            if (static_cast<int>(levels.size()) > kMaxLegacyDepth) {
                why = "subpatchers nested deeper than " + std::to_string(kMaxLegacyDepth) + " levels";
                return false;
            }
            levels.emplace_back();
        } else if (m.receiver == pound_N && !m.atoms.empty() &&
                   (is_sym(m.atoms[0], "comlet") || is_sym(m.atoms[0], "picture"))) {
            v = Verdict::send;
        } else if (m.receiver == pound_K && !m.atoms.empty() && m.atoms[0].type == atomtype_sym) {
            // The lines that fill the picture the text made last.
            v = Verdict::send;
        } else {
            v = Verdict::refuse_receiver;
        }
        verdicts.push_back(v);
    }
    if (levels.size() > 1) {
        why = "subpatcher without an end";
        where = msgs.empty() ? 0 : msgs.back().number;
        return false;
    }
    return true;
}

std::string text_of_atoms(long ac, const atom *av)
{
    char *text = nullptr;
    long size = 0;
    if (ac < 1 ||
        atom_gettext(ac, const_cast<atom *>(av), &size, &text, ATOM_GETTEXT_SYM_NO_QUOTE) != RUV_ERR_NONE ||
        !text)
        return std::string();
    std::string s(text);
    sysmem_freeptr(text);
    return s;
}

// A picture holder of legacy text lives as long as the patcher the text filled.
bool keep_picture(jpatcher *x, object *picture)
{
    symbol *key = S("legacypictures");
    object *held = nullptr;
    if (object_obex_lookup(x, key, &held) != RUV_ERR_NONE || !held) {
        held = reinterpret_cast<object *>(linklist_new());
        if (!held || object_obex_store(x, key, held) != RUV_ERR_NONE) {
            if (held) object_free(held);
            object_free(picture);
            return false;
        }
    }
    linklist_append(reinterpret_cast<linklist *>(held), picture);
    return true;
}

object *newest_box(jpatcher *x)
{
    return x->boxes && !x->boxes->empty() ? x->boxes->back() : nullptr;
}

// ---- the legacy line messages of the patcher ----

void *legacy_box(jpatcher *x, symbol *s, long argc, atom *argv)
{
    return jpatcher_newinstance(x, s, argc, argv);
}

void *legacy_fasten(jpatcher *x, symbol *s, long argc, atom *argv)
{
    if (argc < 4) return nullptr;
    object *before = x->lastline;
    if (jpatcher_connect(x, s, 4, argv) != 0 || x->lastline == before || !x->lastline) return nullptr;
    // The atoms after the ends are the bends, in pairs; an odd last one has no partner.
    const long pairs = (argc - 4) / 2;
    if (pairs < 1) return nullptr;
    std::vector<atom> points(static_cast<size_t>(2 * pairs));
    for (long k = 0; k < 2 * pairs; ++k)
        atom_setlong(&points[static_cast<size_t>(k)], atom_getlong(argv + 4 + k));
    object_attr_setvalueof(x->lastline, gensym("midpoints"), 2 * pairs, points.data());
    return nullptr;
}

void *legacy_hidden(jpatcher *x, symbol *, long argc, atom *argv)
{
    if (argc < 1 || argv[0].type != atomtype_sym) return nullptr;
    const long saved = x->hidenext;
    x->hidenext = 1;
    void *r = typedmess(x, argv[0].value.v_sym, argc - 1, argv + 1);
    x->hidenext = saved;
    return r;
}

void *legacy_background(jpatcher *x, symbol *, long, atom *)
{
    if (object *b = newest_box(x)) jbox_set_background(b, 1);
    return nullptr;
}

void *legacy_noclick(jpatcher *x, symbol *, long, atom *)
{
    if (x->lastobject && jbox_valid(x->lastobject)) jbox_set_ignoreclick(x->lastobject, 1);
    return nullptr;
}

void *legacy_origin(jpatcher *, symbol *, long, atom *)
{
    return nullptr;
}

// "window" lines of legacy text: the line count sizes the object boxes that follow;
// the window commands wait for the patcher's views.
void legacy_window(jpatcher *x, long argc, atom *argv)
{
    jpatcher_window(x, gensym("window"), argc, argv);
}

// Ends the subpatcher the text was filling: the patcher and box that were being
// built when it was made are current again.
void *legacy_pop(jpatcher *x, symbol *, long argc, atom *argv)
{
    const JpSyms &s = jp_syms();
    jp_bind(s.pound_P, x->parentpatcher);
    jp_bind(s.pound_B, x->parentbox);
    const bool show = argc > 0 && atom_getlong(argv) != 0 && !jpatcher_getdontshowsubpatcher() &&
                      !gensym("inhibit_subpatcher_vis")->thing && g_paste_depth == 0;
    if (show && zgetfn(x, s.vis)) object_method(x, s.vis);
    x->importing = 0;
    x->legacyimport = 0;
    if (g_paste_depth > 0) {
        // Pasted subpatchers are rebuilt from their dictionary by the box that
        // shows them; this one waits for that box's line.
        drop_pending_subpatcher();
        g_pending_subpatcher = x;
        return x;
    }
    loadbang_enqueue(reinterpret_cast<object *>(x));
    g_ruv_newest = x;
    return x;
}

using StdArgs = void (*)(dictionary *, symbol *, long, atom *);

bool class_has_stdargs(ruvclass *c)
{
    method m = class_method(c, S("stdargs"));
    return m && m != reinterpret_cast<method>(method_false);
}

// A line's standard keys read with the patcher it fills as "#P".
void stdargs_in(jpatcher *x, StdArgs read, dictionary *d, symbol *s, long argc, atom *argv)
{
    const JpSyms &js = jp_syms();
    void *saved = js.pound_P->thing;
    js.pound_P->thing = x;
    read(d, s, argc, argv);
    js.pound_P->thing = saved;
}

bool text_is_subpatcher(long argc, atom *argv)
{
    return argc > 4 && (is_sym(argv[4], "p") || is_sym(argv[4], "patcher"));
}

}  // namespace

void jnewobj_stdargs(dictionary *d, symbol *s, long argc, atom *argv)
{
    if (!d || argc < 3 || !argv) return;
    if (s == S("newobj")) dictionary_appendlong(d, S("donewobj"), 1);
    atom r[4];
    for (int k = 0; k < 3; ++k) atom_setfloat(r + k, static_cast<float>(atom_getfloat(argv + k)));
    atom_setfloat(r + 3, 0.0);
    dictionary_appendatoms(d, jp_syms().patching_rect, 4, r);
    if (argc > 3) {
        const long fontnumber = atom_getlong(argv + 3);
        const double size = fontinfo_getsize(static_cast<double>(fontnumber & 0xffff));
        if (size > 0) dictionary_appendfloat(d, S("fontsize"), size);
    }
    auto *patcher = static_cast<object *>(jp_syms().pound_P->thing);
    if (patcher && jpatcher_valid(patcher))
        dictionary_appendlong(d, S("linecount"), reinterpret_cast<jpatcher *>(patcher)->legacylinecount);
    if (argc > 4) dictionary_appendstring(d, jp_syms().text, text_of_atoms(argc - 4, argv + 4).c_str());
}

object *jpatcher_newinstance(jpatcher *x, symbol *s, long argc, atom *argv)
{
    if (!jpatcher_valid(x) || !s) return nullptr;
    const JpSyms &js = jp_syms();
    symbol *cls = s;
    long first = 0;
    if (s == S("user")) {
        if (argc < 1 || argv[0].type != atomtype_sym) return nullptr;
        cls = argv[0].value.v_sym;
        first = 1;
        if (cls == S("com")) cls = S("comment");
    }
    if (cls == S("vpicture")) cls = S("fpic");
    argc -= first;
    argv += first;
    const bool objectbox = s == S("newex") || s == S("newobj");
    if (argc < (objectbox ? 4 : 2)) return nullptr;
    for (long k = 0; k < (objectbox ? 4 : 2); ++k)
        if (!is_number(argv[k])) return nullptr;

    dictionary *d = dictionary_new();
    if (!d) return nullptr;
    if (objectbox) {
        dictionary_appendsym(d, js.ruvclass, S("newobj"));
        stdargs_in(x, jnewobj_stdargs, d, s, argc, argv);
        // The text made no object yet: the box makes it from its text.
        dictionary_deleteentry(d, S("donewobj"));
        if (text_is_subpatcher(argc, argv) && g_pending_subpatcher && jpatcher_valid(g_pending_subpatcher)) {
            dictionary *held = dictionary_new();
            if (held) {
                jpatcher_appendtodictionary(g_pending_subpatcher, held);
                object *pd = nullptr;
                if (dictionary_getdictionary(held, js.patcher, &pd) == RUV_ERR_NONE && pd)
                    dictionary_appenddictionary(
                        d, js.patcher,
                        reinterpret_cast<object *>(dictionary_clone(reinterpret_cast<dictionary *>(pd))));
                object_free(held);
            }
            drop_pending_subpatcher();
        }
    } else if (ruvclass *c = class_findbyname_casefree(S("box"), cls); c && class_has_stdargs(c)) {
        // A class that reads legacy lines itself takes the whole line.
        dictionary_appendsym(d, js.ruvclass, c->name);
        stdargs_in(x, reinterpret_cast<StdArgs>(class_method(c, S("stdargs"))), d, c->name, argc, argv);
    } else {
        dictionary_appendsym(d, js.ruvclass, cls);
        atom r[4];
        atom_setfloat(r + 0, atom_getfloat(argv + 0));
        atom_setfloat(r + 1, atom_getfloat(argv + 1));
        atom_setfloat(r + 2, 100.0);
        atom_setfloat(r + 3, 20.0);
        dictionary_appendatoms(d, js.patching_rect, 4, r);
    }
    atom a, result{};
    atom_setobj(&a, d);
    jpatcher_newobject(x, nullptr, 1, &a, &result);
    object_free(d);
    object *box = result.type == atomtype_obj ? static_cast<object *>(atom_getobj(&result)) : nullptr;
    return box && jbox_valid(box) ? box : nullptr;
}

long jpatcher_pastefrombinbuf(jpatcher *x, binbuf *b, long flag)
{
    if (!jpatcher_valid(x) || !b) return -1;
    const JpSyms &js = jp_syms();
    long n = 0;
    atom *av = nullptr;
    if (binbuf_copyatoms(b, &n, &av) != RUV_ERR_NONE) {
        object_error(reinterpret_cast<object *>(x), "legacy text: cannot be read; nothing pasted");
        return -1;
    }
    std::vector<LegacyMessage> msgs;
    std::vector<Verdict> verdicts;
    std::string why;
    long where = 0;
    const bool ok = split_messages(n, av, msgs, why, where) && check_text(msgs, verdicts, why, where);
    if (av) sysmem_freeptr(av);
    if (!ok) {
        object_error(reinterpret_cast<object *>(x), "legacy text: %s (message %ld); nothing pasted",
                     why.c_str(), where);
        return -1;
    }

    const short savedpath = path_getdefault();
    path_setdefault(static_cast<short>(x->path), 0);
    symbol *pound_PO = S("#PO"), *pound_K = S("#K");
    // The pictures this text made: its "#K" lines reach only these.
    std::vector<object *> pictures;
    object *savedP = jp_bound(js.pound_P), *savedB = jp_bound(js.pound_B);
    object *savedpatcher = jp_bound(js.patcher), *savedPO = jp_bound(pound_PO);
    jpatcher *savedpending = g_pending_subpatcher;
    g_pending_subpatcher = nullptr;
    jp_bind(js.pound_P, x);
    jp_bind(js.patcher, x);
    if (flag) jp_bind(pound_PO, x);
    x->legacylinecount = 0;
    ++g_paste_depth;

    for (size_t i = 0; i < msgs.size(); ++i) {
        LegacyMessage &m = msgs[i];
        if (verdicts[i] == Verdict::refuse_receiver) {
            object_error(reinterpret_cast<object *>(x), "legacy text: message to %s refused",
                         m.receiver->name);
            continue;
        }
        if (m.receiver == js.pound_P) {
            auto *target = reinterpret_cast<jpatcher *>(jp_bound(js.pound_P));
            if (!jpatcher_valid(target)) continue;
            symbol *sel = m.atoms[0].value.v_sym;
            if (verdicts[i] == Verdict::not_understood) {
                object_error(reinterpret_cast<object *>(x), "legacy text: patcher does not understand %s",
                             sel->name);
                continue;
            }
            if (sel == S("window"))
                legacy_window(target, static_cast<long>(m.atoms.size()) - 1, m.atoms.data() + 1);
            else
                typedmess(target, sel, static_cast<long>(m.atoms.size()) - 1, m.atoms.data() + 1);
        } else if (m.receiver == pound_K) {
            // "#K replace n", "#K set i words...": to the picture that bound itself to "#K".
            auto *holder = static_cast<object *>(pound_K->thing);
            if (!holder || std::find(pictures.begin(), pictures.end(), holder) == pictures.end()) {
                object_error(reinterpret_cast<object *>(x), "legacy text: no picture for %s",
                             m.atoms[0].value.v_sym->name);
                continue;
            }
            typedmess(holder, m.atoms[0].value.v_sym, static_cast<long>(m.atoms.size()) - 1,
                      m.atoms.data() + 1);
        } else if (is_sym(m.atoms[0], "picture")) {
            // "#N picture": a picture holder made by the creator table, kept by the patcher
            // being filled for as long as it lives.
            auto *target = reinterpret_cast<jpatcher *>(jp_bound(js.pound_P));
            auto *made = g_ruv_qnewobj ? static_cast<object *>(typedmess(
                                             g_ruv_qnewobj, m.atoms[0].value.v_sym,
                                             static_cast<long>(m.atoms.size()) - 1, m.atoms.data() + 1))
                                       : nullptr;
            if (!made || object_isnogood(made)) {
                object_error(reinterpret_cast<object *>(x), "legacy text: no picture holder");
                continue;
            }
            if (keep_picture(jpatcher_valid(target) ? target : x, made)) pictures.push_back(made);
        } else if (is_sym(m.atoms[0], "comlet")) {
            // "#N comlet words": the comment of the next inlet or outlet box.
            comlet_new(m.atoms[0].value.v_sym, static_cast<long>(m.atoms.size()) - 1, m.atoms.data() + 1);
        } else {
            // "#N vpatcher x y w h": a subpatcher that the following lines fill.
            jpatcher_new(S("vpatcher"), 4, m.atoms.data() + 1);
        }
    }

    --g_paste_depth;
    // A subpatcher no box took is not left behind.
    drop_pending_subpatcher();
    g_pending_subpatcher = savedpending;
    x->legacylinecount = 0;
    jp_bind(js.pound_P, savedP);
    jp_bind(js.pound_B, savedB);
    jp_bind(js.patcher, savedpatcher);
    if (flag) jp_bind(pound_PO, savedPO);
    path_setdefault(savedpath, 0);
    return 0;
}

void jpatcher_register_legacy_methods(ruvclass *c)
{
    static const char *const boxes[] = {"newex",  "newobj", "message",  "comment",  "button",
                                        "toggle", "slider", "number",   "flonum",   "inlet",
                                        "outlet", "user",   "bpatcher", "vpicture", "preset"};
    for (const char *name : boxes) class_addmethod(c, M(legacy_box), name, atomtype_gimme, 0);
    class_addmethod(c, M(legacy_fasten), "fasten", atomtype_gimme, 0);
    class_addmethod(c, M(legacy_hidden), "hidden", atomtype_gimme, 0);
    class_addmethod(c, M(legacy_background), "background", atomtype_gimme, 0);
    class_addmethod(c, M(legacy_noclick), "noclick", atomtype_gimme, 0);
    class_addmethod(c, M(legacy_origin), "origin", atomtype_gimme, 0);
    class_addmethod(c, M(legacy_pop), "pop", atomtype_gimme, 0);
    class_addmethod(c, M(jpatcher_pastefrombinbuf), "pastefrombinbuf", atomtype_cant, 0);
}

// ---- legacy save text of object boxes ----

namespace {

// The atoms of a dictionary entry as message text: ";" and "," separate again.
bool save_messages(long argc, atom *argv, std::vector<LegacyMessage> &msgs, std::string &why)
{
    binbuf *b = binbuf_new();
    if (!b) return false;
    std::vector<atom> copy(argv, argv + argc);
    binbuf_append(b, nullptr, argc, copy.data());
    long n = 0;
    atom *av = nullptr;
    bool ok = binbuf_copyatoms(b, &n, &av) == RUV_ERR_NONE;
    object_free(b);
    if (!ok) return false;
    std::vector<atom> typed(av, av + n);
    if (av) sysmem_freeptr(av);
    // Dollar atoms stay for the argument replacement of the caller.
    symbol *receiver = nullptr;
    LegacyMessage cur{nullptr, {}, 0};
    auto flush = [&] {
        if (receiver && !cur.atoms.empty()) {
            cur.receiver = receiver;
            cur.number = static_cast<long>(msgs.size()) + 1;
            msgs.push_back(cur);
        }
        cur.atoms.clear();
    };
    for (const atom &a : typed) {
        if (a.type == atomtype_semi) {
            flush();
            receiver = nullptr;
        } else if (a.type == atomtype_comma) {
            flush();
        } else if (!receiver) {
            if (a.type != atomtype_sym || !a.value.v_sym) {
                why = "message without a receiver";
                return false;
            }
            receiver = a.value.v_sym;
        } else {
            cur.atoms.push_back(a);
        }
    }
    flush();
    return true;
}

void replace_dollars(std::vector<atom> &atoms, long argc, const atom *argv)
{
    for (atom &a : atoms) {
        if (a.type == atomtype_dollar) {
            const long k = static_cast<long>(a.value.v_long);
            if (k >= 1 && k <= argc)
                a = argv[k - 1];
            else
                atom_setlong(&a, 0);
        } else if (a.type == atomtype_dollsym) {
            a = as_plain(a);
        }
    }
}

}  // namespace

object *jnewobj_evalsave(object *box, object *patcher, long argc, atom *argv, object *inner)
{
    if (argc < 1 || !argv) return inner;
    std::vector<LegacyMessage> msgs;
    std::string why;
    if (!save_messages(argc, argv, msgs, why)) {
        object_error(box, "save text: %s", why.empty() ? "cannot be read" : why.c_str());
        return inner;
    }
    long pargc = 0;
    atom *pargv = nullptr;
    if (patcher && jpatcher_valid(patcher)) object_attr_getvalueof(patcher, S("arguments"), &pargc, &pargv);
    object *made = inner;
    symbol *pound_N = S("#N");
    for (LegacyMessage &m : msgs) {
        if (patcher)
            replace_dollars(m.atoms, pargc, pargv);
        else
            replace_dollars(m.atoms, 0, nullptr);
        if (m.atoms.empty() || m.atoms[0].type != atomtype_sym) {
            object_error(box, "save text: message to %s refused", m.receiver->name);
            continue;
        }
        symbol *sel = m.atoms[0].value.v_sym;
        const long nargs = static_cast<long>(m.atoms.size()) - 1;
        // A subpatcher made this way would stay the patcher being filled; subpatchers
        // come from the box's "patcher" dictionary instead.
        if (m.receiver == pound_N && !made && g_ruv_qnewobj && sel != S("vpatcher")) {
            g_ruv_newest = nullptr;
            void *r = typedmess(g_ruv_qnewobj, sel, nargs, m.atoms.data() + 1);
            auto *o = static_cast<object *>(g_ruv_newest ? g_ruv_newest : r);
            g_ruv_newest = nullptr;
            if (o && !object_isnogood(o)) made = o;
            continue;
        }
        // The made object is reached only through a name it bound itself to.
        if (made && m.receiver != pound_N && m.receiver->thing == made) {
            typedmess(made, sel, nargs, m.atoms.data() + 1);
            continue;
        }
        object_error(box, "save text: message to %s refused", m.receiver->name);
    }
    if (pargv) sysmem_freeptr(pargv);
    return made;
}

void jnewobj_writesave(object *inner, dictionary *d)
{
    if (!inner || object_isnogood(inner) || !d) return;
    static symbol *const keys[] = {S("save"), S("save2")};
    for (symbol *k : keys) {
        if (!zgetfn(inner, k)) continue;
        binbuf *b = binbuf_new();
        if (!b) continue;
        object_method(inner, k, b);
        const long n = static_cast<long>(binbuf_countatoms(b));
        if (n > 0) {
            if (atombuf *ab = atombuf_frombinbuf(b, 0, 0, 0)) {
                std::vector<atom> plain(static_cast<size_t>(n));
                atombuf_save(ab, plain.data(), n);
                dictionary_appendatoms(d, k, n, plain.data());
                atombuf_free(ab);
            }
        }
        object_free(b);
    }
}
