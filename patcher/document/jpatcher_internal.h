// The patcher record and what the files of the patcher layer share about it: the
// symbols they compare against, the class pointers, and small helpers over the box,
// cord and view lists.
#pragma once

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "kernel/containers/pointer_map.h"
#include "patcher/document/box_id_table.h"
#include "patcher/document/cords_at_box.h"
#include "patcher/document/cords_by_box.h"
#include "ruv/atom.h"
#include "ruv/jbox.h"
#include "ruv/json.h"
#include "ruv/linklist.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

// The boxes of a large document lie scattered among the blocks its dictionary used
// while it opened, so few whole pages come free at the end of the heap when the
// dictionary or the patcher goes: for a top-level patcher of at least this many boxes
// every free page is then given back.
constexpr size_t kLargePatcherBoxes = 2000;
// Gives the allocator's free pages back, and the pages of the live-object registry
// that only the freed objects used.
RUV_API void jpatcher_give_back_memory();
// Makes a top-level patcher from a read document that the caller gives up, as the
// opener does: each box's and cord's entry is freed as soon as it has been made, while
// it is still in the caches, instead of the whole document long after, and the rest
// once the patcher is made. The document is freed in every case; null when no patcher
// could be made.
RUV_API jpatcher *jpatcher_new_fromdocument(dictionary *d);
namespace ruv_attr_deferred {
struct List;
}

namespace ruv::json {
struct PassedDocument;
}
// The same from a document whose boxes and cords the reader left in its text: each
// entry is read from the text as its box or cord is made. The document's dictionary is
// freed in every case; its text stays the caller's.
RUV_API jpatcher *jpatcher_new_frompassed(ruv::json::PassedDocument &doc);
// The same from the document's patcher dictionary alone, as a patcher held in a box of
// another is made: what the document holds beside it is not read.
RUV_API jpatcher *jpatcher_new_frompassed_patcher(ruv::json::PassedDocument &doc);
// Reads a patcher document file and makes its top-level patcher, as the program opens
// a document: null, with the reason on the console, when the file holds no patcher.
RUV_API jpatcher *jpatcher_readdocument(const char *name, short path);

// Status codes as ruv_err values, for conditional expressions.
constexpr ruv_err kGenericErr = RUV_ERR_GENERIC;
constexpr ruv_err kInvalidPtr = RUV_ERR_INVALID_PTR;

using ObjectList = std::vector<object *>;

// Where a walk over one of a patcher's lists last found its object. A walk asks for
// the neighbour of the object it was just given, so looking there first makes it
// linear instead of quadratic; the hint is only ever checked, never trusted.
struct ObjectListHint {
    const ObjectList *list = nullptr;
    size_t index = 0;
};

// The place of o in list (its size when absent), looked for first where the hint says.
inline size_t objectlist_index(const ObjectList &list, object *o, const ObjectListHint &hint)
{
    if (hint.list == &list && hint.index < list.size() && list[hint.index] == o) return hint.index;
    return static_cast<size_t>(std::find(list.begin(), list.end(), o) - list.begin());
}
using SymbolMap = std::unordered_map<symbol *, object *>;
using NameChangeMap = std::unordered_map<symbol *, symbol *>;

// Where one cord can be hit, rounded outward to single precision: the cord hit test
// reads these side by side instead of one record per cord.
struct jpatcher_cordbounds {
    float left, top, right, bottom;
};
using CordBoundsList = std::vector<jpatcher_cordbounds>;

// A set of pointers (boxes, classes): the load-time pass asks it of every box of a
// patcher, so a question costs one probe of a small table.
class PointerSet {
public:
    bool contains(const void *p) const { return map_.find(p) != nullptr; }
    // False when memory ran out and p is not in the set.
    bool insert(const void *p) { return map_.set(p, 1); }
    void erase(const void *p) { map_.erase(p); }
    void clear() { map_.clear(); }
    bool empty() const { return map_.empty(); }
    template <typename Fn>
    bool all_of(Fn fn) const
    {
        return map_.all_keys(fn);
    }

private:
    ruv_containers::PointerMap<const void *, char> map_;
};

