// The reference window, class "refbarwindow": a comment with the class's digest, a
// reference bar of its documentation and a details pane of markup over a panel. The
// details show text taken from documentation dictionaries, so the pane is marked as
// document text: its ";" targets and href evaluation do nothing. History entries are
// (object name, refpage name); showing anything new pushes what it leaves behind, so
// back and forward mirror each other.
#include "projects/refbarwindow.h"

#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <utility>

#include "kernel/objects/class_internal.h"
#include "objects/ui/uiboxes.h"
#include "projects/project_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/classinfo.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jcolor.h"
#include "ruv/jcommand.h"
#include "ruv/jpatcher_api.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/patcherview.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/prefs.h"
#include "ruv/refpage.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/translation.h"
#include "ruv/typedcall.h"

namespace {

using Entry = std::pair<symbol *, symbol *>;  // object name ("operators" for a list), refpage name

// The boxes (refbar, comment, panel, details) live in the patcher and go away with it, while
// `information` and the two deques belong to this struct and are released in rw_free. The deques
// are held by pointer because object_alloc is given a byte size and runs no C++ constructors.
struct t_refbarwindow {
    object ob;
    object *patcher;
    object *view;
    object *refbar;
    object *app;
    // The patcher view whose selection decides what is shown. It is set in follow(), which also
    // attaches to it so that selection changes arrive in rw_notify.
    object *followed;
    // The window the owner names through "getholder"; active_window ignores any other window.
    object *holder;
    object *comment;
    object *panel;
    object *details;
    // While set, selection changes of the followed view are ignored; "enddrag" clears it and then
    // looks at the selection once.
    char dragging;
    char showdetails;
    // Null while the operator list is shown by show_operators.
    symbol *objectname;
    symbol *refpagename;
    symbol *classnamespace;
    // Owned here, so replace it through set_information. Null means that no document is held,
    // either because the operator list is shown or because the lookup failed.
    dictionary *information;
    // Left, top, width, height, in that order; width() and height() read the last two.
    double geometry[4];
    // Both lists keep the newest entry at the front, so one step takes the front of one list and
    // pushes onto the front of the other.
    std::deque<Entry> *back;
    std::deque<Entry> *forward;
    // Raised by go() just for the length of one step; add_history reads the two flags to choose
    // the list it pushes to.
    char goingback;
    char goingforward;
    object *owner;
};

ruvclass *s_class = nullptr;

using project_detail::M;
using project_detail::S;

// Rejects null as well as an object the library reports as no good, so fields that may be unset
// can be passed straight in.
bool alive(void *o)
{
    return o && !object_isnogood(static_cast<object *>(o));
}

// A missing name turns up both as a null pointer and as the empty symbol, and the callers treat
// the two alike.
bool nonempty(symbol *s)
{
    return s && s->name && *s->name;
}

void attach(t_refbarwindow *x, object *o, const char *space)
{
    // Notices from an attached object arrive in rw_notify, which tells the senders apart by
    // pointer.
    if (alive(o)) object_attach_byptr_register(x, o, S(space));
}

void detach(t_refbarwindow *x, object *o)
{
    if (alive(o)) object_detach_byptr(x, o);
}

object *inner(object *box)
{
    // A box and the object inside it are distinct: rectangles and hiding go to the box, messages
    // and most attributes to the inner object. A dead box gives null, so callers need to test just
    // the result.
    return alive(box) ? jbox_get_object(box) : nullptr;
}

void set_rect(object *box, double l, double t, double w, double h)
{
    if (!alive(box)) return;
    rect r{l, t, w, h};
    jbox_set_patching_rect(box, &r);
}

double width(t_refbarwindow *x)
{
    return x->geometry[2];
}

double height(t_refbarwindow *x)
{
    return x->geometry[3];
}

symbol *namespace_of(object *view)
{
    // Goes from the view to its patcher to that patcher's namespace, and a gap at any step gives
    // "box". An answer of "box" can therefore also mean that there is no live view.
    object *p = alive(view) ? static_cast<object *>(object_attr_getobj(view, S("patcher"))) : nullptr;
    symbol *ns = alive(p) ? object_attr_getsym(p, S("classnamespace")) : nullptr;
    return nonempty(ns) ? ns : S("box");
}

symbol *box_namespace(t_refbarwindow *x)
{
    return nonempty(x->classnamespace) ? x->classnamespace : S("box");
}

void set_information(t_refbarwindow *x, dictionary *d)
{
    // Takes over ownership of d and frees the dictionary held before. Passing the one already held
    // must not free it, hence the comparison.
    if (x->information && x->information != d) object_free(x->information);
    x->information = d;
}

// ---- the patcher's boxes ----------------------------------------------------------------

void make_comment(t_refbarwindow *x, symbol *text)
{
    // The box is made on the first call and kept; later calls change nothing but its text.
    if (!alive(x->comment)) {
        symbol *font = preferences_getsystemfontname();
        x->comment = newobject_sprintf(
            x->patcher, "@ruvclass comment @fontsize 11 @fontname %s @patching_rect %.2f %.2f %.2f %.2f",
            nonempty(font) ? font->name : "Arial", 10.0, 0.0, width(x), 33.0);
        if (alive(x->comment)) jcolor_linkcolor(inner(x->comment), S("ruvwindow_posttext"), S("textcolor"));
    }
    if (object *o = inner(x->comment)) {
        atom a;
        // The text travels as one symbol, so a digest with spaces in it stays a single argument.
        atom_setsym(&a, text ? text : S(""));
        typedmess(o, S("set"), 1, &a);
    }
}

void make_refbar(t_refbarwindow *x, symbol *name, dictionary *d)
{
    // Unlike the other boxes, the bar is rebuilt on each call, because its class name is given
    // when the box is created. Detaching first keeps the deletion from coming back to rw_notify as
    // a "free" notice.
    if (alive(x->refbar)) {
        detach(x, inner(x->refbar));
        jpatcher_deleteobj(reinterpret_cast<jpatcher *>(x->patcher), x->refbar);
    }
    x->refbar = nullptr;
    // 33 units go to the comment above and 120 to the details below. A window 600 high leaves the
    // bar 447 with details shown and 567 without; layout() uses the same split, so change both
    // together.
    const double h = x->showdetails ? height(x) - 153 : height(x) - 33;
    // An operator list names no class: its box is made without one.
    const bool named = !d && nonempty(name);
    x->refbar = newobject_sprintf(
        x->patcher, "@ruvclass refbar%s%s @classnamespace %s @patching_rect %.2f %.2f %.2f %.2f",
        named ? " @objectname " : "", named ? name->name : "", box_namespace(x)->name, 0.0, 33.0, width(x),
        h);
    if (!alive(x->refbar)) return;
    // The attachment is to the inner object, and rw_notify compares senders with inner(x->refbar),
    // not with the box.
    attach(x, inner(x->refbar), "box");
    if (d) object_method(inner(x->refbar), S("dictionary_categories"), d);
}

void define_element(object *details, const char *name, const char *format, long underline, long bold,
                    long italic, long link)
{
    // The order of the six atoms is the contract with "define_element": tag, format, then the
    // underline, bold, italic and link flags.
    atom a[6];
    atom_setsym(a, S(name));
    atom_setsym(a + 1, S(format));
    atom_setlong(a + 2, underline);
    atom_setlong(a + 3, bold);
    atom_setlong(a + 4, italic);
    atom_setlong(a + 5, link);
    typedmess(details, S("define_element"), 6, a);
}

void init_details(t_refbarwindow *x)
{
    object *d = inner(x->details);
    if (!d) return;
    // Makes this window the receiver of clicks in the pane, which come in as "linkaction" and end
    // in rw_linkaction.
    object_attr_setobj(d, S("listener"), &x->ob);
    object_attr_setsym(d, S("listenermessage"), S("linkaction"));
    // Of the three tags this one alone is a link. Its format starts with the word "object", which
    // is the first argument rw_linkaction tests for.
    define_element(d, "o", "object %s", 1, 0, 0, 1);
    define_element(d, "m", "message %s", 0, 0, 1, 0);
    define_element(d, "at", "attribute %s", 0, 0, 1, 0);
}

symbol *description_of(dictionary *d)
{
    // Tries the marked-up description, then the plain one, then the digest, and ends with the
    // empty symbol, so the result is not null. Symbols are unique per text, which lets a
    // description element with nothing in it be recognised by comparing pointers.
    symbol *s = nullptr;
    if (dictionary_getsym(d, S("description_xml"), &s) == RUV_ERR_NONE && s &&
        s != S("<description></description>") && s != S("<description></description> "))
        return s;
    // s is cleared for each key so that a failed lookup cannot leave the value of the one before
    // it.
    for (const char *key : {"description", "digest"})
        if (s = nullptr; dictionary_getsym(d, S(key), &s) == RUV_ERR_NONE && s) return s;
    return S("");
}

void set_details(t_refbarwindow *x, dictionary *d, symbol *name, bool initialise, symbol *refpage)
{
    if (initialise) init_details(x);
    object *details = inner(x->details);
    // The body is set first and the heading is put in front of it at the end; the other way round,
    // setting the text would replace the heading. A null name means body without heading.
    if (details) object_attr_setsym(details, S("text"), description_of(d));
    if (!name) return;
    if (!details) {
        object_error(&x->ob, "missing details in setdetails");
        return;
    }
    // The name goes into markup, so it is escaped first. The escaped copy is allocated for this
    // caller and freed below, once the heading has been built.
    char *escaped = nullptr;
    object_method(details, S("escapedtext"), name->name, &escaped);
    const char *n = escaped ? escaped : "";
    char heading[512];
    // The heading depends on the refpage. For the name "gain", no refpage gives plain bold text,
    // the refpage "gain" gives an object link, and another page gives a link that carries that
    // page's name but displays "gain".
    if (!refpage) {
        std::snprintf(heading, sizeof heading, "<b>%s</b><br />", n);
    } else if (refpage == name) {
        std::snprintf(heading, sizeof heading, "<o>%s</o><br />", n);
    } else {
        char *page = nullptr;
        object_method(details, S("escapedtext"), refpage->name, &page);
        // The attributes written here come back as the key and value pairs that show_doc reads, so
        // the names "type", "name" and "display" must match there.
        std::snprintf(heading, sizeof heading,
                      "<link type=\"refpage\" name=\"%s\" display=\"%s\">%s</link><br />", page ? page : "",
                      n, n);
        if (page) sysmem_freeptr(page);
    }
    if (escaped) sysmem_freeptr(escaped);
    object_method(details, S("prepend2"), heading);
}

void set_details_text(t_refbarwindow *x, const char *text)
{
    object *details = inner(x->details);
    if (!details) return;
    // Clears the pane, then adds the text with the same call that set_details uses for headings,
    // so markup such as bold works in it.
    typedmess(details, S("set"), 0, nullptr);
    object_method(details, S("prepend2"), text);
}

void make_details(t_refbarwindow *x)
{
    symbol *font = preferences_getsystemfontname();
    const char *fontname = nonempty(font) ? font->name : "Arial";
    // The pane and the panel are each made once and kept; later calls just refresh the text from
    // the current document.
    if (!alive(x->details)) {
        x->details = newobject_sprintf(
            x->patcher,
            "@ruvclass markup @fontsize 12 @border 11 @fontname %s @patching_rect %.2f %.2f %.2f %.2f",
            fontname, 0.0, height(x) - 120, width(x), 120.0);
        if (object *d = inner(x->details)) {
            // Has to come before the first dictionary text is set, which happens further down in
            // this method.
            object_method(d, S("datamarkup"), reinterpret_cast<void *>(1));
            jcolor_linkcolor(d, S("refbar_details_background"), S("bgcolor"));
            jcolor_linkcolor(d, S("ruvwindow_posttext"), S("textcolor"));
            jcolor_linkcolor(d, S("refbar_details_linkcolor"), S("linkcolor"));
            init_details(x);
        }
    }
    if (x->information) set_details(x, x->information, nullptr, true, nullptr);
    if (!alive(x->panel)) {
        x->panel = newobject_sprintf(
            x->patcher, "@ruvclass panel @border 1 @rounded 0 @patching_rect %.2f %.2f %.2f %.2f", 0.0,
            height(x) - 118, width(x) + 1, 120.0);
        if (object *p = inner(x->panel)) jcolor_linkcolor(p, S("toolbar_disabled_active"), S("bordercolor"));
    }
}

void set_title(t_refbarwindow *x)
{
    if (!alive(x->patcher) || !x->objectname) return;
    char title[512];
    sprintf_tr(title, "%s reference", x->objectname->name);
    object_attr_setsym(x->patcher, S("title"), S(title));
}

void layout(t_refbarwindow *x)
{
    rect r{};
    // If there is no live view, or it gives no rectangle, the last known geometry stays in use.
    if (alive(x->view) && object_attr_get_rect(x->view, S("rect"), &r) == RUV_ERR_NONE) {
        x->geometry[0] = r.x;
        x->geometry[1] = r.y;
        x->geometry[2] = r.width;
        x->geometry[3] = r.height;
    }
    const double w = width(x), h = height(x);
    set_rect(x->comment, 5, 0, w, 33);
    set_rect(x->refbar, 0, 33, w, x->showdetails ? h - 153 : h - 33);
    // The two boxes are hidden, not deleted, so turning the details on again needs no rebuilding.
    for (object *box : {x->panel, x->details})
        if (alive(box)) jbox_set_hidden(box, x->showdetails ? 0 : 1);
    if (x->showdetails) {
        // The panel starts one unit above the pane and reaches one unit further right, which
        // leaves its border visible along those two edges.
        set_rect(x->panel, 0, h - 120, w + 2, 120);
        set_rect(x->details, 0, h - 119, w + 1, 119);
    }
}

// ---- what the window shows --------------------------------------------------------------

void add_history(t_refbarwindow *x)
{
    // Records what is on show now, so callers must call this before they change any of the fields
    // it reads.
    Entry e{x->objectname, x->refpagename};
    // Without a name and a document there is something to return to just when the namespace has an
    // operator list, which is stored under the name "operators". In the "box" namespace nothing is
    // stored.
    if (!x->objectname || !x->information) {
        if (!x->classnamespace || x->classnamespace == S("box")) return;
        e.first = S("operators");
    }
    if (x->goingback) {
        x->forward->push_front(e);
        return;
    }
    x->back->push_front(e);
    // A fresh choice drops the forward entries, as in a browser. A forward step keeps those that
    // remain, since more steps may follow.
    if (!x->goingforward) x->forward->clear();
}

void show_object(t_refbarwindow *x, symbol *name, symbol *refpage)
{
    // Without a refpage name the lookup of the same name finds what is shown already, so
    // showing it again would only push a history entry that changes nothing.
    if (!name ||
        (name == x->objectname && (refpage == x->refpagename || (!nonempty(refpage) && x->information))))
        return;
    // Must run before the names, the namespace and the document below are overwritten.
    add_history(x);
    x->objectname = object_refpage_objname2objname(name);
    // Derived from the owner each time, so x->owner has to be set before this is called; rw_new
    // keeps to that order.
    x->classnamespace = namespace_of(x->owner);
    dictionary *found = nullptr;
    // The explicit page is tried first, then the mapped object name, then the name as given. The
    // first that has a document wins and becomes refpagename.
    for (symbol *candidate : {nonempty(refpage) ? refpage : nullptr, x->objectname, name}) {
        if (!candidate) continue;
        if ((found = object_refpage_get_class_info_fromclassname_ex(x->classnamespace, candidate))) {
            x->refpagename = candidate;
            break;
        }
    }
    set_information(x, found);
    // With no document the boxes keep their contents, while the null document marks the lookup as
    // failed. Asking for the same name again then goes past the test at the top and looks once
    // more.
    if (!found) {
        x->refpagename = S("");
        return;
    }
    symbol *digest = nullptr;
    dictionary_getsym(found, S("digest"), &digest);
    make_comment(x, digest ? digest : S(""));
    // The bar gets the name under which the document was found, which can differ from the object
    // name.
    make_refbar(x, x->refpagename, nullptr);
    make_details(x);
    set_title(x);
}

void set_operators(t_refbarwindow *x, bool reset)
{
    if (!x->owner) return;
    x->classnamespace = namespace_of(x->owner);
    // "box" is the ordinary namespace and has no operator list here. Other namespaces need a live
    // dictionary bound to their symbol, or the window is left as it is.
    if (x->classnamespace == S("box")) return;
    auto *bound = static_cast<object *>(x->classnamespace->thing);
    if (!alive(bound) || object_classname(bound) != S("dictionary")) return;
    make_comment(x, S("operator list"));
    // The dictionary is borrowed from the namespace symbol: it is not stored in x->information and
    // must not be freed here.
    make_refbar(x, S(""), reinterpret_cast<dictionary *>(bound));
    make_details(x);
    set_details_text(x, "");
    if (reset && alive(x->refbar)) {
        atom a;
        atom_setsym(&a, S(""));
        typedmess(inner(x->refbar), S("perform_filter_contains"), 1, &a);
    }
}

void show_operators(t_refbarwindow *x)
{
    // Comes before the name and the document are cleared, since the entry is made from them.
    add_history(x);
    x->objectname = nullptr;
    set_information(x, nullptr);
    if (x->app) {
        // Once detached from the application, the window no longer hears about changes of the
        // active window. The view it follows stays attached.
        detach(x, x->app);
        x->app = nullptr;
    }
    set_operators(x, true);
}

void go(t_refbarwindow *x, bool back)
{
    // Suppose A and B are in the back list with B in front, and C is shown. Going back takes B
    // off, and because the flag is up, add_history puts C at the front of the forward list. A
    // forward step then does the reverse.
    std::deque<Entry> &list = back ? *x->back : *x->forward;
    if (list.empty() || !list.front().first) return;
    // A copy, because pop_front destroys the element that front() refers to.
    const Entry e = list.front();
    list.pop_front();
    (back ? x->goingback : x->goingforward) = 1;
    if (e.first == S("operators")) {
        show_operators(x);
    } else {
        show_object(x, e.first, e.second);
        layout(x);
    }
    (back ? x->goingback : x->goingforward) = 0;
}

void item_selected(t_refbarwindow *x)
{
    object *bar = inner(x->refbar);
    long ac = 0;
    atom *av = nullptr;
    if (!bar || object_attr_getvalueof(bar, S("selecteditem"), &ac, &av) != RUV_ERR_NONE) return;
    // The bar answers with two symbols, the group and then the item. Symbols outlive the atoms
    // that carry them, so the atoms can be freed at once.
    symbol *key = ac > 0 ? atom_getsym(av) : nullptr, *name = ac > 1 ? atom_getsym(av + 1) : nullptr;
    if (av) sysmem_freeptr(av);
    if (!nonempty(name)) return;
    symbol *space = object_attr_getsym(bar, S("classnamespace"));
    if (!nonempty(space)) space = S("box");
    // With a document held, the item is looked up inside it, first by group and then by name.
    // Without one the bar shows an operator list, and the item's name is itself the page to load.
    if (x->information) {
        object *sub = nullptr;
        if (dictionary_getdictionary(x->information, key, &sub) != RUV_ERR_NONE || !sub) return;
        auto *group = reinterpret_cast<dictionary *>(sub);
        if (key == S("seealsos")) {
            // In the "seealsos" group an item's value is its display name, and its key is the page
            // to look up.
            symbol *display = nullptr;
            if (dictionary_getsym(group, name, &display) != RUV_ERR_NONE || !display) return;
            // A lookup result belongs to the caller. This one just fills the pane and is freed
            // again, so x->information still describes the object the window is about.
            if (dictionary *doc = object_refpage_get_class_info_fromclassname_ex(space, name)) {
                set_details(x, doc, nonempty(display) ? display : name, false, name);
                object_free(doc);
            } else {
                char text[1024];
                sprintf_tr(text, "<b>%s</b><br />Double-click to view the document",
                           (nonempty(display) ? display : name)->name);
                set_details_text(x, text);
            }
        } else {
            object *entry = nullptr;
            if (dictionary_getdictionary(group, name, &entry) == RUV_ERR_NONE && entry)
                set_details(x, reinterpret_cast<dictionary *>(entry), name, false, nullptr);
        }
    } else if (space != S("box")) {
        if (dictionary *doc = object_refpage_get_class_info_fromclassname_ex(space, name)) {
            set_details(x, doc, name, false, name);
            object_free(doc);
        }
    }
}

void check_selection(t_refbarwindow *x)
{
    // A window that cannot be seen does no lookups.
    if (!alive(x->view) || !patcherview_get_visible(x->view)) return;
    long ac = 0;
    atom *av = nullptr;
    if (alive(x->followed) &&
        object_attr_getvalueof(x->followed, S("selectedboxes"), &ac, &av) != RUV_ERR_NONE)
        ac = 0;
    if (ac == 0) {
        if (av) sysmem_freeptr(av);
        // An empty selection in a namespace with operators brings back the operator list. It uses
        // set_operators, which adds no history entry; in the "box" namespace the last page stays.
        if (namespace_of(x->owner) != S("box")) set_operators(x, false);
        return;
    }
    // Exactly one selected box is needed; with two or more the window keeps what it shows.
    object *box =
        ac == 1 && atom_gettype(av) == atomtype_obj ? static_cast<object *>(atom_getobj(av)) : nullptr;
    if (av) sysmem_freeptr(av);
    object *o = inner(box);
    if (!o) return;
    symbol *name = object_classname(o);
    symbol *given = nullptr;
    if (name == S("jpatcher")) {
        // For a patcher the class name would say nothing useful, so the object is asked for its
        // help name, if it has that method.
        char buffer[512] = "";
        if (my_object_getmethod(o, S("helpname"))) object_method(o, S("helpname"), buffer);
        buffer[sizeof buffer - 1] = 0;
        given = S(buffer);
    } else {
        given = object_attr_getsym(box, S("description"));
    }
    // A specific name from the object or its box takes precedence over the plain class name.
    if (nonempty(given) && given != name) name = given;
    char page[512] = "";
    object_getrefpagefilename_ext(o, namespace_of(x->followed), page);
    page[sizeof page - 1] = 0;
    // An empty page name is passed as null, so the lookup falls back on the object's name.
    show_object(x, name, *page ? S(page) : nullptr);
    layout(x);
}

void follow(t_refbarwindow *x, object *view)
{
    x->followed = alive(view) ? view : nullptr;
    // A drag may have been under way in the view followed before, whose "enddrag" no longer
    // arrives after the detach; a flag left up would block selection checks.
    x->dragging = 0;
    attach(x, x->followed, "nobox");
    check_selection(x);
}

void active_window(t_refbarwindow *x, object *window)
{
    // "getassoc" may answer through the pointer or by its return value; a returned object takes
    // precedence.
    object *view = nullptr;
    if (alive(window) && zgetfn(window, S("getassoc")))
        if (auto *answer = static_cast<object *>(object_method(window, S("getassoc"), &view))) view = answer;
    // Goes on just for the owner's own window, and not when its view is this window's or is
    // followed already.
    if (view == x->view || !x->owner || view == x->followed || !window || window != x->holder) return;
    detach(x, x->followed);
    object *tab = nullptr;
    if (alive(x->owner) && zgetfn(x->owner, S("currenttabpatcherview")))
        object_method(x->owner, S("currenttabpatcherview"), &tab);
    // Follows the tab the owner reports as current, not the view found above. With no tab,
    // follow() gets null and the window follows nothing.
    follow(x, tab);
}

// ---- creation ---------------------------------------------------------------------------

void make_patcher(t_refbarwindow *x)
{
    // Reads the geometry, so rw_new fills that in before calling here.
    x->patcher = project_detail::code_patcher(dictionary_sprintf(
        "@defrect %.6f %.6f %.6f %.6f @title Documentation @presentation 0 @noedit 1 @toolbarid refbar",
        x->geometry[0], x->geometry[1], x->geometry[2], x->geometry[3]));
    if (!x->patcher) return;
    jcolor_linkcolor(x->patcher, S("inspector_background"), S("locked_bgcolor"));
    object_attr_setlong(x->patcher, S("locked"), 1);
    attach(x, x->patcher, "nobox");
}

object *make_view(t_refbarwindow *x, long windowless)
{
    // An earlier view is replaced. It is detached before it is freed, so that its "free" notice
    // does not reach rw_notify.
    if (alive(x->view)) {
        detach(x, x->view);
        object_free(x->view);
    }
    atom av[2];
    atom_setobj(av, x->patcher);
    atom_setsym(av + 1, S(""));
    // Both atoms are filled in each time, and the count decides whether the second is passed: 2
    // when the flag is set, otherwise 1.
    x->view = static_cast<object *>(object_new_typed(S("nobox"), S("patcherview"), windowless ? 2 : 1, av));
    if (!x->view) return nullptr;
    attach(x, x->view, "nobox");
    object_attr_setobj(x->view, S("owner"), &x->ob);
    return x->view;
}

object *arg_object(long argc, atom *argv, long i)
{
    // Null for an argument that is absent or of another type, so callers need no check of the
    // count.
    return argc > i && atom_gettype(argv + i) == atomtype_obj ? static_cast<object *>(atom_getobj(argv + i))
                                                              : nullptr;
}

symbol *arg_symbol(long argc, atom *argv, long i)
{
    return argc > i && atom_gettype(argv + i) == atomtype_sym ? atom_getsym(argv + i) : nullptr;
}

void *rw_new(symbol *, long argc, atom *argv)
{
    auto *x = static_cast<t_refbarwindow *>(object_alloc(s_class));
    if (!x) return nullptr;
    object *app = alive(S("ruv")->thing) ? static_cast<object *>(S("ruv")->thing) : nullptr;
    // Read before this window's own view exists, so it is the window that was active at the time
    // of the request. It is used at the very end to choose what to follow.
    object *window = app ? static_cast<object *>(object_attr_getobj(app, S("activewindow"))) : nullptr;
    x->showdetails = 1;
    // Made ahead of anything that shows a page, because add_history and the command enabler use
    // both lists without testing for null.
    x->back = new std::deque<Entry>;
    x->forward = new std::deque<Entry>;
    const double geometry[4] = {600, 100, 250, 600};
    std::memcpy(x->geometry, geometry, sizeof geometry);
    object_register(S("nobox"), symbol_unique(), x);
    make_patcher(x);
    if (!x->patcher) {
        object_free(x);
        return nullptr;
    }
    // The arguments are object name, refpage name, one that is not read here, and the owning view.
    // Each may be left out.
    object *owner = arg_object(argc, argv, 3);
    x->owner = alive(owner) ? owner : nullptr;
    symbol *name = arg_symbol(argc, argv, 0);
    if (nonempty(name))
        show_object(x, name, arg_symbol(argc, argv, 1));
    else if (x->owner)
        set_operators(x, false);
    if (x->owner) {
        x->classnamespace = namespace_of(x->owner);
        // With an owner the view is handed over for the owner to place. Without one, the patcher
        // is told below to open by itself.
        make_view(x, 0);
        if (zgetfn(x->owner, S("getholder"))) object_method(x->owner, S("getholder"), &x->holder);
        if (zgetfn(x->owner, S("setdocwindowview"))) object_method(x->owner, S("setdocwindowview"), x->view);
    } else {
        make_view(x, 1);
        typedmess(x->patcher, S("vis"), 0, nullptr);
    }
    if (app) {
        // Attached after the contents are built, so no notice from the application reaches a
        // half-made window.
        x->app = app;
        attach(x, app, "nobox");
    }
    active_window(x, window);
    return x;
}

void rw_free(t_refbarwindow *x)
{
    // All attachments are dropped first, so the frees below do not call back into rw_notify.
    detach(x, x->app);
    detach(x, x->followed);
    detach(x, inner(x->refbar));
    detach(x, x->view);
    if (object *p = x->patcher; alive(p)) {
        detach(x, p);
        // The field is cleared and the view is freed before the patcher that the view displays.
        // When rw_notify began this because the patcher was dying, the field is already null and
        // the whole block is skipped.
        x->patcher = nullptr;
        if (alive(x->view)) object_free(x->view);
        x->view = nullptr;
        object_free(p);
    }
    set_information(x, nullptr);
    delete x->back;
    delete x->forward;
}

void *rw_notify(t_refbarwindow *x, symbol *, symbol *msg, void *sender, void *data)
{
    auto *from = static_cast<object *>(sender);
    if (msg == S("free")) {
        // The patcher going away ends this object too. Its boxes die with it, so all these
        // pointers are dropped first, and x must not be touched after object_free.
        if (from == x->patcher) {
            detach(x, x->patcher);
            detach(x, x->view);
            x->patcher = x->view = x->refbar = x->comment = x->panel = x->details = nullptr;
            object_free(x);
        } else if (from == x->followed) {
            x->followed = nullptr;
        } else if (from == x->view) {
            x->view = nullptr;
        } else if (from == x->app) {
            x->app = nullptr;
        } else if (from == inner(x->refbar)) {
            x->refbar = nullptr;
        }
        return nullptr;
    }
    if (from && from == x->followed && msg == S("startdrag")) {
        // A drag can change the selection many times; the lookup waits until the drag has ended.
        x->dragging = 1;
        return nullptr;
    }
    if (from && from == x->followed && msg == S("enddrag")) {
        x->dragging = 0;
        check_selection(x);
        return nullptr;
    }
    if (msg != S("attr_modified") || !data) return nullptr;
    // The notice carries the attribute object, whose name decides along with the sender what to
    // do.
    auto *attr = static_cast<symbol *>(object_method(static_cast<object *>(data), S("getname")));
    if (from == x->app && attr == S("activewindow"))
        active_window(x, static_cast<object *>(object_attr_getobj(x->app, attr)));
    else if (from && from == x->followed && attr == S("selectedboxes") && !x->dragging)
        check_selection(x);
    else if (from && from == x->view && attr == S("rect"))
        layout(x);
    else if (from && from == inner(x->refbar) && attr == S("selecteditem"))
        item_selected(x);
    return nullptr;
}

// ---- methods and commands ---------------------------------------------------------------

long rw_updatecommand(t_refbarwindow *x, symbol *command, long *handled)
{
    if (handled) *handled = 1;
    // The command is marked as handled even when the answer is that it is disabled; the answer
    // itself comes from command_enabler.
    return object_commandenabled(x, command);
}

void rw_linkaction(t_refbarwindow *x, long ac, atom *av);

void show_doc(t_refbarwindow *x, long ac, atom *av)
{
    symbol *type = nullptr, *name = nullptr, *display = nullptr;
    // The arguments are pairs in any order, such as type refpage name gain. A last key without a
    // value is skipped, and unknown keys are ignored.
    for (long i = 0; i + 1 < ac; i += 2) {
        symbol *key = atom_getsym(av + i);
        if (key == S("type"))
            type = atom_getsym(av + i + 1);
        else if (key == S("name"))
            name = atom_getsym(av + i + 1);
        else if (key == S("display"))
            display = atom_getsym(av + i + 1);
    }
    if (type == S("refpage")) {
        if (!nonempty(name)) return;
        // With a display name, that is the object and "name" is its page; without one, "name" is
        // the object and the page is left to the lookup. This fits the links written by
        // set_details.
        show_object(x, nonempty(display) ? display : name, nonempty(display) ? name : nullptr);
        layout(x);
        return;
    }
    if (!nonempty(type) || !nonempty(name)) return;
    char file[MAX_FILENAME_CHARS];
    // The suffix follows from the type: "basics" as a tutorial becomes "basics.ruvtut.xml", while
    // a type not listed here leaves the name unchanged.
    std::snprintf(file, sizeof file, "%.511s%s", name->name,
                  type == S("tutorial")   ? ".ruvtut.xml"
                  : type == S("vignette") ? ".ruvvig.xml"
                                          : "");
    short path = 0;
    long filetype = 0;
    char full[MAX_PATH_CHARS];
    // A document the search path does not hold has no folder to name: say so rather
    // than ask the application to show a path made from nothing.
    if (locatefile_extended(file, &path, &filetype, nullptr, 0) != 0 ||
        path_topathname(path, file, full) != 0) {
        object_error(&x->ob, "%s: document not found", file);
        return;
    }
    object *app = static_cast<object *>(S("ruv")->thing);
    if (!alive(app)) return;
    atom a;
    atom_setsym(&a, S(full));
    object_method_typed(app, S("showdoc"), 1, &a, nullptr);
}

void rw_showdoc(t_refbarwindow *x, long ac, atom *av)
{
    show_doc(x, ac, av);
}

void rw_linkaction(t_refbarwindow *x, long ac, atom *av)
{
    if (ac < 1 || !av) return;
    // The first word chooses the path: "object" is followed by a name to show, and "link" by the
    // pairs for show_doc.
    symbol *first = atom_getsym(av);
    if (first == S("object") && ac > 1) {
        show_object(x, atom_getsym(av + 1), nullptr);
        layout(x);
    } else if (first == S("link")) {
        show_doc(x, ac - 1, av + 1);
    }
}

void rw_linkshowdescription(t_refbarwindow *x, long ac, atom *av)
{
    // Puts the class's own description back after a selected item has replaced it. With no
    // document held, as for the operator list, nothing happens.
    if (ac > 0 && atom_getsym(av) == S("object") && alive(x->details) && x->information)
        set_details(x, x->information, nullptr, true, nullptr);
}

void rw_linkshowoperators(t_refbarwindow *x, long ac, atom *av)
{
    if (ac > 0 && atom_getsym(av) == S("operators")) show_operators(x);
}

object *rw_makepatcherview(t_refbarwindow *x, long flag)
{
    // The view made before is freed by this call, so a caller must not keep using its pointer.
    return make_view(x, flag);
}

void rw_performsearch(t_refbarwindow *x, const char *text)
{
    if (!alive(x->refbar)) return;
    atom a;
    atom_setsym(&a, S(text ? text : ""));
    typedmess(inner(x->refbar), S("perform_filter_contains"), 1, &a);
}

long command_handler(t_refbarwindow *x, symbol *name, long, atom *, atom *result)
{
    // The result is 1 for each command, even when the branch below finds nothing to act on.
    if (result) atom_setlong(result, 1);
    if (name == S("refbar_help")) {
        if (x->objectname) classname_openhelp(x->objectname->name);
    } else if (name == S("refbar_back")) {
        go(x, true);
    } else if (name == S("refbar_fwd")) {
        go(x, false);
    } else if (name == S("closesidebar")) {
        // The sidebar belongs to the followed view, so the request is passed on to it.
        if (alive(x->followed)) object_method(x->followed, S("closesidebar"));
    }
    // "refbar_ref" names a reference page, and no pages ship with the program.
    return 0;
}

long command_enabler(t_refbarwindow *x, symbol *name)
{
    // Help needs a live bar and the "box" namespace; in other namespaces the command is off.
    if (name == S("refbar_help")) return alive(x->refbar) && box_namespace(x) == S("box");
    if (name == S("refbar_ref")) return alive(x->refbar);
    if (name == S("refbar_back")) return !x->back->empty();
    if (name == S("refbar_fwd")) return !x->forward->empty();
    if (name == S("titleenabler")) {
        const bool focus =
            alive(x->view) && zgetfn(x->view, S("hasfocus")) && object_method(x->view, S("hasfocus"));
        // Here the enabler also has an effect: it sets the command's state to show whether the
        // view has focus. The command itself stays enabled.
        jmenu_command_setstate(name, focus ? 1 : 0);
    }
    // A command without a branch of its own above, such as "closesidebar", counts as enabled.
    return 1;
}

// All of these share one handler and one enabler, which tell them apart by name. A new command
// needs an entry here and, unless the defaults suit it, a branch in each.
const char *const kCommands[] = {"refbar_help", "refbar_ref",   "refbar_back",
                                 "refbar_fwd",  "closesidebar", "sidebarsearchbarenabler",
                                 "titleenabler"};

}  // namespace

