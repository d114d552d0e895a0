// The patcher's own messages: the edit lock and abstraction state over the patcher
// and those inside it, naming and file messages, collectives and projects, and the
// window and view messages that do not open windows themselves (those ask for "vis").
// Every message but "noedit" and "allowedit" is marked undocumented.
#include <cstdio>
#include <cstring>
#include <string>

#include "patcher/document/jinlet_internal.h"
#include "patcher/document/jpatcher_hooks.h"
#include "patcher/document/jpatcher_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/collective.h"
#include "ruv/dispatch.h"
#include "ruv/filewatcherclient.h"
#include "ruv/loader.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/prefs.h"
#include "ruv/qelem.h"
#include "ruv/recentfiles.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace {

// Symbols made by gensym are compared by pointer throughout this code, so equal spellings must
// give the same symbol; that is also why some methods keep the result in a static.
symbol *S(const char *s)
{
    return gensym(s);
}

// The preference holding the word that clears the edit lock. The lock is an
// editing convenience against accidental changes, not protection.
constexpr const char *kUnlockWordPref = "editunlockword";

// ---- edit lock and abstraction state ----

long set_lock(jpatcher *p, void *)
{
    p->noedit = 1;
    return 0;
}

long clear_lock(jpatcher *p, void *)
{
    p->noedit = 0;
    return 0;
}

long set_abstraction(jpatcher *p, void *)
{
    p->abstraction = 1;
    return 0;
}

long clear_abstraction(jpatcher *p, void *)
{
    p->abstraction = 0;
    return 0;
}

// Hands fn to jpatcher_traverse with a null argument, which is why the four lock and abstraction
// callbacks leave their second parameter unnamed. The traversal's result is dropped.
void each_patcher(jpatcher *x, jpatcher_traverse_fn fn)
{
    long result = 0;
    jpatcher_traverse(x, fn, nullptr, &result);
}

// Registered twice, as "noedit" and as "lockdown". Setting the lock needs no word; clearing it
// goes through msg_allowedit, which does.
void msg_noedit(jpatcher *x)
{
    each_patcher(x, set_lock);
}

void msg_allowedit(jpatcher *x, symbol *word)
{
    // The preference is read again at each message, so a changed word counts from the next
    // "allowedit" on.
    symbol *unlock = preferences_getsym(S(kUnlockWordPref));
    // The words are compared as symbols, so spelling and case must match exactly. With no word
    // sent, or a null or empty preference, the lock stays as it is.
    if (!word || !unlock || unlock == jp_syms().empty || word != unlock) return;
    each_patcher(x, clear_lock);
}

void msg_setclass(jpatcher *x)
{
    each_patcher(x, set_abstraction);
}

void msg_clearclass(jpatcher *x)
{
    each_patcher(x, clear_abstraction);
}

void msg_setbglock(jpatcher *x, long on)
{
    // Stores a nonzero value as 1, so 5 and -1 both become 1. The notification follows the store,
    // so that a listener reading the field finds the new state.
    x->bglocked = on ? 1 : 0;
    jpatcher_patchernotify(x, S("bglocked"));
}

