// The classes the start-up leaves to be made when first asked for (the inspector, the
// snapshot and watchpoint windows, the toolbar's snapshot menu, the colour chooser, the
// click screen, the placeholders, bpatcher, the inlet and outlet boxes, the scripted
// drawing classes, the holders of shown patcher views, the tour guide and its stop
// boxes, the lists of results of the browser and calendar windows, the parameter
// objects, value attributes and hubs of parameter-enabled objects, the MIDI objects and
// the sequencer, the message objects a patch seldom names, the expression boxes, the
// file object, the parallel task classes and the window class): a plain document's
// start-up does not make them; a look-up by name after the start-up finds each with the
// methods and attributes it has when made at its start-up step (a second process makes
// them there); a listing of the namespace holds them; and the code that makes their
// objects without a look-up makes objects of the class registered. The classes their own
// code makes at its first need of one (data trees, drags, menus, toolbars, snapshot
// readers...) are found by name before that. Every test runs in a process of its own, so
// each sees the classes as the start-up left them.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/app_firstuse.h"
#include "app/jucewind.h"
#include "browser/views/resultlists.h"
#include "editor/components/basicmenu.h"
#include "editor/components/toolbarcontrol.h"
#include "editor/inspector/jinspector_internal.h"
#include "editor/tableview/jdataview.h"
#include "editor/texteditor/jed.h"
#include "editor/toolwindows/snapshotwindow.h"
#include "editor/toolwindows/wiretap_internal.h"
#include "graphics/ColourSupport/colour_support_internal.h"
#include "graphics/menus/menus_firstuse.h"
#include "kernel/objects/class_internal.h"
#include "media/midi/midiclasses.h"
#include "objects/ui/uiboxes.h"
#include "params/param_internal.h"
#include "patcher/boxes/clickscreen.h"
#include "patcher/view/jpatcherholder.h"
#include "patcher/view/popup_holder.h"
#include "patcher/view/vellwind.h"
#include "peer_process.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/colorpanel.h"
#include "ruv/dictionary.h"
#include "ruv/fileobject.h"
#include "ruv/hashtab.h"
#include "ruv/inspectorcontroller.h"
#include "ruv/internals.h"
#include "ruv/jbpatcher.h"
#include "ruv/jdatatree.h"
#include "ruv/jinlet.h"
#include "ruv/jinspector.h"
#include "ruv/jpatcher_api.h"
#include "ruv/loader.h"
#include "ruv/mgraphics.h"
#include "ruv/midifile.h"
#include "ruv/msgobjects.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/objectlist.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/sysparallel.h"
#include "ruv/tour.h"
#include "ruv/typedcall.h"
#include "ruv/wiretap.h"
#include "test_atoms.h"

