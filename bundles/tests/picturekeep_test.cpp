// The picture holder: its words as tables of "replace" and "set" messages, the
// conversion of the words once the last one is in, the bounds of both messages, and the
// legacy text whose "#N picture" line makes a holder that its "#K" lines fill.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "console_capture.h"
#include "ruv/atom.h"
#include "ruv/binbuf.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/jpatcher_api.h"
#include "ruv/legacy.h"
#include "ruv/loader.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"
#include "test_atoms.h"

namespace {

symbol *S(const char *s)
{
    return gensym(s);
}

void load_picturekeep()
{
    static bool done = [] {
        char name[MAX_FILENAME_CHARS];
        short bundles = 0;
        if (path_frompathname(RUV_BUNDLES_DIR, &bundles, name) == 0)
            external_load("picturekeep.rvq", bundles, nullptr);
        return true;
    }();
    (void)done;
}

void send(object *x, const char *text)
{
    long argc = 0;
    atom *argv = nullptr;
    atom_setparse(&argc, &argv, text);
    if (argc > 0 && argv[0].type == atomtype_sym) typedmess(x, argv[0].value.v_sym, argc - 1, argv + 1);
    if (argv) sysmem_freeptr(argv);
}

// The holder's words; "none" when it holds no block.
std::vector<int64_t> words_of(object *x, bool *none = nullptr)
{
    char **handle = nullptr;
    long count = -1;
    object_method(x, S("getpictdata"), &handle, &count);
    if (none) *none = handle == nullptr;
    if (!handle) return {};
    const auto *w = reinterpret_cast<const int64_t *>(*handle);
    return std::vector<int64_t>(w, w + count);
}

}  // namespace

class Picturekeep : public ::testing::Test {
protected:
    void SetUp() override
    {
        jpatcher_api_init();
        load_picturekeep();
    }
};

TEST_F(Picturekeep, WordsArriveMostSignificantByteFirstAndTurnNativeOnceComplete)
{
    struct Case {
        const char *what;
        std::vector<const char *> messages;
        std::vector<int64_t> words;
    };
    const Case cases[] = {
        {"converted once, after the last word", {"replace 3", "set 0 1 2"}, {1, 2, 0}},
        {"", {"replace 3", "set 0 1 2", "set 2 3"}, {16777216, 33554432, 50331648}},
        {"byte order and sign", {"replace 2", "set 0 16777216 255"}, {1, -16777216}},
        {"values past the end are dropped", {"replace 2", "set 1 255 7 7"}, {0, -16777216}},
        {"indexes outside the words are ignored", {"replace 2", "set -1 5 5", "set 2 5", "set 0 5"}, {5, 0}},
        {"counts below 0 or above 16M words are ignored",
         {"replace 1", "replace -1", "replace 16777217", "set 0 16777216"},
         {1}},
        {"a second replace starts over", {"replace 1", "set 0 255", "replace 2", "set 0 9"}, {9, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        object *x = static_cast<object *>(object_new(S("nobox"), S("picture")));
        ASSERT_NE(x, nullptr);
        EXPECT_EQ(S("#K")->thing, x) << "a new holder binds itself to #K";
        for (const char *m : c.messages) send(x, m);
        EXPECT_EQ(words_of(x), c.words);
        object_free(x);
        EXPECT_EQ(S("#K")->thing, nullptr) << "a freed holder is no longer bound";
    }
    // A set before any replace does nothing, and an empty holder hands out nothing.
    object *x = static_cast<object *>(object_new(S("nobox"), S("picture")));
    ASSERT_NE(x, nullptr);
    send(x, "set 0 1 2");
    bool none = false;
    EXPECT_TRUE(words_of(x, &none).empty());
    EXPECT_TRUE(none);
    object_method(x, S("getpictsurface"));
    object_free(x);
}

TEST_F(Picturekeep, LegacyTextMakesAHolderThatItsLinesFillAndThePatcherKeeps)
{
    // As the application's init file names the holder's bundle.
    nametab_add(S("picture"), S("picturekeep"), nullptr, 0);
    ASSERT_NE(g_ruv_qnewobj, nullptr);
    auto *p = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
    ASSERT_NE(p, nullptr);
    ConsoleCapture cap;
    binbuf *b =
        ruvtest::binbuf_from_text("#K set 0 1;\n#N picture;\n#K replace 2;\n#K set 0 16777216 255;\n");
    EXPECT_EQ(jpatcher_pastefrombinbuf(p, b, 1), 0);
    object_free(b);
    EXPECT_EQ(cap.texts(), (std::vector<std::string>{"legacy text: no picture for set"}));
    auto *holder = static_cast<object *>(S("#K")->thing);
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(object_classname(holder), S("picture"));
    EXPECT_EQ(words_of(holder), (std::vector<int64_t>{1, -16777216}));
    // The holder goes with the patcher.
    object_free(p);
    EXPECT_EQ(S("#K")->thing, nullptr);
}