void msg_imbed(jpatcher *x, object *box)
{
    // The box it already sits in (a box setting up its object) is no second box.
    if (x->box && x->box != box && !x->editedabstraction) {
        object_error(reinterpret_cast<object *>(x), "patcher: already in a box");
        return;
    }
    // The box is stored before the inner boxes and the listeners hear "imbed", so a handler that
    // looks up the patcher's box already finds the new one.
    x->box = box;
    static symbol *const imbed = S("imbed");
    if (x->boxes) {
        // The loop runs over a copy, because a handler may add or remove boxes while it runs,
        // which would upset iteration over the patcher's own list.
        const ObjectList boxes = *x->boxes;
        // The boxes themselves hear it (inlet and outlet boxes add their ports to the
        // new box); a subpatcher inside an object box already sits in that box.
        for (object *b : boxes)
            if (zgetfn(b, imbed)) object_method(b, imbed, box);
    }
    jpatcher_patchernotify(x, imbed);
    object_notify(x, imbed, box);
    // The box may be null or not a valid box. The parent is then null, and the method ends after
    // the notifications without inheriting anything.
    jpatcher *parent = box && jbox_valid(box) ? reinterpret_cast<jbox *>(box)->patcher : nullptr;
    if (!jpatcher_valid(parent)) return;
    // The three flags are inherited upward only: a flag already set here survives a parent that
    // has it clear, and a clear one takes the parent's value. A locked patcher put into an
    // unlocked one therefore stays locked.
    if (!x->noedit) x->noedit = parent->noedit;
    if (!x->abstraction) x->abstraction = parent->abstraction;
    if (!x->editedabstraction) x->editedabstraction = parent->editedabstraction;
    jpatcher_tabs_imbedded(x);
}

// A nonzero path means that the patcher came from a file of its own. Such a patcher keeps its
// flag, so allowing edits in one document does not mark the other files nested in it.
long mark_edited_unless_own_file(jpatcher *p, void *)
{
    if (!p->path) p->editedabstraction = 1;
    return 0;
}

void msg_allowmod(jpatcher *x)
{
    // Climbs from x to the nearest patcher that has a file. If x and its parent have path 0 and
    // the grandparent has path 7, the grandparent is the one marked, together with the embedded
    // patchers below it.
    jpatcher *found = x;
    while (found && !found->path) found = jpatcher_getparentpatcher(found);
    // If no patcher on the way up has a file, there is no document to mark and nothing changes.
    if (!found) return;
    // Set directly, because the found patcher has a path and the traversal callback would pass it
    // over.
    found->editedabstraction = 1;
    each_patcher(found, mark_edited_unless_own_file);
    // The warning banner about editing an imported document waits for the window's
    // banners; the edit is allowed all the same.
}

// ---- naming and files ----

std::string atoms_text(long ac, atom *av)
{
    char *text = nullptr;
    long size = 0;
    // The null text and zero size ask atom_gettext to allocate the buffer. No atoms, a failed
    // conversion or a null result all give an empty string.
    if (ac <= 0 || !av || atom_gettext(ac, av, &size, &text, 0) != RUV_ERR_NONE || !text) return "";
    std::string out(text);
    // The allocated buffer is this function's to release, so its text is copied into the string
    // first.
    sysmem_freeptr(text);
    return out;
}

void set_name_and_title(jpatcher *x, symbol *name)
{
    // A null name is stored as the empty symbol, so readers of the field after this call do not
    // meet a null.
    x->name = name ? name : jp_syms().empty;
    jpatcher_patchernotify(x, S("title"));
}

// Turns the whole argument list into one text and uses it as the name. Without arguments the name
// becomes empty. The short message "p" leads here as well.
void msg_patcher(jpatcher *x, symbol *, long ac, atom *av)
{
    set_name_and_title(x, gensym(atoms_text(ac, av).c_str()));
}

void msg_getname(jpatcher *x, symbol **out)
{
    if (out) *out = x->name ? x->name : jp_syms().empty;
}

void msg_setname(jpatcher *x, symbol *name)
{
    set_name_and_title(x, name);
}

// The title has a field of its own and leaves the name alone, yet it sends the same "title"
// notification as a change of name, since either can alter what a window shows.
void msg_settitle(jpatcher *x, symbol *title)
{
    x->title = title ? title : jp_syms().empty;
    jpatcher_patchernotify(x, S("title"));
}

// The document suffixes the patcher's file type knows.
std::string without_suffix(const std::string &file)
{
    for (const char *suffix : {".ruvpat", ".ruvhelp", ".json"}) {
        const size_t n = std::strlen(suffix);
        // The size test keeps a file called just ".json" from ending up with no name. One suffix
        // is cut, and case matters: "a.json.ruvpat" becomes "a.json", while "a.JSON" stays whole.
        if (file.size() > n && file.compare(file.size() - n, n, suffix) == 0)
            return file.substr(0, file.size() - n);
    }
    return file;
}

