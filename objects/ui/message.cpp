// The message box "message": message text that it sends when clicked in a locked view,
// banged or sent anything. Its contents are kept parsed; an evaluation sends up to the
// first ";" out of its outlet and each later ";" line to the object bound to the
// line's first word, with $N the N-th atom received. "set", "append" and "prepend"
// change the contents at once and silently; an evaluation that is running keeps the
// contents it started with. The text is typed in place like an object box's.
#include <cstddef>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "graphics/boxstyle/style_paint_pass.h"
#include "kernel/objects/class_internal.h"
#include "objects/internals_util.h"
#include "objects/ui/boxface.h"
#include "objects/ui/textfield_internal.h"
#include "objects/ui/uiclasses.h"
#include "patcher/boxes/jbox_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/binbuf.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/internals.h"
#include "ruv/jbox.h"
#include "ruv/jbox_text.h"
#include "ruv/jgraphics.h"
#include "ruv/jpatcher_api.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/post.h"
#include "ruv/sched.h"
#include "ruv/string.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/textfield.h"
#include "ruv/typedcall.h"

namespace {

using ruv::internals::as_method;

constexpr long kBoxFlags = boxflag_textfield | boxflag_fontattrs | boxflag_textjustification;
// How long a click keeps the box lit.
constexpr double kLitMs = 100;
// Arguments an evaluation can address ($1 to $9).
constexpr long kArguments = 9;
// Evaluations nested on one thread. Lines after a ";" reach their receivers directly,
// not through an outlet and its stack guard: boxes naming each other stop here.
constexpr long kMaxNesting = 256;
thread_local long t_nesting = 0;
// Set once the limit was met: every evaluation refuses until the outermost one ends,
// so that boxes naming each other several times do not start again at each level.
thread_local bool t_unwinding = false;

struct t_message {
    jbox b;
    outlet *out;
    // The parsed contents; replaced whole, never changed in place, so that an
    // evaluation reading one is never disturbed.
    binbuf *contents;
    // Contents replaced while an evaluation ran, freed when the last one ends (made
    // with the first of them).
    std::vector<binbuf *> *retired;
    long running;
    // The text until the text field is first needed (most boxes of a document opened
    // without a window never need it); the field holds it from then on.
    std::string *text;
    // Made at the first click, and set once for clicks in quick succession: each click
    // moves only the time the face goes out, which the clock looks at when it fires.
    ruv_clock *unlight;
    double unlit_at;
    char armed;
    jrgba bgcolor;
    char lit;
    // The field's text changed: the contents are read from it before they are next
    // used, so that a document opens without parsing every box.
    char stale;
    // Set while the box puts its own text into its text field.
    char showing;
};

ruvclass *g_class = nullptr;

// The text field, made if it is still to be made.
object *field_of(t_message *x)
{
    return jbox_get_textfield(&x->b.ob);
}

std::string field_text(t_message *x)
{
    object *field = jbox_heldfield(&x->b);
    if (!field) return x->text ? *x->text : std::string();
    char *text = nullptr;
    object_method(field, gensym("gettextptr"), &text, nullptr);
    return text ? text : "";
}

// What the text field starts with when it is made.
const char *message_fieldtext(t_message *x)
{
    return x->text ? x->text->c_str() : nullptr;
}

// As high above and below the text as an object box, so that a message and an object
// box of one line stand equally high: set when the field is made.
void message_updatetextmargins(t_message *x, object *)
{
    double margins[4] = {4, 4, 4, 4};
    if (jbox_heldfield(&x->b))
        object_attr_setdouble_array(jbox_heldfield(&x->b), gensym("textmargins"), 4, margins);
}

// The contents become b; the old ones wait for the evaluations still reading them.
void replace_contents(t_message *x, binbuf *b)
{
    binbuf *old = x->contents;
    x->contents = b;
    if (!old) return;
    if (x->running > 0) {
        if (!x->retired) x->retired = new std::vector<binbuf *>();
        x->retired->push_back(old);
    } else
        object_free(old);
}

binbuf *parse(const std::string &text)
{
    binbuf *b = binbuf_new();
    if (!b || text.empty()) return b;
    ruv_handle h = sysmem_newhandle(static_cast<long>(text.size()));
    if (!h) return b;
    std::memcpy(*h, text.data(), text.size());
    binbuf_text(b, h, static_cast<long>(text.size()));
    sysmem_freehandle(h);
    return b;
}

// The contents read again from the text the field shows.
void read_field(t_message *x)
{
    x->stale = 0;
    if (binbuf *b = parse(field_text(x))) replace_contents(x, b);
}

bool editing(object *field)
{
    static symbol *const isediting = gensym("isediting");
    return field && object_attr_getchar(field, isediting);
}

// What is being typed becomes the contents only when the edit ends.
binbuf *contents(t_message *x)
{
    if (x->stale && !editing(jbox_heldfield(&x->b))) read_field(x);
    return x->contents;
}

// The field shows the contents in their text form.
void show_contents(t_message *x)
{
    object *field = field_of(x);
    if (!field) return;
    std::string text;
    ruv_handle h = sysmem_newhandle(0);
    long size = 0;
    if (h && x->contents && binbuf_totext(x->contents, h, &size) == 0 && size > 0)
        text.assign(*h, static_cast<size_t>(size));
    if (h) sysmem_freehandle(h);
    x->showing = 1;
    object_method(field, gensym("settext"), text.c_str());
    x->showing = 0;
    jbox_redraw(&x->b);
}

void evaluate(t_message *x, long argc, atom *argv)
{
    binbuf *b = contents(x);
    if (!b || !b->count) return;
    if (t_unwinding) return;
    if (t_nesting >= kMaxNesting) {
        t_unwinding = true;
        object_error(&x->b.ob, "stack overflow");
        return;
    }
    ++t_nesting;
    ++x->running;
    binbuf_eval_dynamic(b, argc, argv, x->out, 0);
    if (--t_nesting == 0) t_unwinding = false;
    if (--x->running > 0) return;
    if (!x->retired) return;
    for (binbuf *old : *x->retired) object_free(old);
    x->retired->clear();
}

void message_bang(t_message *x)
{
    evaluate(x, 0, nullptr);
}

void message_int(t_message *x, atom_long n)
{
    atom a;
    atom_setlong(&a, n);
    evaluate(x, 1, &a);
}

void message_float(t_message *x, double f)
{
    atom a;
    atom_setfloat(&a, f);
    evaluate(x, 1, &a);
}

// A list and a symbol address their atoms from $1.
void message_list(t_message *x, symbol *, long argc, atom *argv)
{
    evaluate(x, argc, argv);
}

// Any other message: its selector is $1.
void message_anything(t_message *x, symbol *s, long argc, atom *argv)
{
    atom args[kArguments];
    atom_setsym(args, s);
    long n = 1;
    for (long i = 0; i < argc && n < kArguments; ++i) args[n++] = argv[i];
    evaluate(x, n, args);
}

// The given atoms with the conversion of typed text ("$1", ";", ",").
binbuf *converted(long argc, atom *argv)
{
    binbuf *b = binbuf_new();
    if (!b || argc <= 0) return b;
    std::vector<atom> copy(argv, argv + argc);
    binbuf_append(b, nullptr, argc, copy.data());
    return b;
}

void append_all(binbuf *to, binbuf *from)
{
    long n = 0;
    atom *av = nullptr;
    if (!from || binbuf_copyatoms(from, &n, &av) != RUV_ERR_NONE) return;
    if (n > 0) binbuf_insq(to, n, av, 0, 0);
    if (av) sysmem_freeptr(av);
}

void message_set(t_message *x, symbol *, long argc, atom *argv)
{
    if (binbuf *b = converted(argc, argv)) {
        replace_contents(x, b);
        show_contents(x);
    }
}

void message_append(t_message *x, symbol *, long argc, atom *argv)
{
    binbuf *b = binbuf_new();
    if (!b) return;
    append_all(b, contents(x));
    binbuf *more = converted(argc, argv);
    append_all(b, more);
    if (more) object_free(more);
    replace_contents(x, b);
    show_contents(x);
}

void message_prepend(t_message *x, symbol *, long argc, atom *argv)
{
    binbuf *b = converted(argc, argv);
    if (!b) return;
    append_all(b, contents(x));
    replace_contents(x, b);
    show_contents(x);
}

// Each key typed: the contents still unread are what the box held before the edit.
void message_settext(t_message *x, const char *text)
{
    if (x->stale) read_field(x);
    jbox_settext(&x->b, text);
}

// The end of an edit, and text set by the editor's undo: the contents follow the text.
void message_enter(t_message *x)
{
    x->stale = 1;
}

// Text that changes while no edit runs (scripts, attributes) is the new contents; what
// is being typed becomes them only when the edit ends.
void message_textchanged(t_message *x)
{
    object *field = jbox_heldfield(&x->b);
    if (x->showing || !field || editing(field)) return;
    x->stale = 1;
}

ruv_err text_get(t_message *x, object *, long *ac, atom **av)
{
    char alloc = 0;
    if (!ac || !av) return RUV_ERR_GENERIC;
    if (ruv_err e = atom_alloc(ac, av, &alloc)) return e;
    atom_setsym(*av, gensym(field_text(x).c_str()));
    return RUV_ERR_NONE;
}

// One word given for the whole text is the text as it stands, as typed. A document's
// reader gives a saved text that begins with a dollar argument ("$1 apples, $1 pears")
// as one dollar word: written out as an atom it would be quoted, and the contents
// parsed from it would be that one word, sent unsubstituted.
bool word_text(const atom *a, std::string &out)
{
    const long type = atom_gettype(a);
    if (type != atomtype_sym && type != atomtype_dollsym && type != atomtype_dollar) return false;
    char *t = nullptr;
    long size = 0;
    atom copy = *a;
    if (atom_gettext(1, &copy, &size, &t, ATOM_GETTEXT_SYM_NO_QUOTE) != RUV_ERR_NONE || !t) return false;
    out = t;
    sysmem_freeptr(t);
    return true;
}

// The text the atoms given to the "text" attribute stand for.
std::string given_text(long ac, atom *av)
{
    std::string text;
    if (ac == 1 && word_text(av, text)) return text;
    object *o =
        ac == 1 && atom_gettype(av) == atomtype_obj ? static_cast<object *>(atom_getobj(av)) : nullptr;
    if (o && !object_isnogood(o) && object_classname(o) == gensym("string")) {
        const char *given = string_getptr(reinterpret_cast<string *>(o));
        return given ? given : "";
    }
    char *t = nullptr;
    long size = 0;
    if (atom_gettext(ac, av, &size, &t, 0) == RUV_ERR_NONE && t) text = t;
    sysmem_freeptr(t);
    return text;
}

ruv_err text_set(t_message *x, object *, long ac, atom *av)
{
    object *field = field_of(x);
    if (!field || ac <= 0 || !av) return RUV_ERR_NONE;
    const std::string text = given_text(ac, av);
    x->showing = 1;
    object_method(field, gensym("settext"), text.c_str());
    x->showing = 0;
    x->stale = 1;
    return RUV_ERR_NONE;
}

void message_unlight(t_message *x)
{
    x->armed = 0;
    // A click since the clock was set: lit until its own time is over.
    if (x->unlit_at > clock_getnominaltime(x->unlight)) {
        clock_fset(x->unlight, x->unlit_at);
        x->armed = 1;
        return;
    }
    x->lit = 0;
    jbox_redraw(&x->b);
}

long message_mousedown(t_message *x, object *, double, double, long)
{
    if (!x->lit) {
        x->lit = 1;
        jbox_redraw(&x->b);
    }
    // On the box's own scheduler, whichever is current at the click.
    if (!x->unlight)
        x->unlight = clock_new_withscheduler(x, as_method(message_unlight), scheduler_fromobject(x));
    if (x->unlight) {
        // Counted from the time of the clock's scheduler, as a delay would be.
        double now = 0;
        scheduler_gettime(clock_getscheduler(x->unlight), &now);
        x->unlit_at = now + kLitMs;
        if (!x->armed) clock_fset(x->unlight, x->unlit_at);
        x->armed = 1;
    }
    evaluate(x, 0, nullptr);
    return 1;
}

void message_paint(t_message *x, object *view)
{
    t_jgraphics *g = nullptr;
    rect r{};
    if (!boxface::face(&x->b.ob, view, &g, &r)) return;
    jrgba fill = x->bgcolor;
    static symbol *const bgcolor = gensym("bgcolor");
    style_pass_getjrgba(&x->b.ob, bgcolor, &fill);
    if (x->lit) {
        // Lit: the same hue, darker, so the text stays readable on it.
        fill.red *= 0.6;
        fill.green *= 0.6;
        fill.blue *= 0.6;
    }
    jgraphics_rectangle_rounded(g, 0.5, 0.5, r.width - 1, r.height - 1, 5, 5);
    jgraphics_set_source_jrgba(g, &fill);
    jgraphics_fill(g);
}

// The text is saved as it is shown.
void message_jsave(t_message *x, dictionary *d)
{
    const char *frozen = jbox_frozentext_forsave(reinterpret_cast<object *>(x));
    const std::string text = frozen ? frozen : field_text(x);
    if (d && !text.empty()) dictionary_appendstring(d, gensym("text"), text.c_str());
}

// Legacy lines give x, y, width, font number and the text.
void message_stdargs(dictionary *d, symbol *s, long argc, atom *argv)
{
    jnewobj_stdargs(d, s, argc, argv);
}

// Whether the field holds the text already: a string is the field's from the start,
// and most entries carry the class's starting colour.
bool holds_text(t_message *x, const atom *a)
{
    if (atom_gettype(a) == atomtype_obj) return true;
    std::string word;
    return word_text(a, word) && field_text(x) == word;
}

bool same_colour(const jrgba &c, const atom *av)
{
    return atom_getfloat(av) == c.red && atom_getfloat(av + 1) == c.green &&
           atom_getfloat(av + 2) == c.blue && atom_getfloat(av + 3) == c.alpha;
}

// The attributes of the entry that the box base does not read: the box's own, and the
// text colour, which the base read before the field that holds it existed. Asked by
// name: a document of many boxes opens without each of them walking every key.
void apply_attributes(t_message *x, dictionary *d)
{
    if (!d) return;
    static symbol *const text = gensym("text"), *const bgcolor = gensym("bgcolor");
    static symbol *const keys[] = {bgcolor, gensym("textcolor"), gensym("textjustification"), text};
    for (symbol *key : keys) {
        // A text saved as a string is the field's already, whole: reading it as atoms
        // would turn it into a symbol, cut at a symbol's length.
        if (key == text && dictionary_entryisstring(d, text)) continue;
        long ac = 0;
        atom *av = nullptr;
        if (dictionary_getatoms(d, key, &ac, &av) != RUV_ERR_NONE || ac <= 0) continue;
        if (key == text && ac == 1 && holds_text(x, av)) continue;
        if (key == bgcolor && ac == 4 && same_colour(x->bgcolor, av)) continue;
        object_attr_setvalueof(x, key, ac, av);
    }
}

void *message_new(symbol *, long argc, atom *argv)
{
    auto *x = static_cast<t_message *>(object_alloc(g_class));
    if (!x) return nullptr;
    x->out = nullptr;
    x->contents = nullptr;
    x->retired = nullptr;
    x->running = 0;
    x->stale = 1;
    x->lit = x->showing = 0;
    x->bgcolor = {0.867, 0.867, 0.867, 1.0};
    x->unlight = nullptr;
    x->unlit_at = 0;
    x->armed = 0;
    // Read before the box is made: whatever needs the field from then on finds its text.
    dictionary *d = object_dictionaryarg(argc, argv);
    const char *text = nullptr;
    x->text = new std::string(
        d && dictionary_getstring(d, gensym("text"), &text) == RUV_ERR_NONE && text ? text : "");
    if (!(x->out = boxface::open_box_with_outlet(&x->b, kBoxFlags, argc, argv))) return nullptr;
    apply_attributes(x, d);
    // A legacy line gives no height: the box takes its text's.
    if (x->b.patching_rect.height <= 0)
        if (object *field = field_of(x))
            textfield_sizeboxtofittext(field, gensym("patching_rect"), x->b.patching_rect.width,
                                       x->b.patching_rect.width);
    jbox_ready(&x->b);
    return x;
}

void message_free(t_message *x)
{
    if (x->unlight) clock_free(x->unlight);
    x->unlight = nullptr;
    jbox_free(&x->b);
    if (x->contents) object_free(x->contents);
    x->contents = nullptr;
    if (x->retired)
        for (binbuf *old : *x->retired) object_free(old);
    delete x->retired;
    x->retired = nullptr;
    delete x->text;
    x->text = nullptr;
}

const boxface::Method kMethods[] = {
    {"bang", as_method(message_bang), 0},
    {"int", as_method(message_int), atomtype_long},
    {"float", as_method(message_float), atomtype_float},
    {"list", as_method(message_list), atomtype_gimme},
    {"symbol", as_method(message_list), atomtype_gimme},
    {"anything", as_method(message_anything), atomtype_gimme},
    {"set", as_method(message_set), atomtype_gimme},
    {"append", as_method(message_append), atomtype_gimme},
    {"prepend", as_method(message_prepend), atomtype_gimme},
    {"enter", as_method(message_enter), atomtype_cant},
    {"settext", as_method(message_settext), atomtype_cant},
    {"textchanged", as_method(message_textchanged), atomtype_cant},
    {"mousedown", as_method(message_mousedown), atomtype_cant},
    {"paint", as_method(message_paint), atomtype_cant},
    {"stdargs", as_method(message_stdargs), atomtype_cant},
    {"jsave", as_method(message_jsave), atomtype_cant},
    {"fieldtext", as_method(message_fieldtext), atomtype_cant},
    {"updatetextmargins", as_method(message_updatetextmargins), atomtype_cant},
};

const boxface::Attr kColour = {
    "bgcolor", "float64",         4, static_cast<long>(offsetof(t_message, bgcolor)), "0.867 0.867 0.867 1.",
    "rgba",    "Background Color"};

void make_class()
{
    ruvclass *c = boxface::new_class("message", as_method(message_new), as_method(message_free),
                                     sizeof(t_message), kBoxFlags, kMethods, std::size(kMethods), nullptr, 0);
    if (!c) return;
    if (object *a = attr_offset_new("text", gensym("symbol"), 0, as_method(text_get), as_method(text_set), 0))
        class_addattr(c, a);
    boxface::add_attrs(c, &kColour, 1);
    class_attr_addattr_parse(c, "bgcolor", "category", gensym("symbol"), 0, "Color");
    boxface::register_class(c, "0. 0. 50. 22.");
    g_class = c;
}

}  // namespace

void message_initclass(void)
{
    DeferredMaker making(message_initclass);
    if (!making.first()) return;
    if (g_class || class_findbyname(gensym("box"), gensym("message"))) return;
    make_class();
}
