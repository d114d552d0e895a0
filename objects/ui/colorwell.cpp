// The colour well: a swatch for the editor's own windows. It shows a colour or a fill,
// opens the colour chooser popup under itself on a click (the next click closes it),
// hands its colour to the shared colour panel through a colour proxy, shows a caption
// while the pointer is over it, and tells its clients of every change.
#include <juce_core/juce_core.h>

#include <cstddef>
#include <mutex>

#include "kernel/objects/class_internal.h"
#include "objects/internals_util.h"
#include "objects/ui/colorwell_face.h"
#include "objects/ui/faces.h"
#include "objects/ui/uiboxes.h"
#include "objects/ui/uiface_boxes.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/boxstyle.h"
#include "ruv/class.h"
#include "ruv/color.h"
#include "ruv/colorpanel.h"
#include "ruv/colorpopup.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/jcolor.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

// One table for the whole program, made at the first call with null entries. Callers here test an
// entry before using it, so a well works without a face.
ColorWellFaces &colorwell_faces()
{
    static ColorWellFaces faces{};
    return faces;
}

namespace {

using ruv::internals::as_method;

symbol *S(const char *s)
{
    return gensym(s);
}

// `fill` is the value the well holds; the component in the view shows it, the popup and the proxy
// edit it from outside, and clients hear of it by notifications. The popup, proxy and caption are
// freed by the well, the views are not.
struct t_colorwell {
    jbox b;
    void *watch;  // on the component of the view made last
    // The view the well is attached to for notifications, null while there is none.
    object *view;
    symbol *colorattrname;
    // Made by the first "picker" and kept until the popup closes or the well goes.
    t_colorproxy *proxy;
    long popupoffset;
    symbol *preview;
    jrgba bgcolor;
    jrgba pickercolor;
    // The attributes "color", "color1", "color2", "filltype", "angle" and "proportion" are stored
    // inside this record.
    t_fillspec fill;
    symbol *dragrole;
    char draggable;
    char isfillattr;
    symbol *captiontext;
    object *caption;
    object *captionview;
    // Set while the popup is open; colorwell_showpopup uses it to choose between opening and
    // closing.
    object *popup;
    symbol *stylemapname;
    // Stamped by popup_gone from now_ms, so compare it with that counter and not with the time of
    // day.
    double popupclosetime;
    // Where the well was in its view when the popup was last placed, in the view's coordinates.
    rect last;
};

ruvclass *g_class = nullptr;

double now_ms()
{
    return juce::Time::getMillisecondCounterHiRes();
}

// Null while the well has no component in a view; callers must check.
void *component(t_colorwell *x)
{
    return ui_box_component(x->watch);
}

void highlight(t_colorwell *x, long on, long repaint)
{
    void *c = component(x);
    if (c && colorwell_faces().sethighlight) colorwell_faces().sethighlight(c, on, repaint);
}

// Changes what is on the screen and not x->fill, which lets colorwell_set show a fill without
// keeping it. The fill is handed over before the repaint that draws it.
void show_fill(t_colorwell *x, const t_fillspec *fill)
{
    void *c = component(x);
    if (!c) return;
    if (colorwell_faces().setfill) colorwell_faces().setfill(c, fill);
    if (colorwell_faces().repaint) colorwell_faces().repaint(c);
}

// The proxy is disabled before it is freed, and the pointer cleared, so a second call does
// nothing.
void release_proxy(t_colorwell *x)
{
    if (!x->proxy) return;
    colorproxy_enable(x->proxy, nullptr, 0);
    object_free(x->proxy);
    x->proxy = nullptr;
}

// For a popup that is already closing: it forgets the pointer without freeing it. Freeing an open
// one is done in colorwell_showpopup and colorwell_free.
void popup_gone(t_colorwell *x)
{
    x->popup = nullptr;
    x->popupclosetime = now_ms();
    release_proxy(x);
}

// The box's rectangle in the view with its corner on the screen.
bool screen_rect(t_colorwell *x, object *view, rect *r)
{
    // On failure the caller's rectangle has not been turned into screen coordinates. On success
    // the corner moves and the width and height stay.
    if (!view || jbox_get_rect_for_view(&x->b.ob, view, r) != RUV_ERR_NONE) return false;
    long sx = 0, sy = 0;
    patcherview_canvas_to_screen(view, r->x, r->y, &sx, &sy);
    r->x = static_cast<double>(sx);
    r->y = static_cast<double>(sy);
    return true;
}

// Works as a switch: with a popup open it closes it, otherwise it makes one, places it by the well
// and tells the clients.
void colorwell_showpopup(t_colorwell *x)
{
    if (x->popup) {
        // Its "free" reaches the well while it still is the open popup: that notes when
        // it closed, so that the click's own mouse-up does not open it again.
        object_free(x->popup);
        // popup_gone has cleared this already if the "free" notification arrived; this covers the
        // case where it did not.
        x->popup = nullptr;
        return;
    }
    atom args[3];
    atom_setobj(args, &x->b.ob);
    atom_setlong(args + 1, x->popupoffset);
    // Gradients are offered when the well stands for a fill attribute; otherwise the popup is for
    // a plain colour.
    atom_setlong(args + 2,
                 x->isfillattr ? COLORPOPUP_HEADER | 2 | COLORPOPUP_GRADIENT : COLORPOPUP_HEADER | 2);
    auto *popup = static_cast<object *>(object_new_typed(S("nobox"), S("colorpopup"), 3, args));
    if (!popup) return;
    object *view = jpatcher_get_firstview(jbox_get_patcher(&x->b.ob));
    rect r{};
    // Kept before screen_rect overwrites `r` with screen coordinates, because colorwell_notify
    // compares it with a rectangle in the view.
    if (view && jbox_get_rect_for_view(&x->b.ob, view, &r) == RUV_ERR_NONE) x->last = r;
    screen_rect(x, view, &r);
    // The popup follows its owner view's window as it moves: the view that shows the
    // caption, else the one the well is in.
    object_method(popup, S("show"), view, x->captionview ? x->captionview : view, &r);
    object_notify(x, S("popupshowing"), nullptr);
    highlight(x, 1, 1);
    // Set last: until then colorwell_notify does not act on view changes for this popup.
    x->popup = popup;
}

// Called by the colour proxy with the well as owner. Changes of colour go through the
// "pickercolor" attribute and not straight into x->fill.
void proxy_callback(void *owner, long kind, const jrgba *colour)
{
    auto *x = static_cast<t_colorwell *>(owner);
    // Told apart first, as detaching carries no colour to store.
    if (kind == COLORPROXY_DETACHED) {
        object_notify(x, S("colorwell_stop"), nullptr);
        highlight(x, 0, 1);
        // The panel has let go of the proxy; the well keeps it (the next "picker" attaches
        // it again) and frees it when the popup closes or the well goes, as it would leak
        // if it were forgotten here.
        return;
    }
    if (kind == COLORPROXY_BEGIN) object_notify(x, S("colorwell_begintransaction"), nullptr);
    if (kind == COLORPROXY_END) object_notify(x, S("colorwell_endtransaction"), nullptr);
    if ((kind == COLORPROXY_BEGIN || kind == COLORPROXY_CHANGE || kind == COLORPROXY_END) && colour)
        object_attr_setjrgba(x, S("pickercolor"), colour);
}

// Connects the well to the colour panel, making the proxy at first use and using it again later.
// With no colour given it offers the fill's plain colour.
void colorwell_picker(t_colorwell *x, long show, jrgba *colour)
{
    if (!x->proxy) x->proxy = colorproxy_new(proxy_callback, x);
    if (!x->proxy) return;
    jrgba c = colour ? *colour : x->fill.color;
    colorproxy_enable(x->proxy, &c, show);
    highlight(x, 1, 1);
}

// Sends the current fill to the component, then to the clients, then offers the colour to the
// proxy with `show` at 0.
void colorwell_updatecolor(t_colorwell *x, jrgba *colour)
{
    show_fill(x, &x->fill);
    object_notify(x, S("colorchange"), &x->fill);
    colorwell_picker(x, 0, colour);
}

// `store` and `notify` are independent: with both 0 the fill is just previewed on the component,
// and "get" still answers the old one.
void colorwell_set(t_colorwell *x, t_fillspec *fill, long store, long notify)
{
    if (!fill) return;
    // Copied first, so that the fill shown and the fill stored are the same even if the caller's
    // record changes during show_fill.
    const t_fillspec given = *fill;
    show_fill(x, &given);
    if (store) x->fill = given;
    if (notify) object_notify(x, S("colorchanged"), nullptr);
}

void colorwell_get(t_colorwell *x, t_fillspec *fill)
{
    if (fill) *fill = x->fill;
}

// Sends the clients a notification of the caller's choosing in the well's name.
void colorwell_colornotify(t_colorwell *x, symbol *s)
{
    if (s) object_notify(x, s, nullptr);
}

// Does nothing without a caption object or when the text is empty.
void colorwell_showcaption(t_colorwell *x)
{
    if (!x->caption || !x->captiontext || !*x->captiontext->name) return;
    rect box{}, view{};
    jbox_get_patching_rect(&x->b.ob, &box);
    if (x->view) object_attr_get_rect(x->view, S("rect"), &view);
    // From the well's corner down to the view's bottom. A well at 10, 20 and 30 wide, in a view at
    // 100, 50 that is 200 high, gives 110, 70, 30 wide and 180 high.
    rect r{box.x + view.x, box.y + view.y, box.width, view.height - box.y};
    jrgba bg{0.2, 0.2, 0.2, 1}, off{};
    jcolor_getcolor(S("formatpalette_background"), &bg, &off);
    object_method(x->caption, S("show"), x->captionview, &r, const_cast<char *>(x->captiontext->name),
                  nullptr, &bg, reinterpret_cast<void *>(1), reinterpret_cast<void *>(1));
}

void colorwell_hidecaption(t_colorwell *x)
{
    if (x->caption) object_method(x->caption, S("hide"));
}

// Hears from the popup, the attached view and the well itself. What it does not finish here goes
// on to jbox_notify.
ruv_err colorwell_notify(t_colorwell *x, symbol *s, symbol *msg, void *sender, void *data)
{
    if (msg == S("free")) {
        highlight(x, 0, 0);
        // Matched against the open popup, so the end of some other object does not close it.
        // colorwell_free clears x->popup first and so skips this branch.
        if (sender && sender == x->popup) {
            popup_gone(x);
            return RUV_ERR_NONE;
        }
    } else if (msg == S("popuphiding")) {
        popup_gone(x);
        jbox_redraw(&x->b);
    } else if (msg == S("attr_modified") && x->popup) {
        // For "attr_modified" the data is the attribute, which is asked for its name; without data
        // the name is null and matches nothing below.
        symbol *name = data ? static_cast<symbol *>(object_method(data, S("getname"))) : nullptr;
        // The well has attributes of its own, so the sender decides: from another object these
        // names mean that the view moved or scrolled.
        if ((name == S("rect") || name == S("visiblecanvasrect")) && sender != x) {
            auto *view = static_cast<object *>(sender);
            rect r{};
            if (jbox_get_rect_for_view(&x->b.ob, view, &r) == RUV_ERR_NONE && r.x != x->last.x) {
                x->last = r;
                screen_rect(x, view, &r);
                // The popup is given the screen rectangle, while x->last keeps the one in the view
                // for the next comparison.
                object_method(x->popup, S("updateviewrect"), &r);
            }
        } else if (name == S("color") && sender == x) {
            object_notify(x, S("colorchanged"), nullptr);
        }
    }
    return jbox_notify(&x->b, s, msg, sender, data);
}

// Follows one view at a time: it lets go of the former before attaching to the new one, whose
// changes then reach colorwell_notify. The same view again changes nothing.
void colorwell_vis(t_colorwell *x, object *view)
{
    if (!view || view == x->view) return;
    if (x->view) object_detach_byptr(x, x->view);
    x->view = view;
    object_attach_byptr_register(x, view, S("nobox"));
}

// A null view means whichever one is attached; a view other than that is ignored.
void colorwell_invis(t_colorwell *x, object *view)
{
    if (!x->view || (view && view != x->view)) return;
    object_detach_byptr(x, x->view);
    x->view = nullptr;
}

void colorwell_newpatcherview(t_colorwell *x, object *view)
{
    const ColorWellFaces &faces = colorwell_faces();
    if (!view || !faces.make) return;
    void *c = faces.make(&x->b.ob);
    // The fill is passed on once the view has taken the component, so that it starts with the
    // right colour.
    if (ui_box_hand_over(&x->b.ob, view, c, &x->watch) && faces.setfill) faces.setfill(c, &x->fill);
}

void colorwell_freepatcherview(t_colorwell *, object *) {}

void *colorwell_new(symbol *, long argc, atom *argv)
{
    dictionary *d = object_dictionaryarg(argc, argv);
    if (!d) return nullptr;
    auto *x = static_cast<t_colorwell *>(object_alloc(g_class));
    if (!x) return nullptr;
    if (jbox_new(&x->b, 67, argc, argv) != RUV_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->b.inner_object = &x->b.ob;
    x->colorattrname = S("color");
    x->popupoffset = 4;
    // The empty symbol and not null, so that these can be read as text before they are set.
    x->preview = x->dragrole = x->captiontext = x->stylemapname = S("");
    x->fill.color = {0, 0, 0, 1};
    x->fill.color1 = {1, 1, 1, 1};
    x->fill.color2 = {0, 0, 0, 1};
    x->fill.proportion = 0.5;
    // Optional: without a function to make it the well has no caption, and the show and hide calls
    // do nothing.
    x->caption = ui_faces().caption_new ? ui_faces().caption_new() : nullptr;
    // Comes after the defaults above, so that values from the dictionary replace them.
    attr_dictionary_process(x, d);
    jbox_ready(&x->b);
    return x;
}

// Lets go of what can call back into the well first: the proxy, the view and the popup. The box
// base goes last, as the steps before it still use the object.
void colorwell_free(t_colorwell *x)
{
    release_proxy(x);
    if (x->view) object_detach_byptr(x, x->view);
    x->view = nullptr;
    if (x->popup) {
        object *p = x->popup;
        // Cleared before the popup is freed, so that its "free" notification is not taken for a
        // popup closing in a living well.
        x->popup = nullptr;
        object_free(p);
    }
    if (x->caption) object_free(x->caption);
    x->caption = nullptr;
    ui_box_forget(&x->watch);
    jbox_free(&x->b);
}

// An attribute that could not be made is left out, and the class is still built.
void add(ruvclass *c, object *attr)
{
    if (attr) class_addattr(c, attr);
}

// Stores four doubles from the offset on, so the field must be laid out like jrgba: red, green,
// blue, alpha.
void add_colour(ruvclass *c, const char *name, long offset)
{
    add(c, attr_offset_array_new(name, S("float64"), 4, 0, nullptr, as_method(jgraphics_attr_setrgba), 0,
                                 offset));
    class_attr_addattr_parse(c, name, "paint", S("long"), 0, "1");
}

// Also takes a nested field such as fill.color, which is how attributes reach into the fill.
#define OFF(field) static_cast<long>(offsetof(t_colorwell, field))

void make_class()
{
    ruvclass *c = class_new("colorwell", as_method(colorwell_new), as_method(colorwell_free),
                            sizeof(t_colorwell), nullptr, atomtype_gimme, 0);
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 0);
    class_addmethod(c, as_method(colorwell_notify), "notify", atomtype_cant, 0);
    class_addmethod(c, as_method(colorwell_vis), "patcherview_vis", atomtype_cant, 0);
    class_addmethod(c, as_method(colorwell_invis), "patcherview_invis", atomtype_cant, 0);
    class_addmethod(c, as_method(colorwell_newpatcherview), "newpatcherview", atomtype_cant, 0);
    class_addmethod(c, as_method(colorwell_freepatcherview), "freepatcherview", atomtype_cant, 0);
    class_addmethod(c, as_method(colorwell_showpopup), "showpopup", atomtype_cant, 0);
    class_addmethod(c, as_method(colorwell_picker), "picker", atomtype_cant, 0);
    class_addmethod(c, as_method(colorwell_updatecolor), "updatecolor", atomtype_cant, 0);
    class_addmethod(c, as_method(colorwell_set), "set", atomtype_cant, 0);
    class_addmethod(c, as_method(colorwell_get), "get", atomtype_cant, 0);
    class_addmethod(c, as_method(colorwell_colornotify), "colornotify", atomtype_cant, 0);
    class_addmethod(c, as_method(colorwell_showcaption), "showcaption", atomtype_cant, 0);
    class_addmethod(c, as_method(colorwell_hidecaption), "hidecaption", atomtype_cant, 0);
    symbol *sym = S("symbol");
    add(c, attr_offset_new("colorattrname", sym, 0, nullptr, nullptr, OFF(colorattrname)));
    // Shares its field with "colorattrname", so setting either changes both.
    add(c, attr_offset_new("label", sym, 0, nullptr, nullptr, OFF(colorattrname)));
    add(c, attr_offset_new("popupoffset", S("long"), 0, nullptr, nullptr, OFF(popupoffset)));
    add(c, attr_offset_new("preview", sym, 0, nullptr, nullptr, OFF(preview)));
    add_colour(c, "bgcolor", OFF(bgcolor));
    add_colour(c, "pickercolor", OFF(pickercolor));
    add(c, attr_offset_new("filltype", S("char"), 0, nullptr, nullptr, OFF(fill.gradient)));
    add(c, attr_offset_new("angle", S("float64"), 0, nullptr, nullptr, OFF(fill.angle)));
    add(c, attr_offset_new("proportion", S("float64"), 0, nullptr, nullptr, OFF(fill.proportion)));
    add_colour(c, "color1", OFF(fill.color1));
    add_colour(c, "color2", OFF(fill.color2));
    add_colour(c, "color", OFF(fill.color));
    add(c, attr_offset_new("dragrole", sym, 0, nullptr, nullptr, OFF(dragrole)));
    add(c, attr_offset_new("draggable", S("char"), 0, nullptr, nullptr, OFF(draggable)));
    add(c, attr_offset_new("isfillattr", S("char"), 0, nullptr, nullptr, OFF(isfillattr)));
    add(c, attr_offset_new("captiontext", sym, 0, nullptr, nullptr, OFF(captiontext)));
    add(c, attr_offset_new("captionview", S("object"), 0, nullptr, nullptr, OFF(captionview)));
    add(c, attr_offset_new("popup", S("object"), 0, nullptr, nullptr, OFF(popup)));
    add(c, attr_offset_new("stylemapname", sym, 0, nullptr, nullptr, OFF(stylemapname)));
    add(c, attr_offset_new("popupclosetime", S("float64"), 0, nullptr, nullptr, OFF(popupclosetime)));
    class_attr_addattr_parse(c, "patching_rect", "default", S("float64"), 0, "0. 0. 200. 200.");
    class_register(S("box"), c);
    // Set once the class is complete and registered; colorwell_new allocates from it.
    g_class = c;
}

}  // namespace

void colorwell_initclass(void)
{
    DeferredMaker making(colorwell_initclass);
    if (making.first()) make_class();
}
