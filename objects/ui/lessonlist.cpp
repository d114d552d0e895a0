// The "lessonlist" box: the rows of a lesson browser's filtered lessons, painted by a
// list component the editor makes through the box faces' table. The box answers the
// component's questions from the source the projects layer installs, and shows the
// lesson of a clicked row.
#include "objects/ui/lessonlist.h"

#include <utility>

#include "kernel/objects/class_internal.h"
#include "objects/internals_util.h"
#include "objects/ui/uiface_boxes.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/jgraphics.h"
#include "ruv/object.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

using ruv::internals::as_method;

// ui_box_hand_over fills the watch and component() reads it back. The browser is borrowed, set
// through its attribute and not freed with the box.
struct t_lessonlist {
    jbox b;
    void *watch;  // on the component of the most recent view
    object *browser;
};

ruvclass *g_class = nullptr;

// Asked anew at each use and not kept, as the answer may be null; callers test it before they pass
// it on.
void *component(t_lessonlist *x)
{
    return ui_box_component(x->watch);
}

// Folds "not set" and "no longer a good object" into one null, so callers need a single test
// before they hand the browser to the source.
object *browser(t_lessonlist *x)
{
    return x->browser && !object_isnogood(x->browser) ? x->browser : nullptr;
}

// Gives the count both as the result and through the optional pointer. It is 0 without a browser
// or while the source has no count function.
long lessonlist_getitemcount(t_lessonlist *x, long *count)
{
    const LessonListSource &source = lessonlist_source();
    const long n = browser(x) && source.count ? source.count(browser(x)) : 0;
    if (count) *count = n;
    return n;
}

object *lessonlist_getitem(t_lessonlist *x, long row, t_jsurface **image, const char **title,
                           const char **description, const char **statetext, const char **datetext,
                           long *state, long *isnew)
{
    const LessonListSource &source = lessonlist_source();
    LessonListItem item;
    object *found = browser(x) && source.item ? source.item(browser(x), row, &item) : nullptr;
    // The state is written even for a row without a lesson, as 0; the other outputs are then left
    // untouched, so a caller must look at the result before it reads them. Each output may be null
    // when it isn't wanted.
    if (state) *state = found ? item.state : 0;
    if (!found) return nullptr;
    if (image) *image = item.image;
    if (title) *title = item.title;
    if (description) *description = item.description;
    if (statetext) *statetext = item.statetext;
    if (datetext) *datetext = item.datetext;
    if (isnew) *isnew = item.isnew;
    return found;
}

// With no source function the caller's colour stays as it was, so it should hold a usable value
// beforehand.
void lessonlist_getstatecolor(t_lessonlist *, long state, jrgba *colour)
{
    if (colour && lessonlist_source().statecolor) lessonlist_source().statecolor(state, colour);
}

void lessonlist_itemclicked(t_lessonlist *x, long row, long, long)
{
    const LessonListSource &source = lessonlist_source();
    if (!browser(x) || !source.item || !source.show) return;
    LessonListItem item;
    // The item is fetched only to learn whether the row has a lesson; a click on a row without one
    // shows nothing.
    if (source.item(browser(x), row, &item)) source.show(browser(x), row);
}

void lessonlist_refresh(t_lessonlist *x)
{
    // Two things can be missing, the component when there is no view and the function in the
    // faces' table, so both are tested before the call.
    if (void *c = component(x); c && ui_box_faces().lessonlist_refresh) ui_box_faces().lessonlist_refresh(c);
}

void lessonlist_repaintrow(t_lessonlist *x, long row)
{
    if (void *c = component(x); c && ui_box_faces().lessonlist_repaintrow)
        ui_box_faces().lessonlist_repaintrow(c, row);
}

void lessonlist_newpatcherview(t_lessonlist *x, object *view)
{
    const UiBoxFaces &faces = ui_box_faces();
    if (!view || !faces.lessonlist_new) return;
    // The watch follows the component made last, so refresh, repaintrow and layout reach that one
    // and not the components of earlier views.
    ui_box_hand_over(&x->b.ob, view, faces.lessonlist_new(&x->b.ob), &x->watch);
}

