// The pieces of an inspector window that the inspector controller and the single
// inspector share: the locked window patcher, the attribute list below the tab bar,
// the tab bar with its separator line, their layout, and the name of the inspected
// objects that the window's title is made from.
#include <cstdio>
#include <string>
#include <vector>

#include "editor/inspector/inspector_records.h"
#include "editor/inspector/jinspector_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/inspectorcontroller.h"
#include "ruv/jcolor.h"
#include "ruv/jinspector.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/objectlist.h"
#include "ruv/post.h"
#include "ruv/prefs.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/translation.h"
#include "ruv/typedcall.h"

namespace {

// Builds an inspector window from patcher objects described by attribute strings, and lays them
// out. The order is patcher, then list, then tab bar, because the boxes are made inside the
// patcher and the tab bar takes its fourth name and its drag target from the list. The owner is
// attached to the patcher and the list here; the tab is returned for the caller to attach.
// inspector_resized places the pieces from the size of the patcher's first view.
symbol *S(const char *s)
{
    return gensym(s);
}

bool alive(void *o)
{
    return o && !object_isnogood(static_cast<object *>(o));
}

// Wraps text in quotes and escapes quotes and backslashes, so that it stays one value in an
// attribute string: say "hi" becomes "say \"hi\"".
std::string quoted(const char *text)
{
    std::string out = "\"";
    for (const char *c = text ? text : ""; *c; ++c) {
        if (*c == '"' || *c == '\\') out += '\\';
        out += *c;
    }
    return out + '"';
}

const char *system_font()
{
    symbol *font = preferences_getsystemfontname();
    return font && font != S("") ? font->name : "Arial";
}

// Tries to attach first, so an object that is already registered keeps its name. Only when that
// fails is it registered under a unique name and tried once more.
void attach_registered(object *client, object *x)
{
    if (!alive(client) || !alive(x)) return;
    if (object_attach_byptr(client, x) != RUV_ERR_NONE) {
        object_register(S("nobox"), symbol_unique(), x);
        object_attach_byptr(client, x);
    }
}

// Skips a null or dead box, which lets the layout run without a line or a tab bar.
void place(object *box, double x, double y, double w, double h)
{
    if (!alive(box)) return;
    rect r{x, y, w, h};
    jbox_set_patching_rect(box, &r);
}

// The name of one object for a title: what its "helpname" writes, else its class name.
std::string object_name(object *o, bool boxmode)
{
    if (!alive(o)) return "";
    object *named = o;
    if (boxmode) {
        object *inner = jbox_get_object(o);
        // An embedded sub-patcher box names itself, not the patcher it holds.
        if (alive(inner) && !jpatcher_is_patcher(inner)) named = inner;
    }
    if (my_object_getmethod(named, S("helpname"))) {
        char buffer[512] = "";
        object_method(named, S("helpname"), buffer);
        // Ends the text in the last byte, so a "helpname" that fills all 512 bytes still reads as
        // a string.
        buffer[sizeof buffer - 1] = 0;
        if (buffer[0]) return buffer;
    }
    symbol *cls = object_classname(named);
    return cls ? cls->name : "";
}

// The tab bar's callback, handed on to the attribute list it was given with.
void tab_dragged(void *list, object *tab, symbol *name, double offset)
{
    jinspector_tabdrag(static_cast<object *>(list), tab, name, offset);
}

}  // namespace

// Compares names, not classes or pointers, and stops at the first that differs. Two boxes named
// "dial" give "dial"; a "dial" and a "slider" give the translated "multiple objects" outside the
// side bar.
symbol *objectlist_objectname(objectlist *list, long boxmode, long sidebar)
{
    const long n = objectlist_count(list);
    object **objs = objectlist_objects(list);
    if (n <= 0 || !objs) return S("");
    const std::string first = object_name(objs[0], boxmode != 0);
    for (long i = 1; i < n; ++i)
        if (object_name(objs[i], boxmode != 0) != first)
            return sidebar ? S("") : gensym_tr("multiple objects");
    return gensym(first.c_str());
}

