// The preset box in patchers read from small documents: slots stored from number,
// flonum and toggle boxes and recalled, the include and exclude outlets, saving and
// loading by box id, records of deleted boxes, legacy "vpreset" lines, preset files,
// a linked storage object, the grid's hit test and slot states driven by mouse calls,
// and the requests that are ignored.
#include "ruv/preset.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "builtins_support.h"
#include "console_capture.h"
#include "ruv/binbuf.h"
#include "ruv/dictionary.h"
#include "ruv/jbox.h"
#include "ruv/jgraphics_types.h"
#include "ruv/jpatcher_api.h"
#include "ruv/loader.h"
#include "ruv/newobj.h"
#include "ruv/outlet.h"
#include "ruv/patcher.h"
#include "ruv/qelem.h"
#include "ruv/sysmem.h"
#include "test_json.h"

namespace {

using namespace builtins_test;

symbol *S(const char *t)
{
    return gensym(t);
}

// A document of the boxes (full box dictionaries) and lines.
jpatcher *document(const std::vector<std::string> &boxes, const std::string &lines = "")
{
    // These run for each document, so they have to bear being called again when one test opens
    // several patchers.
    internals_initclass();
    jpatcher_api_init();
    jnewobj_initclass();
    std::string json = R"({"patcher": {"boxes": [)";
    for (size_t i = 0; i < boxes.size(); ++i)
        json += (i ? "," : "") + std::string(R"({"box": )") + boxes[i] + "}";
    json += "]";
    if (!lines.empty()) json += R"(, "lines": [)" + lines + "]";
    json += "}}";
    dictionary *d = ruvtest::dictionary_from_json(json.c_str());
    if (!d) return nullptr;
    atom a;
    atom_setobj(&a, d);
    auto *p = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 1, &a));
    // The patcher has read the document by now, so the dictionary is this function's to free.
    object_free(d);
    return p;
}

std::string number_box(int id, const char *cls = "number")
{
    return R"({"ruvclass": ")" + std::string(cls) + R"(", "id": "obj-)" + std::to_string(id) +
           R"(", "patching_rect": [10, 10, 50, 22]})";
}

std::string preset_box(int id, const std::string &extra = "")
{
    // The extra text is pasted in front of the closing brace, so it has to start with its own
    // comma.
    return R"({"ruvclass": "preset", "id": "obj-)" + std::to_string(id) +
           R"(", "patching_rect": [0, 0, 100, 40])" + extra + "}";
}

std::string line(int from, int outlet, int to)
{
    return R"({"patchline": {"source": ["obj-)" + std::to_string(from) + R"(", )" + std::to_string(outlet) +
           R"(], "destination": ["obj-)" + std::to_string(to) + R"(", 0]}})";
}

