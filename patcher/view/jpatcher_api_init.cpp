// Start-up of the patcher layer: the patcher symbol table, the classes of the
// patcher document in their registration order, the ".json" file format and the
// patcher document opener of the loader.
#include <atomic>
#include <initializer_list>

#include "graphics/jgraphics/mgraphics_internal.h"
#include "kernel/objects/class_internal.h"
#include "objects/ui/uiboxes.h"
#include "patcher/boxes/box_layer.h"
#include "patcher/document/jpatcher_internal.h"
#include "patcher/view/jpatcherholder.h"
#include "patcher/view/patcherview_internal.h"
#include "patcher/view/popup_holder.h"
#include "patcher/view/vellwind.h"
#include "ruv/boxstyle.h"
#include "ruv/caption.h"
#include "ruv/clipboard.h"
#include "ruv/colorpanel.h"
#include "ruv/colorpopup.h"
#include "ruv/dispatch.h"
#include "ruv/ipc.h"
#include "ruv/jbpatcher.h"
#include "ruv/jglbox.h"
#include "ruv/jgraphics.h"
#include "ruv/jgraphics_tester.h"
#include "ruv/jinlet.h"
#include "ruv/jpatcher_classfactory.h"
#include "ruv/jpatchercontroller.h"
#include "ruv/jweb.h"
#include "ruv/mgraphics.h"
#include "ruv/midifile.h"
#include "ruv/newobj.h"
#include "ruv/objectcollection.h"
#include "ruv/parameter_map.h"
#include "ruv/patchertabs.h"
#include "ruv/patcherview.h"
#include "ruv/path.h"
#include "ruv/pluginhost.h"
#include "ruv/qd.h"
#include "ruv/sndfile.h"
#include "ruv/symbol.h"
#include "ruv/textfield.h"