// The caller owns the patcher it gets. Null comes back when there is no rectangle or when the
// dictionary or the patcher cannot be made.
object *inspector_makepatcher(object *owner, rect *r, symbol *toolbarid)
{
    if (!r) return nullptr;
    const char *title = str_tr("inspector");
    dictionary *d = dictionary_sprintf(
        "@defrect %.6f %.6f %.6f %.6f @title %s @presentation 0 @noedit 1 @toolbarid %s inspector "
        "@defaultfocusbox insp",
        r->x, r->y, r->width, r->height, quoted(title).c_str(),
        quoted(toolbarid ? toolbarid->name : "").c_str());
    if (!d) return nullptr;
    atom a;
    atom_setobj(&a, d);
    auto *p = static_cast<object *>(object_new_typed(S("nobox"), S("jpatcher"), 1, &a));
    // Freed before the null test, so the dictionary is released whether or not the patcher was
    // made.
    object_free(d);
    if (!p) return nullptr;
    jcolor_linkcolor(p, S("inspector_background"), S("locked_bgcolor"));
    object_attr_setlong(p, S("locked"), 1);
    // inspector_resized fits the pieces to the view, so the patcher itself does not scroll.
    object_attr_setlong(p, S("enablehscroll"), 0);
    object_attr_setlong(p, S("enablevscroll"), 0);
    atom w;
    atom_setsym(&w, S("nomenu"));
    typedmess(p, S("window"), 1, &w);
    // The "nomenu" flag takes effect with this "window exec", so the two messages must keep their
    // order.
    atom_setsym(&w, S("exec"));
    typedmess(p, S("window"), 1, &w);
    attach_registered(owner, p);
    return p;
}

// Places the list below a bar of the given height: in a patcher of 500 by 400 with a tabheight of
// 30 it starts at 0, 30 and is 500 by 370. A null colour pointer selects the default written
// below.
object *inspector_makeinspector(object *owner, object *patcher, long n, atom *objs, jrgba *frgba,
                                jrgba *brgba, double tabheight, long boxtarget, long attrvisible)
{
    if (!alive(patcher)) return nullptr;
    rect pr{};
    jpatcher_get_rect(patcher, &pr);
    const jrgba f = frgba ? *frgba : jrgba{0.96, 0.96, 0.96, 1};
    const jrgba b = brgba ? *brgba : jrgba{1, 1, 1, 1};
    dictionary *box = dictionary_sprintf(
        "@ruvclass inspector @patching_rect %.6f %.6f %.6f %.6f @autosize 1 @fontname %s \t\t@fontsize 14. "
        "@rowheight 24. @frgba %.3f %.3f %.3f %.3f @brgba %.3f %.3f %.3f %.3f @boxtarget %ld @attrvisible "
        "%ld",
        0.0, tabheight, pr.width, pr.height - tabheight, quoted(system_font()).c_str(), f.red, f.green,
        f.blue, f.alpha, b.red, b.green, b.blue, b.alpha, boxtarget, attrvisible);
    if (!box) return nullptr;
    // The object pointers go into the dictionary as integers, so whatever reads "inspectees" has
    // to turn them back into pointers.
    std::vector<atom> ptrs;
    for (long i = 0; i < n && objs; ++i) {
        atom a;
        atom_setlong(&a, static_cast<atom_long>(reinterpret_cast<intptr_t>(atom_getobj(objs + i))));
        ptrs.push_back(a);
    }
    dictionary_appendatoms(box, S("inspectees"), static_cast<long>(ptrs.size()),
                           ptrs.empty() ? nullptr : ptrs.data());
    // The attributes have to sit under a "box" key for newobject_fromdictionary. Once appended,
    // the inner dictionary belongs to the outer one, which is why only the outer is freed.
    dictionary *outer = dictionary_new();
    dictionary_appenddictionary(outer, S("box"), reinterpret_cast<object *>(box));
    object *made = newobject_fromdictionary(patcher, outer);
    object_free(outer);
    if (!made) {
        object_error(owner, "could not make inspector");
        return nullptr;
    }
    attach_registered(owner, made);
    object_attr_setobj(made, S("controller"), owner);
    // The same name as the "@defaultfocusbox insp" given in inspector_makepatcher.
    object_attr_setsym(made, S("varname"), S("insp"));
    return made;
}