// Records where the patcher's file is and derives its name: "drum.ruvpat" gives the name "drum"
// and keeps the full text as the file. A null file leaves the patcher untouched.
void msg_filename(jpatcher *x, const char *file, long path)
{
    if (!file) return;
    x->path = static_cast<short>(path);
    symbol *name = gensym(without_suffix(file).c_str());
    // For a legacy import the file goes into originalfile and filename is left alone. That is why
    // msg_classupdate and msg_openoriginal look at both fields.
    if (x->legacyimport) {
        x->name = name;
        x->originalfile = gensym(file);
    } else {
        x->name = name;
        x->filename = gensym(file);
    }
    jpatcher_patchernotify(x, S("filepath"));
    jpatcher_patchernotify(x, S("title"));
    // The watch is updated last, when path and file name both have their new values.
    jpatcher_filewatch_update(x);
}

// Returns 0 once the suffix has been written, otherwise the number of characters it needs without
// the closing zero. A call with a null buffer can therefore serve to ask for the length.
long msg_extension(jpatcher *, char *buffer, long size)
{
    static const char kExtension[] = ".ruvpat";
    const long needed = static_cast<long>(sizeof kExtension) - 1;
    if (!buffer || size <= 0) return needed;
    // The strict comparison keeps room for the closing zero: ".ruvpat" has 7 characters, so a size
    // of 8 is enough, while a size of 7 yields an empty buffer and the answer 7.
    if (size > needed) {
        std::memcpy(buffer, kExtension, sizeof kExtension);
        return 0;
    }
    buffer[0] = 0;
    return needed;
}

void msg_path(jpatcher *x)
{
    symbol *binding = S("g_thispatcher_out2");
    // The symbol's thing is read as a pointer to an outlet pointer, so both levels are tested.
    // With nothing bound there the message sends nothing.
    auto **out = static_cast<void **>(binding->thing);
    if (!out || !*out) return;
    // The folder is that of the top patcher, not of x, so a subpatcher reports the folder of the
    // document around it. A top patcher with path 0 sends nothing.
    jpatcher *top = jpatcher_gettoppatcher(x);
    char folder[MAX_PATH_CHARS] = {0};
    if (!top || !top->path || path_topathname(static_cast<short>(top->path), "", folder) != 0) return;
    std::string text = folder;
    if (text.empty()) return;
    // The closing slash lets a receiver append a file name directly: "/music" goes out as
    // "/music/".
    if (text.back() != '/') text += '/';
    // The folder is sent as the message name itself, with no arguments after it.
    outlet_anything(static_cast<outlet *>(*out), gensym(text.c_str()), 0, nullptr);
}

bool help_file_exists(const std::string &name)
{
    for (const char *format : {"%s.ruvhelp", "%s.help"}) {
        // The buffer is filled afresh for each format, because locatefile_extended takes it as
        // writable and may change the name in it.
        char file[MAX_PATH_CHARS];
        std::snprintf(file, sizeof file, format, name.c_str());
        short path = 0;
        long type = 0;
        if (locatefile_extended(file, &path, &type, nullptr, 0) == 0) return true;
    }
    return false;
}

