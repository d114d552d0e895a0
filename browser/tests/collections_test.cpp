// File collections in a temporary home: the objects and their dictionaries, container
// member names, writing, reading, renaming and deleting the user's collections, the
// names refused as file names, and the places searched in order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "browser/collections/collection_internal.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/class.h"
#include "ruv/collection.h"
#include "ruv/dictionary.h"
#include "ruv/json.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "test_json.h"

namespace fs = std::filesystem;

namespace {

// One entry per notification, in the order heard, as the message name, a space and the collection
// name, e.g. "modified a". It is shared by the whole file, so SetUp empties it, and a test clears
// it before a step whose notifications it wants to compare alone.
std::vector<std::string> g_heard;

struct Listener {
    object ob;
};

// The data pointer is cast to a symbol unchecked, so this works only for messages that carry one.
// The method is registered through a reinterpret_cast, which means the compiler will not notice if
// this signature stops matching the notify call.
void listener_notify(Listener *, symbol *, symbol *message, object *, void *data)
{
    g_heard.push_back(std::string(message->name) + " " + static_cast<symbol *>(data)->name);
}

// The class is built on the first call and kept in a static, so later tests reuse it and do not
// register the name again. The object returned is new on each call and belongs to the caller.
object *listener()
{
    static ruvclass *c = nullptr;
    if (!c) {
        c = class_new("collectiontest_listener", nullptr, nullptr, sizeof(Listener), nullptr, 0);
        class_addmethod(c, reinterpret_cast<method>(listener_notify), "notify", atomtype_cant, 0);
        class_register(gensym("nobox"), c);
    }
    return static_cast<object *>(object_alloc(c));
}

fs::path product_folder()
{
    char folder[MAX_PATH_CHARS];
    path_standardfolder(PATH_FOLDER_USERPRODUCT, folder);
    return folder;
}

// Builds the path without creating the folder, so a test can tell whether the code under test made
// any files.
fs::path user_folder()
{
    return product_folder() / "collections";
}

// A missing folder gives an empty list, because the error_code form yields an end iterator where
// the other would throw. Sorting is needed since directory order is unspecified.
std::vector<std::string> files_in(const fs::path &folder)
{
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto &e : fs::directory_iterator(folder, ec)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// A null array gives an empty list. The array stays with the caller, who still has to free it.
std::vector<std::string> texts(atomarray *a)
{
    std::vector<std::string> out;
    long ac = 0;
    atom *av = nullptr;
    if (a) atomarray_getatoms(a, &ac, &av);
    for (long i = 0; i < ac; ++i) out.emplace_back(atom_getsym(av + i)->name);
    return out;
}

dictionary *parse(const char *json)
{
    return ruvtest::dictionary_from_json(json);
}

t_collection *filelist(const char *name, std::vector<const char *> files)
{
    std::vector<atom> av(files.size());
    for (size_t i = 0; i < files.size(); ++i) atom_setsym(&av[i], gensym(files[i]));
    return collection_new(gensym(name), COLLECTION_TYPE_FILELIST, static_cast<long>(av.size()), av.data());
}

class Collections : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Must come before the manager is looked up below through its symbol. It runs again for
        // each test, so it has to tolerate repeated calls.
        collection_initclass();
        std::error_code ec;
        // Clears what an interrupted earlier run may have left; the error_code keeps a missing
        // folder from throwing.
        fs::remove_all(user_folder(), ec);
        g_heard.clear();
        listener_ = listener();
        manager_ = static_cast<object *>(gensym("##collectionmanager##")->thing);
        ASSERT_NE(manager_, nullptr);
        object_attach_byptr(listener_, manager_);
    }
    void TearDown() override
    {
        // Detach before freeing, or the manager would be left with a pointer to a dead listener.
        object_detach_byptr(listener_, manager_);
        object_free(listener_);
        std::error_code ec;
        fs::remove_all(user_folder(), ec);
    }
    object *listener_ = nullptr;
    object *manager_ = nullptr;
};

