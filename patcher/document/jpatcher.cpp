// The patcher object: its class, making a patcher (hierarchy, scheduler, lists,
// document dictionary or legacy numbers, the load-time queue), freeing it, its
// values at creation, the box, cord and view lists, box ids and the patcher ids.
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "kernel/objects/object_registry.h"
#include "patcher/boxes/jbox_internal.h"
#include "patcher/document/jpatcher_hooks.h"
#include "patcher/document/jpatcher_internal.h"
#include "patcher/document/jpatcher_legacy_internal.h"
#include "patcher/document/patcheranimator_internal.h"
#include "ruv/attr.h"
#include "ruv/boxstyle.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/eventcontext.h"
#include "ruv/jpatchercontroller.h"
#include "ruv/legacy.h"
#include "ruv/loader.h"
#include "ruv/mainthread.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/prefs.h"
#include "ruv/registry.h"
#include "ruv/sched.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"

// Keeps the life of a patcher: jpatcher_initclass registers the class, jpatcher_new builds one
// from a document dictionary or legacy numbers, and jpatcher_free takes it apart in a fixed order.
// Boxes, cords and views enter and leave through the link and unlink functions, which keep the
// plain lists and the look-up tables beside them in step. Boxes and cords are stored oldest first
// but numbered newest first, so index 0 is the last one added. While listsbusy is set during
// freeing, unlinking leaves the lists alone. Ids lead both ways: a table shared by the process
// finds patchers, and one per patcher finds boxes.
ruvclass *s_jpatcher_class = nullptr;

namespace {

// Guards the patcher id table and the counter behind new ids. It is not recursive, so no callback
// that may make, free or look up a patcher can run while it is held.
std::mutex g_ids_mutex;
long g_next_patcherid = 1;
long g_instances = 0;
std::unordered_map<symbol *, jpatcher *> &patcherids()
{
    // Allocated once and never deleted, so the table can still be used by patchers freed while the
    // program's static objects are being destroyed.
    static auto *table = new std::unordered_map<symbol *, jpatcher *>();
    return *table;
}

void set4(double *d, double a, double b, double c, double e)
{
    d[0] = a;
    d[1] = b;
    d[2] = c;
    d[3] = e;
}

}  // namespace

// Tests for exactly the jpatcher class, and answers false for null and for anything asked before
// the class is registered. It does not look at the freed flag, so a caller that must skip patchers
// on their way out tests that as well.
bool jpatcher_valid(const void *x)
{
    // object_class answers null for anything that is not a live object.
    return x && s_jpatcher_class && object_class(const_cast<void *>(x)) == s_jpatcher_class;
}

// The thing field of a symbol serves as a global variable here. The stored pointer carries no
// type, so callers check it with jpatcher_valid or jbox_valid before casting it.
object *jp_bound(symbol *s)
{
    return static_cast<object *>(s->thing);
}

void jp_bind(symbol *s, void *value)
{
    s->thing = value;
}

// ---- values at creation ----------------------------------------------------------------

void jpatcher_initdefaults(jpatcher *x)
{
    // These values go in before the document is read, so a setting the document leaves out keeps
    // its default. The rules below also hold for a patcher made with no arguments at all.
    if (!x) return;
    const JpSyms &s = jp_syms();
    x->loadbang_serial = 0;
    set4(x->rect, 0, 0, 640, 480);
    x->title = x->name = x->filename = s.empty;
    x->path = 0;
    x->savepath = 0;
    x->nextboxid = 1;
    set4(x->locked_bgcolor, 1, 1, 1, 1);
    x->lastobject = x->lastline = nullptr;
    x->hidenext = 0;
    x->legacylinecount = 0;
    x->offset[0] = x->offset[1] = 0;
    x->locked = 1;
    x->noedit = x->abstraction = x->bglocked = x->compiled = 0;
    x->cansave = 1;
    x->gridsize[0] = x->gridsize[1] = 15;
    x->scale[0] = x->scale[1] = 1;
    x->inlettargetwidth = 7.0;
    x->inletscaleratio = 0.85;
    set4(x->locked_iocolor, 0.45, 0.45, 0.45, 1);
    set4(x->unlocked_iocolor, 0.33, 0.33, 0.33, 1);
    x->boxanimatetime = 200;
    x->presentation = 0;
    x->enablehscroll = x->enablevscroll = 1;
    x->openinpresentation = 0;
    x->toolbarvisible = 1;
    x->toolbarid = s.empty;
    x->fontname = preferences_getdefaultfontname();
    if (!x->fontname) x->fontname = gensym("Arial");
    x->fontsize = preferences_getdefaultfontsize();
    // Written as a negated comparison so that NaN, for which every comparison is false, falls back
    // to 12 along with zero and negative sizes.
    if (!(x->fontsize > 0)) x->fontsize = 12;
    x->fontface = 0;
    x->defaultfocusbox = s.empty;
    set4(x->editing_bgcolor, 1, 1, 1, 1);
    set4(x->default_plcolor, 0.8, 0.8, 0.8, 0.9);
    x->editedabstraction = x->viewdragging = x->gridonopen = x->gridsnaponopen = 0;
    x->importing = x->legacyimport = x->visited = x->bulkupdate = 0;
    x->save_frozen_text = 1;
    x->inletinset = 6.0;
    set4(x->default_sigplcolor, 0.854, 1.0, 0.514, 1);
    set4(x->default_matrixplcolor, 0.5, 0.9, 0.5, 1);
    set4(x->openrect, 0, 0, 0, 0);
    x->fileversion = 1;
    x->tempmark = 0;
    x->zoomfactor = 1.0;
    x->devicewidth = x->deviceheight = 0;
    x->showrootpatcherontab = 1;
    x->lockededit = 0;
    x->statusbarvisible = 2;
    x->showcpuusage = 0;
    x->description = x->digest = x->tags = s.empty;
    x->ishelpfile = 0;
    x->workspacedisabled = x->isolateaudio = 0;
    x->lefttoolbarpinned = x->toptoolbarpinned = x->righttoolbarpinned = x->bottomtoolbarpinned = 0;
    x->toolbars_unpinned_last_save = x->tallnewobj = 0;
    x->objectsnaponopen = 1;
    x->subpatcher_template = s.empty;
    set4(x->default_multichannelplcolor, 0, 0, 0, 0);
    x->helpsidebarclosed = 0;
    x->box_selectioninset = 3.0;
    x->box_inletheight = 8.0;
    x->box_outletheight = 8.0;
    x->box_inletvoffset = 0;
    x->box_outletvoffset = 0;
    x->box_borderthickness = 1.0;
    set4(x->box_bordercolor, 0.5725490196078431, 0.5725490196078431, 0.5725490196078431, 1.0);
    x->line_shadowoffset = 0;
    x->line_contrast = 0.3;
    x->line_hilite = 1.0;
    x->line_alpha = 0.9;
    x->line_dim = 0.4;
    x->line_shadowalpha = 0.6;
    x->line_selected = 1.0;
    x->line_selectedalpha = 0.9;
    x->line_curvefactor = 0.3;
    x->line_curvemin = 0.3;
    x->line_width = 3.0;
    x->line_outlinewidth = 0.5;
}