// What the load-time and free-time passes and the walks over subpatchers know of a
// patcher's boxes without reading them. Each box is looked at once, as it becomes
// ready (its object made, its records still in the caches): whether it or its object
// may answer "loadbang", "aftersnapshotrestore", "freebang" or "subpatcher". Those
// that may are kept; of the others only their classes, which stay silent until code
// changes a class (the count of changes moves, and the classes are asked again) or
// frees one. A pass then reads only the boxes kept, while every box of the patcher
// was looked at and nothing made the record unsure.
struct LoadListeners {
    PointerSet boxes;       // boxes that may answer, or whose object changed since
    PointerSet silent;      // classes of boxes and objects found to answer neither
    size_t unexamined = 0;  // boxes listed and not yet looked at
    uint64_t changes = 0;   // the count of changes at which silent last held
    uint64_t freed = 0;     // classes freed when silent was begun
    bool sure = true;       // false once a class of silent may answer, until a full walk
};

// The patcher record. Lists are kept oldest first, so that "newest first" is a walk
// from the back and making a box is an append; index 0 of the public functions is
// the newest element. Newest first, the box list is the drawing order from the back:
// a new box starts behind the others, and the front is the list's oldest end.
struct _jpatcher {
    object ob;
    void *obex;
    ObjectList *boxes;
    ObjectList *lines;  // owns the cords
    // The cords of lines by the box each came from when listed (null for one begun at
    // its inlet end), oldest first: finding a cord looks at the few leaving its box
    // rather than at every cord, which made each new cord cost more than the last.
    CordsByBox *cordsfrom;
    // The cords of lines by each box they touch, made when a patcher of many cords
    // frees or moves its boxes (see CordsAtBox).
    CordsAtBox *cordsat;
    // Beside each cord of lines, in the same order, where it can be hit (all-covering
    // while its path is not built). Renumbered at the next hit test when stale.
    CordBoundsList *linebounds;
    char lineboundsstale;
    // The ports some listed cord ends at, asked for every port of every box at each
    // paint: made again from lines at the first question after a cord was made, freed
    // or given its other end (portsstale).
    struct jpatcher_portset *connectedports;
    char portsstale;
    ObjectList *views;  // not owned
    object *box;        // the box that shows this patcher, if any
    long loadbang_serial;
    LoadListeners *loadlisteners;
    void *nextloadbang;
    double rect[4];  // "defrect"; "rect" reads the first held view first
    symbol *title;
    symbol *name;
    symbol *filename;
    long path;
    short savepath;  // the folder a save is writing to, only while it writes
    long nextboxid;
    double locked_bgcolor[4];
    object *controller;
    object *redrawqueue;
    struct _jpatcheranimator *animator;  // made on first use
    object *project;
    char ownsproject;            // the project goes with the patcher
    symbol *originalfile;        // the file a legacy document was imported from
    void *mixerqelem;            // made on first use
    SymbolMap *boxnames;         // varname -> box
    NameChangeMap *namechanges;  // old id -> new id, only during a paste
    ObjectList *pvars;           // the named-value objects of this patcher, not owned
    ObjectList *newobjlog;
    jpatcher *parentpatcher;
    object *parentbox;
    object *lastobject;
    object *lastline;
    long hidenext;
    long legacylinecount;
    double offset[2];
    char listsbusy;
    char locked;
    char noedit;
    char abstraction;
    char cansave;
    char bglocked;
    char compiled;
    char freed;
    object *assoc;
    double gridsize[2];
    double scale[2];
    double inlettargetwidth;
    double inletscaleratio;
    double locked_iocolor[4];
    double unlocked_iocolor[4];
    int32_t boxanimatetime;
    char presentation;
    char enablehscroll;
    char enablevscroll;
    char openinpresentation;
    char toolbarvisible;
    symbol *toolbarid;
    symbol *fontname;
    double fontsize;
    int32_t fontface;
    symbol *globalpatchername;
    symbol *patcherid;
    object *collective;
    symbol *defaultfocusbox;
    double editing_bgcolor[4];
    double default_plcolor[4];
    char editedabstraction;
    char viewdragging;
    char gridonopen;
    char gridsnaponopen;
    char importing;
    char legacyimport;
    char visited;
    char save_frozen_text;
    char bulkupdate;
    double inletinset;
    double default_sigplcolor[4];
    double default_matrixplcolor[4];
    double openrect[4];
    long fileversion;
    uint64_t tempmark;
    double zoomfactor;
    double devicewidth;
    double deviceheight;
    symbol *classnamespace;
    char showrootpatcherontab;
    // The tab entries this patcher shows, in tab order; null while it shows none.
    ObjectList *tabs;
    // The patcher's own tab entry (owned): as a tab of its parent, or the root tab of
    // its own list.
    object *tabobject;
    char lockededit;
    char statusbarvisible;
    char showcpuusage;
    symbol *description;
    symbol *digest;
    symbol *tags;
    object *saver;
    char ishelpfile;
    char construction;  // bit 0 being built, 0x10 inside a loading context, 0x20 known
    char newviewdisabled;
    char workspacedisabled;
    char isolateaudio;
    char lefttoolbarpinned;
    char toptoolbarpinned;
    char righttoolbarpinned;
    char bottomtoolbarpinned;
    char toolbars_unpinned_last_save;
    char tallnewobj;
    // Toolbar items this patcher adds to or takes from its windows' toolbars; null
    // until the first one.
    std::vector<symbol *> *toolbaradditions;
    std::vector<symbol *> *toolbarexclusions;
    // The keys of the patcher's document entry that nothing of this version reads or
    // writes (a document written by hand, or by a newer version): written back after
    // the patcher's own. Owned, or null.
    dictionary *keptkeys;
    char objectsnaponopen;
    symbol *subpatcher_template;
    BoxIdTable *boxids;  // every box by its id
    double default_multichannelplcolor[4];
    char helpsidebarclosed;
    int64_t savedserial;  // the controller's top serial number when the document was saved
    // Box drawing defaults: io heights 8, border 1 in grey; the first value is the
    // selection inset the canvas reads.
    double box_selectioninset;
    double box_inletheight;
    double box_outletheight;
    double box_inletvoffset;
    double box_outletvoffset;
    double box_borderthickness;
    double box_bordercolor[4];
    // Cord look defaults read by cord drawing.
    double line_shadowoffset;
    double line_contrast;
    double line_hilite;
    double line_alpha;
    double line_dim;
    double line_shadowalpha;
    double line_selected;
    double line_selectedalpha;
    double line_curvefactor;
    double line_curvemin;
    double line_width;
    double line_outlinewidth;
    // Style-governed colours the patcher may set for its boxes (red, green, blue,
    // alpha); "darkcolor" and "lightcolor" share the text colour.
    double style_bgcolor[4];
    double style_bgfillcolor[4];
    double style_color[4];
    double style_elementcolor[4];
    double style_selectioncolor[4];
    double style_accentcolor[4];
    double style_stripecolor[4];
    double style_textcolor[4];
    double style_textcolor_inverse[4];
    double style_patchlinecolor[4];
    double style_clearcolor[4];
    char style_textjustification;
    // The id the box made last in this patcher read from its entry, so that the patcher
    // tells a renamed duplicate without reading the entry again; held only until the
    // patcher has looked at that box.
    object *givenid_box;
    dictionary *givenid_entry;
    BoxIdKey givenid_key;
    // The DSP chain the patcher was given ("setdspchain"); it counts the patcher.
    object *dspchain;
    struct jpatcher_dependencies *dependencies;  // the explicit ones; null while none
    struct _dependencylist *dependencylist;      // the computed one, made on first request
    object *filewatcher;                         // the watch of the patcher's own file
    // The obtrusive errors (dictionaries, owned) the window shows the first of; made
    // with the first one.
    linklist *obtrusiveerrors;
};

