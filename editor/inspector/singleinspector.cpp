// The single inspector: an inspector window over one object, its client (the
// preferences, a project). It builds the inspector controller's window around that
// object, lets the client shape it through optional messages, forwards the client's
// own commands, remembers per client its place and per client class its last tab and
// column widths, and edits the client's font attributes as a font-panel client window.
#include <array>
#include <cstring>
#include <map>
#include <string>

#include "editor/components/fontpanel.h"
#include "editor/inspector/inspector_records.h"
#include "editor/inspector/inspectorcontroller_internal.h"
#include "editor/inspector/jinspector_internal.h"
#include "editor/tableview/jdataview.h"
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
#include "ruv/objectlist_attrs.h"
#include "ruv/prefs.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/translation.h"
#include "ruv/typedcall.h"

namespace {

using namespace inspectorwindow;

// State for one window over one client. ob comes first, so x and &x->ob are the same address and
// either can be passed as the object. The struct owns the patcher and the inspectees list, and
// single_free releases both. The other object pointers are only watched: single_notify clears them
// when their object sends "free", and alive() guards their use elsewhere.
struct t_singleinspector {
    object ob;
    object *client;
    object *patcher;
    object *ownview;
    object *inspector;
    object *tab;
    object *line;
    symbol *category;
    objectlist *inspectees;
    double tabheight;
    char canshowattrs;
};

ruvclass *s_class = nullptr;
// Holds one inspector per client. singleinspector_new looks here before making another, build adds
// the entry and forget_client takes it out.
std::map<object *, t_singleinspector *> *s_clients = nullptr;
// Last window place by client, as x, y, width, height. save_rect writes it, and client_rect
// prefers it to what the client asks for.
std::map<object *, std::array<double, 4>> *s_rects = nullptr;
// Last chosen tab name by client class, so two clients of one class share it.
std::map<symbol *, symbol *> *s_categories = nullptr;
// Column widths by client class. The table owns the dictionaries, so whoever replaces one must
// free the old one first, as save_widths does.
std::map<symbol *, dictionary *> *s_widths = nullptr;

// Makes the four tables on first need. Writers call this first, while readers such as client_rect
// and restore_widths just test the pointer and treat a null table as empty. The tables are never
// deleted, so no static destructor can run while an inspector still uses them.
void tables()
{
    if (!s_clients) s_clients = new std::map<object *, t_singleinspector *>;
    if (!s_rects) s_rects = new std::map<object *, std::array<double, 4>>;
    if (!s_categories) s_categories = new std::map<symbol *, symbol *>;
    if (!s_widths) s_widths = new std::map<symbol *, dictionary *>;
}

// Gives the typed view of the inspector, or null once it has been freed. Callers must test the
// result before they touch its fields.
t_inspector *list_of(t_singleinspector *x)
{
    return alive(x->inspector) ? reinterpret_cast<t_inspector *>(x->inspector) : nullptr;
}

// Every optional client message is checked here before it is sent, so a client implements only
// those it cares about. A freed or null client answers nothing.
bool answers(object *client, const char *message)
{
    return alive(client) && my_object_getmethod(client, S(message)) != nullptr;
}

symbol *client_class(t_singleinspector *x)
{
    return alive(x->client) ? object_classname(x->client) : nullptr;
}

// Attaches a to b, in that direction only. An object must be registered before others can attach
// to it, so when the first try is refused b is registered under a unique name and the attach is
// tried once more. The opposite direction, which the client also needs, is made separately in
// singleinspector_new.
void attach_both(object *a, object *b)
{
    if (!alive(a) || !alive(b)) return;
    if (object_attach_byptr(a, b) != RUV_ERR_NONE) {
        object_register(S("nobox"), symbol_unique(), b);
        object_attach_byptr(a, b);
    }
}

void detach(t_singleinspector *x, object *o)
{
    if (alive(o)) object_detach_byptr(x, o);
}

void layout(t_singleinspector *x)
{
    inspector_resized(x->patcher, x->inspector, x->tab, x->tabheight, x->line);
}

// Remembers where the window stands for this client. The watched view is preferred, and the
// patcher's first view stands in when that one is gone.
void save_rect(t_singleinspector *x)
{
    object *view = alive(x->ownview)   ? x->ownview
                   : alive(x->patcher) ? jpatcher_get_firstview(x->patcher)
                                       : nullptr;
    rect r{};
    if (!alive(view) || !alive(x->client) || object_attr_get_rect(view, S("rect"), &r) != RUV_ERR_NONE)
        return;
    // An empty rectangle must not be stored, because client_rect would hand it back as the place
    // for the next window.
    if (r.width <= 0 || r.height <= 0) return;
    tables();
    (*s_rects)[x->client] = {r.x, r.y, r.width, r.height};
}

// Stores the current column widths under the client's class. It needs a live list, so it runs when
// the view goes invisible and not in single_free.
void save_widths(t_singleinspector *x)
{
    t_inspector *i = list_of(x);
    symbol *cls = client_class(x);
    if (!i || !i->dv || !cls) return;
    dictionary *d = nullptr;
    jdataview_savecolumnwidths(i->dv, &d);
    if (!d) return;
    tables();
    // slot refers to the entry inside the map, and a new class starts with null. The old
    // dictionary is freed before the new one takes its place, which leaves one dictionary per
    // class.
    dictionary *&slot = (*s_widths)[cls];
    if (slot) object_free(slot);
    slot = d;
}

// Applies the widths saved for the client's class, if there are any. The dictionary stays in
// s_widths for later windows of that class.
void restore_widths(t_singleinspector *x)
{
    t_inspector *i = list_of(x);
    symbol *cls = client_class(x);
    if (!i || !i->dv || !cls || !s_widths) return;
    auto it = s_widths->find(cls);
    if (it != s_widths->end() && it->second) jdataview_restorecolumnwidths(i->dv, it->second);
}

// ---- fonts -----------------------------------------------------------------------------------

bool font_attrs(t_singleinspector *x, symbol *names[3])
{
    names[0] = names[1] = names[2] = nullptr;
    if (!answers(x->client, "inspector_fontattr")) return false;
    object_method(x->client, S("inspector_fontattr"), &names[0], &names[1], &names[2]);
    return names[0] || names[1] || names[2];
}

// Sends the client's font values to the font panel and returns 1 when changed is a font attribute,
// else 0. A null changed means a plain refresh, as at the end of build, and returns 0.
long fontupdate(t_singleinspector *x, symbol *changed)
{
    symbol *names[3];
    const bool has = font_attrs(x, names);
    long answer = 0;
    if (changed) {
        // An attribute counts as a font attribute if the client listed it or if it has one of the
        // three standard names. With changed "fontsize" and a client that lists nothing, answer
        // becomes 1 and the function returns before the panel is touched. With any other unlisted
        // name it returns 0 at once.
        const bool listed = has && (changed == names[0] || changed == names[1] || changed == names[2]);
        if (!listed) {
            if (changed != S("fontname") && changed != S("fontsize") && changed != S("fontface")) return 0;
        }
        answer = 1;
    }
    if (!has) return answer;
    // Parts the client did not name go to the panel as a null name, size 0 and face 0.
    symbol *name = names[0] ? object_attr_getsym(x->client, names[0]) : nullptr;
    const double size = names[1] ? object_attr_getfloat(x->client, names[1]) : 0;
    const long face = names[2] ? static_cast<long>(object_attr_getlong(x->client, names[2])) : 0;
    // This call takes face before size, whereas fontpanel_clientwindow_getfontinfo in
    // fontinfochanged fills size before face.
    fontpanel_clientwindow_setfontinfo(&x->ob, name, face, size);
    // The row that shows the changed attribute is redrawn in its value column. A refresh with no
    // attribute has no row to redraw.
    if (answer && changed && x->inspector)
        if (t_inspector *i = list_of(x); i && i->dv)
            if (t_attreditor *e = jinspector::editor_named(i, changed))
                jdataview_redrawcell(i->dv, S("value"), e);
    return answer;
}

// The way back from fontupdate: reads the panel's choice and writes it to the attributes the
// client named. Writing them can send attr_modified, which reaches fontupdate through
// single_notify.
void fontinfochanged(t_singleinspector *x)
{
    symbol *names[3];
    if (!font_attrs(x, names)) return;
    symbol *name = nullptr;
    double size = 0;
    long face = 0;
    fontpanel_clientwindow_getfontinfo(&x->ob, &name, &size, &face);
    // A null or empty name and a size of 0 count as no choice and leave the client's value alone.
    // The face has no such value, so 0 is written like any other.
    if (names[0] && name && name != S("")) object_attr_setsym(x->client, names[0], name);
    if (names[1] && size != 0) object_attr_setfloat(x->client, names[1], size);
    if (names[2]) object_attr_setlong(x->client, names[2], face);
}

// ---- tabs ------------------------------------------------------------------------------------

void change_category(t_singleinspector *x, symbol *name)
{
    if (!name) return;
    x->category = name;
    if (alive(x->inspector)) jinspector_selectcategory(x->inspector, name);
    if (symbol *cls = client_class(x)) {
        tables();
        (*s_categories)[cls] = name;
    }
}

void tab_chosen(t_singleinspector *x)
{
    if (!alive(x->tab)) return;
    change_category(x, object_attr_getsym(x->tab, S("activetabname")));
}

// ---- building --------------------------------------------------------------------------------

void client_rect(t_singleinspector *x, rect *r)
{
    if (s_rects) {
        auto it = s_rects->find(x->client);
        if (it != s_rects->end()) {
            *r = {it->second[0], it->second[1], it->second[2], it->second[3]};
            return;
        }
    }
    double v[4] = {0, 0, 0, 0};
    if (answers(x->client, "inspector_rect"))
        object_method(x->client, S("inspector_rect"), &v[0], &v[1], &v[2], &v[3]);
    // Each value of 0 is replaced on its own, so a client cannot ask for position 0. An answer of
    // 0, 50, 500, 0 becomes 100, 50, 500, 400, and a client that does not answer gets 100, 100,
    // 300, 400.
    const double defaults[4] = {100, 100, 300, 400};
    for (int i = 0; i < 4; ++i)
        if (v[i] == 0) v[i] = defaults[i];
    *r = {v[0], v[1], v[2], v[3]};
}

// Makes the patcher's first view the watched one, with this object as its owner. It can be called
// again at any time: an unchanged view only has its owner set anew, and a changed one is attached
// after the old one is let go. A window shown again may have another view, so singleinspector_new
// calls it too.
void take_view(t_singleinspector *x)
{
    object *view = alive(x->patcher) ? jpatcher_get_firstview(x->patcher) : nullptr;
    if (view == x->ownview) {
        if (alive(view)) object_attr_setobj(view, S("owner"), &x->ob);
        return;
    }
    detach(x, x->ownview);
    x->ownview = view;
    if (!alive(view)) return;
    object_attr_setobj(view, S("owner"), &x->ob);
    attach_both(&x->ob, view);
}

// Builds the window in an order that matters: the patcher, the inspector in it, the tab that
// drives the inspector, then the view, widths and layout. The client's optional messages are sent
// along the way, each once the object it shapes exists.
void build(t_singleinspector *x)
{
    rect r{};
    client_rect(x, &r);
    symbol *toolbarid = S("\"\"");
    if (answers(x->client, "inspector_toolbarid")) {
        symbol *id = nullptr;
        object_method(x->client, S("inspector_toolbarid"), &id);
        if (id) toolbarid = id;
    }
    x->patcher = inspector_makepatcher(&x->ob, &r, toolbarid);
    // Without a patcher nothing else can be made, and x is not entered in s_clients.
    if (!x->patcher) return;
    jrgba f{0.96, 0.96, 0.96, 1}, b{1, 1, 1, 1};
    jcolor_getcolor(S("inspector_background"), &f, nullptr);
    jcolor_getcolor(S("refbar_stripe2"), &b, nullptr);
    atom a;
    atom_setobj(&a, x->client);
    x->inspector = inspector_makeinspector(&x->ob, x->patcher, 1, &a, &f, &b, x->tabheight, 0, 0);
    if (t_inspector *i = list_of(x)) {
        jcolor_linkcolor(x->inspector, S("inspector_background"), S("frgba"));
        jcolor_linkcolor(x->inspector, S("refbar_stripe2"), S("brgba"));
        if (i->dv) jdataview_setautosizebottom(i->dv, 1);
        object_attr_setlong(x->inspector, S("objtype"), 0);
        object_attr_setlong(x->inspector, S("top_inset"), 0);
        object_attr_setlong(x->inspector, S("bottom_inset"), 0);
        // The client gets the inspector after the defaults above are set, so whatever it changes
        // here stands.
        if (answers(x->client, "inspector_editor"))
            object_method(x->client, S("inspector_editor"), x->inspector);
        if (answers(x->client, "inspector_clueclass")) {
            symbol *clue = nullptr;
            object_method(x->client, S("inspector_clueclass"), &clue);
            // Clue lookup is switched on only when the client really supplied a class for it.
            if (clue) {
                object_attr_setsym(x->inspector, S("clueclass"), clue);
                object_attr_setlong(x->inspector, S("cluelookupattr"), 1);
            }
        }
    }
    // Also fills x->line, which layout needs together with the tab and the inspector.
    x->tab = inspector_maketab(&x->ob, x->patcher, x->inspector, &x->line, x->tabheight);
    if (t_inspector *i = list_of(x)) i->listener = &x->ob;
    if (alive(x->tab)) {
        // The tab is attached before a tab is chosen below, so an activetab notice from that
        // choice already reaches single_notify and from there change_category.
        attach_both(&x->ob, x->tab);
        // A remembered category is sent to the tab by name, and without one the tab is chosen by
        // number.
        symbol *saved = nullptr;
        if (s_categories && client_class(x)) {
            auto it = s_categories->find(client_class(x));
            if (it != s_categories->end()) saved = it->second;
        }
        if (saved) {
            atom_setsym(&a, saved);
            typedmess(x->tab, S("symbol"), 1, &a);
        } else {
            atom_setlong(&a, 3);
            typedmess(x->tab, S("int"), 1, &a);
        }
    }
    if (answers(x->client, "inspector_title")) {
        symbol *title = nullptr;
        object_method(x->client, S("inspector_title"), &title);
        if (title) object_attr_setsym(x->patcher, S("title"), title);
    }
    // The window is shown before its view is taken, the same order singleinspector_new uses when
    // it shows an existing window again.
    typedmess(x->patcher, S("vis"), 0, nullptr);
    take_view(x);
    restore_widths(x);
    layout(x);
    // Null stands for no particular attribute: the font panel just gets the client's present
    // values.
    fontupdate(x, nullptr);
    tables();
    (*s_clients)[x->client] = x;
    // Replaces the empty list made in singleinspector_new, which must be freed first, with a list
    // of just the client.
    objectlist_free(x->inspectees);
    x->inspectees = objectlist_new(1, &x->client);
}

// Removes the client's entry only if it still points to x, so an entry that belongs to another
// inspector survives. It looks up by x->client and must therefore run before that pointer is
// cleared.
void forget_client(t_singleinspector *x)
{
    if (s_clients) {
        auto it = s_clients->find(x->client);
        if (it != s_clients->end() && it->second == x) s_clients->erase(it);
    }
}

// Lets go of everything x listens to, then frees the window. It also runs after single_notify has
// cleared some of the pointers, so each one is checked here.
void single_free(t_singleinspector *x)
{
    forget_client(x);
    detach(x, x->tab);
    if (alive(x->client)) {
        // Both directions were attached in singleinspector_new, so both are undone.
        object_detach_byptr(x, x->client);
        object_detach_byptr(x->client, x);
    }
    detach(x, x->inspector);
    detach(x, x->ownview);
    if (object *p = x->patcher; alive(p)) {
        // x is detached and the pointer cleared before the patcher is freed. Otherwise the
        // patcher's "free" notice would come back to single_notify, which would free x a second
        // time.
        object_detach_byptr(x, p);
        x->patcher = nullptr;
        object_free(p);
    }
    if (x->inspectees) objectlist_free(x->inspectees);
    x->inspectees = nullptr;
}

// Receives the notices of all attached objects. A "free" from the inspector, tab or view only
// clears that pointer, while one from the patcher or the client ends the whole inspector. Other
// notices keep tab, fonts, place and commands in step.
void *single_notify(t_singleinspector *x, symbol *, symbol *msg, void *sender, void *data)
{
    auto *from = static_cast<object *>(sender);
    // attr stays null unless the notice is attr_modified with data, so the comparisons further
    // down fail for every other message.
    symbol *attr = msg == S("attr_modified") && data ? attr_getname(static_cast<object *>(data)) : nullptr;
    if (msg == S("free")) {
        if (from == x->inspector) {
            x->inspector = nullptr;
        } else if (from == x->tab) {
            x->tab = nullptr;
        } else if (from == x->ownview) {
            save_rect(x);
            x->ownview = nullptr;
        } else if (from == x->patcher) {
            object_detach_byptr(x, from);
            detach(x, x->tab);
            detach(x, x->inspector);
            save_rect(x);
            // The patcher is already on its way out, so its pointer is cleared before x is freed
            // and single_free does not free it again. After object_free, x must not be touched.
            x->patcher = x->tab = x->inspector = x->line = x->ownview = nullptr;
            object_free(x);
        } else if (from == x->client) {
            object_detach_byptr(x, from);
            object_detach_byptr(from, x);
            save_rect(x);
            // The entry goes while x->client still holds its key. The patcher pointer is kept
            // here, so single_free closes the window.
            forget_client(x);
            x->client = nullptr;
            object_free(x);
        }
        return nullptr;
    }
    if (from == x->tab && attr == S("activetab")) {
        tab_chosen(x);
    } else if (from == x->client && attr) {
        fontupdate(x, attr);
    } else if (from == x->ownview && attr == S("rect")) {
        save_rect(x);
        layout(x);
    } else if (from == x->inspector && msg == S("selectedrow")) {
        // What the commands may do depends on the selected row, so the view is told to ask
        // command_enabler again.
        if (alive(x->ownview)) object_method(x->ownview, S("commandupdate"));
    }
    return nullptr;
}

// ---- commands --------------------------------------------------------------------------------

t_attreditor *selected_row(t_singleinspector *x)
{
    t_inspector *i = list_of(x);
    if (!i) return nullptr;
    void *row = nullptr;
    if (reinterpret_cast<intptr_t>(object_method(x->inspector, S("getselected"), &row)) != 0 || !row)
        return nullptr;
    return jinspector::row_editor(i, row);
}

// Judges by the first object the editor stands for, and says no when there is none.
bool settable(t_attreditor *e)
{
    object *first = e ? jinspector::first_object(e) : nullptr;
    return first && object_attr_usercanset(first, e->name);
}

// Undo and redo belong to the client's own view, so this gives one only when the client is itself
// a patcher.
object *client_view(t_singleinspector *x)
{
    return alive(x->client) && jpatcher_is_patcher(x->client) ? jpatcher_get_firstview(x->client) : nullptr;
}

// Names the commands that are handed to the client under their own name. command_handler and
// command_enabler both ask here, so a name added to this list must also go into kCommands.
bool forwarded(const std::string &n)
{
    for (const char *c : {"loadskin", "saveskin", "loadcolorfile", "savecolors", "listpaths",
                          "defaultdefaults", "showprefsfolder"})
        if (n == c) return true;
    return false;
}

// Runs one command on the client, on the list or on the selected row. The branches that need no
// selection come first, and the test of e further down stops the rest.
long command_handler(t_singleinspector *x, symbol *name, long argc, atom *argv, atom *result)
{
    // Callers that read the result get 0 unless a forwarded command puts its own answer there.
    if (result) atom_setlong(result, 0);
    const std::string n = name->name;
    t_attreditor *e = selected_row(x);
    if (n == "undo" || n == "redo") {
        object *v = client_view(x);
        if (!v) return -1;
        atom r;
        atom_setlong(&r, 0);
        object_method_typed(v, name, argc, argv, &r);
        return atom_getlong(&r);
    }
    if (n == "addattr_single") {
        if (!answers(x->client, "addattr")) return 0;
        atom r;
        atom_setlong(&r, 0);
        object_method_typed(x->client, S("addattr"), argc, argv, &r);
        t_inspector *i = list_of(x);
        // The client's addattr answers with the new attribute's name. Only a non-empty symbol adds
        // a row, so a cancelled or failed request leaves the list as it was.
        if (i && atom_gettype(&r) == atomtype_sym && atom_getsym(&r) && atom_getsym(&r) != S("")) {
            t_attreditor *made = jinspector_neweditor(i, i->inspectees, atom_getsym(&r), 1, 0);
            if (made) jinspector_addeditorrow(i, made);
        }
        return 0;
    }
    if (n == "removeattr_single") {
        if (!e || !answers(x->client, "removeattr")) return 0;
        atom a, r;
        atom_setsym(&a, e->name);
        atom_setlong(&r, 0);
        // The name is kept before the client acts, so the message to the inspector does not depend
        // on the row's editor still being there.
        symbol *removed = e->name;
        object_method_typed(x->client, S("removeattr"), 1, &a, &r);
        if (atom_gettype(&r) == atomtype_long && atom_getlong(&r) != 0 && alive(x->inspector))
            object_method(x->inspector, S("attr_deleted"), removed);
        return 0;
    }
    if (forwarded(n)) {
        if (!answers(x->client, n.c_str())) return 0;
        atom r;
        // The answer atom goes in holding the selected attribute's name, or an empty symbol
        // without a selection.
        atom_setsym(&r, e ? e->name : S(""));
        object_method_typed(x->client, name, argc, argv, &r);
        if (result) *result = r;
        return 0;
    }
    if (n == "showattrs") {
        t_inspector *i = list_of(x);
        if (!x->canshowattrs || !i || !i->dv) return 0;
        if (jcolumn *c = jdataview_getnamedcolumn(i->dv, S("attrname"))) {
            // Flips the attribute name column: visible gives 0 and hidden gives 1. The new state
            // is also passed to the controller.
            const long on = jcolumn_getvisible(c) ? 0 : 1;
            jcolumn_setvisible(c, on);
            controller_setshowattrs(on);
        }
        return 0;
    }
    if (!e || !alive(x->inspector)) return 0;
    if (n == "copyattribute")
        jinspector_copy(x->inspector);
    else if (n == "revert")
        jinspector_tool_revert(x->inspector, &e->ob);
    else if (n == "setdefault")
        jinspector_tool_default(x->inspector, &e->ob);
    else if (n == "setnameddefault")
        jinspector_tool_settonamedvalue(x->inspector, &e->ob);
    return 0;
}

// Says whether a command may run now. Its branches mirror those of command_handler, so a change to
// one usually needs the same change in the other.
long command_enabler(t_singleinspector *x, symbol *name)
{
    const std::string n = name->name;
    t_attreditor *e = selected_row(x);
    if (n == "undo" || n == "redo") {
        object *v = client_view(x);
        return v && object_commandenabled(v, name) ? 1 : 0;
    }
    // Tested before forwarded(), which also lists this name, so the client's command_enable is not
    // asked about it.
    if (n == "savecolors") return 1;
    if (n == "addattr_single")
        return answers(x->client, "addattr_enable") && object_method(x->client, S("addattr_enable")) ? 1 : 0;
    if (n == "removeattr_single")
        return e && answers(x->client, "removeattr_enable") &&
                       object_method(x->client, S("removeattr_enable"), e->name)
                   ? 1
                   : 0;
    if (forwarded(n))
        return answers(x->client, "command_enable") &&
                       object_method(x->client, S("command_enable"), name, e ? e->name : nullptr)
                   ? 1
                   : 0;
    if (n == "showattrs") {
        t_inspector *i = list_of(x);
        if (!x->canshowattrs || !i || !i->dv) return 0;
        jcolumn *c = jdataview_getnamedcolumn(i->dv, S("attrname"));
        // Shown with a tick while the column is visible.
        return ticked(name, c && jcolumn_getvisible(c));
    }
    if (!e) return 0;
    // Copying only reads, so it is decided before the settable test that guards the commands which
    // write.
    if (n == "copyattribute") return e->revert && e->revertcount > 0 ? 1 : 0;
    if (!settable(e)) return 0;
    if (n == "revert") return attreditor_changed(&e->ob) ? 1 : 0;
    if (n == "setdefault") return e->hasclassdefault ? 1 : 0;
    if (n == "setnameddefault") return objectlist_attr_hasnameddefault_deviating(e->list, e->name) ? 1 : 0;
    return 0;
}

// make_class registers these names with one shared handler and enabler, which tell them apart by
// name. A new command needs an entry here and a branch in both functions.
const char *const kCommands[] = {
    "addattr_single", "removeattr_single", "loadskin",        "saveskin",   "loadcolorfile",
    "listpaths",      "defaultdefaults",   "showprefsfolder", "savecolors", "copyattribute",
    "revert",         "setdefault",        "setnameddefault", "undo",       "redo",
    "showattrs"};

// ---- messages --------------------------------------------------------------------------------

long single_updatecommand(t_singleinspector *x, symbol *command, long *handled)
{
    if (handled) *handled = 1;
    return object_commandenabled(x, command);
}

// The widths are taken when the view goes invisible, while the list can still be asked for them.
void single_patcherview_invis(t_singleinspector *x, object *)
{
    save_widths(x);
}

// The client may rename the common tab. Otherwise it is the translated "Color", which goes with
// the colour filter that single_getcommontabfiltermethod falls back to.
symbol *single_getcommontabname(t_singleinspector *x)
{
    symbol *name = nullptr;
    if (answers(x->client, "inspector_getcommontabname"))
        object_method(x->client, S("inspector_getcommontabname"), &name);
    return name ? name : gensym_tr("Color");
}

void *single_getcommontabfiltermethod(t_singleinspector *x)
{
    method fn = nullptr;
    if (answers(x->client, "inspector_getcommontabfiltermethod"))
        object_method(x->client, S("inspector_getcommontabfiltermethod"), &fn);
    return fn ? reinterpret_cast<void *>(fn) : reinterpret_cast<void *>(&jinspector_color_filter);
}

// The inspector itself is the font panel's client window, the same object that fontupdate and
// fontinfochanged pass to the panel.
object *single_getfontview(t_singleinspector *x)
{
    return &x->ob;
}

void single_updatelookandfeel(t_singleinspector *x)
{
    if (alive(x->tab)) object_attr_setsym(x->tab, S("fontname"), preferences_getsystemfontname());
}

void single_fontinfochanged(t_singleinspector *x)
{
    fontinfochanged(x);
}

void *single_alloc(object *client)
{
    return singleinspector_new(client);
}

void make_class()
{
    ruvclass *c = class_new("singleinspector", M(single_alloc), M(single_free), sizeof(t_singleinspector),
                            nullptr, atomtype_obj, 0);
    // These methods take raw pointers instead of atoms, so they are registered as atomtype_cant.
    // Each signature must match what its sender passes.
    const std::pair<const char *, method> cant[] = {
        {"notify", M(single_notify)},
        {"updatecommand", M(single_updatecommand)},
        {"patcherview_invis", M(single_patcherview_invis)},
        {"getcommontabname", M(single_getcommontabname)},
        {"getcommontabfiltermethod", M(single_getcommontabfiltermethod)},
        {"getfontview", M(single_getfontview)},
        {"updatelookandfeel", M(single_updatelookandfeel)},
        {"fontinfochanged", M(single_fontinfochanged)},
    };
    for (const auto &[name, fn] : cant) class_addmethod(c, fn, name, atomtype_cant, 0);
    class_addattr(c, attr_offset_new("inspectee", S("object"), 0x200, nullptr, nullptr,
                                     offsetof(t_singleinspector, client)));
    class_addattr(c, attr_offset_new("inspector_patcher", S("object"), 0x202, nullptr, nullptr,
                                     offsetof(t_singleinspector, patcher)));
    // The attributes read and write the struct's fields by offset, so a field's type must keep
    // matching the type named here.
    class_addattr(c, attr_offset_new("canshowattrs", S("char"), 0, nullptr, nullptr,
                                     offsetof(t_singleinspector, canshowattrs)));
    class_addattr(c, attr_offset_new("inspector", S("object"), ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET,
                                     nullptr, nullptr, offsetof(t_singleinspector, inspector)));
    class_addattr(c, attr_offset_new("tab", S("object"), ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET, nullptr,
                                     nullptr, offsetof(t_singleinspector, tab)));
    fontpanel_clientwindow_initclass(c);
    for (const char *command : kCommands)
        class_addcommand(c, M(command_handler), M(command_enabler), nullptr, command);
    class_register(S("nobox"), c);
    s_class = c;
}

}  // namespace

