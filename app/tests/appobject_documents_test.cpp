// The application object's document commands: documents opened and closed by name,
// opened in front once per name, forgotten when freed, the export's argument errors
// and the recent list sent to a receiver; with the private X server, the export of a
// named document's view.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/shell/appobject.h"
#include "console_capture.h"
#include "gui_display.h"
#include "image_bytes.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/dialogs.h"
#include "ruv/dispatch.h"
#include "ruv/internals.h"
#include "ruv/jpatcher_api.h"
#include "ruv/loader.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/recentfiles.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

// Symbols are interned by spelling, so two calls with the same text give the same pointer. The
// tests rely on this when they compare symbols with EXPECT_EQ and when they read or set a name's
// binding through ->thing.
symbol *S(const char *s)
{
    return gensym(s);
}

// Takes the arguments by value so that data() is writable, as typedmess expects. An empty list
// goes out with a count of 0, which the exportimage test uses to send a message without arguments.
void send(const char *selector, std::vector<atom> args)
{
    typedmess(appobject_get(), S(selector), (long)args.size(), args.data());
}

atom sym(const char *s)
{
    atom a;
    atom_setsym(&a, S(s));
    return a;
}

atom num(long v)
{
    atom a;
    atom_setlong(&a, v);
    return a;
}

// Counts how often the fixture was loaded while the capture was running. A row adds 1 when both
// its source and its text match, so two openings seen by one capture give 2.
long loads(const ConsoleCapture &cap)
{
    long n = 0;
    // The fixture's loadbang reaches "print loaded".
    for (const CapturedRow &r : cap.rows()) n += r.source == "loaded" && r.text == "bang";
    return n;
}