// Holds one open patcher at a time. open() overwrites p_ without freeing it, so a test that opens
// a second document first frees the old patcher and sets p_ to null, which also keeps TearDown
// from freeing it twice.
class Preset : public BuiltinsTest {
protected:
    void TearDown() override
    {
        // The recorders are not boxes of the patcher, so the fixture frees them itself, before the
        // outlets they hang on go away.
        for (Recorder *r : recorders_) object_free(r);
        if (p_) object_free(p_);
        BuiltinsTest::TearDown();
    }
    bool open(const std::vector<std::string> &boxes, const std::string &lines = "")
    {
        p_ = document(boxes, lines);
        if (!p_) return false;
        jpatcher_loadbang(p_);
        return true;
    }
    object *obj(int id) const
    {
        char name[16];
        std::snprintf(name, sizeof name, "obj-%d", id);
        object *box = jpatcher_getboxfromid(p_, S(name));
        return box ? jbox_get_object(box) : nullptr;
    }
    // Records the preset box's four outlets as p0 .. p3.
    object *watched(int id)
    {
        // A null object skips the loop and is returned for the test to assert on. Otherwise a log
        // line such as "p1 int 3" means that the second outlet sent the int 3.
        object *o = obj(id);
        for (long i = 0; o && i < 4; ++i) {
            auto *r = static_cast<Recorder *>(object_alloc(recorder_class()));
            std::snprintf(r->name, sizeof r->name, "p%ld", i);
            outlet_add(outlet_nth(o, i), r);
            recorders_.push_back(r);
        }
        return o;
    }
    static void send(object *o, const char *sel, std::vector<atom> args = {})
    {
        typedmess(o, S(sel), static_cast<long>(args.size()), args.empty() ? nullptr : args.data());
    }
    static void set_int(object *o, long v) { send(o, "set", {A(static_cast<atom_long>(v))}); }
    // Returns -999 when the box has no value; no test stores that number, so it cannot pass for a
    // real one. The atoms are allocated by object_getvalueof and freed here.
    static long int_of(object *o)
    {
        long n = 0;
        atom *av = nullptr;
        object_getvalueof(o, &n, &av);
        const long v = n > 0 ? static_cast<long>(atom_getlong(av)) : -999;
        sysmem_freeptr(av);
        return v;
    }
    static double float_of(object *o)
    {
        long n = 0;
        atom *av = nullptr;
        object_getvalueof(o, &n, &av);
        const double v = n > 0 ? atom_getfloat(av) : -999;
        sysmem_freeptr(av);
        return v;
    }
    // Lets the box save itself into a scratch dictionary and flattens the result: slot 1 with one
    // record reads "[1: 5 obj-1 number int 5]", and a missing preset_data key reads "(none)". The
    // atom arrays belong to the dictionary, so the text is finished before that is freed.
    std::string saved(object *preset)
    {
        dictionary *d = dictionary_new();
        object_method(preset, S("jsave"), d);
        long n = 0;
        atom *items = nullptr;
        std::string out;
        if (dictionary_getatoms(d, S("preset_data"), &n, &items) == 0)
            for (long i = 0; i < n; ++i) {
                auto *e = static_cast<dictionary *>(atom_getobj(items + i));
                atom_long number = 0;
                dictionary_getlong(e, S("number"), &number);
                long dn = 0;
                atom *data = nullptr;
                dictionary_getatoms(e, S("data"), &dn, &data);
                out += "[" + std::to_string(number) + ":" + atoms_text(dn, data) + "]";
            }
        else
            out = "(none)";
        object_free(d);
        return out;
    }

    jpatcher *p_ = nullptr;
    std::vector<Recorder *> recorders_;
};

TEST_F(Preset, StoresAndRecallsTheValueBoxesOfItsPatcher)
{
    ASSERT_TRUE(open({number_box(1), number_box(2, "flonum"), number_box(3, "toggle"), preset_box(4)}));
    object *pre = watched(4);
    ASSERT_NE(pre, nullptr);
    set_int(obj(1), 42);
    send(obj(2), "set", {A(2.5)});
    set_int(obj(3), 1);
    // Each record begins with its own length, counting itself: 5, the box id, the class, the
    // message and the value make five atoms.
    send(pre, "store", {A(3)});
    // In the patcher's order of boxes, the newest first.
    EXPECT_EQ(saved(pre), "[3: 5 obj-3 toggle int 1 5 obj-2 flonum float 2.5 5 obj-1 number int 42]");
    EXPECT_EQ(log(), Texts{});

    set_int(obj(1), 0);
    send(obj(2), "set", {A(0.0)});
    set_int(obj(3), 0);
    send(pre, "int", {A(3)});
    EXPECT_EQ(int_of(obj(1)), 42);
    EXPECT_DOUBLE_EQ(float_of(obj(2)), 2.5);
    EXPECT_EQ(int_of(obj(3)), 1);
    EXPECT_EQ(log(), Texts{"p1 int 3"});

    Log::get().clear();
    // The 9 overwrites the recalled value, so 42 can return only if the bang, which names no slot,
    // recalls slot 3 again.
    set_int(obj(1), 9);
    send(pre, "bang");
    EXPECT_EQ(int_of(obj(1)), 42);
    send(pre, "int", {A(5)});  // empty: nothing
    send(pre, "float", {A(3.9)});
    EXPECT_EQ(log(), Texts{"p1 int 3"});

    // Out of range: ignored.
    send(pre, "store", {A(2049)});
    send(pre, "store", {A(-2)});
    EXPECT_EQ(saved(pre), "[3: 5 obj-3 toggle int 1 5 obj-2 flonum float 2.5 5 obj-1 number int 42]");
}