// ---- making a patcher ------------------------------------------------------------------

namespace {

// Accepts exactly one atom holding a live dictionary object. Anything else gives null, which makes
// jpatcher_new try the arguments as legacy numbers instead.
dictionary *dictionary_argument(long argc, atom *argv)
{
    if (argc != 1 || !argv || argv[0].type != atomtype_obj) return nullptr;
    void *o = argv[0].value.v_obj;
    if (!o || object_isnogood(o) || object_classname(o) != jp_syms().dictionary) return nullptr;
    return static_cast<dictionary *>(o);
}

bool inside_loading_context()
{
    return eventcontext_findtype(EVENTCONTEXT_CLASS_LOADING) != nullptr;
}

// An atom that is neither a long nor a float counts as 0, so a stray symbol in a legacy line gives
// a zero coordinate or flag instead of stopping the import.
double atom_number(const atom &a)
{
    if (a.type == atomtype_long) return static_cast<double>(a.value.v_long);
    if (a.type == atomtype_float) return a.value.v_float;
    return 0;
}

}  // namespace

// Builds in stages that depend on each other: registration, parents, scheduler, empty lists,
// defaults, id, content, lock state, window, and last the restoring of whatever was bound or
// current before. Returns null when the class is unavailable, or when allocation or registration
// fails.
jpatcher *jpatcher_new(symbol *, long argc, atom *argv)
{
    const JpSyms &s = jp_syms();
    // A patcher asked for before the patcher layer started starts it.
    if (!s_jpatcher_class && patcher_hooks().start_layers) patcher_hooks().start_layers();
    if (!s_jpatcher_class) return nullptr;
    auto *x = static_cast<jpatcher *>(object_alloc(s_jpatcher_class));
    if (!x) return nullptr;
    // Counted from here: a patcher freed because it could not be registered is counted
    // off again by its free.
    ++g_instances;
    if (object_register(s.nobox, symbol_unique(), x) != x) {
        object_free(x);
        return nullptr;
    }

    // The patcher and box being built when this one is made are its parents.
    void *const bound_patcher = jp_bound(s.pound_P);
    // Both old bindings are kept because patchers nest: building a subpatcher rebinds the symbol,
    // and the outer patcher must be back in place when its construction goes on.
    void *const bound_box = jp_bound(s.pound_B);
    x->parentpatcher =
        jpatcher_valid(jp_bound(s.pound_P)) ? reinterpret_cast<jpatcher *>(jp_bound(s.pound_P)) : nullptr;
    x->parentbox = jbox_valid(jp_bound(s.pound_B)) ? jp_bound(s.pound_B) : nullptr;
    // From here on the new patcher is the bound one, so a patcher made while this one reads its
    // content finds it as its parent.
    jp_bind(s.pound_P, x);
    jpatcher_initstyle(reinterpret_cast<object *>(x));

    dictionary *document = dictionary_argument(argc, argv);
    // Bit 1 means under construction and is cleared on the last step. Bits 0x20 and 0x10 are added
    // below for a patcher without a parent and stay set afterwards.
    x->construction = 1;

    // Scheduler: a subpatcher runs on its top-level patcher's; a top-level patcher
    // owns one, chained to the global scheduler so that its clocks run with the
    // global poll (a plug interface, which runs its scheduler itself, unchains it).
    bool began_context = false;
    // Whichever branch runs must fill this in, because the end of the function makes it current
    // again.
    scheduler *previous = nullptr;
    if (x->parentpatcher) {
        scheduler *sch = scheduler_fromobject(x->parentpatcher);
        object_obex_store(x, s.pound_S, reinterpret_cast<object *>(sch));
        previous = scheduler_set(sch);
    } else {
        // Only the outermost load opens a loading context, and began_context remembers that this
        // call has to close it. A parentless patcher made inside another load gets 0x30 instead of
        // 0x20, and the extra 0x10 is what jpatcher_is_tlp_loading looks for.
        if (!inside_loading_context()) {
            eventcontext_begin(EVENTCONTEXT_CLASS_LOADING, EVENTCONTEXT_VARIANT_CONSTRUCTION, nullptr,
                               reinterpret_cast<object *>(x));
            began_context = true;
            x->construction |= 0x20;
        } else {
            x->construction |= 0x30;
        }
        scheduler *sch = scheduler_new();
        if (sch) {
            scheduler_setowner(sch, reinterpret_cast<object *>(x));
            object_obex_store(x, s.pound_S, reinterpret_cast<object *>(sch));
            const long plugcontext = 1;
            scheduler_chaintoglobal(sch, plugcontext == 1 ? 1 : 0);
            previous = scheduler_set(sch);
        } else {
            // With no scheduler made, the current one is noted so that the restore at the end
            // changes nothing.
            previous = scheduler_get();
        }
    }

    // The containers must exist before any content is read: jpatcher_linkbox and jpatcher_linkline
    // return without adding anything while their list is null.
    x->boxes = new ObjectList();
    x->lines = new ObjectList();
    x->cordsfrom = new CordsByBox();
    x->cordsat = new CordsAtBox();
    x->linebounds = new CordBoundsList();
    x->views = new ObjectList();
    x->boxnames = new SymbolMap();
    x->pvars = new ObjectList();
    x->boxids = new BoxIdTable();
    x->loadlisteners = jpatcher_loadlisteners_new();
    x->redrawqueue = sysqelem_new(x, reinterpret_cast<method>(jpatcher_redrawqfn), nullptr, nullptr);
    x->controller = reinterpret_cast<object *>(jpatchercontroller_new(x));
    x->savedserial = 0;
    x->classnamespace = s.box;
    x->newviewdisabled = 0;
    x->globalpatchername = s.empty;
    jpatcher_initdefaults(x);

    {
        // The counter and the table change under one lock, so two patchers can't get the same id.
        // The first patcher gets "pat-1", the next "pat-2", and numbers are not reused after a
        // patcher is freed.
        std::lock_guard<std::mutex> guard(g_ids_mutex);
        char id[32];
        std::snprintf(id, sizeof id, "pat-%ld", g_next_patcherid++);
        x->patcherid = gensym(id);
        patcherids()[x->patcherid] = x;
    }

    char locked = 1, visible = 0;
    bool legacy = false;
    dictionary *pd = nullptr;
    if (document) {
        object *inner = nullptr;
        // The content may sit under a "patcher" key or be the document itself. Only when the inner
        // dictionary is found does pd move to it.
        pd = document;
        if (dictionary_getdictionary(document, s.patcher, &inner) == RUV_ERR_NONE && inner)
            pd = reinterpret_cast<dictionary *>(inner);
        jpatcher_fromdictionary(x, pd);
        // A new subpatcher takes the settings of the template its parent names.
        symbol *templ = nullptr;
        if (dictionary_getsym(pd, gensym("newobj_subpatcher_template"), &templ) == RUV_ERR_NONE && templ &&
            templ != s.empty) {
            if (auto apply = patcher_hooks().templates_applyattributes) apply(reinterpret_cast<object *>(x), templ->name);
            // A template name that the document or the template's own settings already gave is
            // kept; the name is filled in only when there is none.
            if (!x->subpatcher_template || x->subpatcher_template == s.empty) x->subpatcher_template = templ;
        }
        // The project entry is looked for beside the patcher's own keys first, then at the top of
        // the document, since the two differ when the content is nested.
        object *project = nullptr;
        if (dictionary_getdictionary(pd, gensym("project"), &project) != RUV_ERR_NONE || !project)
            dictionary_getdictionary(document, gensym("project"), &project);
        if (auto make = patcher_hooks().project_frompatcherdictionary; make && project)
            make(reinterpret_cast<object *>(x), reinterpret_cast<dictionary *>(project));
        atom_long v = 0;
        dictionary_getdeflong(pd, s.visible, &v, 0);
        visible = v ? 1 : 0;
        dictionary_getdeflong(pd, s.locked, &v, 1);
        locked = v ? 1 : 0;
        x->presentation = x->openinpresentation;
        x->legacyimport = 0;
    } else if (argc >= 4 && argv) {
        // For example, the arguments 50 60 400 300 0 1 give a rect of 50, 60, 400, 300, unlocked
        // and visible. With only four numbers the patcher stays locked and hidden. Fewer than four
        // arguments and no dictionary leave the defaults, and the patcher is then not treated as
        // legacy.
        legacy = true;
        for (int i = 0; i < 4; ++i) x->rect[i] = atom_number(argv[i]);
        if (argc > 4) locked = atom_number(argv[4]) != 0;
        if (argc > 5) visible = atom_number(argv[5]) != 0;
        x->importing = x->legacyimport = 1;
        if (!x->parentpatcher) x->path = path_getdefault();
    }
    jpatcher_set_locked(reinterpret_cast<object *>(x), locked);
    if (auto setup = patcher_hooks().snapshots_setup; setup && jpatcher_keeps_snapshotlist(x))
        setup(reinterpret_cast<object *>(x), pd);

    // A patcher saved open shows itself (a subpatcher window); one built inside
    // another's loading does not join the workspace on its own.
    if (visible && !gensym("inhibit_subpatcher_vis")->thing) {
        // The flag is changed only for the duration of the call that opens the window; the
        // patcher's own setting is put back right after it.
        const char workspacedisabled = x->workspacedisabled;
        if (!began_context) x->workspacedisabled = 1;
        jpatcher_vis_imp(x, 1);
        x->workspacedisabled = workspacedisabled;
    }

    // A legacy patcher stays bound after this function returns, with importing still set, so that
    // what is built next finds it as its parent. It is not put in the loadbang queue here either.
    // Any other patcher is complete at this point and gives the bindings back.
    if (!legacy) {
        jp_bind(s.pound_P, bound_patcher);
        jp_bind(s.pound_B, bound_box);
        x->importing = 0;
        loadbang_enqueue(reinterpret_cast<object *>(x));
        g_ruv_newest = x;
    }

    // The patcher hears its own attribute changes.
    object_attach_byptr_register(x, x, s.nobox);

    // Undoes the scheduler change made above, so the caller goes on with the scheduler it had. The
    // context is closed only by the call that opened it.
    scheduler_set(previous);
    if (began_context) eventcontext_end();
    x->construction &= ~1;
    return x;
}