// The symbols of the patcher layer, made once by jpatcher_syms_init.
struct JpSyms {
    symbol *empty, *nobox, *box, *jpatcher, *jpatchline, *dictionary, *patcher, *boxes, *lines, *patchline,
        *pound_P, *pound_B, *pound_PD, *pound_S, *obj_format_unused, *patchernotify, *boxnotify, *linenotify,
        *free, *redraw, *redrawcontents, *newobject, *varname_set, *varname_unset, *patching_rect, *loadbang,
        *closebang, *freebang, *preset, *loadmess, *patcherargs, *loadbang_start, *loadbang_parameter,
        *loadbang_vudoz, *loadbang_internal, *loadbang_loadbang, *loadbang_end, *aftersnapshotrestore,
        *subpatcher, *ruvclass, *id, *varname, *appendtodictionary, *source, *destination, *hidden,
        *begintransaction, *endtransaction, *title, *visible, *locked, *lockedset, *linechanged, *snaptogrid,
        *bglocked, *enablehscroll, *enablevscroll, *locked_bgcolor, *bgcolor, *toolbarid, *owner, *getholder,
        *viewownswindow, *rect, *setrect, *presentation, *zoomfactor, *g_ruv_newest, *g_ruv_newest_box,
        *boxtextinfo, *text, *realclass, *appversion, *major, *minor, *revision, *architecture, *x64, *x86,
        *modernui, *fileversion, *classnamespace, *dependency_cache, *pound_pound_box, *clean, *vis,
        *commandupdate, *attr_modified, *patcherattrchange, *getname, *understands, *jsave, *count,
        *lineconnected, *linedisconnected, *hint, *annotation, *presentation_rect, *nextobject, *prevobject,
        *textfield;
};
// The symbols, made on first use; read through the pointer once made (the box code
// asks for them dozens of times per box).
extern std::atomic<const JpSyms *> g_jp_syms;
const JpSyms &jp_syms_made();
inline const JpSyms &jp_syms()
{
    const JpSyms *s = g_jp_syms.load(std::memory_order_acquire);
    return s ? *s : jp_syms_made();
}

