// The clue window (see clue.h): the class "jclue", the clue table read from
// "ruvclues.json", the window's place and its start-up option, and the clues of the
// commands. Main thread only.
#include "patcher/view/components/clue.h"

#include <algorithm>
#include <string>
#include <unordered_map>

#include "graphics/menus/jcommand_internal.h"
#include "patcher/document/jpatcher_fixedwindow.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/defer.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jcolor.h"
#include "ruv/jpatcher_api.h"
#include "ruv/json.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/prefs.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/sysservices.h"
#include "ruv/translation.h"
#include "ruv/typedcall.h"

namespace {

// Names are compared by pointer throughout this code, as in message == S("free"), and the clue
// table is keyed by symbol. This works because gensym answers the same symbol for the same name.
symbol *S(const char *s)
{
    return gensym(s);
}

// Stored object pointers go through this test before use, since the patcher, its boxes or its view
// may have gone away in the meantime. Null counts as not live.
bool live(object *o)
{
    return o && !object_isnogood(o);
}

// The application object is found through the symbol "ruv" on each call rather than cached, so
// callers must accept null.
object *app()
{
    object *a = static_cast<object *>(S("ruv")->thing);
    return live(a) ? a : nullptr;
}

// One instance exists at a time, held in g_instance. The object header has to stay the first
// member, because a t_jclue pointer is handed as it is to the object functions. The view stays
// null until listen_later has run; listening records that we are attached to it, embedded that
// "imbed" has been sent, and user the kind last shown.
struct t_jclue {
    object ob;
    object *patcher;
    object *textbox;
    object *headbox;
    object *view;
    char embedded;
    char listening;
    char user;
};

ruvclass *g_class = nullptr;
t_jclue *g_instance = nullptr;

// The texts and their kind live outside the instance, so they can be written with no window open
// and survive its being freed.
std::string g_headline, g_text;
bool g_user = false;

// Left, top, width and height. The rectangle is used when the window is made and refreshed from
// the patcher when the window hides.
double g_rect[4] = {200, 200, 140, 300};
// These colours are defaults; jclue_initclass replaces each one that the theme defines.
jrgba g_system_bg = {250 / 255., 255 / 255., 206 / 255., 1};
jrgba g_user_bg = {255 / 255., 227 / 255., 167 / 255., 1};
jrgba g_text_colour = {0, 0, 0, 1};
char g_startup = 0;

// Class name -> message name -> headline and text.
struct Clue {
    symbol *head;
    symbol *text;
};
using ClueTable = std::unordered_map<symbol *, std::unordered_map<symbol *, Clue>>;
// Both levels are keyed by symbol pointer, so a name must go through S() before a look-up.
ClueTable g_table;
bool g_table_read = false;

// Text for attribute values: quoted, so that names with blanks stay one value.
std::string quoted(const char *text)
{
    // A quote or backslash in the text gets a backslash in front: say "hi" becomes "say \"hi\""
    // with the outer quotes added. Null gives a pair of quotes with nothing between.
    std::string out = "\"";
    for (const char *c = text ? text : ""; *c; ++c) {
        if (*c == '"' || *c == '\\') out += '\\';
        out += *c;
    }
    return out + "\"";
}

// Answers null when the key is missing or holds no symbol. An empty string in the file still gives
// a symbol, not null.
symbol *entry_sym(dictionary *d, const char *key)
{
    symbol *s = nullptr;
    return dictionary_getsym(d, S(key), &s) == RUV_ERR_NONE && s ? s : nullptr;
}

// Calls fn with each dictionary in the array under key; other entries are skipped.
template <typename Fn>
void each_dictionary(dictionary *d, const char *key, Fn fn)
{
    object *array = nullptr;
    if (dictionary_getatomarray(d, S(key), &array) != RUV_ERR_NONE || !array) return;
    long ac = 0;
    atom *av = nullptr;
    atomarray_getatoms(reinterpret_cast<atomarray *>(array), &ac, &av);
    for (long i = 0; i < ac; ++i) {
        if (atom_gettype(av + i) != atomtype_obj) continue;
        object *o = static_cast<object *>(atom_getobj(av + i));
        if (live(o) && object_classname(o) == S("dictionary")) fn(reinterpret_cast<dictionary *>(o));
    }
}

// The clue file is read on the first look-up: nothing at start-up needs it.
ClueTable &table()
{
    if (g_table_read) return g_table;
    // Set before the file is tried, so a missing or unreadable file is not looked for again at
    // each look-up; the table then simply stays empty.
    g_table_read = true;
    short folder = 0;
    if (path_sysnameinpath("interfaces", &folder) != 0 || !folder) return g_table;
    dictionary *file = nullptr;
    if (dictionary_read("ruvclues.json", folder, &file) != 0 || !file) return g_table;
    each_dictionary(file, "clues", [](dictionary *entry) {
        symbol *cls = entry_sym(entry, "class");
        if (!cls) return;
        // A class listed twice in the file has its messages merged, and for a repeated id the
        // later element replaces the earlier one.
        auto &messages = g_table[cls];
        each_dictionary(entry, "elements", [&messages](dictionary *element) {
            symbol *id = entry_sym(element, "id");
            if (!id) return;
            symbol *head = entry_sym(element, "head");
            symbol *text = entry_sym(element, "text");
            // Missing parts become the empty symbol, which lets jclue_getmessage read both names
            // without a null test. The translation is done here, once, and not at each look-up.
            messages[id] = {head ? symbol_tr(head) : S(""), text ? symbol_tr(text) : S("")};
        });
    });
    // The table keeps symbols, not pointers into the dictionary, so the file can go now.
    object_free(file);
    return g_table;
}

// ---- the window -----------------------------------------------------------------------------

object *box_object(object *box)
{
    return live(box) ? jbox_get_object(box) : nullptr;
}

void set_box_text(object *box, const std::string &text)
{
    if (object *o = box_object(box)) object_attr_setsym(o, S("text"), S(text.c_str()));
}

symbol *box_text(object *box)
{
    object *o = box_object(box);
    symbol *s = o ? object_attr_getsym(o, S("text")) : nullptr;
    return s ? s : S("");
}

// Does nothing until the view is known and both boxes exist, so it may be called at any stage of
// opening.
void layout(t_jclue *x)
{
    if (!live(x->view) || !live(x->headbox) || !live(x->textbox)) return;
    double r[4] = {0, 0, 0, 0};
    object_attr_getdouble_array(x->view, S("rect"), 4, r);
    rect head = {0, 0, r[2], 18};
    jbox_set_rect_for_view(x->headbox, x->view, &head);
    // The rectangle is read back because the box may settle on a height other than the 18 asked
    // for. If it answers y 0 and height 20, the text box starts at 0 + 20 + 2 = 22.
    jbox_get_rect_for_view(x->headbox, x->view, &head);
    rect text = {0, head.y + head.height + 2, r[2], r[3]};
    jbox_set_rect_for_view(x->textbox, x->view, &text);
}

// Copies the stored texts and kind into the window. Without a live patcher it leaves everything
// alone, and the texts wait in the globals.
void show_texts(t_jclue *x)
{
    if (!live(x->patcher)) return;
    jrgba bg = g_user ? g_user_bg : g_system_bg;
    object_attr_setcolor(x->patcher, S("bgcolor"), &bg);
    x->user = g_user ? 1 : 0;
    set_box_text(x->headbox, g_headline);
    set_box_text(x->textbox, g_text);
    // The two attributes cannot be set from outside, so whoever watches them learns of a new text
    // from this notification.
    for (const char *name : {"headline", "text"})
        if (object *a = static_cast<object *>(object_attr_get(x, S(name))))
            object_notify(x, S("attr_modified"), a);
    // Comes after the texts are set, since a new headline can change the height of its box and so
    // the place of the text below it.
    layout(x);
}

// The format must take four floating-point numbers (x, y, width, height) and then the quoted font
// name, in that order. Whole numbers passed for w, y and h become doubles through the parameter
// types, which the %.6f fields require.
object *make_comment(t_jclue *x, const char *format, double w, double y, double h)
{
    symbol *font = preferences_getsystemfontname();
    object *box =
        newobject_sprintf(x->patcher, format, 0.0, y, w, h, quoted(font ? font->name : "Arial").c_str());
    if (object *o = box_object(box)) object_attr_setcolor(o, S("textcolor"), &g_text_colour);
    return box;
}

// Leaves x->patcher null on failure, which jclue_show tests. On success both boxes are made, but
// the view is left to listen_later.
void make_window(t_jclue *x)
{
    dictionary *d = dictionary_sprintf(
        "@defrect %.6f %.6f %.6f %.6f @title %s @bgcolor %.6f %.6f %.6f %.6f @presentation 0 @noedit 1 "
        "@toolbarid \"\"",
        g_rect[0], g_rect[1], g_rect[2], g_rect[3], quoted(str_tr("Clue")).c_str(), g_system_bg.red,
        g_system_bg.green, g_system_bg.blue, g_system_bg.alpha);
    x->patcher = jpatcher_new_fixedwindow(&x->ob, d);
    if (!x->patcher) return;
    // Floating and, being a small hint window, without a menu bar of its own.
    atom words[3];
    atom_setsym(words, S("flags"));
    atom_setsym(words + 1, S("float"));
    atom_setsym(words + 2, S("nomenu"));
    typedmess(x->patcher, S("window"), 3, words);
    // Sent after the flags, as a separate message; the first element of the array is reused for
    // it.
    atom_setsym(words, S("exec"));
    typedmess(x->patcher, S("window"), 1, words);
    object_method(x->patcher, S("noedit"));
    // The size from g_rect is the starting value, then the patcher's own rectangle is read over
    // it. With a height of 300 the text box is made 300 - 18 = 282 high; layout corrects both
    // boxes once the view is known.
    double r[4] = {0, 0, g_rect[2], g_rect[3]};
    object_attr_getdouble_array(x->patcher, S("rect"), 4, r);
    x->headbox =
        make_comment(x,
                     "@ruvclass comment @patching_rect %.6f %.6f %.6f %.6f @fontname %s \t\t@fontsize "
                     "12.76 @fontface 1 @bgcolor 1. 1. 1. 0.",
                     r[2], 0, 18);
    x->textbox =
        make_comment(x,
                     "@ruvclass comment @patching_rect %.6f %.6f %.6f %.6f @fontname %s \t\t@fontsize "
                     "12.76 @bgcolor 1. 1. 1. 0.",
                     r[2], 20, r[3] - 18);
}

void listen_later(t_jclue *x, symbol *, long, atom *)
{
    // This runs deferred, so the instance may have been freed since it was queued: x is compared
    // with g_instance before any of its fields is read. The test of listening makes a second
    // queued call harmless when jclue_show ran twice in between.
    if (x != g_instance || x->listening || !live(x->patcher)) return;
    x->view = jpatcher_get_firstview(x->patcher);
    // With no view yet, listening stays 0 and the next jclue_show queues another try.
    if (!live(x->view)) return;
    object_attach_byptr(x, x->view);
    x->listening = 1;
    layout(x);
}

// ---- the class ------------------------------------------------------------------------------

void jclue_free(t_jclue *x)
{
    // Detaching comes before anything is freed, so the notifications sent while the patcher goes
    // down do not come back to an object that is itself being freed.
    if (live(x->view) && x->listening) object_detach_byptr(x, x->view);
    if (live(x->patcher)) {
        object_detach_byptr(x, x->patcher);
        object *p = x->patcher;
        // Cleared before the free, so that nothing called during it finds the dying patcher
        // through this object.
        x->patcher = nullptr;
        object_free(p);
    }
    if (g_instance == x) g_instance = nullptr;
}

void jclue_notify(t_jclue *x, symbol *, symbol *message, void *sender, void *data)
{
    // The patcher is being freed by someone else, for example as its window closes, and this
    // object goes with it. The pointers are cleared first so that jclue_free does not free the
    // patcher a second time; after object_free x is gone, hence the immediate return.
    if (sender == x->patcher && message == S("free")) {
        object_detach_byptr(x, x->patcher);
        if (live(x->view) && x->listening) object_detach_byptr(x, x->view);
        x->patcher = x->view = x->headbox = x->textbox = nullptr;
        x->listening = 0;
        object_free(x);
        return;
    }
    if (sender != x->view || message != S("attr_modified") || !data) return;
    symbol *name = attr_getname(static_cast<object *>(data));
    if (name == S("rect")) {
        layout(x);
    } else if (name == S("visible")) {
        if (object_attr_getlong(x->view, S("visible"))) {
            preferences_setlong(S("cluewindow_startup"), 1);
        } else {
            // A hidden window has no place of its own any more: the view left its last
            // one in the patcher as it hid.
            double r[4] = {0, 0, 0, 0};
            object_attr_getdouble_array(x->patcher, S("defrect"), 4, r);
            if (r[2] > 0 && r[3] > 0) std::copy(r, r + 4, g_rect);
            object *a = app();
            // While the application quits, its windows disappear as well. The option is left as it
            // was then, so that a clue window open at quitting is still marked for the next start.
            if (!(a && object_attr_getlong(a, S("quitting"))))
                preferences_setlong(S("cluewindow_startup"), 0);
        }
    }
}

void jclue_updatelookandfeel(t_jclue *x)
{
    symbol *font = preferences_getsystemfontname();
    if (!font) return;
    for (object *box : {x->headbox, x->textbox})
        if (object *o = box_object(box)) object_attr_setsym(o, S("fontname"), font);
}

// The clue window holds no document: it closes without asking to save.
void jclue_okclose(t_jclue *, char *, short *result)
{
    if (result) *result = 3;
}

long jclue_updatecommand(t_jclue *x, symbol *command)
{
    // A negative answer counts as enabled: -1 becomes 1, while 0 and positive values pass through
    // unchanged.
    const long enabled = object_commandenabled(x, command);
    return enabled < 0 ? 1 : enabled;
}

// One getter serves both attributes and tells them apart by name. It answers what the boxes hold,
// or the empty symbol when a box is gone.
ruv_err text_attr_get(t_jclue *x, object *attr, long *ac, atom **av)
{
    char alloc = 0;
    if (!ac || !av) return RUV_ERR_GENERIC;
    if (ruv_err e = atom_alloc(ac, av, &alloc)) return e;
    const bool head = attr_getname(attr) == S("headline");
    atom_setsym(*av, box_text(head ? x->headbox : x->textbox));
    return RUV_ERR_NONE;
}

ruv_err readonly_set(t_jclue *, object *, long, atom *)
{
    return RUV_ERR_GENERIC;
}

// "cluewindow_rect": the shown window's place, else the stored one.
ruv_err rect_get(object *, object *, long *count, atom **atoms)
{
    double r[4];
    std::copy(g_rect, g_rect + 4, r);
    // A view counts once listen_later has stored it; until then, and for a view with no size, the
    // stored rectangle is answered.
    if (g_instance && live(g_instance->view) && object_attr_getlong(g_instance->view, S("visible"))) {
        double v[4] = {0, 0, 0, 0};
        object_attr_getdouble_array(g_instance->view, S("rect"), 4, v);
        if (v[2] > 0 && v[3] > 0) std::copy(v, v + 4, r);
    }
    *atoms = static_cast<atom *>(sysmem_newptr(4 * sizeof(atom)));
    if (!*atoms) return RUV_ERR_OUT_OF_MEMORY;
    for (int i = 0; i < 4; ++i) atom_setfloat(*atoms + i, r[i]);
    *count = 4;
    return RUV_ERR_NONE;
}

// Needs at least four atoms and ignores further ones. Width and height are raised to 50, so 200
// 200 30 300 is stored as 200 200 50 300. An open window is not moved.
ruv_err rect_set(object *, object *, long count, atom *atoms)
{
    if (count < 4 || !atoms) return RUV_ERR_GENERIC;
    for (int i = 0; i < 4; ++i) g_rect[i] = atom_getfloat(atoms + i);
    g_rect[2] = std::max(g_rect[2], 50.0);
    g_rect[3] = std::max(g_rect[3], 50.0);
    return RUV_ERR_NONE;
}

void read_theme_colour(const char *name, jrgba *into)
{
    // Read into a local first, so a colour the theme lacks leaves the default untouched.
    jrgba c;
    if (jcolor_getcolor(S(name), &c, nullptr) == 0) *into = c;
}

void quit_task(void *)
{
    jclue_shutdown();
}

}  // namespace

