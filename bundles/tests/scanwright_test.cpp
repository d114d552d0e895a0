// The scanwright bundle on a temporary home and root: the start-up scan of the plug-in
// folders into info files, the import of the scanner's lists, and what "vstscan" boxes
// list and pass on from the scan status.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/json.h"
#include "ruv/loader.h"
#include "ruv/mainthread.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/path.h"
#include "ruv/prefs.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"
#include "test_files.h"

#ifndef RUV_BUNDLES_DIR
#error "RUV_BUNDLES_DIR must name the folder of the built bundles"
#endif

namespace fs = std::filesystem;

namespace {

using ruvtest::read_file;
using ruvtest::write_file;

// Goes by way of `void (*)(void)`, the plain function type that compilers accept for a cast from
// any signature. The cast forgets the parameters, so the caller of the result has to pass exactly
// what the function takes.
template <typename F>
method as_method(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

// Everything a box's outlets sent, as text: "plug_vst3 Name", "list 0.5 running VST3 X".
struct Heard {
    // The object header has to come first: box() casts what object_alloc returns to a Heard and
    // later hands out &h->ob as the object to free.
    object ob;
    // Not owned: points at names_ or status_ of the running test. box() sets it before the
    // listener is joined to an outlet, as the class has no constructor to do it.
    std::vector<std::string> *lines;
};

// Symbols give their own name; other atoms are read as a float and printed with %g. A long 1 and a
// float 1.0 therefore both read "1", and the expected lines need not care which of the two a box
// sends.
std::string atom_text(const atom &a)
{
    if (a.type == atomtype_sym) return a.value.v_sym->name;
    char b[32];
    std::snprintf(b, sizeof b, "%g", atom_getfloat(&a));
    return b;
}

void heard_anything(Heard *x, symbol *s, long ac, atom *av)
{
    std::string line = s->name;
    for (long i = 0; i < ac; i++) line += " " + atom_text(av[i]);
    x->lines->push_back(line);
}

ruvclass *heard_class()
{
    // The static makes the class once in a process, however many tests and listeners ask for it; a
    // second class_new under the same name is never tried.
    static ruvclass *c = [] {
        ruvclass *k = class_new("scanwright_test_heard", nullptr, nullptr, sizeof(Heard), nullptr, 0);
        class_addmethod(k, as_method(heard_anything), "anything", atomtype_gimme, 0);
        // Both entries lead to the same function, which gets the selector as its symbol, so a list
        // is written down with "list" in front like any other message.
        class_addmethod(k, as_method(heard_anything), "list", atomtype_gimme, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// The base of the tests here: it loads the bundle, calls its two steps directly with startup() and
// finish(), and hears its boxes. The start-up scan works once in a run, so a test that looks at
// what the scan wrote needs a process in which startup() was not called before.
class ScanWright : public ::testing::Test {
protected:
    void SetUp() override
    {
        char name[MAX_FILENAME_CHARS];
        short bundles = 0;
        ASSERT_EQ(path_frompathname(RUV_BUNDLES_DIR, &bundles, name), 0);
        // Static, so the bundle is loaded for the first test in a process and kept for later ones.
        // A failed load is remembered too and stops each later SetUp at the next line.
        static const bool loaded = external_load("scanwright.rvq", bundles, nullptr) == 0;
        ASSERT_TRUE(loaded);
        ASSERT_NE(class_findbyname(gensym("box"), gensym("vstscan")), nullptr);
        // Starts out empty so that a root that was not filled in is caught below. With an empty
        // root_, a path such as root_ / "usr/lib/vst3" would be relative and land in the working
        // folder.
        char root[MAX_PATH_CHARS] = "";
        path_getruvroot(root);
        root_ = root;
        ASSERT_FALSE(root_.empty()) << "the test run roots the folders";
        home_ = ruvtest::standard_folder(PATH_FOLDER_HOME);
        prefs_ = ruvtest::settings_folder();
        fs::create_directories(prefs_);
    }
    void TearDown() override
    {
        // Goes from the front, where box() puts the listeners, to the boxes behind them. With one
        // box the order is the status listener, the names listener, then the box.
        for (object *o : made_) object_free(o);
    }

    long startup()
    {
        using Fn = long (*)();
        // The bundle leaves the address of its start-up function in this symbol's thing. If it is
        // null, the test gets a failure and -1, so an ASSERT_EQ on 0 stops it there.
        auto fn = reinterpret_cast<Fn>(gensym("##scanwright##")->thing);
        EXPECT_NE(fn, nullptr);
        return fn ? fn() : -1;
    }
    void finish()
    {
        // RTLD_NOLOAD opens nothing new: it gives a handle only to the library that SetUp already
        // brought into the process, so the step works on the same state as the boxes.
        static void *handle = dlopen(RUV_BUNDLES_DIR "/scanwright.rvq/scanwright.so", RTLD_NOW | RTLD_NOLOAD);
        auto fn = reinterpret_cast<void (*)()>(handle ? dlsym(handle, "scanwright_finishstep") : nullptr);
        // An ASSERT in a helper leaves the helper, not the test: without the function the test is
        // marked as failed and goes on with its own checks.
        ASSERT_NE(fn, nullptr);
        fn();
    }
    // A plug-in bundle: a folder with the library inside, as installed.
    fs::path plugin(const fs::path &at)
    {
        // The library is named after the folder without its extension: Maker/Flanger.vst3 gets
        // Contents/x86_64-linux/Flanger.so.
        ruvtest::touch(at / "Contents" / "x86_64-linux" / (at.stem().string() + ".so"));
        return at;
    }
    // Reads an info file into a plain map that can be compared in one go. A file that cannot be
    // read gives an empty map, so it fails against expected keys instead of stopping the test.
    std::map<std::string, std::string> info(const fs::path &file)
    {
        std::map<std::string, std::string> out;
        dictionary *d = nullptr;
        short path = ruvtest::folder_id(file.parent_path());
        if (dictionary_read(file.filename().c_str(), path, &d) != 0 || !d) return out;
        long n = 0;
        symbol **keys = nullptr;
        dictionary_getkeys_ordered(d, &n, &keys);
        for (long i = 0; i < n; i++) {
            atom a;
            dictionary_getatom(d, keys[i], &a);
            const char *text = nullptr;
            // Integers become decimal text, so a plug_id of -1 is compared as "-1" beside the
            // strings. Values that are neither integer nor string are left out of the map; an
            // empty string stays in, as a key with "".
            if (a.type == atomtype_long)
                out[keys[i]->name] = std::to_string(atom_getlong(&a));
            else if (dictionary_getstring(d, keys[i], &text) == 0 && text)
                out[keys[i]->name] = text;
        }
        // The keys go back through the dictionary they came from, so they must be freed before it.
        if (keys) dictionary_freekeys(d, n, keys);
        object_free(d);
        return out;
    }
    std::vector<std::string> files(const fs::path &dir)
    {
        std::vector<std::string> out;
        std::error_code ec;
        // With the error code, a folder that is not there gives an empty list instead of an
        // exception. An empty result thus means "no files", not that the folder exists.
        for (const auto &e : fs::directory_iterator(dir, ec)) out.push_back(e.path().filename().string());
        // The directory is walked in no fixed order. Sorting is by byte, which puts capitals
        // before the underscore: "Twin_..." comes before "_Blacklisted.json".
        std::sort(out.begin(), out.end());
        return out;
    }
    // Makes a "vstscan" box without arguments and joins a listener to each of its first two
    // outlets: outlet 0 fills names_, outlet 1 fills status_.
    object *box()
    {
        auto *b = static_cast<object *>(object_new_typed(gensym("box"), gensym("vstscan"), 0, nullptr));
        EXPECT_NE(b, nullptr);
        made_.push_back(b);
        for (long i = 0; i < 2; i++) {
            auto *h = static_cast<Heard *>(object_alloc(heard_class()));
            h->lines = i == 0 ? &names_ : &status_;
            // Put in at the front, ahead of the box, so that TearDown frees the listener first.
            made_.insert(made_.begin(), &h->ob);
            outlet_add(outlet_nth(b, i), h);
        }
        return b;
    }
    // Sends the selector with the words as symbols and returns what outlet 0 sent during that
    // call. The main thread is not served in between, so the names have to come out before
    // typedmess returns.
    std::vector<std::string> list(object *b, const char *selector, const std::vector<std::string> &words)
    {
        names_.clear();
        std::vector<atom> av(words.size());
        for (size_t i = 0; i < words.size(); i++) atom_setsym(&av[i], gensym(words[i].c_str()));
        typedmess(b, gensym(selector), static_cast<long>(av.size()), av.data());
        return names_;
    }

    // root_ stands in for "/" when system plug-in folders are made, home_ holds the user's .vst3,
    // and prefs_ is the settings folder in which VST3s, VSTs and AudioUnits hold the info files.
    fs::path root_, home_, prefs_;
    // What TearDown frees, in this order: listeners at the front, boxes at the back.
    std::vector<object *> made_;
    // The listeners hold pointers to these two vectors, so the vectors are cleared in place and
    // must outlive the listeners.
    std::vector<std::string> names_, status_;
};

TEST_F(ScanWright, StartupScanWritesAnInfoFilePerPluginBundleAndDropsStaleOnes)
{
    // The folder between the plug-in folder and the bundle is taken as the manufacturer, here
    // "Maker", and "Acme" for the old VST below.
    const fs::path maker = plugin(root_ / "usr/lib/vst3/Maker/Flanger.vst3");
    plugin(maker / "Contents" / "Inner.vst3");  // inside a plug-in: never entered
    const fs::path direct = plugin(home_ / ".vst3/Direct.vst3");
    const fs::path old_vst = plugin(root_ / "usr/local/lib/vst/Acme/Delay.vst");
    // No bundle called Gone exists under the plug-in folders, which makes this file stale.
    write_file(prefs_ / "VST3s/Gone.vst3info", R"({"plug_name": "Gone", "manu_name": "", "juce_id": "/x"})");
    // The manufacturer differs on purpose: a scan of .vst3/Direct.vst3 would write an empty one,
    // so finding "Kept" afterwards shows that the file was not written again.
    const std::string kept = R"({"plug_name": "Direct", "manu_name": "Kept", "juce_id": "/kept"})";
    write_file(prefs_ / "VST3s/Direct.vst3info", kept);
    // An info file that cannot be read is written again.
    write_file(prefs_ / "VST3s/Flanger.vst3info", R"({"plug_name": )");

    ASSERT_EQ(startup(), 0);

    // The exact list covers three things at once: Gone was dropped, Inner got no file, and the
    // cut-off Flanger file did not keep the plug-in out.
    EXPECT_EQ(files(prefs_ / "VST3s"), (std::vector<std::string>{"Direct.vst3info", "Flanger.vst3info"}));
    EXPECT_EQ(files(prefs_ / "VSTs"), (std::vector<std::string>{"Delay.vstinfo"}));
    struct Case {
        fs::path file;
        std::map<std::string, std::string> keys;
    } cases[] = {
        {prefs_ / "VST3s/Flanger.vst3info",
         {{"juce_id", maker.string()}, {"plug_name", "Flanger"}, {"manu_name", "Maker"}}},
        {prefs_ / "VSTs/Delay.vstinfo",
         {{"juce_id", old_vst.string()}, {"plug_name", "Delay"}, {"manu_name", "Acme"}}},
    };
    for (const Case &c : cases) EXPECT_EQ(info(c.file), c.keys) << c.file;
    EXPECT_EQ(read_file(prefs_ / "VST3s/Direct.vst3info"), kept) << "a whole info file is left as it is";
    EXPECT_TRUE(fs::is_directory(prefs_ / "AudioUnits"));
    EXPECT_TRUE(files(prefs_ / "AudioUnits").empty()) << "no AudioUnit registry here";

    // Once a run: a plug-in installed later waits for the next start.
    plugin(home_ / ".vst3/Later.vst3");
    // The second call also answers 0, though it scans nothing; the return value does not tell
    // whether a scan took place.
    ASSERT_EQ(startup(), 0);
    EXPECT_FALSE(fs::exists(prefs_ / "VST3s/Later.vst3info"));
}

TEST_F(ScanWright, PluginDirectlyInAUserFolderHasNoManufacturer)
{
    const fs::path direct = plugin(home_ / ".vst3/Direct.vst3");
    ASSERT_EQ(startup(), 0);
    // The manufacturer key must be there with an empty value; a file without the key would give a
    // map one entry shorter and fail.
    EXPECT_EQ(info(prefs_ / "VST3s/Direct.vst3info"),
              (std::map<std::string, std::string>{
                  {"juce_id", direct.string()}, {"plug_name", "Direct"}, {"manu_name", ""}}));
}

// One list with a case for each import rule: two plug-ins that share a name, an id that is no
// number, entries of other formats, an entry without a name, and blocked ids with a path, without
// one, and empty.
const char *kList = R"(<?xml version="1.0" encoding="UTF-8"?>
<KNOWNPLUGINS>
  <PLUGIN name="Twin" format="VST3" category="Fx|Delay" manufacturer="M" file="/p/Twin1.vst3" uid="ffffffff"/>
  <PLUGIN name="Twin" format="VST3" category="Instrument|Synth" manufacturer="M" file="/p/Twin2.vst3" uid="1a"/>
  <PLUGIN name="Solo" format="VST3" category="Fx" manufacturer="N" file="/p/Solo.vst3" uid="zz"/>
  <PLUGIN name="Unit" format="AudioUnit" category="Synth" manufacturer="A" file="AudioUnit:Synths/aumu,abcd,Acme" uid="1"/>
  <PLUGIN name="Odd" format="LADSPA" category="Fx" manufacturer="O" file="/p/O.so" uid="1"/>
  <PLUGIN name="" format="VST3" category="Fx" manufacturer="O" file="/p/Nameless.vst3" uid="1"/>
  <BLACKLISTED id="/usr/lib/vst3/Crashy.vst3"/>
  <BLACKLISTED id="not a path"/>
  <BLACKLISTED id=""/>
</KNOWNPLUGINS>
)";

TEST_F(ScanWright, ImportTurnsTheScannedListIntoInfoFilesAndABlockList)
{
    write_file(prefs_ / "VST3_Scanned_64.xml", kList);
    write_file(prefs_ / "VST3s/Stale.vst3info",
               R"({"plug_name": "Stale", "manu_name": "", "juce_id": "/s"})");
    // An info file that cannot be read is written again.
    write_file(prefs_ / "VST3s/Solo.vst3info", "not json at all");
    finish();

    // The two Twins would share a file name, so each gets its category added, while Solo keeps its
    // bare name. The LADSPA, AudioUnit and nameless entries leave no file here, and Stale is gone
    // because the list does not name it.
    EXPECT_EQ(files(prefs_ / "VST3s"),
              (std::vector<std::string>{"Solo.vst3info", "Twin_Fx|Delay.vst3info",
                                        "Twin_Instrument|Synth.vst3info", "_Blacklisted.json"}));
    // plug_id is the uid read as hexadecimal into a signed 32-bit number: "ffffffff" becomes -1,
    // "1a" becomes 16 + 10 = 26, and "zz", which holds no hex digit, becomes 0.
    struct Case {
        const char *file;
        std::map<std::string, std::string> keys;
    } cases[] = {
        {"Twin_Fx|Delay.vst3info",
         {{"plug_name", "Twin"},
          {"manu_name", "M"},
          {"juce_id", "/p/Twin1.vst3"},
          {"category", "Fx|Delay"},
          {"plug_id", "-1"}}},
        {"Twin_Instrument|Synth.vst3info",
         {{"plug_name", "Twin"},
          {"manu_name", "M"},
          {"juce_id", "/p/Twin2.vst3"},
          {"category", "Instrument|Synth"},
          {"plug_id", "26"}}},
        {"Solo.vst3info",
         {{"plug_name", "Solo"},
          {"manu_name", "N"},
          {"juce_id", "/p/Solo.vst3"},
          {"category", "Fx"},
          {"plug_id", "0"}}},
    };
    for (const Case &c : cases) EXPECT_EQ(info(prefs_ / "VST3s" / c.file), c.keys) << c.file;
    EXPECT_TRUE(files(prefs_ / "AudioUnits").empty());

    object *b = box();
    // A blocked path is cut to its last part, so /usr/lib/vst3/Crashy.vst3 is listed as
    // Crashy.vst3; an id without a slash stays whole, and the empty id gives no line.
    EXPECT_EQ(
        list(b, "listvst3", {"blacklist"}),
        (std::vector<std::string>{"plug_vst3_blacklisted Crashy.vst3", "plug_vst3_blacklisted not a path"}));
}

TEST_F(ScanWright, ImportSkipsAFormatWhoseScanDidNotComplete)
{
    write_file(prefs_ / "VST3_Scanned_64.xml", kList);
    // The presence of this file marks the VST3 scan as not completed, although the list beside it
    // is whole.
    write_file(prefs_ / "VST3_Dead_64.txt", "/p/Solo.vst3\n");
    write_file(prefs_ / "VST3s/Before.vst3info",
               R"({"plug_name": "Before", "manu_name": "", "juce_id": "/b"})");
    finish();
    // The folder ends up empty: nothing from the list came in, no block list was written, and the
    // info file from before was dropped as well.
    EXPECT_TRUE(files(prefs_ / "VST3s").empty());
}

TEST_F(ScanWright, ImportRefusesUnreadableAndOversizedLists)
{
    // A valid list followed by 64 MiB and one byte of spaces. Blanks after the root element are
    // still good XML, so the size is the one reason left to refuse it.
    const std::string huge = std::string(kList) + std::string((64 << 20) + 1, ' ');
    for (const std::string &text : {std::string("<KNOWNPLUGINS><PLUGIN name="), std::string("{}"), huge}) {
        write_file(prefs_ / "VST3_Scanned_64.xml", text);
        finish();
        // The message shows the first 40 characters only, which keeps the huge text out of the
        // test's output.
        EXPECT_TRUE(files(prefs_ / "VST3s").empty()) << text.substr(0, 40);
    }
}

TEST_F(ScanWright, ImportWithoutBlockedPluginsLeavesNoBlockList)
{
    write_file(prefs_ / "VST3s/_Blacklisted.json", R"({"blacklist": ["old"]})");
    write_file(
        prefs_ / "VST3_Scanned_64.xml",
        R"(<KNOWNPLUGINS><PLUGIN name="Solo" format="VST3" category="Fx" manufacturer="N" file="/p/S.vst3" uid="1"/></KNOWNPLUGINS>)");
    finish();
    // The old _Blacklisted.json is removed, not emptied: otherwise its "old" entry, or an empty
    // block list, would outlive a scan that blocked nothing.
    EXPECT_EQ(files(prefs_ / "VST3s"), (std::vector<std::string>{"Solo.vst3info"}));
}

TEST_F(ScanWright, ListingFiltersByKindAndBlockList)
{
    // The listing runs the start-up scan first, which would drop these files as stale.
    ASSERT_EQ(startup(), 0);
    const fs::path vst3 = prefs_ / "VST3s";
    // The plug_name differs from the file's name on purpose: the box must list "Synth", the file
    // name without its extension, not "S".
    write_file(vst3 / "Synth.vst3info",
               R"({"plug_name": "S", "manu_name": "", "juce_id": "/s", "category": "Instrument|Synth"})");
    write_file(vst3 / "Gen.vst3info",
               R"({"plug_name": "G", "manu_name": "", "juce_id": "/g", "category": "Generator"})");
    write_file(vst3 / "Verb.vst3info",
               R"({"plug_name": "V", "manu_name": "", "juce_id": "/v", "category": "Fx|Reverb"})");
    write_file(vst3 / "Bare.vst3info", R"({"plug_name": "B", "manu_name": "", "juce_id": "/b"})");
    write_file(vst3 / "Broken.vst3info", R"({"plug_name": )");
    write_file(vst3 / "_Blacklisted.json", R"({"blacklist": ["Crashy.vst3", "Hangs"]})");
    write_file(vst3 / "notes.txt", "not an info file");
    object *b = box();

    // Sorted by name. Broken is listed although its content cannot be read, since the name comes
    // from the file; notes.txt is passed over for its extension.
    const std::vector<std::string> all = {"plug_vst3 Bare", "plug_vst3 Broken", "plug_vst3 Gen",
                                          "plug_vst3 Synth", "plug_vst3 Verb"};
    const std::vector<std::string> blocked = {"plug_vst3_blacklisted Crashy.vst3",
                                              "plug_vst3_blacklisted Hangs"};
    std::vector<std::string> everything = all;
    everything.insert(everything.end(), blocked.begin(), blocked.end());
    // Kinds go by category: "instrument" takes Instrument and Generator, "effect" takes Fx, and
    // singular and plural are alike. Both kinds together lift the filter, so Bare and Broken,
    // which have no category, come back. Blocked names appear when no word is given or when one
    // asks for them; an unknown word such as "whatever" gives the plug-ins without them.
    struct Case {
        std::vector<std::string> words;
        std::vector<std::string> expected;
    } cases[] = {
        {{}, everything},
        {{"instrument"}, {"plug_vst3 Gen", "plug_vst3 Synth"}},
        {{"effects"}, {"plug_vst3 Verb"}},
        {{"instruments", "effect"}, all},
        {{"blacklisted"}, blocked},
        {{"instrument", "blacklist"},
         {"plug_vst3 Gen", "plug_vst3 Synth", "plug_vst3_blacklisted Crashy.vst3",
          "plug_vst3_blacklisted Hangs"}},
        {{"whatever"}, all},
    };
    for (const Case &c : cases) {
        std::string words;
        for (const auto &w : c.words) words += w + " ";
        EXPECT_EQ(list(b, "listvst3", c.words), c.expected) << words;
    }
    EXPECT_TRUE(list(b, "listau", {}).empty());
}

// A block list that cannot be read, or holds no dictionary, lists nothing.
TEST_F(ScanWright, ABlockListThatCannotBeReadListsNothing)
{
    ASSERT_EQ(startup(), 0);
    write_file(prefs_ / "VST3s/Verb.vst3info",
               R"({"plug_name": "V", "manu_name": "", "juce_id": "/v", "category": "Fx"})");
    object *b = box();
    // In turn: a string cut off in the middle, an array in place of a dictionary, an empty file,
    // and a dictionary without the "blacklist" key. The plug-in itself must still be listed each
    // time.
    for (const char *text : {R"({"blacklist": ["Cut)", "[1, 2]", "", R"({"other": ["x"]})"}) {
        SCOPED_TRACE(text);
        write_file(prefs_ / "VST3s/_Blacklisted.json", text);
        EXPECT_EQ(list(b, "listvst3", {}), (std::vector<std::string>{"plug_vst3 Verb"}));
        EXPECT_TRUE(list(b, "listvst3", {"blacklist"}).empty());
    }
}

TEST_F(ScanWright, ScanStatusReachesTheRightOutletOnTheMainThread)
{
    object *b = box();
    dictionary *d = dictionary_new();
    dictionary_appendfloat(d, gensym("progress"), 0.5);
    dictionary_appendsym(d, gensym("format"), gensym("VST3"));
    dictionary_appendsym(d, gensym("current"), gensym("Flanger"));
    // Calls the box's notify method directly, as if the scan had sent a status, so no scanner is
    // needed.
    object_method(b, gensym("notify"), gensym("scanwright"), gensym("scanstatus"), nullptr, d);
    // Freed before the main thread is served and before the line is heard, so the box has to take
    // the values out of the dictionary during the call.
    object_free(d);
    object_method(b, gensym("notify"), gensym("scanwright"), gensym("scanstatus"), nullptr, nullptr);
    object_method(b, gensym("notify"), gensym("scanwright"), gensym("scanstatus_complete"), nullptr, nullptr);
    // The lines arrive while the main thread runs. The number of turns is limited, so a missing
    // line fails the comparison below instead of hanging the test.
    for (int i = 0; i < 20 && status_.size() < 2; i++) ruvapplication_runfor(5);
    EXPECT_EQ(status_,
              (std::vector<std::string>{"list 0.5 <none> VST3 Flanger", "list -1 <none> <none> <none>"}));
}

// A scripted scanner: counts its runs, notes its arguments and its pipe, then does what
// the test's body says. SCANNER_STATE names the folder where it keeps all this.
class ScanWrightLink : public ScanWright {
protected:
    void SetUp() override
    {
        ScanWright::SetUp();
        state_ = ruvtest::scratch_folder("scanwright-state");
        runtime_ = ruvtest::scratch_folder("scanwright-runtime");
        // The scanner is a child process and inherits the environment, which is how the script
        // learns where to write.
        setenv("SCANNER_STATE", state_.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    }
    void TearDown() override
    {
        // Unset so that a later test in the same process does not try to start a script whose
        // folder is removed below.
        unsetenv("RUV_PLUGIN_SCANNER");
        // The boxes are freed before the folders go.
        ScanWright::TearDown();
        std::error_code ec;
        fs::remove_all(state_, ec);
        fs::remove_all(runtime_, ec);
    }
    void scanner(const std::string &body)
    {
        const fs::path script = state_ / "scanner.sh";
        // $n is the number of this run, counted in the file "runs" from 1 up, so a body can behave
        // differently when it is started again. "args" gets one line for each run, such as "1
        // <settings folder> --full", and "pipe" gets the mode and type of the status pipe.
        write_file(script,
                   "#!/bin/sh\n"
                   "n=$(cat \"$SCANNER_STATE/runs\" 2>/dev/null || echo 0); n=$((n+1)); echo $n > "
                   "\"$SCANNER_STATE/runs\"\n"
                   "echo \"$n $*\" >> \"$SCANNER_STATE/args\"\n"
                   "stat -c '%a %F' \"$RUV_SCANNER_PIPE\" > \"$SCANNER_STATE/pipe\"\n" +
                       body);
        fs::permissions(script, fs::perms::owner_all);
        setenv("RUV_PLUGIN_SCANNER", script.c_str(), 1);
    }
    // Serves the main thread until the box heard the scan stop.
    std::vector<std::string> until_shutdown()
    {
        auto stopped = [this] {
            for (const auto &line : status_)
                if (line.find(" shutdown ") != std::string::npos) return true;
            return false;
        };
        // Gives up after 2000 turns; the lines heard so far are then returned and fail the
        // caller's comparison.
        for (int i = 0; i < 2000 && !stopped(); i++) ruvapplication_runfor(5);
        // One more turn, so that a line sent after the shutdown would be heard and show up as a
        // difference.
        ruvapplication_runfor(5);
        // A status the scanner left standing for a while is told again: one line for each.
        std::vector<std::string> out;
        // Drops a line only if it equals the one just before it. A second "startup" after a crash
        // stays, because "crashed" stands between the two.
        for (const auto &line : status_)
            if (out.empty() || out.back() != line) out.push_back(line);
        return out;
    }
    std::string args() { return read_file(state_ / "args"); }
    object *app() { return static_cast<object *>(gensym("ruv")->thing); }
    void scan(object *b, const char *mode)
    {
        atom a;
        atom_setsym(&a, gensym(mode));
        typedmess(b, gensym("scan"), 1, &a);
    }

    fs::path state_, runtime_;
};

const char *kOneListed =
    R"(<KNOWNPLUGINS><PLUGIN name="Solo" format="VST3" category="Fx" manufacturer="N" file="/p/S.vst3" uid="1"/></KNOWNPLUGINS>)";

// Shell code that writes the list into the settings folder, which the script gets as $1. The XML
// can stand between single quotes because it holds none itself.
const std::string kWriteList = "printf '%s' '" + std::string(kOneListed) + "' > \"$1/VST3_Scanned_64.xml\"\n";

TEST_F(ScanWrightLink, ACrashedScannerIsStartedAgainWithoutTheModeAndItsListIsImported)
{
    ASSERT_EQ(startup(), 0);
    // The first run is counted, then kills itself with a signal; the second sends one status line,
    // writes the list and ends well.
    scanner(
        "if [ $n = 1 ]; then kill -SEGV $$; fi\n"
        "printf '{\"format\": \"VST3\", \"current\": \"X\", \"progress\": 0.5}\\n' > "
        "\"$RUV_SCANNER_PIPE\"\n" +
        kWriteList + "exit 0\n");
    object *b = box();
    scan(b, "full");
    EXPECT_EQ(until_shutdown(),
              (std::vector<std::string>{"list 0 startup <none> <none>", "list 0 crashed <none> <none>",
                                        "list 0 startup <none> <none>", "list 0.5 <none> VST3 X",
                                        "list 1 finished <none> <none>", "list 1 shutdown <none> <none>"}));
    // The second run gets the settings folder alone: the mode is passed to the first run and not
    // repeated after a crash.
    EXPECT_EQ(args(), "1 " + prefs_.string() + " --full\n2 " + prefs_.string() + "\n");
    // The pipe is a named pipe that its owner alone may read and write.
    EXPECT_EQ(read_file(state_ / "pipe"), "600 fifo\n");
    EXPECT_EQ(files(prefs_ / "VST3s"), (std::vector<std::string>{"Solo.vst3info"}));

    using Percent = long (*)(long);
    using Message = symbol *(*)(long);
    // Like the start-up function, these two are reached through the thing of a symbol.
    auto percent = reinterpret_cast<Percent>(gensym("##scanwright_vstscan_percent##")->thing);
    auto message = reinterpret_cast<Message>(gensym("##scanwright_vstscan_progressmsg##")->thing);
    ASSERT_TRUE(percent && message);
    // With the scan over, the percentage is -1, while the message still names the last plug-in
    // reported and shows 0%.
    EXPECT_EQ(percent(0), -1);
    EXPECT_STREQ(message(0)->name, "Scanning X (VST3). 0% complete.");
}

TEST_F(ScanWrightLink, AFailedScannerIsStartedAgainAndASecondScanMeanwhileDoesNothing)
{
    ASSERT_EQ(startup(), 0);
    // Ending with a code other than 0 is told as "failed", where the signal in the test before is
    // told as "crashed"; both lead to a second run without the mode.
    scanner("if [ $n = 1 ]; then exit 3; fi\n" + kWriteList + "exit 0\n");
    object *b = box();
    scan(b, "partial");
    // Sent before the main thread is served again, so the first scan is still under way.
    scan(b, "reset");
    EXPECT_EQ(until_shutdown(),
              (std::vector<std::string>{"list 0 startup <none> <none>", "list 0 failed <none> <none>",
                                        "list 0 startup <none> <none>", "list 1 finished <none> <none>",
                                        "list 1 shutdown <none> <none>"}));
    EXPECT_EQ(args(), "1 " + prefs_.string() + " --partial\n2 " + prefs_.string() + "\n");
    EXPECT_EQ(files(prefs_ / "VST3s"), (std::vector<std::string>{"Solo.vst3info"}));
    // A reset that was carried out would have left the mode at 0 and a "--reset" among the
    // arguments.
    EXPECT_EQ(object_attr_getlong(app(), gensym("vstscanmode")), 1)
        << "the reset asked for meanwhile did nothing";
}

// Every scan by the scanner program leaves the start-up scan to it, but a reset, after
// which the plug-in folders are walked again.
TEST_F(ScanWrightLink, AScanTurnsTheScanModeOnAndAResetTurnsItOff)
{
    ASSERT_EQ(startup(), 0);
    scanner(kWriteList + "exit 0\n");
    object *b = box();
    // Set to 0 first, so that the 1 read below must come from the scan.
    ASSERT_EQ(object_attr_setlong(app(), gensym("vstscanmode"), 0), 0);
    scan(b, "partial");
    until_shutdown();
    EXPECT_EQ(object_attr_getlong(app(), gensym("vstscanmode")), 1);
    EXPECT_EQ(preferences_getlong(gensym("vstscanmode")), 1) << "it is a preference, kept for the next start";
    // Needed before the next scan: until_shutdown() would find the old shutdown line and return at
    // once.
    status_.clear();
    scan(b, "reset");
    until_shutdown();
    EXPECT_EQ(object_attr_getlong(app(), gensym("vstscanmode")), 0);
    EXPECT_EQ(args(), "1 " + prefs_.string() + " --partial\n2 " + prefs_.string() + " --reset\n");
}

// The application's "vstscan" preference: a value given while no scan shows as running
// asks for a full scan; the scan's own "inscan" asks for nothing and reads "scanning..."
// as long as the scan runs; the preference is empty again once the scan is over.
TEST_F(ScanWrightLink, TheScanPreferenceStartsAFullScanReadsScanningMeanwhileAndIsEmptyAfterIt)
{
    ASSERT_EQ(startup(), 0);
    // The scanner goes on once the test has seen the scan running.
    scanner(kWriteList + "while [ ! -e \"$SCANNER_STATE/go\" ]; do sleep 0.02; done\nexit 0\n");
    box();
    auto reads = [] { return std::string(preferences_getsym(gensym("vstscan"))->name); };
    const struct {
        const char *given, *read;
    } quiet[] = {{"inscan", "scanning..."}, {"", ""}};
    for (const auto &q : quiet) {
        SCOPED_TRACE(q.given);
        ASSERT_EQ(preferences_setsym(gensym("vstscan"), gensym(q.given)), 0);
        EXPECT_EQ(reads(), q.read);
        // The preference and the application's attribute must give the same reading.
        EXPECT_STREQ(object_attr_getsym(app(), gensym("vstscan"))->name, q.read);
    }
    // The script writes "args" as soon as it starts, so a missing file shows that it never ran.
    EXPECT_FALSE(fs::exists(state_ / "args")) << "\"inscan\" starts no scan";
    ASSERT_EQ(preferences_setsym(gensym("vstscan"), gensym("rescan")), 0);
    for (int i = 0; i < 2000 && reads() != "scanning..."; i++) ruvapplication_runfor(5);
    EXPECT_EQ(reads(), "scanning...") << "the running scan shows";
    // Given again while the scan shows as running, a value asks for nothing more.
    ASSERT_EQ(preferences_setsym(gensym("vstscan"), gensym("rescan")), 0);
    write_file(state_ / "go", "");
    until_shutdown();
    // The shutdown line may be heard before the preference is emptied, so this waits for the
    // preference itself, again with a limit.
    for (int i = 0; i < 200 && !reads().empty(); i++) ruvapplication_runfor(5);
    // A single line, although "rescan" was given twice: the second value started no further run.
    EXPECT_EQ(args(), "1 " + prefs_.string() + " --full\n");
    EXPECT_EQ(reads(), "");
    EXPECT_EQ(files(prefs_ / "VST3s"), (std::vector<std::string>{"Solo.vst3info"}));
}

TEST_F(ScanWrightLink, StatusLinesThatAreTooLongOrNoObjectsAreDropped)
{
    ASSERT_EQ(startup(), 0);
    // Four lines go through one opening of the pipe: an object padded with 70000 letters, text
    // that is no JSON, an array, and a good status. Only the last is told, which also shows that
    // reading picks up again after the overlong line.
    scanner(
        // A whole status object, but longer than a status line may be.
        "{ printf '{\"format\": \"VST3\", \"current\": \"Long\", \"progress\": 0.1, \"pad\": \"'; "
        "head -c 70000 /dev/zero | tr '\\0' a; printf '\"}\\nnot json\\n[1]\\n{\"format\": \"VST3\", "
        "\"current\": \"Y\", "
        "\"progress\": 0.25}\\n'; } > \"$RUV_SCANNER_PIPE\"\n" +
        kWriteList + "exit 0\n");
    object *b = box();
    scan(b, "full");
    EXPECT_EQ(until_shutdown(),
              (std::vector<std::string>{"list 0 startup <none> <none>", "list 0.25 <none> VST3 Y",
                                        "list 1 finished <none> <none>", "list 1 shutdown <none> <none>"}));
}

TEST_F(ScanWrightLink, AScannerLostToTheProcessTableIsAFailureAndNothingIsImported)
{
    ASSERT_EQ(startup(), 0);
    scanner(kWriteList + "exit 0\n");
    // Children are reaped by the system: the link can no longer learn how its scanner ended.
    struct sigaction ignore {
    }, before{};
    // With SIGCHLD ignored the kernel reaps children itself, and waiting for one ends in an error
    // instead of an exit status.
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGCHLD, &ignore, &before);
    object *b = box();
    scan(b, "full");
    const auto heard = until_shutdown();
    // Put back only after the scan has stopped, as the setting holds for the whole process and
    // must cover the scanner's end.
    sigaction(SIGCHLD, &before, nullptr);
    // The script ended with 0, but an unknown end counts as a failure. Unlike a scanner that exits
    // with an error, it is not started again: there is one "startup", and the progress stays at 0.
    EXPECT_EQ(heard, (std::vector<std::string>{"list 0 startup <none> <none>", "list 0 failed <none> <none>",
                                               "list 0 shutdown <none> <none>"}));
    // The script did write its list, so the empty folder shows that a list from a failed scan is
    // not taken in.
    EXPECT_TRUE(files(prefs_ / "VST3s").empty());
}

// The scanner program itself, on the test plug-ins installed in the private ~/.vst3 of
// the run: the good one, and one that crashes as it loads.
class ScanWrightProgram : public ScanWrightLink {
protected:
    void SetUp() override
    {
        ScanWrightLink::SetUp();
        plugins_ = fs::path(getenv("HOME")) / ".vst3";
        fs::create_directories(plugins_);
        // The scanner is expected in the same folder as the main program.
        program_ = fs::path(RUV_PROGRAM).parent_path() / "RuvPlugInScanner";
        ASSERT_TRUE(fs::exists(program_)) << program_;
        // Takes the place where the other tests name their script, so scan() and until_shutdown()
        // work with the real program unchanged.
        setenv("RUV_PLUGIN_SCANNER", program_.c_str(), 1);
    }
    void TearDown() override
    {
        ScanWrightLink::TearDown();
        std::error_code ec;
        // Removed after each test, so that the next scan does not find plug-ins installed for this
        // one.
        fs::remove_all(plugins_, ec);
    }
    fs::path install(const fs::path &built)
    {
        EXPECT_TRUE(fs::is_directory(built)) << built;
        const fs::path at = plugins_ / built.filename();
        fs::copy(built, at, fs::copy_options::recursive);
        return at;
    }
    // The build puts the plug-in under a folder named after the configuration, so the known names
    // are tried in order and the first that exists is installed. If none does, the test fails and
    // gets an empty path.
    fs::path good_plugin()
    {
        for (const char *config : {"Debug", "Release", "RelWithDebInfo", "MinSizeRel"}) {
            const fs::path p = fs::path(RUV_BUNDLES_DIR) / "testing/ruvtestplugin/RuvTestPlugin_artefacts" /
                               config / "VST3/RuvTestPlugin.vst3";
            if (fs::exists(p)) return install(p);
        }
        ADD_FAILURE() << "the test plug-in is not built";
        return {};
    }
    fs::path crashing_plugin()
    {
        return install(fs::path(RUV_BUNDLES_DIR) / "testing/ruvcrashplugin/RuvCrashPlugin.vst3");
    }
    std::string list_file() { return read_file(prefs_ / "VST3_Scanned_64.xml"); }
    // Runs one scan to its end; answers what the box lists then.
    std::vector<std::string> scan_and_list(object *b, const char *mode)
    {
        // Without this a second call would stop at the shutdown line of the scan before.
        status_.clear();
        scan(b, mode);
        until_shutdown();
        return list(b, "listvst3", {});
    }

    fs::path plugins_, program_;
};

TEST_F(ScanWrightProgram, AScanListsThePluginAndBlocksOneThatCrashesAsItLoads)
{
    ASSERT_EQ(startup(), 0);
    const fs::path good = good_plugin();
    const fs::path bad = crashing_plugin();
    object *b = box();
    scan(b, "full");
    const std::vector<std::string> heard = until_shutdown();

    // One status line for each plug-in, before it is looked at.
    ASSERT_EQ(heard.size(), 5u) << ::testing::PrintToString(heard);
    EXPECT_EQ(heard.front(), "list 0 startup <none> <none>");
    // Progress is the share already done: 0 of 2, then 1 of 2, which is 0.5. The folder may be
    // read in either order, so both are accepted.
    const std::vector<std::string> lines(heard.begin() + 1, heard.begin() + 3);
    EXPECT_TRUE(lines == (std::vector<std::string>{"list 0 <none> VST3 RuvCrashPlugin",
                                                   "list 0.5 <none> VST3 RuvTestPlugin"}) ||
                lines == (std::vector<std::string>{"list 0 <none> VST3 RuvTestPlugin",
                                                   "list 0.5 <none> VST3 RuvCrashPlugin"}))
        << ::testing::PrintToString(lines);
    EXPECT_EQ(heard[3], "list 1 finished <none> <none>");
    EXPECT_EQ(heard[4], "list 1 shutdown <none> <none>");

    const std::string cached = list_file();
    EXPECT_NE(cached.find("file=\"" + good.string() + "\""), std::string::npos) << cached;
    // The scanner's list holds the full path of the blocked plug-in; the box shows its last part,
    // as checked at the end.
    EXPECT_NE(cached.find("<BLACKLISTED id=\"" + bad.string() + "\"/>"), std::string::npos) << cached;
    EXPECT_FALSE(fs::exists(prefs_ / "VST3_Dead_64.txt")) << "the scan completed";

    const auto imported = info(prefs_ / "VST3s/RuvTestPlugin.vst3info");
    EXPECT_EQ(imported.at("plug_name"), "RuvTestPlugin");
    EXPECT_EQ(imported.at("manu_name"), "Ruv");
    EXPECT_EQ(imported.at("juce_id"), good.string());
    EXPECT_EQ(
        list(b, "listvst3", {}),
        (std::vector<std::string>{"plug_vst3 RuvTestPlugin", "plug_vst3_blacklisted RuvCrashPlugin.vst3"}));
}

// A partial scan looks only at what is not listed yet: a listed plug-in whose library
// went bad in place stays listed until a full scan finds that it no longer loads (a
// failure, not a crash: it is not blocked). One that is gone is dropped by any scan.
TEST_F(ScanWrightProgram, APartialScanLeavesListedPluginsAndAFullOneLooksAgain)
{
    ASSERT_EQ(startup(), 0);
    const fs::path good = good_plugin();
    object *b = box();
    ASSERT_EQ(scan_and_list(b, "full"), (std::vector<std::string>{"plug_vst3 RuvTestPlugin"}));

    const fs::path library = good / "Contents/x86_64-linux/RuvTestPlugin.so";
    ASSERT_TRUE(fs::exists(library));
    // The bundle keeps its path and only the library inside turns bad, so nothing but loading it
    // can reveal the change.
    write_file(library, "no library");
    // The order matters: the partial scan must come first, because the full one takes the plug-in
    // off the list.
    struct Step {
        const char *mode;
        std::vector<std::string> listed;
    } steps[] = {
        {"partial", {"plug_vst3 RuvTestPlugin"}},
        {"full", {}},
    };
    for (const Step &step : steps) EXPECT_EQ(scan_and_list(b, step.mode), step.listed) << step.mode;
    EXPECT_EQ(list_file().find("BLACKLISTED"), std::string::npos) << list_file();
}

TEST_F(ScanWrightProgram, APluginThatIsGoneIsDroppedByAPartialScan)
{
    ASSERT_EQ(startup(), 0);
    const fs::path good = good_plugin();
    object *b = box();
    ASSERT_EQ(scan_and_list(b, "full"), (std::vector<std::string>{"plug_vst3 RuvTestPlugin"}));
    fs::remove_all(good);
    EXPECT_TRUE(scan_and_list(b, "partial").empty());
    // Gone from the scanner's own list as well, not just from the info files.
    EXPECT_EQ(list_file().find("RuvTestPlugin"), std::string::npos) << list_file();
}

// Whether some process waits for a lock on the file (the kernel's table of locks names
// each waiting request with "->" and the file's device and inode).
bool someone_waits_for_lock(const fs::path &file)
{
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return false;
    // The colon makes this the whole inode number: ":123" matches "08:01:123" but not
    // "08:01:9123".
    const std::string inode = ":" + std::to_string(static_cast<unsigned long long>(st.st_ino));
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);) {
        // Lines without the arrow are locks that are held, such as the test's own, and say nothing
        // about a waiting process.
        if (line.find("->") == std::string::npos) continue;
        std::istringstream words(line);
        for (std::string word; words >> word;)
            if (word.size() > inode.size() &&
                word.compare(word.size() - inode.size(), inode.size(), inode) == 0)
                return true;
    }
    return false;
}

// The scanner writes its list under the lock the host's cache takes: while the host
// holds it, the scanner waits, and what the host wrote meanwhile stays in the list.
// The failed list is there only while the scan is not complete.
TEST_F(ScanWrightProgram, TheScannerWaitsForTheListsLockAndKeepsWhatTheHostAddedMeanwhile)
{
    ASSERT_EQ(startup(), 0);
    const fs::path good = good_plugin();
    // Lies outside the plug-in folders, so the scan cannot find it by itself; it must exist,
    // because a listed plug-in that is gone would be dropped.
    const fs::path elsewhere = home_ / "Elsewhere.vst3";
    fs::create_directories(elsewhere);
    const fs::path lock = prefs_ / "VST3_Scanned_64.xml.lock";
    // O_CLOEXEC keeps the descriptor from the scanner started below. A flock lock lasts until
    // every copy of the descriptor is closed, so an inherited one would keep it held after the
    // close here.
    const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    object *b = box();
    scan(b, "full");
    bool waiting = false;
    for (int i = 0; i < 4000 && !(waiting = someone_waits_for_lock(lock)); i++) ruvapplication_runfor(5);
    // Written while the scanner is already waiting. To keep this entry, it has to read the list
    // after it gets the lock, not rely on what it read before.
    write_file(prefs_ / "VST3_Scanned_64.xml",
               "<KNOWNPLUGINS><PLUGIN name=\"Elsewhere\" format=\"VST3\" category=\"Fx\" manufacturer=\"H\" "
               "version=\"1\" file=\"" +
                   elsewhere.string() +
                   "\" uniqueId=\"1234abcd\" isInstrument=\"0\" fileTime=\"0\" infoUpdateTime=\"0\" "
                   "numInputs=\"2\" numOutputs=\"2\" isShell=\"0\" uid=\"1234abcd\"/></KNOWNPLUGINS>");
    // Until the scan completes, the failed list names the plug-in it loaded last.
    const std::string dead = read_file(prefs_ / "VST3_Dead_64.txt");
    ::close(fd);
    ASSERT_TRUE(waiting) << "the scanner never waited for the lock";
    EXPECT_EQ(dead, good.string() + "\n");
    until_shutdown();
    EXPECT_FALSE(fs::exists(prefs_ / "VST3_Dead_64.txt"));
    const std::string cached = list_file();
    EXPECT_NE(cached.find("file=\"" + elsewhere.string() + "\""), std::string::npos) << cached;
    EXPECT_NE(cached.find("file=\"" + good.string() + "\""), std::string::npos) << cached;
    EXPECT_EQ(list(b, "listvst3", {}),
              (std::vector<std::string>{"plug_vst3 Elsewhere", "plug_vst3 RuvTestPlugin"}));
}

}  // namespace