namespace {

symbol *S(const char *s)
{
    return gensym(s);
}

// Each class left for later, and the maker that made it at its start-up step.
struct Deferred {
    const char *ns;
    const char *name;
    void (*make)(void);
};
const Deferred kDeferred[] = {
    {"box", "inspector", jinspector_makeclasses},
    {"nobox", "attreditor", jinspector_makeclasses},
    {"nobox", "snapshotwindow", snapshotwindow_initclass},
    {"box", "snapshotlistview", snapshotwindow_initclass},
    {"nobox", "tapdisplay", tapwindow_makeclasses},
    {"box", "tapviewer", tapwindow_makeclasses},
    {"nobox", "tapcontroller", tapwindow_makeclasses},
    {"box", "toolbarsnapshotmenu", toolbarsnapshotmenu_initclass},
    {"box", "clickscreen", clickscreen_initclass},
    {"box", "colorselector", colorselector_initclass},
    {"box", "jbogus", jbogus_initclass},
    {"box", "juibogus", jbogus_initclass},
    {"box", "bpatcher", jbpatcher_initclass},
    {"box", "inlet", jinlet_initclass},
    {"box", "outlet", joutlet_initclass},
    {"nobox", "jed", jed_makeclass},
    {"nobox", "mgraphics", mgraphics_initclass},
    {"nobox", "mgraphics_pattern", mgraphics_initclass},
    {"nobox", "mgraphics_path", mgraphics_initclass},
    {"nobox", "mgraphics_svg", mgraphics_initclass},
    {"nobox", "vellwind", vellwind_initclass},
    {"nobox", "jpopupholder", jpopupholder_initclass},
    {"nobox", "jpatcherholder", jpatcherholder_initclass},
    {"nobox", "attr_param", params::attr_param_makeclass},
    {"nobox", "param_object", params::param_object_classinit},
    {"nobox", "param_hub", params::param_hub_classinit},
    {"box", "tourguide", tourguide_initclass},
    {"box", "tourmask", tourguide_initclass},
    {"box", "tourbutton", tourguide_initclass},
    {"box", "tourpatcher", tourguide_initclass},
    {"box", "tourlistener", tourguide_initclass},
    {"nobox", "tourholder", tourguide_initclass},
    {"box", "obc", obc_initclass},
    {"box", "querylist", querylist_initclass},
    {"box", "calendarstream", calendarstream_initclass},
    {"nobox", "calendarstream_datamodel", calendarstream_initclass},
    {"box", "bendin", bendin_initclass},
    {"box", "bendout", bendout_initclass},
    {"box", "ctlin", ctlin_initclass},
    {"box", "ctlout", ctlout_initclass},
    {"box", "midiformat", midiformat_initclass},
    {"box", "midiin", midiin_initclass},
    {"box", "notein", notein_initclass},
    {"box", "noteout", noteout_initclass},
    {"box", "midiparse", midiparse_initclass},
    {"box", "midiout", midiout_initclass},
    {"box", "pgmin", pgmin_initclass},
    {"box", "pgmout", pgmout_initclass},
    {"box", "polyin", polyin_initclass},
    {"box", "polyout", polyout_initclass},
    {"box", "rtin", rtin_initclass},
    {"box", "sysexin", sysexin_initclass},
    {"box", "touchin", touchin_initclass},
    {"box", "touchout", touchout_initclass},
    {"box", "seq", midiseq_initclass},
    {"box", "accum", accum_initclass},
    {"box", "active", active_initclass},
    {"box", "bag", bag_initclass},
    {"box", "change", change_initclass},
    {"box", "error", error_initclass},
    {"box", "gate", gate_initclass},
    {"box", "grab", grab_initclass},
    {"box", "key", key_initclass},
    {"box", "keyup", keyup_initclass},
    {"box", "pcontrol", pcontrol_initclass},
    {"box", "switch", switch_initclass},
    {"box", "stripnote", stripnote_initclass},
    {"box", "random", random_initclass},
    {"box", "expr", expr_initclass},
    {"box", "if", ifthen_initclass},
    {"nobox", "obfile", obfile_initclass},
    {"nobox", "sysparallel_task", sysparallel_init},
    {"nobox", "sysparallel_worker", sysparallel_init},
    {"nobox", "jwind", jwind_initclass},
};

// Classes made when their own code first needs one (a data tree, a drag, a menu...):
// like those above, each is found by name in a program that never made one yet.
struct FirstUse {
    const char *ns;
    const char *name;
};
const FirstUse kMadeAtFirstUse[] = {
    {"nobox", "jdatatree"},
    {"nobox", "jdatatreeitem"},
    {"nobox", "jdrag"},
    {"nobox", "filedrag"},
    {"nobox", "urldrag"},
    {"nobox", "colordrag"},
    {"nobox", "indexmap"},
    {"nobox", "colorcomponentproxy"},
    {"nobox", "midisetup"},
    {"nobox", "devdisplay"},
    {"box", "deviceviewer"},
    {"nobox", "resolveconflicts"},
    {"box", "rcviewer"},
    {"box", "sprintf"},
    {"nobox", "toolbar"},
    {"nobox", "toolbaritem"},
    {"nobox", "toolbargroup"},
    {"nobox", "jcontrol"},
    {"nobox", "jcommandgroup"},
    {"nobox", "menu"},
    {"nobox", "jmenuitem"},
    {"nobox", "jmenubar"},
    {"nobox", "jenum"},
    {"nobox", "menu_proxy"},
    {"nobox", "jcolor"},
    {"nobox", "jcolorlistener"},
    {"nobox", "command"},
    {"nobox", "_jm"},
    {"nobox", "sysabout"},
    {"box", "themecolor"},
    {"nobox", "astar"},
    {"nobox", "boxtextmeasurements"},
    {"nobox", "jboxview"},
    {"nobox", "jpatchlineanimator"},
    {"nobox", "fifo"},
    {"nobox", "historyentry"},
    {"nobox", "outlet_error_listener"},
    {"nobox", "toolfile"},
    {"nobox", "sysprocesswatcher"},
    {"nobox", "multinode"},
    {"nobox", "multiedge"},
    {"nobox", "graph"},
    {"nobox", "multigraph_scheduler"},
    {"nobox", "snapshotreader"},
    {"nobox", "snapshotwriter"},
    {"nobox", "jweb_history"},
    {"nobox", "windowitem"},
    {"nobox", "vpreset"},
    {"nobox", "midi_listener"},
    {"nobox", "magnifier"},
};

// The class registrations of the start-up, in its order, with every class above made
// at its step when `at_once` (as the start-up once made them).
void register_classes(bool at_once)
{
    auto now = [at_once](std::initializer_list<void (*)(void)> makers) {
        if (at_once)
            for (auto make : makers) make();
    };
    // The parameter system's, file objects' and task classes, made as the kernel starts,
    // and the window class, made as the application object starts.
    now({params::param_object_classinit, params::attr_param_makeclass, params::param_hub_classinit,
         obfile_initclass, sysparallel_init, jwind_initclass});
    jpatcher_api_init();
    firstuse_classes_register();
    now({mgraphics_initclass, jinlet_initclass, joutlet_initclass, colorselector_initclass,
         clickscreen_initclass, jbpatcher_initclass, jbogus_initclass, vellwind_initclass,
         jpopupholder_initclass, jpatcherholder_initclass, tourguide_initclass, obc_initclass,
         querylist_initclass, calendarstream_initclass});
    jdataview_initclass();
    inspectorcontroller_initclass();
    now({jinspector_makeclasses, snapshotwindow_initclass});
    editorboxes_initclass();
    jed_initclass();
    now({jed_makeclass});
    wiretap_initclass();
    now({tapwindow_makeclasses});
    toolbarcontrols_initclass();
    now({toolbarsnapshotmenu_initclass});
    internals_initclass();
    now({bendin_initclass, bendout_initclass, ctlin_initclass, ctlout_initclass, midiformat_initclass,
         midiin_initclass, notein_initclass, noteout_initclass, midiparse_initclass, midiout_initclass,
         pgmin_initclass, pgmout_initclass, polyin_initclass, polyout_initclass, rtin_initclass,
         sysexin_initclass, touchin_initclass, touchout_initclass, midiseq_initclass});
    now({accum_initclass, active_initclass, bag_initclass, change_initclass, error_initclass, gate_initclass,
         grab_initclass, key_initclass, keyup_initclass, pcontrol_initclass, switch_initclass,
         stripnote_initclass, random_initclass, expr_initclass, ifthen_initclass});
}

// Where a function lies in its library: the same in every process of one build.
std::string place_of(method fn)
{
    Dl_info info{};
    if (!fn || !dladdr(reinterpret_cast<void *>(fn), &info) || !info.dli_fbase) return "?";
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%tx",
                  reinterpret_cast<const char *>(fn) - static_cast<const char *>(info.dli_fbase));
    return buffer;
}