void jclue_initclass(void)
{
    if (g_class) return;
    ruvclass *c =
        class_new("jclue", nullptr, reinterpret_cast<method>(jclue_free), sizeof(t_jclue), nullptr, 0, 0);
    class_addmethod(c, reinterpret_cast<method>(jclue_notify), "notify", atomtype_cant, 0);
    class_addmethod(c, reinterpret_cast<method>(jclue_updatelookandfeel), "updatelookandfeel", atomtype_cant,
                    0);
    class_addmethod(c, reinterpret_cast<method>(jclue_updatecommand), "updatecommand", atomtype_cant, 0);
    class_addmethod(c, reinterpret_cast<method>(jclue_okclose), "okclose", atomtype_cant, 0);
    for (const char *name : {"headline", "text"})
        class_addattr(c, attr_offset_new(name, S("symbol"), 0, reinterpret_cast<method>(text_attr_get),
                                         reinterpret_cast<method>(readonly_set), 0));
    class_register(S("nobox"), c);
    g_class = c;
    // Texts written before the class is registered are dropped here; later calls return early and
    // keep them.
    g_headline.clear();
    g_text.clear();
    const char *category = str_tr("Clue");
    preferences_define("cluewindow_rect", "atom", str_tr("Clue Window Location"), "rect", category, 0,
                       reinterpret_cast<method>(rect_get), reinterpret_cast<method>(rect_set), 0);
    preferences_defineoption("cluewindow_startup", str_tr("Clue Window at Startup"), category, &g_startup,
                             nullptr, 0);
    read_theme_colour("clue_system_background", &g_system_bg);
    read_theme_colour("clue_user_background", &g_user_bg);
    read_theme_colour("clue_text", &g_text_colour);
    quittask_install(reinterpret_cast<quittask_fn>(quit_task), nullptr);
}