// Also runs for a patcher that jpatcher_new gave up on before its lists were made, which is why
// members are tested before use. The freebang and the notifications come first, while boxes, cords
// and views can still be reached; the lists go after that.
void jpatcher_free(jpatcher *x)
{
    if (!x) return;
    const JpSyms &s = jp_syms();
    jpatcher_freebang(x);
    if (auto gone = patcher_hooks().snapshots_free) gone(reinterpret_cast<object *>(x));
    loadbang_dequeue(reinterpret_cast<object *>(x));
    loader_removetoplevel(x);
    // Set before the teardown proper, so jpatcher_eachpatcher passes this patcher over and
    // jpatcher_getfreed reports it, although its id is still in the table until near the end.
    x->freed = 1;
    if (x->assoc && !object_isnogood(x->assoc) && zgetfn(x->assoc, gensym("pclose")))
        object_method(x->assoc, gensym("pclose"), x);
    jpatcher_clearall_obtrusiveerrors(x);
    jpatcher_patchernotify(x, s.free);
    jpatcher_tabs_free(x);
    jpatcher_filewatch_free(x);

    delete x->views;
    // Cleared at once so that a view unlinking itself later in the teardown finds no list and
    // returns.
    x->views = nullptr;

    // Cords before boxes; the lists are not touched by unlinking while they go.
    x->listsbusy = 1;
    // Worked out now because the box count and the list are gone by the time it is used. Only a
    // patcher without a parent qualifies, so closing one big document trims memory once and not
    // for each subpatcher in it.
    const bool large = !x->parentpatcher && x->boxes && x->boxes->size() >= kLargePatcherBoxes;
    delete x->cordsfrom;
    x->cordsfrom = nullptr;
    delete x->cordsat;
    x->cordsat = nullptr;
    if (x->lines) {
        ObjectList lines;
        // The cords move to a local list, so the patcher's own list is already empty while they
        // are freed, newest first. Nothing a cord does on its way out can disturb this loop.
        lines.swap(*x->lines);
        for (auto it = lines.rbegin(); it != lines.rend(); ++it) object_free(*it);
    }
    delete x->lines;
    x->lines = nullptr;
    delete x->linebounds;
    x->linebounds = nullptr;
    jpatcher_ports_free(x);
    if (x->boxids) x->boxids->boxes_leave();
    if (x->boxes) {
        // Each box leaves the list before it is freed, so look-ups made meanwhile don't meet it.
        // Testing for empty on every turn also catches a box that gets linked while another is
        // being freed.
        while (!x->boxes->empty()) {
            object *b = x->boxes->back();
            x->boxes->pop_back();
            object_free(b);
        }
    }
    delete x->boxes;
    x->boxes = nullptr;
    delete x->boxnames;
    x->boxnames = nullptr;
    delete x->pvars;
    x->pvars = nullptr;
    delete x->boxids;
    x->boxids = nullptr;
    delete x->loadlisteners;
    x->loadlisteners = nullptr;
    delete x->namechanges;
    x->namechanges = nullptr;
    delete x->newobjlog;
    x->newobjlog = nullptr;
    jpatcher_forget_boxlisteners(x);
    x->listsbusy = 0;
    jpatcher_free_messages_state(x);
    jpatcher_free_links_state(x);
    jpatcher_toolbarmods_free(x);
    if (x->keptkeys) object_free(x->keptkeys);
    x->keptkeys = nullptr;
    // After the cords, whose animations it runs.
    if (x->animator) jpatcheranimator_free(x->animator);
    x->animator = nullptr;
    if (x->controller) object_free(x->controller);
    x->controller = nullptr;

    if (x->redrawqueue) object_free(x->redrawqueue);
    x->redrawqueue = nullptr;
    // Without this a patcher made later could find a freed one as its parent. It matters for
    // legacy patchers above all, which stay bound after they are made.
    if (jp_bound(s.pound_P) == reinterpret_cast<object *>(x)) jp_bind(s.pound_P, nullptr);
    if (x->globalpatchername && x->globalpatchername != s.empty)
        object_attr_setvalueof(x, gensym("globalpatchername"), 0, nullptr);
    {
        std::lock_guard<std::mutex> guard(g_ids_mutex);
        auto it = patcherids().find(x->patcherid);
        // The entry is erased only if it really is this patcher's, so one freed before it got an
        // id takes nobody else out of the table.
        if (it != patcherids().end() && it->second == x) patcherids().erase(it);
    }
    jpatcher_dependencies_free(x);
    --g_instances;
    if (large) jpatcher_give_back_memory();
    // The scheduler the patcher owns is freed by the object layer after this.
}