namespace {

// The texts the patcher, box, cord, view and text-field code compares against.
const char *const kPatcherSymbolTexts[] = {
    "object", "patcher", "jpatcher", "jpatchline", "patcherview", "juiobject", "patchernotify", "boxnotify",
    "linenotify", "user", "rect", "free", "imbed", "unimbed", "snaptogrid", "invis", "toolbarvisible",
    "newobject", "redraw", "redrawcontents", "textchanged", "grabfocus", "bfixwidth", "inletoutlet",
    "freecontainedview", "rebuildcontainedview", "viewvisibility", "viewvisibilitychanged", "linechanged",
    "box", "count", "locked", "firstobject", "lastobject", "firstline", "firstview", "title", "name",
    "filepath", "savefilepath", "filename", "dirty", "bglocked", "bghidden", "fghidden", "showcaption",
    "hidecaption", "font", "bgcolor", "locked_bgcolor", "editing_bgcolor", "gridsize", "controller",
    "ruvclass", "parentclass", "parentpatcher", "toppatcher", "scrolloffset", "scrollorigin", "wind",
    "noedit", "collective", "cansave", "newdefault", "connect", "hiddenconnect", "disconnect", "apply",
    "applydeep", "applyif", "applydeepif", "remove", "getnamed", "getlogical", "bringtofront", "sendtoback",
    "unlockedinteraction", "presentation_rect", "patching_rect", "position", "presentation_position",
    "patching_position", "size", "presentation_size", "patching_size", "hint", "fontname", "fontsize",
    "fontface", "textcolor", "hidden", "nextobject", "prevobject", "varname", "id", "canhilite", "zorder",
    "color", "background", "ignoreclick", "hide", "show", "move", "offset", "respondtoclick", "#PD",
    "appversion", "major", "minor", "revision", "architecture", "x86", "x64", "modernui", "drawfirstin",
    "outline", "growy", "growboth", "nogrow", "drawinlast", "transparent", "mousedragdelta", "textfield",
    "opaque", "useimagebuffer", "message", "help", "subpatcher", "understands", "startpoint", "endpoint",
    "pending", "nummidpoints", "midpoints", "box1", "outletnum", "box2", "inletnum", "boundingbox",
    "straightthresh", "straightstart", "straightend", "nextline", "visible", "presentation", "zoomfactor",
    "nextview", "jgraphics", "topview", "insertsegment", "removesegment", "setmidpoint", "completeconnection",
    "focusgained", "focuslost", "key", "keyfilter", "mouseenter", "mousemove", "mousedown", "mousedrag",
    "mouseup", "mousedoubleclick", "mousewheel", "mouseleave", "dropfiles", "moved", "resized", "vis", "bcut",
    "bcopy", "bpaste", "bpastepic", "bclear", "bundo", "bredo", "owner", "textmargins", "editonclick",
    "selectallonedit", "noactivate", "readonly", "wordwrap", "useellipsis", "autoscroll", "wantsreturn",
    "wantstab", "underline", "autofixwidth", "emptytext", "justification", "red", "green", "blue", "alpha",
    "rgba", "set", "defaultname", "varname_set", "varname_unset",
    // the patcher class's own
    "#S", "pluginterface", "plugcontext", "##obexprototype##", "inhibit_subpatcher_vis", "vellowner",
    "jpatcher_snaphotlist", "###box###", "###pluginvol###", "###pluginfilename###", "param_valuechanged",
    "defaultupdatetransaction", "patcherattrchange", "notifypreview", "styles", "projectpatcher",
    "fileversion", "saveundostack", "isolateaudio", "snippetinfo"};

// Looks up each text once and keeps the symbol in a field. gensym gives the same pointer for the
// same text, so code that holds this table can compare pointers instead of strings.
JpSyms make_syms()
{
    // Value-initialised, so a field that is not assigned below is null rather than an arbitrary
    // pointer. A field added to JpSyms needs its own line here.
    JpSyms s{};
    auto g = [](const char *t) { return gensym(t); };
    s.empty = g("");
    s.nobox = g("nobox");
    s.box = g("box");
    s.jpatcher = g("jpatcher");
    s.jpatchline = g("jpatchline");
    s.dictionary = g("dictionary");
    s.patcher = g("patcher");
    s.boxes = g("boxes");
    s.lines = g("lines");
    s.patchline = g("patchline");
    s.pound_P = g("#P");
    s.pound_B = g("#B");
    s.pound_PD = g("#PD");
    s.pound_S = g("#S");
    s.obj_format_unused = g("obj");
    s.patchernotify = g("patchernotify");
    s.boxnotify = g("boxnotify");
    s.linenotify = g("linenotify");
    s.free = g("free");
    s.redraw = g("redraw");
    s.redrawcontents = g("redrawcontents");
    s.newobject = g("newobject");
    s.varname_set = g("varname_set");
    s.varname_unset = g("varname_unset");
    s.patching_rect = g("patching_rect");
    s.loadbang = g("loadbang");
    s.closebang = g("closebang");
    s.freebang = g("freebang");
    s.preset = g("preset");
    s.loadmess = g("loadmess");
    s.patcherargs = g("patcherargs");
    s.loadbang_start = g("loadbang_start");
    s.loadbang_parameter = g("loadbang_parameter");
    s.loadbang_vudoz = g("loadbang_vudoz");
    s.loadbang_internal = g("loadbang_internal");
    s.loadbang_loadbang = g("loadbang_loadbang");
    s.loadbang_end = g("loadbang_end");
    s.aftersnapshotrestore = g("aftersnapshotrestore");
    s.subpatcher = g("subpatcher");
    s.ruvclass = g("ruvclass");
    s.id = g("id");
    s.varname = g("varname");
    s.appendtodictionary = g("appendtodictionary");
    s.source = g("source");
    s.destination = g("destination");
    s.hidden = g("hidden");
    s.begintransaction = g("begintransaction");
    s.endtransaction = g("endtransaction");
    s.title = g("title");
    s.visible = g("visible");
    s.locked = g("locked");
    s.lockedset = g("lockedset");
    s.linechanged = g("linechanged");
    s.snaptogrid = g("snaptogrid");
    s.bglocked = g("bglocked");
    s.enablehscroll = g("enablehscroll");
    s.enablevscroll = g("enablevscroll");
    s.locked_bgcolor = g("locked_bgcolor");
    s.bgcolor = g("bgcolor");
    s.toolbarid = g("toolbarid");
    s.owner = g("owner");
    s.getholder = g("getholder");
    s.viewownswindow = g("viewownswindow");
    s.rect = g("rect");
    s.setrect = g("setrect");
    s.presentation = g("presentation");
    s.zoomfactor = g("zoomfactor");
    s.g_ruv_newest = g("g_ruv_newest");
    s.g_ruv_newest_box = g("g_ruv_newest_box");
    s.boxtextinfo = g("boxtextinfo");
    s.text = g("text");
    s.realclass = g("realclass");
    s.appversion = g("appversion");
    s.major = g("major");
    s.minor = g("minor");
    s.revision = g("revision");
    s.architecture = g("architecture");
    s.x64 = g("x64");
    s.x86 = g("x86");
    s.modernui = g("modernui");
    s.fileversion = g("fileversion");
    s.classnamespace = g("classnamespace");
    s.dependency_cache = g("dependency_cache");
    // The text has three signs on either side, unlike the field's name. It must stay the same as
    // the entry in kPatcherSymbolTexts, or the two would be different symbols.
    s.pound_pound_box = g("###box###");
    s.clean = g("clean");
    s.vis = g("vis");
    s.commandupdate = g("commandupdate");
    s.attr_modified = g("attr_modified");
    s.patcherattrchange = g("patcherattrchange");
    s.getname = g("getname");
    s.understands = g("understands");
    s.jsave = g("jsave");
    s.count = g("count");
    s.lineconnected = g("lineconnected");
    s.linedisconnected = g("linedisconnected");
    s.hint = g("hint");
    s.annotation = g("annotation");
    s.presentation_rect = g("presentation_rect");
    s.nextobject = g("nextobject");
    s.prevobject = g("prevobject");
    s.textfield = g("textfield");
    return s;
}

// Set by the first jpatcher_api_init and not cleared in this code, so the start-up sequence runs
// once per process.
std::atomic<bool> g_api_initialised{false};

}  // namespace