// Returns the tab bar and hands the separator back through line, which is set to null when its
// class is absent. A caller that passes no line pointer gets no separator.
object *inspector_maketab(object *owner, object *patcher, object *list, object **line, double tabheight)
{
    if (!alive(patcher)) return nullptr;
    rect pr{};
    jpatcher_get_rect(patcher, &pr);
    if (line) {
        *line = nullptr;
        // Without the line class the window is laid out without it.
        if (class_findbyname(S("box"), S("vell.line")))
            *line = newobject_sprintf(patcher, "@ruvclass vell.line @patching_rect 0. %.2f %.2f 2.",
                                      tabheight - 1, pr.width);
        if (*line) jcolor_linkcolor(*line, S("toolbar_disabled_active"), S("linecolor"));
    }
    // The second tab is "Color" unless the owner names it; the inspector controller answers with
    // "Layout".
    symbol *common = S("Color");
    if (alive(owner) && my_object_getmethod(owner, S("getcommontabname")))
        if (auto *s = static_cast<symbol *>(object_method(owner, S("getcommontabname"))); s) common = s;
    std::string names;
    // The order fixes the tab numbers that callers use: Basic is 0, the common tab 1, Recent 2 and
    // the list's own view 3. mayquote keeps a translated name with a space in one piece.
    for (symbol *t : {gensym_tr("Basic"), common, gensym_tr("Recent"), jinspector_viewname(list, 3)}) {
        if (!names.empty()) names += ' ';
        names += mayquote(t ? t->name : "");
    }
    const std::string hint = quoted(str_tr("View Selector"));
    const std::string annotation = quoted(str_tr("Use this tab to filter the attributes you are viewing"));
    object *tab =
        newobject_sprintf(patcher,
                          "@ruvclass tab\t\t\t\t\t\t\t  @patching_rect 0. 0. %.6f %.6f\t\t\t\t\t\t\t  "
                          "@fontsize 11.6\t\t\t\t\t\t\t  @fontname %s @fontface 1\t\t\t\t\t\t\t  "
                          "@tabs %s @mode 1\t\t\t\t\t\t\t  @valign 1 @segmented 1\t\t\t\t\t\t\t  "
                          "@colorselectedtext 1\t\t\t\t\t\t\t  @annotation_name %s\t\t\t\t\t\t\t  "
                          "@annotation %s\t\t\t\t\t\t\t  %s",
                          pr.width, tabheight, quoted(system_font()).c_str(), names.c_str(), hint.c_str(),
                          annotation.c_str(), "");
    if (!tab) return nullptr;
    jcolor_linkcolor(tab, S("toolbar_enabled_off"), S("tabcolor"));
    jcolor_linkcolor(tab, S("inspector_tab"), S("htabcolor"));
    // Only a tab class that knows this message gets the callback; the list goes along as its first
    // argument.
    if (alive(list) && zgetfn(tab, S("setdragcallback")))
        object_method(tab, S("setdragcallback"), reinterpret_cast<void *>(tab_dragged), list);
    return tab;
}

// With a view of 500 by 400 and h of 30, the tab bar gets 500 by 30, the line lies at 29, and the
// list starts at 30 with a height of 370.
void inspector_resized(object *patcher, object *list, object *tab, double h, object *line)
{
    object *view = alive(patcher) ? jpatcher_get_firstview(patcher) : nullptr;
    rect r{};
    if (!alive(view) || object_attr_get_rect(view, S("rect"), &r) != RUV_ERR_NONE) return;
    place(tab, 0, 0, r.width, h);
    // Starts one pixel above the tab bar's lower edge, so the line of 2 lies across the border to
    // the list.
    place(line, 0, h - 1, r.width, 2);
    place(list, 0, h, r.width, r.height - h);
}