extern ruvclass *s_jpatcher_class;
extern ruvclass *s_jpatchline_class;

// Live-object checks that never read freed memory.
bool jpatcher_valid(const void *x);
// The box of an id in its compact form (jpatcher_getboxfromid without the symbol).
object *jpatcher_getboxfromidkey(jpatcher *x, BoxIdKey key);
// The same for a patcher known to be live, with boxes.
object *jpatcher_findboxid(jpatcher *x, BoxIdKey key);
// Puts the tables of boxes by id and cords by box to sleep after a document's load
// (see BoxIdTable and CordsByBox).
void jpatcher_lookups_sleep(jpatcher *x);
// A free id "obj-N", without its symbol.
BoxIdKey jpatcher_newobjidkey(jpatcher *x);
bool jbox_valid(const void *x);
bool jpatchline_valid(const void *x);

// Iterating newest first over a copy, so that callbacks may change the list.
inline ObjectList newest_first(const ObjectList *list)
{
    if (!list) return {};
    return ObjectList(list->rbegin(), list->rend());
}

// The boxes in drawing order, the backmost first.
inline ObjectList back_to_front(const ObjectList &boxes)
{
    return newest_first(&boxes);
}

// The patcher currently bound to "#P" and to "#B" (the patcher and box being built).
object *jp_bound(symbol *s);
void jp_bind(symbol *s, void *value);

