// The device header of a vrvd~ box: a small patcher of its own holding a power button,
// the device's name, a snapshot button and the snapshot recall controls, laid out along
// the box's width, whose clicks and whose owner's attribute changes come back here.
#include <algorithm>
#include <cstdio>

#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/defer.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/eventcontext.h"
#include "ruv/jcolor.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/prefs.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/translation.h"
#include "ruv/typedcall.h"
#include "ruvtilde.h"

namespace {

// The event context a snapshot taken from the header runs in (a command from the UI).
constexpr long kSnapshotCommand = 772;
// Side of the square buttons in patcher units; with kButtonY a button spans 6 to 20 vertically.
constexpr double kButton = 14.0;
constexpr double kButtonY = 6.0;

symbol *S(const char *s)
{
    return gensym(s);
}

template <typename F>
method M(F fn)
{
    // Going through void (*)(void) drops the signature, so nothing checks it: a function passed
    // here must already take exactly the arguments its caller will send.
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

// A named interface colour; a theme without it gives the fallback.
jrgba colour(const char *name, jrgba fallback)
{
    jrgba c = fallback;
    // On failure the untouched fallback is returned rather than c, so whatever the lookup may have
    // left in c does not matter.
    if (jcolor_getcolor(S(name), &c, nullptr) != 0) return fallback;
    return c;
}

jrgba header_background()
{
    // The panel behind the controls and the white parts of the button images both take this
    // colour, which lets the images blend into the panel.
    return colour("plugintoolbar_header_background", jrgba{0.2, 0.2, 0.2, 1.0});
}

void send_long(object *o, const char *selector, long value)
{
    // A null target is ignored, so callers can pass t->power without testing whether the button
    // was made.
    if (!o) return;
    atom a;
    atom_setlong(&a, value);
    object_method_typed(o, S(selector), 1, &a, nullptr);
}

void send_floats(object *o, const char *selector, const jrgba &from, const jrgba &to)
{
    // The receiver gets one list of eight floats: red, green, blue and alpha of the colour to
    // replace, then the same four of its replacement.
    atom a[8];
    const double values[8] = {from.red, from.green, from.blue, from.alpha,
                              to.red,   to.green,   to.blue,   to.alpha};
    for (int i = 0; i < 8; ++i) atom_setfloat(a + i, values[i]);
    object_method_typed(o, S(selector), 8, a, nullptr);
}

// A box of the header from its text, with its hint translated and quoted.
object *make_button(t_plugintoolbar *t, object *patcher, const char *svg, const char *hint)
{
    // The quotes keep a hint of several words, such as Recall Snapshot, together as one value when
    // the box text is parsed.
    char quoted[256];
    std::snprintf(quoted, sizeof quoted, "\"%s\"", str_tr(hint));
    object *b =
        newobject_sprintf(patcher,
                          "@ruvclass svgcolor @patching_rect -10 -10 100 100 @filename %s @draggable 0 "
                          "@presentation 1 @hint %s",
                          svg, quoted);
    if (!b) return nullptr;
    // Attaching the target to the button is what brings the button's mousedown to
    // plugintoolbar_notify, which tells the buttons apart by sender. The rectangle in the text
    // above is only provisional; plugintoolbar_resizeforrect sets the real one.
    object_attach_byptr(t->target, b);
    plugintoolbar_colormap(b, false);
    return b;
}

void place(object *o, symbol *kind, double x, double y, double w, double h)
{
    if (!o) return;
    rect r{x, y, w, h};
    jbox_set_rect_for_sym(o, kind, &r);
}

// Has the argument list defer_low expects; plugintoolbar_notify queues it, so the recall runs
// after the click has been dealt with.
void send_restore(object *owner, symbol *, long, atom *)
{
    object_method(owner, S("restore"));
}

}  // namespace

// Resets every field before storing the four given ones, so it has to run before
// plugintoolbar_makeobjects. It frees nothing: a toolbar still in use must go through
// plugintoolbar_forget, with its patcher kept elsewhere.
void plugintoolbar_init(t_plugintoolbar *t, object *owner, object *target, object *box, double height)
{
    *t = t_plugintoolbar{};
    t->owner = owner;
    t->target = target;
    t->box = box;
    t->height = height;
}

// Gives back a new, empty patcher, or null when the dictionary or the patcher cannot be made. The
// caller has to keep it and free it; the toolbar only borrows it once plugintoolbar_makeobjects is
// called.
object *plugintoolbar_makepatcher(object *owner, object *box, const char *title)
{
    const jrgba bg = colour("plugintoolbar_background", jrgba{0.0, 0.0, 0.0, 0.0});
    dictionary *d = dictionary_sprintf(
        "@defrect %.6f %.6f %.6f %.6f @bgcolor %.6f %.6f %.6f %.6f @presentation 0 @toolbarvisible 0 @noedit "
        "1",
        0.0, 0.0, 100.0, 200.0, bg.red, bg.green, bg.blue, bg.alpha);
    if (!d) return nullptr;
    atom a;
    atom_setobj(&a, d);
    auto *patcher = static_cast<object *>(object_new_typed(S("nobox"), S("jpatcher"), 1, &a));
    // The dictionary is needed only while the patcher is constructed, so it goes here, before the
    // null test, and is released on failure too.
    object_free(d);
    if (!patcher) return nullptr;
    if (box) object_obex_storeflags(patcher, S("#B"), box, ELEMENT_KEEP);
    if (owner) object_attach_byptr_register(owner, patcher, S("nobox"));
    object_attr_setsym(patcher, S("title"), S(title ? title : ""));
    return patcher;
}

void plugintoolbar_makeobjects(t_plugintoolbar *t, object *patcher, const char *title)
{
    // Stored before the test: a null patcher leaves the toolbar in the state where layout and
    // notify return at once.
    t->patcher = patcher;
    if (!patcher) return;
    char quoted[256];
    std::snprintf(quoted, sizeof quoted, "\"%s\"", str_tr("Device On/Off"));
    t->power =
        newobject_sprintf(patcher,
                          "@ruvclass svgcolor @patching_rect %.2f %.2f %.2f %.2f @filename audiopower.svg "
                          "@draggable 0 @presentation 1 @hint %s",
                          10.5, kButtonY, kButton, kButton, quoted);
    if (t->power) {
        object_attach_byptr(t->target, t->power);
        plugintoolbar_colormap(t->power, false);
        // The button starts out matching the owner's active attribute, or lit when there is no
        // owner; later changes arrive through plugintoolbar_notify.
        send_long(t->power, "int", t->owner ? object_attr_getlong(t->owner, S("active")) : 1);
    }
    symbol *font = preferences_getsystemfontname();
    // The title starts at x 35, which is the power button's 10.5 plus its width of 14 and another
    // 10.5 of space. Its width of 200 is provisional and is cut to fit when the header is laid
    // out.
    t->title =
        newobject_sprintf(patcher,
                          "@ruvclass comment @patching_rect %.2f %2f %.2f %.2f @textcolor 0.9 0.9 0.9 1.0 "
                          "@fontname %s @presentation 1 @fontsize %ld @truncate 1",
                          35.0, 2.0, 200.0, 18.0, font && *font->name ? font->name : "Arial", 13L);
    if (t->title) {
        atom a;
        atom_setsym(&a, S(title ? title : ""));
        object_method_typed(t->title, S("set"), 1, &a, nullptr);
    }
    t->snapshot = make_button(t, patcher, "snapshot.svg", "Snapshot");
    std::snprintf(quoted, sizeof quoted, "\"%s\"", str_tr("Recall Snapshot"));
    t->recall = newobject_sprintf(
        patcher, "@ruvclass toolbarsnapshotmenu @patching_rect -10 -10 100 100 @presentation 1 @hint %s",
        quoted);
    if (t->recall) {
        // The menu is handed the owner directly and works on its snapshots itself, which is why
        // plugintoolbar_notify has no case for t->recall.
        object_attr_setobj(t->recall, S("snapshotobject"), t->owner);
        object_attach_byptr(t->target, t->recall);
    }
    t->restore = make_button(t, patcher, "restorelist.svg", "Recall Snapshot");
    const jrgba panel = header_background();
    t->background =
        newobject_sprintf(patcher,
                          "@ruvclass panel @presentation 1 @patching_rect -10 -10 100 100 @mode 0 "
                          "@rounded 0 @bgcolor %.2f %.2f %.2f %.2f",
                          panel.red, panel.green, panel.blue, panel.alpha);
}

// Recolours an image by mapping its white to the header background and its black to a foreground
// colour, once for the off state and once for the on state. Highlight changes only the foreground
// of the off state, so calling again with the other value switches it back.
void plugintoolbar_colormap(object *button, bool highlight)
{
    if (!button) return;
    const jrgba white{1, 1, 1, 1}, black{0, 0, 0, 1};
    const jrgba background = header_background();
    send_floats(button, "remap_off", white, background);
    send_floats(button, "remap_on", white, background);
    send_floats(button, "remap_off", black,
                highlight ? colour("local_audiocolor", jrgba{0.455, 0.62, 0.2, 1.0})
                          : colour("toolbar_enabled_off", jrgba{0.55, 0.55, 0.55, 1.0}));
    send_floats(button, "remap_on", black, colour("toolbar_enabled_on", jrgba{0.9, 0.9, 0.9, 1.0}));
}

// Lays the controls out from the right edge. For a width of 300, recall and restore go to x 275.5,
// snapshot to 240.5, and a title at x 35 becomes 203.5 wide. Without a restore button, snapshot
// takes the 275.5 place itself.
void plugintoolbar_resizeforrect(t_plugintoolbar *t, symbol *kind, double width)
{
    for (object *o : {t->restore, t->recall})
        if (o) object_attr_setlong(o, S("visible"), 1);
    place(t->background, kind, 0, 0, width, t->height);
    // 24.5 is the button's 14 plus a margin of 10.5, mirroring the power button on the left.
    const double right = width - 24.5;
    place(t->recall, kind, right, kButtonY, kButton, kButton);
    place(t->restore, kind, right, kButtonY, kButton, kButton);
    // -1 stands for no control on the right, in which case the title keeps its width.
    double leftmost = -1;
    if (t->recall || t->restore) leftmost = right;
    if (t->snapshot) {
        leftmost = t->restore ? width - 59.5 : right;
        place(t->snapshot, kind, leftmost, kButtonY, kButton, kButton);
    }
    rect title{};
    if (leftmost >= 0 && t->title && jbox_get_rect_for_sym(t->title, kind, &title) == RUV_ERR_NONE) {
        // The 2 leaves a small gap before the first control. The floor of 1 matters in narrow
        // boxes: at a width of 90 the snapshot button is at 30.5, and a title at x 35 would come
        // out at -6.5.
        title.width = std::max(1.0, leftmost - title.x - 2);
        jbox_set_rect_for_sym(t->title, kind, &title);
    }
}

// With a view, its current width decides and only the patching rectangles change. Without one, the
// box's patching and presentation widths are each applied to the matching rectangles, since the
// two can differ.
void plugintoolbar_layout(t_plugintoolbar *t, object *view)
{
    if (!t->patcher) return;
    if (view) {
        double r[4] = {0, 0, 0, 0};
        object_attr_getdouble_array(view, S("rect"), 4, r);
        plugintoolbar_resizeforrect(t, S("patching_rect"), r[2]);
        return;
    }
    if (!t->box) return;
    for (const char *kind : {"patching_rect", "presentation_rect"}) {
        rect r{};
        if (jbox_get_rect_for_sym(t->box, S(kind), &r) == RUV_ERR_NONE)
            plugintoolbar_resizeforrect(t, S(kind), r.width);
    }
}

// Drops the pointers without freeing anything, because the objects live in the header patcher.
// Call it before that patcher is given up; owner, target, box and height stay as they were.
void plugintoolbar_forget(t_plugintoolbar *t)
{
    t->patcher = nullptr;
    t->power = t->snapshot = t->restore = t->recall = t->title = t->background = nullptr;
}

// Returns true when the message was meant for the toolbar and has been handled, so the caller can
// stop there.
bool plugintoolbar_notify(t_plugintoolbar *t, symbol *message, void *sender, void *data)
{
    // The sender test is needed because buttons that were never made are null, and a null sender
    // would compare equal to them.
    if (!t->patcher || !sender) return false;
    static symbol *const mousedown = S("mousedown"), *const attr_modified = S("attr_modified");
    if (message == mousedown && sender == t->snapshot) {
        // Begin and end must enclose the call, so that the snapshot is taken inside the UI
        // command's context and the context is closed again afterwards.
        eventcontext_begin(EVENTCONTEXT_CLASS_UI, kSnapshotCommand, nullptr, t->owner);
        object_method(t->owner, S("snapshot"));
        eventcontext_end();
        return true;
    }
    if (message == mousedown && sender == t->restore) {
        defer_low(t->owner, M(send_restore), S("restore"), 0, nullptr);
        return true;
    }
    if (message == attr_modified && sender == t->owner && data) {
        symbol *name = attr_getname(static_cast<object *>(data));
        if (name == S("active")) {
            // Covers changes of active that did not come from the header, so the button follows
            // them as well.
            send_long(t->power, "int", object_attr_getlong(t->owner, S("active")));
            return true;
        }
        if (name == S("autosavesnapshot")) {
            plugintoolbar_layout(t, nullptr);
            return true;
        }
        return false;
    }
    if (message == mousedown && sender == t->power) {
        // Any non-zero value counts as on, so the click always writes exactly 0 or 1.
        const long active = object_attr_getlong(t->owner, S("active")) ? 0 : 1;
        object_attr_setlong(t->owner, S("active"), active);
        send_long(t->power, "int", active);
        return true;
    }
    return false;
}
