// The dictionary view box "dict.view" (alias "dictionaryview"): a named dictionary
// shown as a read-only tree that follows the dictionary's "modified" notices, and the
// "dvwindow" object, which opens a patcher window holding one such box to browse a
// dictionary read from a JSON file (a sample until one is read).
#include <cstdio>
#include <mutex>

#include "kernel/objects/class_internal.h"
#include "objects/internals_util.h"
#include "objects/ui/uiboxes.h"
#include "objects/ui/uiface_boxes.h"
#include "patcher/document/jpatcher_fixedwindow.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/attr.h"
#include "ruv/boxstyle.h"
#include "ruv/class.h"
#include "ruv/color.h"
#include "ruv/defer.h"
#include "ruv/dialogs.h"
#include "ruv/dictionary.h"
#include "ruv/dictobj.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/jpatcher_api.h"
#include "ruv/json.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/translation.h"
#include "ruv/typedcall.h"

namespace {

using ruv::internals::as_method;
using ruv::internals::empty_symbol;

// Symbols are compared by pointer here, as in the notify methods, which works because gensym gives
// the same symbol for the same string.
symbol *S(const char *s)
{
    return gensym(s);
}

// The jbox has to stay the first member, since a pointer to this struct is passed wherever an
// object or box is expected. While given is 0, shown carries one reference and an attachment, and
// both must be undone together; while it is 1, shown is only borrowed.
struct t_dictview {
    jbox b;
    void *watch;  // on the component of the view that made one last
    dictionary *shown;
    symbol *name;
    jrgba bgcolor, stripecolor, textcolor;
    char given;  // shown as given: not held, not followed
};

ruvclass *g_class = nullptr;
// The notify method the class had before its own was added; dictview_notify passes on what it does
// not handle itself.
method g_box_notify = nullptr;

void *component(t_dictview *x)
{
    return ui_box_component(x->watch);
}

// Does nothing while no view has a component, so the dictionary may change before a view exists;
// dictview_newpatcherview catches up later.
void rebuild(t_dictview *x)
{
    if (void *c = component(x); c && ui_box_faces().dictview_rebuild)
        ui_box_faces().dictview_rebuild(c, x->shown);
}

// Every change of dictionary goes through here, and so does freeing the box. Detaching comes
// before the release, because the release may give up the last reference and leave nothing to
// detach from. A given dictionary is just forgotten. Calling it twice does no harm, as shown is
// null the second time.
void let_go(t_dictview *x)
{
    if (x->shown && !x->given) {
        object_detach_byptr(x, x->shown);
        dictobj_release(x->shown);
    }
    x->shown = nullptr;
}

// Main thread: looks the name up and shows what it names.
void show_by_name(t_dictview *x, symbol *, long argc, atom *argv)
{
    symbol *name =
        argc > 0 && argv && atom_gettype(argv) == atomtype_sym ? atom_getsym(argv) : empty_symbol();
    // Looked up, with a reference of its own, before the old dictionary is let go. When a refresh
    // finds the same dictionary again, the count goes up by one and then down by one, so it cannot
    // be freed in between.
    dictionary *d = dictobj_findregistered_retain(name);
    if (!d) {
        // A failed lookup returns before anything is changed: the dictionary shown earlier and its
        // name both stay.
        object_error(&x->b.ob, "no dictionary named %s", name->name);
        return;
    }
    // The lookup's reference becomes the one the box holds.
    let_go(x);
    x->shown = d;
    x->given = 0;
    x->name = name;
    rebuild(x);
    object_attach_byptr_register(x, d, S("box"));
}

// Carries the name as an atom to show_by_name on the main thread, so a message or notice arriving
// on another thread does not touch the component. The lookup happens when the call runs, not when
// it is queued.
void defer_show(t_dictview *x, symbol *name)
{
    atom a;
    atom_setsym(&a, name ? name : empty_symbol());
    defer(x, as_method(show_by_name), nullptr, 1, &a);
}

void dictview_dictionary(t_dictview *x, symbol *name)
{
    defer_show(x, name);
}

// Looks up the last name that was found again; after a given dictionary this returns to the named
// one.
void dictview_bang(t_dictview *x)
{
    defer_show(x, x->name);
}

// Takes a dictionary by pointer, with no name, reference or attachment. The caller keeps ownership
// and must keep it alive as long as it is shown. Null empties the box, as the component is then
// rebuilt with null.
void dictview_setdictionary(t_dictview *x, dictionary *d)
{
    let_go(x);
    x->shown = d;
    x->given = 1;
    rebuild(x);
}

void dictview_notify(t_dictview *x, symbol *s, symbol *msg, void *sender, void *data)
{
    // Only the dictionary held now counts; a late notice from one already let go falls through to
    // the box's own method. The refresh goes by name instead of reusing the pointer, so if the
    // name has come to mean another dictionary, that one is shown.
    if (msg == S("modified") && sender && sender == x->shown && !x->given) {
        defer_show(x, x->name);
        return;
    }
    if (g_box_notify)
        reinterpret_cast<void (*)(t_dictview *, symbol *, symbol *, void *, void *)>(g_box_notify)(
            x, s, msg, sender, data);
}

void dictview_newpatcherview(t_dictview *x, object *view)
{
    const UiBoxFaces &faces = ui_box_faces();
    if (!view || !faces.dictview_new) return;
    void *c = faces.dictview_new(&x->b.ob);
    // A dictionary set before this view existed found no component to fill, so the new one is
    // filled here, once it has been handed over.
    if (ui_box_hand_over(&x->b.ob, view, c, &x->watch) && x->shown) faces.dictview_rebuild(c, x->shown);
}

void dictview_nothing(t_dictview *, object *) {}
void dictview_mousedown(t_dictview *) {}

void *dictview_new(symbol *, long argc, atom *argv)
{
    dictionary *d = object_dictionaryarg(argc, argv);
    if (!d) return nullptr;
    auto *x = static_cast<t_dictview *>(object_alloc(g_class));
    if (!x) return nullptr;
    if (jbox_new(&x->b, 67, argc, argv) != RUV_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->b.inner_object = &x->b.ob;
    // Set before the attributes are read, so that a bang on a new box has a symbol to look up.
    x->name = empty_symbol();
    attr_dictionary_process(x, d);
    jbox_ready(&x->b);
    return x;
}

void dictview_free(t_dictview *x)
{
    // Notices from the dictionary are stopped and the watch is dropped while the box is still
    // whole; jbox_free comes last.
    let_go(x);
    ui_box_forget(&x->watch);
    jbox_free(&x->b);
}

// The offset must be that of a jrgba, which is stored as four doubles. The attribute is added
// first, because the calls after it find it by name.
void colour_attr(ruvclass *c, const char *name, const char *label, long offset, const char *preview)
{
    symbol *f64 = S("float64"), *sym = S("symbol"), *lng = S("long");
    class_addattr(
        c, attr_offset_array_new(name, f64, 4, 0, nullptr, as_method(jgraphics_attr_setrgba), 0, offset));
    class_attr_addattr_parse(c, name, "style", sym, 0, "rgba");
    class_attr_addattr_parse(c, name, "label", sym, 0, label);
    class_attr_addattr_parse(c, name, "preview", sym, 0, preview);
    class_attr_addattr_parse(c, name, "save", lng, 0, "1");
    class_attr_addattr_parse(c, name, "paint", lng, 0, "1");
    class_attr_addattr_parse(c, name, "introduced", sym, 0, "7.0.0");
    class_attr_setstyle(c, name);
}

void make_class()
{
    ruvclass *c = class_new("dict.view", as_method(dictview_new), as_method(dictview_free),
                            sizeof(t_dictview), nullptr, atomtype_gimme, 0);
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 0);
    // Fetched after jbox_initclass and before this class adds its own "notify". Fetched later it
    // would be dictview_notify itself, which would then call itself without end.
    g_box_notify = class_method(c, S("notify"));
    class_addmethod(c, as_method(dictview_dictionary), "dictionary", atomtype_sym, 0);
    class_addmethod(c, as_method(dictview_bang), "bang", 0);
    class_addmethod(c, as_method(dictview_setdictionary), "setdictionary", atomtype_cant, 0);
    class_addmethod(c, as_method(dictview_notify), "notify", atomtype_cant, 0);
    class_addmethod(c, as_method(dictview_newpatcherview), "newpatcherview", atomtype_cant, 0);
    // These view messages need no work here.
    for (const char *name : {"patcherview_vis", "patcherview_invis", "freepatcherview"})
        class_addmethod(c, as_method(dictview_nothing), name, atomtype_cant, 0);
    class_addmethod(c, as_method(dictview_mousedown), "mousedown", 0);
    class_attr_addattr_parse(c, "patching_rect", "default", S("float64"), 0, "0 0 100 100");
    colour_attr(c, "bgcolor", "Background Color", offsetof(t_dictview, bgcolor), "rect_fill");
    colour_attr(c, "stripecolor", "Background Color 2", offsetof(t_dictview, stripecolor), "rect_fill");
    colour_attr(c, "textcolor", "Text Color", offsetof(t_dictview, textcolor), "text_letter");
    class_attr_stylemap(c, "stripecolor", "elementcolor");
    class_attr_stylemap(c, "textcolor", "textcolor_inverse");
    class_attr_addattr_parse(c, "style", "introduced", S("symbol"), 0, "7.0.0");
    class_register(S("box"), c);
    class_alias(c, S("dictionaryview"));  // in the namespace the class went to
    g_class = c;
}

// ---- dvwindow ---------------------------------------------------------------------------

struct t_dvwindow {
    object ob;
    object *patcher;
    object *view;
    object *box;
    dictionary *d;
};

ruvclass *g_dvwindow = nullptr;
double g_last_rect[4] = {0, 0, 0, 0};  // width 0: no window yet

// Built from the inside out, since each dictionary goes into its parent: battleship, the array
// "exciting", hockey, lunch, food and then the top one. The caller owns only the top one. The
// array "bruno" holds just numbers and a symbol, so it needs no flag for freeing children.
dictionary *sample_dictionary()
{
    auto sym = [](dictionary *d, const char *k, const char *v) { dictionary_appendsym(d, S(k), S(v)); };
    auto num = [](dictionary *d, const char *k, atom_long v) { dictionary_appendlong(d, S(k), v); };
    auto sub = [](dictionary *d, const char *k, dictionary *v) {
        dictionary_appenddictionary(d, S(k), reinterpret_cast<object *>(v));
    };
    dictionary *battleship = dictionary_new();
    sym(battleship, "battleship", "fever");
    atom exciting[2];
    atom_setobj(exciting, battleship);
    atom_setlong(exciting + 1, 38);
    dictionary *hockey = dictionary_new();
    num(hockey, "slapshot", 100);
    atomarray *excitement = atomarray_new(2, exciting);
    atomarray_flags(excitement, ATOMARRAY_FLAG_FREECHILDREN);  // it holds the dictionary
    dictionary_appendatomarray(hockey, S("exciting"), reinterpret_cast<object *>(excitement));
    atom bruno[4];
    atom_setlong(bruno, 1);
    atom_setsym(bruno + 1, S("foo"));
    atom_setfloat(bruno + 2, 66.5);
    atom_setlong(bruno + 3, -1);
    dictionary *lunch = dictionary_new();
    sym(lunch, "special", "waffles");
    num(lunch, "ismainmeal", 0);
    sub(lunch, "hockey", hockey);
    dictionary_appendatomarray(lunch, S("bruno"), reinterpret_cast<object *>(atomarray_new(4, bruno)));
    dictionary *food = dictionary_new();
    sym(food, "breakfast", "eggs");
    num(food, "calories", 100);
    sym(food, "quality", "poor");
    sub(food, "lunch", lunch);
    sym(food, "dinner", "rice");
    dictionary *d = dictionary_new();
    sym(d, "orphan", "billy");
    num(d, "height", 45);
    sub(d, "food", food);
    num(d, "sports", 19);
    return d;
}

// Remembers the window's place for the next one opened, by any dvwindow, and fills the window with
// the box. A view at 300, 150 sized 800 by 500 is stored as it is, while the box gets 0, 0, 800,
// 500, as its position counts from the window's corner.
void size_box_to_view(t_dvwindow *x)
{
    if (!x->view || !x->box) return;
    rect r{};
    if (object_attr_get_rect(x->view, S("rect"), &r) != RUV_ERR_NONE) return;
    g_last_rect[0] = r.x;
    g_last_rect[1] = r.y;
    g_last_rect[2] = r.width;
    g_last_rect[3] = r.height;
    rect inside{0, 0, r.width, r.height};
    jbox_set_patching_rect(x->box, &inside);
}

void dvwindow_open(t_dvwindow *x)
{
    const double *r = g_last_rect;
    const double fresh[4] = {200, 200, 600, 400};
    if (r[2] == 0) r = fresh;
    char text[512];
    // The title is translated and may contain blanks, so it is quoted where needed to stay one
    // value. The finished text then goes through "%s", so that a percent sign in the title is not
    // read as a format.
    std::snprintf(text, sizeof text,
                  "@defrect %.6f %.6f %.6f %.6f @title %s @presentation 0 @toolbarid 0 @noedit 1", r[0], r[1],
                  r[2], r[3], mayquote(str_tr("Dictionary")));
    // The patcher is made from a dictionary of those attributes.
    dictionary *d = dictionary_sprintf("%s", text);
    x->patcher = jpatcher_new_fixedwindow(&x->ob, d);
    if (!x->patcher) return;
    x->box = newobject_sprintf(x->patcher, "@ruvclass dictionaryview @patching_rect 0 0 100 100");
    // The box borrows the dictionary, which stays owned by this object.
    if (x->box) object_method(jbox_get_object(x->box), S("setdictionary"), x->d);
    object_method(x->patcher, S("vis"));
    x->view = jpatcher_get_firstview(x->patcher);
    if (x->view) {
        // From here on changes of the view's rect reach dvwindow_notify. The first size is applied
        // by hand below, without storing it in g_last_rect.
        object_attach_byptr(x, x->view);
        rect v{};
        if (object_attr_get_rect(x->view, S("rect"), &v) == RUV_ERR_NONE && x->box) {
            rect inside{0, 0, v.width, v.height};
            jbox_set_patching_rect(x->box, &inside);
        }
    }
}

void dvwindow_dblclick(t_dvwindow *x)
{
    if (!x->patcher)
        dvwindow_open(x);
    else
        object_method(x->patcher, S("front"));
}

void dvwindow_read(t_dvwindow *x, symbol *name)
{
    char filename[MAX_PATH_CHARS] = "";
    short path = 0;
    long type = 0, json = RUV_FOURCC('J', 'S', 'O', 'N');
    if (!name || name == empty_symbol()) {
        // A cancelled dialog, like a file not found or not readable as a dictionary, returns with
        // the present dictionary kept.
        if (open_dialog(filename, &path, &type, &json, 1)) return;
    } else {
        std::snprintf(filename, sizeof filename, "%s", name->name);
        if (locatefile_extended(filename, &path, &type, &json, 1)) return;
    }
    dictionary *d = nullptr;
    if (dictionary_read(filename, path, &d) != RUV_ERR_NONE || !d) return;
    if (x->d) object_free(x->d);
    x->d = d;
}

void dvwindow_notify(t_dvwindow *x, symbol *, symbol *msg, void *sender, void *data)
{
    // The window was closed from outside: with the pointers cleared, the next double click opens a
    // new one instead of calling a freed patcher.
    if (msg == S("free") && sender == x->patcher) {
        x->patcher = nullptr;
        x->view = nullptr;
        x->box = nullptr;
        return;
    }
    // The data is the attribute that changed; only the view's rect matters here.
    if (msg == S("attr_modified") && sender && sender == x->view && data &&
        object_method(data, S("getname")) == S("rect"))
        size_box_to_view(x);
}

void *dvwindow_new()
{
    auto *x = static_cast<t_dvwindow *>(object_alloc(g_dvwindow));
    if (!x) return nullptr;
    x->d = sample_dictionary();
    return x;
}

void dvwindow_free(t_dvwindow *x)
{
    // The window goes before the dictionary, because its box still shows the dictionary without
    // holding it. Detaching first keeps the closing patcher and view from notifying an object that
    // is itself being freed.
    if (x->patcher) {
        object *p = x->patcher;
        object_detach_byptr(x, p);
        if (x->view) object_detach_byptr(x, x->view);
        x->patcher = nullptr;
        object_free(p);
    }
    if (x->d) object_free(x->d);
}

void make_dvwindow()
{
    ruvclass *c = class_new("dvwindow", as_method(dvwindow_new), as_method(dvwindow_free), sizeof(t_dvwindow),
                            nullptr, 0);
    class_addmethod(c, as_method(dvwindow_dblclick), "dblclick", atomtype_cant, 0);
    class_addmethod(c, as_method(dvwindow_read), "read", atomtype_defsym, 0);
    class_addmethod(c, as_method(dvwindow_notify), "notify", atomtype_cant, 0);
    class_register(S("box"), c);
    g_dvwindow = c;
}

}  // namespace

void dictionaryview_initclass(void)
{
    DeferredMaker making(dictionaryview_initclass);
    if (!making.first()) return;
    // The window's box is created by the alias "dictionaryview", which make_class registers.
    make_class();
    make_dvwindow();
}