TEST_F(Collections, DictionaryFormsAndTypes)
{
    // No type: code 0, never written, "unknown".
    dictionary *d = parse(R"({"name": "x", "contents": ["a"]})");
    t_collection *c = collection_fromdictionary(d);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(collection_gettype(c), gensym("unknown"));
    // The write reports success although it creates nothing, so the folder has to be looked at as
    // well.
    EXPECT_EQ(collection_write(c, collection_userfolder(1)), 0);
    EXPECT_TRUE(files_in(user_folder()).empty());
    object_free(c);
    object_free(d);
    // A file list drops a dictionary; a container keeps strings but never names them.
    d = parse(R"({"name": "f", "type": "filelist", "contents": ["a.wav", {"name": "n", "contents": []}]})");
    c = collection_fromdictionary(d);
    atomarray *contents = collection_getcontents(c);
    // Of the two entries, "a.wav" is kept and the dictionary "n" is dropped, which leaves 1.
    EXPECT_EQ(atomarray_getsize(contents), 1);
    object_free(contents);
    object_free(c);
    object_free(d);
    // An empty name is refused with null, so there is nothing to free.
    EXPECT_EQ(collection_new(gensym(""), COLLECTION_TYPE_FILELIST, 0, nullptr), nullptr);
    // Round trip through the dictionary form.
    c = filelist("Loops", {"a.wav", "b.wav"});
    dictionary *back = collection_todictionary(c);
    EXPECT_EQ(ruvtest::json_text(back),
              "{\n\t\"name\" : \"Loops\",\n\t\"type\" : \"filelist\",\n\t\"contents\" : [ \"a.wav\", "
              "\"b.wav\" ]\n}\n");
    object_free(back);
    object_free(c);
}

TEST_F(Collections, ContainerMembersAreNamedByTheirPath)
{
    const char *json = R"({"collections": [{"name": "Drums", "type": "container", "contents": [
        "loose", {"name": "Kicks", "type": "filelist", "contents": ["k.wav"]},
        {"name": "More", "type": "container", "contents": [
            {"name": "Toms", "type": "query", "contents": ["kind:audio", "tom"]}]}]}]})";
    const fs::path interfaces = product_folder() / "listtest";
    fs::create_directories(interfaces);
    std::ofstream(interfaces / "list.json") << json;
    short folder = 0;
    char name[MAX_PATH_CHARS];
    // Splits the absolute path into a folder number and a bare file name, the form the two lookups
    // below take.
    ASSERT_EQ(path_frompathname((interfaces / "list.json").c_str(), &folder, name), 0);
    long n = 0;
    symbol **names = nullptr;
    ASSERT_EQ(collection_getnamesinvol("list.json", folder, &n, &names), 0);
    std::vector<std::string> got;
    for (long i = 0; i < n; ++i) got.emplace_back(names[i]->name);
    // The caller frees the array but not the symbols in it, which are interned and shared.
    sysmem_freeptr(names);
    // The string "loose" has no name to list, and the containers "Drums" and "Drums/More" are left
    // out too: the list holds the collections inside them, with the path joined by slashes.
    EXPECT_EQ(got, (std::vector<std::string>{"Drums/Kicks", "Drums/More/Toms"}));
    t_collection *toms = collection_getnamedinvol("list.json", folder, "Drums/More/Toms");
    ASSERT_NE(toms, nullptr);
    // The path serves to find the collection; its own name is just the last part.
    EXPECT_EQ(collection_getname(toms), gensym("Toms"));
    EXPECT_EQ(collection_gettype(toms), gensym("query"));
    object_free(toms);
    // A container cannot be fetched by its path, in line with its absence from the names.
    EXPECT_EQ(collection_getnamedinvol("list.json", folder, "Drums"), nullptr);
    fs::remove_all(interfaces);
}