void jpatcher_give_back_memory()
{
    malloc_trim(0);
    object_registry_trim();
}

long jpatcher_instancecount(void)
{
    return g_instances;
}

symbol *jpatcher_getpatcherid(jpatcher *x)
{
    return jpatcher_valid(x) ? x->patcherid : nullptr;
}

void jpatcher_eachpatcher(void (*fn)(jpatcher *p, void *data), void *data)
{
    // The table is copied under the lock and the calls are made without it, because fn may itself
    // make, free or look up patchers and would otherwise block on the mutex. Patchers made during
    // the walk are not visited, and the order is that of a hash table, so it means nothing.
    std::vector<jpatcher *> all;
    {
        std::lock_guard<std::mutex> guard(g_ids_mutex);
        all.reserve(patcherids().size());
        for (const auto &entry : patcherids()) all.push_back(entry.second);
    }
    // A call may free patchers later in the list.
    for (jpatcher *p : all)
        if (jpatcher_valid(p) && !p->freed) fn(p, data);
}

// Gives null for an unknown id. A patcher being freed can still be found, since its entry goes
// late in jpatcher_free; jpatcher_getfreed tells the two apart.
jpatcher *jpatcher_frompatcherid(symbol *id)
{
    std::lock_guard<std::mutex> guard(g_ids_mutex);
    auto it = patcherids().find(id);
    return it == patcherids().end() ? nullptr : it->second;
}