object *jclue_get(void)
{
    return g_instance ? &g_instance->ob : nullptr;
}

void jclue_show(void)
{
    jclue_initclass();
    if (!g_instance) {
        auto *x = static_cast<t_jclue *>(object_alloc(g_class));
        if (!x) return;
        // The class has no constructor of its own, so the fields are set by hand before
        // make_window can reach them.
        x->patcher = x->textbox = x->headbox = x->view = nullptr;
        x->embedded = x->listening = x->user = 0;
        g_instance = x;
        make_window(x);
        if (!x->patcher) {
            // Runs jclue_free, which also resets g_instance, so the next call starts afresh.
            object_free(x);
            return;
        }
    }
    t_jclue *x = g_instance;
    object *a = app();
    // Read before the clue window is shown, because showing it may change which window is active.
    object *active = a ? static_cast<object *>(object_attr_getobj(a, S("activewindow"))) : nullptr;
    typedmess(x->patcher, S("vis"), 0, nullptr);
    if (!x->embedded) {
        x->embedded = 1;
        object_method(x->patcher, S("imbed"), nullptr);
    }
    // The clue window never takes the focus from the window it explains.
    if (live(active) && zgetfn(active, S("bringtofront"))) object_method(active, S("bringtofront"));
    if (object *view = jpatcher_get_firstview(x->patcher)) {
        object_attr_setobj(view, S("owner"), x);
        object_attr_setlong(view, S("listwindow"), 0);
    }
    if (!x->listening) defer_low(x, reinterpret_cast<method>(listen_later), nullptr, 0, nullptr);
    show_texts(x);
    preferences_setlong(S("cluewindow_startup"), 1);
}

