// Load-time, close-time and free-time messages over a patcher tree: the passes by
// class, subpatchers before the patchers that hold them, once per event; close time
// stays out of subpatchers; free time reaches the innermost objects first; and the
// patcher document opener of the loader.
#include <string>

#include "patcher_test_support.h"
#include "ruv/class.h"
#include "ruv/defer.h"
#include "ruv/dispatch.h"
#include "ruv/loader.h"
#include "ruv/mainthread.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "test_atoms.h"

using namespace patcher_test;

namespace {

using ruvtest::S;

// A top-level patcher holding a subpatcher; each has a preset, a tracker and a
// loadbang object, made in an order that is not the pass order.
const char *kNested = R"({"patcher": {"boxes": [
    {"box": {"ruvclass": "testbox", "inner": "loadbang", "tag": "top-loadbang"}},
    {"box": {"ruvclass": "testsub", "patchers": [
        {"patcher": {"boxes": [
            {"box": {"ruvclass": "testbox", "inner": "tracker", "tag": "sub-tracker"}},
            {"box": {"ruvclass": "testbox", "inner": "loadbang", "tag": "sub-loadbang"}},
            {"box": {"ruvclass": "testbox", "inner": "preset", "tag": "sub-preset"}}]}}]}},
    {"box": {"ruvclass": "testbox", "inner": "tracker", "tag": "top-tracker"}},
    {"box": {"ruvclass": "testbox", "inner": "preset", "tag": "top-preset"}}]}})";

jpatcher *load(const char *json)
{
    dictionary *d = parse(json);
    atom a;
    atom_setobj(&a, d);
    lowload_preload();
    auto *p = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 1, &a));
    EXPECT_TRUE(log().empty()) << "nothing hears loadbang while the document is built";
    lowload_postload();
    object_free(d);
    return p;
}

// Runs the main thread's loop until its next event, whose load-time pass is a new one.
void next_event()
{
    defer_low(nullptr, reinterpret_cast<method>(+[](void *, symbol *, long, atom *) {}), nullptr, 0, nullptr);
    const long serial = jpatcher_eventserial();
    for (int i = 0; i < 50 && jpatcher_eventserial() == serial; ++i) ruvapplication_runfor(10);
}

void own_loadbang(object *)
{
    log().push_back("own loadbang");
}

// What code run during the load-time passes does to the patcher of the test below.
jpatcher *g_changed = nullptr;
const char *g_action = "";

void act()
{
    const std::string action = g_action;
    g_action = "";
    if (action == "free obj-1" || action == "free obj-2") {
        object *box = jpatcher_getboxfromid(g_changed, S(action.substr(5).c_str()));
        log().push_back(action);
        if (box) object_free(box);
    } else if (action == "make a loadbang") {
        log().push_back(action);
        make_box(g_changed, R"({"box": {"ruvclass": "testbox", "inner": "loadbang", "tag": "made"}})");
    }
}

void acting_loadbang(object *)
{
    act();
}

// A client of the patcher that acts when the plain boxes are about to hear loadbang.
struct Listener {
    object ob;
};
ruvclass *g_listener = nullptr;

void listener_notify(Listener *, symbol *, symbol *msg, void *, void *)
{
    if (msg == S("loadbang_internal")) act();
}

// Object-box classes of the test below, made anew on each run so that what one run
// teaches a class never reaches the next: one whose objects answer nothing at first,
// and one whose objects answer "loadbang".
symbol *g_quiet_name = nullptr;  // the class plain_new makes an object of

void *plain_new(symbol *, long, atom *)
{
    return object_alloc(class_findbyname(S("box"), g_quiet_name));
}

void quiet_loadbang(object *x)
{
    log().push_back(std::string("loadbang ") + object_classname(x)->name);
}

// What a quiet class is taught: the object says which box holds it ("quiet 3" for obj-3).
void taught_message(object *x)
{
    const char *id = jbox_get_id(reinterpret_cast<object *>(jbox_fromobject(x)))->name;
    log().push_back(std::string("quiet ") + (id + 4));
}

ruvclass *fresh_class(const char *kind, bool answers)
{
    static int n = 0;
    const std::string name = std::string("loadbang_test_") + kind + "_" + std::to_string(++n);
    ruvclass *c = class_new(name.c_str(), ruvtest::as_method(plain_new), nullptr, sizeof(object), nullptr,
                            atomtype_gimme, 0);
    if (answers) class_addmethod(c, ruvtest::as_method(quiet_loadbang), "loadbang", 0);
    class_register(S("box"), c);
    return c;
}

}  // namespace

TEST_F(PatcherTest, LoadbangRunsSubpatchersFirstAndByClassInsideEachPatcher)
{
    jpatcher *p = load(kNested);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(log(), (std::vector<std::string>{"loadbang sub-preset", "loadbang sub-tracker",
                                               "loadbang sub-loadbang", "loadbang top-preset",
                                               "loadbang top-tracker", "loadbang top-loadbang"}));
    object_free(p);
}