// ---- hierarchy -------------------------------------------------------------------------

jpatcher *jpatcher_getparentpatcher(jpatcher *x)
{
    if (!jpatcher_valid(x)) return nullptr;
    // Three sources in order: the box that holds the patcher now, then the associated object, then
    // the parent noted when it was made. With an associated object that does not answer
    // "parentpatcher" the result is null; the noted parent is not used.
    if (x->box && jbox_valid(x->box)) return reinterpret_cast<jbox *>(x->box)->patcher;
    if (!x->assoc) return x->parentpatcher;
    if (object_isnogood(x->assoc) || !zgetfn(x->assoc, gensym("parentpatcher"))) return nullptr;
    void *p = object_method(x->assoc, gensym("parentpatcher"));
    return jpatcher_valid(p) ? static_cast<jpatcher *>(p) : nullptr;
}

// Climbs until a patcher has no parent, so a top-level patcher gives itself and an invalid
// argument gives null.
jpatcher *jpatcher_gettoppatcher(jpatcher *x)
{
    if (!jpatcher_valid(x)) return nullptr;
    // A bound on the depth keeps a malformed hierarchy from looping.
    for (int depth = 0; depth < 100000; ++depth) {
        jpatcher *parent = jpatcher_getparentpatcher(x);
        if (!parent) return x;
        x = parent;
    }
    return x;
}

long jpatcher_is_tlp_loading(jpatcher *x)
{
    // Needs both bits. A parentless patcher made inside another load has 0x31 while it is built,
    // giving 1. One that opened its own context has 0x21 and gives 0, and so does the first one
    // once bit 1 is cleared, leaving 0x30.
    return jpatcher_valid(x) && (x->construction & 1) && (x->construction & 0x10) ? 1 : 0;
}

long jpatcher_getconstructing(jpatcher *x)
{
    return jpatcher_valid(x) ? (x->construction & 1) : 0;
}

long jpatcher_getfreed(jpatcher *x)
{
    return jpatcher_valid(x) ? x->freed : 0;
}

// ---- lists -----------------------------------------------------------------------------

namespace {

bool remove_from(ObjectList *list, object *o)
{
    return list && remove_newest(*list, o);
}

// Turns a newest-first index into a place in the oldest-first list. With three entries, index 0
// reads element 2 and index 2 reads element 0; an index outside the list gives null.
object *nth_newest(const ObjectList *list, long index)
{
    if (!list || index < 0 || index >= static_cast<long>(list->size())) return nullptr;
    return (*list)[list->size() - 1 - static_cast<size_t>(index)];
}

}  // namespace

// An object that is no valid box still enters the list, but neither the id table nor the load
// listeners hear of it.
void jpatcher_linkbox(jpatcher *x, object *box)
{
    if (!jpatcher_valid(x) || !box || !x->boxes) return;
    x->boxes->push_back(box);
    // The id table always knows every box, so that new ids are found without a walk.
    // A box made while the patcher frees its boxes is not entered.
    if (jbox_valid(box)) {
        if (x->boxids && !x->listsbusy) x->boxids->insert(box);
        jpatcher_loadlisteners_linked(x, box);
    }
}

// The same as jpatcher_linkbox without the checks on the patcher and on the kind of box, so the
// caller must already know that both are valid.
void jpatcher_linkbox_of(jpatcher *x, object *box)
{
    if (!box || !x->boxes) return;
    x->boxes->push_back(box);
    if (x->boxids && !x->listsbusy) x->boxids->insert(box);
    jpatcher_loadlisteners_linked(x, box);
}

