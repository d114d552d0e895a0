// The embedded patcher box "bpatcher": a whole patcher inside a box of another one,
// loaded from a patcher file by name with arguments or embedded in the document
// under the box. The inner patcher is the box's object, so the box's ports are the
// ports of the patcher's inlet and outlet boxes. Loading, reloading when the name or
// arguments change, embedding and un-embedding, taking out a nested embedded
// patcher, saving, the legacy line, the context menu, drops of patcher files and the
// transform into an ordinary subpatcher box. Its face is drawn as a plain box until
// boxes can hold a view of a patcher.
#include "ruv/jbpatcher.h"

#include <cstring>
#include <string>
#include <vector>

#include "kernel/objects/class_internal.h"
#include "kernel/text/json_file_internal.h"
#include "patcher/boxes/jbox_internal.h"
#include "patcher/boxes/jpatchline_internal.h"
#include "patcher/document/jpatcher_internal.h"
#include "patcher/document/patcher_args.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/jboxview.h"
#include "ruv/jdrag.h"
#include "ruv/jgraphics.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatcher_geometry.h"
#include "ruv/jpatchercontroller.h"
#include "ruv/jpatchercontroller_edits.h"
#include "ruv/json.h"
#include "ruv/legacy.h"
#include "ruv/loader.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/strutils.h"
#include "ruv/sysmem.h"
#include "ruv/transform.h"
#include "ruv/typedcall.h"