// Takes the name without its suffix, then the title, then "patcher", whichever is first not empty.
// For a patcher in a box the result is kept only if a help file for it can be found; otherwise the
// class of the box's object decides.
void msg_helpname(jpatcher *x, char *buffer)
{
    if (!buffer) return;
    std::string name = x->name && *x->name->name ? without_suffix(x->name->name) : "";
    if (name.empty() && x->title) name = x->title->name;
    if (name.empty()) name = "patcher";
    if (x->box && jbox_valid(x->box) && !help_file_exists(name)) {
        object *o = jbox_getobject(reinterpret_cast<jbox *>(x->box));
        symbol *cls = o ? object_classname(o) : nullptr;
        // "newobj" is the class of a plain object box rather than of something with its own help,
        // so it falls back to "patcher", as does a box without an object.
        name = !cls || cls == S("newobj") ? "patcher" : cls->name;
    }
    // The caller's buffer must hold 512 characters. A longer name is cut to 511 and a closing
    // zero.
    std::snprintf(buffer, 512, "%s", name.c_str());
}

void msg_classupdate(jpatcher *x, symbol *file)
{
    if (x->collective || !file || !x->boxes) return;
    static symbol *const pupdate = S("pupdate");
    // Works on a copy, since "pupdate" may make an object rebuild itself and change the patcher's
    // list on the way.
    const ObjectList boxes = *x->boxes;
    for (object *b : boxes) {
        object *o = jbox_getobject(reinterpret_cast<jbox *>(b));
        if (!o || !zgetfn(o, pupdate)) continue;
        for (long index = 0;; ++index) {
            jpatcher *sub = jpatcher_subpatcherfrombox_withindex(b, index);
            if (!sub) break;
            // Either field may hold the file, because a legacy import keeps it in originalfile.
            // The comparison is by symbol, so the sender must use the same spelling.
            const bool same = sub->filename == file || sub->originalfile == file;
            // A copy that has been opened for editing is left out, so the update does not replace
            // changes made in it.
            if (same && !sub->editedabstraction) {
                object_method(o, pupdate, b, sub);
                // The message may have put a new object into the box. The pointer o would then be
                // out of date, so the search through its subpatchers stops.
                if (jbox_getobject(reinterpret_cast<jbox *>(b)) != o) break;
            }
        }
    }
}

// ---- collectives, projects and the mixer ----

void msg_setcoll(jpatcher *x, object *coll)
{
    // Setting the same collective again must change nothing: releasing it first could drop the
    // last reference before the new one is taken.
    if (x->collective == coll) return;
    if (x->collective) xpcoll_dereference(reinterpret_cast<xpcoll *>(x->collective));
    x->collective = coll;
    // The patcher holds one reference for as long as the field is set. A null collective clears
    // the field and takes none.
    if (coll) xpcoll_reference(reinterpret_cast<xpcoll *>(coll));
}

void msg_frontcoll(jpatcher *x, object *coll, long flag)
{
    msg_setcoll(x, coll);
    static symbol *const window = S("window");
    // The window flags are sent before "vis", so that they are in place when the window is shown.
    if (flag && zgetfn(x, window)) {
        atom av[2];
        atom_setsym(av, S("flags"));
        atom_setsym(av + 1, S("noclose"));
        object_method_typed(x, window, 2, av, nullptr);
        atom_setsym(av, S("exec"));
        // The same array is used again with a count of 1, so the leftover "noclose" in the second
        // atom is not sent with "exec".
        object_method_typed(x, window, 1, av, nullptr);
    }
    if (zgetfn(x, S("vis"))) object_method(x, S("vis"));
    object_attr_setlong(x, S("noedit"), 1);
}

void msg_embedproject(jpatcher *x, object *project)
{
    object_attr_setobj(x, S("project"), project);
    // Marks the project as owned, which makes jpatcher_free_messages_state free it along with the
    // patcher. A null project clears the mark and ends the method.
    x->ownsproject = project ? 1 : 0;
    if (!project) return;
    object *vol = nullptr;
    // Both values come from the patcher's own obex and are optional; the project hears of those
    // that are found.
    if (object_obex_lookup(x, S("###pluginvol###"), &vol) == RUV_ERR_NONE)
        object_attr_setlong(project, S("pluginvol"), reinterpret_cast<atom_long>(vol));
    atom_long type = 0;
    if (object_obex_lookuplong(x, S("###vrvdtype###"), &type) == RUV_ERR_NONE) {
        const uint32_t t = static_cast<uint32_t>(type);
        // Reverses the order of the four bytes: 0x11223344 becomes 0x44332211. The work is done on
        // an unsigned 32-bit value, so the shifts bring in no sign bits.
        const uint32_t swapped = (t >> 24) | ((t >> 8) & 0xff00) | ((t << 8) & 0xff0000) | (t << 24);
        object_method(project, S("setvrvdtype"), reinterpret_cast<void *>(static_cast<uintptr_t>(swapped)));
    }
}