void jclue_writetext(long kind, const char *headline, const char *text)
{
    // A caller may hand back the stored string's own buffer; the pointer test then skips the
    // assignment. Null is stored as an empty text.
    if (headline != g_headline.c_str()) g_headline = headline ? headline : "";
    if (text != g_text.c_str()) g_text = text ? text : "";
    // Kind 1 is a user text and any other value from 0 up a system text; a negative one leaves
    // g_user alone.
    if (kind >= 0) g_user = kind == 1;
    if (g_instance) show_texts(g_instance);
}

void jclue_writemessage(const char *classname, const char *messagename)
{
    char *head = nullptr, *text = nullptr;
    const char *found = jclue_getmessage(classname, messagename, &head, &text);
    // Both failure answers are filtered out here, so a failed look-up leaves the previous clue
    // standing.
    if (found && found != reinterpret_cast<const char *>(-1)) jclue_writetext(0, head, text);
}

const char *jclue_getmessage(const char *classname, const char *messagename, char **headline, char **text)
{
    if (!classname || !messagename) return nullptr;
    ClueTable &t = table();
    auto cls = t.find(S(classname));
    if (cls == t.end()) return reinterpret_cast<const char *>(-1);
    auto clue = cls->second.find(S(messagename));
    if (clue == cls->second.end()) return nullptr;
    // Either output may be null. The pointers are the symbols' own names, so the caller must
    // neither change nor free them.
    if (headline) *headline = const_cast<char *>(clue->second.head->name);
    if (text) *text = const_cast<char *>(clue->second.text->name);
    return clue->second.text->name;
}

