// The status class, the functions it publishes to the engine, the readback preference
// and the binding of the engine's object functions.
#include "orvane_status.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include <cstring>
#include <string>

#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jcolor.h"
#include "ruv/jpatcher_api.h"
#include "ruv/json.h"
#include "ruv/loader.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/prefs.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/translation.h"
#include "ruv/typedcall.h"
#include "platform/tazzle/tazzleapi.h"
#include "tzl_glgateway.h"
#include "tzl_glinit.h"

// Weak, so the program links without a definition and the address is then null; define_preference
// tests it before the call.
extern "C" void tzl_ob3d_define_preferences(void) __attribute__((weak));

namespace {

// Null until orvanestatus_init has registered the class; orvanestatus_new answers null as long as
// it is.
ruvclass *s_status_class = nullptr;
// The object orvanestatus_show hands out again on each call. orvanestatus_free clears it, so the
// next show makes a new one.
t_orvanestatus *s_instance = nullptr;
// The rectangle of the next window: x, y, width, height.
double s_rect[4] = {200, 200, 760, 580};
// The readback method set while the engine could not take it.
symbol *s_default_glreadback = nullptr;

// The engine's object functions, bound by name.
struct EngineLink {
    // Set before the first attempt, so a failed binding is remembered like a good one and is not
    // tried again.
    bool tried = false;
    // True only with all three functions bound. After a partial binding some pointers below are
    // set, so callers must go by this flag and not by a pointer.
    bool present = false;
    void *(*object_new)(symbol *, ...) = nullptr;
    long (*object_free)(void *) = nullptr;
    void *(*object_method)(void *, symbol *, ...) = nullptr;
};
EngineLink s_link;
// Set only after a window box was really made; a failure leaves it false and the next call tries
// again.
bool s_externs_checked = false;

// Interned symbols are unique by text, so the code here compares them by pointer instead of
// comparing strings.
symbol *sym(const char *text)
{
    return gensym(text);
}

// The cast drops the parameter types, so the compiler cannot check that a function fits the
// argument types registered beside it.
template <typename F>
method M(F f)
{
    return reinterpret_cast<method>(f);
}

// The names accepted while the engine cannot take a value itself. They must agree with the menu
// items in build_window and the enumvals in define_preference.
bool is_readback_method(symbol *s)
{
    return s == sym("fbo") || s == sym("rtt") || s == sym("ctt");
}

// The engine's global object, when one is bound to "tazzle".
object *engine_object()
{
    // The thing is null while nothing is bound to the name, so each caller tests the result before
    // sending to it.
    return static_cast<object *>(sym("tazzle")->thing);
}

// The engine's current readback method, null without an engine or an answer.
symbol *engine_readback()
{
    object *engine = engine_object();
    return engine ? static_cast<symbol *>(object_method(engine, sym("getglreadback"))) : nullptr;
}

// The engine must not be null, and the value is passed on unchecked: the setter's test for the
// three names covers only values that it stores.
void engine_set_readback(object *engine, symbol *value)
{
    atom a;
    atom_setsym(&a, value);
    object_method_typed(engine, sym("glreadback"), 1, &a, nullptr);
}

// The renderer report, through the engine: a hidden window under a unique name and an
// info object for that name. Without the engine it stays empty.
dictionary *build_info()
{
    symbol *name = symbol_unique();
    dictionary *d = dictionary_new();
    if (!d) return nullptr;
    // This comes before the window is made, because it loads the box class that brings in
    // "tzl_window". Its result is not needed: a window that could not be made is tested for below.
    orvanestatus_check_externs();
    // The answer is then an empty dictionary and not null, so orvanestatus_copy takes it as a
    // report already made and does not build another.
    if (!orvanestatus_tazzle_weaklink()) return d;
    // The bound forms read eight arguments: the unused ones go as 0.
    void *const o = nullptr;
    // The matrix window is made from atoms: its name, and 0 to keep it hidden.
    atom args[2];
    atom_setsym(&args[0], name);
    atom_setlong(&args[1], 0);
    // The count and the atoms take two of the eight arguments and six zeros fill the rest. The
    // count goes as a pointer-sized word, since a plain int would not define all the bits a
    // variadic reader takes.
    void *window = s_link.object_new(sym("tzl_window"), reinterpret_cast<void *>(2L), args, o, o, o, o, o, o);
    void *info = s_link.object_new(sym("tzl_gl_info"), name, o, o, o, o, o, o, o);
    if (window) {
        s_link.object_method(window, sym("make"), o, o, o, o, o, o, o, o);
        object_attr_setlong(window, sym("doublebuffer"), 0);
    }
    // The dictionary is handed in to be filled and stays with this function, which returns it
    // after both helper objects are gone.
    if (info) s_link.object_method(info, sym("query_renderers"), d, o, o, o, o, o, o, o);
    // Either object may be missing without the other, so each is tested by itself. What the bound
    // object_new made goes back through the bound object_free.
    if (window) s_link.object_free(window);
    if (info) s_link.object_free(info);
    return d;
}

// The translated text, quoted when it holds a space.
std::string title_text(const char *text)
{
    // The result lands in a text of "@name value" words, where a space would end the value:
    // "OpenGL Status" gets quotes around it, a single word goes in as it is.
    std::string t = str_tr(text);
    return t.find(' ') == std::string::npos ? t : "\"" + t + "\"";
}

atom object_atom(void *o)
{
    atom a;
    atom_setobj(&a, o);
    return a;
}

// A cord nobody sees, from outlet of one box to inlet 0 of another.
void connect_hidden(object *patcher, object *from, long outlet, object *to)
{
    // A box that could not be made just leaves its cord out, so build_window need not test each
    // box before connecting.
    if (!from || !to) return;
    // Slots 0 and 2 hold the two boxes; the empty slots 1, 3 and 4 are filled with integers below,
    // before the message goes out.
    atom args[5] = {object_atom(from), {}, object_atom(to), {}, {}};
    atom_setlong(&args[1], outlet);
    atom_setlong(&args[3], 0);
    atom_setlong(&args[4], -1);
    object_method_typed(patcher, sym("connect"), 5, args, nullptr);
}

void send_symbol(object *box, const char *message, symbol *value)
{
    atom a;
    atom_setsym(&a, value);
    object_method_typed(box, sym(message), 1, &a, nullptr);
}

// The readback menu's index of the engine's current method.
long readback_index()
{
    symbol *method = engine_readback();
    // The numbers follow the order in which build_window appends the items: fbo 0, rtt 1, ctt 2. A
    // null or unknown answer shows as 0. A new method has to be added in both places.
    return method == sym("rtt") ? 1 : method == sym("ctt") ? 2 : 0;
}

void layout(t_orvanestatus *x)
{
    // There is nothing to place before the window has a view, or when the dictionary view could
    // not be made.
    if (!x->dictview || !x->view) return;
    rect r{};
    if (patcherview_get_rect(x->view, &r) != 0) return;
    // The top 34 units stay free for the button, label and menu. A view of 760 by 580 gives the
    // dictionary view 760 by 546 at (0, 34).
    rect dv{0, 34, r.width, r.height - 34};
    jbox_set_patching_rect(x->dictview, &dv);
}

// The window: the copy button and its hidden message, the readback menu and its
// message, and the dictionary view of the report, at the saved rectangle.
void build_window(t_orvanestatus *x)
{
    char text[256];
    const int n = snprintf(text, sizeof text,
                           "@defrect %.6f %.6f %.6f %.6f @title %s @presentation 0 @toolbarid 0 @bgcolor "
                           "0.29411764705882 0.31372549019608 0.33333333333333 1",
                           s_rect[0], s_rect[1], s_rect[2], s_rect[3], title_text("OpenGL Status").c_str());
    // snprintf answers the length it wanted, without the closing zero: 255 just fits into 256
    // bytes, 256 is already cut. A cut text would lose the attributes after the title, so no
    // window is made from it.
    if (n < 0 || n >= (int)sizeof text) {
        object_error(&x->ob, "orvanestatus: the window's title is too long");
        return;
    }
    // The text goes in as an argument and not as the format, so a percent sign in a translated
    // title is not read as a conversion.
    dictionary *d = dictionary_sprintf("%s", text);
    if (!d) return;
    atom a = object_atom(d);
    auto *p = static_cast<object *>(object_new_typed(sym("nobox"), sym("jpatcher"), 1, &a));
    // The dictionary serves only to make the patcher and is released whether that worked or not;
    // the atom holding it must not be used after this.
    object_free(d);
    // x->patcher is still null here, which is how orvanestatus_open learns that no window was
    // built.
    if (!p) return;
    object_attr_setlong(p, sym("locked"), 1);
    object_attr_setlong(p, sym("enablehscroll"), 0);
    object_attr_setlong(p, sym("enablevscroll"), 0);
    object_register(sym("nobox"), symbol_unique(), p);
    // Through this attachment orvanestatus_notify hears the patcher's "free" and drops its
    // pointers; without it x->patcher would dangle once the user closes the window.
    object_attach_byptr(x, p);
    x->patcher = p;

    object *button = newobject_sprintf(p, "@ruvclass textbutton @text %s @patching_rect 5 8 118 20 @fontsize 13",
                                       title_text("Copy to Clipboard").c_str());
    object *copy = newobject_sprintf(
        p, "@ruvclass message @text \";tazzle glstatus copy\" @patching_rect 5 5 119.5 40 @hidden 1");
    connect_hidden(p, button, 0, copy);
    jcolor_linkcolor(p, sym("inspector_background"), sym("locked_bgcolor"));
    if (object *label = newobject_sprintf(p, "@ruvclass comment @patching_rect 140 7 96 17 @fontsize 14 "
                                             "@fontname Lato")) {
        send_symbol(label, "set", gensym_tr("OpenGL Readback:"));
        jcolor_linkcolor(label, sym("ruvwindow_posttext"), sym("textcolor"));
    }
    object *menu = newobject_sprintf(p, "@ruvclass umenu @patching_rect 270 7 64 17 @fontsize 14 "
                                        "@bgfillcolor_type 0");
    if (menu) {
        jcolor_linkcolor(menu, sym("inspector_background"), sym("bgcolor"));
        for (const char *item : {"fbo", "rtt", "ctt"}) send_symbol(menu, "append", sym(item));
        atom index;
        // The index counts the items appended just above, so it is set after them.
        atom_setlong(&index, readback_index());
        object_method_typed(menu, sym("set"), 1, &index, nullptr);
    }
    object *choose = newobject_sprintf(
        p, "@ruvclass message @text \";tazzle glreadback $1\" @patching_rect 140 5 119.5 20 @hidden 1");
    // Outlet 1 delivers the chosen word, which takes the place of $1: choosing rtt sends
    // "glreadback rtt" to "tazzle", the same message engine_set_readback sends.
    connect_hidden(p, menu, 1, choose);
    // A first placement from the saved size; layout replaces it with the size of the real view
    // once the window is shown.
    x->dictview = newobject_sprintf(p, "@ruvclass dictionaryview @patching_rect %.6f %.6f %.6f %.6f", 0.0, 34.0,
                                    s_rect[2], s_rect[3] - 34);
    if (x->dictview && x->info) object_method(x->dictview, sym("setdictionary"), x->info);
}

// A window that exists is brought up again, otherwise one is built. The second test catches a
// failed build. The view is fetched after "vis", and layout comes last because it needs that view.
void orvanestatus_open(t_orvanestatus *x)
{
    if (!x->patcher) build_window(x);
    if (!x->patcher) return;
    object_method(x->patcher, sym("vis"));
    x->view = jpatcher_get_firstview(x->patcher);
    if (x->view) object_attach_byptr(x, x->view);
    layout(x);
}

// A null view or a failed query keeps the rectangle saved before, so the next window still gets a
// usable one.
void store_rect(object *view)
{
    rect r{};
    if (view && patcherview_get_rect(view, &r) == 0) {
        s_rect[0] = r.x;
        s_rect[1] = r.y;
        s_rect[2] = r.width;
        s_rect[3] = r.height;
    }
}

void *orvanestatus_notify(t_orvanestatus *x, symbol *, symbol *message, void *sender, void *data)
{
    if (message == sym("free") && sender == x->patcher) {
        // The rectangle is read before the pointers are cleared, since it comes from the view.
        // x->info is kept, so a window opened later shows the same report.
        store_rect(x->view);
        x->patcher = nullptr;
        x->view = nullptr;
        x->dictview = nullptr;
    } else if (message == sym("attr_modified") && sender == x->view && x->view) {
        // The data is the attribute that changed. Without it the name stays null and matches
        // nothing.
        auto *name = data ? static_cast<symbol *>(object_method(data, sym("getname"))) : nullptr;
        if (name == sym("rect")) {
            // A moved or resized window is saved at once, and the dictionary view is fitted to the
            // new size.
            store_rect(x->view);
            layout(x);
        }
    }
    return nullptr;
}

void *orvanestatus_new(symbol *, long, atom *)
{
    // The allocation comes cleared: no window, no dictionary yet.
    auto *x = s_status_class ? static_cast<t_orvanestatus *>(object_alloc(s_status_class)) : nullptr;
    if (!x) return nullptr;
    // The first call decides for the whole process whether the engine is there; build_info below
    // gets that same answer.
    orvanestatus_tazzle_weaklink();
    x->info = reinterpret_cast<object *>(build_info());
    // A value the preference store holds goes to the engine.
    atom saved;
    // The atom is read only after the lookup answered 0, because it holds nothing defined before
    // that.
    if (preferences_getatomforkey(sym("tzl_glreadback"), &saved) == 0 && atom_getsym(&saved) != sym(""))
        if (object *engine = engine_object()) engine_set_readback(engine, atom_getsym(&saved));
    return x;
}

void orvanestatus_free(t_orvanestatus *x)
{
    if (object *p = x->patcher) {
        // Freed here, not closed by the user: the rectangle stays as it was.
        object_detach_byptr(x, p);
        // Both attachments end before the patcher is freed; otherwise its "free" would come back
        // to orvanestatus_notify and save the rectangle while x is going away.
        if (x->view) object_detach_byptr(x, x->view);
        x->patcher = nullptr;
        object_free(p);
    }
    if (x->info) object_free(x->info);
    // Another instance may be the shared one, so the pointer is cleared only when it is this
    // object.
    if (s_instance == x) s_instance = nullptr;
}

void define_preference()
{
    // The drawables' default context, where the bundle has the 3D-object layer.
    if (tzl_ob3d_define_preferences) tzl_ob3d_define_preferences();
    preferences_define("tzl_glreadback", "symbol", "OpenGL Readback", "", "Tazzle", 0,
                       M(tzl_preferences_attr_getglreadback), M(tzl_preferences_attr_setglreadback),
                       PREFERENCE_FLAG_HIDDEN);
    // With nothing bound to "ruv" the preference is still defined, just without its menu style and
    // its three choices.
    if (void *app = sym("ruv")->thing) {
        ruvclass *c = object_class(app);
        class_attr_addattr_parse(c, "tzl_glreadback", "style", sym("symbol"), 0, "enum");
        class_attr_addattr_parse(c, "tzl_glreadback", "enumvals", sym("symbol"), 0, "fbo rtt ctt");
    }
}

}  // namespace