// Null until jp_syms_made has run once, then it points at that function's static table for good.
// Readers must allow for the null.
std::atomic<const JpSyms *> g_jp_syms{nullptr};

// Builds the table at the first call and publishes its address. The language makes the
// initialisation of a local static happen once even when several threads arrive together, so they
// all get the same table, and a repeated call merely stores the same address again.
const JpSyms &jp_syms_made()
{
    static const JpSyms syms = make_syms();
    // The release order makes the filled-in table visible to a thread that reads the pointer with
    // acquire order. With a relaxed store such a thread could see the pointer before the symbols
    // behind it.
    g_jp_syms.store(&syms, std::memory_order_release);
    return syms;
}

// Makes the patcher layer's symbols in advance and then has the JpSyms table ready. Many texts,
// such as "box" and "patcher", stand both in the list and in make_syms. That does no harm, because
// the second gensym finds the symbol the first one made.
void jpatcher_syms_init(void)
{
    // The returned symbols are dropped on purpose: the call is made for the entry it leaves in the
    // symbol table.
    for (const char *text : kPatcherSymbolTexts) gensym(text);
    (void)jp_syms();
}

// Tells the file format table that the suffix ".json" means the type "JSON". It needs the
// application object to be bound to its symbol already. Without that object, or if its class has
// no "fileformat" method, it returns without a message and registers nothing.
void jpatcher_registerfileformats(void)
{
    // Static, so the four symbols are looked up at the first call only.
    static symbol *application = gensym("ruv");
    static symbol *fileformat = gensym("fileformat");
    static symbol *suffix = gensym(".json"), *type = gensym("JSON");
    // The application object is found through its symbol's thing. It is tested for null and for a
    // freed object before zgetfn looks into its class.
    object *app = static_cast<object *>(application->thing);
    if (!app || object_isnogood(app) || !zgetfn(app, fileformat)) return;
    // The row the application object's "fileformat" message takes, handed to the table
    // directly: a message would make every method object of the application's class,
    // which nothing else at start-up asks for.
    atom row[2];
    // The order counts: the suffix goes first and the type second, giving the row (".json",
    // "JSON").
    atom_setsym(row, suffix);
    atom_setsym(row + 1, type);
    fileformat_addatoms(2, row);
}