// Does nothing while the patcher is being freed, because jpatcher_free takes the boxes off the
// list itself. Clearing lastobject keeps it from pointing at a box that has gone.
void jpatcher_unlinkbox(jpatcher *x, object *box)
{
    if (!jpatcher_valid(x) || x->listsbusy) return;
    if (remove_from(x->boxes, box)) jpatcher_loadlisteners_unlinked(x, box);
    if (x->boxids && jbox_valid(box)) x->boxids->erase(box);
    if (x->lastobject == box) x->lastobject = nullptr;
}

namespace {

// Takes a cord out of the cords by box: listed under its box or, when begun at its
// inlet end, under null; looked for everywhere should a cord that goes no longer
// tell its box.
void unindex_cord(jpatcher *x, object *line)
{
    CordsByBox &by_box = *x->cordsfrom;
    if (!by_box.remove(jpatchline_get_box1(line), line)) by_box.remove_anywhere(line);
}

}  // namespace

// A cord enters the list, the index by source box, the index by either end and the bounds
// together. Anything that adds a cord another way has to keep all four in step.
void jpatcher_linkline(jpatcher *x, object *line)
{
    if (!jpatcher_valid(x) || !line || !x->lines) return;
    x->lines->push_back(line);
    if (x->cordsfrom) x->cordsfrom->add(jpatchline_get_box1(line), line);
    if (x->cordsat) x->cordsat->add(line);
    jpatcher_linebounds_link(x, line);
    jpatcher_ports_changed(x);
}

void jpatcher_unlinkline(jpatcher *x, object *line)
{
    if (!jpatcher_valid(x)) return;
    // Comes before the listsbusy test, so the ports are marked as changed even for cords that go
    // while the patcher is being freed.
    jpatcher_ports_changed(x);
    if (x->listsbusy) return;
    if (remove_from(x->lines, line)) {
        if (x->cordsfrom) unindex_cord(x, line);
        if (x->cordsat && x->cordsat->awake()) {
            x->cordsat->remove(line);
            // With few cords left a plain walk will do, so the index is put to sleep.
            // jpatcher_cords_at_box wakes it again once there are kWakeAt cords.
            if (x->lines->size() < CordsAtBox::kSleepBelow) x->cordsat->sleep();
        }
    }
    jpatcher_linebounds_unlink(x);
    if (x->lastline == line) x->lastline = nullptr;
}

void jpatcher_cord_end_given(jpatcher *x, object *line, object *was, object *box)
{
    if (jpatcher_valid(x) && x->cordsat) x->cordsat->end_given(line, was, box);
}

// Gives the cords that start or end at the box, newest first, whether they come from the index or
// from a walk over the list. The result is the caller's own copy, so unlinking cords while going
// through it is fine. In the walk, a cord from a box to itself is found once.
ObjectList jpatcher_cords_at_box(jpatcher *x, object *box)
{
    ObjectList found;
    if (!x->lines) return found;
    CordsAtBox *index = x->cordsat;
    if (index && !index->awake() && x->lines->size() >= CordsAtBox::kWakeAt) index->wake(*x->lines);
    if (index && index->awake()) {
        index->cords_of(box, found);
        std::reverse(found.begin(), found.end());
        return found;
    }
    for (auto it = x->lines->rbegin(); it != x->lines->rend(); ++it) {
        object *l = *it;
        if (jpatchline_valid(l) && (jpatchline_get_box1(l) == box || jpatchline_get_box2(l) == box))
            found.push_back(l);
    }
    return found;
}

void jpatcher_linkview(jpatcher *x, object *view)
{
    if (!jpatcher_valid(x) || !view || !x->views) return;
    x->views->push_back(view);
}

void jpatcher_unlinkview(jpatcher *x, object *view)
{
    if (!jpatcher_valid(x) || !x->views) return;
    jpatcher_forget_tinges_of(view);
    auto it = std::find(x->views->begin(), x->views->end(), view);
    if (it != x->views->end()) x->views->erase(it);
}

object *jpatcher_getnthobject(jpatcher *x, long index)
{
    return jpatcher_valid(x) ? nth_newest(x->boxes, index) : nullptr;
}

long jpatcher_getboxcount(jpatcher *x)
{
    return jpatcher_valid(x) && x->boxes ? static_cast<long>(x->boxes->size()) : 0;
}

long jpatcher_getlinecount(jpatcher *x)
{
    return jpatcher_valid(x) && x->lines ? static_cast<long>(x->lines->size()) : 0;
}

object *jpatcher_getnthline(jpatcher *x, long index)
{
    return jpatcher_valid(x) ? nth_newest(x->lines, index) : nullptr;
}

long jpatcher_getviewcount(jpatcher *x)
{
    return jpatcher_valid(x) && x->views ? static_cast<long>(x->views->size()) : 0;
}

// Views are numbered oldest first, the opposite of boxes and cords, so index 0 is the first view
// linked.
object *jpatcher_getnthview(jpatcher *x, long index)
{
    if (!jpatcher_valid(x) || !x->views || index < 0 || index >= static_cast<long>(x->views->size()))
        return nullptr;
    return (*x->views)[static_cast<size_t>(index)];
}

