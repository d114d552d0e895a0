// The About window: one About object for the program, whose locked patcher (built in
// code, centred on the main display) shows the version, a button that copies the
// support information, the legal notice and the background picture; and the support
// information itself, a dictionary of settings written to the clipboard as JSON text.
#include "app/shell/sysabout.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "app/app_firstuse.h"
#include "app/shell/appobject_internal.h"
#include "kernel/objects/class_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/jmouse.h"
#include "ruv/jpatcher_api.h"
#include "ruv/json.h"
#include "ruv/object.h"
#include "ruv/prefs.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/sysservices.h"
#include "ruv/systemclip.h"
#include "ruv/translation.h"
#include "ruv/typedcall.h"

#ifndef RUV_VERSION_STRING
#define RUV_VERSION_STRING ""
#endif

namespace {

// Erases a handler's own signature so that it fits the class calls. The compiler then no longer
// checks the arguments, so each handler's parameters must match by hand what its message is sent
// with.
template <typename F>
method M(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

symbol *S(const char *s)
{
    return gensym(s);
}

// The background picture in build_patcher repeats this size as literal numbers in its rectangle,
// so a change here has to be made there too.
constexpr double kWidth = 492, kHeight = 444;

const char *const kLegalNotice =
    "Ruv is made by its developers and contributors and comes with no warranty. Its user "
    "interface toolkit is used under the terms of the GNU General Public License.";

// The object header has to stay the first member: object_alloc's result is cast to this struct,
// and the struct's address is passed to the object calls as an object.
struct SysAbout {
    object ob;
    // Owned by the About object. Null before the first show and again once the patcher has been
    // freed; sysabout_show takes null as the sign to build a new one.
    object *patcher;
    // Update checking is off in this program, so there is never a checker.
    object *checker;
};

ruvclass *g_class = nullptr;
// Outlives its window: closing the window clears only the patcher field, and the next show reuses
// this object.
SysAbout *g_about = nullptr;

bool has_box_class(const char *name)
{
    return class_findbyname(S("box"), S(name)) != nullptr;
}

// The first box of a class with no registered name would be refused by the patcher
// with a console line each time the window opens; the window shows without it.
object *add_box(object *patcher, const char *ruvclass, const char *format, ...)
    __attribute__((format(printf, 3, 4)));

// Returns null when the class is not registered, so a caller that uses the box must test for it.
// The arguments are formatted first and then handed over through "%s", so a percent sign in them
// is not read as a format again. Text beyond 2047 bytes is cut off.
object *add_box(object *patcher, const char *ruvclass, const char *format, ...)
{
    if (!has_box_class(ruvclass)) return nullptr;
    char text[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return newobject_sprintf(patcher, "@ruvclass %s %s", ruvclass, text);
}

// A null second word shortens the message: "flags" with "nozoom" goes out as two atoms, "exec"
// with null as one.
void send_window(object *patcher, const char *a, const char *b)
{
    atom av[2];
    atom_setsym(av, S(a));
    long ac = 1;
    if (b) atom_setsym(av + ac++, S(b));
    typedmess(patcher, S("window"), ac, av);
}

// The attachment is what brings the patcher's "free" message to sysabout_notify. Attaching fails
// for an object that has no registered name, so the patcher is then registered under a unique one
// and attached again.
void listen_to(SysAbout *x, object *patcher)
{
    if (object_attach_byptr(x, patcher) != RUV_ERR_NONE) {
        object_register(S("nobox"), symbol_unique(), patcher);
        object_attach_byptr(x, patcher);
    }
}

// Gives back a patcher that the caller owns, or null when the dictionary or the patcher could not
// be made. Boxes whose class is not registered are left out without failing the build.
object *build_patcher(SysAbout *x)
{
    rect display{0, 0, 0, 0};
    jmonitor_getdisplayrect(0, 0, &display);
    // Half the window's size is taken off the display's centre. On a 1920 by 1080 display at 0, 0
    // this gives left 960 - 246 = 714 and top 540 - 222 = 318.
    const double left = display.x + display.width / 2 - kWidth / 2;
    const double top = display.y + display.height / 2 - kHeight / 2;
    dictionary *d = dictionary_sprintf(
        "@defrect %.6f %.6f %.6f %.6f @presentation 0 @noedit 1 @toolbarid \"\"", left, top, kWidth, kHeight);
    if (!d) return nullptr;
    atom a;
    atom_setobj(&a, d);
    auto *p = static_cast<object *>(object_new_typed(S("nobox"), S("jpatcher"), 1, &a));
    // The dictionary still belongs to this function after the constructor has read it, so it is
    // freed before the null test, on success and failure alike.
    object_free(d);
    if (!p) return nullptr;
    object_attr_setlong(p, S("locked"), 1);
    object_attr_setsym(p, S("title"), symbol_tr(S("About Ruv 8")));
    object_attr_setlong(p, S("noedit"), 1);
    // The flags are sent ahead of "exec", so that they are already set when it runs.
    send_window(p, "flags", "nozoom");
    send_window(p, "flags", "nominimize");
    send_window(p, "flags", "nogrow");
    send_window(p, "exec", nullptr);
    listen_to(x, p);

    // The size must not go below the 256 bytes that sysabout_getversion may write.
    char version[256];
    sysabout_getversion(version);
    const char *font = preferences_getsystemfontname()->name;
    add_box(p, "comment",
            "@patching_rect 17 0 220 12 @fixwidth 1 @text \"%s\" @textcolor 0.8 0.8 0.8 1 @fontsize 11 "
            "@bgcolor 1 1 1 0 @fontname \"%s\"",
            version, font);
    add_box(p, "textbutton",
            "@varname about_tb @patching_rect 240 0 227 20 @text \"Copy support information to clipboard\" "
            "@selectioncolor 0.55 0.55 0.55 1 @bgcolor 0 0 0 0 @textcolor 0.8 0.8 0.8 1 "
            "@color 0.96 0.82 0.15 1 @bgcolor 0 0 0 0 @fontname \"%s\"",
            font);
    // The leading ";" leaves the message's first line empty, so nothing goes to the outlet; the
    // rest is addressed to whatever is bound to "ruv". The text is passed as an argument with its
    // quotes, which keep it one value of the attribute.
    add_box(p, "message", "@hidden 1 @varname about_mm @patching_rect 301 239 180 32 @text %s",
            "\"; ruv copysupportinfotoclipboard\"");
    // Script message for a hidden cord from outlet 0 of "about_tb" to inlet 0 of "about_mm". Both
    // names are the varnames given to the boxes above and must change together with them.
    atom cord[6];
    atom_setsym(cord, S("hidden"));
    atom_setsym(cord + 1, S("connect"));
    atom_setsym(cord + 2, S("about_tb"));
    atom_setlong(cord + 3, 0);
    atom_setsym(cord + 4, S("about_mm"));
    atom_setlong(cord + 5, 0);
    // Either box may have been skipped by add_box, and a cord needs both ends.
    if (has_box_class("textbutton") && has_box_class("message")) typedmess(p, S("script"), 6, cord);
    add_box(
        p, "comment",
        "@patching_rect 24 364 464 60 @text \"%s\" @fontname \"%s\" @fontsize 11 @textcolor 0.8 0.8 0.8 1",
        kLegalNotice, font);
    // The picture is the window's background: drawn under the text and the button.
    if (object *picture = add_box(
            p, "svgcolor", "@patching_rect 0 0 492 444 @filename aboutbox.svg @draggable 0 @freesize 1"))
        jbox_setbackground(reinterpret_cast<jbox *>(picture), 1);
    return p;
}

// Makes the object without a window. Both pointers are set to null at once, so sysabout_free can
// run on an object that was never shown.
void *sysabout_new()
{
    auto *x = static_cast<SysAbout *>(object_alloc(g_class));
    if (!x) return nullptr;
    x->patcher = nullptr;
    x->checker = nullptr;
    return x;
}

void sysabout_free(SysAbout *x)
{
    if (x->checker) object_free(x->checker);
    x->checker = nullptr;
    if (object *p = x->patcher) {
        // The field is cleared and the object detached before the patcher is freed, so a "free"
        // notice from that patcher can no longer match in sysabout_notify.
        x->patcher = nullptr;
        object_detach_byptr(x, p);
        object_free(p);
    }
    // Whoever frees the object, the global does not keep a dangling pointer, and a later show
    // makes a new one.
    if (g_about == x) g_about = nullptr;
}

// Runs when the patcher goes away by itself, for instance when its window is closed. The patcher
// is already being freed then, so the pointer is only dropped; freeing it here would free it
// twice.
void sysabout_notify(SysAbout *x, symbol *, symbol *msg, void *sender, void *)
{
    if (msg == S("free") && sender && sender == x->patcher) x->patcher = nullptr;
}

long sysabout_updatecommand(SysAbout *x, symbol *name, long *)
{
    return object_commandenabled(x, name);
}

}  // namespace

void sysabout_makeclass(void)
{
    // Guards against entering again while the class is being made; the g_class test covers calls
    // after it is done.
    DeferredMaker making(sysabout_makeclass);
    if (!making.first() || g_class) return;
    ruvclass *c =
        class_new("sysabout", M(sysabout_new), M(sysabout_free), (long)sizeof(SysAbout), nullptr, 0);
    class_addmethod(c, M(sysabout_notify), "notify", atomtype_cant, 0);
    class_addmethod(c, M(sysabout_updatecommand), "updatecommand", atomtype_cant, 0);
    class_register(S("nobox"), c);
    g_class = c;
}

namespace {

void register_class()
{
    if (!g_class) sysabout_makeclass();
}

// ---- support information --------------------------------------------------------------

dictionary *g_supportinfo = nullptr;

// The round trip through float keeps the 32-bit rounding visible: a stored 0.1 is reported as
// about 0.100000001.
double preference_float(const char *name)
{
    // Preferences keep these as 32-bit values.
    return (double)(float)preferences_getfloat(S(name));
}

}  // namespace

void sysabout_getversion(char *text)
{
    if (!text) return;
    // Writes at most 255 characters and the terminator, whatever the caller's real buffer size,
    // and cuts a longer text.
    std::snprintf(text, 256, "%s %s (64-bit %s)", str_tr("Version"), RUV_VERSION_STRING, "mac");
}

// Makes only what is missing: class, About object, patcher. With the window already open it just
// sends "vis" to the existing patcher. A failure at any stage returns without a message.
void sysabout_show(void)
{
    register_class();
    if (!g_about) g_about = static_cast<SysAbout *>(sysabout_new());
    if (!g_about) return;
    if (!g_about->patcher) g_about->patcher = build_patcher(g_about);
    object *p = g_about->patcher;
    if (!p) return;
    typedmess(p, S("vis"), 0, nullptr);
    // Done after "vis" and on each show, because the view may be a new one; without a view there
    // is nothing to own.
    if (object *view = jpatcher_get_firstview(p)) object_attr_setobj(view, S("owner"), g_about);
}

object *sysabout_get(void)
{
    return g_about ? &g_about->ob : nullptr;
}

object *sysabout_getpatcher(void)
{
    return g_about ? g_about->patcher : nullptr;
}

namespace appobject {

// Later calls return at once, so the dictionary and its binding stay the same until
// sysabout_shutdown.
void supportinfo_init(void)
{
    if (g_supportinfo) return;
    g_supportinfo = dictionary_new();
    if (!g_supportinfo) return;
    char version[256];
    sysabout_getversion(version);
    dictionary_appendstring(g_supportinfo, S("version"), version);
    dictionary_appendstring(g_supportinfo, S("platform"), "mac");
    dictionary_appendstring(g_supportinfo, S("arch"), "x64");
    const char *os = sysinfo_getosversionstring();
    dictionary_appendstring(g_supportinfo, S("osversion"), os ? os : "");
    // The binding lends the dictionary out by name; g_supportinfo stays the owner and frees it.
    S("#ruv:supportinfo")->thing = g_supportinfo;
}

void copysupportinfotoclipboard(AppObject *x)
{
    dictionary *d = g_supportinfo;
    // Copies only while the name is still bound to this program's own dictionary, so one bound by
    // someone else is neither changed nor exported.
    if (!d || S("#ruv:supportinfo")->thing != d) return;
    object *clipboard = static_cast<object *>(object_new(S("nobox"), S("clipboard")));
    if (!clipboard) return;
    const bool overdrive = preferences_getlong(S("overdrive")) != 0;
    // Settings that can change are read here, at the moment of copying, while those from
    // supportinfo_init stay as they were.
    dictionary_appendlong(d, S("eventinterval"), x->eventinterval);
    dictionary_appendfloat(d, S("schedinterval"), preference_float("interval"));
    dictionary_appendstring(d, S("overdrive"), overdrive ? "on" : "off");
    dictionary_appendlong(d, S("pollthrottle"), preferences_getlong(S("pollthrottle")));
    dictionary_appendlong(d, S("queuethrottle"), preferences_getlong(S("queuethrottle")));
    dictionary_appendlong(d, S("sysqelemthrottle"), preferences_getlong(S("sysqelemthrottle")));
    dictionary_appendfloat(d, S("refreshrate"), preference_float("refreshrate"));
    dictionary_appendfloat(d, S("schedslop"), preference_float("slop"));
    dictionary_appendlong(d, S("eventprobing"), preferences_getlong(S("eventprobing")));
    dictionary_appendstring(d, S("mixerparallel"), x->mixerparallel ? "on" : "off");
    dictionary_appendlong(d, S("mixercrossfade"), x->mixergbitmode);
    dictionary_appendfloat(d, S("mixerlatency"), x->mixerlatency);
    dictionary_appendfloat(d, S("mixerramptime"), x->mixerramptime);
    // Either preference may give null; the dictionary then gets an empty symbol in its place.
    symbol *video = preferences_getsym(S("videoengine")), *gl = preferences_getsym(S("glengine"));
    dictionary_appendsym(d, S("videoengine"), video ? video : S(""));
    dictionary_appendsym(d, S("glengine"), gl ? gl : S(""));
    // No package manager is part of this program, so no package is installed.
    dictionary_appenddictionary(d, S("packages"), reinterpret_cast<object *>(dictionary_new()));
    if (jsonwriter *w = jsonwriter_new()) {
        ruv_handle out = nullptr;
        // The tests run in order: writing and fetching must both return 0, then handle, pointer
        // and first character are checked before use. On failure or empty output the clipboard
        // keeps what it had.
        if (jsonwriter_writedictionary(w, d) == 0 && jsonwriter_getoutput(w, &out) == 0 && out && *out &&
            **out)
            systemclip_puttext(*out, (long)std::strlen(*out));
        object_free(w);
    }
    object_free(clipboard);
}

void sysabout_shutdown(void)
{
    // Freeing the object also frees an open patcher, through sysabout_free.
    if (g_about) object_free(g_about);
    g_about = nullptr;
    if (g_supportinfo) {
        // Unbinds before freeing, so that the name does not point to a dead dictionary, but leaves
        // a binding that someone else has put there.
        if (S("#ruv:supportinfo")->thing == g_supportinfo) S("#ruv:supportinfo")->thing = nullptr;
        object_free(g_supportinfo);
        g_supportinfo = nullptr;
    }
}

}  // namespace appobject