TEST_F(Preset, IncludeAndExcludeOutletsChooseTheObjects)
{
    // A line from the preset box's outlet 0 limits the slot to the connected number; one from
    // outlet 2 leaves that number out and takes the other. The values 11 and 22 show which was
    // stored.
    const struct {
        std::string lines;
        const char *expected;
    } cases[] = {
        {line(3, 0, 1), "[1: 5 obj-1 number int 11]"},
        {line(3, 2, 1), "[1: 5 obj-2 number int 22]"},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(open({number_box(1), number_box(2), preset_box(3)}, c.lines));
        set_int(obj(1), 11);
        set_int(obj(2), 22);
        send(obj(3), "store", {A(1)});
        EXPECT_EQ(saved(obj(3)), c.expected) << c.lines;
        object_free(p_);
        p_ = nullptr;
    }
}

TEST_F(Preset, ClearingAndTheCurrentSlot)
{
    ASSERT_TRUE(open({number_box(1), preset_box(2)}));
    object *pre = obj(2);
    set_int(obj(1), 5);
    for (long n : {1, 2, 4}) send(pre, "store", {A(static_cast<atom_long>(n))});
    // States seen here: 1 is the current slot, 2 a stored one, 3 an empty one. The slot number
    // travels as a pointer-sized argument and the state comes back the same way, hence the casts.
    auto state = [&](long n) {
        return reinterpret_cast<intptr_t>(object_method(pre, S("getstate"), reinterpret_cast<void *>(n)));
    };
    EXPECT_EQ(state(1), 2);
    EXPECT_EQ(state(3), 3);
    // Storing 1, 2 and 4 by number made none of them current, or this would have emptied that slot
    // instead of slot 1.
    send(pre, "clear", {A(0)});  // no current slot: slot 1
    EXPECT_EQ(state(1), 3);
    send(pre, "int", {A(2)});
    EXPECT_EQ(state(2), 1);
    // The -1 empties all slots and drops the current one too. That is why the store of 0 below
    // lands in slot 1 and not in slot 2, which was current before.
    send(pre, "clear", {A(-1)});
    EXPECT_EQ(saved(pre), "(none)");
    EXPECT_EQ(state(2), 3);
    send(pre, "store", {A(0)});  // no current slot: slot 1, now current
    EXPECT_EQ(saved(pre), "[1: 5 obj-1 number int 5]");
}

TEST_F(Preset, SavedByBoxIdAndLoadedIntoANewPatcher)
{
    ASSERT_TRUE(open({number_box(1), number_box(2), preset_box(3)}));
    set_int(obj(1), 1);
    set_int(obj(2), 2);
    send(obj(3), "store", {A(2)});
    set_int(obj(1), 10);
    set_int(obj(2), 20);
    send(obj(3), "store", {A(5)});
    dictionary *d = dictionary_new();
    ASSERT_EQ(jpatcher_appendtodictionary(p_, d), 0);
    // The first patcher is gone before the second is built, so the records can find their boxes
    // only by the saved ids.
    object_free(p_);
    p_ = nullptr;

    atom a;
    atom_setobj(&a, d);
    p_ = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 1, &a));
    object_free(d);
    ASSERT_NE(p_, nullptr);
    jpatcher_loadbang(p_);
    send(obj(3), "int", {A(2)});
    EXPECT_EQ(int_of(obj(1)), 1);
    EXPECT_EQ(int_of(obj(2)), 2);

    // A record whose box went is saved as "<invalid>" and skipped.
    object *gone = jpatcher_getboxfromid(p_, S("obj-2"));
    object_free(gone);
    EXPECT_EQ(saved(obj(3)),
              "[2: 5 <invalid> number int 2 5 obj-1 number int 1][5: 5 <invalid> number int 20 5 "
              "obj-1 number int 10]");
    // The dead record stands first in slot 5; obj-1 going from 1 to 10 shows that the recall steps
    // over it and goes on with the next record.
    send(obj(3), "int", {A(5)});
    EXPECT_EQ(int_of(obj(1)), 10);
}