// An object's attributes of its own (an attribute's or a method's), one line each.
void describe_attributes_of(object *o, const std::string &prefix, std::vector<std::string> &lines)
{
    long count = 0;
    symbol **names = nullptr;
    if (object_attr_getnames(o, &count, &names) != RUV_ERR_NONE) return;
    for (long i = 0; i < count; ++i) {
        long ac = 0;
        atom *av = nullptr;
        object_attr_getvalueof(o, names[i], &ac, &av);
        lines.push_back(prefix + " " + names[i]->name + " = " + ruvtest::atoms_text(ac, av));
        if (av) sysmem_freeptr(av);
    }
    if (names) sysmem_freeptr(names);
}

// What a class holds that a user or patch can see: its record, its methods with their
// types, functions and properties, and its attributes with theirs.
std::string describe(ruvclass *c)
{
    if (!c) return "(none)\n";
    std::vector<std::string> lines;
    lines.push_back("class " + std::string(class_nameget(c)->name) + " in " + class_namespace(c)->name +
                    " size " + std::to_string(c->size) + " flags " + std::to_string(c->flags) +
                    " nofirstinlet " + std::to_string(c->nofirstinlet) + " file " +
                    (c->filename ? c->filename->name : ""));
    if (c->newentry) lines.push_back("new " + place_of(c->newentry->fn) + " " + c->newentry->types);
    for (long i = 1; i + 1 < c->messcount; ++i) {
        const messlist &m = c->mlist[i];
        if (!m.sel) continue;
        const std::string what = std::string("method ") + m.sel->name;
        lines.push_back(what + " " + place_of(m.fn) + " " + std::string(m.types, strnlen(m.types, 8)));
        if (object *mo = class_getmethod_object(c, m.sel)) describe_attributes_of(mo, what, lines);
    }
    long count = 0;
    symbol **keys = nullptr;
    if (c->attributes && hashtab_getkeys(c->attributes, &count, &keys) == RUV_ERR_NONE) {
        for (long i = 0; i < count; ++i) {
            object *a = class_attr_get(c, keys[i]);
            const std::string what = std::string("attribute ") + keys[i]->name;
            lines.push_back(what + " " + (a ? attr_gettype(a)->name : "?") + " " +
                            std::to_string(a ? attr_getflags(a) : 0));
            if (a) describe_attributes_of(a, what, lines);
        }
        if (keys) sysmem_freeptr(keys);
    }
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (const std::string &l : lines) out += l + "\n";
    return out;
}