class Documents : public testing::Test {
protected:
    // The patcher and internal classes must be set up before a document is opened. The fixture is
    // copied into a scratch folder, and that folder's id is what the tests pass as the folder
    // argument.
    void SetUp() override
    {
        jpatcher_api_init();
        internals_initclass();
        folder_ = ruvtest::scratch_folder("ruv-documents");
        fs::copy_file(fs::path(RUV_FIXTURES_DIR) / "loaded.ruvpat", folder_ / "loaded.ruvpat");
        path_ = ruvtest::folder_id(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    fs::path folder_;
    short path_ = 0;
};

TEST_F(Documents, OpenfileBindsTheNameAndClosefileFreesIt)
{
    ConsoleCapture cap;
    send("openfile", {sym("docA"), sym("loaded.ruvpat"), num(path_)});
    // The opened patcher is reachable through the symbol's binding, the same slot closefile
    // consults.
    object *doc = (object *)S("docA")->thing;
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(object_classname(doc), S("jpatcher"));
    EXPECT_EQ(loads(cap), 1);

    // docA is still bound here, so the message is refused before the file is read and the load
    // count stays at 1.
    send("openfile", {sym("docA"), sym("loaded.ruvpat"), num(path_)});
    EXPECT_EQ(loads(cap), 1) << "a name in use loads nothing";
    send("closefile", {sym("docA")});
    EXPECT_EQ(S("docA")->thing, nullptr);
    send("closefile", {sym("docA")});
    send("openfile", {sym("docB"), sym("missing.ruvpat")});  // along the search path
    // One capture spans the whole test, so the rows stand in sending order: the second open of
    // docA, the second close of docA, then the missing file.
    EXPECT_EQ(cap.texts(1), (std::vector<std::string>{"openfile: docA: symbol in use",
                                                      "closefile: no patcher associated with docA",
                                                      "openfile: missing.ruvpat: file not found"}));
    EXPECT_EQ(S("docB")->thing, nullptr);
}

TEST_F(Documents, ClosefileFreesNothingButAPatcher)
{
    // A live object of another class, bound by hand. closefile has to look at the class of what
    // the name holds, not just at whether the name is bound.
    object *other = (object *)object_new_typed(S("nobox"), S("linklist"), 0, nullptr);
    ASSERT_NE(other, nullptr);
    S("notapatcher")->thing = other;
    ConsoleCapture cap;
    send("closefile", {sym("notapatcher")});
    EXPECT_EQ(cap.texts(1), std::vector<std::string>{"closefile: no patcher associated with notapatcher"});
    EXPECT_EQ(S("notapatcher")->thing, other);
    // Unbound before the object is freed, so the symbol does not keep the address of a dead object
    // for later tests.
    S("notapatcher")->thing = nullptr;
    object_free(other);
}

TEST_F(Documents, AFreedDocumentNoLongerHoldsItsName)
{
    send("openfile", {sym("docC"), sym("loaded.ruvpat"), num(path_)});
    object *doc = (object *)S("docC")->thing;
    ASSERT_NE(doc, nullptr);
    // closefile is not involved here, so clearing the name has to follow from the patcher's own
    // destruction.
    object_free(doc);  // closed some other way, as by its window
    EXPECT_EQ(S("docC")->thing, nullptr);
    ConsoleCapture cap;
    send("closefile", {sym("docC")});
    EXPECT_EQ(cap.texts(1), std::vector<std::string>{"closefile: no patcher associated with docC"});
}

TEST_F(Documents, OpenfilefrontOpensOncePerNameUntilTheDocumentIsFreed)
{
    ConsoleCapture cap;
    send("openfilefront", {sym("front"), sym("loaded.ruvpat"), num(path_)});
    EXPECT_EQ(loads(cap), 1);
    EXPECT_EQ(S("front")->thing, nullptr) << "the name is free again";
    // Fetches the document that is already open: the load count is still 1 further down, so this
    // call read nothing. The name now lives in the openfrontname attribute instead of the symbol's
    // binding.
    auto *doc = (object *)fileload_unique("loaded.ruvpat", path_, 0, 1);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(object_attr_getsym(doc, S("openfrontname")), S("front"));

    send("openfilefront", {sym("front"), sym("loaded.ruvpat"), num(path_)});
    EXPECT_EQ(loads(cap), 1) << "the open document is only brought forward";
    object_free(doc);
    send("openfilefront", {sym("front"), sym("loaded.ruvpat"), num(path_)});
    EXPECT_EQ(loads(cap), 2) << "once freed, the name opens the file again";
    // The reopened document has no binding to reach it by, so it is looked up by file once more
    // and freed before the scratch folder is removed.
    if (auto *again = (object *)fileload_unique("loaded.ruvpat", path_, 0, 1)) object_free(again);
}

TEST_F(Documents, ExportimageNamesWhatIsMissing)
{
    // A patcher made without a view, with a display or without one.
    object *p = static_cast<object *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
    ASSERT_NE(p, nullptr);
    S("pic")->thing = p;
    ConsoleCapture cap;
    // The three messages get one step further in turn: no arguments, a name bound to nothing, then
    // a real patcher that has no view to draw.
    send("exportimage", {});
    send("exportimage", {sym("nosuchdoc")});
    send("exportimage", {sym("pic"), sym("x.png")});
    EXPECT_EQ(cap.texts(1), (std::vector<std::string>{"exportimage: missing arguments",
                                                      "exportimage: no patcher associated with nosuchdoc",
                                                      "exportimage: no patcherview for patcher"}));
    S("pic")->thing = nullptr;
    object_free(p);
}

// Records the selectors it receives.
struct Receiver {
    // Must stay the first member, because the object system's pointer to the object is cast to
    // Receiver.
    object ob;
    // Borrowed from the test's local vector and set after allocation, so the receiver must be
    // freed before that vector goes out of scope.
    std::vector<std::string> *seen;
};

// The list entries arrive as selectors, with the file's full path as the message name, so
// recording s->name is enough.
void *receiver_anything(Receiver *x, symbol *s, long, atom *)
{
    x->seen->push_back(s->name);
    return nullptr;
}

TEST_F(Documents, TheRecentListGoesToTheReceiverLatestFirst)
{
    // A static local registers the class once per process, even if the test is repeated.
    static ruvclass *c = [] {
        ruvclass *k = class_new("recentreceiver", nullptr, nullptr, sizeof(Receiver), nullptr, 0);
        class_addmethod(k, reinterpret_cast<method>(receiver_anything), "anything", atomtype_gimme, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    ruvtest::write_file(folder_ / "older.ruvpat", "{}");
    // Entries left by earlier tests would otherwise show up in the exact comparison below.
    recent_clear();
    ASSERT_EQ(recent_add("older.ruvpat", path_, 0, 0), 0);
    ASSERT_EQ(recent_add("loaded.ruvpat", path_, 0, 0), 0);
    std::vector<std::string> seen;
    auto *r = static_cast<Receiver *>(object_alloc(c));
    r->seen = &seen;
    S("recentlistener")->thing = r;
    send("sendrecentlist", {sym("recentlistener")});
    // Nothing is bound to this name. The message must pass without harm and add nothing to what
    // the receiver saw.
    send("sendrecentlist", {sym("nobodyhere")});
    S("recentlistener")->thing = nullptr;
    object_free(r);
    EXPECT_EQ(seen, (std::vector<std::string>{(folder_ / "loaded.ruvpat").string(),
                                              (folder_ / "older.ruvpat").string()}));
    recent_clear();
}

// The size and recorded resolution (pixels per metre, -1 for none) of a PNG file.
struct PngFacts {
    int width = 0, height = 0;
    long perMetre = -1;
};

// Reads the resolution from the raw chunks, since the decoded image is used here just for its
// size. A pHYs chunk has 9 bytes: two 32-bit densities and a unit byte. The first density is
// taken, and a file without the chunk leaves perMetre at -1.
PngFacts png_facts(const fs::path &file)
{
    const std::string text = ruvtest::read_file(file);
    const imagetest::Bytes bytes(text.begin(), text.end());
    PngFacts facts;
    for (const imagetest::Chunk &c : imagetest::png_chunks(bytes))
        if (c.type == "pHYs" && c.data.size() == 9) facts.perMetre = imagetest::get32(c.data, 0);
    const juce::Image image = juce::ImageFileFormat::loadFrom(bytes.data(), bytes.size());
    facts.width = image.getWidth();
    facts.height = image.getHeight();
    return facts;
}

std::string g_proposed;
// On entry name holds the file name the application proposes. The nonzero return means the dialog
// was cancelled, so nothing is written.
short cancel_save(const dialog_request *, char *name, short *, long *)
{
    g_proposed = name;
    return 1;
}

class GuiDocuments : public Documents {
protected:
    void SetUp() override
    {
        // The skip returns before the base SetUp, yet GoogleTest still runs TearDown, which then
        // finds folder_ empty.
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        Documents::SetUp();
        g_proposed.clear();
        dialog_provider provider{nullptr, cancel_save, nullptr};
        dialog_setprovider(&provider);
    }
    void TearDown() override
    {
        dialog_setprovider(nullptr);
        Documents::TearDown();
    }
};

TEST_F(GuiDocuments, ExportimageWritesTheNamedDocumentsViewAndAsksWhereWithoutAFileName)
{
    send("openfile", {sym("pic"), sym("loaded.ruvpat"), num(path_)});
    ASSERT_NE(S("pic")->thing, nullptr);
    ASSERT_NE(jpatcher_get_firstview((object *)S("pic")->thing), nullptr);
    const std::string at72 = (folder_ / "at72.png").string(), at144 = (folder_ / "at144.png").string(),
                      part = (folder_ / "part.png").string();
    ConsoleCapture cap;
    send("exportimage", {sym("pic"), sym(at72.c_str())});
    send("exportimage", {sym("pic"), sym(at144.c_str()), num(144)});
    // The numbers after the resolution select an area: from 0, 0 with 50 and 40 at 72 dpi, the
    // picture is 50 by 40 pixels.
    send("exportimage", {sym("pic"), sym(part.c_str()), num(72), num(0), num(0), num(50), num(40)});
    EXPECT_EQ(cap.texts(1), std::vector<std::string>{});
    const PngFacts small = png_facts(at72), large = png_facts(at144), area = png_facts(part);
    // Without this check an empty picture would satisfy the doubling below, as 0 equals 2 * 0.
    EXPECT_GT(small.width, 0);
    EXPECT_EQ(large.width, 2 * small.width);
    EXPECT_EQ(large.height, 2 * small.height);
    // With no resolution given, 72 dpi applies: 72 / 0.0254 is 2834.6, rounded to 2835. For 144
    // dpi, 5669.3 becomes 5669.
    EXPECT_EQ(small.perMetre, 2835);
    EXPECT_EQ(large.perMetre, 5669);
    EXPECT_EQ(area.width, 50);
    EXPECT_EQ(area.height, 40);

    send("exportimage", {sym("pic")});
    EXPECT_EQ(g_proposed, "loaded.png") << "the patcher's name and \".png\"";
    send("closefile", {sym("pic")});
}

}  // namespace
