// The web view's page bridge and history: how link payloads become atoms and where
// they go, the history's stack of pages for back and forward, and its XML file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "builtins_support.h"
#include "objects/ui/jweb_internal.h"
#include "ruv/jweb.h"
#include "ruv/linklist.h"

namespace {

using namespace builtins_test;

// Checks the web view's helpers directly, without a browser: link payloads are turned into
// messages, and page visits into a history list and a back and forward stack. Recorder objects
// take the place of the outlet's receiver, the application and the box, and write what they get to
// a shared log. The history tests use a bare web view structure, whose record flag decides whether
// a visit is pushed on the stack. The file tests redirect the user's data folder to a temporary
// one. This helper gives an atom's type, its text and the converter's answer as one string to
// compare.
std::string atom_of(const char *text)
{
    atom a;
    const long answer = make_atom(&a, text);
    const char *kind = a.type == atomtype_long ? "int" : a.type == atomtype_float ? "float" : "symbol";
    return std::string(kind) + " " + atom_text(a) + " " + std::to_string(answer);
}

TEST(JwebMakeAtom, TextsBecomeNumbersOnlyWhenEveryCharacterIsOne)
{
    struct Case {
        const char *text, *atom;
    };
    // A number is an optional minus, digits and at most one point, with at least one digit: "-.5"
    // and "12." are floats, while "-." and "1.2.3" stay symbols. Hex and exponent forms stay
    // symbols too, although the C library's strtod would read them.
    const Case cases[] = {
        {"5", "int 5 1"},       {"-5", "int -5 1"},        {"-.5", "float -0.5 1"},
        {"2.5", "float 2.5 1"}, {"12.", "float 12.0 1"},   {"1.2.3", "symbol 1.2.3 1"},
        {"5-", "symbol 5- 1"},  {"-", "symbol - 1"},       {".", "symbol . 1"},
        {"-.", "symbol -. 1"},  {"a", "symbol a 1"},       {"fast", "symbol fast 1"},
        {"", "symbol '' 0"},    {"0x10", "symbol 0x10 1"}, {"1e5", "symbol 1e5 1"},
    };
    for (const Case &c : cases) EXPECT_EQ(atom_of(c.text), c.atom) << c.text;
}

// An outlet whose messages are logged as "o0 selector atoms".
class JwebBridge : public BuiltinsTest {
protected:
    void SetUp() override
    {
        BuiltinsTest::SetUp();
        source = static_cast<object *>(object_alloc(feeder_class()));
        out = outlet_new(source, nullptr);
        recorder = static_cast<Recorder *>(object_alloc(recorder_class()));
        std::snprintf(recorder->name, sizeof recorder->name, "o0");
        outlet_add(out, recorder);
        app = static_cast<Recorder *>(object_alloc(recorder_class()));
        std::snprintf(app->name, sizeof app->name, "ruv");
        // The symbol "ruv" is global, so what it is bound to now is kept for TearDown. While the
        // test runs, messages for the application reach this recorder and are logged with the
        // prefix "ruv".
        saved_app = gensym("ruv")->thing;
        gensym("ruv")->thing = app;
    }
    void TearDown() override
    {
        // The old binding goes back before the recorder is freed, so the symbol never points at a
        // freed object.
        gensym("ruv")->thing = saved_app;
        object_free(source);
        object_free(recorder);
        object_free(app);
        BuiltinsTest::TearDown();
    }
    object *source = nullptr;
    outlet *out = nullptr;
    Recorder *recorder = nullptr;
    Recorder *app = nullptr;
    void *saved_app = nullptr;
};

TEST_F(JwebBridge, PayloadsSplitAtUnescapedSlashesIntoDecodedAtoms)
{
    struct Case {
        const char *scheme, *payload;
        Texts log;
    };
    // Payloads are split before they are decoded, so "a%2Fb/c" gives two atoms, the first with a
    // slash in it. A trailing slash adds no atom, a double one in the middle adds an empty atom,
    // and a leading one stays in the text. With the scheme "ruv" the first part becomes the
    // selector for the application, and a number there, as in "5", leaves the selector empty.
    const Case cases[] = {
        {"ruvmessage", "play/1/2.5/fast", {"o0 ruvmessage play 1 2.5 fast"}},
        {"ruvmessage", "a%2Fb/c", {"o0 ruvmessage a/b c"}},
        {"ruvmessage", "a\\/b", {"o0 ruvmessage a\\/b"}},
        {"ruvmessage", "two+words/x%20y", {"o0 ruvmessage two words x y"}},
        {"ruvmessage", "a/b/", {"o0 ruvmessage a b"}},
        {"ruvmessage", "a//b", {"o0 ruvmessage a '' b"}},
        {"ruvmessage", "/a", {"o0 ruvmessage /a"}},
        {"ruvmessage", "", {"o0 ruvmessage ''"}},
        {"ruv", "5", {"ruv ''"}},
        {"ruv", "newjpatcher/3", {"ruv newjpatcher 3"}},
        {"ruv", "a/", {"ruv a"}},
    };
    for (const Case &c : cases) {
        Log::get().clear();
        jweb_doruvmessage(out, c.scheme, c.payload);
        EXPECT_EQ(log(), c.log) << c.scheme << ":" << c.payload;
    }
}

TEST_F(JwebBridge, PayloadsBeyondTheBridgesBoundsAreRefusedWhole)
{
    ConsoleCapture capture;
    const std::string longest(1023, 'x');
    jweb_doruvmessage(out, "ruvmessage", longest.c_str());
    EXPECT_EQ(log().size(), 1u);
    Log::get().clear();
    // A payload one byte longer, even ending in the middle of a character, is dropped.
    const std::string over = std::string(1022, 'x') + "\xc3\xa9";
    jweb_doruvmessage(out, "ruvmessage", over.c_str());
    std::string parts;
    for (int i = 0; i < 1025; ++i) parts += "a/";
    parts.pop_back();
    // The cut falls after a letter: 512 letters and 511 slashes make exactly 1023 bytes, so the
    // byte limit is met with as many parts as these two-byte steps allow.
    jweb_doruvmessage(out, "ruvmessage", parts.substr(0, 1023).c_str());  // 512 parts: fine
    EXPECT_EQ(log().size(), 1u);
    // A single error for the three payloads shows that only the 1024-byte one was refused.
    EXPECT_EQ(capture.texts(1), Texts{"jweb: a ruvmessage link of more than 1023 bytes is ignored"});
}

// ---- history ---------------------------------------------------------------------------

struct History {
    // Zeroed, so both lists are null until a visit creates them; the destructor and the text
    // helpers below therefore check for null.
    t_jweb web{};
    History() { web.record = 1; }
    ~History()
    {
        if (web.history) object_free(web.history);
        if (web.stack) object_free(web.stack);
    }
    void visit(const char *url, const char *title = "")
    {
        char buf[2048];
        // The address goes in as a writable copy with room to spare, so a string literal is never
        // handed over for editing. Anything past 2047 bytes would be cut.
        std::snprintf(buf, sizeof buf, "%s", url);
        jweb_history_add(&web, buf, gensym(title));
    }
    std::string back()
    {
        // The flag stays 0 even when there is no page to step to, so a test that wants the next
        // visit pushed has to set it to 1 again.
        web.record = 0;  // the box loads the page it steps to without pushing it
        symbol *s = jweb_history_back(&web);
        return s ? s->name : "(none)";
    }
    std::string forward()
    {
        web.record = 0;
        symbol *s = jweb_history_forward(&web);
        return s ? s->name : "(none)";
    }
    std::string stack() const
    {
        std::string out;
        for (long i = 0; web.stack && i < linklist_getsize(web.stack); ++i)
            out += std::string(i ? " " : "") + static_cast<symbol *>(linklist_getindex(web.stack, i))->name;
        // The newest page has index 0 and the number after "@" is the index of the current page,
        // so back raises it and forward lowers it.
        return out + " @" + std::to_string(web.position);
    }
    std::string entries() const
    {
        std::string out;
        for (long i = 0; web.history && i < linklist_getsize(web.history); ++i) {
            auto *e = static_cast<t_jweb_history *>(linklist_getindex(web.history, i));
            out += std::string(i ? " " : "") + e->url->name + "x" + std::to_string(e->views);
        }
        return out;
    }
    bool can_back()
    {
        // 9 would read as true, so a check for false also fails if the call leaves the answer
        // unwritten.
        char b = 9;
        jweb_history_canback(&web, &b);
        return b;
    }
    bool can_forward()
    {
        char b = 9;
        jweb_history_canforward(&web, &b);
        return b;
    }
};

TEST(JwebHistory, VisitsRecordEntriesAndPushPages)
{
    jweb_history_init();
    History h;
    h.visit("http://host");
    h.visit("file:///a/b/c.html");
    h.visit("file:///a/b/c.html");  // again at once: one visit, one push
    EXPECT_EQ(h.stack(), "file:///a/b/c.html http://host/ @0");
    EXPECT_EQ(h.entries(), "file:///a/b/c.htmlx1 http://host/x1");
    h.visit("http://host/");
    // The bare host was stored with its slash, so this visit finds the same entry, counts it as 2
    // and moves it to the front instead of adding a third.
    EXPECT_EQ(h.entries(), "http://host/x2 file:///a/b/c.htmlx1");
}

TEST(JwebHistory, BackAndForwardStepAlongTheStackAndANewPageCutsWhatWasAhead)
{
    jweb_history_init();
    History h;
    EXPECT_FALSE(h.can_back());
    EXPECT_EQ(h.back(), "(none)");
    for (const char *u : {"a:///1", "a:///2", "a:///3"}) {
        // The back() above had nowhere to go but still cleared the flag; without this line these
        // pages would not be pushed.
        h.web.record = 1;
        h.visit(u);
    }
    EXPECT_TRUE(h.can_back());
    EXPECT_FALSE(h.can_forward());
    EXPECT_EQ(h.back(), "a:///2");
    h.visit("a:///2");  // the load of the page stepped to is not pushed
    EXPECT_EQ(h.stack(), "a:///3 a:///2 a:///1 @1");
    EXPECT_TRUE(h.can_forward());
    EXPECT_EQ(h.back(), "a:///1");
    EXPECT_EQ(h.back(), "(none)");
    EXPECT_FALSE(h.can_back());
    EXPECT_EQ(h.forward(), "a:///2");
    h.visit("a:///2");
    h.web.record = 1;
    h.visit("a:///4");
    EXPECT_EQ(h.stack(), "a:///4 a:///2 a:///1 @0");
    EXPECT_FALSE(h.can_forward());
    EXPECT_EQ(h.forward(), "(none)");
}

// Each step: "v URL" a visit the box records ("r URL" one loaded with the record flag
// set, as a new page or a reload is), "b" back, "f" forward; then the stack and the
// history as they are after the last step.
TEST(JwebHistory, SequencesOfVisitsAndMovesLeaveTheirStackAndHistory)
{
    jweb_history_init();
    struct Case {
        const char *what;
        std::vector<std::string> steps;
        const char *stack, *entries;
    };
    const Case cases[] = {
        {"a scheme and host gain the slash, three slashes stay",
         {"r http://host", "r http://host/a", "r ruv:x"},
         "ruv:x/ http://host/a http://host/ @0",
         "ruv:x/x1 http://host/ax1 http://host/x1"},
        {"an empty address is the root", {"r "}, "/ @0", "/x1"},
        {"the same page twice counts and pushes once", {"r a:///1", "r a:///1"}, "a:///1 @0", "a:///1x1"},
        {"a new page after going back drops the pages ahead",
         {"r a:///1", "r a:///2", "r a:///3", "b", "v a:///2", "r a:///4"},
         "a:///4 a:///2 a:///1 @0",
         "a:///4x1 a:///2x2 a:///3x1 a:///1x1"},
        {"reloading the page gone back to pushes nothing, the next page pushes",
         {"r a:///1", "r a:///2", "r a:///3", "b", "v a:///2", "r a:///2", "r a:///5"},
         "a:///5 a:///2 a:///1 @0",
         "a:///5x1 a:///2x2 a:///3x1 a:///1x1"},
        {"moves past either end leave the position",
         {"r a:///1", "r a:///2", "f", "b", "v a:///1", "b"},
         "a:///2 a:///1 @1",
         "a:///1x2 a:///2x1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        History h;
        for (const std::string &step : c.steps) {
            if (step == "b") {
                h.back();
            } else if (step == "f") {
                h.forward();
            } else {
                // Only "r" sets the flag; "v" keeps what the last move left, which after "b" or
                // "f" is 0.
                if (step[0] == 'r') h.web.record = 1;
                h.visit(step.substr(2).c_str());
            }
        }
        EXPECT_EQ(h.stack(), c.stack);
        EXPECT_EQ(h.entries(), c.entries);
    }
}

TEST(JwebHistory, RevisitingAnOlderPageBringsItsEntryToTheFrontWithANewTime)
{
    jweb_history_init();
    History h;
    h.visit("a:///1", "One");
    h.visit("a:///2");
    auto *older = static_cast<t_jweb_history *>(linklist_getindex(h.web.history, 1));
    ASSERT_EQ(older->url, gensym("a:///1"));
    // Setting the time back to 0 lets the check below see a new one without waiting for the clock
    // to advance.
    older->last_access = 0;
    h.visit("a:///1", "One again");
    EXPECT_EQ(linklist_getindex(h.web.history, 0), older) << "the same entry, moved";
    EXPECT_EQ(older->views, 2);
    EXPECT_GT(older->last_access, 0);
    EXPECT_EQ(older->title, gensym("One again"));
}

class JwebHistoryFile : public BuiltinsTest {
protected:
    void SetUp() override
    {
        BuiltinsTest::SetUp();
        jweb_history_init();
        // The process id keeps test programs running at the same time apart, and a folder left by
        // an earlier process with the same id is removed first.
        folder = std::filesystem::temp_directory_path() / ("jweb_history_test_" + std::to_string(getpid()));
        std::filesystem::remove_all(folder);
        const char *old = std::getenv("XDG_DATA_HOME");
        saved = old ? old : "";
        // Kept beside the text because an unset variable and an empty one look the same in `saved`
        // but must be restored differently.
        had = old != nullptr;
        setenv("XDG_DATA_HOME", folder.c_str(), 1);
    }
    void TearDown() override
    {
        if (had)
            setenv("XDG_DATA_HOME", saved.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        std::filesystem::remove_all(folder);
        BuiltinsTest::TearDown();
    }
    std::string read(const char *name)
    {
        // If the file does not exist the stream fails to open and the result is an empty text, so
        // a missing file shows up as a failed search in the test.
        std::ifstream in(folder / "Ostrel" / name);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void write(History &h, const char *name)
    {
        // The name travels as a message argument, one symbol atom with a count of 1, just as the
        // box would receive it.
        atom a;
        atom_setsym(&a, gensym(name));
        jweb_history_write(&h.web, gensym("writehistory"), 1, &a);
    }
    std::filesystem::path folder;
    std::string saved;
    bool had = false;
};

TEST_F(JwebHistoryFile, TheHistoryIsWrittenNewestFirstIntoTheHistoryFolder)
{
    History h;
    write(h, "_documentation");  // no history yet: nothing
    EXPECT_FALSE(std::filesystem::exists(folder / "Ostrel" / "jweb_documentation_history.xml"));
    h.visit("file:///x/one.html", "One");
    h.visit("file:///x/two.html", "Two & more");
    write(h, "_documentation");
    const std::string xml = read("jweb_documentation_history.xml");
    // The positions of both entries are kept, so the test can check their order as well as their
    // presence. The ampersand in the title has to appear escaped.
    const size_t two =
        xml.find("<history_entry url=\"file:///x/two.html\" title=\"Two &amp; more\" views=\"1\"");
    const size_t one = xml.find("<history_entry url=\"file:///x/one.html\" title=\"One\" views=\"1\"");
    EXPECT_NE(xml.find("encoding=\"utf-8\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("<jweb_history>"), std::string::npos) << xml;
    ASSERT_NE(two, std::string::npos) << xml;
    ASSERT_NE(one, std::string::npos) << xml;
    EXPECT_LT(two, one);
    // "_default" selects the plain jweb_history.xml, while "_documentation" above became part of
    // the file name.
    write(h, "_default");
    EXPECT_TRUE(std::filesystem::exists(folder / "Ostrel" / "jweb_history.xml"));
}

TEST_F(JwebHistoryFile, OnlyBareFileNamesAreWritten)
{
    History h;
    h.visit("file:///x/one.html", "One");
    ConsoleCapture capture;
    write(h, "../escaped.xml");
    write(h, "mine.xml");
    // From the history folder, "../" would lead to this path one level up. The refusal does not
    // stop the next write, which has a plain name.
    EXPECT_FALSE(std::filesystem::exists(folder / "escaped.xml"));
    EXPECT_TRUE(std::filesystem::exists(folder / "Ostrel" / "mine.xml"));
    EXPECT_EQ(capture.texts(1), Texts{"writehistory: ../escaped.xml is not a plain file name"});
    capture.clear();
    // One character more than the 2047 that are allowed.
    const std::string over(2048, 'n');
    write(h, over.c_str());
    EXPECT_EQ(capture.texts(1),
              Texts{"writehistory: a file name of more than 2047 characters is not written"});
}

}  // namespace

namespace {

TEST_F(JwebBridge, GetHistoryDumpsTheEntriesNewestFirstThenDone)
{
    jweb_history_init();
    History h;
    // The bare structure has no outlet of its own, so it borrows the fixture's, whose recorder
    // fills the log.
    h.web.outlet = out;
    jweb_history_get(&h.web);
    EXPECT_EQ(log(), Texts{"o0 history done"}) << "no history yet";
    Log::get().clear();
    h.visit("a:///1", "One");
    h.visit("a:///2", "Two");
    auto *first = static_cast<t_jweb_history *>(linklist_getindex(h.web.history, 0));
    auto *second = static_cast<t_jweb_history *>(linklist_getindex(h.web.history, 1));
    // Fixed times make the dumped lines predictable; each one holds the address, title, view count
    // and last access.
    first->last_access = 20;
    second->last_access = 10;
    jweb_history_get(&h.web);
    EXPECT_EQ(log(), (Texts{"o0 history a:///2 Two 1 20", "o0 history a:///1 One 1 10", "o0 history done"}));
}

// A page's search link: the page is read again with the search added to its address.
TEST_F(JwebBridge, ASearchLinkReloadsTheLocalPageWithTheQuery)
{
    ConsoleCapture capture;
    // Stands in for the box that would load the page, so the "read" message it is sent can be
    // checked in the log.
    auto *box = static_cast<Recorder *>(object_alloc(recorder_class()));
    std::snprintf(box->name, sizeof box->name, "box");
    const std::string folder = std::filesystem::temp_directory_path().string();
    const std::string page = "file://" + folder + "/page.html";
    jweb_dorefwindowsearch(box, (page + "?search_results=old.json&query=x").c_str(),
                           "db.refwindowsearch/two words");
    ASSERT_EQ(log().size(), 1u);
    const std::string read = log()[0];
    // Searching backwards from position 0 can only match at the start, so this tests a prefix. It
    // also shows that the old query was cut off before the new one was added.
    EXPECT_EQ(read.rfind("box read " + page + "?search_results=", 0), 0u) << read;
    EXPECT_NE(read.find(".json&query=two%20words"), std::string::npos) << read;
    EXPECT_EQ(read.find("old.json"), std::string::npos) << read;
    // The file's own name has letters where a unique name has digits.
    const size_t end = read.find(".json&query");
    // The path of the results file is percent-encoded, so its last slash is the last "%2F" before
    // the extension. The file's base name starts three characters later.
    const size_t start = read.rfind("%2F", end);
    ASSERT_NE(start, std::string::npos) << read;
    const std::string base = read.substr(start + 3, end - start - 3);
    EXPECT_FALSE(base.empty());
    EXPECT_EQ(base.find_first_of("0123456789"), std::string::npos) << base;

    Log::get().clear();
    jweb_dorefwindowsearch(box, "http://example.org/page.html", "db.refwindowsearch/q");
    jweb_dorefwindowsearch(box, "file:///no/such/folder/page.html", "db.refwindowsearch/q");
    // Neither a page from the web nor one in a folder that does not exist makes the box read
    // anything, and the two calls leave one error between them.
    EXPECT_TRUE(log().empty());
    EXPECT_EQ(capture.texts(1), Texts{"could not rewrite URL for search"});
    object_free(box);
}

}  // namespace