std::string describe_all()
{
    std::string out;
    for (const Deferred &d : kDeferred) out += describe(class_findbyname(S(d.ns), S(d.name)));
    return out;
}

std::string read_text(const std::string &file)
{
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A file for a peer to write into, in the test's home.
std::string peer_file(const char *stem)
{
    return std::string(getenv("RUV_TEST_HOME") ? getenv("RUV_TEST_HOME") : "/tmp") + "/" + stem + "-" +
           std::to_string(getpid()) + ".txt";
}

std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> lines;
    std::stringstream s(text);
    for (std::string line; std::getline(s, line);) lines.push_back(line);
    return lines;
}

}  // namespace

// Every class made at its step, or left for later and then looked up by name,
// described into the file named.
static int describe_into(const std::vector<std::string> &args, bool at_once)
{
    if (args.empty()) return 2;
    register_classes(at_once);
    std::ofstream out(args[0]);
    out << describe_all();
    return out ? 0 : 1;
}

RUV_TEST_PEER(classes_made_at_once)
{
    return describe_into(args, true);
}

RUV_TEST_PEER(classes_made_on_demand)
{
    return describe_into(args, false);
}

// A plain document opened where the classes are still to be made: writes the name of
// each that its start-up made into the file named.
RUV_TEST_PEER(plain_document)
{
    if (args.empty()) return 2;
    register_classes(false);
    short path = 0;
    char name[MAX_FILENAME_CHARS];
    if (path_frompathname(RUV_FIXTURES_DIR "/loaded.ruvpat", &path, name) != 0) return 3;
    auto *doc = static_cast<object *>(fileload(name, path));
    if (!doc) return 4;
    std::ofstream out(args[0]);
    for (const Deferred &d : kDeferred)
        if (!class_deferred_pending(S(d.ns), S(d.name))) out << d.ns << " " << d.name << "\n";
    object_free(doc);
    return out ? 0 : 1;
}

// The first to ask for the inlet and outlet boxes asks by a bundle's name.
RUV_TEST_PEER(suffixed_names)
{
    register_classes(false);
    if (!class_deferred_pending(S("box"), S("inlet")) || !class_deferred_pending(S("box"), S("outlet")))
        return 2;
    ruvclass *inlet = class_getifloaded(S("box"), S("inlet.rvq"));
    ruvclass *outlet = class_getifloaded_casefree(S("box"), S("Outlet.rvq"));
    if (!inlet || !outlet) return 3;
    if (inlet != class_findbyname(S("box"), S("inlet")) || outlet != class_findbyname(S("box"), S("outlet")))
        return 4;
    return 0;
}