void lessonlist_ignoreview(t_lessonlist *, object *) {}

ruv_err lessonlist_notify(t_lessonlist *x, symbol *s, symbol *msg, void *sender, void *data)
{
    if (msg == gensym("attr_modified") && data) {
        auto *name = static_cast<symbol *>(object_method(static_cast<object *>(data), gensym("getname")));
        // Only a change of the box's rectangle needs the component to lay itself out again. Every
        // notification, this one included, still goes on to jbox_notify.
        if (name == gensym("patching_rect"))
            if (void *c = component(x); c && ui_box_faces().lessonlist_layout)
                ui_box_faces().lessonlist_layout(c);
    }
    return jbox_notify(&x->b, s, msg, sender, data);
}

void *lessonlist_new(symbol *, long argc, atom *argv)
{
    dictionary *d = object_dictionaryarg(argc, argv);
    if (!d) return nullptr;
    auto *x = static_cast<t_lessonlist *>(object_alloc(g_class));
    if (!x) return nullptr;
    if (jbox_new(&x->b, 0x43, argc, argv) != RUV_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->b.inner_object = &x->b.ob;
    // Both members are cleared before the dictionary is processed, so a browser given there is
    // kept.
    x->watch = nullptr;
    x->browser = nullptr;
    attr_dictionary_process(x, d);
    jbox_ready(&x->b);
    return x;
}

void lessonlist_free(t_lessonlist *x)
{
    // The watch's slot lies inside the box, so it is given up while the box's memory is still
    // there.
    ui_box_forget(&x->watch);
    jbox_free(&x->b);
}

void make_class()
{
    ruvclass *c = class_new("lessonlist", as_method(lessonlist_new), as_method(lessonlist_free),
                            sizeof(t_lessonlist), nullptr, atomtype_gimme, 0);
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    // Comes before the methods below, so that the class's own entries, notify among them, are
    // added on top of the common box ones.
    jbox_initclass(c, 0);
    const std::pair<const char *, method> cant[] = {
        {"notify", as_method(lessonlist_notify)},
        {"patcherview_vis", as_method(lessonlist_ignoreview)},
        {"patcherview_invis", as_method(lessonlist_ignoreview)},
        {"freepatcherview", as_method(lessonlist_ignoreview)},
        {"newpatcherview", as_method(lessonlist_newpatcherview)},
        {"repaintrow", as_method(lessonlist_repaintrow)},
        {"itemclicked", as_method(lessonlist_itemclicked)},
        {"getitemcount", as_method(lessonlist_getitemcount)},
        {"getitem", as_method(lessonlist_getitem)},
        {"getstatecolor", as_method(lessonlist_getstatecolor)},
    };
    for (const auto &[name, fn] : cant) class_addmethod(c, fn, name, atomtype_cant, 0);
    class_addmethod(c, as_method(lessonlist_refresh), "refresh", 0);
    class_attr_addattr_parse(c, "patching_rect", "default", gensym("float64"), 0, "0. 0. 100. 100.");
    class_addattr(c, attr_offset_new("browser", gensym("object"), 0, nullptr, nullptr,
                                     static_cast<long>(offsetof(t_lessonlist, browser))));
    class_register(gensym("box"), c);
    g_class = c;
}

}  // namespace

// constinit puts the four null pointers in place before any dynamic initialisation runs, so
// another unit can fill them in while the library loads, in whatever order that happens. Until
// then they are null, which is why each use tests the function it needs.
LessonListSource &lessonlist_source()
{
    static constinit LessonListSource source{};
    return source;
}

// The class is made once: a later call finds g_class set and leaves it alone.
void lessonlist_initclass(void)
{
    DeferredMaker making(lessonlist_initclass);
    if (making.first() && !g_class) make_class();
}