// Helpers shared by the patcher's files.
// Appends the "styles" list: one dictionary per style of the patcher's own table, or
// only those of the names given; nothing when there are none.
void jpatcher_appendstyles(jpatcher *x, dictionary *d, const std::vector<symbol *> *only);
void jpatcher_register_attributes(ruvclass *c);
void jpatcher_register_notify_methods(ruvclass *c);
void jpatcher_register_view_methods(ruvclass *c);
void jpatcher_register_loadbang_methods(ruvclass *c);
// The record of a patcher's boxes that the passes over them keep (LoadListeners): made
// with the patcher; a box listed in the patcher, unlisted, made ready (first
// jbox_ready), and given another object; a class freed.
LoadListeners *jpatcher_loadlisteners_new();
void jpatcher_loadlisteners_linked(jpatcher *x, object *box);
void jpatcher_loadlisteners_unlinked(jpatcher *x, object *box);
void jpatcher_loadlisteners_ready(jbox *b);
void jpatcher_loadlisteners_objectset(jbox *b);
void jpatcher_loadlisteners_classfreed();
void jpatcher_register_dictionary_methods(ruvclass *c);
void jpatcher_register_box_methods(ruvclass *c);
// Deletes the box at once, or, while a message is being delivered (the box may be its
// sender, or one up the chain that goes on sending when it returns), once the event
// is done.
void jpatcher_deleteobj_afterdelivery(jpatcher *x, object *box);
void jpatcher_doboxnotify(jpatcher *x, object *box, symbol *s);
// jpatcher_linkbox for a patcher the caller has found valid and a box of a box class.
void jpatcher_linkbox_of(jpatcher *x, object *box);
void jpatcher_redrawqfn(jpatcher *x);
long jpatcher_visibleviewcount(jpatcher *x);
// The same for a patcher the caller has just found valid.
long jpatcher_visibleviewcount_of(jpatcher *x);
// Readies a box made while its patcher had no visible view for the patcher's first
// showing: its size rules, skipped until now, apply from here on.
void jpatcher_update_box_before_vis(jpatcher *x, object *box);
void jpatchline_free_for_box(jpatcher *x, object *box);
void jpatchline_updateifboxmarked(jpatcher *x, uint64_t mark);
// Sets or clears the cord's temporary mark; nothing for anything that is not a live cord.
void jpatchline_setmark(object *l, bool on);
// The cord's temporary mark; false for anything that is not a live cord.
bool jpatchline_marked(object *l);
void jpatcher_register_mark_methods(ruvclass *c);
void jpatcher_register_bulk_methods(ruvclass *c);
void jpatcher_register_script_methods(ruvclass *c);
void jpatcher_register_window_methods(ruvclass *c);
// Drops the patcher's box listeners (the listeners themselves are not owned).
void jpatcher_forget_boxlisteners(jpatcher *x);
void jpatcher_update_lines_of_box(jpatcher *x, object *box);
// A listed cord was given box at one end, where before stood `was` (or nothing).
void jpatcher_cord_end_given(jpatcher *x, object *line, object *was, object *box);
// The cords with an end at box, newest first, as a walk over lines from its newest
// meets them.
RUV_API ObjectList jpatcher_cords_at_box(jpatcher *x, object *box);
// The cord bounds table (jpatcher_geometry.cpp): a cord appended, a cord taken out,
// and a listed cord's hit bounds built (hitbounds) or dropped (null).
void jpatcher_linebounds_link(jpatcher *x, object *line);
void jpatcher_linebounds_unlink(jpatcher *x);
// Whether a listed cord ends at the box's inlet (outlet nonzero: outlet) index, from the
// patcher's set of connected ports; jpatcher_ports_changed marks that set stale (a
// cord's end moved or the list changed).
bool jpatcher_port_connected(jpatcher *x, const object *box, long index, long outlet);
void jpatcher_ports_changed(jpatcher *x);
void jpatcher_ports_free(jpatcher *x);
void jpatcher_linebounds_note(jpatcher *x, object *line, int64_t slot, const double *hitbounds);
object *jpatchline_make(jpatcher *x, long argc, atom *argv);
// The cord of a patchline dictionary (what "newpatchline" makes of an entry holding
// one), for a patcher and a dictionary the caller has checked.
object *jpatcher_newpatchline_of(jpatcher *x, dictionary *patchline);
void jpatcher_register_opener(void);
void jpatcher_register_name_methods(ruvclass *c);
void jpatcher_register_save_methods(ruvclass *c);
// The patcher's own messages (jpatcher_messages.cpp): the lock messages open the
// message table and start the undocumented mark, which the end call clears.
void jpatcher_register_lock_messages(ruvclass *c);
void jpatcher_register_own_messages(ruvclass *c);
void jpatcher_end_message_marks(ruvclass *c);
void jpatcher_free_messages_state(jpatcher *x);
// The context queries (jpatcher_context.cpp), the links other parts reach the patcher
// through (jpatcher_links.cpp) and the legacy line messages (jpatcher_legacy_lines.cpp).
void jpatcher_register_context_methods(ruvclass *c);
void jpatcher_register_link_methods(ruvclass *c);
// Obtrusive errors (jpatcher_obtrusive.cpp): "forbidclose", the handler of
// object_error_obtrusive and message delivery's error-bar hook.
void jpatcher_register_obtrusive_methods(ruvclass *c);
void jpatcher_obtrusive_hooks(struct _outlet_patcher_hooks *hooks);
void jpatcher_register_legacy_line_methods(ruvclass *c);
void jpatcher_free_links_state(jpatcher *x);
// The global flag that keeps legacy "pop" from showing subpatchers.
long jpatcher_getdontshowsubpatcher(void);
// Up to n boxes nearest below the box's bottom centre, kept in the order found.
long jpatcher_getneighbors(jpatcher *x, object *box, long flags, long n, symbol **excluded, long *count,
                           atom **result);