TEST_F(PatcherTest, LoadbangRunsOncePerEvent)
{
    jpatcher *p = load(
        R"({"patcher": {"boxes": [{"box": {"ruvclass": "testbox", "inner": "loadbang", "tag": "lb"}}]}})");
    log().clear();
    jpatcher_loadbang(p);
    EXPECT_TRUE(log().empty()) << "the load already ran its pass in this event";
    next_event();
    jpatcher_loadbang(p);
    jpatcher_loadbang(p);
    EXPECT_EQ(log(), std::vector<std::string>{"loadbang lb"});
    object_free(p);
}

TEST_F(PatcherTest, LoadbangReachesTheOneBoxOfAClassThatHasAMethodOfItsOwn)
{
    // Boxes that hold no object, of a class without "loadbang": the one between the
    // others is given its own.
    jpatcher *p = load(R"({"patcher": {"boxes": [{"box": {"ruvclass": "testbox"}},
        {"box": {"ruvclass": "testbox"}}, {"box": {"ruvclass": "testbox"}}]}})");
    ASSERT_NE(p, nullptr);
    object *middle = jpatcher_getboxfromid(p, S("obj-2"));
    ASSERT_NE(middle, nullptr);
    ASSERT_EQ(object_addmethod(middle, ruvtest::as_method(own_loadbang), "loadbang", 0), RUV_ERR_NONE);
    next_event();
    jpatcher_loadbang(p);
    EXPECT_EQ(log(), std::vector<std::string>{"own loadbang"});
    object_free(p);
}

// Code that runs during the passes (a box's own loadbang, or a client hearing the
// patcher's notification between two passes) frees or makes boxes: a freed box hears
// nothing more, and a box made hears the passes after the one that made it.
TEST_F(PatcherTest, BoxesFreedOrMadeDuringTheLoadTimePassesAreHeardAsTheyAreAtTheirTurn)
{
    if (!g_listener) {
        g_listener = class_new("loadbang_test_listener", nullptr, nullptr, sizeof(Listener), nullptr, 0);
        class_addmethod(g_listener, ruvtest::as_method(listener_notify), "notify", atomtype_cant, 0);
        class_register(S("nobox"), g_listener);
    }
    struct Case {
        const char *action;
        bool by_client;  // else by the newest box's own loadbang, the first of the plain boxes
        std::vector<std::string> heard;
    };
    const std::vector<Case> cases = {
        {"free obj-1", false, {"free obj-1", "loadbang b"}},
        {"free obj-2", true, {"free obj-2", "loadbang a"}},
        {"make a loadbang", false, {"make a loadbang", "loadbang b", "loadbang a", "loadbang made"}},
        {"make a loadbang", true, {"make a loadbang", "loadbang b", "loadbang a", "loadbang made"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.action) + (c.by_client ? " by a client" : " by a box"));
        log().clear();
        jpatcher *p = load(R"({"patcher": {"boxes": [
            {"box": {"ruvclass": "testbox", "id": "obj-1", "inner": "tracker", "tag": "a"}},
            {"box": {"ruvclass": "testbox", "id": "obj-2", "inner": "tracker", "tag": "b"}},
            {"box": {"ruvclass": "testbox", "id": "obj-3"}}]}})");
        ASSERT_NE(p, nullptr);
        g_changed = p;
        object *listener = nullptr;
        if (c.by_client) {
            listener = static_cast<object *>(object_alloc(g_listener));
            ASSERT_EQ(object_attach_byptr(listener, p), RUV_ERR_NONE);
        } else {
            ASSERT_EQ(object_addmethod(jpatcher_getboxfromid(p, S("obj-3")),
                                       ruvtest::as_method(acting_loadbang), "loadbang", 0),
                      RUV_ERR_NONE);
        }
        g_action = c.action;
        next_event();
        log().clear();
        jpatcher_loadbang(p);
        EXPECT_EQ(log(), c.heard);
        if (listener) {
            object_detach_byptr(listener, p);
            object_free(listener);
        }
        object_free(p);
    }
    g_changed = nullptr;
}

