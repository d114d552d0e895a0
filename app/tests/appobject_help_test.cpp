// The application object's help, device-document, report, forwarding, diagnostic and
// registration messages as messages reach it: web addresses reach a recording
// stand-in for the desktop's opener on PATH as one argument each, browser requests
// reach a recording browser class, jargon reaches the clue window, documents from a
// newer version are warned about when they load, device documents are read back byte
// by byte, and the console rows are compared exactly.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/shell/appobject.h"
#include "browser_standin.h"
#include "console_capture.h"
#include "editor/components/fontpanel.h"
#include "patcher/view/components/clue.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/dialogs.h"
#include "ruv/dictionary.h"
#include "ruv/json.h"
#include "ruv/dispatch.h"
#include "ruv/internals.h"
#include "ruv/jpatcher_api.h"
#include "ruv/legacyhelpers.h"
#include "ruv/loader.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/qelem.h"
#include "ruv/attr.h"
#include "ruv/path.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"
#include "test_atoms.h"

namespace fs = std::filesystem;
using ruvtest::along;
using ruvtest::asym;
using ruvtest::S;
using Lines = std::vector<std::string>;

namespace {

// Looks the application object up through its symbol on each call, so the tests address it by the
// name that messages use.
object *app()
{
    return static_cast<object *>(gensym("ruv")->thing);
}

void send(const char *selector, std::vector<atom> args = {})
{
    typedmess(app(), S(selector), (long)args.size(), args.data());
}

// Binary mode keeps the bytes exact for the device document comparisons. A file that cannot be
// opened gives an empty string, not an error.
std::string read_file(const fs::path &p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Parent folders are made as needed, so writing "pad.vrvd/kept.txt" also creates a folder called
// pad.vrvd. The stream is a temporary, closed at the end of the statement, so the bytes are on
// disk when the function returns.
void write_file(const fs::path &p, const std::string &bytes)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

// A folder of the test's own, on the search path while the test runs.
class Scratch {
public:
    explicit Scratch(const char *what)
    {
        // The process id keeps test programs running side by side apart. A folder left under the
        // same name by an earlier run is removed first.
        dir = fs::temp_directory_path() / (std::string("ruv-") + what + "-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        char name[MAX_FILENAME_CHARS];
        // For a folder's path the id that comes back is the folder's own. The name buffer is
        // required by the call but its content is not used.
        path_frompathname(dir.c_str(), &id, name);
        // Puts the folder on the search path, which lets the tests name files without giving a
        // folder.
        path_addpath(id, 0, 0);
    }
    ~Scratch()
    {
        // Taken off the search path while the folder still exists, then deleted, so the path list
        // does not go on naming a folder that is gone.
        path_remove(PATH_LIST_SEARCH, id, 0);
        fs::remove_all(dir);
    }
    fs::path dir;
    short id = 0;
};

// ---- the desktop's opener ---------------------------------------------------------------

// A stand-in "xdg-open" first on PATH: it writes each argument it gets on a line of
// its own and exits with the status in the file "status" beside it (0 without one).
class DesktopOpener : public testing::Test {
protected:
    void SetUp() override
    {
        bin_ = fs::temp_directory_path() / ("ruv-opener-" + std::to_string(::getpid()));
        fs::create_directories(bin_);
        // The quoted "$@" keeps an argument with spaces on one line, so an address that had been
        // split on the way would show as several lines. The log is appended to, and a missing
        // status file makes cat fail, which falls back to 0.
        write_file(bin_ / "xdg-open", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> \"" +
                                          (bin_ / "log").string() + "\"; done\nexit $(cat \"" +
                                          (bin_ / "status").string() + "\" 2>/dev/null || echo 0)\n");
        // The script must be executable, or the search along PATH would pass over it.
        fs::permissions(bin_ / "xdg-open", fs::perms::owner_all);
        const char *path = std::getenv("PATH");
        saved_ = path ? path : "";
        // Placed in front of the old PATH instead of replacing it, since the script itself still
        // needs cat and other programs must stay reachable.
        setenv("PATH", (bin_.string() + ":" + saved_).c_str(), 1);
    }
    void TearDown() override
    {
        setenv("PATH", saved_.c_str(), 1);
        fs::remove_all(bin_);
    }
    // No log file means the opener was not run, and the result is then an empty list.
    Lines opened()
    {
        Lines out;
        std::ifstream in(bin_ / "log");
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }
    fs::path bin_;
    std::string saved_;
};

TEST_F(DesktopOpener, OnlyWebAddressesReachTheOpenerEachAsOneArgument)
{
    // Addresses with a space, "@" or ";" must come back as a single unbroken line. The refused
    // ones leave the log empty and post err = -1, while a showdoc page that is neither a file nor
    // a web address passes silently.
    const struct {
        const char *selector;
        const char *address;
        Lines opened;
        Lines console;
    } cases[] = {
        {"launchbrowser", "https://example.org/a page@here", {"https://example.org/a page@here"}, {}},
        {"launch_browser", "http://example.org/", {"http://example.org/"}, {}},
        {"launchbrowser", "file:///etc/passwd", {}, {"Ruv could not launch URL. err = -1"}},
        {"launchbrowser", "-h", {}, {"Ruv could not launch URL. err = -1"}},
        {"launchbrowser", "javascript:alert(1)", {}, {"Ruv could not launch URL. err = -1"}},
        // Not a file anywhere: a web address goes to the browser.
        {"showdoc", "https://example.org/doc; rm -rf x", {"https://example.org/doc; rm -rf x"}, {}},
        {"showdoc", "no-such-page-anywhere", {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.selector) + " " + c.address);
        // The script appends to its log, so without this the lines of the previous case would
        // count for this one.
        fs::remove(bin_ / "log");
        ConsoleCapture cap;
        send(c.selector, {asym(c.address)});
        EXPECT_EQ(opened(), c.opened);
        EXPECT_EQ(cap.texts(), c.console);
    }
}

TEST_F(DesktopOpener, AFailingOpenerIsReportedWithItsStatus)
{
    // The script exits with what this file says, so the 3 written here is the number expected in
    // the console row.
    write_file(bin_ / "status", "3\n");
    ConsoleCapture cap;
    send("launchbrowser", {asym("https://example.org/")});
    EXPECT_EQ(cap.texts(), Lines{"Ruv could not launch URL. err = 3"});
}

TEST_F(DesktopOpener, TheMakersPagesGoToTheBrowser)
{
    send("supportpage");
    send("communitypage");
    send("doctesting");
    // The low 12 bits of the version hold three 4-bit fields. A value of 0x812 would give
    // "/support/version_8_1_2.html".
    const long v = ruvversion() & 0xfff;
    const std::string notes = "/support/version_" + std::to_string(v >> 8) + "_" + std::to_string((v >> 4) & 0xf) +
                              "_" + std::to_string(v & 0xf) + ".html";
    const Lines got = opened();
    // Stops the test if a page is missing, as the lines below index all three entries.
    ASSERT_EQ(got.size(), 3u);
    EXPECT_TRUE(got[0].ends_with("/support")) << got[0];
    EXPECT_TRUE(got[1].ends_with("/community")) << got[1];
    EXPECT_TRUE(got[2].ends_with(notes)) << got[2];
    for (const std::string &a : got) EXPECT_TRUE(a.starts_with("https://")) << a;
}

TEST_F(DesktopOpener, RevealHandsTheFolderToTheOpener)
{
    Scratch scratch("reveal");
    write_file(scratch.dir / "shown.txt", "x");
    ConsoleCapture cap;
    // A bare name is enough because Scratch put its folder on the search path. The opener receives
    // the folder that holds the file, not the file, and the name that cannot be found leads to a
    // console row without starting the opener.
    send("reveal", {asym("shown.txt")});
    send("reveal", {asym("not-there.txt")});
    EXPECT_EQ(opened(), Lines{scratch.dir.string()});
    EXPECT_EQ(cap.texts(), Lines{"Could not locate file at path not-there.txt"});
}

// ---- browser requests -------------------------------------------------------------------

Lines g_requests;

// Each request as "route|mode|new window".
void *browser_new(symbol *, long argc, atom *argv)
{
    // Symbols are written by name and other atoms as integers, joined by bars. The atoms
    // "#packages", the empty symbol and 0 become "#packages||0", so two bars in a row mean an
    // empty mode.
    std::string line;
    for (long i = 0; i < argc; ++i) {
        if (i) line += "|";
        line += atom_gettype(argv + i) == atomtype_sym ? atom_getsym(argv + i)->name
                                                        : std::to_string((long)atom_getlong(argv + i));
    }
    g_requests.push_back(line);
    return nullptr;
}

class BrowserRequests : public testing::Test {
protected:
    void SetUp() override
    {
        apptest::browser_standin([](long argc, atom *argv) { browser_new(nullptr, argc, argv); });
        g_requests.clear();
    }
    void TearDown() override
    {
        apptest::browser_standin(nullptr);
        // The page cases bind this name to the application object. It is cleared here so that
        // later tests start without a documentation server.
        S("##pelloran_docs##")->thing = nullptr;
    }
};

TEST_F(BrowserRequests, EachPageAsksForItsRoute)
{
    Scratch scratch("docs");
    // These two files are what the page cases look up along the search path; the vignette and
    // index cases expect a route without a file of that name here.
    write_file(scratch.dir / "foo.ruvref.xml", "<x/>");
    write_file(scratch.dir / "guide.txt", "x");
    const struct {
        const char *what;
        const char *selector;
        std::vector<atom> args;
        // Says whether the documentation server's symbol is bound during the case. It matters for
        // guide.txt: bound, the page is requested; unbound, showdoc asks the browser for nothing.
        bool docserver;
        Lines requests;
    } cases[] = {
        {"the home", "docintro", {}, false, {"||0"}},
        {"the browser", "showunibrowser", {}, false, {"||0"}},
        {"the browser at a page", "openunibrowser", {asym("#packages")}, false, {"#packages||0"}},
        {"the reference without a window", "reference", {}, false, {"||0"}},
        {"a vignette", "docnew", {}, false, {"#documentation/docnew.ruvvig.xml||0"}},
        {"another vignette", "keycommands", {}, false, {"#documentation/keycommands.ruvvig.xml||0"}},
        {"a tutorial index", "tzlindex", {}, false, {"#documentation/tzlindex.ruvtut.xml||0"}},
        {"a reference page with its anchor",
         "showdoc",
         {asym("foo.ruvref.xml"), asym("style"), asym("messages")},
         true,
         {"#ruvobject/foo#messages||0"}},
        {"a page in a new window", "opendoc", {asym("guide.txt")}, true, {"#documentation/guide.txt||1"}},
        {"a page without the documentation server", "showdoc", {asym("guide.txt")}, false, {}},
        {"a reference page by object name", "htmlref", {asym("foo")}, true, {"#ruvobject/foo||0"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        g_requests.clear();
        // A non-null binding is what the cases need, so the application object serves as the
        // value; it is not owned through this name.
        S("##pelloran_docs##")->thing = c.docserver ? app() : nullptr;
        send(c.selector, c.args);
        EXPECT_EQ(g_requests, c.requests);
    }
}

TEST_F(BrowserRequests, MissingOrOverlongNamesAreRefusedWithTheirMessagesErrors)
{
    // Longer than the names these messages accept. showdoc answers it like a missing argument.
    const std::string longname(3000, 'a');
    const struct {
        const char *selector;
        std::vector<atom> args;
        Lines console;
    } cases[] = {
        {"showdoc", {}, {"ruv showdoc needs URL/filename and optional style arg"}},
        {"showdoc", {asym(longname.c_str())}, {"ruv showdoc needs URL/filename and optional style arg"}},
        {"openweb", {}, {"ruv showweb needs URL/filename"}},
        {"htmlref",
         {asym("nosuchobject")},
         {"Ruv could not locate nosuchobject.ruvref.xml", "Please make sure that the xml object ",
          "reference is in the Ruv search path."}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.selector);
        ConsoleCapture cap;
        send(c.selector, c.args);
        EXPECT_EQ(cap.texts(), c.console);
        // A refused name must not reach the browser in addition to posting its error.
        EXPECT_TRUE(g_requests.empty());
    }
    // A name too long for a file name is not looked up cut short.
    ConsoleCapture cap;
    send("htmlref", {asym(longname.c_str())});
    const Lines texts = cap.texts();
    // Three rows are the same shape as for a short unknown name. The first is compared by its
    // beginning only, because it carries the long name.
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_TRUE(texts[0].starts_with("Ruv could not locate aaaa")) << texts[0];
    EXPECT_EQ(texts[2], "reference is in the Ruv search path.");
}

TEST_F(BrowserRequests, TheReferenceOfTheActiveWindowIsItsOwnWhenItHasOne)
{
    struct Window {
        object ob;
    };
    // Static, so that the method's lambda can use it without a capture; a capturing lambda could
    // not become a plain function pointer.
    static Lines asked;
    static ruvclass *c = [] {
        ruvclass *k = class_new("apphelp_window", nullptr, nullptr, (long)sizeof(Window), nullptr, 0);
        // Registered as atomtype_cant, so the window's method is called directly and not through a
        // typed message. It receives the message's selector as its argument, which is why the
        // record reads "reference reference".
        class_addmethod(
            k, ruvtest::as_method(+[](Window *, symbol *s) { asked.push_back(std::string("reference ") + s->name); }),
            "reference", atomtype_cant, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    auto *window = static_cast<object *>(object_alloc(c));
    // The previous active window is kept and put back before the test's window is freed, so the
    // attribute does not end up pointing at a freed object.
    auto *saved = static_cast<object *>(object_attr_getobj(app(), S("activewindow")));
    object_attr_setobj(app(), S("activewindow"), window);
    send("reference");
    object_attr_setobj(app(), S("activewindow"), saved);
    object_free(window);
    EXPECT_EQ(asked, Lines{"reference reference"});
    EXPECT_TRUE(g_requests.empty()) << "no browser request";
}

TEST(HelpPatchers, AreAskedForFromTheLowPriorityQueue)
{
    ConsoleCapture cap;
    send("openhelp", {asym("apphelp_thing")});
    EXPECT_TRUE(cap.texts().empty()) << "not at once";
    // Runs the low-priority queue by hand. The request made by openhelp waits there, so its
    // console row can appear only after this call.
    sched_dequeue();
    EXPECT_EQ(cap.texts(), Lines{"no help file found for apphelp_thing"});
}

// ---- jargon -----------------------------------------------------------------------------

TEST(Jargon, TheClueWindowShowsTheLatestDefinitionOfAWord)
{
    // Starts from an empty word list, whatever earlier tests defined.
    send("killjargon");
    send("definejargon", {asym("cord"), asym("a"), asym("line"), asym("between"), asym("boxes")});
    // Replaces the first definition of "cord". The atoms after the word are joined with spaces,
    // giving "what joins boxes".
    send("definejargon", {asym("cord"), asym("what"), asym("joins"), asym("boxes")});
    // "clear" cannot become an entry: asking for it later empties the clue window instead of
    // showing this text.
    send("definejargon", {asym("clear"), asym("never"), asym("defined")});
    // A word without any definition text makes no entry, so asking for it leaves the window
    // showing "cord".
    send("definejargon", {asym("lonely")});
    send("jargon", {asym("cord")});
    EXPECT_EQ(jclue_lastheadline(), "cord");
    EXPECT_EQ(jclue_lasttext(), "what joins boxes");
    send("jargon", {asym("lonely")});
    EXPECT_EQ(jclue_lastheadline(), "cord") << "a word without an entry shows nothing";
    send("jargon", {asym("clear")});
    EXPECT_EQ(jclue_lastheadline(), "");
    EXPECT_EQ(jclue_lasttext(), "");
    // Fills the window again, so that the clearing by a number in the next line is a visible
    // change.
    send("jargon", {asym("cord")});
    send("jargon", {along(3)});
    EXPECT_EQ(jclue_lastheadline(), "") << "a first atom that is no word clears";
    send("killjargon");
    // The window is already empty from the number above. An unknown word shows nothing, so an
    // empty headline proves that "cord" is gone.
    send("jargon", {asym("cord")});
    EXPECT_EQ(jclue_lastheadline(), "") << "dropped with the others";
}

// ---- documents from a newer version ------------------------------------------------------

Lines newer_warning(long major)
{
    // The running version is unpacked from three 4-bit fields, so 0x812 would read "8.1.2". The
    // result holds the first four rows of the warning, split exactly where the console splits
    // them.
    const long v = ruvversion() & 0xfff;
    char version[64];
    std::snprintf(version, sizeof version, "%ld.%ld.%ld", v >> 8, (v >> 4) & 0xf, v & 0xf);
    return {"You are opening a patcher or device created with Ruv " + std::to_string(major) + " in an older",
            std::string("version of the software (") + version + "). It's possible that everything",
            "will work just fine, but please be aware that some functionality",
            "may not be backward-compatible. The newest version of the software"};
}

TEST(NewerDocuments, AreWarnedAboutWhenTheyLoad)
{
    jpatcher_api_init();
    Scratch scratch("newer");
    // The running major version, from bits 8 to 11. The test builds its documents relative to it,
    // so it keeps working when the version changes.
    const long own = (ruvversion() >> 8) & 0xf;
    auto document = [](long major) {
        return "{\"patcher\": {\"appversion\": {\"major\": " + std::to_string(major) +
               ", \"minor\": 0, \"revision\": 0}, \"rect\": [0, 0, 200, 200], \"boxes\": [], \"lines\": []}}";
    };
    write_file(scratch.dir / "same.ruvpat", document(own));
    write_file(scratch.dir / "newer.ruvpat", document(own + 1));
    // A document without an appversion entry counts as not newer and loads without a warning.
    write_file(scratch.dir / "unversioned.ruvpat", "{\"patcher\": {\"boxes\": [], \"lines\": []}}");
    const struct {
        const char *file;
        bool warned;
    } cases[] = {{"same.ruvpat", false}, {"newer.ruvpat", true}, {"unversioned.ruvpat", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        ConsoleCapture cap;
        auto *p = static_cast<object *>(fileload(c.file, scratch.id));
        ASSERT_NE(p, nullptr);
        Lines texts = cap.texts();
        if (c.warned) {
            // The warning has five rows. The last is counted but not compared, so it is dropped
            // before the comparison with the four known ones.
            ASSERT_EQ(texts.size(), 5u);
            texts.pop_back();
            EXPECT_EQ(texts, newer_warning(own + 1));
        } else {
            EXPECT_EQ(texts, Lines{});
        }
        object_free(p);
    }
}

// ---- device documents -------------------------------------------------------------------

std::string le32(uint32_t v)
{
    // Lowest byte first: 4 becomes the bytes 04 00 00 00. The braces build the string from single
    // characters, which keeps the zero bytes that a C string would end at.
    return std::string{(char)(v & 0xff), (char)((v >> 8) & 0xff), (char)((v >> 16) & 0xff), (char)(v >> 24)};
}

class DeviceDocuments : public testing::Test {
protected:
    void SetUp() override
    {
        jpatcher_api_init();
        internals_initclass();
        // These bytes are also the expected content of the "ptch" part, so an unreadable fixture
        // must stop the test here instead of comparing empty with empty.
        patcher_ = read_file(fs::path(RUV_FIXTURES_DIR) / "loaded.ruvpat");
        ASSERT_FALSE(patcher_.empty());
        write_file(scratch_.dir / "synth.json", patcher_);
    }
    // Built before SetUp runs and destroyed after the test, so the folder is on the search path
    // for the whole test body.
    Scratch scratch_{"devices"};
    std::string patcher_;
};

TEST_F(DeviceDocuments, AreWrittenBesideTheirPatcherInTheirLayout)
{
    const struct {
        const char *what;
        std::vector<atom> args;
        // The bytes expected before the patcher: "ampf", a length of 4 and the kind's letter four
        // times. A note follows as "anno" with its length, 9 for "warm pad" because the ending
        // zero is counted. The empty kind is written like audio.
        std::string head;
    } cases[] = {
        {"an instrument", {asym("i"), asym("synth.json")}, "ampf" + le32(4) + "iiii"},
        {"a MIDI effect by folder", {asym("midi"), asym("synth.json"), along(scratch_.id)}, "ampf" + le32(4) + "mmmm"},
        {"an annotated audio effect",
         {asym("audio"), asym("synth.json"), along(scratch_.id), asym("warm pad")},
         "ampf" + le32(4) + "aaaa" + "anno" + le32(9) + std::string("warm pad\0", 9)},
        {"the empty kind", {asym(""), asym("synth.json")}, "ampf" + le32(4) + "aaaa"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the result of the previous case, so a message that wrote nothing could not pass
        // on an old file.
        fs::remove(scratch_.dir / "synth.vrvd");
        ConsoleCapture cap;
        send("makevrvd", c.args);
        EXPECT_EQ(cap.texts(), Lines{});
        // The patcher's text follows unchanged after its length, so the whole file can be compared
        // byte by byte.
        const std::string expected = c.head + "ptch" + le32((uint32_t)patcher_.size()) + patcher_;
        EXPECT_EQ(read_file(scratch_.dir / "synth.vrvd"), expected);
    }
    // Nothing was left beside it.
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(scratch_.dir)) names.push_back(e.path().filename().string());
    // Directory order is unspecified, so the names are sorted before the exact comparison.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"synth.json", "synth.vrvd"}));
}

TEST_F(DeviceDocuments, AnExistingDocumentIsReplacedWholeAndWhatCannotBeReplacedIsKept)
{
    write_file(scratch_.dir / "synth.vrvd", "an older device document that is longer than nothing");
    send("makevrvd", {asym("i"), asym("synth.json")});
    // Twelve bytes cover the tag, its length and the kind. The old text began differently, so a
    // match shows the file was replaced from its start.
    EXPECT_EQ(read_file(scratch_.dir / "synth.vrvd").substr(0, 12), "ampf" + le32(4) + "iiii");

    // A target that cannot be replaced (a folder of that name) is reported, and what
    // stands there stays, with nothing left beside it.
    write_file(scratch_.dir / "pad.json", patcher_);
    write_file(scratch_.dir / "pad.vrvd" / "kept.txt", "old");
    ConsoleCapture cap;
    send("makevrvd", {asym("i"), asym("pad.json"), along(scratch_.id)});
    // Error 21 is EISDIR on Linux: the finished document is moved into place by a rename, and a
    // file cannot be renamed onto a folder.
    EXPECT_EQ(cap.texts(), (Lines{"pad.vrvd: error 21 renaming file", "Could not open pad.vrvd for writing"}));
    EXPECT_EQ(read_file(scratch_.dir / "pad.vrvd" / "kept.txt"), "old");
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(scratch_.dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    // Also shows that the temporary file used for the failed rename was removed.
    EXPECT_EQ(names, (std::vector<std::string>{"pad.json", "pad.vrvd", "synth.json", "synth.vrvd"}));
}

TEST_F(DeviceDocuments, ASourceTooLargeForTheLengthFieldIsRefused)
{
    {
        // The inner block closes the stream, so the empty file exists before its size is changed.
        std::ofstream big(scratch_.dir / "huge.json", std::ios::binary);
    }
    // Sparse: no disk is used for the hole.
    fs::resize_file(scratch_.dir / "huge.json", 4294967296ULL);
    ConsoleCapture cap;
    send("makevrvd", {asym("i"), asym("huge.json"), along(scratch_.id)});
    EXPECT_EQ(cap.texts(), Lines{"makevrvd: huge.json is too large for a device document"});
    EXPECT_FALSE(fs::exists(scratch_.dir / "huge.vrvd"));
}

TEST_F(DeviceDocuments, OpenAsATestDevicePatcher)
{
    send("makevrvd", {asym("i"), asym("synth.json")});
    ASSERT_TRUE(fs::exists(scratch_.dir / "synth.vrvd"));
    ConsoleCapture cap;
    send("openvrvd", {asym("synth.vrvd")});
    object *patcher = nullptr;
    Lines loaded;
    // The fixture prints when it loads, and its console row carries the object that printed. That
    // object leads to the patcher holding it, which is how the test finds a document that openvrvd
    // did not return.
    for (const CapturedRow &r : cap.rows()) {
        if (r.source != "loaded") continue;
        loaded.push_back(r.text);
        if (r.obj && !patcher) object_obex_lookup(r.obj, S("#P"), &patcher);
    }
    EXPECT_EQ(loaded, Lines{"bang"}) << "the patcher inside was made";
    ASSERT_NE(patcher, nullptr);
    // The printing object may sit in a patcher nested inside the device, so the test climbs to the
    // top one, which carries the name. Freeing the top one also disposes of what it contains.
    object *top = reinterpret_cast<object *>(jpatcher_gettoppatcher(reinterpret_cast<jpatcher *>(patcher)));
    EXPECT_EQ(object_attr_getsym(top, S("name")), S("testdevice"));
    object_free(top);

    // A file that is no device document ends the message with the reader's line only.
    write_file(scratch_.dir / "broken.vrvd", "ampf");
    ConsoleCapture broken;
    send("openvrvd", {asym("broken.vrvd")});
    EXPECT_EQ(broken.texts(), Lines{"broken.vrvd: not a valid device document"});
}

// A dialog provider that answers with what the test sets, and counts what it was asked.
struct Answers {
    // The folder id the dialog answers with; 0 stands for a cancelled dialog.
    short folder = 0;
    long opens = 0;
};
// Global because the provider's functions are plain function pointers, which cannot carry a
// reference to the test's data.
Answers g_answers;

class Dialogs {
public:
    Dialogs()
    {
        // The counter and the folder start afresh for each test that creates a Dialogs, so no
        // answer carries over.
        g_answers = Answers{};
        // The braces set the members to null, so the dialogs not assigned below stay without a
        // function.
        dialog_provider p{};
        p.openfile = [](const dialog_request *, char *, short *, long *) -> short {
            ++g_answers.opens;
            return 1;
        };
        p.choosefolder = [](const dialog_request *, short *path) -> short {
            if (!g_answers.folder) return 1;
            *path = g_answers.folder;
            return 0;
        };
        dialog_setprovider(&p);
    }
    ~Dialogs() { dialog_setprovider(nullptr); }
};

TEST_F(DeviceDocuments, WithoutAFileTheOpenDialogAsksAndACancelStops)
{
    Dialogs dialogs;
    const struct {
        const char *what;
        const char *selector;
        // A lone "synth.json" is taken neither as a kind nor as the file, although a file of that
        // name is on the search path. An empty name counts as no name.
        std::vector<atom> args;
    } cases[] = {
        {"one atom that is no kind", "makevrvd", {asym("synth.json")}},
        {"a kind alone", "makevrvd", {asym("i")}},
        {"no device document named", "openvrvd", {}},
        {"the empty name", "openvrvd", {asym("")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const long before = g_answers.opens;
        ConsoleCapture cap;
        send(c.selector, c.args);
        // Exactly one dialog per message. Its cancel ends the message quietly, without a console
        // row.
        EXPECT_EQ(g_answers.opens, before + 1);
        EXPECT_EQ(cap.texts(), Lines{});
    }
    EXPECT_FALSE(fs::exists(scratch_.dir / "synth.vrvd"));
}

TEST_F(DeviceDocuments, AFolderOfPatchersBecomesSnippetsInANewFolderOnTheDesktop)
{
    Dialogs dialogs;
    char desktoptext[MAX_PATH_CHARS] = "";
    ASSERT_EQ(path_standardfolder(PATH_FOLDER_DESKTOP, desktoptext), 0);
    const fs::path desktop = desktoptext;
    // The desktop folder need not exist on a machine that runs tests without a desktop session.
    fs::create_directories(desktop);
    // Leftovers would shift the numbering: with "Converted Snippets" present, the first conversion
    // could not take that name.
    fs::remove_all(desktop / "Converted Snippets");
    fs::remove_all(desktop / "Converted Snippets 1");
    const fs::path source = scratch_.dir / "patchers";
    // One patcher at the top, one in a subfolder and one file that is no patcher. The result must
    // keep the subfolder and leave notes.dat out.
    write_file(source / "first.json", patcher_);
    write_file(source / "inner" / "second.json", patcher_);
    write_file(source / "notes.dat", "x");
    char name[MAX_FILENAME_CHARS];
    // The id goes straight into the dialog's answers, so choosing a folder yields this one.
    ASSERT_EQ(path_frompathname(source.c_str(), &g_answers.folder, name), 0);
    send("ruvpat_to_ruvsnip");
    // The same conversion again: it must not touch the first result but make a second folder with
    // " 1" added to the name.
    send("ruvpat_to_ruvsnip");
    for (const char *made : {"Converted Snippets", "Converted Snippets 1"}) {
        SCOPED_TRACE(made);
        std::vector<std::string> names;
        for (const auto &e : fs::recursive_directory_iterator(desktop / made))
            names.push_back(fs::relative(e.path(), desktop / made).string());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"first.ruvsnip", "inner", "inner/second.ruvsnip"}));
        dictionary *d = nullptr;
        short folder = 0;
        ASSERT_EQ(path_frompathname((desktop / made).c_str(), &folder, name), 0);
        // On success the dictionary belongs to the caller, who frees it below.
        ASSERT_EQ(dictionary_read("first.ruvsnip", folder, &d), 0);
        EXPECT_TRUE(dictionary_hasentry(d, S("patcher"))) << "saved as a patcher document";
        object_free(d);
    }
    fs::remove_all(desktop / "Converted Snippets");
    fs::remove_all(desktop / "Converted Snippets 1");
    // A cancelled folder dialog makes nothing.
    g_answers.folder = 0;
    send("ruvpat_to_ruvsnip");
    // The earlier results were deleted above, so a folder found here could come only from the
    // cancelled conversion.
    EXPECT_FALSE(fs::exists(desktop / "Converted Snippets"));
}

// ---- forwarding ---------------------------------------------------------------------------

struct Heard {
    object ob;
};
Lines g_heard;

void heard_anything(Heard *, symbol *s, long argc, atom *argv)
{
    // Records the selector and the arguments as text. The space is added only when there are
    // arguments, so "status" alone has none after it.
    g_heard.push_back(std::string(s->name) + (argc ? " " + ruvtest::atoms_text(argc, argv) : ""));
}

void heard_secret(Heard *)
{
    g_heard.push_back("secret");
}

object *new_listener()
{
    // Registered once and shared by later calls. "secret" is atomtype_cant, reachable by a direct
    // call but not as a message; the other methods accept any list of atoms.
    static ruvclass *c = [] {
        ruvclass *k = class_new("apphelp_listener", nullptr, nullptr, (long)sizeof(Heard), nullptr, 0);
        class_addmethod(k, ruvtest::as_method(heard_anything), "anything", atomtype_gimme, 0);
        class_addmethod(k, ruvtest::as_method(heard_anything), "tune", atomtype_gimme, 0);
        class_addmethod(k, ruvtest::as_method(heard_anything), "status", atomtype_gimme, 0);
        class_addmethod(k, ruvtest::as_method(heard_secret), "secret", atomtype_cant, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return static_cast<object *>(object_alloc(c));
}

TEST(Forwarding, MessagesReachNamedObjectsOnlyAsMessages)
{
    object *listener = new_listener();
    S("apphelp_named")->thing = listener;
    // The midi message forwards to whatever this symbol holds, so the same listener can hear both
    // routes.
    S("#SM")->thing = listener;
    g_heard.clear();
    // The first atom names the target and the second becomes the selector, so the listener hears
    // "tune 440 hz".
    send("sendtonamed", {asym("apphelp_named"), asym("tune"), along(440), asym("hz")});
    // The listener does have this method, but a message must neither call it nor fall through to
    // "anything".
    send("sendtonamed", {asym("apphelp_named"), asym("secret")});
    send("sendtonamed", {asym("apphelp_named")});
    send("sendtonamed", {asym("apphelp_nobody"), asym("tune")});
    send("midi", {asym("tune"), along(1)});
    // The first atom must be a symbol to serve as a selector, so a leading number is dropped.
    send("midi", {along(1)});
    // Not a bus: a remote send does not reach it.
    send("handleremotesend", {asym("apphelp_named"), asym("tune"), along(2)});
    EXPECT_EQ(g_heard, (Lines{"tune 440 hz", "tune 1"}));
    // The audio engine's object answers its status.
    g_heard.clear();
    // The real binding is kept and put back right after the one message, so the audio object is
    // missing only for that moment.
    void *dsp = S("dsp")->thing;
    S("dsp")->thing = listener;
    send("dspstatus");
    S("dsp")->thing = dsp;
    EXPECT_EQ(g_heard, Lines{"status"});
    S("#SM")->thing = nullptr;
    S("apphelp_named")->thing = nullptr;
    object_free(listener);
    g_heard.clear();
    // The name still holds a freed object's address: nothing is sent.
    send("sendtonamed", {asym("apphelp_named"), asym("tune")});
    EXPECT_TRUE(g_heard.empty());
    // A name bound to something that is no object (here a symbol record): nothing is
    // sent.
    S("apphelp_named")->thing = S("apphelp_plain");
    send("sendtonamed", {asym("apphelp_named"), asym("tune")});
    S("apphelp_named")->thing = nullptr;
    EXPECT_TRUE(g_heard.empty());
}

// ---- diagnostics ----------------------------------------------------------------------------

TEST(Diagnostics, PostTheirLinesAndTheKernelChecksTheirArguments)
{
    symbol *marked = S("apphelp_marked");
    // A plain number in the pointer slot. printsymvalue shows the slot's value in hexadecimal and
    // decimal, 2a and 42, without following it.
    marked->thing = reinterpret_cast<void *>(0x2a);
    const struct {
        const char *selector;
        // Integers among the arguments are converted for the float parameters: along(2) is printed
        // as 2.000000.
        std::vector<atom> args;
        Lines console;
    } cases[] = {
        {"test2floats", {ruvtest::afloat(1.5), along(2)}, {"f1=1.500000, f2=2.000000"}},
        {"test4floats",
         {along(1), along(2), along(3), along(4)},
         {"f1=1.000000, f2=2.000000, f3=3.000000, f4=4.000000"}},
        {"test5floats",
         {along(1), along(2), along(3), along(4), along(5)},
         {"f1=1.000000, f2=2.000000, f3=3.000000, f4=4.000000, f5=5.000000"}},
        {"printsymvalue", {asym("apphelp_marked")}, {"apphelp_marked value 2a (42)"}},
        {"goto", {along(1), along(2), along(1904)}, {"15180"}},
        {"printproperty", {asym("apphelp_noclass"), asym("x")}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.selector);
        ConsoleCapture cap;
        send(c.selector, c.args);
        EXPECT_EQ(cap.texts(), c.console);
    }
    // Taken out again, since other code could follow the binding as a pointer.
    marked->thing = nullptr;
    ConsoleCapture cap;
    send("size");
    ASSERT_FALSE(cap.texts().empty());
    // The number of symbols depends on what ran before, so only the end of the row is compared.
    EXPECT_TRUE(cap.texts().back().ends_with(" symbols in memory")) << cap.texts().back();
    // A wrong count is the kernel's to report, before any line of the message's own.
    ConsoleCapture wrong;
    // One argument where three are needed. The handler must not run, so the first row is not one
    // of its "f1=" rows.
    send("test3floats", {ruvtest::afloat(1)});
    ASSERT_FALSE(wrong.texts().empty());
    EXPECT_EQ(wrong.texts()[0].find("f1="), std::string::npos);
    // Call-only rows answer their callers.
    EXPECT_STREQ(static_cast<const char *>(object_method(app(), S("getpattr_separator"))), "::");
    EXPECT_EQ((long)object_method(app(), S("vstscan_getprogress")), -1);
}

TEST(Reports, ExternalsNameTheFolderTheyCameFrom)
{
    Scratch scratch("externs");
    ruvclass *fromfile = class_new("apphelp_fromfile", nullptr, nullptr, (long)sizeof(object), nullptr, 0);
    class_register(S("box"), fromfile);
    // The folder recorded here is what makes the class count as external. The second class gets
    // none and must stay out of the list.
    class_setpath(fromfile, scratch.id);
    ruvclass *builtin = class_new("apphelp_builtin", nullptr, nullptr, (long)sizeof(object), nullptr, 0);
    class_register(S("box"), builtin);
    ConsoleCapture cap;
    send("externs");
    const Lines texts = cap.texts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.front(), "Installed external objects");
    // A row is a space, the folder, a slash and the class name. Other externals may be listed too,
    // so the test searches for this row instead of comparing the whole list.
    const std::string listed = " " + scratch.dir.string() + "/apphelp_fromfile";
    EXPECT_NE(std::find(texts.begin(), texts.end(), listed), texts.end()) << ::testing::PrintToString(texts);
    for (const std::string &t : texts) EXPECT_EQ(t.find("apphelp_builtin"), std::string::npos) << t;
}

// ---- registrations ----------------------------------------------------------------------------

TEST(Registrations, ReachTheirServices)
{
    Scratch scratch("registrations");
    // A subfolder of the scratch folder, used at the end to tell the recursive search path from
    // the flat one.
    fs::create_directories(scratch.dir / "extra");
    write_file(scratch.dir / "extra" / "tucked.txt", "x");
    short extra = 0;
    char name[MAX_FILENAME_CHARS];
    ASSERT_EQ(path_frompathname((scratch.dir / "extra").c_str(), &extra, name), 0);

    send("objectfile", {asym("apphelp_obj"), asym("apphelp_file")});
    char file[MAX_FILENAME_CHARS] = "";
    EXPECT_NE(nametab_filename(file, S("apphelp_obj")), 0);
    EXPECT_STREQ(file, "apphelp_file");

    send("oblist", {asym("apphelp_category"), asym("apphelp_class")});
    long count = 0;
    symbol **classes = nullptr;
    ASSERT_EQ(finder_getclasses(S("apphelp_category"), &count, &classes), 1);
    EXPECT_EQ(std::vector<symbol *>(classes, classes + count), std::vector<symbol *>{S("apphelp_class")});
    // The array returned for the category belongs to the caller; the symbols in it do not.
    sysmem_freeptr(classes);

    send("definekind", {asym("apphelpkind"), asym("TEXT"), asym("JSON")});
    long *types = nullptr;
    char owned = 0;
    ASSERT_EQ(filekind_getfiletypes(S("apphelpkind"), &count, &types, &owned), 0);
    EXPECT_EQ(std::vector<long>(types, types + count), (std::vector<long>{FILETYPE_TEXT, FILETYPE_JSON}));
    // The call reports through owned whether the array was made for the caller, and it may be
    // freed only then.
    if (owned) sysmem_freeptr(types);

    // The name has no extension, so the type can come only from the first bytes, which match the
    // sniffer's text.
    write_file(scratch.dir / "mystery", "RUVSNIFF and more");
    send("definesniffer", {asym("zzSN"), asym("RUVSNIFF")});
    long sniffed = 0;
    EXPECT_EQ(fileformat_filetype("mystery", scratch.id, &sniffed, nullptr, 0, 0), 0);
    EXPECT_EQ(sniffed, (long)RUV_FOURCC('z', 'z', 'S', 'N'));

    send("favoritefont", {asym("Apphelp Sans")});
    dictionary *favorites = fontpanel_getfavorites();
    ASSERT_NE(favorites, nullptr);
    EXPECT_TRUE(dictionary_hasentry(favorites, S("Apphelp Sans")));

    // The search path: the folder named becomes it, without its subfolders when asked.
    short saved[64];
    // The search path is shared by the whole process, so it is saved before the two messages
    // replace it.
    const long nsaved = path_getsearchpath(saved, 64);
    send("setsearchpath_nonrecursive", {asym(scratch.dir.c_str())});
    short now[64];
    // One entry means the subfolder was left out. After the recursive form below, the subfolder
    // has to be found on the path.
    EXPECT_EQ(path_getsearchpath(now, 64), 1);
    EXPECT_EQ(now[0], scratch.id);
    send("setsearchpath", {asym(scratch.dir.c_str())});
    EXPECT_TRUE(path_insearchpath(extra));
    // The first saved folder replaces the whole path and the others are added behind it, which
    // restores the old order.
    for (long i = 0; i < nsaved; ++i)
        if (i == 0)
            path_setsearchpath(saved[0], 0);
        else
            path_addpath(saved[i], 0, 0);
}

}  // namespace
