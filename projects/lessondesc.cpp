// The lesson step panel, class "lessondesc": a small patcher built in code and shown in
// a pop-up beside the work patcher while a movie lesson plays. It shows one step's
// number and text, the "How to Use Lessons" picture before the lesson starts, or the
// completion panel with its three buttons. The step text comes from the lesson document,
// so its markup box is document text. The learner may drag the panel by its title bar;
// the place is kept for the panels that follow, for as long as the program runs.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "kernel/objects/class_internal.h"
#include "objects/ui/uiboxes.h"
#include "projects/project_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/defer.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/jfont.h"
#include "ruv/jgraphics.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jsvg.h"
#include "ruv/lessonwindow.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/prefs.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/translation.h"
#include "ruv/typedcall.h"

namespace {

using project_detail::M;
using project_detail::S;

// Ties together a patcher, the view that shows it and the window that acts on its buttons.
// Creation fills in the step, builds and sizes the patcher, then makes a view beside the owner
// view and shows it. Mouse-down notices from the buttons come back to ld_notify, which either
// calls the lesson window or queues the panel's own release. Panel and patcher end together,
// whichever is freed first, and the pointers are cleared in an order that stops either being freed
// twice. The picture size and the dragged position are file-wide and shared by successive panels.
struct t_lessondesc {
    object ob;
    object *patcher;
    object *view;
    // Not owned; it is tested with alive() before each use, since the owner view can go away
    // before the panel does.
    object *ownerview;
    // Horizontal distance from the owner view's left edge to the point the panel is placed
    // against.
    long offset;
    object *textbox;
    object *titlebox;
    long step;
    symbol *text;
    // Boxes made only for the completion panel. Notices come from the object inside a box, so
    // ld_notify compares against inner() of these.
    object *save, *close, *replay;
    object *closebutton;
    object *window;
};

ruvclass *s_class = nullptr;

// The size of the introduction's picture, read once it is found.
double s_introwidth = 0, s_introheight = 0;
// Where the learner left the last panel: from the owner view's right edge to the
// panel's right edge, and from the owner view's top to the panel's top.
double s_right = 20, s_top = 10;

// Both markers share the step field with real step numbers, so an ordinary step must be neither
// 1000 nor -1.
constexpr long kCompleted = 1000;
constexpr long kIntro = -1;

bool alive(void *o)
{
    return o && !object_isnogood(static_cast<object *>(o));
}

// Gives null for a missing or freed box, which lets callers skip a box that could not be made.
object *inner(object *box)
{
    return alive(box) ? jbox_get_object(box) : nullptr;
}

const char *system_font()
{
    symbol *font = preferences_getsystemfontname();
    return font && *font->name ? font->name : "Arial";
}

void read_intro_size()
{
    // Once both sizes are positive the file is not read again; after a failed lookup they stay 0
    // and the next panel tries again.
    if (s_introwidth > 0 && s_introheight > 0) return;
    char name[MAX_FILENAME_CHARS] = "lessonintro.svg";
    short path = 0;
    long type = 0;
    if (locatefile_extended(name, &path, &type, nullptr, 0) != 0) return;
    if (t_jsvg *svg = jsvg_create_from_file(name, path)) {
        jsvg_get_size(svg, &s_introwidth, &s_introheight);
        jsvg_destroy(svg);
    }
}

// Subscribes the panel to the object inside the box, which is how its mouse-down reaches
// ld_notify. The box is passed through so that creation and attachment fit in one expression.
object *attach(t_lessondesc *x, object *box)
{
    if (object *o = inner(box)) object_attach_byptr_register(x, o, S("box"));
    return box;
}

object *text_button(t_lessondesc *x, const char *text, double left)
{
    object *box = newobject_sprintf(
        x->patcher, "@ruvclass textbutton @fontname %s @fontsize 13 @patching_rect %g 42 99 26",
        system_font(), left);
    // The translated label is set as an attribute rather than put in the format string, so spaces
    // or an @ in it are not parsed as box arguments.
    if (object *o = inner(box)) object_attr_setsym(o, S("text"), S(str_tr(text)));
    return attach(x, box);
}

void caption(t_lessondesc *x, const char *text, double left, double width)
{
    object *box = newobject_sprintf(x->patcher,
                                    "@ruvclass comment @fontname %s @fontsize 13 @textcolor 1 1 1 1 "
                                    "@textjustification 1 @patching_rect %g 75 %g 38",
                                    system_font(), left, width);
    if (object *o = inner(box)) {
        atom a;
        atom_setsym(&a, S(str_tr(text)));
        typedmess(o, S("set"), 1, &a);
    }
}

// Lines the text takes at 12 points in the panel's width, and the height of one.
void text_lines(const char *text, long *lines, double *lineheight)
{
    t_jfont *font =
        jfont_create(system_font(), JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_NORMAL, 12);
    double w = 0, h = 0;
    // Only the height is used; the sample word's width is discarded.
    jfont_text_measure(font, "foo", &w, &h);
    *lineheight = std::round(h);
    *lines = 0;
    if (t_jtextlayout *layout = jtextlayout_create(); layout && text && *text) {
        // 204 is the ordinary panel's width of 220 less the markup box's border of 8 on both
        // sides. Change these together, or the line count no longer fits the text shown.
        jtextlayout_set(layout, text, font, 0, 0, 204, 1000, JGRAPHICS_TEXT_JUSTIFICATION_LEFT, 0);
        double tw = 0, th = 0;
        jtextlayout_measuretext(layout, 0, -1, 1, &tw, &th, lines);
        jtextlayout_destroy(layout);
    } else if (layout) {
        // Empty text leaves the line count at 0, but the layout was still created and has to be
        // released.
        jtextlayout_destroy(layout);
    }
    jfont_destroy(font);
}

void makepatcher(t_lessondesc *x)
{
    x->patcher = project_detail::code_patcher(
        dictionary_sprintf("@defrect 0 0 1000 1000 @bgcolor 1. 1. 1. 0. @presentation 0 @boxfadetime 0 "
                           "@noedit 1 @toolbarid \"\""));
    if (!x->patcher) return;

    double W = 220, H = 0;
    object *picture = nullptr;
    if (x->step == kCompleted) {
        x->save = text_button(x, "Save", 26);
        x->close = text_button(x, "Close", 146);
        x->replay = text_button(x, "Replay", 266);
        caption(x, "your work in a new file", 27, 97);
        caption(x, "without saving your patcher", 146, 99);
        caption(x, "the lesson video", 281, 90);
        W = 385;
        H = 142;
    } else if (x->step == kIntro) {
        picture = newobject_sprintf(x->patcher,
                                    "@ruvclass svgcolor @draggable 0 @filename lessonintro.svg "
                                    "@patching_rect 10 36 %g %g",
                                    s_introwidth, s_introheight);
        // The picture sits at 10, 36, so a 300 by 200 picture gives a panel of 320 by 246, with 10
        // left free at the left, right and bottom.
        W = s_introwidth + 20;
        H = s_introheight + 46;
    } else {
        long lines = 0;
        double lineheight = 0;
        text_lines(x->text ? x->text->name : "", &lines, &lineheight);
        // One spare line is added to the measured ones: 3 lines of height 15 give 4 * 15 + 32 =
        // 92.
        H = static_cast<double>(lines + 1) * lineheight + 32;
    }
    rect r{0, 0, W, H};
    // Replaces the 1000 by 1000 default; positionview later reads this size back and changes only
    // the position.
    jpatcher_set_rect(x->patcher, &r);
    x->closebutton =
        attach(x, newobject_sprintf(x->patcher, "@ruvclass closebutton @patching_rect %g 5 13 13", W - 19));
    x->titlebox = newobject_sprintf(
        x->patcher, "@ruvclass lessondescui @stepnumber %ld @patching_rect 0 0 %g %g", x->step, W, H);
    if (object *o = inner(x->titlebox)) object_attr_setobj(o, S("parent"), &x->ob);
    x->textbox = newobject_sprintf(x->patcher,
                                   "@ruvclass markup @border 8 @fontname %s @fontsize 12 @textcolor 1 1 1 1 "
                                   "@patching_rect 0 24 %g %g",
                                   system_font(), W, H - 16);
    // Sent before prepend2 delivers the step text, so the box is already in this mode when the
    // text arrives.
    if (object *o = inner(x->textbox)) object_method(o, S("datamarkup"), reinterpret_cast<void *>(1));
    if (x->step == kIntro) {
        // The text box made just above overlaps the picture, so the picture is raised over it.
        if (alive(picture)) jbox_bringtofront(reinterpret_cast<jbox *>(picture));
    } else if (x->step != kCompleted) {
        if (alive(x->textbox)) jbox_bringtofront(reinterpret_cast<jbox *>(x->textbox));
        if (object *o = inner(x->textbox)) object_method(o, S("prepend2"), x->text ? x->text->name : "");
    }
    // Lets ld_notify hear the patcher being freed; without it x->patcher would be left dangling.
    object_attach_byptr_register(x, x->patcher, S("nobox"));
}

// Needs a patcher that already has its size. With no live owner view the owner rectangle is all
// zeros, so the place is worked out from the screen origin plus the offset.
void positionview(t_lessondesc *x)
{
    rect owner{}, panel{};
    if (alive(x->ownerview)) patcherview_get_rect(x->ownerview, &owner);
    jpatcher_get_rect(x->patcher, &panel);
    const double left = owner.x + static_cast<double>(x->offset);
    if (x->step == kIntro) {
        // The introduction is centred on the offset point and ignores the remembered place: with
        // the owner at x 100, offset 400 and width 320, x is 500 - 160 = 340.
        panel.x = left - 0.5 * panel.width;
        panel.y = owner.y + 30;
    } else {
        // The right edge is what is kept, so panels of different widths line up there. With the
        // owner at x 100, offset 400, s_right 20 and width 220, x is 520 - 220 = 300.
        panel.x = left + s_right - panel.width;
        panel.y = owner.y + s_top;
    }
    jpatcher_set_rect(x->patcher, &panel);
}

void makepatcherview(t_lessondesc *x)
{
    if (!x->patcher) return;
    positionview(x);
    dictionary *d = dictionary_sprintf(
        "@autodismiss 0 @followownerview 1 @borderthickness 0. @bordercornersize 2. @candragbackground 1");
    if (!d) return;
    if (alive(x->ownerview)) dictionary_appendobject_flags(d, S("ownerview"), x->ownerview, 1);
    atom av[3];
    atom_setobj(av, x->patcher);
    atom_setsym(av + 1, S("jpopupholder"));
    atom_setobj(av + 2, d);
    x->view = static_cast<object *>(object_new_typed(S("nobox"), S("patcherview"), 3, av));
    // The dictionary only carries construction arguments and is freed here whether or not a view
    // was made.
    object_free(d);
    if (x->view) object_attr_setobj(x->view, S("owner"), &x->ob);
}

void free_later(t_lessondesc *x)
{
    object_free(x);
}

// Any earlier view is freed and a new one built, so calling this again also puts the panel back at
// its computed place.
void ld_vis(t_lessondesc *x)
{
    if (alive(x->view)) object_free(x->view);
    x->view = nullptr;
    makepatcherview(x);
    if (x->view) patcherview_set_visible(x->view, 1);
}

void ld_invis(t_lessondesc *x)
{
    // Deferred because this is called on the panel itself; freeing it at once would pull the
    // object from under the running call.
    defer_low(x, M(free_later), nullptr, 0, nullptr);
}

long ld_isvisible(t_lessondesc *x)
{
    return alive(x->view) && patcherview_get_visible(x->view) ? 1 : 0;
}

void ld_getpanelrect(t_lessondesc *x, rect *r)
{
    // Without a live view the caller's rectangle is left untouched, so it should be initialised
    // beforehand.
    if (r && alive(x->view)) patcherview_get_rect(x->view, r);
}

void ld_movepanel(t_lessondesc *x, rect *r)
{
    if (!r || !alive(x->view)) return;
    patcherview_set_rect(x->view, r);
    rect owner{};
    if (alive(x->ownerview)) patcherview_get_rect(x->ownerview, &owner);
    // Negative when the panel ends inside the owner: a panel at x 250, 220 wide, over an owner at
    // x 100, 400 wide, gives 470 - 500 = -30.
    s_right = (r->x + r->width) - (owner.x + owner.width);
    s_top = r->y - owner.y;
}

void *ld_notify(t_lessondesc *x, symbol *, symbol *msg, void *sender, void *)
{
    auto *from = static_cast<object *>(sender);
    if (!from) return nullptr;
    if (msg == S("free") && from == x->patcher) {
        object_detach_byptr(x, x->patcher);
        // The patcher is already being freed, so it must be cleared before object_free(x); ld_free
        // then finds null and does not free it again.
        x->patcher = nullptr;
        x->view = nullptr;
        object_free(x);
        return nullptr;
    }
    if (msg != S("mousedown")) return nullptr;
    // For a box that was not made inner() gives null, which cannot match because a null sender has
    // already returned.
    if (from == inner(x->closebutton))
        defer_low(x, M(free_later), nullptr, 0, nullptr);
    else if (from == inner(x->close))
        lessonwindow_closeworkpatcher(x->window);
    else if (from == inner(x->save))
        lessonwindow_saveworkpatcher(x->window);
    else if (from == inner(x->replay))
        lessonwindow_replaylessonvideo(x->window);
    return nullptr;
}

void ld_free(t_lessondesc *x)
{
    if (alive(x->patcher)) {
        // Detaching first keeps the patcher's free notice from coming back to a panel that is
        // itself being freed. The view goes before the patcher it shows.
        object_detach_byptr(x, x->patcher);
        object *p = x->patcher;
        x->patcher = nullptr;
        if (alive(x->view)) object_free(x->view);
        x->view = nullptr;
        object_free(p);
    }
}

}  // namespace