// Hands out a newly allocated array, newest box first, which the caller releases with the sysmem
// functions. A patcher without boxes is no error: the count is 0 and the pointer null, so there is
// nothing to release.
ruv_err jpatcher_getboxes(jpatcher *x, long *count, atom **boxes)
{
    if (!count || !boxes) return RUV_ERR_INVALID_PTR;
    *count = 0;
    *boxes = nullptr;
    if (!jpatcher_valid(x)) return RUV_ERR_INVALID_PTR;
    ObjectList all = newest_first(x->boxes);
    if (all.empty()) return RUV_ERR_NONE;
    auto *out = static_cast<atom *>(sysmem_newptr(static_cast<long>(all.size() * sizeof(atom))));
    if (!out) return RUV_ERR_OUT_OF_MEMORY;
    for (size_t i = 0; i < all.size(); ++i) atom_setobj(out + i, all[i]);
    *count = static_cast<long>(all.size());
    *boxes = out;
    return RUV_ERR_NONE;
}

// ---- box ids ---------------------------------------------------------------------------

object *jpatcher_getboxfromid(jpatcher *x, symbol *id)
{
    return jpatcher_getboxfromidkey(x, boxid_key_of(id));
}

object *jpatcher_getboxfromidkey(jpatcher *x, BoxIdKey key)
{
    if (!jpatcher_valid(x) || !key || !x->boxes) return nullptr;
    return jpatcher_findboxid(x, key);
}

// Takes a patcher that is already known to be valid and to have its box list;
// jpatcher_getboxfromidkey makes those checks and also turns away the key 0.
object *jpatcher_findboxid(jpatcher *x, BoxIdKey key)
{
    BoxIdTable *ids = x->boxids;
    if (!ids) return nullptr;
    if (ids->dormant()) {
        // While the patcher frees its boxes the ones still listed are looked through,
        // newest first, as the table would have found the newest of an id.
        if (x->listsbusy) {
            for (auto it = x->boxes->rbegin(); it != x->boxes->rend(); ++it)
                if (jbox_valid(*it) && jbox_idkey(reinterpret_cast<const jbox *>(*it)) == key) return *it;
            return nullptr;
        }
        // Woken by its first look-up: every box listed enters, oldest first, so that
        // of two of one id the newer stays, as when each entered on being made.
        ids->wake(x->boxes->size());
        for (object *box : *x->boxes)
            if (jbox_valid(box)) ids->insert(box);
    }
    return ids->find(key);
}

// Puts the look-up tables to sleep while the lists themselves stay as they are. The next search by
// id, or by cords at a box once there are enough cords, fills its table again from the list.
void jpatcher_lookups_sleep(jpatcher *x)
{
    if (x->boxids) x->boxids->sleep();
    if (x->cordsfrom) x->cordsfrom->sleep();
    if (x->cordsat) x->cordsat->sleep();
}

// Counts upward past ids already in use. With nextboxid at 1 and boxes holding the ids of 1 and 2,
// it tries 1, 2 and 3, returns the key of 3 and leaves the counter at 4. The next call therefore
// gives another key even if no box has taken this one yet. An invalid patcher gives 0.
BoxIdKey jpatcher_newobjidkey(jpatcher *x)
{
    if (!jpatcher_valid(x)) return 0;
    for (;;) {
        const BoxIdKey key = boxid_key_of_number(static_cast<uint64_t>(x->nextboxid++));
        if (!jpatcher_getboxfromidkey(x, key)) return key;
    }
}

symbol *jpatcher_newobjid(jpatcher *x)
{
    return jpatcher_valid(x) ? boxid_symbol(jpatcher_newobjidkey(x)) : nullptr;
}

// The index is both read and advanced, so a caller can repeat the call with the same variable to
// go through an object's subpatchers until null comes back. It is not advanced when the object has
// no such method. The result is checked, so only a valid patcher is returned.
jpatcher *object_subpatcher(object *o, long *index, void *data)
{
    if (!o || !index || object_isnogood(o)) return nullptr;
    symbol *selector = jp_syms().subpatcher;
    method m = zgetfn(o, selector);
    if (!m) return nullptr;
    void *p = nullptr;
    // Every box answers through the box base's method: its kind needs no look-up.
    messlist *entry = m != reinterpret_cast<method>(jbox_subpatcher) ? object_mess(o, selector) : nullptr;
    if (entry && entry->fn == m && static_cast<unsigned char>(entry->types[0]) == atomtype_gimmeback) {
        // A class that answers the message form only: the index as its first atom.
        atom at, result;
        atom_setlong(&at, (*index)++);
        atom_setobj(&result, nullptr);
        object_method_typedfun(o, entry, selector, 1, &at, &result);
        p = atom_getobj(&result);
    } else {
        p = reinterpret_cast<void *(*)(void *, long, void *)>(m)(o, (*index)++, data);
    }
    return jpatcher_valid(p) ? static_cast<jpatcher *>(p) : nullptr;
}