// The load-time and free-time passes hear a box by what it and its object answer when
// the pass runs, however long after the box was made it came to answer: its objects'
// class taught the method, or the box given another object. The one box that
// answered from the start is the oldest, heard last: before it nothing has run that
// would make the rest of the pass look at every box again.
TEST_F(PatcherTest, BoxesThatCameToAnswerAfterTheyWereMadeAreHeard)
{
    jnewobj_initclass();
    struct Case {
        const char *change;
        std::vector<std::string> heard;  // before "loadbang a"
        std::vector<std::string> freed;  // before "freebang a", as the patcher is freed
    };
    const std::vector<Case> cases = {
        {"nothing", {}, {}},
        {"class taught loadbang", {"quiet 4", "quiet 2"}, {}},
        {"class taught freebang", {}, {"quiet 4", "quiet 2"}},
        {"object given", {"loud"}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.change);
        ruvclass *quiet = fresh_class("quiet", false);
        g_quiet_name = quiet->name;
        const std::string doc = std::string(R"({"patcher": {"boxes": [
            {"box": {"ruvclass": "testbox", "id": "obj-1", "inner": "tracker", "tag": "a"}},
            {"box": {"ruvclass": "newobj", "id": "obj-2", "text": ")") +
                                quiet->name->name + R"("}},
            {"box": {"ruvclass": "testbox", "id": "obj-3"}},
            {"box": {"ruvclass": "newobj", "id": "obj-4", "text": ")" +
                                quiet->name->name + R"("}}]}})";
        log().clear();
        jpatcher *p = load(doc.c_str());
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(jpatcher_getboxcount(p), 4);
        EXPECT_EQ(log(), std::vector<std::string>{"loadbang a"});
        object *given = nullptr;
        const std::string change = c.change;
        if (change.rfind("class taught ", 0) == 0) {
            class_addmethod(quiet, ruvtest::as_method(taught_message), change.substr(13).c_str(), 0);
        } else if (change == "object given") {
            ruvclass *loud = fresh_class("loud", true);
            g_quiet_name = loud->name;
            given = static_cast<object *>(plain_new(nullptr, 0, nullptr));
            ASSERT_NE(given, nullptr);
            jbox_set_object(reinterpret_cast<jbox *>(jpatcher_getboxfromid(p, S("obj-3"))), given);
        }
        next_event();
        log().clear();
        jpatcher_loadbang(p);
        std::vector<std::string> heard = c.heard;
        heard.push_back("loadbang a");
        for (std::string &line : log())
            if (line.rfind("loadbang loadbang_test_loud", 0) == 0) line = "loud";
        EXPECT_EQ(log(), heard);
        if (given) {
            jbox_set_object(reinterpret_cast<jbox *>(jpatcher_getboxfromid(p, S("obj-3"))), nullptr);
            object_free(given);
        }
        log().clear();
        object_free(p);
        std::vector<std::string> freed = c.freed;
        freed.push_back("freebang a");
        EXPECT_EQ(log(), freed);
    }
}

TEST_F(PatcherTest, ClosebangStaysInThePatcherAndFreebangStartsInnermost)
{
    jpatcher *p = load(kNested);
    log().clear();
    jpatcher_closebang(p);
    EXPECT_EQ(log(), (std::vector<std::string>{"closebang top-preset", "closebang top-tracker",
                                               "closebang top-loadbang"}))
        << "the holder of a subpatcher and the subpatcher hear nothing";
    log().clear();
    object_free(p);
    EXPECT_EQ(log(), (std::vector<std::string>{"freebang sub-preset", "freebang sub-loadbang",
                                               "freebang sub-tracker", "freebang top-preset",
                                               "freebang top-tracker", "freebang top-loadbang"}));
}

TEST_F(PatcherTest, IterateVisitsBoxesNewestFirstAndIntoSubpatchers)
{
    jpatcher *p = load(kNested);
    std::vector<std::string> seen;
    auto visit = [](void *data, object *o) -> long {
        auto *out = static_cast<std::vector<std::string> *>(data);
        out->push_back(object_classname(o)->name);
        return 0;
    };
    jpatcher_iterate(p, visit, &seen, JPATCHER_ITERATE_SUBPATCHERS, nullptr);
    EXPECT_EQ(seen, (std::vector<std::string>{"preset", "tracker", "testsub", "preset", "loadbang", "tracker",
                                              "loadbang"}));
    object *stopped = nullptr;
    auto stop_at_loadbang = [](void *, object *o) -> long {
        return object_classname(o) == gensym("loadbang");
    };
    jpatcher_iterate(p, stop_at_loadbang, nullptr, JPATCHER_ITERATE_SUBPATCHERS, &stopped);
    EXPECT_EQ(stopped, jpatcher_getboxfromid(p, S("obj-2"))) << "a stop inside a subpatcher names its holder";
    object_free(p);
}

TEST_F(PatcherTest, TheLoaderOpensPatcherDocuments)
{
    short path = 0;
    char name[MAX_FILENAME_CHARS];
    ASSERT_EQ(path_frompathname(RUV_FIXTURES_DIR "/nested.json", &path, name), 0);
    auto *p = static_cast<jpatcher *>(fileload(name, path));
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(jpatcher_is_patcher(p));
    EXPECT_EQ(jpatcher_getboxcount(p), 4);
    EXPECT_EQ(log().size(), 6u) << "the load ends with the load-time passes";
    EXPECT_EQ(loader_findtoplevelwindow(name, path), p);
    object_free(p);
    EXPECT_EQ(loader_findtoplevelwindow(name, path), nullptr);
}