// Returns null if the class, the object or the patcher cannot be made. The panel is returned
// already shown, and it may later free itself when its close button is pressed or its view is
// dismissed, so a caller's pointer can go stale.
object *lessondesc_new(object *ownerview, object *window, long step, const char *text, long offset)
{
    lessondesc_initclass();
    if (!s_class) return nullptr;
    // Has to come before makepatcher, which sizes the introduction from these values.
    read_intro_size();
    auto *x = static_cast<t_lessondesc *>(object_alloc(s_class));
    if (!x) return nullptr;
    object_register(S("nobox"), symbol_unique(), x);
    x->ownerview = alive(ownerview) ? ownerview : nullptr;
    x->window = window;
    x->step = step;
    x->text = S(text ? text : "");
    x->offset = offset;
    makepatcher(x);
    if (!x->patcher) {
        // With no patcher ld_free has nothing to release, so this partly built panel can go
        // through the normal free.
        object_free(x);
        return nullptr;
    }
    ld_vis(x);
    return &x->ob;
}

// Either pointer may be null when only one value is wanted.
void lessondesc_getorigin(double *right, double *top)
{
    if (right) *right = s_right;
    if (top) *top = s_top;
}

void lessondesc_initclass(void)
{
    DeferredMaker making(lessondesc_initclass);
    if (!making.first() || s_class) return;
    // makepatcher creates lessondescui boxes, so that class is set up first.
    lessondescui_initclass();
    ruvclass *c = class_new("lessondesc", nullptr, M(ld_free), sizeof(t_lessondesc), nullptr, 0);
    // These take raw pointers or return plain values, so they are registered as untyped and cannot
    // be called as ordinary messages with atoms.
    const std::pair<const char *, method> cant[] = {
        {"notify", M(ld_notify)},       {"patcherview_invis", M(ld_invis)},
        {"isvisible", M(ld_isvisible)}, {"getpanelrect", M(ld_getpanelrect)},
        {"movepanel", M(ld_movepanel)},
    };
    for (const auto &[name, fn] : cant) class_addmethod(c, fn, name, atomtype_cant, 0);
    class_addmethod(c, M(ld_vis), "vis", 0);
    // The three attributes can be read but not set, since the panel itself manages the fields
    // behind them.
    class_addattr(c, attr_offset_new("patcher", S("object"), ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET, nullptr,
                                     nullptr, offsetof(t_lessondesc, patcher)));
    class_addattr(c, attr_offset_new("view", S("object"), ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET, nullptr,
                                     nullptr, offsetof(t_lessondesc, view)));
    class_addattr(c, attr_offset_new("step", S("long"), ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET, nullptr,
                                     nullptr, offsetof(t_lessondesc, step)));
    class_register(S("nobox"), c);
    // Set last, so a non-null s_class means the methods and attributes are in place and the class
    // is registered.
    s_class = c;
}