namespace {

// One class to be made later: the name that sets it off and the function that makes it. The
// function is kept as a pointer and is not called while the entry is being registered.
struct DeferredClass {
    const char *name;
    void (*make)(void);
};

// Classes made when first looked up by name (or their namespace is listed), so that
// they cost nothing at start-up.
void defer_classes(const char *name_space, std::initializer_list<DeferredClass> classes)
{
    // The list lives only for the length of this call. What is passed on is a symbol and a
    // function pointer per entry, so nothing refers to the list afterwards.
    symbol *ns = gensym(name_space);
    for (const DeferredClass &c : classes) class_register_deferred(ns, gensym(c.name), c.make);
}

// Box classes that few documents name are made when a patch first names one.
void register_rare_boxes()
{
    // "dict.view" and "dvwindow" share one maker, so a look-up of either name leads to
    // dictionaryview_initclass. To add a rare box, put its name and maker here and leave its
    // initclass out of jpatcher_api_init, or it would be made at start-up after all.
    defer_classes("box", {
                             {"jweb", jweb_initclass},
                             {"jgraphics_tester", jgraphics_tester_initclass},
                             {"filldemo", filldemo_initclass},
                             {"dict.view", dictionaryview_initclass},
                             {"dvwindow", dictionaryview_initclass},
                             {"results", results_initclass},
                             {"playcircle", playcircle_initclass},
                             {"colorwell", colorwell_initclass},
                             {"rectbar", rectbar_initclass},
                         });
}

// The holders of a patcher view inside a host program's window, of a pop-up and of a
// patcher in a window of its own: only a view that is shown makes one, by name.
void register_view_holders()
{
    // The namespace and name here must match what the maker itself registers.
    // jpatcherholder_initclass, for one, calls class_register with "nobox" for a class named
    // "jpatcherholder". A name spelt differently here would not be the one a look-up of that class
    // asks for.
    defer_classes("nobox", {
                               {"vellwind", vellwind_initclass},
                               {"jpopupholder", jpopupholder_initclass},
                               {"jpatcherholder", jpatcherholder_initclass},
                           });
}

}  // namespace

// The classes of subsystems 5 to 16 register here, each at its place in the order;
// classes that do not exist yet are left out rather than registered empty.
void jpatcher_api_init(void)
{
    // exchange returns the old value, so only the first caller sees false and goes on. The flag is
    // set before the work starts, which means a call made from inside one of the steps below
    // returns at once instead of starting the sequence again.
    if (g_api_initialised.exchange(true)) return;
    // Symbols come before everything else, so the class steps that follow find the patcher's texts
    // already in the table.
    jpatcher_syms_init();
    undomanager_initclass();
    jpatchercontroller_initclass();
    jpatcher_initclass();
    jpatcher_classfactory_initclass();
    patchertabimpl_initclass();
    mgraphics_registerdeferred();
    style_initclass();
    jgraphics_init();
    patcherview_initjuce();
    textfield_initclass();
    jinlet_registerdeferred();
    qd_initclass();
    colorpanel_initclass();
    // Only names and makers are recorded here. The three holder classes do not exist after this
    // call; a look-up makes them.
    register_view_holders();
    jglbox_initclass();
    // As with the view holders, this records names without running a maker, so its cost is one
    // small entry per box class.
    register_rare_boxes();
    colorpopup_initclass();
    jpatchline_initclass();
    jbpatcher_registerdeferred();
    jbogus_registerdeferred();
    jnewobj_initclass();
    patcherview_initclass();
    boxlayer_initclass();
    clipboard_initclass();
    objectcollection_initclass();
    caption_initclass();
    jmidifile_initclass();
    jsoundfile_initclass();
    parameter_map_init();
    jpluginwrapper_initclass();
    jaudiowrapper_initclass();
    // Dependency lists register in the loader's own start-up step before this one.
    jpatcher_registerfileformats();
    jpatcher_register_opener();
    // HTTP requests and the message wrapper.
    jipcwrapper_initclass();
}