// "excludetoolbaritem" and "includetoolbaritem", the lists' saved form and their end.
void jpatcher_register_toolbaritem_messages(ruvclass *c);
// The drag and drop hooks and the drop handlers (jpatcher_drag.cpp).
void jpatcher_register_drag_messages(ruvclass *c);
void jpatcher_toolbarmods_appendtodictionary(jpatcher *x, dictionary *d);
void jpatcher_toolbarmods_fromdictionary(jpatcher *x, dictionary *d);
// The styles a patcher dictionary defines join the patcher's; differs: whether one of
// them was defined differently there.
void jpatcher_definestylesfromdictionary(jpatcher *x, dictionary *d, long *differs);
void jpatcher_toolbarmods_free(jpatcher *x);
// Tinges (jpatcher_tinge.cpp): the selection of one view tinted in the patcher's
// other views; the list a kept tinge answers is faded and freed by fadetinges.
struct jpatcher_tingelist;
jpatcher_tingelist *jpatcher_checktinge(jpatcher *x, object *view, long viewcount, long index, long keep);
void jpatcher_fadetinges(jpatcher_tingelist *list);
// A view's own notification ("attr_modified" of its selection, drags and moves).
void jpatcher_tinge_viewnotify(jpatcher *x, symbol *msg, object *view, void *data);
// A view leaving the patcher leaves the tinges kept for a move.
void jpatcher_forget_tinges_of(object *view);
// Tabs (jpatcher_tabs.cpp): the "showontab" value and whether the patcher has its own
// entry; setting it; the patcher put in a box, retitled, or freed.
long jpatcher_showontab_flag(jpatcher *x);
bool jpatcher_has_tabentry(jpatcher *x);
void jpatcher_tabs_setshowontab(jpatcher *x, long flag);
void jpatcher_tabs_imbedded(jpatcher *x);
void jpatcher_tabs_titlechanged(jpatcher *x);
void jpatcher_tabs_free(jpatcher *x);
void jpatcher_register_tab_methods(ruvclass *c);
// The patcher notification delivered from the main thread's low-priority queue.
void jpatcher_patchernotify_deferred(jpatcher *x, symbol *s);
// Calls fn on every live patcher, top-level or not.
RUV_API void jpatcher_eachpatcher(void (*fn)(jpatcher *p, void *data), void *data);
// The patcher registered under a global patcher name, or null.
jpatcher *jpatcher_globalpatcher(symbol *name);
// Keeps the name table in step with a box's "varname_set", "varname_unset" and "free".
void jpatcher_names_boxnotify(jpatcher *x, jbox *b, symbol *s);
int64_t jpatcher_getsavedserial(jpatcher *x);
// The document as it stands counts as saved: each controller's top serial number over
// the patcher and the subpatchers saved with it ("dirty" set to 0 does this too).
void jpatcher_marksaved(jpatcher *x);
// Gives a class's attribute an attribute of its own from text: a label or a category
// as one symbol, anything else parsed as atoms.
void jpatcher_class_attrattr(ruvclass *c, const char *attr, const char *name, const char *type,
                             const char *value);