void refbarwindow_initclass(void)
{
    DeferredMaker making(refbarwindow_initclass);
    // A repeated call does nothing once s_class is set.
    if (!making.first() || s_class) return;
    // make_refbar creates boxes of this class, so it is registered before a window can exist.
    refbar_initclass();
    ruvclass *c =
        class_new("refbarwindow", M(rw_new), M(rw_free), sizeof(t_refbarwindow), nullptr, atomtype_gimme, 0);
    const std::pair<const char *, method> cant[] = {
        {"notify", M(rw_notify)},
        {"updatecommand", M(rw_updatecommand)},
        {"linkaction", M(rw_linkaction)},
        {"linkshowdescription", M(rw_linkshowdescription)},
        {"linkshowoperators", M(rw_linkshowoperators)},
        {"showdoc", M(rw_showdoc)},
        {"makepatcherview", M(rw_makepatcherview)},
        {"performsearch", M(rw_performsearch)},
    };
    // Registered as "cant", these methods get their C arguments as the caller passes them, without
    // type checks. Each signature must therefore match what its senders pass.
    for (const auto &[name, fn] : cant) class_addmethod(c, fn, name, atomtype_cant, 0);
    for (const char *command : kCommands)
        class_addcommand(c, M(command_handler), M(command_enabler), nullptr, command);
    class_addattr(c, attr_offset_new("view", S("object"), ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET, nullptr,
                                     nullptr, offsetof(t_refbarwindow, view)));
    // There is no setter, so a new value is merely stored; it takes effect when layout() or
    // make_refbar next runs.
    class_addattr(c, attr_offset_new("showdetails", S("char"), 0, nullptr, nullptr,
                                     offsetof(t_refbarwindow, showdetails)));
    class_addattr(c, attr_offset_new("ownerpatcherview", S("object"), 0, nullptr, nullptr,
                                     offsetof(t_refbarwindow, owner)));
    for (const char *s :
         {"searchtext", "description_xml", "<description></description>", "<description></description> "})
        gensym(s);
    class_register(S("nobox"), c);
    // Set last, so a non-null s_class means that the class is complete and registered.
    s_class = c;
}
