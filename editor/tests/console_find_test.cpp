// Finding a row's object again and the console's listeners: the patcher of an object,
// revealing, showing, selecting and inspecting with no, freed or box-less objects,
// the named-patcher table, views attached for updates, and clearing from any thread.
#include <gtest/gtest.h>

#include <thread>

#include "console_capture.h"
#include "console_support.h"
#include "editor/console/console.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/symbol.h"

using namespace consoletest;

namespace {

// A patcher stand-in: the "name" attribute the console reads.
struct NamedPatcher {
    // The object header comes first: object_alloc's result is cast straight to NamedPatcher, and
    // the tests pass &p->ob wherever an object is wanted.
    object ob;
    symbol *name;
};

// Null until the first new_patcher call registers the class, then shared by the later tests of the
// process.
ruvclass *s_patcher = nullptr;

NamedPatcher *new_patcher(const char *name)
{
    if (!s_patcher) {
        // The constructor handed over here just returns null, since new_patcher makes its
        // instances with object_alloc and fills them itself.
        s_patcher =
            class_new("consoletestpatcher", reinterpret_cast<method>(+[]() -> void * { return nullptr; }),
                      nullptr, sizeof(NamedPatcher), nullptr, 0, 0);
        // The attribute finds its value by byte offset, so the field must stay a symbol pointer as
        // long as the type given here is "symbol".
        class_addattr(s_patcher, attr_offset_new("name", gensym("symbol"), 0, nullptr, nullptr,
                                                 offsetof(NamedPatcher, name)));
        class_register(gensym("nobox"), s_patcher);
    }
    auto *p = static_cast<NamedPatcher *>(object_alloc(s_patcher));
    p->name = gensym(name);
    return p;
}

}  // namespace

TEST(ConsoleFind, ThePatcherOfAnObject)
{
    Source *s = new_source();
    NamedPatcher *p = new_patcher("main");
    EXPECT_EQ(object_patcher(&s->ob), nullptr);
    object_obex_store(&s->ob, gensym("#P"), &p->ob);
    EXPECT_EQ(object_patcher(&s->ob), &p->ob);
    EXPECT_EQ(object_patcher(nullptr), nullptr);
    // The address is kept from before the free and is used afterwards just as a value to look up;
    // the test itself never reads through it.
    object *gone = &s->ob;
    object_free(s);
    EXPECT_EQ(object_patcher(gone), nullptr) << "a freed object has no patcher";
    object_free(p);
}

TEST(ConsoleFind, NullFreedAndUnplacedObjectsDoNothing)
{
    ConsoleCapture cap(true);
    Source *s = new_source();
    object *obj = &s->ob;
    EXPECT_EQ(object_reveal(nullptr, 1), nullptr);
    EXPECT_EQ(object_reveal(obj, 1), nullptr) << "an object in no patcher has no view";
    object_show(1, &obj, nullptr);
    object_show(1, nullptr, nullptr);
    object_show_ifvisible(1, &obj, nullptr);
    object_inspect(1, &obj);
    object_inspect(0, nullptr);
    object_tinge(nullptr, 1, &obj, nullptr);
    object_select(nullptr, nullptr);
    postrow_reveal(nullptr);
    postrow_select(nullptr);

    ruvwindow *console = ruvwindow_get();
    run_all();
    // Taken once the queue is drained, so the size before the post is the index of the row that
    // the post adds.
    const long at = ruvwindow_getsize(console);
    object_post(obj, "soon freed");
    run_all();
    Postrow *row = ruvwindow_getrow(console, at);
    ASSERT_NE(row, nullptr);
    // The row outlives its sender, so the calls below work on a row whose object is gone.
    object_free(s);
    postrow_reveal(row);
    postrow_select(row);
    object_select(nullptr, row);
    EXPECT_EQ(postrow_getobject(row), nullptr);
    EXPECT_EQ(cap.texts(), std::vector<std::string>{"soon freed"}) << "nothing complains";
}

TEST(ConsoleFind, NamedPatchersAreTabledUntilFreed)
{
    ruvwindow *console = ruvwindow_get();
    Source *s = new_source();
    Source *t = new_source();
    NamedPatcher *named = new_patcher("main");
    NamedPatcher *unnamed = new_patcher("");
    object_obex_store(&s->ob, gensym("#P"), &named->ob);
    object_obex_store(&t->ob, gensym("#P"), &unnamed->ob);
    object_post(&s->ob, "in a named patcher");
    object_post(&t->ob, "in an unnamed one");
    run_all();
    EXPECT_EQ(ruvwindow_haspatcher(console, &named->ob), 1);
    EXPECT_EQ(ruvwindow_haspatcher(console, &unnamed->ob), 0);
    // Saved first, because named may not be read once it is freed.
    object *np = &named->ob;
    object_free(named);
    EXPECT_EQ(ruvwindow_haspatcher(console, np), 0) << "the console hears of its free";
    object_free(unnamed);
    object_free(s);
    object_free(t);
}

TEST(ConsoleFind, AttachedViewsHearUpdatesAndClearsComeFromAnyThread)
{
    ruvwindow *console = ruvwindow_get();
    // Drains what earlier tests left queued before the listener exists, so that exactly one update
    // is counted for the single post.
    run_all();
    Listener view;  // stands for a patcher view
    post("for the view");
    run_all();
    EXPECT_EQ(view.count("ruvwindow_updated"), 1);
    view.clear();
    // The join matters: the call has returned before the size is read, so rows still present show
    // a deferred clear and not a thread that has yet to run.
    std::thread([] { ruvwindowcontroller_clearall(); }).join();
    EXPECT_GT(ruvwindow_getsize(console), 0) << "the clear waits for the main thread";
    run_all();
    EXPECT_EQ(ruvwindow_getsize(console), 0);
    EXPECT_EQ(view.count("clear"), 1);

    Source *viewobj = new_source();
    // Detached again before it is freed, so the console is not left with a dead listener.
    ruvwindow_attach(&viewobj->ob);
    ruvwindow_detach(&viewobj->ob);
    ruvwindow_attach(nullptr);
    object_free(viewobj);
}