extern "C" {

// Published through its symbol's thing, so the engine can call it by name. Called again, it
// registers nothing twice and repeats the first answer.
long orvanestatus_initgl(void)
{
    return tzl_gl_init();
}

long orvanestatus_init(void)
{
    ruvclass *c = class_new("orvanestatus", reinterpret_cast<method>(orvanestatus_new),
                            reinterpret_cast<method>(orvanestatus_free), (long)sizeof(t_orvanestatus),
                            nullptr, atomtype_gimme, 0);
    // Nothing has been published yet at this point, so the engine finds no start-up under the
    // names below.
    if (!c) return -1;
    class_addmethod(c, M(orvanestatus_open), "open", 0);
    class_addmethod(c, M(orvanestatus_copy), "copy", 0);
    class_addmethod(c, M(orvanestatus_notify), "notify", atomtype_cant, 0);
    // The object has no field for the rectangle: both accessors work on s_rect, which is why the
    // values outlive the object and its window.
    class_addattr(c, attr_offset_array_new("rect", sym("float64"), 4, 0, M(orvanestatus_attr_getrect),
                                           M(orvanestatus_attr_setrect), 0, 0));
    class_addmethod(c, M(orvanestatus_updatecommand), "updatecommand", atomtype_cant, 0);
    class_register(gensym("nobox"), c);
    s_status_class = c;
    gensym("modified");
    gensym("inspectee");
    gensym("set");
    orvanestatus_gl_function_init();
    gensym("orvanestatus_initgl")->thing = reinterpret_cast<void *>(orvanestatus_initgl);
    gensym("orvanestatus_show")->thing = reinterpret_cast<void *>(orvanestatus_show);
    gensym("orvanestatus_gl_function")->thing = reinterpret_cast<void *>(orvanestatus_gl_function);
    // The engine's "glreadback" sets the textures' readback method here.
    gensym("_tzl_glreadback")->thing = reinterpret_cast<void *>(&_tzl_glreadback);
    define_preference();
    return 0;
}

// The flag matters only while a window exists. Without one the object gets "open", which builds
// it. Null means the object could not be made.
t_orvanestatus *orvanestatus_show(long flag)
{
    if (!s_instance) s_instance = static_cast<t_orvanestatus *>(object_new(sym("nobox"), sym("orvanestatus")));
    if (!s_instance) return nullptr;
    if (s_instance->patcher) {
        if (!flag) object_method(s_instance->patcher, sym("vis"));
    } else {
        object_method(s_instance, sym("open"));
    }
    return s_instance;
}

// This only looks at the stored value, while the preference's getter can also clear it.
symbol *orvanestatus_default_glreadback(void)
{
    return s_default_glreadback ? s_default_glreadback : sym("fbo");
}

ruv_err tzl_preferences_attr_getglreadback(object *, object *, long *count, atom **atoms)
{
    if (!count || !atoms) return -1;
    // Without an engine the answer counts as "fbo", so it is null only when an engine is bound and
    // gives none.
    symbol *answer = engine_object() ? engine_readback() : sym("fbo");
    symbol *value = nullptr;
    // A stored value goes before the answer and is used up by this read: with rtt stored and fbo
    // answered, this call gives rtt and the next one fbo.
    if (answer && s_default_glreadback) {
        value = s_default_glreadback;
        s_default_glreadback = nullptr;
    } else {
        value = answer ? answer : (s_default_glreadback ? s_default_glreadback : sym("fbo"));
    }
    // An array the caller brings is filled in place; otherwise one atom is allocated and goes to
    // the caller.
    if (!*count || !*atoms) {
        *atoms = static_cast<atom *>(sysmem_newptr((long)sizeof(atom)));
        if (!*atoms) {
            *count = 0;
            return -1;
        }
    }
    *count = 1;
    atom_setsym(*atoms, value);
    return 0;
}

ruv_err tzl_preferences_attr_setglreadback(object *, object *, long count, atom *atoms)
{
    // An empty value is ignored and not reported as an error.
    if (count < 1 || !atoms) return 0;
    symbol *value = atom_getsym(atoms);
    object *engine = engine_object();
    // An engine that names its current method takes the value itself. Otherwise one of the three
    // known names is kept for later, and any other word is dropped, still with 0 as the answer.
    if (engine && engine_readback())
        engine_set_readback(engine, value);
    else if (is_readback_method(value))
        s_default_glreadback = value;
    return 0;
}

ruv_err orvanestatus_attr_getrect(t_orvanestatus *x, object *, long *count, atom **atoms)
{
    if (!count || !atoms) return -1;
    double rect[4] = {s_rect[0], s_rect[1], s_rect[2], s_rect[3]};
    // While the window is open its view tells where it is now.
    if (x && x->view) {
        atom *r = nullptr;
        long n = 0;
        // Fewer than four values are not used in part: the saved rectangle then stands as a whole.
        if (object_attr_getvalueof(x->view, sym("rect"), &n, &r) == 0 && n >= 4)
            for (int i = 0; i < 4; ++i) rect[i] = atom_getfloat(&r[i]);
        if (r) sysmem_freeptr(r);
    }
    // An array with room for four is filled in place; otherwise a new one goes to the caller.
    if (*count < 4 || !*atoms) {
        *atoms = static_cast<atom *>(sysmem_newptr(4 * (long)sizeof(atom)));
        if (!*atoms) {
            *count = 0;
            return -1;
        }
    }
    *count = 4;
    for (int i = 0; i < 4; ++i) atom_setfloat(&(*atoms)[i], rect[i]);
    return 0;
}

// This changes the saved values and does not move an open window. They apply to the next window
// built, unless moving or closing the open one saves over them first.
ruv_err orvanestatus_attr_setrect(t_orvanestatus *, object *, long count, atom *atoms)
{
    if (count < 4 || !atoms) return 0;
    for (int i = 0; i < 4; ++i) s_rect[i] = atom_getfloat(&atoms[i]);
    return 0;
}

void *framework_load(const char *name)
{
    // A name with a slash could lead out of the frameworks folder, so it is refused along with
    // null and empty names.
    if (!name || !*name || std::strchr(name, '/')) return nullptr;
    // The folder of libruv as loaded, made absolute: nothing of the working folder, a
    // search path or the user's folders.
    Dl_info where{};
    // gensym lies in libruv, so its address tells which file that library was loaded from.
    if (!dladdr(reinterpret_cast<void *>(&gensym), &where) || !where.dli_fname) return nullptr;
    char real[PATH_MAX];
    if (!realpath(where.dli_fname, real) || real[0] != '/') return nullptr;
    std::string folder(real);
    // The path starts with a slash, so one is found. With libruv at /opt/ruv/lib/libruv.so,
    // "TazzleAPI" gives /opt/ruv/lib/frameworks/libTazzleAPI.so.
    folder.erase(folder.find_last_of('/'));
    const std::string file = folder + "/frameworks/lib" + name + ".so";
    // RTLD_NOW makes an unresolved function fail here and not at its first call. RTLD_LOCAL keeps
    // the names out of the global scope, so tzl_link looks them up through the handle.
    return dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
}

long tzl_link(void *library)
{
    if (!library) return -1;
    s_link.object_new = reinterpret_cast<void *(*)(symbol *, ...)>(dlsym(library, "tzl_object_new"));
    s_link.object_free = reinterpret_cast<long (*)(void *)>(dlsym(library, "tzl_object_free"));
    s_link.object_method = reinterpret_cast<void *(*)(void *, symbol *, ...)>(dlsym(library, "tzl_object_method"));
    // All three are needed. The pointers that were found stay set even when the answer is -1.
    return s_link.object_new && s_link.object_free && s_link.object_method ? 0 : -1;
}

long orvanestatus_tazzle_weaklink(void)
{
    if (s_link.tried) return s_link.present;
    s_link.tried = true;
    // The registered matrix box is the sign that the engine is there; without it no library is
    // opened.
    s_link.present = class_findbyname(sym("box"), sym("tzl.matrix")) != nullptr;
    if (s_link.present) {
        // The handle is not closed after a good binding, because the functions in s_link live in
        // that library.
        void *library = framework_load("TazzleAPI");
        if (!library || tzl_link(library) != 0) s_link.present = false;
    }
    return s_link.present;
}

long orvanestatus_check_externs(void)
{
    if (s_externs_checked) return 0;
    atom args[2];
    atom_setsym(&args[0], sym("@visible"));
    atom_setlong(&args[1], 0);
    // The box is wanted only for the loading it causes: it is made invisible and freed a few lines
    // below.
    void *box = newinstance(sym("tzl.window"), 2, args);
    if (!box) return 0x45524F52L;  // 'EROR'
    // Loading the box class made the engine's window class.
    (void)tzl_class_findbyname(sym("tzl_window"));
    object_free(box);
    s_externs_checked = true;
    return 0;
}

void orvanestatus_copy(t_orvanestatus *x)
{
    object *clipboard = static_cast<object *>(object_new(sym("nobox"), sym("clipboard")));
    if (!clipboard) return;
    // A report that could not be made when the object was created gets another try here.
    if (!x->info) x->info = reinterpret_cast<object *>(build_info());
    jsonwriter *writer = jsonwriter_new();
    ruv_handle text = nullptr;
    if (writer && x->info) {
        jsonwriter_writedictionary(writer, reinterpret_cast<dictionary *>(x->info));
        jsonwriter_getoutput(writer, &text);
    }
    // A handle is a pointer to a pointer, so both levels are tested. The length passed on leaves
    // out the closing zero.
    if (text && *text)
        object_method(clipboard, sym("setdata"), reinterpret_cast<void *>((long)std::strlen(*text)),
                      reinterpret_cast<void *>(1L), *text);
    // The writer is freed only after the text it produced has been handed to the clipboard.
    if (writer) object_free(writer);
    object_free(clipboard);
}

long orvanestatus_updatecommand(t_orvanestatus *x, symbol *command, long *handled)
{
    if (handled) *handled = 1;
    return object_commandenabled(x, command);
}

}  // extern "C"
