// Object prototypes: the store read from the application's and the packages' prototype
// folders (class folders, the grouping folders, suffix twins, disabled packages), the
// two forms a prototype is read in, and a box replaced by its class's prototype as one
// undoable edit.
#include "ruv/prototype.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/binbuf.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/internals.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatchercontroller.h"
#include "ruv/jpatchercontroller_edits.h"
#include "ruv/json.h"
#include "ruv/object.h"
#include "ruv/packages.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "test_files.h"
#include "test_json.h"

namespace fs = std::filesystem;

namespace {

symbol *S(const char *s)
{
    return gensym(s);
}

const char *kToggleProto =
    R"({"boxes": [{"box": {"ruvclass": "toggle", "patching_rect": [0.0, 0.0, 40.0, 40.0],
    "bgcolor": [1.0, 0.0, 0.0, 1.0]}}]})";

// The store is read once a run: every test of the suite reads the same folders.
class Prototypes : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        own_ = ruvtest::standard_folder(PATH_FOLDER_RESOURCES) / "object-prototypes";
        packages_ = ruvtest::standard_folder(PATH_FOLDER_USERPRODUCT) / "Packages";
        ruvtest::write_file(own_ / "toggle" / "Red.ruvproto", kToggleProto);
        // Twins by suffix: the name is the first file's.
        ruvtest::write_file(own_ / "toggle" / "Twin.ruvproto", kToggleProto);
        ruvtest::write_file(own_ / "toggle" / "Twin.json", "{}");
        // Message text, found below a sub-folder.
        ruvtest::write_file(own_ / "metro" / "deeper" / "Fast.txt", "#P newex 10 10 60 196617 metro 5;\n");
        // A class folder inside "ruv" joins the class folder of the same name.
        ruvtest::write_file(packages_ / "Extras" / "object-prototypes" / "ruv" / "toggle" / "Green.ruvproto",
                            kToggleProto);
        ruvtest::write_file(packages_ / "Off" / "object-prototypes" / "toggle" / "Hidden.ruvproto",
                            kToggleProto);
        packages_prefdict_update(ruvtest::dictionary_from_json(R"({"Off": {"enable": 0}})"));
        packages_path_build();
        jpatcher_api_init();
        internals_initclass();
        prototype_init5();
    }
    static void TearDownTestSuite()
    {
        std::error_code ec;
        fs::remove_all(own_, ec);
        fs::remove_all(packages_, ec);
    }
    static fs::path own_, packages_;
};

fs::path Prototypes::own_, Prototypes::packages_;

TEST_F(Prototypes, FoundByClassAndName)
{
    struct Case {
        const char *classname, *name;
        bool found;
    } cases[] = {
        {"toggle", "Red", true},   {"toggle", "Twin", true},    {"metro", "Fast", true},
        {"toggle", "Green", true}, {"toggle", "Hidden", false}, {"toggle", "Fast", false},
        {"metro", "Red", false},   {"nosuch", "Red", false},    {"ruv", "Green", false},
    };
    for (const Case &c : cases) {
        t_prototype *p = prototype_getnamed(S(c.classname), S(c.name));
        EXPECT_EQ(p != nullptr, c.found) << c.classname << " " << c.name;
    }
    // One prototype from the twins, the file the folder lists first.
    t_prototype *twin = prototype_getnamed(S("toggle"), S("Twin"));
    ASSERT_NE(twin, nullptr);
    EXPECT_STREQ(twin->filename->name, "Twin.json");
}

TEST_F(Prototypes, DictionaryAndTextForms)
{
    dictionary *d = nullptr;
    ASSERT_EQ(prototype_getdictionary(S("toggle"), S("Red"), &d), 0);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(dictionary_hasentry(d, S("boxes")));
    object_free(d);

    // By name alone, any class.
    d = nullptr;
    ASSERT_EQ(prototype_getdictionary(nullptr, S("Green"), &d), 0);
    object_free(d);

    // Message text is no dictionary, but reads as text.
    d = reinterpret_cast<dictionary *>(1);
    EXPECT_NE(prototype_getdictionary(S("metro"), S("Fast"), &d), 0);
    EXPECT_EQ(d, nullptr);
    binbuf *b = nullptr;
    ASSERT_EQ(prototype_getbinbuf(S("metro"), S("Fast"), &b), 0);
    ASSERT_NE(b, nullptr);
    EXPECT_GT(binbuf_countatoms(b), 0);
    object_free(b);

    b = reinterpret_cast<binbuf *>(1);
    EXPECT_EQ(prototype_getbinbuf(S("metro"), S("Slow"), &b), -1);
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(prototype_getdictionary(S("toggle"), S("Nope"), &d), -1);
}

TEST_F(Prototypes, ABoxTakesItsClasssPrototypeAsOneEdit)
{
    auto *patcher = static_cast<object *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
    ASSERT_NE(patcher, nullptr);
    object *box = newobject_sprintf(patcher, "@ruvclass toggle @patching_rect 10. 10. 20. 20.");
    ASSERT_NE(box, nullptr);
    auto *c = reinterpret_cast<jpatchercontroller *>(jpatcher_get_controller(patcher));
    auto bgcolor = [&] {
        object *b = jpatcher_get_firstobject(patcher);
        double rgba[4] = {};
        long n = 0;
        atom *v = nullptr;
        object_attr_getvalueof(b, S("bgcolor"), &n, &v);
        for (long i = 0; i < n && i < 4; ++i) rgba[i] = atom_getfloat(v + i);
        if (v) sysmem_freeptr(v);
        return std::vector<double>(rgba, rgba + 4);
    };
    const std::vector<double> before = bgcolor();
    EXPECT_EQ(jpatchercontroller_applyboxprototype(c, box, S("Nope"), 0), -1);
    EXPECT_EQ(bgcolor(), before);

    EXPECT_EQ(jpatchercontroller_applyboxprototype(c, box, S("Red"), 0), 0);
    EXPECT_EQ(bgcolor(), (std::vector<double>{1.0, 0.0, 0.0, 1.0}));
    // Its place stays the box's.
    rect r{};
    jbox_get_patching_rect(jpatcher_get_firstobject(patcher), &r);
    EXPECT_EQ(r.x, 10.0);
    object_method(c, S("undo"));
    EXPECT_EQ(bgcolor(), before);
    object_free(patcher);
}

}  // namespace