TEST_F(Preset, BadSavedSlotsAreSkipped)
{
    // Of the five entries only slot 3 is kept: 0 and 4000 are out of range, slot 2 has no data and
    // the last is no dictionary. Inside slot 3 the lengths 2, 5 and 5 split the twelve atoms into
    // three records; obj-9, an id no box has, turns into "<invalid>".
    ASSERT_TRUE(
        open({number_box(1),
              preset_box(2, R"(, "preset_data": [{"number": 0, "data": [5, "obj-1", "number", "int", 3]},
                          {"number": 4000, "data": [5, "obj-1", "number", "int", 3]},
                          {"number": 2, "data": []},
                          {"number": 3, "data": [2, "obj-1", 5, "obj-9", "number", "int", 8, 5, "obj-1", "number", "int", 6]},
                          "junk"])")}));
    EXPECT_EQ(saved(obj(2)), "[3: 2 obj-1 5 <invalid> number int 8 5 obj-1 number int 6]");
    send(obj(2), "int", {A(3)});
    EXPECT_EQ(int_of(obj(1)), 6);
}

TEST_F(Preset, ARecallInsideARecallIsIgnoredAndPresetIntOutsideAStoreDoesNothing)
{
    // The number's outlet feeds the preset box, which closes a loop: recalling slot 1 makes the
    // number send 1, which asks for slot 1 again. Without the guard the recall would call itself
    // without end.
    ASSERT_TRUE(open({number_box(1), preset_box(2)}, line(1, 0, 2)));
    set_int(obj(1), 1);
    send(obj(2), "store", {A(1)});
    set_int(obj(1), 0);
    // The number sends the recalled 1 back into the preset box, which is recalling.
    send(obj(2), "int", {A(1)});
    EXPECT_EQ(int_of(obj(1)), 1);
    EXPECT_EQ(saved(obj(2)), "[1: 5 obj-1 number int 1]");
    // Both calls add to the slot being stored; no store is running, so there is nothing to add to
    // and slot 1 keeps its single record.
    preset_int(obj(1), 7);
    preset_store("l", 7L);
    EXPECT_EQ(saved(obj(2)), "[1: 5 obj-1 number int 1]");
}

TEST_F(Preset, LegacyLinesBecomeRecords)
{
    // The box class brings the legacy holder's class with it.
    ASSERT_TRUE(open({preset_box(9)}));
    object_free(p_);
    p_ = nullptr;
    auto *legacy = static_cast<object *>(object_new_typed(S("nobox"), S("vpreset"), 0, nullptr));
    ASSERT_NE(legacy, nullptr);
    // The legacy object announces itself through the symbol #X; a preset box made later finds it
    // there and takes over its slots.
    EXPECT_EQ(S("#X")->thing, legacy);
    // Slot 2, legacy value 0, then the record: box index (newest first: the number is
    // 1), three dropped atoms, the message and its semicolon.
    atom semi{};
    semi.type = atomtype_semi;
    std::vector<atom> atoms = {A(2), A(0), A(1), A(0), A(0), A(0), A("int"), A(77), semi};
    typedmess(legacy, S("append"), static_cast<long>(atoms.size()), atoms.data());
    // The preset box is the newest box, index 0, so index 1 is the number. The id and the class in
    // the new record come from that box, as the legacy atoms carry neither.
    ASSERT_TRUE(open({number_box(1), preset_box(2)}));
    // Clearing #X keeps the next preset box from taking the same slots.
    EXPECT_EQ(S("#X")->thing, nullptr);
    EXPECT_EQ(saved(obj(2)), "[2: 5 obj-1 number int 77]");
    send(obj(2), "int", {A(2)});
    EXPECT_EQ(int_of(obj(1)), 77);
}

TEST_F(Preset, PresetFilesAreWrittenAndRead)
{
    char tmpl[] = "/tmp/ruvpresetXXXXXX";
    const std::string folder = mkdtemp(tmpl);
    const std::string file = folder + "/slots.ruvpresets";
    ASSERT_TRUE(open({number_box(1), preset_box(2)}));
    set_int(obj(1), 31);
    send(obj(2), "store", {A(1)});
    set_int(obj(1), 32);
    send(obj(2), "store", {A(2)});
    send(obj(2), "write", {A(2), A(file.c_str())});
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("\"preset_data\""), std::string::npos);
    EXPECT_EQ(text.str().find("31"), std::string::npos) << "only slot 2 was written";

    send(obj(2), "clear", {A(-1)});
    send(obj(2), "read", {A(file.c_str())});
    EXPECT_EQ(saved(obj(2)), "[2: 5 obj-1 number int 32]");

    ConsoleCapture cap;
    send(obj(2), "read", {A((folder + "/none.ruvpresets").c_str())});
    // The stream is a temporary that closes at the end of the statement, so the text is written
    // out before the read.
    std::ofstream(folder + "/old.txt") << "1 2 3";
    send(obj(2), "read", {A((folder + "/old.txt").c_str())});
    EXPECT_EQ(cap.texts(1), (std::vector<std::string>{"preset: file " + folder + "/none.ruvpresets not found",
                                                      "importing old preset files not implemented"}));
    std::system(("rm -rf '" + folder + "'").c_str());
}

TEST_F(Preset, TheGridMapsPointsToSlotsAndClicksRecallStoreAndClear)
{
    ASSERT_TRUE(open({number_box(1), preset_box(2)}));
    object *pre = watched(2);
    rect r{0, 0, 100, 40};
    auto at = [&](double x, double y, rect *in = nullptr) {
        const double point[2] = {x, y};
        return reinterpret_cast<intptr_t>(object_method(pre, S("pt2index"), in ? in : &r, point));
    };
    // Eight slots make a row, so (4, 16), in the first cell of the second row, is 9 and (99, 5),
    // at the right end of the first, is 8. Three rows fill the height of 40, so the bottom right
    // corner is slot 24.
    EXPECT_EQ(at(4, 16), 9);
    EXPECT_EQ(at(0, 0), 1);
    EXPECT_EQ(at(99, 5), 8);
    EXPECT_EQ(at(99, 39), 24);
    rect narrow{0, 0, 10, 10};
    EXPECT_EQ(at(9, 9, &narrow), 1);

    using MouseFn = long (*)(object *, object *, double, double, long);
    auto mouse = [&](const char *what, double x, double y, long mods) {
        // The handler is called through its exact signature because x and y are doubles, which
        // pointer-sized arguments would not carry. The view is null.
        reinterpret_cast<MouseFn>(zgetfn(pre, S(what)))(pre, nullptr, x, y, mods);
    };
    // The box's rectangle is its patching rectangle without a view: 100 by 40.
    set_int(obj(1), 64);
    mouse("mousedown", 30, 6, 2);  // shift: slot 3, stored on release
    EXPECT_EQ(saved(pre), "(none)");
    mouse("mouseup", 60, 30, 0);  // released elsewhere: still slot 3
    EXPECT_EQ(saved(pre), "[3: 5 obj-1 number int 64]");
    // A store by click is reported from the fourth outlet, while the store message in the first
    // test sends nothing.
    EXPECT_EQ(log(), Texts{"p3 int 3"});

    set_int(obj(1), 1);
    mouse("mousedown", 6, 6, 0);  // empty slot 1: nothing
    mouse("mouseup", 6, 6, 0);
    mouse("mousedown", 30, 6, 0);
    mouse("mouseup", 30, 6, 0);
    EXPECT_EQ(int_of(obj(1)), 64);
    // The click on empty slot 1 leaves no line; the one on slot 3 recalls 64 and reports from p1,
    // as the int message does.
    EXPECT_EQ(log(), (Texts{"p3 int 3", "p1 int 3"}));
    mouse("mousedown", 30, 6, 2 | 8);  // shift and option: clear
    mouse("mouseup", 30, 6, 0);
    EXPECT_EQ(saved(pre), "(none)");
}

}  // namespace

