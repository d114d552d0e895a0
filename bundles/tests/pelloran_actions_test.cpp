// What a page asks the application to do through the browser backend: each request
// waits for the main thread, reaches the browser communicator as its typed message
// with the dictionary the request makes, and gets no reply; a collection change is
// echoed to the page's listener.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "pelloran_communicator.h"
#include "pelloran_test_support.h"
#include "ruv/dictionary.h"
#include "ruv/mainthread.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/ruvdb.h"
#include "ruv/sched.h"
#include "ruv/symbol.h"
#include "test_files.h"
#include "test_json.h"

namespace {

namespace fs = std::filesystem;
using namespace pelloran_test;

// The next text the page hears, while the main thread runs (which is where pushes
// come from) and the scheduler's time moves on as the application would move it.
std::string heard_while_running(Page &page)
{
    std::atomic<bool> done{false};
    std::string text;
    std::thread reader([&] {
        text = page.ws.read_text();
        done = true;
    });
    for (int i = 0; i < 4000 && !done; ++i) {
        ruvapplication_runfor(5);
        double now = 0;
        clock_getftime(&now);
        now += 5;
        sched_takepoll(1, &now);
    }
    reader.join();
    return text;
}

class PelloranActions : public PelloranTest {
protected:
    // The calls the communicator heard once the main thread ran; none may come before.
    std::vector<std::string> heard(Page &page, const std::string &text, size_t expected)
    {
        page.ws.send_text(text);
        page.sync();
        EXPECT_TRUE(recorded().taken().empty()) << text << ": handled off the main thread";
        for (int i = 0; i < 200 && recorded().taken().size() < expected; ++i) ruvapplication_runfor(5);
        std::vector<std::string> calls = recorded().taken();
        return calls;
    }
    // The last dictionary the communicator was handed, as JSON.
    std::string last_dictionary()
    {
        std::lock_guard guard(recorded().lock);
        return recorded().dictionaries.empty() ? "" : ruvtest::json_text(recorded().dictionaries.back());
    }
    void forget() { recorded().clear(); }
    RecordingCommunicator communicator;
};

TEST_F(PelloranActions, RequestsReachTheCommunicatorOnTheMainThread)
{
    Page docs(instance("##pelloran_docs##"));
    Page file(instance("##pelloran_file##"));
    Page pman(instance("##pelloran_pman##"));
    const struct {
        Page *page;
        std::string request, call, dictionary;
    } cases[] = {
        {&docs, "open_documentation dial", "showdoc dial reference", ""},
        {&docs, "open_helpfile metro", "openhelp metro", ""},
        {&pman, R"(open_files o1 ["a.rvpat","b c.rvpat"])", "openfiles dictionary",
         R"({"id":"o1","browsertype":"pman","filelist":["a.rvpat","b c.rvpat"]})"},
        {&docs, R"(open_files o2 ["a.rvpat"])", "openfiles dictionary",
         R"({"id":"o2","browsertype":"docs","filelist":["a.rvpat"]})"},
        {&file, R"(files_removed r1 ["gone.rvpat"])", "removefiles dictionary",
         R"({"id":"r1","filelist":["gone.rvpat"]})"},
        {&file, R"(tag_files t1 {"tags":"drum"})", "tagfiles dictionary",
         R"({"tags":"drum","id":"t1","browsertype":"file"})"},
        // Queued for the documentation server, whichever server heard it.
        {&file, R"(snippet_delete {"name":"one.rvsnip"})", "snippet_delete dictionary",
         R"({"name":"one.rvsnip"})"},
        {&docs, R"(snippet_open {"name":"two.rvsnip"})", "snippet_open dictionary",
         R"({"name":"two.rvsnip"})"},
    };
    for (const auto &c : cases) {
        forget();
        const std::vector<std::string> calls = heard(*c.page, c.request, 1);
        ASSERT_EQ(calls.size(), 1u) << c.request;
        EXPECT_EQ(calls[0], c.call) << c.request;
        if (!c.dictionary.empty()) {
            dictionary *expected = ruvtest::dictionary_from_json(c.dictionary.c_str());
            EXPECT_EQ(last_dictionary(), ruvtest::json_text(expected)) << c.request;
            object_free(expected);
        }
    }
}

TEST_F(PelloranActions, MalformedRequestsQueueNothing)
{
    Page file(instance("##pelloran_file##"));
    for (const char *bad : {R"(files_removed r1 {"a":1})", "open_files o1 [nope", R"(tag_files t1 ["a"])",
                            R"(snippet_edit ["a"])", "snippet_copy", "open_helpfile ", "open_documentation ",
                            R"(reveal_files {"path":"/"})", "collections_update c1 [1]"}) {
        forget();
        EXPECT_TRUE(heard(file, bad, 1).empty()) << bad;
    }
}

TEST_F(PelloranActions, ACollectionChangeIsEchoedToTheListener)
{
    Page file(instance("##pelloran_file##"));
    file.listen();
    file.ws.send_text(R"(collections_update c9 {"action":"none"})");
    dictionary *expected = ruvtest::dictionary_from_json(R"({"action":"none","id":"c9"})");
    EXPECT_EQ(heard_while_running(file), envelope("collections_update", expected));
    object_free(expected);
}

class PelloranRegistration : public PelloranTest {
protected:
    void SetUp() override
    {
        PelloranTest::SetUp();
        ruvdb_new();
        ASSERT_NE(ruvdb_getdb(), nullptr);
        // As the application does at start-up: files added later join the cache.
        path_buildcache();
        folder = ruvtest::scratch_folder("pelloran-added");
        page = std::make_unique<Page>(instance("##pelloran_file##"));
        page->listen();
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    std::string file(const std::string &name)
    {
        std::ofstream(folder / name) << "{}";
        return (folder / name).string();
    }
    static std::string result(const char *selector, const char *id, long count)
    {
        dictionary *d = dictionary_new();
        dictionary_appendstring(d, gensym("id"), id);
        dictionary_appendlong(d, gensym("result"), count);
        std::string text = envelope(selector, d);
        object_free(d);
        return text;
    }
    static std::string array_of(const std::vector<std::string> &paths)
    {
        std::string json = "[";
        for (const std::string &p : paths)
            json += (json.size() > 1 ? "," : "") + std::string("\"") + p + "\"";
        return json + "]";
    }
    fs::path folder;
    std::unique_ptr<Page> page;
};

// Names with a quote or a percent sign are found as they are; a path the path system
// refuses is not waited for.
TEST_F(PelloranRegistration, AddedFilesAreConfirmedOnceTheDatabaseHoldsThem)
{
    const std::vector<std::string> files = {file("plain.rvpat"), file("it's.rvpat"), file("100%.rvpat")};
    page->ws.send_text("files_added a1 " + array_of(files));
    EXPECT_EQ(heard_while_running(*page), result("files_added", "a1", 3));
    page->ws.send_text("files_added a2 []");
    EXPECT_EQ(heard_while_running(*page), result("files_added", "a2", 0));
}

TEST_F(PelloranRegistration, ALaterRequestReplacesAPendingOne)
{
    const std::string one = file("first.rvpat"), two = file("second.rvpat");
    page->ws.send_text("files_added b1 " + array_of({one}));
    page->ws.send_text("files_added b2 " + array_of({two}));
    page->sync();
    EXPECT_EQ(heard_while_running(*page), result("files_added", "b2", 1));
}

TEST_F(PelloranRegistration, AddedFoldersJoinTheSearchPath)
{
    fs::create_directories(folder / "more");
    page->ws.send_text("folders_added d1 " + array_of({(folder / "more").string()}));
    EXPECT_EQ(heard_while_running(*page), result("folders_added", "d1", 1));
    short id = 0;
    char name[MAX_PATH_CHARS];
    ASSERT_EQ(path_frompathname((folder / "more").c_str(), &id, name), 0);
    EXPECT_NE(path_insearchpath(id), 0);
    path_remove(PATH_LIST_SEARCH, id, 0);
}

}  // namespace