// The window of the files packed with the patcher that conflict with files on disk.
void msg_resolveconflicts(jpatcher *x)
{
    // The window is supplied through a hook. Where none is installed the message does nothing.
    if (patcher_hooks().resolveconflicts_show)
        patcher_hooks().resolveconflicts_show(reinterpret_cast<object *>(x));
}

void msg_showproject(jpatcher *x)
{
    if (x->project && zgetfn(x->project, S("vis"))) object_method(x->project, S("vis"));
}

// Answers with the top patcher's project, so subpatchers share that of their document.
// msg_showproject, in contrast, looks at x's own field.
object *msg_getproject(jpatcher *x)
{
    jpatcher *top = jpatcher_gettoppatcher(x);
    return top ? top->project : nullptr;
}

// Runs from the queue element set by msg_makemixerpatcherowner, so the state is examined here,
// when the work is done, and not when it was asked for.
void make_mixer_owner(jpatcher *x)
{
    void *engine = S("##mixerengineinstance##")->thing;
    jpatcher *top = jpatcher_gettoppatcher(x);
    if (!engine || !top) return;
    object *owner = nullptr;
    // An owner already stored with the top patcher ends the call, so a later request from another
    // patcher under the same top does not make a second one.
    if (object_obex_lookup(top, S("##mixerpatcherowner##"), &owner) == RUV_ERR_NONE && owner) return;
    atom av[2];
    atom_setobj(av, engine);
    atom_setobj(av + 1, top);
    // The class comes with the mixer engine; without it nothing is made.
    object_new_typed(jp_syms().nobox, S("mixerpatcherowner"), 2, av);
}

void msg_makemixerpatcherowner(jpatcher *x)
{
    // The queue element is made at the first request, kept for later ones and released by
    // jpatcher_free_messages_state.
    if (!x->mixerqelem) x->mixerqelem = qelem_new(x, reinterpret_cast<method>(make_mixer_owner));
    if (x->mixerqelem) qelem_set(static_cast<qelem *>(x->mixerqelem));
}

// ---- windows and views ----

void make_visible(jpatcher *x)
{
    static symbol *const vis = S("vis");
    // The null test lets callers pass the result of a parent lookup straight in, as msg_openparent
    // does for a patcher without a parent.
    if (x && zgetfn(x, vis)) object_method(x, vis);
}

void msg_mousedoubleclick(jpatcher *x)
{
    make_visible(x);
}

void msg_editobject(jpatcher *x)
{
    static symbol *const editobject = S("editobject");
    object *o = x->box && jbox_valid(x->box) ? jbox_getobject(reinterpret_cast<jbox *>(x->box)) : nullptr;
    // The patcher answers "editobject" with this very method. Without the comparison with x, a
    // patcher that is its box's object would send the message to itself without end.
    if (o && o != reinterpret_cast<object *>(x) && zgetfn(o, editobject))
        object_method(o, editobject);
    else
        make_visible(x);
}

void msg_openparent(jpatcher *x)
{
    make_visible(jpatcher_getparentpatcher(x));
}

void msg_opentoppatcher(jpatcher *x)
{
    make_visible(jpatcher_gettoppatcher(x));
}