void jclue_clear(void)
{
    jclue_writetext(-1, "", "");
}

void jclue_shutdown(void)
{
    // The free passes through jclue_free, which destroys the patcher too. With no instance this
    // does nothing, so it can be called again.
    if (g_instance) object_free(g_instance);
    g_instance = nullptr;
}

// A reference to the live string: its content changes with the next jclue_writetext, so copy it to
// keep it.
const std::string &jclue_lastheadline()
{
    return g_headline;
}

const std::string &jclue_lasttext()
{
    return g_text;
}

bool jclue_lastisusertext()
{
    return g_user;
}

object *jclue_getpatcher()
{
    return g_instance ? g_instance->patcher : nullptr;
}

void jcommand_showclue(t_jcommand *c, const char *fallback)
{
    // With no window open the old texts are emptied rather than kept, so one opened later does not
    // show the clue of an earlier command.
    if (!c || !jclue_get()) {
        jclue_clear();
        return;
    }
    symbol *cluename = jcommand_getcluename(c);
    // The command's own clue name goes first; when it is missing or empty, its message name is
    // looked up instead.
    symbol *key = cluename && cluename != gensym("") ? cluename : jcommand_getmessage(c);
    char *head = nullptr, *text = nullptr;
    const char *found = key ? jclue_getmessage("commands", key->name, &head, &text) : nullptr;
    // A clue with an empty text counts as none, so the label and fallback are used. For a command
    // labelled "Copy" with neither clue nor fallback, headline and text both become the translated
    // "Copy".
    const bool has_text = found && found != reinterpret_cast<const char *>(-1) && *found;
    symbol *labelled = jcommand_getlabel(c);
    const char *label = labelled ? str_tr(labelled->name) : "";
    if (has_text)
        jclue_writetext(0, head && *head ? head : label, text);
    else
        jclue_writetext(0, label, fallback && *fallback ? fallback : label);
}