// ---- a linked storage object ----

namespace {

// A stand-in for the storage object a preset box can follow: it logs what it is
// asked, reports slots 2 and 5 as used and names slot 2.
struct Storage {
    object ob;
    void *obex;
};

ruvclass *storage_class()
{
    static ruvclass *c = [] {
        ruvclass *r =
            class_new("pattrstorage", as_method(+[](symbol *, long, atom *) -> void * {
                          return object_alloc(class_findbyname(gensym("box"), gensym("pattrstorage")));
                      }),
                      nullptr, sizeof(Storage), nullptr, atomtype_gimme, 0);
        class_obexoffset_set(r, offsetof(Storage, obex));
        class_addmethod(r, as_method(+[](Storage *, symbol *s, long ac, atom *av) {
                            Log::get().add(std::string("storage ") + s->name + atoms_text(ac, av));
                        }),
                        "anything", atomtype_gimme, 0);
        for (const char *m : {"store", "int", "delete", "read", "write"})
            class_addmethod(r, as_method(+[](Storage *, symbol *s, long ac, atom *av) {
                                Log::get().add(std::string("storage ") + s->name + atoms_text(ac, av));
                            }),
                            m, atomtype_gimme, 0);
        // The list is allocated here and no pointer to it is kept, so freeing it falls to the
        // caller.
        class_addmethod(r, as_method(+[](Storage *, long *count, long **numbers) {
                            *count = 2;
                            *numbers = static_cast<long *>(sysmem_newptr(2 * sizeof(long)));
                            (*numbers)[0] = 2;
                            (*numbers)[1] = 5;
                        }),
                        "usedslotlist", atomtype_cant, 0);
        class_register(gensym("box"), r);
        return r;
    }();
    return c;
}

}  // namespace

