// The patcher model's symbol table: the texts the patcher, box, cord, view and text-
// field code compares against, made symbols at start-up, and the symbols the model
// reads through a table, made once on first use.
#include <atomic>

#include "patcher/document/jpatcher_internal.h"
#include "ruv/patcher.h"
#include "ruv/symbol.h"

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

// Makes every symbol of the table in one go. gensym returns the same pointer for the same text, so
// the fields can be compared with == against symbols made anywhere else, including those from the
// text list above.
JpSyms make_syms()
{
    // Zeroed first, so a field added to JpSyms without a line below is null and not garbage. A
    // null field would match no real symbol, which makes a forgotten line show up as a comparison
    // that fails silently.
    JpSyms s{};
    // Shortens the lines below; the text given to it, not the field name, decides which symbol
    // results.
    auto g = [](const char *t) { return gensym(t); };
    s.empty = g("");
    s.nobox = g("nobox");
    // Also the name under which a tab entry attaches itself to the box it watches.
    s.box = g("box");
    s.jpatcher = g("jpatcher");
    s.jpatchline = g("jpatchline");
    s.dictionary = g("dictionary");
    s.patcher = g("patcher");
    s.boxes = g("boxes");
    s.lines = g("lines");
    s.patchline = g("patchline");
    // A "#" cannot stand in a C++ name, so these fields spell it "pound"; the text keeps the sign.
    // The same goes for the field holding "###box###" further down.
    s.pound_P = g("#P");
    s.pound_B = g("#B");
    s.pound_PD = g("#PD");
    s.pound_S = g("#S");
    s.obj_format_unused = g("obj");
    // The three notify texts appear in the start-up list as well. Making a symbol twice does no
    // harm, as the second call finds the first one.
    s.patchernotify = g("patchernotify");
    s.boxnotify = g("boxnotify");
    s.linenotify = g("linenotify");
    s.free = g("free");
    s.redraw = g("redraw");
    s.redrawcontents = g("redrawcontents");
    s.newobject = g("newobject");
    s.varname_set = g("varname_set");
    s.varname_unset = g("varname_unset");
    // The tab code relies on this one twice: to read a box's position and to recognise that the
    // position has changed.
    s.patching_rect = g("patching_rect");
    s.loadbang = g("loadbang");
    s.closebang = g("closebang");
    s.freebang = g("freebang");
    s.preset = g("preset");
    s.loadmess = g("loadmess");
    s.patcherargs = g("patcherargs");
    // Each of these names is a separate symbol; a shared prefix gives no match, since the
    // comparison is by pointer and not by text.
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
    // Different from the next field: the style code saves the attribute "locked_bgcolor" under the
    // key "bgcolor", so swapping the two would mix up attribute and document key.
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
    s.pound_pound_box = g("###box###");
    s.clean = g("clean");
    s.vis = g("vis");
    s.commandupdate = g("commandupdate");
    // The message a tab entry waits for from its watched box; other messages are ignored there.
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
    // Returned by value. The struct holds pointers only and the symbols belong to the symbol
    // table, so copying it into the static below keeps them all valid.
    return s;
}

}  // namespace

// Null until jp_syms_made has run, then the address of its static table. A reader that finds null
// has to call that function; one that finds a pointer can use the table directly.
std::atomic<const JpSyms *> g_jp_syms{nullptr};

// The slow path for the first use. Later calls are harmless: they store the same address again and
// return the same table.
const JpSyms &jp_syms_made()
{
    // The language runs this initialiser once, even when several threads arrive together; the
    // others wait until the table is complete.
    static const JpSyms syms = make_syms();
    // Published only after the table is filled. The release order makes the filled fields visible
    // to a thread that loads the pointer with acquire order; a relaxed store would let it see the
    // address before the contents.
    g_jp_syms.store(&syms, std::memory_order_release);
    return syms;
}

// Run at start-up so that the symbols exist before patcher code compares against them. The second
// step makes the table early, instead of at some first use in the middle of other work.
void jpatcher_syms_init(void)
{
    // The results are dropped on purpose: the effect wanted is the entry in the symbol table,
    // which a later gensym of the same text finds.
    for (const char *text : kPatcherSymbolTexts) gensym(text);
    (void)jp_syms();
}