long msg_openoriginal(jpatcher *x)
{
    // Legacy imports may have no filename, so originalfile stands in. With neither there is
    // nothing to open, and the answer is -1.
    symbol *file = x->filename && *x->filename->name ? x->filename : x->originalfile;
    if (!file || !*file->name) return -1;
    void *doc = fileload(file->name, static_cast<short>(x->path));
    if (!doc) return -1;
    static symbol *const vis = S("vis");
    if (zgetfn(doc, vis)) object_method(doc, vis);
    // Reached after a successful load, so a file that could not be opened does not enter the
    // recent files.
    recent_add(file->name, static_cast<short>(x->path), static_cast<long>(jpatcher_filetype(x)), 0);
    return 0;
}

// Passes a message on to the views. "view 1 zoom 2" sends "zoom 2" to the second view, and "view
// zoom 2" sends it to every view.
void msg_view(jpatcher *x, symbol *, long ac, atom *av)
{
    if (!x->views || ac < 1 || !av) return;
    long index = -1;
    if (av->type == atomtype_long) {
        index = static_cast<long>(atom_getlong(av));
        ++av;
        --ac;
    }
    if (ac < 1 || av->type != atomtype_sym) return;
    symbol *selector = av->value.v_sym;
    // A copy again, since the message may open or close a view during the loop.
    const ObjectList views = *x->views;
    // An index beyond the last view is ignored. A negative one counts as no index, so the message
    // goes to every view.
    if (index >= 0) {
        if (index < static_cast<long>(views.size()))
            object_method_typed(views[static_cast<size_t>(index)], selector, ac - 1, av + 1, nullptr);
        return;
    }
    for (object *v : views) object_method_typed(v, selector, ac - 1, av + 1, nullptr);
}

// Accepts a box, an object sitting in a box, or the scripting name of a box in x. Other atoms, and
// an empty list, give null.
object *box_named(jpatcher *x, long ac, atom *av)
{
    if (ac < 1 || !av) return nullptr;
    if (av->type == atomtype_obj) {
        auto *o = static_cast<object *>(av->value.v_obj);
        if (jbox_valid(o)) return o;
        jbox *b = o ? jbox_fromobject(o) : nullptr;
        return b && jbox_valid(b) ? reinterpret_cast<object *>(b) : nullptr;
    }
    if (av->type == atomtype_sym) return jpatcher_getnamedbox(x, av->value.v_sym);
    return nullptr;
}

long msg_grabfocus(jpatcher *x, symbol *, long ac, atom *av)
{
    object *box = box_named(x, ac, av);
    if (!box) return -1;
    jpatcher_boxnotify(x, box, S("grabfocus"));
    return 0;
}

long msg_selectbox(jpatcher *x, symbol *, long ac, atom *av)
{
    object *box = box_named(x, ac, av);
    if (!box) return -1;
    if (!x->views || x->views->empty()) return -1;  // replayed on showing: the window's part
    object *view = x->views->front();
    atom a[2];
    atom_setobj(a, box);
    object_method_typed(view, S("begineditbox"), 1, a, nullptr);
    // The edit is begun before the region is set, because the region applies to the box being
    // edited. The array is filled again for the second message.
    atom_setlong(a, 0);
    atom_setlong(a + 1, -1);
    object_method_typed(view, S("seteditboxhighlightedregion"), 2, a, nullptr);
    return 0;
}

void set_box_attr(jpatcher *x, symbol *name, long ac, atom *av)
{
    // The attribute is looked up first, so a box class without it is passed over quietly.
    if (!x->box || !jbox_valid(x->box) || !object_attr_get(x->box, name)) return;
    object_attr_setvalueof(x->box, name, ac, av);
}

void msg_offset(jpatcher *x, long dx, long dy)
{
    atom av[2];
    atom_setlong(av, dx);
    atom_setlong(av + 1, dy);
    set_box_attr(x, S("offset"), 2, av);
}

void msg_border(jpatcher *x, long border)
{
    atom a;
    atom_setlong(&a, border);
    set_box_attr(x, S("border"), 1, &a);
}