TEST_F(Preset, ALinkedStorageObjectKeepsTheSlots)
{
    // The class has to exist before the document is opened, since the newobj box makes its object
    // from the text "pattrstorage".
    storage_class();
    ASSERT_TRUE(open({R"({"ruvclass": "newobj", "text": "pattrstorage", "varname": "keeper", "id": "obj-1",
                         "patching_rect": [0, 60, 80, 22]})",
                      preset_box(2, R"(, "pattrstorage": "keeper")")}));
    object *pre = obj(2);
    sched_dequeue();  // the link is made later, on the main thread's low queue
    auto state = [&](long n) {
        return reinterpret_cast<intptr_t>(object_method(pre, S("getstate"), reinterpret_cast<void *>(n)));
    };
    // The states follow the storage object's list of 2 and 5, although nothing was stored in the
    // preset box itself.
    EXPECT_EQ(state(2), 2);
    EXPECT_EQ(state(5), 2);
    EXPECT_EQ(state(3), 3);
    send(pre, "store", {A(3)});
    send(pre, "int", {A(2)});
    send(pre, "clear", {A(5)});
    send(pre, "clear", {A(-1)});
    dictionary *d = dictionary_new();
    object_method(pre, S("jsave"), d);
    symbol *linked = nullptr;
    dictionary_getsym(d, S("pattrstorage"), &linked);
    EXPECT_EQ(linked, S("keeper"));
    EXPECT_FALSE(dictionary_hasentry(d, S("preset_data")));
    object_free(d);
    EXPECT_EQ(log(), (Texts{"storage store 3", "storage int 2", "storage delete 5", "storage delete"}));
}