void singleinspector_initclass()
{
    if (!s_class) make_class();
}

// Returns the one inspector for a client and makes it if needed. A client that already has a live
// one gets its window shown again, and a null or freed client gets null.
object *singleinspector_new(object *client)
{
    if (!alive(client)) return nullptr;
    inspectorcontroller_initclass();
    tables();
    auto it = s_clients->find(client);
    if (it != s_clients->end() && alive(it->second)) {
        t_singleinspector *x = it->second;
        if (alive(x->patcher)) {
            typedmess(x->patcher, S("vis"), 0, nullptr);
            take_view(x);
        }
        return &x->ob;
    }
    // Allocates from s_class, which singleinspector_initclass must have set by then.
    auto *x = static_cast<t_singleinspector *>(object_alloc(s_class));
    if (!x) return nullptr;
    x->client = client;
    // All fields get a value before build, because build and the helpers it calls already test
    // them.
    x->patcher = x->ownview = x->inspector = x->tab = x->line = nullptr;
    x->category = S("");
    x->inspectees = objectlist_new(0, nullptr);
    x->tabheight = 30;
    x->canshowattrs = 0;
    attach_both(&x->ob, client);
    // x is registered so that the client can attach to it on the next line.
    object_register(S("nobox"), symbol_unique(), x);
    object_attach_byptr(client, x);
    build(x);
    return &x->ob;
}
