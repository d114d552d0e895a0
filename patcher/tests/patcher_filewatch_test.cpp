// Patchers follow their files on disk: boxes of a test class that each hold a patcher
// read from one file, and count their reloads, share one watch of the file; a file
// rewritten in place or renamed over reloads every box that holds it, and keeps
// reloading the others when one box goes; a patcher's own save reloads the other
// boxes at once but never its own; a file that disappears leaves the boxes as they
// are, with a console line; a manager relays a change to the clients of its file as
// they stood when it came, and only when the file's date moved.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "console_capture.h"
#include "patcher/document/jpatcher_internal.h"
#include "patcher_test_support.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/filewatcherclient.h"
#include "ruv/jbox.h"
#include "ruv/jpatcher_api.h"
#include "ruv/mainthread.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/sched.h"
#include "ruv/systimer.h"
#include "test_atoms.h"
#include "test_files.h"

using patcher_test::PatcherTest;
using ruvtest::S;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A box that holds the patcher of a file and reads it again when told the file changed.
struct Loader {
    jbox b;
    jpatcher *sub;
    symbol *file;
    short path;
    long reloads;
};

ruvclass *g_loader = nullptr;

jpatcher *load(Loader *x)
{
    jpatcher *p = jpatcher_readdocument(x->file->name, x->path);
    if (!p) return nullptr;
    object_attr_setobj(p, S("box"), x);
    object_method(p, S("filename"), x->file->name, reinterpret_cast<void *>(static_cast<long>(x->path)));
    return p;
}

void *loader_new(symbol *, long argc, atom *argv)
{
    auto *x = static_cast<Loader *>(object_alloc(g_loader));
    if (!x || jbox_new(&x->b, 0, argc, argv) != RUV_ERR_NONE) return nullptr;
    dictionary *d = object_dictionaryarg(argc, argv);
    atom_long vol = 0;
    dictionary_getsym(d, S("file"), &x->file);
    dictionary_getlong(d, S("vol"), &vol);
    x->path = static_cast<short>(vol);
    x->reloads = 0;
    x->sub = load(x);
    jbox_ready(&x->b);
    return x;
}

void loader_free(Loader *x)
{
    if (x->sub) object_free(x->sub);
    jbox_free(&x->b);
}

void loader_pupdate(Loader *x, object *, jpatcher *)
{
    ++x->reloads;
    // A file that cannot be read leaves the box with what it had.
    if (jpatcher *fresh = load(x)) {
        if (x->sub) object_free(x->sub);
        x->sub = fresh;
    }
}

void *loader_subpatcher(Loader *x, long index, void *)
{
    return index == 0 ? x->sub : nullptr;
}

void register_loader()
{
    if (g_loader) return;
    g_loader = class_new("watchtest_loader", reinterpret_cast<method>(loader_new),
                         reinterpret_cast<method>(loader_free), sizeof(Loader), nullptr, atomtype_gimme, 0);
    g_loader->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(g_loader, 0);
    class_addmethod(g_loader, reinterpret_cast<method>(loader_pupdate), "pupdate", atomtype_cant, 0);
    class_addmethod(g_loader, reinterpret_cast<method>(loader_subpatcher), "subpatcher", atomtype_cant, 0);
    class_register(S("box"), g_loader);
}

// Serves the main thread as the running program does, until the condition holds or
// the time is up; answers the condition.
template <typename Cond>
bool serve_until(Cond cond, std::chrono::milliseconds most)
{
    const auto end = Clock::now() + most;
    while (Clock::now() < end) {
        systimer_setcurrenttime(systimer_gettime());
        ruvapplication_triggerschedpoll();
        ruvapplication_runfor(5);
        if (cond()) return true;
        std::this_thread::sleep_for(2ms);
    }
    return cond();
}