// Used for both the menu's label and its action, so the two follow the same rule.
bool unedited_abstraction(jpatcher *x)
{
    return x->abstraction && !x->editedabstraction;
}

// Asked with index 0: the labels and their count. Called with a chosen index: the
// item's action. Patchers shown inside their box's own view offer nothing until
// such views exist.
void msg_contextmenu(jpatcher *x, long *index, char **labels)
{
    if (!index || !x->box) {
        if (index && *index == 0) *index = 0;
        return;
    }
    if (*index == 0) {
        long count = 0;
        if (unedited_abstraction(x) && labels) {
            std::string name = x->name ? x->name->name : "";
            std::string clean;
            // Square brackets are dropped from the shown name: "[reverb]" appears as Open Original
            // "reverb".
            for (char c : name)
                if (c != '[' && c != ']') clean += c;
            const std::string text = "Open Original \"" + clean + "\"";
            // The label is allocated with sysmem_newptr and handed over to the caller; nothing
            // here releases it.
            labels[0] = static_cast<char *>(sysmem_newptr(static_cast<long>(text.size() + 1)));
            if (labels[0]) {
                std::memcpy(labels[0], text.c_str(), text.size() + 1);
                // Counted after the allocation has succeeded, so the caller is not told of a label
                // that is missing.
                count = 1;
            }
        }
        *index = count;
        return;
    }
    // The flags are tested again, because they may have changed between showing the menu and
    // choosing from it.
    if (unedited_abstraction(x)) msg_openoriginal(x);
}

}  // namespace

// The lock messages come first, the undocumented mark on every message after them
// until the class set-up clears it.
void jpatcher_register_lock_messages(ruvclass *c)
{
    // The cast drops the function's type, so the argument types listed at each registration have
    // to match the parameters of the handler.
    auto M = [](auto f) { return reinterpret_cast<method>(f); };
    class_addmethod(c, M(msg_noedit), "noedit", atomtype_cant, 0);
    class_addmethod(c, M(msg_allowedit), "allowedit", atomtype_cant, 0);
    // If the class does not take the attribute, it still belongs to this function and is freed
    // here.
    if (object *mark = attribute_new_parse("undocumented", S("long"), 0, "1"))
        if (class_sticky(c, S("sticky_method"), S("undocumented"), mark) != RUV_ERR_NONE) object_free(mark);
    class_addmethod(c, M(msg_imbed), "imbed", atomtype_cant, 0);
    class_addmethod(c, M(msg_allowmod), "allowmod", atomtype_cant, 0);
    class_addmethod(c, M(msg_setclass), "setclass", atomtype_cant, 0);
    class_addmethod(c, M(msg_clearclass), "clearclass", atomtype_cant, 0);
    class_addmethod(c, M(msg_setbglock), "setbglock", atomtype_long, 0);
    class_addmethod(c, M(msg_noedit), "lockdown", 0);
    preferences_define(kUnlockWordPref, "symbol", "Word That Clears the Edit Lock", nullptr, "Patching", 0,
                       nullptr, nullptr, 0);
    atom word;
    atom_setsym(&word, S("tundra"));
    preferences_setdefault(S(kUnlockWordPref), 1, &word);
}