// The same attribute of an attribute as an entry of a list made once and kept by the
// attributes of many classes (ruv_attr_deferred::List); false when it cannot be kept.
bool jpatcher_attrattr_list_add(ruv_attr_deferred::List *list, const char *name, const char *type,
                                const char *value);
// What the box writes of itself when asked "appendtodictionary" (its saved form), in a
// new dictionary; null when none can be made.
dictionary *jbox_savedform(object *box);
// Appends an array of the object atoms, which it owns from then on.
void jpatcher_appendobjectarray(dictionary *d, symbol *key, std::vector<atom> &items);
// Dependencies (jpatcher_dependencies.cpp), the workspace messages, find and file list,
// and the watch of the patcher's own file.
void jpatcher_register_dependency_methods(ruvclass *c);
void jpatcher_dependencies_free(jpatcher *x);
// The entries of the document's "dependency_cache" for the files the patcher uses.
void jpatcher_dependencycache_entries(jpatcher *x, std::vector<atom> &items);
void jpatcher_register_find_methods(ruvclass *c);
void jpatcher_register_workspace_methods(ruvclass *c);
// Only a top-level patcher keeps a snapshot list; a subpatcher's snapshot keys are
// kept as it read them.
inline bool jpatcher_keeps_snapshotlist(const jpatcher *x)
{
    return !x->parentpatcher;
}
void jpatcher_register_filewatch_methods(ruvclass *c);
void jpatcher_filewatch_free(jpatcher *x);
// The patcher saved over its own file: the file's other clients are told, not its own.
void jpatcher_filewatch_saved(jpatcher *x);
// Writes the patcher's document text (the JSON of its dictionary form, byte for byte)
// to the writer, making each box's and cord's form only as the text reaches it.
ruv_err jpatcher_writesavedform(jpatcher *x, jsonwriter *w);
// The patcher's file name and path are set (it has its own file).
bool jpatcher_hasownfile(jpatcher *x);
// Whether a grid step can be taken: a number greater than 1 (a finite one, so that
// snapping keeps coordinates numbers).
inline bool jpatcher_gridsize_usable(double step)
{
    return step > 1.0 && step < HUGE_VAL;
}
// The patcher at which the running save began (null outside a save).
extern jpatcher *g_jpatcher_savebegin;
// Counts the documents written from the top (each write of g_jpatcher_savebegin).
extern uint64_t g_jpatcher_savepass;
// Leave the placeholder boxes ("jbogus", "juibogus") and "bpatcher" to be made when
// first asked for by name (or by their initclass functions).
void jbogus_registerdeferred(void);
void jbpatcher_registerdeferred(void);
// The same for the inlet and outlet boxes ("inlet", "outlet").
void jinlet_registerdeferred(void);