std::string document(int boxes)
{
    std::string text = R"({"patcher": {"boxes": [)";
    for (int i = 0; i < boxes; ++i)
        text += std::string(i ? "," : "") + R"({"box": {"ruvclass": "testbox", "id": "obj-)" +
                std::to_string(i + 1) + R"("}})";
    return text + R"(], "lines": []}})";
}

class FileWatch : public PatcherTest {
protected:
    void SetUp() override
    {
        PatcherTest::SetUp();
        register_loader();
        const char *home = getenv("HOME");
        ASSERT_NE(home, nullptr);
        folder = std::filesystem::path(home) /
                 ("watched-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        write(document(1));
        vol = ruvtest::folder_id(folder);
        top = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
        scheduler_settime(scheduler_getglobal(), systimer_gettime());
        managers = filewatchermanager_count();
    }
    void TearDown() override
    {
        object_free(top);
        EXPECT_EQ(filewatchermanager_count(), managers) << "every watch went with its last client";
        std::filesystem::remove_all(folder);
        PatcherTest::TearDown();
    }
    // The file is named after no class: a box typed with the name of a built-in class
    // makes that class, not the abstraction.
    void write(const std::string &text) { std::ofstream(folder / "watchtest_abs.ruvpat") << text; }
    // As editors save: a new file renamed over the old one.
    void write_and_rename(const std::string &text)
    {
        std::ofstream(folder / ".watchtest_abs.ruvpat.new") << text;
        std::filesystem::rename(folder / ".watchtest_abs.ruvpat.new", folder / "watchtest_abs.ruvpat");
    }
    // A new file renamed over the old one, dated later than it by more than the
    // resolution of the file system's dates.
    void write_later(const std::string &text)
    {
        const auto file = folder / "watchtest_abs.ruvpat", fresh = folder / ".watchtest_abs.ruvpat.new";
        std::ofstream(fresh) << text;
        std::filesystem::last_write_time(fresh, std::filesystem::last_write_time(file) + 2s);
        std::filesystem::rename(fresh, file);
    }
    Loader *box()
    {
        const std::string json =
            R"({"ruvclass": "watchtest_loader", "file": "watchtest_abs.ruvpat", "vol": )" +
            std::to_string(vol) + "}";
        auto *x = reinterpret_cast<Loader *>(patcher_test::make_box(top, json.c_str()));
        EXPECT_NE(x, nullptr);
        EXPECT_NE(x ? x->sub : nullptr, nullptr);
        return x;
    }
    static long boxes_of(Loader *x) { return x->sub ? jpatcher_getboxcount(x->sub) : -1; }
    std::filesystem::path folder;
    short vol = 0;
    jpatcher *top = nullptr;
    long managers = 0;
};

TEST_F(FileWatch, BoxesOfOneFileShareOneWatchAndAllReloadWhenItIsRewritten)
{
    Loader *a = box();
    Loader *b = box();
    EXPECT_EQ(filewatchermanager_count(), managers + 1);
    EXPECT_EQ(filewatcherclient_getkey(jpatcher_getfilewatcher(a->sub)),
              filewatchermanager_key(vol, "watchtest_abs.ruvpat"));

    const struct {
        const char *how;
        bool rename;
        int boxes;
    } saves[] = {{"written in place", false, 2}, {"renamed over", true, 3}};
    long expected = 0;
    for (const auto &s : saves) {
        SCOPED_TRACE(s.how);
        ++expected;
        if (s.rename)
            write_and_rename(document(s.boxes));
        else
            write(document(s.boxes));
        EXPECT_TRUE(serve_until([&] { return a->reloads == expected && b->reloads == expected; }, 10s));
        EXPECT_EQ(boxes_of(a), s.boxes);
        EXPECT_EQ(boxes_of(b), s.boxes);
        // The reloaded patchers watch the file again, through the same watch.
        EXPECT_EQ(filewatchermanager_count(), managers + 1);
    }

    // One box goes; the other keeps the watch.
    jpatcher_deleteobj(top, reinterpret_cast<object *>(a));
    EXPECT_EQ(filewatchermanager_count(), managers + 1);
    write(document(4));
    EXPECT_TRUE(serve_until([&] { return b->reloads == 3; }, 10s));
    EXPECT_EQ(boxes_of(b), 4);
}

TEST_F(FileWatch, APatchersOwnSaveReloadsTheOtherBoxesAtOnceAndNeverItsOwn)
{
    Loader *saver = box();
    Loader *other = box();
    ASSERT_EQ(jpatcher_saveto(saver->sub, nullptr, "watchtest_abs.ruvpat", vol, 0), 0);
    // Told by the save itself, before the watch of the folder could have seen it.
    EXPECT_EQ(other->reloads, 1);
    EXPECT_EQ(saver->reloads, 0);
    // A later change by another program reaches both: whatever the watch saw of the
    // save came before it, and reloaded neither box again.
    write_later(document(2));
    EXPECT_TRUE(serve_until([&] { return saver->reloads == 1; }, 10s));
    EXPECT_EQ(other->reloads, 2);
    EXPECT_EQ(boxes_of(saver), 2);
    EXPECT_EQ(boxes_of(other), 2);
}

TEST_F(FileWatch, AFileThatDisappearsLeavesTheBoxesAsTheyAreWithAConsoleLine)
{
    Loader *a = box();
    jpatcher *before = a->sub;
    ConsoleCapture cap;
    std::filesystem::remove(folder / "watchtest_abs.ruvpat");
    const std::string line = (folder / "watchtest_abs.ruvpat").string() +
                             " can no longer be read; what was loaded from it stays as it is";
    EXPECT_TRUE(serve_until([&] { return !cap.texts().empty(); }, 10s));
    EXPECT_EQ(cap.texts(), std::vector<std::string>{line});
    EXPECT_EQ(a->reloads, 0);
    EXPECT_EQ(a->sub, before);
    // Back again, it is read again.
    write(document(2));
    EXPECT_TRUE(serve_until([&] { return a->reloads == 1; }, 10s));
    EXPECT_EQ(boxes_of(a), 2);
    EXPECT_EQ(cap.texts().size(), 1u);
}

TEST_F(FileWatch, APatcherWithoutAFolderOfItsOwnOrAFileWatchesNothing)
{
    const struct {
        const char *name;
        long path;
    } cases[] = {{"watchtest_abs.ruvpat", 0}, {"watchtest_abs.ruvpat", 3}, {"", static_cast<long>(vol)}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        auto *p = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
        object_method(p, S("filename"), c.name, reinterpret_cast<void *>(c.path));
        EXPECT_EQ(jpatcher_getfilewatcher(p), nullptr);
        object_free(p);
    }
    // Renamed to another file, the patcher leaves the old watch for the new one.
    auto *p = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
    object_method(p, S("filename"), "watchtest_abs.ruvpat", reinterpret_cast<void *>(static_cast<long>(vol)));
    EXPECT_EQ(filewatchermanager_count(), managers + 1);
    object_method(p, S("filename"), "other.ruvpat", reinterpret_cast<void *>(static_cast<long>(vol)));
    EXPECT_EQ(filewatchermanager_count(), managers + 1);
    EXPECT_EQ(filewatcherclient_getkey(jpatcher_getfilewatcher(p)),
              filewatchermanager_key(vol, "other.ruvpat"));
    object_method(p, S("releaseresources"));
    EXPECT_EQ(jpatcher_getfilewatcher(p), nullptr);
    EXPECT_EQ(filewatchermanager_count(), managers);
    object_free(p);
}

// Releasing a patcher's resources is for code to ask: a user's message leaves its watch.
TEST_F(FileWatch, OnlyCodeReleasesAPatchersWatch)
{
    auto *p = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
    object_method(p, S("filename"), "watchtest_abs.ruvpat", reinterpret_cast<void *>(static_cast<long>(vol)));
    ASSERT_NE(jpatcher_getfilewatcher(p), nullptr);
    {
        ConsoleCapture cap;
        typedmess(reinterpret_cast<object *>(p), S("releaseresources"), 0, nullptr);
        EXPECT_NE(jpatcher_getfilewatcher(p), nullptr);
    }
    object_method(p, S("releaseresources"));
    EXPECT_EQ(jpatcher_getfilewatcher(p), nullptr);
    EXPECT_EQ(filewatchermanager_count(), managers);
    object_free(p);
}

// An object told of its file's changes, which may act on its own client meanwhile.
struct Owner {
    object ob;
    long told;
    std::function<void()> *then;
};

ruvclass *g_owner = nullptr;

void owner_filechanged(Owner *x)
{
    ++x->told;
    if (x->then && *x->then) (*x->then)();
}

class WatchOwners : public FileWatch {
protected:
    void SetUp() override
    {
        FileWatch::SetUp();
        if (!g_owner) {
            g_owner = class_new("watchtest_owner", nullptr, nullptr, sizeof(Owner), nullptr, 0);
            class_addmethod(g_owner, reinterpret_cast<method>(owner_filechanged), "filechanged",
                            atomtype_cant, 0);
            class_register(S("nobox"), g_owner);
        }
    }
    void TearDown() override
    {
        for (Owner *o : owners) object_free(o);
        FileWatch::TearDown();
    }
    Owner *owner(std::function<void()> *then = nullptr)
    {
        auto *o = static_cast<Owner *>(object_alloc(g_owner));
        o->told = 0;
        o->then = then;
        owners.push_back(o);
        return o;
    }
    filewatcherclient *client(Owner *o) { return filewatcherclient_new(&o->ob, vol, kName); }
    static constexpr const char *kName = "watchtest_abs.ruvpat";
    std::vector<Owner *> owners;
};

TEST_F(WatchOwners, AChangeReachesTheClientsAsTheyStoodWhenItCame)
{
    filewatchermanager *m = filewatchermanager_new(vol, kName);
    ASSERT_NE(m, nullptr);
    std::function<void()> on_a, on_b;
    Owner *a = owner(&on_a), *b = owner(&on_b), *c = owner();
    filewatcherclient *ca = client(a), *cb = client(b), *cc = nullptr;
    EXPECT_EQ(filewatchermanager_count(), managers + 1) << "the clients share the manager of their file";
    EXPECT_EQ(filewatcherclient_getkey(ca), filewatchermanager_key(vol, kName));

    // a leaves and c comes while the change is relayed: b still hears it, c does not.
    on_a = [&] {
        filewatcherclient_free(ca);
        cc = client(c);
    };
    filewatchermanager_notify(m);
    EXPECT_EQ(a->told, 1);
    EXPECT_EQ(b->told, 1);
    EXPECT_EQ(c->told, 0);

    // A suppressed client passes the next change over; c, made meanwhile, hears it.
    filewatcherclient_setsuppress(cb, 1);
    filewatchermanager_notify(m);
    EXPECT_EQ(a->told, 1);
    EXPECT_EQ(b->told, 1);
    EXPECT_EQ(c->told, 1);

    // The last clients go while a change is relayed: the manager goes after the relay.
    filewatcherclient_setsuppress(cb, 0);
    on_b = [&] {
        filewatcherclient_free(cb);
        filewatcherclient_free(cc);
    };
    filewatchermanager_notify(m);
    EXPECT_EQ(b->told, 2);
    EXPECT_EQ(c->told, 1) << "freed before its turn";
    EXPECT_EQ(filewatchermanager_count(), managers);
}

TEST_F(WatchOwners, TheWatchRelaysOnlyWhenTheFilesDateMoved)
{
    filewatchermanager *m = filewatchermanager_new(vol, kName);
    ASSERT_NE(m, nullptr);
    Owner *a = owner();
    filewatcherclient *ca = client(a);
    // Another file of the folder changed, then this one, then another again.
    const struct {
        bool touch;
        long told;
    } steps[] = {{false, 0}, {true, 1}, {false, 1}};
    for (const auto &step : steps) {
        if (step.touch) write_later(document(2));
        filewatchermanager_filechanged(m);
        EXPECT_EQ(a->told, step.told);
    }
    filewatcherclient_free(ca);
    EXPECT_EQ(filewatchermanager_count(), managers) << "the manager went with its last client";
}

TEST_F(WatchOwners, AManagerFreedBeforeItsClientsLeavesThemWatchingNothing)
{
    filewatchermanager *m = filewatchermanager_new(vol, kName);
    ASSERT_NE(m, nullptr);
    filewatcherclient *ca = client(owner());
    filewatcherclient_start(ca);
    filewatchermanager_free(m);
    EXPECT_EQ(filewatchermanager_count(), managers);
    EXPECT_EQ(filewatcherclient_getkey(ca), nullptr);
    filewatcherclient_start(ca);
    filewatcherclient_stop(ca);
    filewatcherclient_free(ca);
    EXPECT_EQ(filewatchermanager_count(), managers);
}

// An object box naming a patcher file on the search path holds that file's patcher
// and reads it again when the file changes: the box is made again, keeping its id
// and its cords; a patcher box showing the file reads it again in place.
class AbstractionWatch : public FileWatch {
protected:
    void SetUp() override
    {
        FileWatch::SetUp();
        ASSERT_EQ(path_addnamed(PATH_LIST_SEARCH, folder.c_str(), 0, 0), 0);
        write(abstraction(1));
    }
    void TearDown() override
    {
        path_remove(PATH_LIST_SEARCH, vol, 0);
        FileWatch::TearDown();
    }
    // An outlet box and `extra` boxes more.
    static std::string abstraction(int extra)
    {
        std::string text = R"({"patcher": {"boxes": [{"box": {"ruvclass": "outlet", "id": "obj-1"}})";
        for (int i = 0; i < extra; ++i)
            text += R"(, {"box": {"ruvclass": "testbox", "id": "obj-)" + std::to_string(i + 2) + R"("}})";
        return text + R"(], "lines": []}})";
    }
    static long held_boxes(object *box)
    {
        object *o = box ? jbox_get_object(box) : nullptr;
        return o && object_classname(o) == S("jpatcher")
                   ? jpatcher_getboxcount(reinterpret_cast<jpatcher *>(o))
                   : -1;
    }
};

TEST_F(AbstractionWatch, ObjectAndPatcherBoxesOfAFileReloadItKeepingIdsAndCords)
{
    object *abs =
        patcher_test::make_box(top, R"({"ruvclass": "newobj", "id": "abs", "text": "watchtest_abs"})");
    object *after =
        patcher_test::make_box(top, R"({"ruvclass": "testbox", "id": "after", "inner": "tracker"})");
    ASSERT_EQ(held_boxes(abs), 2);
    ASSERT_NE(jpatcher_doconnectobj(top, abs, 0, after, 0), nullptr);
    // A patcher box showing the file and a box of a class of the test's share the watch.
    object *shown = patcher_test::make_box(
        top, R"({"ruvclass": "bpatcher", "id": "shown", "name": "watchtest_abs.ruvpat"})");
    ASSERT_EQ(held_boxes(shown), 2);
    Loader *loader = box();
    EXPECT_EQ(filewatchermanager_count(), managers + 1);

    write_and_rename(abstraction(3));
    EXPECT_TRUE(serve_until(
        [&] {
            return held_boxes(jpatcher_getboxfromid(top, S("abs"))) == 4 && held_boxes(shown) == 4 &&
                   loader->reloads == 1;
        },
        10s));
    EXPECT_EQ(boxes_of(loader), 4);
    EXPECT_EQ(jpatcher_getlinecount(top), 1);
    EXPECT_EQ(filewatchermanager_count(), managers + 1);
}

}  // namespace