void jpatcher_register_own_messages(ruvclass *c)
{
    auto M = [](auto f) { return reinterpret_cast<method>(f); };
    jpatcher_register_toolbaritem_messages(c);
    jpatcher_register_drag_messages(c);
    class_addmethod(c, M(msg_patcher), "patcher", atomtype_gimme, 0);
    class_addmethod(c, M(msg_patcher), "p", atomtype_gimme, 0);
    class_addmethod(c, M(jpatcher_assist), "assist", atomtype_cant, 0);
    class_addmethod(c, M(jpatcher_inletinfo), "inletinfo", atomtype_cant, 0);
    class_addmethod(c, M(msg_filename), "filename", atomtype_cant, 0);
    class_addmethod(c, M(msg_path), "path", 0);
    class_addmethod(c, M(msg_extension), "extension", atomtype_cant, 0);
    class_addmethod(c, M(msg_getname), "getname", atomtype_cant, 0);
    class_addmethod(c, M(msg_setname), "setname", atomtype_cant, 0);
    class_addmethod(c, M(msg_settitle), "settitle", atomtype_cant, 0);
    class_addmethod(c, M(msg_helpname), "helpname", atomtype_cant, 0);
    class_addmethod(c, M(msg_classupdate), "classupdate", atomtype_cant, 0);
    class_addmethod(c, M(msg_frontcoll), "frontcoll", atomtype_cant, 0);
    class_addmethod(c, M(msg_setcoll), "setcoll", atomtype_cant, 0);
    class_addmethod(c, M(msg_embedproject), "embedproject", atomtype_cant, 0);
    class_addmethod(c, M(msg_makemixerpatcherowner), "makemixerpatcherowner", atomtype_cant, 0);
    class_addmethod(c, M(msg_showproject), "showproject", atomtype_cant, 0);
    class_addmethod(c, M(msg_resolveconflicts), "resolveconflicts", 0);
    class_addmethod(c, M(msg_getproject), "getproject", atomtype_cant, 0);
    class_addmethod(c, M(msg_mousedoubleclick), "mousedoubleclick", atomtype_cant, 0);
    class_addmethod(c, M(msg_mousedoubleclick), "dblclick", atomtype_cant, 0);
    // Menus show "editobject" as "Open".
    object *label = attribute_new_parse("label", S("symbol"), 0, "Open");
    // The label is sticky for the single registration below. If the class refuses it, it is freed
    // and set to null, so that the clearing step is skipped too.
    if (label && class_sticky(c, S("sticky_method"), S("label"), label) != RUV_ERR_NONE) {
        object_free(label);
        label = nullptr;
    }
    class_addmethod(c, M(msg_editobject), "editobject", atomtype_cant, 0);
    // Cleared at once, or the messages registered after this one would be shown as "Open" as well.
    if (label) class_sticky_clear(c, S("sticky_method"), S("label"));
    class_addmethod(c, M(msg_view), "view", atomtype_gimme, 0);
    class_addmethod(c, M(msg_grabfocus), "grabfocus", atomtype_gimme, 0);
    class_addmethod(c, M(msg_selectbox), "selectbox", atomtype_gimme, 0);
    class_addmethod(c, M(msg_offset), "offset", atomtype_long, atomtype_long, 0);
    class_addmethod(c, M(msg_border), "border", atomtype_long, 0);
    class_addmethod(c, M(msg_openoriginal), "openoriginal", atomtype_cant, 0);
    class_addmethod(c, M(msg_openparent), "openparent", atomtype_cant, 0);
    class_addmethod(c, M(msg_opentoppatcher), "opentoppatcher", atomtype_cant, 0);
    class_addmethod(c, M(msg_contextmenu), "contextmenu", atomtype_cant, 0);
}

// Ends the mark set in jpatcher_register_lock_messages. It has to come after the last undocumented
// message; methods added later are free of the mark.
void jpatcher_end_message_marks(ruvclass *c)
{
    class_sticky_clear(c, S("sticky_method"), S("undocumented"));
}

void jpatcher_free_messages_state(jpatcher *x)
{
    // The queue element goes first, so that make_mixer_owner cannot run for a patcher being taken
    // apart.
    if (x->mixerqelem) qelem_free(static_cast<qelem *>(x->mixerqelem));
    x->mixerqelem = nullptr;
    // A project that is merely referred to is left alone. Clearing the fields afterwards makes a
    // second call harmless.
    if (x->ownsproject && x->project) object_free(x->project);
    x->project = nullptr;
    x->ownsproject = 0;
}
