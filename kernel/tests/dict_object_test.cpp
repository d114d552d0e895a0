// The dict box object and the dictionary wrapper, through messages: a table of
// message sequences and the dictionary or console errors they leave, sharing by name
// with the change notice, the outlets' answers, the inlets, the wrapper's return
// values, collections, and file import and export in JSON and YAML.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console_capture.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/class.h"
#include "ruv/dict.h"
#include "ruv/dictionary.h"
#include "ruv/dictobj.h"
#include "ruv/dispatch.h"
#include "ruv/inlet.h"
#include "ruv/json.h"
#include "ruv/mainthread.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/path.h"
#include "ruv/registry.h"
#include "ruv/string.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"
#include "test_atoms.h"
#include "test_files.h"
#include "test_json.h"

namespace {

using ruvtest::dictionary_from_json;
using ruvtest::json_text;
using ruvtest::parse_atoms;

// A function-local static, so the record outlives each test and has to be cleared between them.
// Lines stay in the order they arrived, and comparing the whole vector checks order and count as
// well as text.
std::vector<std::string> &heard()
{
    static std::vector<std::string> v;
    return v;
}

// The object header comes first so that a Recv pointer can be used as an object pointer. The name
// is borrowed, not copied: it must outlive the receiver, which string literals and the static
// table in listen do.
struct Recv {
    object ob;
    const char *name;
    outlet *out;
};

// Puts a space before each atom, so no atoms give an empty string and 2 3 give " 2 3". The callers
// therefore add no space of their own before it.
std::string text_of(long argc, atom *argv)
{
    std::string s;
    for (long i = 0; i < argc; i++) {
        s += " ";
        s += atom_string(argv + i);
    }
    return s;
}

void recv_anything(Recv *x, symbol *s, long argc, atom *argv)
{
    heard().push_back(std::string(x->name) + ": " + s->name + text_of(argc, argv));
}
void recv_list(Recv *x, symbol *, long argc, atom *argv)
{
    heard().push_back(std::string(x->name) + ":" + text_of(argc, argv));
}
void recv_int(Recv *x, atom_long n)
{
    heard().push_back(std::string(x->name) + ": " + std::to_string(n));
}
// Takes plain pointers rather than atoms, which is why it is registered as atomtype_cant. Notices
// other than modified are dropped, so they cannot upset the exact comparisons of heard().
void recv_notify(Recv *x, symbol *s, symbol *msg, void *, void *)
{
    (void)s;
    if (msg == gensym("modified")) heard().push_back(std::string(x->name) + " notified");
}

ruvclass *recv_class()
{
    static ruvclass *c = [] {
        ruvclass *k = class_new("dict_test_recv", nullptr, nullptr, sizeof(Recv), nullptr, 0);
        class_addmethod(k, reinterpret_cast<method>(recv_anything), "anything", atomtype_gimme, 0);
        class_addmethod(k, reinterpret_cast<method>(recv_list), "list", atomtype_gimme, 0);
        class_addmethod(k, reinterpret_cast<method>(recv_int), "int", atomtype_long, 0);
        class_addmethod(k, reinterpret_cast<method>(recv_notify), "notify", atomtype_cant, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// Sends "selector args..." as typed by a user.
void send(void *x, const std::string &message)
{
    std::vector<atom> atoms = parse_atoms(message);
    // The first atom is the selector and the rest are its arguments: "set a 1" calls set with two.
    // The assertion guards atoms[0] against empty text; being fatal, it leaves this function but
    // not the test that called it.
    ASSERT_FALSE(atoms.empty());
    symbol *sel = atom_getsym(&atoms[0]);
    typedmess(x, sel, static_cast<long>(atoms.size()) - 1, atoms.data() + 1);
}

// Sends the expected text through the same reader and writer as the actual dictionary, so spacing
// in the tables does not matter. Text that cannot be parsed gives an empty string.
std::string canonical(const char *compact)
{
    dictionary *d = dictionary_from_json(compact);
    if (!d) return "";
    std::string text = json_text(d);
    object_free(d);
    return text;
}

// Serves the main thread until deferred work has run.
void serve(int rounds = 20)
{
    // Several short turns rather than one, so work queued by earlier deferred work gets its turn
    // too.
    for (int i = 0; i < rounds; i++) ruvapplication_runfor(2);
}

class DictObjectTest : public ::testing::Test {
protected:
    void SetUp() override { heard().clear(); }
    void TearDown() override
    {
        // dict() puts boxes at the front and the receivers are added at the back, so boxes are
        // freed first, the newest before the oldest, while the receivers their outlets point at
        // still exist.
        for (void *o : made_) object_free(o);
        heard().clear();
    }

    object *dict(const std::string &args = "")
    {
        std::vector<atom> atoms = args.empty() ? std::vector<atom>{} : parse_atoms(args);
        auto *x = static_cast<object *>(
            object_new_typed(gensym("box"), gensym("dict"), static_cast<long>(atoms.size()), atoms.data()));
        EXPECT_NE(x, nullptr);
        if (x) made_.insert(made_.begin(), x);
        return x;
    }

    // A receiver named "outN" on each outlet of x.
    void listen(object *x)
    {
        static const char *const names[] = {"out0", "out1", "out2", "out3"};
        for (int i = 0; i < 4; i++) {
            auto *r = static_cast<Recv *>(object_alloc(recv_class()));
            r->name = names[i];
            made_.push_back(r);
            ASSERT_EQ(outlet_add(outlet_nth(x, i), r), 0);
        }
    }

    Recv *recv(const char *name)
    {
        auto *r = static_cast<Recv *>(object_alloc(recv_class()));
        r->name = name;
        made_.push_back(r);
        return r;
    }

    std::vector<void *> made_;
};

// Rows pin the difference between close messages: append makes a missing key with a single value,
// replace makes the missing parent b of b::c, and set refuses it with an error. Indices count from
// 0, so a[3] is just past the values 1 2 3 and leaves them unchanged.
TEST_F(DictObjectTest, MessageTable)
{
    const struct {
        std::vector<const char *> messages;
        const char *json;
        std::vector<std::string> errors;
    } cases[] = {
        {{"set a"}, "{\"a\":\"\"}", {}},
        {{"set a 1 2 3", "set a[1] 5"}, "{\"a\":[1,5,3]}", {}},
        {{"set a 1 2 3", "set a[3] 5"}, "{\"a\":[1,2,3]}", {"index out of range for key a"}},
        {{"set a 1 2 3", "set a[1] 5 6"},
         "{\"a\":[1,2,3]}",
         {"wrong number of values for setting array member a"}},
        {{"set a 1", "append a 4"}, "{\"a\":[1,4]}", {}},
        {{"set a 1 2", "append a 3 4"}, "{\"a\":[1,2,3,4]}", {}},
        {{"append b 4"}, "{\"b\":4}", {}},
        {{"replace b::c 1"}, "{\"b\":{\"c\":1}}", {}},
        {{"set b::c 1"}, "{}", {"no dictionary named b, cannot access values"}},
        {{"set x 1.5", "set y hello", "remove x"}, "{\"y\":\"hello\"}", {}},
        {{"remove zz"}, "{}", {"failed to remove key named 'zz'"}},
        {{"set a 1", "clear"}, "{}", {}},
        {{"parse a : 1 b : { c : 2 }"}, "{\"a\":1,\"b\":{\"c\":2}}", {}},
        {{"set k 0", "setparse k x : 3"}, "{\"k\":{\"x\":3}}", {}},
        {{"set a 1 2", "get a 5"}, "{\"a\":[1,2]}", {}},
        {{"get nothing"}, "{}", {"index out of range for key nothing"}},
    };
    for (const auto &c : cases) {
        // A new box without a name for each row, so no row sees the dictionary of another.
        object *x = dict();
        ConsoleCapture cap;
        std::string trail;
        for (const char *m : c.messages) {
            send(x, m);
            trail += std::string(m) + "; ";
        }
        EXPECT_EQ(json_text(dictobj_getdictionary(x)), canonical(c.json)) << trail;
        EXPECT_EQ(cap.texts(1), c.errors) << trail;
    }
}

TEST_F(DictObjectTest, InstancesOfOneNameShareTheDictionaryAndHearOfChanges)
{
    object *a = dict("x");
    object *b = dict("x");
    listen(b);
    // One client on each box: the change is made through a alone, yet the client of b must hear of
    // it too, after the client of a.
    Recv *ca = recv("client a");
    Recv *cb = recv("client b");
    ASSERT_EQ(object_attach_byptr_register(ca, a, gensym("box")), 0);
    ASSERT_EQ(object_attach_byptr_register(cb, b, gensym("box")), 0);
    send(a, "set a 1");
    EXPECT_EQ(heard(), (std::vector<std::string>{"client a notified", "client b notified"}));
    heard().clear();
    send(b, "get a");
    EXPECT_EQ(heard(), std::vector<std::string>{"out1: a 1"});
    EXPECT_EQ(dictobj_getdictionary(a), dictobj_getdictionary(b));
    object_detach_byptr(ca, a);
    object_detach_byptr(cb, b);
}

TEST_F(DictObjectTest, OutletsAnswerQueries)
{
    object *x = dict("q");
    listen(x);
    // The keys are made in the order b, a, s, f so that the two listings differ: getkeys keeps the
    // order of creation, and getkeys 1 sorts to a b f s.
    for (const char *m : {"set b 1", "set a 2 3", "replace s::t 4", "set f 1.5"}) send(x, m);
    heard().clear();
    // Answers repeat the key as it was typed, path or index included. A single member such as a[0]
    // has size 0, like a missing key, and contains answers 0 for a path whose parent does not
    // exist.
    const struct {
        const char *message;
        std::vector<std::string> out;
    } cases[] = {
        {"bang", {"out0: dictionary q"}},     {"getkeys", {"out2: b a s f"}},
        {"getkeys 1", {"out2: a b f s"}},     {"contains s::t", {"out2: 1"}},
        {"contains s::u", {"out2: 0"}},       {"contains nope::t", {"out2: 0"}},
        {"getsize a", {"out1: a 2"}},         {"getsize missing", {"out1: missing 0"}},
        {"gettype a", {"out1: a array"}},     {"gettype b", {"out1: b int"}},
        {"gettype f", {"out1: f float"}},     {"gettype s", {"out1: s dictionary"}},
        {"gettype a[1]", {"out1: a[1] int"}}, {"getsize a[0]", {"out1: a[0] 0"}},
        {"get a", {"out1: a 2 3"}},           {"get s::t", {"out1: s::t 4"}},
    };
    for (const auto &c : cases) {
        heard().clear();
        send(x, c.message);
        EXPECT_EQ(heard(), c.out) << c.message;
    }
    // A sub-dictionary goes out by a name under which it is registered.
    heard().clear();
    // The name is not known in advance, so the test checks the fixed start of the line, cuts it
    // off and looks up what remains.
    send(x, "get s");
    ASSERT_EQ(heard().size(), 1u);
    const std::string prefix = "out1: s dictionary ";
    ASSERT_EQ(heard()[0].rfind(prefix, 0), 0u) << heard()[0];
    // The lookup retains the dictionary, so it is paired with dictobj_release below.
    dictionary *sub = dictobj_findregistered_retain(gensym(heard()[0].substr(prefix.size()).c_str()));
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(json_text(sub), canonical("{\"t\":4}"));
    dictobj_release(sub);
}

TEST_F(DictObjectTest, IndexedSizeAndTypeRefuseIndicesOutsideTheValues)
{
    object *x = dict();
    listen(x);
    send(x, "set a 1 2 3");
    heard().clear();
    ConsoleCapture cap;
    // With three values the valid indices are 0 to 2. Just past the end, negative and far past the
    // end are each refused with one error and nothing from the outlets.
    send(x, "gettype a[3]");
    send(x, "getsize a[-1]");
    send(x, "gettype a[99999999]");
    EXPECT_TRUE(heard().empty());
    EXPECT_EQ(cap.texts(1), (std::vector<std::string>{"index 3 out of range for key a[3]",
                                                      "index -1 out of range for key a[-1]",
                                                      "index 99999999 out of range for key a[99999999]"}));
}

TEST_F(DictObjectTest, GetnamesLeavesOutUniqueNamesUnlessAsked)
{
    object *x = dict("zz_named");
    dict();  // a unique name
    listen(x);
    send(x, "getnames");
    ASSERT_EQ(heard().size(), 1u);
    EXPECT_NE(heard()[0].find("zz_named"), std::string::npos);
    // text_of puts a space before each name, so " u" finds a name that begins with u, as the
    // generated ones do. A dictionary with such a name left registered by another test would fail
    // this check.
    EXPECT_EQ(heard()[0].find(" u"), std::string::npos) << heard()[0];
    heard().clear();
    send(x, "getnames 1");
    ASSERT_EQ(heard().size(), 1u);
    EXPECT_NE(heard()[0].find(" u"), std::string::npos) << heard()[0];
}

TEST_F(DictObjectTest, DictionaryInTheRightInletCopiesWithoutOutput)
{
    object *source = dict("src");
    send(source, "set k 7");
    object *x = dict("dst");
    listen(x);
    Recv *sender = recv("sender");
    // typedmess reaches the box itself, so a real outlet is connected to inlet 1, the second one
    // counting from 0, to make the message arrive on the right.
    outlet *o = outlet_new(sender, nullptr);
    ASSERT_EQ(outlet_add(o, inlet_nth(x, 1)), 0);
    heard().clear();
    atom name;
    atom_setsym(&name, gensym("src"));
    outlet_anything(o, gensym("dictionary"), 1, &name);
    EXPECT_TRUE(heard().empty());
    EXPECT_EQ(json_text(dictobj_getdictionary(x)), canonical("{\"k\":7}"));

    // The value changes to 8 so that the second copy can be told from the first. Through the left
    // inlet the box copies as well and then reports its own name, dst, not src.
    send(source, "set k 8");
    send(x, "dictionary src");
    EXPECT_EQ(heard(), std::vector<std::string>{"out0: dictionary dst"});
    EXPECT_EQ(json_text(dictobj_getdictionary(x)), canonical("{\"k\":8}"));

    ConsoleCapture cap;
    send(x, "clone dst");
    EXPECT_EQ(cap.texts(2), std::vector<std::string>{"cannot clone dictionary 'dst' to itself."});
}

TEST_F(DictObjectTest, NameAttributeMovesTheInstance)
{
    object *x = dict("first");
    send(x, "set a 1");
    object *y = dict("@name second");
    EXPECT_EQ(dictobj_getname(y), gensym("second"));
    // x joins the dictionary that y already holds. As x was the only holder of first, that name is
    // no longer found, and a null lookup needs no release.
    object_attr_setsym(x, gensym("name"), gensym("second"));
    EXPECT_EQ(dictobj_getname(x), gensym("second"));
    EXPECT_EQ(dictobj_getdictionary(x), dictobj_getdictionary(y));
    EXPECT_EQ(dictobj_findregistered_retain(gensym("first")), nullptr)
        << "the old one went with its last holder";
    object_attr_setchar(x, gensym("quiet"), 1);
    ConsoleCapture cap;
    send(x, "get nothing");
    send(x, "remove nothing");
    EXPECT_TRUE(cap.texts(1).empty());
}

TEST_F(DictObjectTest, WrapperAnswersThroughTheResultAtom)
{
    auto *w = static_cast<object *>(object_new_typed(gensym("nobox"), gensym("dictwrap"), 0, nullptr));
    ASSERT_NE(w, nullptr);
    made_.push_back(w);
    atom rv{};
    auto call = [&](const std::string &m) {
        std::vector<atom> atoms = parse_atoms(m);
        // Reset before each call, so an answer left from the last one cannot pass for a new one.
        rv = atom{};
        object_method_typed(w, atom_getsym(&atoms[0]), static_cast<long>(atoms.size()) - 1, atoms.data() + 1,
                            &rv);
    };
    call("set a 10 20 30");
    call("get a 2");
    // Index 2 is the third value, 30. Index 3 is past the end and answers -1, as does getkeys on
    // an empty dictionary.
    EXPECT_EQ(atom_getlong(&rv), 30);
    call("get a 3");
    EXPECT_EQ(atom_getlong(&rv), -1);
    call("contains a");
    EXPECT_EQ(atom_getlong(&rv), 1);
    call("getsize a");
    EXPECT_EQ(atom_getlong(&rv), 3);
    call("gettype a");
    EXPECT_EQ(atom_getsym(&rv), gensym("array"));
    call("get a");
    // Several values come back in an atomarray that the caller has to free. A sub-dictionary comes
    // back as another dictwrap object, likewise the caller's to free.
    ASSERT_TRUE(atomisatomarray(&rv));
    EXPECT_EQ(atomarray_getsize(static_cast<atomarray *>(atom_getobj(&rv))), 3);
    object_free(atom_getobj(&rv));
    call("replace s::t 1");
    call("get s");
    ASSERT_EQ(atom_gettype(&rv), atomtype_obj);
    auto *sub = static_cast<object *>(atom_getobj(&rv));
    EXPECT_EQ(object_classname(sub), gensym("dictwrap"));
    EXPECT_EQ(json_text(dictobj_getdictionary(sub)), canonical("{\"t\":1}"));
    object_free(sub);
    call("stringify");
    ASSERT_TRUE(atomisstring(&rv));
    EXPECT_EQ(string_getptr(static_cast<string *>(atom_getobj(&rv))), json_text(dictobj_getdictionary(w)));
    call("getkeys 1");
    ASSERT_TRUE(atomisatomarray(&rv));
    object_free(atom_getobj(&rv));
    call("clear");
    call("getkeys");
    EXPECT_EQ(atom_getlong(&rv), -1);
}

TEST_F(DictObjectTest, CollectionsExchangeEntries)
{
    object *x = dict("c");
    ConsoleCapture cap;
    send(x, "pull_from_coll nocoll");
    serve();
    EXPECT_EQ(cap.texts(1), std::vector<std::string>{"nocoll is not an object reference"});
    cap.clear();

    atom args[1];
    atom_setsym(&args[0], gensym("mycoll"));
    auto *coll = static_cast<object *>(object_new_typed(gensym("box"), gensym("coll"), 1, args));
    ASSERT_NE(coll, nullptr);
    made_.push_back(coll);
    send(coll, "store 1 one two");
    send(coll, "store name 3.5");
    send(x, "set old 9");
    send(x, "pull_from_coll mycoll");
    serve();
    // Pulling adds to what is there, so old stays. The integer key 1 becomes the key "1", and an
    // entry with a single value arrives as an array, [3.5].
    EXPECT_EQ(json_text(dictobj_getdictionary(x)),
              canonical("{\"old\":9,\"1\":[\"one\",\"two\"],\"name\":[3.5]}"));

    send(x, "clear");
    send(x, "set k 1 2");
    send(x, "replace sub::z 1");
    send(x, "push_to_coll mycoll");
    serve();
    atom key{};
    long ac = 0;
    atom *av = nullptr;
    long count = static_cast<long>(reinterpret_cast<intptr_t>(object_method(coll, gensym("entrycount"))));
    // Pushing keeps the two entries stored before and adds k and sub, 2 + 2 = 4. Entries count
    // from 0, so 2 and 3 are the new ones, and getentry returns null when it succeeds.
    ASSERT_EQ(count, 4);
    ASSERT_EQ(object_method(coll, gensym("getentry"), 2L, &key, &ac, &av), nullptr);
    EXPECT_EQ(atom_getsym(&key), gensym("k"));
    EXPECT_EQ(text_of(ac, av), " 1 2");
    ASSERT_EQ(object_method(coll, gensym("getentry"), 3L, &key, &ac, &av), nullptr);
    EXPECT_EQ(atom_getsym(&key), gensym("sub"));
    // An unregistered sub-dictionary has no name to travel by.
    ASSERT_EQ(ac, 1);
    EXPECT_EQ(atom_getsym(av), gensym("dictionary"));
    EXPECT_TRUE(cap.texts(1).empty());
}

class DictFileTest : public DictObjectTest {
protected:
    void SetUp() override
    {
        DictObjectTest::SetUp();
        folder_ = std::filesystem::path(getenv("HOME")) / "dict-files";
        std::filesystem::create_directories(folder_);
        char rest[MAX_FILENAME_CHARS];
        ASSERT_EQ(path_frompathname(folder_.c_str(), &path_, rest), 0);
        // With this folder as the default, the bare file names in the messages resolve to it. HOME
        // must be set, because the folder path is built from it.
        ASSERT_EQ(path_setdefault(path_, 0), 0);
    }
    void TearDown() override
    {
        DictObjectTest::TearDown();
        std::filesystem::remove_all(folder_);
    }
    std::string contents(const char *name) { return ruvtest::read_file(folder_ / name); }
    std::filesystem::path folder_;
    short path_ = 0;
};

TEST_F(DictFileTest, WriteAndReadBackJsonAndYaml)
{
    object *x = dict("files");
    // The quoted 42 is a string of digits. The whole text is compared after reading back, so it
    // must return as a string, not a number, from both formats.
    for (const char *m : {"set n 1", "set list 1 two 3.5", "replace sub::k v", "set s \"42\""}) send(x, m);
    const std::string expected = json_text(dictobj_getdictionary(x));

    send(x, "write data");
    serve();
    ASSERT_TRUE(std::filesystem::exists(folder_ / "data.json"));
    EXPECT_EQ(contents("data.json").substr(0, 1), "{");
    // The suffix in the name picks the format; without one, as in "write data", .json is added.
    send(x, "write data.yml");
    serve();
    ASSERT_TRUE(std::filesystem::exists(folder_ / "data.yml"));
    EXPECT_NE(contents("data.yml").find("n: 1"), std::string::npos) << contents("data.yml");
    // The word after the message is only a file name, even one that reads like a
    // message that asks for a kind of file.
    send(x, "export import_yaml");
    serve();
    EXPECT_TRUE(std::filesystem::exists(folder_ / "import_yaml.json"));
    EXPECT_FALSE(std::filesystem::exists(folder_ / "import_yaml.yaml"));

    for (const char *file : {"data.json", "data.yml"}) {
        object *y = dict();
        send(y, std::string("read ") + file);
        serve();
        EXPECT_EQ(json_text(dictobj_getdictionary(y)), expected) << file;
    }
    // "read data" looks for data.json.
    object *z = dict();
    send(z, "read data");
    serve();
    EXPECT_EQ(json_text(dictobj_getdictionary(z)), expected);
}

TEST_F(DictFileTest, ReadagainReadsTheRememberedFileAndWriteagainWritesIt)
{
    object *x = dict();
    send(x, "set a 1");
    // Here again is the file name, so the box remembers again.json; readagain and writeagain then
    // need no name.
    send(x, "write again");
    serve();
    // The temporary stream closes at the end of the statement, so the new text is in the file
    // before the box reads it.
    std::ofstream(folder_ / "again.json") << "{\"a\": 2}";
    send(x, "readagain");
    serve();
    EXPECT_EQ(json_text(dictobj_getdictionary(x)), canonical("{\"a\":2}"));
    EXPECT_EQ(contents("again.json"), "{\"a\": 2}") << "reading again leaves the file alone";
    send(x, "set a 3");
    send(x, "writeagain");
    serve();
    object *y = dict();
    send(y, "read again.json");
    serve();
    EXPECT_EQ(json_text(dictobj_getdictionary(y)), canonical("{\"a\":3}"));
}

TEST_F(DictFileTest, BadFilesLeaveTheDictionaryAlone)
{
    object *x = dict();
    send(x, "set keep 1");
    {
        std::ofstream(folder_ / "broken.yaml") << "a: [1, 2\n";
        std::ofstream(folder_ / "broken.json") << "{\"a\": ";
    }
    ConsoleCapture cap;
    send(x, "read broken.yaml");
    serve();
    send(x, "read broken.json");
    serve();
    send(x, "read absent.json");
    serve();
    EXPECT_EQ(json_text(dictobj_getdictionary(x)), canonical("{\"keep\":1}"));
    auto errors = cap.texts(1);
    // Checked fatally because the lines below index into the list. The count is a lower bound, so
    // further report lines are allowed.
    ASSERT_GE(errors.size(), 5u);
    EXPECT_EQ(errors[1], "cannot read dictionary: -1");
    EXPECT_EQ(errors.back(), "file not found: absent.json");
}

TEST(DictFileSuffix, Table)
{
    const long J = static_cast<long>(FILETYPE_JSON), Y = static_cast<long>(FILETYPE_YAML),
               D = static_cast<long>(RUV_FOURCC('D', 'I', 'C', 'T'));
    // With type 0 the suffix decides, and an unknown one such as .txt gets .json added. A given
    // type wins over the suffix, so data.yml asked for as JSON becomes data.yml.json, while .yml
    // already counts as YAML. DICT leaves a bare name as it is.
    const struct {
        const char *name;
        long type;
        const char *out;
        long outtype;
    } cases[] = {
        {"data", 0, "data.json", J},         {"data.json", 0, "data.json", J},
        {"data.yml", 0, "data.yml", Y},      {"data.yaml", 0, "data.yaml", Y},
        {"a.b.txt", 0, "a.b.txt.json", J},   {"data", J, "data.json", J},
        {"data.yml", J, "data.yml.json", J}, {"data", Y, "data.yaml", Y},
        {"data.yml", Y, "data.yml", Y},      {"data", D, "data", D},
    };
    for (const auto &c : cases) {
        char name[64];
        snprintf(name, sizeof name, "%s", c.name);
        long type = c.type;
        dictobj_enforce_filesuffix(name, sizeof name, &type);
        EXPECT_STREQ(name, c.out) << c.name;
        EXPECT_EQ(type, c.outtype) << c.name;
    }
    // Six letters, five characters for .json and the end mark need 12 bytes and there are 8, so
    // the name stays whole instead of getting part of a suffix.
    char tight[8] = "abcdef";
    long type = 0;
    dictobj_enforce_filesuffix(tight, sizeof tight, &type);
    EXPECT_STREQ(tight, "abcdef") << "appending never overruns";
}

}  // namespace