// Also understands an id followed by a dot and a number counted from 1. For "obj-3.2" the whole
// text is tried as an id first; failing that, box "obj-3" is looked up and its second subpatcher,
// index 1, is stored in subpatcher. A box whose object holds no patchers is returned with
// subpatcher left null, while a missing box or subpatcher gives null.
object *jpatcher_getboxfromid_ex(jpatcher *x, symbol *id, jpatcher **subpatcher)
{
    if (subpatcher) *subpatcher = nullptr;
    if (!jpatcher_valid(x) || !id) return nullptr;
    if (object *b = jpatcher_getboxfromid(x, id)) return b;
    const std::string text = id->name;
    for (size_t dot = text.rfind('.'); dot != std::string::npos && dot > 0; dot = text.rfind('.', dot - 1)) {
        const std::string tail = text.substr(dot + 1);
        if (tail.empty() || tail.find_first_not_of("0123456789") != std::string::npos) {
            if (dot == 0) break;
            continue;
        }
        long n = std::strtol(tail.c_str(), nullptr, 10);
        if (n <= 0) {
            if (dot == 0) break;
            continue;
        }
        object *b = jpatcher_getboxfromid(x, gensym(text.substr(0, dot).c_str()));
        if (!b) return nullptr;
        object *inner = jbox_getobject(reinterpret_cast<jbox *>(b));
        // A box that is its own object and only forwards to it holds none.
        method holds = inner ? zgetfn(inner, jp_syms().subpatcher) : nullptr;
        if (!holds || holds == reinterpret_cast<method>(jbox_subpatcher)) return b;
        long index = n - 1;
        jpatcher *sub = object_subpatcher(inner, &index, nullptr);
        if (!sub) return nullptr;
        if (subpatcher) *subpatcher = sub;
        return b;
    }
    return nullptr;
}

object *jpatcher_getboxfromvarname(jpatcher *x, symbol *varname)
{
    if (!jpatcher_valid(x) || !varname || varname == jp_syms().empty || !x->boxes) return nullptr;
    // The name map is a shortcut. When it has no entry, or its entry is no longer a valid box,
    // every box is compared, newest first, so the newest of two with the same name wins.
    if (x->boxnames) {
        auto it = x->boxnames->find(varname);
        if (it != x->boxnames->end() && jbox_valid(it->second)) return it->second;
    }
    for (auto it = x->boxes->rbegin(); it != x->boxes->rend(); ++it)
        if (jbox_varname(reinterpret_cast<jbox *>(*it)) == varname) return *it;
    return nullptr;
}

// Recorded only while a map of changes exists; otherwise the call does nothing. A second change
// for the same old id replaces the first.
void jpatcher_appendnamechange(jpatcher *x, symbol *oldid, symbol *newid)
{
    if (!jpatcher_valid(x) || !oldid || !newid || !x->namechanges) return;
    (*x->namechanges)[oldid] = newid;
}

symbol *jpatcher_getnamechange(jpatcher *x, symbol *id)
{
    // An id without a recorded change comes back as it is, so callers can pass any id through. One
    // step is followed: with a to b and b to c recorded, a gives b.
    if (!jpatcher_valid(x) || !id || !x->namechanges) return id;
    auto it = x->namechanges->find(id);
    return it == x->namechanges->end() ? id : it->second;
}

uint64_t jpatcher_tempmark(jpatcher *x)
{
    return jpatcher_valid(x) ? x->tempmark : 0;
}

// ---- the class -------------------------------------------------------------------------

namespace {

object *toppatcher_hook(object *patcher)
{
    return reinterpret_cast<object *>(jpatcher_gettoppatcher(reinterpret_cast<jpatcher *>(patcher)));
}

}  // namespace

void jpatcher_initclass(void)
{
    // Makes repeated calls harmless. If class_new fails the pointer stays null, so a later call
    // tries again.
    if (s_jpatcher_class) return;
    ruvclass *c =
        class_new("jpatcher", reinterpret_cast<method>(jpatcher_new), reinterpret_cast<method>(jpatcher_free),
                  sizeof(jpatcher), nullptr, atomtype_gimme, 0);
    if (!c) return;
    class_obexoffset_set(c, offsetof(jpatcher, obex));
    jpatcher_register_attributes(c);
    jpatcher_register_lock_messages(c);
    jpatcher_register_notify_methods(c);
    jpatcher_register_loadbang_methods(c);
    jpatcher_register_dictionary_methods(c);
    jpatcher_register_box_methods(c);
    jpatcher_register_connect_methods(c);
    jpatcher_register_legacy_methods(c);
    jpatcher_register_legacy_line_methods(c);
    jpatcher_register_name_methods(c);
    jpatcher_register_save_methods(c);
    jpatcher_register_mark_methods(c);
    jpatcher_register_bulk_methods(c);
    jpatcher_register_view_methods(c);
    jpatcher_register_own_messages(c);
    jpatcher_register_context_methods(c);
    jpatcher_register_link_methods(c);
    jpatcher_register_obtrusive_methods(c);
    jpatcher_register_script_methods(c);
    jpatcher_register_window_methods(c);
    jpatcher_register_dependency_methods(c);
    jpatcher_register_find_methods(c);
    jpatcher_register_workspace_methods(c);
    jpatcher_register_filewatch_methods(c);
    jpatcher_end_message_marks(c);
    jpatcher_class_style_init(c);
    class_register(jp_syms().nobox, c);
    // Set only once everything is registered, because jpatcher_valid and jpatcher_new take a
    // non-null pointer to mean that the class is ready for use.
    s_jpatcher_class = c;
    // Message delivery finds the top-level patcher of a subpatcher through this.
    outlet_patcher_hooks hooks{};
    hooks.toppatcher = toppatcher_hook;
    jpatcher_obtrusive_hooks(&hooks);
    outlet_set_patcher_hooks(&hooks);
}
