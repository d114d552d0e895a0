// The colour chooser popup: a locked patcher of swatch boxes, labels, a slider, icon
// buttons and click areas, shown in a popup holder under the object that opened it.
// What the boxes report becomes attribute changes and messages on that owner; one
// popup exists at a time.
#include "ruv/colorpopup.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "graphics/colour/colorpopup_internal.h"
#include "patcher/boxes/clickscreen.h"
#include "patcher/view/popup_holder.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/boxstyle.h"
#include "ruv/class.h"
#include "ruv/clipboard.h"
#include "ruv/color.h"
#include "ruv/defer.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jcolor.h"
#include "ruv/jmouse.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpopupmenu.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/prefs.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/systemclip.h"
#include "ruv/translation.h"
#include "ruv/typedcall.h"

namespace {

// The cast through void (*)(void) drops the signature, so a handler's parameters have to be
// checked by hand against the way its message is sent.
template <typename F>
method M(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

// Equal texts give the same symbol, which is why messages and names are compared by pointer
// throughout.
symbol *S(const char *s)
{
    return gensym(s);
}

const char *const kArrow = "  \xe2\x96\xbe";  // two blanks and a small down-pointing triangle
const char *const kDegree = "\xc2\xb0";
// A label under a click area leaves the clicks to it.
const char *const kUnder = "@ignoreclick 1";
// The window's width. The box positions in make_boxes are laid out for it, so the two have to
// change together.
constexpr double kWidth = 204;

// The state of one popup. The object header has to stay first, because the popup is passed as a
// plain object and cast back. The box pointers are null until colorpopup_show builds them, and
// those of the gradient and header parts stay null when their flag is not set.
struct t_colorpopup {
    object ob;
    // The popup owns the patcher and frees it. The owner is only borrowed: it is cleared when the
    // owner reports that it is being freed.
    object *patcher, *view, *owner, *ownerview;
    object *legend, *hue, *sb, *varlabel, *vararea, *variations, *oplabel, *opslider, *opvalue, *chooser;
    object *nextlabel, *prevlabel, *nextarea, *prevarea, *palettelabel, *palettearea, *hexlabel, *hexarea;
    object *modelabel, *modearea, *color1btn, *color2btn, *settingsbtn, *filldemo, *anglelabel, *blendlabel;
    object *caption, *attrcaption;
    // Copies of the owner's colours, read by read_owner and updated as colours are taken. color
    // serves the plain fill, color1 and color2 the two ends of the gradient.
    jrgba color, color1, color2;
    // filltype is 0 for a plain colour and 1 for a gradient. target picks what is edited in a
    // gradient: 0 for color1, 1 for color2, 2 for the settings. busy is set while the popup itself
    // writes to the owner or the boxes, so that their reports are not taken for the user's.
    char filltype, target, gradient, header, busy, userchanged;
    // Distance between the bottom of the owner's rectangle and the top of the window.
    long offset;
    // Set while a change made in the gradient settings is passed to the owner, so that the owner's
    // answer does not rebuild the settings being dragged.
    char settingsbusy;
    long flags;
};

ruvclass *g_class = nullptr;
// The popup now shown, or null. It is also compared after a menu has run, to learn whether the
// popup still exists.
t_colorpopup *g_current = nullptr;
// Menus of a popup run a loop of their own, inside a press on one of its boxes.
int g_menus = 0;

// True for an object that exists and has not been freed. Used before sending to boxes and the
// owner, since either can go away while the popup holds a pointer to it.
bool live(object *o)
{
    return o && !object_isnogood(o);
}

// Height of the mode row, by which the colour boxes move down when gradients are offered.
long G(const t_colorpopup *x)
{
    return x->gradient ? 26 : 0;
}

// Chooses between the layout with a header and the one without. H(x, 43, 4) is 43 with a header
// and 4 without.
double H(const t_colorpopup *x, double with, double without)
{
    return x->header ? with : without;
}

// Wraps a text for an object description. Quotes and backslashes inside it get a backslash;
// without that a quote in a caption would end the text early and the rest would be read as further
// attributes. Null gives an empty pair of quotes.
std::string quoted(const char *s)
{
    std::string out = "\"";
    for (const char *c = s ? s : ""; *c; ++c) {
        if (*c == '"' || *c == '\\') out += '\\';
        out += *c;
    }
    return out + "\"";
}

// Gives the on colour of an interface colour, or the fallback when the lookup fails, so drawing
// has a colour either way.
jrgba interface_colour(const char *name, jrgba fallback)
{
    jrgba on = fallback, off = fallback;
    if (jcolor_getcolor(S(name), &on, &off)) return on;
    return fallback;
}

// ---- the owner ----

void owner_getcolor(t_colorpopup *x, const char *name, jrgba *c)
{
    if (live(x->owner)) object_attr_getjrgba(x->owner, S(name), c);
}

// Refreshes the copies from the owner. The gradient colours are read only when the popup was
// opened with the gradient flag; a dead owner leaves the copies as they were.
void read_owner(t_colorpopup *x)
{
    if (!live(x->owner)) return;
    // Reduced to 0 or 1 because the code tests both filltype == 0 and filltype == 1.
    x->filltype = object_attr_getchar(x->owner, S("filltype")) ? 1 : 0;
    owner_getcolor(x, "color", &x->color);
    if (x->gradient) {
        owner_getcolor(x, "color1", &x->color1);
        owner_getcolor(x, "color2", &x->color2);
    }
}

// The colour that the boxes show and change. A plain fill gives color whatever the target is. In a
// gradient, target 0 gives color1 and 1 gives color2, while the settings have no colour and give
// transparent black.
jrgba edited_colour(const t_colorpopup *x)
{
    if (x->filltype == 0) return x->color;
    if (x->target == 0) return x->color1;
    if (x->target == 1) return x->color2;
    return jrgba{0, 0, 0, 0};
}

// Sends the edited colour along with the on or off state. The colour is a local, so the receiver
// may use the pointer only during the call.
void owner_picker(t_colorpopup *x, long on)
{
    jrgba c = edited_colour(x);
    if (live(x->owner)) object_method(x->owner, S("picker"), reinterpret_cast<void *>(on), &c);
}

void owner_updatecolor(t_colorpopup *x)
{
    jrgba c = edited_colour(x);
    if (live(x->owner)) object_method(x->owner, S("updatecolor"), &c);
}

// Brackets a drag, so that the owner can treat the many changes between begin and end as one. Each
// begin has to be followed by an end.
void owner_transaction(t_colorpopup *x, bool begin)
{
    if (live(x->owner))
        object_method(x->owner, S("colornotify"),
                      S(begin ? "colorwell_begintransaction" : "colorwell_endtransaction"));
}

// Writes one colour attribute of the owner and then tells it to update. busy is set around both,
// because the owner reports the change back as colorchanged and the popup would otherwise reread
// and redraw what it has just set.
void owner_setcolor(t_colorpopup *x, const char *name, const jrgba *c)
{
    if (!live(x->owner)) return;
    x->busy = 1;
    object_attr_setjrgba(x->owner, S(name), c);
    // The handler gets a colour of its own, so a change it makes does not reach the caller's.
    jrgba copy = *c;
    object_method(x->owner, S("updatecolor"), &copy);
    x->busy = 0;
}

// ---- boxes ----

object *make(t_colorpopup *x, const std::string &text)
{
    return x->patcher ? newobject_sprintf(x->patcher, "%s", text.c_str()) : nullptr;
}

std::string rect_text(double l, double t, double w, double h)
{
    char r[160];
    std::snprintf(r, sizeof r, "@patching_rect %.2f %.2f %.2f %.2f", l, t, w, h);
    return r;
}

object *make_comment(t_colorpopup *x, double l, double t, double w, double h, const char *text, double size,
                     const char *extra = "")
{
    // The extra attributes go in front of the text, and the text is quoted because captions come
    // from the owner and may hold blanks or quotes.
    char head[256];
    std::snprintf(head, sizeof head, " @fontname %s @fontsize %.2f ",
                  quoted(preferences_getsystemfontname()->name).c_str(), size);
    object *c =
        make(x, "@ruvclass comment " + rect_text(l, t, w, h) + head + extra + " @text " + quoted(text));
    // Linking the text colour to an interface colour, instead of setting it once, ties the label
    // to that colour's later changes.
    if (c) jcolor_linkcolor(c, S("toolbar_enabled_off"), S("textcolor"));
    return c;
}

// An invisible click target. The popup is set as its listener, and so receives
// clickscreen_mousedown and clickscreen_mouseup with the area as an argument.
object *make_area(t_colorpopup *x, double l, double t, double w, double h)
{
    object *a = make(x, "@ruvclass clickscreen " + rect_text(l, t, w, h));
    if (a) object_attr_setobj(a, S("listener"), &x->ob);
    return a;
}

// The text is sent as one symbol, so blanks in it do not split it into several atoms.
void set_text(object *comment, const char *text)
{
    if (!live(comment)) return;
    atom a;
    atom_setsym(&a, S(text));
    object_method_typed(comment, S("set"), 1, &a, nullptr);
}

void set_hidden(object *box, bool hidden)
{
    if (live(box)) object_attr_setchar(box, S("hidden"), hidden ? 1 : 0);
}

// Sends a message made of numbers. The list may hold at most eight, the size of the array.
void send_floats(object *box, const char *selector, std::initializer_list<double> values)
{
    if (!live(box)) return;
    atom av[8];
    long n = 0;
    for (double v : values) atom_setfloat(av + n++, v);
    object_method_typed(box, S(selector), n, av, nullptr);
}

// Recolours an icon by replacing black with one colour and, when a frame is given, white with
// another. The eight numbers are the colour to replace followed by its replacement. Clearing comes
// first so that replacements from an earlier call do not remain.
void remap(object *button, const jrgba &to, const jrgba *frame)
{
    if (!live(button)) return;
    object_method_typed(button, S("clear"), 0, nullptr, nullptr);
    send_floats(button, "remap_off", {0, 0, 0, 1, to.red, to.green, to.blue, to.alpha});
    if (frame)
        send_floats(button, "remap_off", {1, 1, 1, 1, frame->red, frame->green, frame->blue, frame->alpha});
}

void attach(t_colorpopup *x, object *box)
{
    if (live(box)) object_attach_byptr_register(x, box, S("nobox"));
}

// Falls back to "mix with black" when the box is gone or has no transform set, so the label and
// the menu have a name to show.
symbol *variation_name(t_colorpopup *x)
{
    symbol *t = live(x->variations) ? object_attr_getsym(x->variations, S("transform")) : nullptr;
    return t && *t->name ? t : S("mix with black");
}

// ---- what the boxes show ----

void colorinfo(jrgba c, symbol *transform, atom *info)
{
    jrgba_to_atoms(&c, info);
    jrgba_to_atoms(&c, info + 4);
    atom_setsym(info + 8, transform);
    atom_setlong(info + 9, 0);
    atom_setfloat(info + 10, 0.0);
}

// Shows the opacity as a percentage. When the slider was moved its value is read and only the text
// is changed; otherwise the slider is set from alpha as well. Setting it while it is being dragged
// would work against the user.
void update_opacity(t_colorpopup *x, bool from_slider, double alpha)
{
    long value = 0;
    if (from_slider) {
        long ac = 0;
        atom *av = nullptr;
        if (live(x->opslider) && object_getvalueof(x->opslider, &ac, &av) == RUV_ERR_NONE && ac > 0 && av)
            value = atom_getlong(av);
        if (av) sysmem_freeptr(av);
    } else {
        // Clamped first, then cut and not rounded: 0.5 gives 50, 0.999 gives 99 and 1.5 gives 100.
        value = static_cast<long>(std::clamp(alpha, 0.0, 1.0) * 100);
        if (live(x->opslider)) {
            atom a;
            atom_setlong(&a, value);
            object_method_typed(x->opslider, S("set"), 1, &a, nullptr);
        }
    }
    char text[32];
    std::snprintf(text, sizeof text, "%ld%%", value);
    set_text(x->opvalue, text);
}

// Pushes the edited colour to the swatch boxes, the opacity display and the chooser. busy is held
// throughout, so colours the boxes report in answer are not taken as new choices. While the
// settings are the target there is no colour to show.
void show_edited_colour(t_colorpopup *x)
{
    if (x->busy || x->target == 2) return;
    const jrgba c = edited_colour(x);
    atom info[kColorPopupInfoAtoms];
    colorinfo(c, variation_name(x), info);
    x->busy = 1;
    for (object *b : {x->hue, x->sb, x->variations})
        if (live(b)) object_method_typed(b, S("colorinfo"), kColorPopupInfoAtoms, info, nullptr);
    update_opacity(x, false, c.alpha);
    if (live(x->chooser)) {
        atom a;
        // The chooser takes opacity on the slider's scale, so an alpha of 0.5 is sent as 50.
        atom_setfloat(&a, c.alpha * 100);
        object_method_typed(x->chooser, S("float"), 1, &a, nullptr);
        object_method_typed(x->chooser, S("colorinfo"), kColorPopupInfoAtoms, info, nullptr);
    }
    x->busy = 0;
}

void update_variation_label(t_colorpopup *x)
{
    char text[256];
    std::snprintf(text, sizeof text, "%s %s", variation_name(x)->name, kArrow);
    set_text(x->varlabel, text);
}

// Without the gradient flag these boxes were not made, so there is nothing to update. For a plain
// fill the label is set and the three buttons are hidden. For a gradient the buttons are
// repainted, with the active colour marking the one being edited.
void update_toolbar(t_colorpopup *x)
{
    if (!x->gradient) return;
    char text[128];
    std::snprintf(text, sizeof text, "%s %s", str_tr(x->filltype ? "Gradient" : "Color Fill"), kArrow);
    set_text(x->modelabel, text);
    const jrgba active = interface_colour("toolbar_active_unique", jrgba{0.3, 0.6, 1, 1});
    const jrgba inactive = interface_colour("toolbar_enabled_off", jrgba{0.7, 0.7, 0.7, 1});
    const jrgba background = interface_colour("formatpalette_background", jrgba{0.2, 0.2, 0.2, 1});
    const bool gradient = x->filltype == 1;
    for (object *b : {x->color1btn, x->color2btn, x->settingsbtn}) set_hidden(b, !gradient);
    if (!gradient) return;
    remap(x->color1btn, x->color1, x->target == 0 ? &active : &inactive);
    remap(x->color2btn, x->color2, x->target == 1 ? &active : &inactive);
    // The settings icon shows its state in its body colour, not in its frame, which takes the
    // background colour.
    remap(x->settingsbtn, x->target == 2 ? active : inactive, &background);
    for (object *b : {x->color1btn, x->color2btn, x->settingsbtn})
        if (live(b)) jbox_redraw(reinterpret_cast<jbox *>(b));
}

// Makes room for the gradient settings, which occupy the same place as the colour boxes: those are
// hidden only when a gradient's settings are the target. update_settings does the opposite for its
// own boxes, so the two are called together.
void update_palette_area(t_colorpopup *x)
{
    const bool hidden = x->gradient && x->filltype == 1 && x->target == 2;
    for (object *b :
         {x->hue, x->sb, x->varlabel, x->vararea, x->variations, x->hexlabel, x->hexarea, x->opslider,
          x->opvalue, x->oplabel, x->chooser, x->palettelabel, x->nextlabel, x->prevlabel})
        set_hidden(b, hidden);
    show_edited_colour(x);
}

void update_fill_labels(t_colorpopup *x, double angle, double proportion)
{
    char text[128];
    std::snprintf(text, sizeof text, "Angle: %.1f%s", angle, kDegree);
    set_text(x->anglelabel, text);
    sprintf_tr(text, "Blend Point: %.1f%%", proportion * 100);
    set_text(x->blendlabel, text);
}

// Shows or hides the gradient settings and fills them from the owner's current fill. The fill
// travels to the demo box as a dictionary, which is released here afterwards.
void update_settings(t_colorpopup *x)
{
    if (!x->gradient) return;
    const bool visible = x->filltype == 1 && x->target == 2;
    for (object *b : {x->filldemo, x->anglelabel, x->blendlabel}) set_hidden(b, !visible);
    if (!visible || !live(x->owner)) return;
    t_fillspec fill{};
    object_method(x->owner, S("get"), &fill);
    dictionary *d = dictionary_new();
    if (!d) return;
    fillspec_setdictionary(&fill, d);
    if (live(x->filldemo)) {
        atom a;
        atom_setobj(&a, d);
        object_attr_setvalueof(x->filldemo, S("bgcolor_dictionary"), 1, &a);
    }
    object_free(d);
    update_fill_labels(x, fill.angle, fill.proportion);
}

// ---- taking colours ----

bool same_colour(const jrgba &a, const jrgba &b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
}

// Takes a colour chosen in the boxes, pasted or set by the outside picker. It is clipped to the
// valid range, stored in the field for the current fill type and target, and written to the
// owner's matching attribute.
void take_colour(t_colorpopup *x, const jrgba &in)
{
    jrgba c = in;
    jgraphics_clip_rgba(&c);
    update_variation_label(x);
    // The swatch boxes pass a chosen colour round among themselves and report it again:
    // the owner hears of each colour once.
    if (x->target != 2 && same_colour(c, edited_colour(x))) {
        update_opacity(x, false, c.alpha);
        return;
    }
    if (x->filltype == 1) {
        if (x->target == 1) {
            x->color2 = c;
            const jrgba active = interface_colour("toolbar_active_unique", jrgba{0.3, 0.6, 1, 1});
            // The button is framed as active, since a colour can reach it only while it is the
            // target.
            remap(x->color2btn, c, &active);
            owner_setcolor(x, "color2", &c);
        } else if (x->target == 0) {
            x->color1 = c;
            const jrgba active = interface_colour("toolbar_active_unique", jrgba{0.3, 0.6, 1, 1});
            remap(x->color1btn, c, &active);
            owner_setcolor(x, "color1", &c);
        } else {
            return;
        }
    } else {
        x->color = c;
        owner_setcolor(x, "color", &c);
    }
    update_opacity(x, false, c.alpha);
}

// Reads four atoms starting at from, after checking that there are enough of them. With from at 4
// the array must hold at least 8. Returns false without a colour otherwise.
bool colour_of(long ac, atom *av, long from, jrgba *c)
{
    if (!av || ac < from + 4) return false;
    return atoms_to_jrgba(4, av + from, c) == RUV_ERR_NONE;
}

// Changes the palette shown. The index is tested by fetching the palette first, so an index
// without one leaves the current choice, the label and the chooser as they were.
void set_palette(t_colorpopup *x, long index)
{
    dictionary *d = colorpopup_getpalette(index);
    if (!d) return;
    colorpopup_setcurrentpaletteindex(index);
    char text[512];
    std::snprintf(text, sizeof text, "%s%s", colorpopup_palettename(index)->name, kArrow);
    set_text(x->palettelabel, text);
    if (live(x->chooser)) object_method(x->chooser, S("palette"), d);
}

// Copies a chooser cell into the current user palette. A full set of colour atoms is stored, and
// anything less removes the cell's entry, which is how a cell is emptied. Read-only palettes are
// left unchanged.
void store_in_user_palette(t_colorpopup *x, long cell)
{
    if (!live(x->chooser)) return;
    long count = 0;
    atom *atoms = nullptr;
    object_method(x->chooser, S("getcolorinfo"), reinterpret_cast<void *>(cell), &count, &atoms);
    dictionary *palette = colorpopup_currentpalette();
    if (!colorpopup_currentpaletteisreadonly()) {
        if (dictionary *entry = colorpopup_usercell(palette, cell)) {
            if (count >= kColorPopupInfoAtoms && atoms)
                dictionary_appendatoms(entry, S("colorinfo"), kColorPopupInfoAtoms, atoms);
            else
                dictionary_deleteentry(entry, S("colorinfo"));
            // Noted here and written to disk once, when the popup is freed.
            x->userchanged = 1;
        }
    }
    // The atoms were allocated by the chooser's answer and are released even when nothing was
    // stored.
    if (atoms) sysmem_freeptr(atoms);
}

// ---- the window ----

void window_rect(long flags, long offset, const rect &r, rect *out)
{
    const double g = (flags & COLORPOPUP_GRADIENT) ? 26 : 0;
    // The height has to match the layout in make_boxes: 247 for the plain popup, 286 with a
    // header, and 26 more with the gradient row, so 312 with both.
    const double h = (flags & COLORPOPUP_HEADER) ? 286 : 247;
    rect w{r.x + r.width / 2 - kWidth / 2, r.y + r.height + static_cast<double>(offset), kWidth, g + h};
    rect display{};
    jmonitor_getdisplayrect_forpoint(0, &display, r.x, r.y);
    // A display without width means that none was found, and the position is then left alone.
    if (display.width > 0) {
        if (w.x < display.x) w.x = display.x;
        if (w.x + kWidth > display.x + display.width) w.x -= w.x + kWidth - (display.x + display.width);
    }
    *out = w;
}

// ---- building ----

void make_boxes(t_colorpopup *x)
{
    const double g = static_cast<double>(G(x));
    char text[512];
    std::snprintf(text, sizeof text, "@ruvclass sw2 %s @brightness %.2f",
                  rect_text(H(x, 3, 30), g + H(x, 43, 4), H(x, 198, 171), 32).c_str(), 0.9);
    x->hue = make(x, text);
    x->sb = make(x, "@ruvclass sw3 " + rect_text(3, g + H(x, 77, 38), 198, 54) + " @linewidth 1");
    std::snprintf(text, sizeof text, "mix with black %s", kArrow);
    x->varlabel = make_comment(x, 3, g + H(x, 133, 94), 122, 14, text, 12, kUnder);
    // Has the same rectangle as the label before it. The label ignores clicks and the area
    // receives them, so the two have to be moved together.
    x->vararea = make_area(x, 3, g + H(x, 133, 94), 122, 14);
    x->variations =
        make(x, "@ruvclass sw4 " + rect_text(3, g + H(x, 153, 114), 198, 30) + " @count 5 @max 0.6 @min 0.0");
    const double yo = g + H(x, 182, 143);
    x->oplabel = make_comment(x, 3, yo, 38, 14, "opacity", 12);
    x->opslider =
        make(x, "@ruvclass slider " + rect_text(50, yo + 5, 105, 12) +
                    " @thickness 25 @size 101 @knobshape 3 @bgcolor 0 0 0 0 @ @knobcolor 0.6 0.6 0.6 1.");
    x->opvalue = make_comment(x, 159, yo, 41, 14, "1", 12);
    std::snprintf(text, sizeof text, "#%s", kArrow);
    x->hexlabel = make_comment(x, 172, g + H(x, 131, 92), 26, 14, text, 12, kUnder);
    x->hexarea = make_area(x, 172, g + H(x, 131, 92), 26, 14);
    x->chooser =
        make(x, "@ruvclass sw5 " + rect_text(3, g + H(x, 203, 164), 198, 58) + " @rows 3 @columns 10");
    const double yn = g + H(x, 263, 224);
    x->nextlabel = make_comment(x, 20, yn, 16, 14, "\xe2\x96\xbc", 12, kUnder);
    x->nextarea = make_area(x, 20, yn, 16, 14);
    x->prevlabel = make_comment(x, 3, yn, 16, 14, "\xe2\x96\xb2", 12.5, kUnder);
    x->prevarea = make_area(x, 3, yn, 16, 14);
    x->palettelabel = make_comment(x, 45, yn, 118, 14, "menu", 12, kUnder);
    x->palettearea = make_area(x, 45, yn, 118, 14);

    // Connects two boxes, or does nothing when either is missing, so one failed box does not stop
    // the rest.
    auto cord = [x](object *from, long outlet, object *to) {
        if (live(from) && live(to))
            jpatcher_connectobj(reinterpret_cast<jpatcher *>(x->patcher), from, outlet, to, 0, 0, 0, 1);
    };
    cord(x->chooser, 0, x->hue);
    cord(x->chooser, 0, x->sb);
    cord(x->chooser, 0, x->variations);
    cord(x->chooser, 1, x->opslider);
    cord(x->hue, 0, x->sb);
    cord(x->sb, 0, x->variations);
    // Closes a ring: the chooser feeds the swatches, which feed one another and come back to the
    // chooser. A colour can therefore be reported again, which the busy flag and the comparison in
    // take_colour have to absorb.
    cord(x->variations, 1, x->chooser);
    cord(x->opslider, 0, x->chooser);

    // The legend sits in the top row with a header, and otherwise lower, next to the first swatch
    // box: at 40 below the gradient row or at 14 without it.
    const double yl = x->header ? 16 : (x->gradient ? 40 : 14);
    x->legend = make(x, "@ruvclass svgcolor " + rect_text(7, yl, 16, 16) +
                            " @filename rainbow.svg @draggable 0 @togglemode 1");
    send_floats(x->legend, "remap_on", {0, 0, 0, 1, 0.5, 0.5, 0.5, 1});
    if (x->header && live(x->owner)) {
        symbol *caption = object_attr_getsym(x->owner, S("captiontext"));
        const char *bold = "@fontface 1 @textjustification 1";
        x->caption = make_comment(x, 35, 2, 165, 18, caption ? caption->name : "", 11, bold);
        symbol *stylemap = object_attr_getsym(x->owner, S("stylemapname"));
        if (stylemap && *stylemap->name) {
            symbol *attr = object_attr_getsym(x->owner, S("colorattrname"));
            const char *a = attr ? attr->name : "";
            std::string t = a;
            // The style's name is added only when it differs from the attribute's: color mapped to
            // accentcolor reads "color (accentcolor)", while equal names are shown once.
            if (std::strcmp(a, stylemap->name) != 0) t = std::string(a) + " (" + stylemap->name + ")";
            x->attrcaption = make_comment(x, 35, 20, 165, 18, t.c_str(), 11, bold);
        }
    }
    if (x->gradient) {
        const double yt = H(x, 46, 7);
        x->modearea = make_area(x, 3, yt, 93, 20);
        x->modelabel = make_comment(x, 3, yt, 93, 20, "", 11, "@fontface 1 @ignoreclick 1");
        x->color1btn = make(x, "@ruvclass svgcolor " + rect_text(120, yt, 16, 16) +
                                   " @filename cp_rect_fill_frame.svg @draggable 0");
        x->color2btn = make(x, "@ruvclass svgcolor " + rect_text(154, yt, 16, 16) +
                                   " @filename cp_rect_fill_frame.svg @draggable 0");
        x->settingsbtn = make(
            x, "@ruvclass svgcolor " + rect_text(178, yt, 17, 17) + " @filename pencil.svg @draggable 0");
        const jrgba inactive = interface_colour("toolbar_enabled_off", jrgba{0.7, 0.7, 0.7, 1});
        const jrgba background = interface_colour("formatpalette_background", jrgba{0.2, 0.2, 0.2, 1});
        remap(x->settingsbtn, inactive, &background);
        // Made hidden, as are the two labels after it, because they share their place with the
        // colour boxes until update_settings shows them.
        x->filldemo = make(
            x, "@ruvclass filldemo " + rect_text(3, g + H(x, 42, 3), 198, 198) + " @hidden 1 @editmode 1");
        const double ys = g + H(x, 242, 203);
        x->anglelabel = make_comment(x, 3, ys, 98, 14, "", 11, "@hidden 1");
        x->blendlabel = make_comment(x, 98, ys, 100, 14, "", 11, "@hidden 1");
    }
    // colorpopup_free detaches from the same boxes, so a box added here has to be added there too.
    // Click areas are missing because they report through their listener attribute.
    for (object *b : {x->hue, x->sb, x->variations, x->chooser, x->opslider, x->color1btn, x->color2btn,
                      x->settingsbtn, x->legend, x->filldemo})
        attach(x, b);
}

void forget_patcher_later(object *patcher)
{
    // The holder view has hidden itself and still runs: the patcher goes once it is done.
    defer_low(patcher, reinterpret_cast<method>(object_free), nullptr, 0, nullptr);
}

// ---- messages ----

void colorpopup_show(t_colorpopup *x, object *, object *ownerview, rect *r)
{
    if (!r || x->patcher) return;
    if (g_current && g_current != x) object_free(g_current);
    g_current = nullptr;
    x->ownerview = ownerview;
    rect w{};
    window_rect(x->flags, x->offset, *r, &w);
    const jrgba bg = interface_colour("formatpalette_background", jrgba{0.2, 0.2, 0.2, 1});
    dictionary *pd = dictionary_sprintf(
        "@defrect %.6f %.6f %.6f %.6f @title %s @bgcolor %.6f %.6f %.6f %.6f @presentation 0 @toolbarvisible "
        "0 "
        "@noedit 1",
        w.x, w.y, w.width, w.height, mayquote(str_tr("Palette")), bg.red, bg.green, bg.blue, bg.alpha);
    if (!pd) return;
    atom a;
    atom_setobj(&a, pd);
    x->patcher = static_cast<object *>(object_new_typed(S("nobox"), S("jpatcher"), 1, &a));
    object_free(pd);
    if (!x->patcher) return;
    // Locked so that the boxes act as controls and cannot be moved or edited.
    object_attr_setlong(x->patcher, S("locked"), 1);
    object_attr_setlong(x->patcher, S("enablehscroll"), 0);
    object_attr_setlong(x->patcher, S("enablevscroll"), 0);
    // The boxes are made and set before the view: it makes their faces once, as they are.
    make_boxes(x);
    // Needs the chooser and the palette label, so it comes after the boxes are made.
    set_palette(x, colorpopup_currentpaletteindex());
    update_toolbar(x);
    update_palette_area(x);
    x->view =
        jpopupholder_newview(x->patcher,
                             "@autodismiss 0 @followownerview 1 @borderthickness 0. @bordercolor 0.85 0.85 "
                             "0.85 0.0 @animationtime 0 @animationgrowpos 1 @bordercornersize 0. "
                             "@candragbackground 0 ",
                             ownerview);
    if (x->view) object_attr_setobj(x->view, S("owner"), &x->ob);
    if (x->view) {
        // Listening to the view is how the popup learns that its window was hidden;
        // colorpopup_notify then frees it.
        object_attach_byptr_register(x, x->view, S("nobox"));
        object_method(x->view, S("vis"));
    }
    owner_picker(x, 0);
    g_current = x;
}

// Moves an open popup along with its owner. It uses the calculation that placed the window at
// first, so the offset and the fit to the display stay the same. The patcher's stored rectangle
// and the view are both set.
void colorpopup_updateviewrect(t_colorpopup *x, rect *r)
{
    if (!r || !live(x->view)) return;
    rect w{};
    window_rect(x->flags, x->offset, *r, &w);
    atom av[4];
    atom_setfloat(av, w.x);
    atom_setfloat(av + 1, w.y);
    atom_setfloat(av + 2, w.width);
    atom_setfloat(av + 3, w.height);
    object_attr_setvalueof(x->patcher, S("defrect"), 4, av);
    object_method(x->view, S("setrect"), &w);
}

// The popup must not be used after this returns.
void colorpopup_clickinscreen(t_colorpopup *x)
{
    object_free(x);
}

// Pops a menu under the click area; the choice, or 0. The popup may be gone when it
// returns (its holder hid, its owner went): `still` tells.
long popup_menu(t_colorpopup *x, object *area, t_jpopupmenu *menu)
{
    rect r{};
    if (live(area) && live(x->view)) jbox_get_rect_for_view(area, x->view, &r);
    long sx = 0, sy = 0;
    if (live(x->view)) patcherview_canvas_to_screen(x->view, 0, 0, &sx, &sy);
    // The canvas origin on the screen; the box's rectangle from there.
    rect screen{r.x + static_cast<double>(sx), r.y + static_cast<double>(sy), r.width, r.height};
    return jpopupmenu_popup_belowrect(menu, 0, &screen);
}

// Builds the menu, waits for the choice and passes it on. The menu belongs to this function and is
// destroyed whether or not something was chosen.
void run_menu(t_colorpopup *x, ColorPopupMenu which, object *area)
{
    t_jpopupmenu *menu = jpopupmenu_create();
    if (!menu) return;
    if (colorpopup_buildmenu(&x->ob, which, menu)) {
        // Counted so that colorpopup_free can see that a menu is still open and put off freeing
        // the patcher.
        ++g_menus;
        const long id = popup_menu(x, area, menu);
        --g_menus;
        // The menu ran a loop of its own: act only for the popup still shown.
        if (g_current == x && id > 0) colorpopup_choose(&x->ob, which, id);
    }
    jpopupmenu_destroy(menu);
}

// Matches the area by pointer to the menu it opens. The popup may have been freed by the time
// run_menu returns, so nothing of it is touched afterwards.
void colorpopup_clickscreen_mousedown(t_colorpopup *x, object *area, object *, pt, long)
{
    if (area == x->vararea)
        run_menu(x, ColorPopupMenu::Variation, area);
    else if (area == x->hexarea)
        run_menu(x, ColorPopupMenu::Hex, area);
    else if (area == x->palettearea)
        run_menu(x, ColorPopupMenu::Palette, area);
    else if (area == x->modearea)
        run_menu(x, ColorPopupMenu::Mode, area);
}

// Steps through the palettes on release of the button and stops at both ends. With three palettes
// the index goes from 0 to 2, and the next arrow does nothing at 2.
void colorpopup_clickscreen_mouseup(t_colorpopup *x, object *area, object *, pt, long)
{
    const long index = colorpopup_currentpaletteindex();
    if (area == x->prevarea && index > 0)
        set_palette(x, index - 1);
    else if (area == x->nextarea && index < colorpopup_palettecount() - 1)
        set_palette(x, index + 1);
}

// Takes the fill from the demo box, gives it to the owner and refreshes the angle and blend labels
// from the demo box itself.
void on_fill_changed(t_colorpopup *x)
{
    if (!live(x->filldemo) || !live(x->owner)) return;
    x->settingsbusy = 1;
    t_fillspec fill{};
    object_attr_getfillspec(x->filldemo, S("bgcolor"), &fill);
    object_method(x->owner, S("set"), &fill, reinterpret_cast<void *>(1), reinterpret_cast<void *>(0));
    owner_updatecolor(x);
    update_fill_labels(x, object_attr_getfloat(x->filldemo, S("angle")),
                       object_attr_getfloat(x->filldemo, S("proportion")));
    x->settingsbusy = 0;
}

// The target has to be stored first, because the three updates read it to decide what is
// highlighted, shown and filled in.
void choose_target(t_colorpopup *x, char target)
{
    x->target = target;
    update_toolbar(x);
    update_palette_area(x);
    update_settings(x);
}

// Receives the reports of the owner, the view and the boxes, and tells them apart by message and
// sender. Data means something different in each case: an attribute, an array of colour atoms or a
// plain number.
ruv_err colorpopup_notify(t_colorpopup *x, symbol *, symbol *msg, void *sender, void *data)
{
    auto *from = static_cast<object *>(sender);
    if (msg == S("free")) {
        // With the pointer cleared, later calls skip the owner and colorpopup_free does not try to
        // detach from it.
        if (from == x->owner) x->owner = nullptr;
        return RUV_ERR_NONE;
    }
    if (msg == S("attr_modified")) {
        symbol *name = data ? static_cast<symbol *>(object_method(data, S("getname"))) : nullptr;
        // The window was hidden, which ends the popup. The patcher is handed to the deferred free
        // and the fields are cleared first, so colorpopup_free does not free it a second time.
        // After object_free the popup is gone, and the code goes straight to the return.
        if (from == x->view && name == S("visible") && !object_attr_getchar(x->view, S("visible"))) {
            if (x->patcher) forget_patcher_later(x->patcher);
            x->patcher = nullptr;
            x->view = nullptr;
            object_free(x);
        } else if (from == x->owner && name == S("pickercolor")) {
            jrgba c{};
            owner_getcolor(x, "pickercolor", &c);
            // A colour from the outside picker did not come from the boxes, so after it is stored
            // they have to be told to show it.
            take_colour(x, c);
            show_edited_colour(x);
        } else if (from == x->owner && name == S("color")) {
            update_opacity(x, false, edited_colour(x).alpha);
        }
        return RUV_ERR_NONE;
    }
    if (msg == S("mouseup")) {
        if (from == x->legend) {
            // The legend turns the outside picker on for the edited colour; choosing either end of
            // the gradient sends the off state with that end's colour.
            owner_picker(x, 1);
        } else if (from == x->color1btn || from == x->color2btn) {
            choose_target(x, from == x->color1btn ? 0 : 1);
            owner_picker(x, 0);
        } else if (from == x->settingsbtn) {
            choose_target(x, 2);
        }
    } else if (msg == S("fill_dictionary_changed") && from == x->filldemo) {
        on_fill_changed(x);
    } else if (msg == S("drag_start")) {
        owner_transaction(x, true);
    } else if (msg == S("drag_end")) {
        owner_transaction(x, false);
    } else if (msg == S("colorchanged") && from == x->owner) {
        // Skips the reports that the popup's own writes cause. A change from elsewhere gets
        // through and refreshes the copies and the boxes.
        if (x->busy || x->settingsbusy) return RUV_ERR_NONE;
        read_owner(x);
        update_toolbar(x);
        update_settings(x);
        show_edited_colour(x);
    } else if (from == x->opslider) {
        // Pressing and releasing the slider mark a transaction just as a drag in the swatches
        // does.
        if (msg == S("slider_mousedown"))
            owner_transaction(x, true);
        else if (msg == S("slider_mouseup"))
            owner_transaction(x, false);
        else if (msg == S("modified"))
            update_opacity(x, true, 0);
    } else if (from == x->chooser) {
        if ((msg == S("colorchosen") || msg == S("coloredited")) && !x->busy) {
            jrgba c{};
            auto *info = static_cast<atom *>(data);
            // The chosen colour is read from atoms 4 to 7, the second of the two colours that
            // colorinfo describes.
            if (colour_of(kColorPopupInfoAtoms, info, 4, &c)) take_colour(x, c);
        } else if (msg == S("colorstored")) {
            // Here data is a cell number stored in the pointer and must not be followed.
            store_in_user_palette(x, reinterpret_cast<long>(data));
        }
    } else if (from == x->variations && msg == S("coloredited") && !x->busy) {
        // What the selector shows; the owner hears of it when the chooser reports it.
        jrgba c{};
        auto *info = static_cast<atom *>(data);
        if (colour_of(kColorPopupInfoAtoms, info, 4, &c)) {
            (x->filltype == 0 ? x->color : x->target == 1 ? x->color2 : x->color1) = c;
            show_edited_colour(x);
        }
    }
    return RUV_ERR_NONE;
}

// Takes the owner, then optionally the offset below it and the flags, both 0 when missing. Without
// a live owner object there is no popup. Nothing is built yet: the window and boxes come with the
// show message.
void *colorpopup_new(symbol *, long argc, atom *argv)
{
    if (argc < 1 || !argv || atom_gettype(argv) != atomtype_obj) return nullptr;
    auto *owner = static_cast<object *>(atom_getobj(argv));
    if (!live(owner)) return nullptr;
    auto *x = static_cast<t_colorpopup *>(object_alloc(g_class));
    if (!x) return nullptr;
    x->owner = owner;
    x->offset = argc > 1 ? atom_getlong(argv + 1) : 0;
    x->flags = argc > 2 ? atom_getlong(argv + 2) : 0;
    x->gradient = (x->flags & COLORPOPUP_GRADIENT) ? 1 : 0;
    x->header = (x->flags & COLORPOPUP_HEADER) ? 1 : 0;
    // Attached in both directions: the popup hears of the owner's changes and of its end, and the
    // owner hears from the popup.
    object_attach_byptr_register(x, owner, S("nobox"));
    object_attach_byptr_register(owner, x, S("nobox"));
    read_owner(x);
    return x;
}

// Saves changed user palettes, detaches from whatever is still alive and releases the patcher with
// its boxes. The detaching comes first, so the boxes do not report to a half-freed popup while
// they are being freed.
void colorpopup_free(t_colorpopup *x)
{
    if (x->userchanged) colorpopup_saveuserpalettes();
    for (object *b : {x->hue, x->sb, x->variations, x->chooser, x->opslider, x->color1btn, x->color2btn,
                      x->settingsbtn, x->legend, x->filldemo})
        if (live(b)) object_detach_byptr(x, b);
    if (live(x->owner)) {
        object_detach_byptr(x, x->owner);
        object_notify(x->owner, S("popuphiding"), nullptr);
    }
    if (x->view && live(x->view)) object_detach_byptr(x, x->view);
    // Freed while one of its menus runs, the press that opened the menu is still under
    // way in the patcher's view: the patcher goes once that is over.
    if (x->patcher && g_menus > 0)
        forget_patcher_later(x->patcher);
    else if (x->patcher)
        object_free(x->patcher);
    x->patcher = nullptr;
    x->view = nullptr;
    x->ownerview = nullptr;
    // Cleared only when it still points here. run_menu relies on this to see that its popup has
    // gone.
    if (g_current == x) g_current = nullptr;
}

}  // namespace

// ---- menus ----

bool colorpopup_buildmenu(object *popup, ColorPopupMenu which, t_jpopupmenu *menu)
{
    auto *x = reinterpret_cast<t_colorpopup *>(popup);
    if (!x || !menu) return false;
    jpopupmenu_setstandardstyle(menu, 1, 0, 0);
    char text[512];
    switch (which) {
        case ColorPopupMenu::Mode:
            jpopupmenu_additem(menu, 1, str_tr("Color Fill"), nullptr, x->filltype == 0, 0, nullptr);
            jpopupmenu_additem(menu, 2, str_tr("Gradient"), nullptr, x->filltype == 1, 0, nullptr);
            return true;
        case ColorPopupMenu::Variation: {
            long count = 0;
            symbol **names = nullptr;
            if (live(x->variations)) object_method(x->variations, S("gettransforms"), &count, &names);
            symbol *current = variation_name(x);
            for (long i = 0; i < count && names; ++i)
                jpopupmenu_additem(menu, i + 1, names[i]->name, nullptr, names[i] == current, 0, nullptr);
            // The array belongs to this call. The current entry is marked by comparing symbol
            // pointers, so names have to be interned.
            if (names) sysmem_freeptr(names);
            return count > 0;
        }
        case ColorPopupMenu::Hex: {
            const jrgba c = x->color;
            sprintf_tr(text, "Copy Hex Value (%s)", jgraphics_jrgba_tohexstring(&c, 0));
            jpopupmenu_additem(menu, 1, text, nullptr, 0, 0, nullptr);
            char floats[128];
            std::snprintf(floats, sizeof floats, "%.3f %.3f %.3f %.3f", c.red, c.green, c.blue, c.alpha);
            sprintf_tr(text, "Copy Float Values (%s)", floats);
            jpopupmenu_additem(menu, 2, text, nullptr, 0, 0, nullptr);
            jpopupmenu_addseparator(menu);
            const long types = jclipboard_datatypes();
            // Paste is offered for text, but not when the clipboard also holds patcher data; the
            // item is then shown disabled.
            const bool paste = (types & CLIPBOARD_TEXT) && !(types & CLIPBOARD_PATCHER);
            jpopupmenu_additem(menu, 3, str_tr("Paste"), nullptr, 0, paste ? 0 : 1, nullptr);
            return true;
        }
        case ColorPopupMenu::Palette: {
            const long n = colorpopup_palettecount();
            symbol *current = colorpopup_currentpalettename();
            for (long i = 0; i < n; ++i) {
                symbol *name = colorpopup_palettename(i);
                jpopupmenu_additem(menu, i + 1, name->name, nullptr, name == current, 0, nullptr);
            }
            jpopupmenu_addseparator(menu);
            // Palettes take the numbers from 1 to n, followed by import and export. With three
            // palettes they are 1 to 3, import is 4 and export is 5. Export is missing for a
            // read-only palette.
            jpopupmenu_additem(menu, n + 1, str_tr("Import..."), nullptr, 0, 0, nullptr);
            if (!colorpopup_currentpaletteisreadonly()) {
                sprintf_tr(text, "Export %s...", colorpopup_currentpalettename()->name);
                jpopupmenu_additem(menu, n + 2, text, nullptr, 0, 0, nullptr);
            }
            return true;
        }
    }
    return false;
}

// Reads a colour either as three or four numbers or as one hexadecimal number, and leaves *out
// alone when it returns false. "1 0 0" gives opaque red. "336699" reads as a single number, so it
// is taken as hexadecimal and gives 0.2, 0.4, 0.6.
bool colorpopup_parsecolor(const char *text, jrgba *out)
{
    if (!text || !out) return false;
    double v[4] = {0, 0, 0, 1};
    const int n = std::sscanf(text, "%lf %lf %lf %lf", v, v + 1, v + 2, v + 3);
    if (n >= 3) {
        // Clamped to 0 to 1. The scan also accepts words such as nan and inf, and these become 0.
        for (double &d : v) d = std::isfinite(d) ? std::clamp(d, 0.0, 1.0) : 0.0;
        *out = jrgba{v[0], v[1], v[2], n == 4 ? v[3] : 1.0};
        return true;
    }
    // Otherwise the whole text, blanks aside, is to be one hexadecimal number.
    const char *start = text;
    while (std::isspace(static_cast<unsigned char>(*start))) ++start;
    // Checked here because strtoul alone would accept a minus sign or an empty text. The cast
    // matters: a negative char is not a valid argument to the character tests.
    if (!std::isxdigit(static_cast<unsigned char>(*start))) return false;
    char *end = nullptr;
    const unsigned long hex = std::strtoul(start, &end, 16);
    while (end && std::isspace(static_cast<unsigned char>(*end))) ++end;
    // Anything left after the number refuses the text. "0.5 0.5" has too few numbers for the first
    // form, and here it stops at the point after the 0.
    if (!end || *end) return false;
    *out = jrgba{((hex >> 16) & 0xff) / 255.0, ((hex >> 8) & 0xff) / 255.0, (hex & 0xff) / 255.0, 1.0};
    return true;
}

// Carries out the item with the given number from the menu built by colorpopup_buildmenu. Numbers
// of 0 or less mean that nothing was chosen.
void colorpopup_choose(object *popup, ColorPopupMenu which, long id)
{
    auto *x = reinterpret_cast<t_colorpopup *>(popup);
    if (!x || id <= 0) return;
    switch (which) {
        case ColorPopupMenu::Mode:
            if (id > 2) return;
            // Items 1 and 2 become fill types 0 and 1.
            x->filltype = static_cast<char>(id - 1);
            if (live(x->owner)) object_attr_setchar(x->owner, S("filltype"), x->filltype);
            update_toolbar(x);
            update_palette_area(x);
            update_settings(x);
            owner_updatecolor(x);
            return;
        case ColorPopupMenu::Variation: {
            long count = 0;
            symbol **names = nullptr;
            if (live(x->variations)) object_method(x->variations, S("gettransforms"), &count, &names);
            // The names are asked for again rather than kept from the menu, so the number is
            // checked against the present count before it is used as an index.
            if (names && id <= count) object_attr_setsym(x->variations, S("transform"), names[id - 1]);
            if (names) sysmem_freeptr(names);
            update_variation_label(x);
            return;
        }
        case ColorPopupMenu::Hex: {
            const jrgba c = x->color;
            if (id == 1) {
                const char *hex = jgraphics_jrgba_tohexstring(&c, 0);
                systemclip_puttext(hex, static_cast<long>(std::strlen(hex)));
            } else if (id == 2) {
                char floats[128];
                std::snprintf(floats, sizeof floats, "%.3f %.3f %.3f %.3f", c.red, c.green, c.blue, c.alpha);
                systemclip_puttext(floats, static_cast<long>(std::strlen(floats)));
            } else if (id == 3) {
                ruv_handle h = sysmem_newhandle(0);
                long length = 0;
                jrgba pasted{};
                // Text that is not a colour changes nothing. The handle is freed in either case.
                if (h && systemclip_gettext(&length, h) == 0 && *h && colorpopup_parsecolor(*h, &pasted)) {
                    take_colour(x, pasted);
                    show_edited_colour(x);
                }
                if (h) sysmem_freehandle(h);
            }
            return;
        }
        case ColorPopupMenu::Palette: {
            const long n = colorpopup_palettecount();
            if (id <= n)
                set_palette(x, id - 1);
            else if (id == n + 1)
                colorpopup_importpalette();
            else if (id == n + 2 && !colorpopup_currentpaletteisreadonly())
                colorpopup_exportpalette();
            return;
        }
    }
}

// Copies the state out for callers that do not know the struct. The class name is compared because
// any object could be passed, and another class would have other data behind the cast.
bool colorpopup_getstate(object *popup, ColorPopupState *state)
{
    auto *x = reinterpret_cast<t_colorpopup *>(popup);
    if (!x || !state || object_classname(popup) != S("colorpopup")) return false;
    *state = ColorPopupState{x->color,  x->color1, x->color2,  x->filltype,
                             x->target, x->flags,  x->patcher, x->view};
    return true;
}

// Finds a box by its role name. Null means either an unknown role or a box that this popup does
// not have, such as "color1" when the gradient flag was not given. The popup passed in has to be a
// colorpopup.
object *colorpopup_getbox(object *popup, const char *role)
{
    auto *x = reinterpret_cast<t_colorpopup *>(popup);
    if (!x || !role) return nullptr;
    const std::pair<const char *, object *> roles[] = {{"hue", x->hue},
                                                       {"sb", x->sb},
                                                       {"variationlabel", x->varlabel},
                                                       {"variationarea", x->vararea},
                                                       {"variations", x->variations},
                                                       {"opacitylabel", x->oplabel},
                                                       {"opacity", x->opslider},
                                                       {"opacityvalue", x->opvalue},
                                                       {"chooser", x->chooser},
                                                       {"nextlabel", x->nextlabel},
                                                       {"prevlabel", x->prevlabel},
                                                       {"nextarea", x->nextarea},
                                                       {"prevarea", x->prevarea},
                                                       {"palettelabel", x->palettelabel},
                                                       {"palettearea", x->palettearea},
                                                       {"hexlabel", x->hexlabel},
                                                       {"hexarea", x->hexarea},
                                                       {"modelabel", x->modelabel},
                                                       {"modearea", x->modearea},
                                                       {"color1", x->color1btn},
                                                       {"color2", x->color2btn},
                                                       {"settings", x->settingsbtn},
                                                       {"filldemo", x->filldemo},
                                                       {"anglelabel", x->anglelabel},
                                                       {"blendlabel", x->blendlabel},
                                                       {"legend", x->legend},
                                                       {"caption", x->caption},
                                                       {"attrcaption", x->attrcaption}};
    for (const auto &[name, box] : roles)
        if (std::strcmp(name, role) == 0) return box;
    return nullptr;
}

// ---- the class ----

object *colorpopup_current(void)
{
    return g_current ? &g_current->ob : nullptr;
}

void colorpopup_windowrect(long flags, long offset, const rect *owner, rect *out)
{
    if (owner && out) window_rect(flags, offset, *owner, out);
}

// Registers the class once; later calls do nothing. Most handlers are registered as atomtype_cant
// because they take typed pointers and not atoms, so they are meant to be called from code. The
// palettes are set up here, before a popup can ask for them.
void colorpopup_initclass(void)
{
    if (!g_class) {
        ruvclass *c = class_new("colorpopup", M(colorpopup_new), M(colorpopup_free), sizeof(t_colorpopup),
                                nullptr, atomtype_gimme, 0);
        if (!c) return;
        class_addmethod(c, M(colorpopup_notify), "notify", atomtype_cant, 0);
        class_addmethod(c, M(colorpopup_clickscreen_mousedown), "clickscreen_mousedown", atomtype_cant, 0);
        class_addmethod(c, M(colorpopup_clickscreen_mouseup), "clickscreen_mouseup", atomtype_cant, 0);
        class_addmethod(c, M(colorpopup_show), "show", atomtype_cant, 0);
        class_addmethod(c, M(colorpopup_updateviewrect), "updateviewrect", atomtype_cant, 0);
        class_addmethod(c, M(colorpopup_clickinscreen), "clickinscreen", atomtype_cant, 0);
        class_register(S("nobox"), c);
        g_class = c;
        clickscreen_registerdeferred();
        for (const char *s : {"colorinfo", "listener", "colorchosen", "coloredited", "picker", "pickercolor",
                              "transform", "colorstored", "colors", "usercolors", "drag_start", "drag_end"})
            gensym(s);
        colorpopup_initpalettes();
    }
}