namespace {

class StartupClassesOnDemand : public ::testing::Test {
protected:
    void SetUp() override { register_classes(false); }
};

// Each in a process of its own, where nothing else asked for these classes before.
TEST_F(StartupClassesOnDemand, APlainDocumentsStartUpLeavesThemUnmade)
{
    const std::string where = peer_file("classes-made-by-a-document");
    {
        ruvtest::PeerProcess peer("plain_document", {where}, 60000);
        ASSERT_EQ(peer.wait(), 0);
    }
    const std::string made = read_text(where);
    std::remove(where.c_str());
    EXPECT_EQ(made, "") << "made by a plain document's start-up";
}

TEST_F(StartupClassesOnDemand, ALookUpFindsEachAsItIsWhenMadeAtItsStep)
{
    // Both sides in fresh processes: objects made of a class mark its attributes, so
    // classes this process used already would differ from the other side.
    auto described = [](const char *peer_name) {
        const std::string where = peer_file(peer_name);
        {
            ruvtest::PeerProcess peer(peer_name, {where}, 60000);
            EXPECT_EQ(peer.wait(), 0) << peer_name;
        }
        std::vector<std::string> lines = lines_of(read_text(where));
        std::remove(where.c_str());
        return lines;
    };
    const std::vector<std::string> at_once = described("classes_made_at_once");
    const std::vector<std::string> on_demand = described("classes_made_on_demand");
    ASSERT_FALSE(at_once.empty());
    // Line by line, so that a difference names the class and the entry.
    const size_t n = std::max(at_once.size(), on_demand.size());
    for (size_t i = 0; i < n; ++i) {
        const std::string a = i < at_once.size() ? at_once[i] : "(nothing)";
        const std::string b = i < on_demand.size() ? on_demand[i] : "(nothing)";
        ASSERT_EQ(b, a) << "line " << i << " of the classes as made on demand and at once";
    }
}

// MIDI input reaches the buses its input classes listen on from the drivers' threads:
// each is there before its class is made.
TEST_F(StartupClassesOnDemand, TheMidiInputBusesAreThereBeforeTheirClasses)
{
    for (const char *name :
         {"bendin", "ctlin", "midiin", "notein", "pgmin", "polyin", "rtin", "sysexin", "touchin"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(class_deferred_pending(S("box"), S(name)));
        const bool raw =
            !std::strcmp(name, "midiin") || !std::strcmp(name, "sysexin") || !std::strcmp(name, "rtin");
        auto *bus = static_cast<object *>(
            S(("##" + std::string(raw ? "midiin_" : "stdin_") + name + "##").c_str())->thing);
        ASSERT_NE(bus, nullptr);
        EXPECT_EQ(object_classname(bus), S("through"));
    }
}

TEST_F(StartupClassesOnDemand, AListingOfEachNamespaceHoldsThem)
{
    for (const char *ns : {"box", "nobox"}) {
        long count = 0;
        symbol **names = nullptr;
        ASSERT_EQ(class_namespace_getclassnames(S(ns), &count, &names), RUV_ERR_NONE);
        std::vector<symbol *> listed(names, names + count);
        sysmem_freeptr(names);
        for (const Deferred &d : kDeferred) {
            if (S(d.ns) != S(ns)) continue;
            EXPECT_NE(std::find(listed.begin(), listed.end(), S(d.name)), listed.end()) << d.name;
            EXPECT_FALSE(class_deferred_pending(S(d.ns), S(d.name))) << d.name;
        }
    }
}

TEST_F(StartupClassesOnDemand, EachClassMadeAtItsFirstUseIsFoundByNameBeforeItsFirstUse)
{
    for (const FirstUse &d : kMadeAtFirstUse) {
        SCOPED_TRACE(d.name);
        ruvclass *found = class_findbyname(S(d.ns), S(d.name));
        if (!found) {
            ADD_FAILURE() << "not found";
            continue;
        }
        EXPECT_STREQ(class_nameget(found)->name, d.name);
        EXPECT_EQ(class_findbyname(S(d.ns), S(d.name)), found) << "made a second time";
    }
}

TEST_F(StartupClassesOnDemand, ANameWithABundlesSuffixFindsThemAsBefore)
{
    ruvtest::PeerProcess peer("suffixed_names", {}, 60000);
    EXPECT_EQ(peer.wait(), 0);
}

// A patcher without a window, to make boxes in as a document makes them.
class DirectPaths : public StartupClassesOnDemand {
protected:
    void SetUp() override
    {
        StartupClassesOnDemand::SetUp();
        patcher_ = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
        ASSERT_NE(patcher_, nullptr);
    }
    void TearDown() override
    {
        if (patcher_) object_free(patcher_);
    }
    // A box from its saved keys (dictionary syntax), as a document's box is made.
    object *box(const char *keys)
    {
        dictionary *d = dictionary_sprintf("%s", keys);
        if (!d) return nullptr;
        dictionary *entry = dictionary_new();
        dictionary_appenddictionary(entry, S("box"), reinterpret_cast<object *>(d));
        atom a, result{};
        atom_setobj(&a, entry);
        const long err = jpatcher_newobject(patcher_, nullptr, 1, &a, &result);
        object_free(entry);
        return err ? nullptr : static_cast<object *>(atom_getobj(&result));
    }
    void expect_of(object *o, const char *ns, const char *name)
    {
        ASSERT_NE(o, nullptr) << name << ": nothing made";
        EXPECT_FALSE(class_deferred_pending(S(ns), S(name))) << name;
        ruvclass *registered = class_findbyname(S(ns), S(name));
        ASSERT_NE(registered, nullptr) << name;
        EXPECT_EQ(object_class(o), registered)
            << name << ": an object of another class than the one registered";
    }

    jpatcher *patcher_ = nullptr;
};

TEST_F(DirectPaths, EachMakesObjectsOfTheClassRegistered)
{
    // Boxes a document or a window names by class.
    for (const char *name :
         {"bpatcher", "inlet", "outlet", "clickscreen", "colorselector", "snapshotlistview",
          "toolbarsnapshotmenu", "tapviewer", "obc", "querylist", "calendarstream"}) {
        SCOPED_TRACE(name);
        const std::string keys = std::string("@ruvclass ") + name + " @patching_rect 10. 10. 60. 60.";
        expect_of(box(keys.c_str()), "box", name);
    }
    // An object box whose class is not found holds a placeholder; a box class not
    // found is kept by the interface placeholder.
    object *missing = box("@ruvclass newobj @text qzv_no_such_class @patching_rect 10. 40. 60. 20.");
    ASSERT_NE(missing, nullptr);
    expect_of(jbox_get_object(missing), "box", "jbogus");
    dictionary *kept = dictionary_sprintf("@ruvclass qzv_no_such_box @patching_rect 10. 70. 60. 20.");
    expect_of(jpatcher_makejuibogus(patcher_, S("qzv_no_such_box"), kept), "box", "juibogus");
    object_free(kept);

    // The inspector box, its rows and the tab memory of one object.
    atom inspectee;
    atom_setlong(&inspectee, static_cast<atom_long>(reinterpret_cast<intptr_t>(missing)));
    dictionary *d = dictionary_sprintf("@ruvclass inspector @patching_rect 0. 0. 200. 200.");
    dictionary_appendatoms(d, S("inspectees"), 1, &inspectee);
    dictionary *outer = dictionary_new();
    dictionary_appenddictionary(outer, S("box"), reinterpret_cast<object *>(d));
    object *inspector = newobject_fromdictionary(reinterpret_cast<object *>(patcher_), outer);
    object_free(outer);
    expect_of(inspector, "box", "inspector");
    if (inspector) {
        auto *x = reinterpret_cast<t_inspector *>(inspector);
        const std::vector<t_attreditor *> rows = jinspector::editors_by_name(x);
        ASSERT_FALSE(rows.empty());
        expect_of(reinterpret_cast<object *>(rows.front()), "nobox", "attreditor");
    }

    // The scripted drawing object and its SVG, made by their own functions.
    atom size[2];
    atom_setlong(size, 8);
    atom_setlong(size + 1, 8);
    auto *drawing = static_cast<object *>(mgraphics_new(S("mgraphics"), 2, size));
    expect_of(drawing, "nobox", "mgraphics");
    if (drawing) object_free(drawing);
    auto *svg = static_cast<object *>(mgraphics_svg_new(S("mgraphics_svg"), 0, nullptr));
    expect_of(svg, "nobox", "mgraphics_svg");
    if (svg) object_free(svg);

    // A data tree and its item, made by their own functions.
    t_jdatatree *tree = jdatatree_new();
    expect_of(reinterpret_cast<object *>(tree), "nobox", "jdatatree");
    t_jdatatreeitem *item = jdatatreeitem_new(S("leaf"), nullptr);
    expect_of(reinterpret_cast<object *>(item), "nobox", "jdatatreeitem");
    if (item) object_free(item);
    if (tree) object_free(tree);

    // The value attribute a parameter-enabled object gets.
    object *value = params::attr_param_new(reinterpret_cast<object *>(patcher_), S("valueof"), S("float64"),
                                           0, nullptr, nullptr);
    expect_of(value, "nobox", "attr_param");
    if (value) object_free(value);
}

}  // namespace