TEST_F(Collections, WriteReadRenameDelete)
{
    atomarray *all = nullptr;
    // With no collections the two calls differ: the names call fails and leaves the pointer null,
    // while collection_getall succeeds with an empty array that must be freed.
    EXPECT_EQ(collection_getallnames(&all, COLLECTION_USER), -1);
    EXPECT_EQ(all, nullptr);
    EXPECT_EQ(collection_getall(&all, COLLECTION_USER), 0);
    EXPECT_EQ(atomarray_getsize(all), 0);
    object_free(all);

    dictionary *d = parse(R"({"collections": [{"name": "a", "type": "filelist", "contents": ["x.wav"]},
        {"name": "c", "type": "query", "contents": ["kind:audio"]}]})");
    ASSERT_EQ(collection_updatefromdictionary(d), 0);
    object_free(d);
    EXPECT_EQ(files_in(user_folder()), (std::vector<std::string>{"a.ruvcoll", "c.ruvcoll"}));
    // One notification per collection written, in the order the dictionary lists them.
    EXPECT_EQ(g_heard, (std::vector<std::string>{"modified a", "modified c"}));
    ASSERT_EQ(collection_getallnames(&all, COLLECTION_USER), 0);
    std::vector<std::string> names = texts(all);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a", "c"}));
    object_free(all);

    g_heard.clear();
    EXPECT_EQ(collection_renamenamed("a", "b"), 0);
    EXPECT_EQ(files_in(user_folder()), (std::vector<std::string>{"b.ruvcoll", "c.ruvcoll"}));
    // The new name is announced before the old one is deleted.
    EXPECT_EQ(g_heard, (std::vector<std::string>{"modified b", "delete a"}));
    t_collection *b = collection_findnamed(gensym("b"), COLLECTION_USER | COLLECTION_PACKAGES);
    ASSERT_NE(b, nullptr);
    dictionary *members = nullptr;
    collection_maketestdictionary(b, &members);
    // The test dictionary has each member as a key with the value 1, so membership is a key
    // lookup.
    EXPECT_EQ(ruvtest::json_text(members), "{\n\t\"x.wav\" : 1\n}\n");
    object_free(members);
    object_free(b);

    // Onto itself: nothing changes; onto another that exists: -1 and nothing changes.
    g_heard.clear();
    EXPECT_EQ(collection_renamenamed("b", "b"), 0);
    EXPECT_EQ(collection_renamenamed("b", "c"), -1);
    EXPECT_EQ(files_in(user_folder()), (std::vector<std::string>{"b.ruvcoll", "c.ruvcoll"}));
    EXPECT_TRUE(g_heard.empty());
    // A null file name looks among the user's own collections. "c" still being a query proves that
    // the file list "b" did not overwrite it.
    t_collection *still = collection_getnamedinvol(nullptr, 0, "c");
    ASSERT_NE(still, nullptr);
    EXPECT_EQ(collection_gettype(still), gensym("query"));
    object_free(still);

    EXPECT_EQ(collection_deletenamed("b"), 0);
    EXPECT_EQ(collection_deletenamed("b"), -1);
    EXPECT_EQ(collection_renamenamed("gone", "new"), -1);
    EXPECT_EQ(files_in(user_folder()), (std::vector<std::string>{"c.ruvcoll"}));
    // One entry for three calls: the second delete and the rename of a missing collection fail
    // without notifying.
    EXPECT_EQ(g_heard, (std::vector<std::string>{"delete b"}));
}

TEST_F(Collections, RefusesNamesThatLeaveTheFolder)
{
    collection_userfolder(1);
    // Sits one level above the collections folder, exactly where "../victim" would lead once the
    // extension is added.
    const fs::path outside = product_folder() / "victim.ruvcoll";
    std::ofstream(outside) << R"({"name": "victim", "type": "filelist", "contents": ["v"]})";
    // Covers a step to the parent, both kinds of slash, a leading dot and control characters.
    for (const char *bad : {"../victim", "a/b", "a\\b", "..", ".hidden", "tab\there", "line\nfeed"}) {
        t_collection *c = filelist(bad, {"x"});
        EXPECT_EQ(collection_write(c, collection_userfolder(1)), -1) << bad;
        object_free(c);
        EXPECT_EQ(collection_deletenamed(bad), -1) << bad;
        EXPECT_EQ(collection_renamenamed(bad, "fine"), -1) << bad;
        EXPECT_EQ(collection_renamenamed("fine", bad), -1) << bad;
        EXPECT_EQ(collection_getnamedinvol(nullptr, 0, bad), nullptr) << bad;
    }
    EXPECT_TRUE(fs::exists(outside));
    EXPECT_TRUE(files_in(user_folder()).empty());
    // TearDown removes just the collections folder, so this file has to be deleted here.
    fs::remove(outside);
}

}  // namespace