namespace {

symbol *S(const char *t)
{
    return gensym(t);
}

template <typename F>
method M(F f)
{
    return reinterpret_cast<method>(f);
}

constexpr long kMaxArgs = 256;
// Longest file name searched for, file name loaded and menu item text, terminator
// included.
constexpr size_t kNameBytes = 2048;
constexpr size_t kLoadBytes = 512;
constexpr size_t kItemBytes = 256;

constexpr long kBoxFlags = boxflag_nooutline | boxflag_growboth | boxflag_inspectbox;

struct jbpatcher {
    jbox b;
    symbol *name;
    object *patcher;
    long argc;
    atom argv[kMaxArgs];
    object *prevpending;
    long initialised;
    double bgcolor[4];
    short fromfile;
    short path;
    char embed;
    char loaded;
    long filetype;
    object *extractedouter;
    char extract;
    // The name the inner patcher was loaded under, and the one whose contents were
    // just put back by undo: when the name itself comes back next, they stay rather
    // than the file's.
    symbol *loadedname;
    symbol *restoredname;
};

ruvclass *g_class = nullptr;
method g_box_notify = nullptr;

symbol *none_name()
{
    static symbol *s = S("<none>");
    return s;
}

bool has_name(const jbpatcher *x)
{
    return x->name && x->name != none_name() && *x->name->name;
}

jpatcher *inner(const jbpatcher *x)
{
    return x->loaded && jpatcher_valid(x->patcher) ? reinterpret_cast<jpatcher *>(x->patcher) : nullptr;
}

jpatcher *container(const jbpatcher *x)
{
    return x->b.patcher;
}

// Every view of the containing patcher is told about the box's contained view.
void tell_views(jbpatcher *x, symbol *what)
{
    jpatcher *p = container(x);
    if (!p || !p->views) return;
    for (object *v : ObjectList(*p->views))
        if (zgetfn(v, what)) object_method(v, what, x);
}

void copy_cut(char *out, size_t size, const char *text)
{
    snprintf_zero(out, size, "%s", text ? text : "");
}

// ---- the inner patcher ----

void free_inner(jbpatcher *x, object *next)
{
    object *old = x->patcher;
    object *outer = x->extractedouter;
    x->patcher = nullptr;
    x->loaded = 0;
    x->extractedouter = nullptr;
    // An extracted patcher was taken out of its box in the outer one, which no longer
    // frees it: both go (the extracted one first, while its outer one still stands).
    if (old && old != next && jpatcher_valid(old)) object_free(old);
    if (outer && outer != next && outer != old) object_free(outer);
}

object *extract_nested(jbpatcher *x, object *patcher);

// The cords at the box, taken off their ports while the inner patcher changes so that
// the old patcher's inlet and outlet boxes leave them alone.
std::vector<jpatchline *> unplug_cords(jbpatcher *x)
{
    std::vector<jpatchline *> kept;
    jpatcher *p = container(x);
    if (!p || !jpatcher_valid(p) || !p->lines) return kept;
    auto *self = reinterpret_cast<object *>(x);
    for (object *l : *p->lines) {
        jpatchline *line = jpatchline_cast(l);
        if (!line || (line->box1 != self && line->box2 != self)) continue;
        if (line->connected && line->o && line->i && !line->disabled) outlet_rm(line->o, line->i);
        line->o = nullptr;
        line->i = nullptr;
        line->connected = 0;
        kept.push_back(line);
    }
    return kept;
}

// Each cord goes back to the port of its number on the new patcher; one whose port
// the new patcher lacks goes.
void replug_cords(jbpatcher *x, const std::vector<jpatchline *> &kept)
{
    jpatcher *p = container(x);
    if (kept.empty() || !p || !jpatcher_valid(p)) return;
    auto *self = reinterpret_cast<jbox *>(x);
    for (jpatchline *line : kept) {
        const bool fits =
            (line->box2 != reinterpret_cast<object *>(x) || line->inletnum < jbox_numinlets(self)) &&
            (line->box1 != reinterpret_cast<object *>(x) || line->outletnum < jbox_numoutlets(self));
        auto *l = reinterpret_cast<object *>(line);
        if (!fits || jpatchline_completeconnection_animated(l, nullptr, 0, 0) != 0) object_free(l);
    }
    jpatcher_ports_changed(p);
}

void setpatcher(jbpatcher *x, object *o)
{
    if (o && o == x->patcher) return;
    static symbol *const freeview = S("freecontainedview"), *rebuild = S("rebuildcontainedview");
    if (jpatcher_valid(o)) {
        std::vector<jpatchline *> cords;
        if (x->loaded) {
            cords = unplug_cords(x);
            tell_views(x, freeview);
            free_inner(x, o);
        }
        if (x->extract) o = extract_nested(x, o);
        x->patcher = o;
        x->loaded = 1;
        x->loadedname = x->name;
        jbox_setinlet(&x->b, o);
        if (x->embed) object_attr_setsym(o, S("name"), S("bpatcher"));
        tell_views(x, rebuild);
        if (x->embed) {
            x->fromfile = 0;
        } else {
            x->fromfile = 1;
            object_method(o, S("setclass"));
        }
        if (has_name(x))
            object_method(o, S("filename"), x->name->name,
                          reinterpret_cast<void *>(static_cast<long>(x->embed ? 0 : x->path)));
        replug_cords(x, cords);
        return;
    }
    if (x->loaded) {
        tell_views(x, freeview);
        free_inner(x, nullptr);
    }
    jbox_setinlet(&x->b, reinterpret_cast<object *>(x));
    x->loaded = 0;
    x->loadedname = nullptr;
    if (o) object_error(reinterpret_cast<object *>(x), "what was loaded is not a patcher!");
}

// The loader's ten arguments: an instance number, the box's arguments, zeros.
void padded_args(jbpatcher *x, long &count, atom *out)
{
    long n = x->argc;
    if (n == 1 && x->argv[0].type == atomtype_sym && x->argv[0].value.v_sym == S("")) n = 0;
    argpad(n, x->argv, &count, out);
}

// The inner patcher that make makes from the patcher dictionary pd, a child of the
// containing patcher, with the box's arguments.
template <typename Make>
object *with_arguments(jbpatcher *x, dictionary *pd, Make make)
{
    const JpSyms &s = jp_syms();
    atom args[10];
    long count = 0;
    padded_args(x, count, args);
    dictionary_appendatoms(pd, S("arguments"), count, args);
    object *saved = jp_bound(s.pound_P);
    jp_bind(s.pound_P, container(x));
    object *o = nullptr;
    {
        // "#1" in the boxes' texts reads the box's first argument, as in an abstraction.
        PatcherArgsScope scope(count, args);
        o = make();
    }
    jp_bind(s.pound_P, saved);
    return o;
}

// A patcher made from a patcher dictionary (or a document holding one) as a child of
// the containing patcher; an empty one without a dictionary.
object *patcher_from(jbpatcher *x, dictionary *d)
{
    const JpSyms &s = jp_syms();
    dictionary *pd = nullptr;
    dictionary *made = nullptr;
    if (d) {
        object *inner_d = nullptr;
        pd = dictionary_getdictionary(d, s.patcher, &inner_d) == RUV_ERR_NONE && inner_d
                 ? reinterpret_cast<dictionary *>(inner_d)
                 : d;
    } else {
        pd = made = dictionary_new();
        if (!pd) return nullptr;
    }
    object *o = with_arguments(x, pd, [&] {
        atom a;
        atom_setobj(&a, pd);
        return static_cast<object *>(object_new_typed(s.nobox, s.jpatcher, 1, &a));
    });
    if (made) object_free(made);
    return o;
}

void fromdictionary(jbpatcher *x, dictionary *d)
{
    setpatcher(x, patcher_from(x, d));
}

// Loads the patcher file as a child of the containing patcher, without windows. Its
// boxes and cords are read from the file's text one at a time, each as it is made, as
// a document's are.
object *load(jbpatcher *x, const char *file, short path)
{
    char name[kLoadBytes];
    copy_cut(name, sizeof name, file);
    symbol *inhibit = S("inhibit_subpatcher_vis");
    void *saved = inhibit->thing;
    inhibit->thing = x;
    object *o = nullptr;
    ruv::json::PassedDocument doc;
    if (dictionary_read_kept_passing(name, path, &doc) == 0 && doc.d) {
        object *pd = nullptr;
        if (dictionary_getdictionary(doc.d, jp_syms().patcher, &pd) == RUV_ERR_NONE && pd)
            o = with_arguments(x, reinterpret_cast<dictionary *>(pd), [&] {
                return reinterpret_cast<object *>(jpatcher_new_frompassed_patcher(doc));
            });
        else
            o = reinterpret_cast<object *>(doc.d), doc.d = nullptr;  // not a patcher
    }
    inhibit->thing = saved;
    return o;
}

bool in_container_folder_or_path(jbpatcher *x, const char *file, short path)
{
    jpatcher *p = container(x);
    if (p && p->path == path) return true;
    char name[kNameBytes];
    copy_cut(name, sizeof name, file);
    short found = 0;
    long type = 0;
    return locatefile_extended(name, &found, &type, nullptr, 0) == 0 && found == path;
}

jpatchercontroller *controller_of(jbpatcher *x)
{
    jpatcher *p = container(x);
    return p && jpatcher_valid(p) ? reinterpret_cast<jpatchercontroller *>(
                                        jpatcher_get_controller(reinterpret_cast<object *>(p)))
                                  : nullptr;
}

void doreplace(jbpatcher *x, symbol *name, bool saveundo)
{
    if (x->loaded) {
        tell_views(x, S("freecontainedview"));
        // Undoing the edit under way brings back these very contents, not the file's.
        jpatchercontroller *c = saveundo ? controller_of(x) : nullptr;
        if (c && jpatchercontroller_insidetransaction(c)) {
            atom self;
            atom_setobj(&self, x);
            jpatchercontroller_saveattr(c, 0, 1, &self, S("patcherdictionary"));
        }
    }
    if (!name || name == jp_syms().empty || name == none_name()) {
        x->name = none_name();
        setpatcher(x, nullptr);
        return;
    }
    long types[TYPELIST_SIZE];
    short ntypes = 0;
    typelist_make(types, TYPELIST_PATCHERS, &ntypes);
    char file[kNameBytes];
    copy_cut(file, sizeof file, name->name);
    short path = 0;
    long type = 0;
    bool first = locatefile_extended(file, &path, &type, types, ntypes) == 0;
    if (!first) {
        copy_cut(file, sizeof file, name->name);
        fileformat_stripsuffix(file, types, ntypes);
        if (locatefile_extended(file, &path, &type, types, ntypes) != 0) {
            object_error(reinterpret_cast<object *>(x), "bpatcher: error loading patcher %s", name->name);
            setpatcher(x, nullptr);
            return;
        }
    } else if (type != RUV_FOURCC('J', 'S', 'O', 'N') && type != RUV_FOURCC('v', 'r', 'v', 'd')) {
        // A same-named patcher document beside a text one is the one meant.
        std::string json = file;
        if (const size_t dot = json.rfind('.'); dot != std::string::npos) json.erase(dot);
        json += ".ruvpat";
        fileinfo info{};
        if (path_fileinfo(json.c_str(), path, &info) == 0) {
            copy_cut(file, sizeof file, json.c_str());
            type = RUV_FOURCC('J', 'S', 'O', 'N');
        }
    }
    object *o = load(x, file, path);
    if (!o) object_error(reinterpret_cast<object *>(x), "bpatcher: error loading patcher %s", name->name);
    x->name = gensym(file);
    x->path = path;
    x->filetype = type;
    setpatcher(x, o);
    if (o && !in_container_folder_or_path(x, file, path))
        object_warn(reinterpret_cast<object *>(x), "%s: patcher is not in the search path", file);
    // What the file held when it was no patcher is the box's to free.
    if (o && !jpatcher_valid(o)) object_free(o);
}

object *extract_nested(jbpatcher *x, object *patcher)
{
    auto *p = reinterpret_cast<jpatcher *>(patcher);
    for (object *box : newest_first(p->boxes)) {
        if (object_classname(box) != S("bpatcher")) continue;
        auto *other = reinterpret_cast<jbpatcher *>(box);
        if (!other->embed || !inner(other)) continue;
        object *nested = other->patcher;
        other->patcher = nullptr;
        other->loaded = 0;
        jbox_setinlet(&other->b, box);
        // Taken out of its box, it goes into this one.
        reinterpret_cast<jpatcher *>(nested)->box = nullptr;
        rect mine{}, theirs{};
        jbox_get_patching_rect(reinterpret_cast<object *>(x), &mine);
        jbox_get_patching_rect(box, &theirs);
        mine.width = theirs.width;
        mine.height = theirs.height;
        jbox_set_patching_rect(reinterpret_cast<object *>(x), &mine);
        if (other->b.presentation) {
            jbox_get_presentation_rect(reinterpret_cast<object *>(x), &mine);
            jbox_get_presentation_rect(box, &theirs);
            mine.width = theirs.width;
            mine.height = theirs.height;
            jbox_set_presentation_rect(reinterpret_cast<object *>(x), &mine);
        }
        x->extractedouter = patcher;
        return nested;
    }
    return patcher;
}

// ---- attributes ----

ruv_err set_embed(jbpatcher *x, void *, long ac, atom *av)
{
    if (ac < 1 || !av) return RUV_ERR_GENERIC;
    const char on = atom_getlong(av) ? 1 : 0;
    if (on == x->embed) return RUV_ERR_NONE;
    x->embed = on;
    object_attr_setdisabled(x, S("name"), on);
    if (!x->initialised) return RUV_ERR_NONE;
    if (on) {
        if (!x->loaded) fromdictionary(x, nullptr);
        x->fromfile = 0;
        if (jpatcher *p = inner(x)) {
            object_method(p, S("clearclass"));
            p->path = 0;
        }
    } else {
        doreplace(x, x->name, true);
    }
    return RUV_ERR_NONE;
}

ruv_err get_patcherdictionary(jbpatcher *x, void *, long *ac, atom **av)
{
    char alloc = 0;
    if (atom_alloc(ac, av, &alloc) != RUV_ERR_NONE) return RUV_ERR_GENERIC;
    dictionary *d = dictionary_new();
    if (d && inner(x)) {
        jpatcher_appendtodictionary(inner(x), d);
        if (x->loadedname) dictionary_appendsym(d, S("bpatchername"), x->loadedname);
    }
    atom_setobj(*av, d);
    return RUV_ERR_NONE;
}

ruv_err set_patcherdictionary(jbpatcher *x, void *, long ac, atom *av)
{
    if (ac != 1 || !av || av->type != atomtype_obj) return RUV_ERR_GENERIC;
    void *o = av->value.v_obj;
    if (!o || object_isnogood(o) || object_classname(o) != jp_syms().dictionary) return RUV_ERR_GENERIC;
    auto *d = static_cast<dictionary *>(o);
    symbol *name = nullptr;
    if (dictionary_getsym(d, S("bpatchername"), &name) != RUV_ERR_NONE) name = nullptr;
    fromdictionary(x, d);
    if (name && inner(x)) x->loadedname = name;
    x->restoredname = name;
    return RUV_ERR_NONE;
}

bool edited_abstraction(jbpatcher *x)
{
    jpatcher *p = inner(x);
    return p && p->editedabstraction;
}

void notify(jbpatcher *x, symbol *s, symbol *msg, void *sender, void *data)
{
    if (x->initialised && msg == S("attr_modified") && data) {
        symbol *name = attr_getname(static_cast<object *>(data));
        if (sender == x) {
            if (name == S("name")) {
                symbol *restored = x->restoredname;
                x->restoredname = nullptr;
                if (restored != x->name) doreplace(x, x->name, x->embed || edited_abstraction(x));
            } else if (name == S("args")) {
                if (x->embed || edited_abstraction(x))
                    object_error_obtrusive(reinterpret_cast<object *>(x),
                                           "args will be updated when patcher is reloaded");
                else
                    doreplace(x, x->name, false);
            } else if (name == S("viewvisibility")) {
                return;
            } else if (name == S("bgcolor")) {
                object_attr_touch(x, S("bgmode"));
            }
        } else if (name == S("dirty") && sender && !object_isnogood(sender) &&
                   object_classname(sender) == S("patcherview") && inner(x)) {
            const long dirty = object_attr_getlong(inner(x), S("dirty"));
            object_attr_setdisabled(x, S("args"), dirty);
            object_attr_setdisabled(x, S("name"), dirty);
        }
    }
    if (g_box_notify)
        reinterpret_cast<void (*)(jbpatcher *, symbol *, symbol *, void *, void *)>(g_box_notify)(
            x, s, msg, sender, data);
}

// ---- messages ----

void jsave(jbpatcher *x, dictionary *d)
{
    if (x->embed && inner(x) && d) jpatcher_appendtodictionary(inner(x), d);
}

void replace(jbpatcher *x, symbol *name)
{
    doreplace(x, name, false);
}

void pupdate(jbpatcher *x, object *, object *)
{
    if (x->embed || !has_name(x)) return;
    object *o = load(x, x->name->name, x->path);
    if (!o) object_error(reinterpret_cast<object *>(x), "bpatcher: error loading patcher %s", x->name->name);
    if (x->loaded) tell_views(x, S("freecontainedview"));
    setpatcher(x, o);
}

void msg_setpatcher(jbpatcher *x, object *o)
{
    setpatcher(x, o);
}

const char *pname(jbpatcher *x)
{
    return has_name(x) ? x->name->name : "bpatcher";
}

long acceptsdrag_unlocked(jbpatcher *x, jdrag *d, object *)
{
    if (!d || (!jdrag_matchdragrole(d, S("patcher"), 0) && !jdrag_matchdragrole(d, S("helpfile"), 0)))
        return 0;
    jdrag_add(d, reinterpret_cast<object *>(x), S("drag_replace"), "Set Patcher", nullptr);
    return 1;
}

// The dropped file becomes the name through the containing patcher's controller, so
// that one undo brings back the patcher that was there.
void drag_replace(jbpatcher *x, jdrag *d, long index)
{
    const char *item = d ? jdrag_getitemstring(d, index, 0, 0) : nullptr;
    if (!item || !*item) return;
    atom self, value;
    atom_setobj(&self, x);
    atom_setsym(&value, gensym(item));
    jpatchercontroller *c = controller_of(x);
    if (!c) {
        object_attr_setvalueof(x, S("name"), 1, &value);
        return;
    }
    jpatchercontroller_begintransaction(c, "dragpatcher");
    jpatchercontroller_setattr(c, 1, &self, S("name"), -1, 1, &value);
    jpatchercontroller_endtransaction(c);
}

object *dragtarget(jbpatcher *x, long which)
{
    if (which && inner(x)) return x->patcher;
    return reinterpret_cast<object *>(x);
}

void updatepath(jbpatcher *x)
{
    if (!has_name(x) || x->embed) return;
    char file[kNameBytes];
    copy_cut(file, sizeof file, x->name->name);
    short path = 0;
    long type = 0;
    if (locatefile_extended(file, &path, &type, nullptr, 0) == 0 && path != x->path) x->path = path;
}

void getfilesquery(jbpatcher *, long *ac, atom **av)
{
    if (!ac || !av) return;
    char alloc = 0;
    if (atom_alloc_array(2, ac, av, &alloc) != RUV_ERR_NONE) return;
    atom_setsym(*av, S("bpatchers"));
    atom_setsym(*av + 1, S("replace"));
}

void editobject(jbpatcher *x)
{
    if (jpatcher *p = inner(x)) object_method(p, jp_syms().vis);
}

long answer_true(jbpatcher *)
{
    return 1;
}

// Until the box shows its patcher inside it, it shows where it stands: its background
// and a frame.
void bpatcher_paint(jbpatcher *x, object *view)
{
    auto *g = patcherview_get_jgraphics(view);
    if (!g) return;
    rect r{};
    jbox_get_rect_for_view(&x->b.ob, view, &r);
    jgraphics_set_source_rgba(g, x->bgcolor[0], x->bgcolor[1], x->bgcolor[2], x->bgcolor[3]);
    jgraphics_rectangle(g, 0, 0, r.width, r.height);
    jgraphics_fill(g);
    jgraphics_set_source_rgba(g, 0.5, 0.5, 0.5, 1);
    jgraphics_set_line_width(g, 1);
    jgraphics_rectangle(g, 0.5, 0.5, r.width - 1, r.height - 1);
    jgraphics_stroke(g);
}

object *getboxview(jbpatcher *x)
{
    jpatcher *p = inner(x);
    return p ? jpatcher_getboxview(p) : nullptr;
}

symbol *getmenuclassname(jbpatcher *)
{
    return S("bpatcher");
}

// The view attributes belong to the box's view holder.
bool clickthrough(jbpatcher *x)
{
    return object_attr_getlong(x, S("clickthrough")) != 0;
}

void view_offset(jbpatcher *x, double &dx, double &dy)
{
    double o[2] = {0, 0};
    object_attr_getdouble_array(x, S("offset"), 2, o);
    dx = o[0];
    dy = o[1];
}

// Asked with the view and the point; the answer depends on neither.
long hittest(jbpatcher *x, object *, pt *)
{
    return x->loaded || !clickthrough(x) ? 1 : 0;
}

// A double click on a box inside is that box's; one on the patcher's empty ground
// opens the patcher. Until the box holds a view of the patcher, the outer view says
// which rectangles count.
long mousedoubleclick(jbpatcher *x, object *view, double px, double py, long)
{
    jpatcher *p = inner(x);
    if (!p) return 0;
    object *hit = nullptr;
    double dx = 0, dy = 0;
    view_offset(x, dx, dy);
    if (view) jpatcher_hittest(p, view, nullptr, &hit, nullptr, px - dx, py - dy);
    if (hit) return 0;
    object_method(p, jp_syms().vis);
    return 1;
}

// Asked with 0 for the items, then with the chosen one (from 1).
void contextmenu(jbpatcher *x, long *index, char **labels)
{
    if (!index) return;
    jpatcher *p = inner(x);
    if (*index == 0) {
        if (!p || !labels) {
            *index = 0;
            return;
        }
        const char *what = x->embed ? "Embedded Patcher" : x->name->name;
        char first[kItemBytes], second[kItemBytes];
        if (!x->embed && x->fromfile)
            snprintf_zero(first, sizeof first, "Open Original %s", what);
        else
            snprintf_zero(first, sizeof first, "New Patcher With Contents of %s", what);
        snprintf_zero(second, sizeof second, "New View of %s", what);
        long n = 0;
        for (const char *t : {first, second}) {
            const long size = static_cast<long>(std::strlen(t) + 1);
            labels[n] = static_cast<char *>(sysmem_newptr(size));
            if (!labels[n]) break;
            std::memcpy(labels[n], t, static_cast<size_t>(size));
            ++n;
        }
        *index = n;
        return;
    }
    if (!p) return;
    if (*index == 1) {
        if (x->fromfile && !x->embed) {
            object_method(p, S("openoriginal"));
        } else if (object *fresh = jpatcher_newdefault()) {
            dictionary *d = dictionary_new();
            if (d) {
                jpatcher_appendtodictionary(p, d);
                jpatcher_pastefromdictionary(reinterpret_cast<jpatcher *>(fresh), d);
                object_free(d);
            }
        }
    } else if (*index == 2) {
        if (object *view = jpatcher_makeview(p, nullptr)) object_method(view, jp_syms().vis);
    }
}

long transform_topatcher(jbpatcher *x, symbol *, dictionary **result)
{
    if (!result) return 0;
    dictionary *d = nullptr;
    if (inner(x) && x->embed) {
        d = dictionary_sprintf("@ruvclass newobj @text patcher");
        if (d) jpatcher_appendtodictionary(inner(x), d);
    } else if (inner(x)) {
        d = dictionary_sprintf("@ruvclass newobj @text \"%s\"", pname(x));
    } else {
        d = dictionary_sprintf("@ruvclass patcher");
    }
    *result = d;
    return d ? 1 : 0;
}

// The old box line: x y width height offset-x offset-y [name] [flags] [args...].
void stdargs(dictionary *d, symbol *, long ac, atom *av)
{
    if (!d || ac < 6 || !av) return;
    atom r[4];
    for (int k = 0; k < 4; ++k) atom_setfloat(r + k, static_cast<double>(atom_getlong(av + k)));
    dictionary_appendatoms(d, jp_syms().patching_rect, 4, r);
    atom off[2];
    atom_setfloat(off, static_cast<double>(atom_getlong(av + 4)));
    atom_setfloat(off + 1, static_cast<double>(atom_getlong(av + 5)));
    dictionary_appendatoms(d, S("offset"), 2, off);
    long k = 6;
    if (k < ac && av[k].type == atomtype_sym) dictionary_appendsym(d, S("name"), av[k++].value.v_sym);
    if (k < ac && av[k].type == atomtype_long) {
        const long flags = static_cast<long>(av[k++].value.v_long);
        dictionary_appendlong(d, S("border"), flags & 1);
        dictionary_appendlong(d, S("embed"), (flags >> 1) & 1);
        dictionary_appendlong(d, S("noscroll"), (flags >> 2) & 1);
    }
    if (k < ac) dictionary_appendatoms(d, S("args"), ac - k, av + k);
}

void pop(jbpatcher *x, long)
{
    setpatcher(x, static_cast<object *>(g_ruv_newest));
    S("#BP")->thing = x->prevpending;
}

// ---- making and freeing ----

void *jbpatcher_new(symbol *, long argc, atom *argv)
{
    dictionary *d = object_dictionaryarg(argc, argv);
    object *p = nullptr;
    if (!d || dictionary_getobject(d, jp_syms().pound_P, &p) != RUV_ERR_NONE || !jpatcher_valid(p))
        return nullptr;
    auto *x = static_cast<jbpatcher *>(object_alloc(g_class));
    if (!x) return nullptr;
    x->name = none_name();
    x->path = static_cast<short>(reinterpret_cast<jpatcher *>(p)->path);
    for (double &c : x->bgcolor) c = 1;
    // The second word of a typed "bpatcher NAME" names the file when nothing else does.
    symbol *fallback = nullptr;
    const char *text = nullptr;
    if (dictionary_getstring(d, S("boxtext"), &text) == RUV_ERR_NONE && text) {
        std::string t = text;
        const size_t space = t.find(' ');
        if (space != std::string::npos) {
            const size_t start = t.find_first_not_of(' ', space);
            if (start != std::string::npos)
                fallback = gensym(t.substr(start, t.find(' ', start) - start).c_str());
        }
    }
    if (jbox_new(&x->b, kBoxFlags, argc, argv) != RUV_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->b.inner_object = &x->b.ob;
    // The view holder adds the box's view attributes ("offset", "clickthrough" ...).
    jbox_init_jboxview(&x->b.ob);
    object_attr_setlong(x, S("viewvisibility"), 1);
    object_attr_setlong(x, S("useimagebuffer"), 0);
    atom_long extract = 0;
    dictionary_getdeflong(d, S("extract"), &extract, 0);
    x->extract = extract ? 1 : 0;
    attr_dictionary_process(x, d);
    if (x->name == none_name() && fallback) x->name = fallback;
    x->initialised = 1;
    object *saved = nullptr;
    if (dictionary_getdictionary(d, jp_syms().patcher, &saved) == RUV_ERR_NONE && saved)
        fromdictionary(x, reinterpret_cast<dictionary *>(saved));
    else
        doreplace(x, x->name, false);
    jbox_ready(&x->b);
    if (x->embed) {
        symbol *pending = S("#BP");
        x->prevpending = static_cast<object *>(pending->thing);
        pending->thing = x;
        x->fromfile = 0;
    }
    return x;
}

void jbpatcher_free(jbpatcher *x)
{
    setpatcher(x, nullptr);
    if (S("#BP")->thing == x) S("#BP")->thing = x->prevpending;
    jbox_free(&x->b);
}

void make_class()
{
    ruvclass *c = class_new("bpatcher", M(jbpatcher_new), M(jbpatcher_free), sizeof(jbpatcher), nullptr,
                            atomtype_gimme, 0);
    if (!c) return;
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, boxflag_boxview);
    g_box_notify = class_method(c, S("notify"));
    symbol *f64 = S("float64"), *lng = S("long"), *chr = S("char"), *sym = S("symbol");
    auto attr = [&](object *a) { class_addattr(c, a); };
    auto attrattr = [&](const char *name, const char *what, symbol *type, const char *value) {
        class_attr_addattr_parse(c, name, what, type, 0, value);
    };
    attr(attr_offset_new("name", sym, 0, nullptr, nullptr, offsetof(jbpatcher, name)));
    attr(attr_offset_array_new("args", S("atom"), kMaxArgs, 0, nullptr, nullptr, offsetof(jbpatcher, argc),
                               offsetof(jbpatcher, argv)));
    attr(attr_offset_new("embed", chr, 0, nullptr, M(set_embed), offsetof(jbpatcher, embed)));
    attr(attr_offset_array_new("bgcolor", f64, 4, 0, nullptr, nullptr, 0, offsetof(jbpatcher, bgcolor)));
    attr(attr_offset_new("patcherdictionary", S("object"), 0, M(get_patcherdictionary),
                         M(set_patcherdictionary), 0));
    attr(attr_offset_new("extract", chr, 0, nullptr, nullptr, offsetof(jbpatcher, extract)));
    const char *order[] = {"1", "2", "3"};
    const char *labels[] = {"\"Patcher File\"", "\"Argument(s)\"", "\"Embed Patcher in Parent\""};
    const char *styles[] = {"patcher", "text_large", "onoff"};
    const char *first[] = {"name", "args", "embed"};
    for (int k = 0; k < 3; ++k) {
        attrattr(first[k], "save", lng, "1");
        attrattr(first[k], "order", lng, order[k]);
        attrattr(first[k], "label", sym, labels[k]);
        attrattr(first[k], "style", sym, styles[k]);
        attrattr(first[k], "category", sym, "Patcher");
    }
    attrattr("name", "basic", lng, "1");
    attrattr("embed", "basic", lng, "1");
    attrattr("name", "default", sym, "<none>");
    attrattr("embed", "default", chr, "0");
    for (const char *what : {"save", "paint"}) attrattr("bgcolor", what, lng, "1");
    attrattr("bgcolor", "style", sym, "rgba");
    attrattr("bgcolor", "category", sym, "Color");
    attrattr("bgcolor", "label", sym, "\"Background Color\"");
    attrattr("bgcolor", "default", f64, "1. 1. 1. 1.");
    attrattr("patcherdictionary", "invisible", lng, "1");
    attrattr("extract", "save", lng, "1");
    attrattr("extract", "invisible", lng, "1");
    attrattr("extract", "default", chr, "0");
    attrattr("patching_rect", "default", f64, "0. 0. 128. 128.");
    // Every box of the class holds a patcher view: the view attributes are the class's,
    // not made again for each box.
    jboxview_class_addattributes(c);

    class_addmethod(c, M(stdargs), "stdargs", atomtype_cant, 0);
    class_addmethod(c, M(notify), "notify", atomtype_cant, 0);
    class_addmethod(c, M(pop), "pop", atomtype_deflong, 0);
    class_addmethod(c, M(jsave), "jsave", atomtype_cant, 0);
    class_addmethod(c, M(replace), "replace", atomtype_sym, 0);
    class_addmethod(c, M(pupdate), "pupdate", atomtype_cant, 0);
    class_addmethod(c, M(msg_setpatcher), "setpatcher", atomtype_cant, 0);
    class_addmethod(c, M(pname), "pname", atomtype_cant, 0);
    class_addmethod(c, M(contextmenu), "contextmenu", atomtype_cant, 0);
    class_addmethod(c, M(acceptsdrag_unlocked), "acceptsdrag_unlocked", atomtype_cant, 0);
    class_addmethod(c, M(drag_replace), "drag_replace", atomtype_cant, 0);
    class_addmethod(c, M(dragtarget), "dragtarget", atomtype_cant, 0);
    class_addmethod(c, M(updatepath), "updatepath", atomtype_cant, 0);
    class_addmethod(c, M(getfilesquery), "getfilesquery", atomtype_cant, 0);
    class_addmethod(c, M(editobject), "editobject", atomtype_cant, 0);
    for (const char *name : {"candisplayview", "defaultvisibility", "hideobjecttransforms"})
        class_addmethod(c, M(answer_true), name, atomtype_cant, 0);
    class_addmethod(c, M(getboxview), "getboxview", atomtype_cant, 0);
    class_addmethod(c, M(bpatcher_paint), "paint", atomtype_cant, 0);
    class_addmethod(c, M(getmenuclassname), "getmenuclassname", atomtype_cant, 0);
    class_addmethod(c, M(mousedoubleclick), "mousedoubleclick", atomtype_cant, 0);
    class_addmethod(c, M(hittest), "hittest", atomtype_cant, 0);
    class_addtransform(c, M(transform_topatcher), "transform_topatcher", nullptr, "Bpatcher to Patcher",
                       nullptr);
    class_register(jp_syms().box, c);
    g_class = c;
}

}  // namespace

void jbpatcher_initclass(void)
{
    DeferredMaker making(jbpatcher_initclass);
    if (making.first() && !g_class) make_class();
}

void jbpatcher_registerdeferred(void)
{
    if (!g_class) class_register_deferred(jp_syms().box, gensym("bpatcher"), jbpatcher_initclass);
}
