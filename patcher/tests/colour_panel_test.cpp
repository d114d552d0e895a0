// The colour panel and its proxies with recording clients (begin, change, end and
// detach in order), dialog suppression, the colour selector box's messages and its
// panel, and swatch files read and written in the preferences folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kernel/tests/support/test_files.h"
#include "patcher_test_support.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/colorpanel.h"
#include "ruv/dialogs.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/json.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

using namespace patcher_test;
namespace fs = std::filesystem;

namespace {

// The panel, box and dictionary calls below take names as symbols, not C strings, so nearly every
// literal name passes through here.
symbol *S(const char *t)
{
    return gensym(t);
}

// What a proxy's owner heard: the kind and the red component when a colour came.
struct Heard {
    // The kinds the tests expect are 1 when a transaction begins, 2 for a further change inside
    // it, 3 when it ends and 4 when the proxy loses the panel.
    long kind;
    double red;
    // Exact comparison of doubles holds here because the expected red is the same literal the test
    // sent, with no arithmetic in between.
    bool operator==(const Heard &o) const { return kind == o.kind && red == o.red; }
};

// The proxy is given this object's address as its owner, so a Recorder must stay where it was
// built for as long as its proxy lives; copying or moving one would leave callbacks going to the
// old address.
struct Recorder {
    std::vector<Heard> heard;
    t_colorproxy *proxy = nullptr;
    Recorder() { proxy = colorproxy_new(&Recorder::callback, this); }
    ~Recorder()
    {
        // A test that frees the proxy itself has to set the pointer to null, otherwise it would be
        // freed a second time here.
        if (proxy) object_free(proxy);
    }
    static void callback(void *owner, long kind, const jrgba *c)
    {
        // Kinds 3 and 4 arrive without a colour. They are stored with red -1, which no test sends,
        // so a missing colour can't be mistaken for black, whose red is 0.
        static_cast<Recorder *>(owner)->heard.push_back({kind, c ? c->red : -1});
    }
};

std::ostream &operator<<(std::ostream &out, const Heard &h)
{
    return out << "{" << h.kind << ", " << h.red << "}";
}

// Plays the user's part: the colour goes to the panel, and the panel decides whether its client
// hears a begin or a change. The struct lives on this stack frame for the length of the call.
void change(double red)
{
    jrgba c{red, 0, 0, 1};
    object_method(colorpanel_instance(), S("colorchanged"), &c);
}

// Goes out as a notification from the panel rather than as a message to it. It closes the open
// transaction, so the next colour arrives as kind 1 again, not 2.
void mouse_up()
{
    object_notify(colorpanel_instance(), S("colormouseup"), nullptr);
}

// The panel, the dialog suppression and the swatch table are shared by the whole process, so the
// fixture puts the last two back around each test to keep one test's state out of the next.
class ColourPanel : public PatcherTest {
protected:
    void SetUp() override
    {
        PatcherTest::SetUp();
        ASSERT_NE(colorpanel_instance(), nullptr);
        dialog_setsuppress(0);
    }
    void TearDown() override
    {
        // Repeated here because a failed ASSERT leaves the test body early, before the line that
        // would have lifted the suppression.
        dialog_setsuppress(0);
        swatches_reset();
        PatcherTest::TearDown();
    }
};

TEST_F(ColourPanel, ProxiesHearTransactionsBracketedByTheMouseAndTheirDetaching)
{
    Recorder a, b;
    const jrgba start{0.1, 0, 0, 1};
    // Attaching tells the owner nothing: the starting red of 0.1 never turns up in the list
    // checked below.
    colorproxy_enable(a.proxy, &start, 0);
    EXPECT_EQ(colorpanel_getclient(), reinterpret_cast<object *>(a.proxy));
    EXPECT_EQ(colorproxy_getstate(a.proxy), 1);
    change(0.2);
    change(0.3);
    mouse_up();
    change(0.4);  // a new transaction
    EXPECT_EQ(a.heard, (std::vector<Heard>{{1, 0.2}, {2, 0.3}, {3, -1}, {1, 0.4}}));
    // A second proxy takes the panel: the first closes its open transaction, then is told it lost it.
    colorproxy_enable(b.proxy, &start, 0);
    EXPECT_EQ(a.heard, (std::vector<Heard>{{1, 0.2}, {2, 0.3}, {3, -1}, {1, 0.4}, {3, -1}, {4, -1}}));
    EXPECT_EQ(colorpanel_getclient(), reinterpret_cast<object *>(b.proxy));
    EXPECT_EQ(colorproxy_getstate(b.proxy), 1);
    change(0.5);
    EXPECT_EQ(b.heard, (std::vector<Heard>{{1, 0.5}}));
    // Six is the four entries from before plus the end and the detach; the 0.5 sent since then
    // went to b alone.
    EXPECT_EQ(a.heard.size(), 6u) << "a detached proxy hears nothing more";
    // Releasing the proxy that is not attached changes nothing; setting its colour neither.
    colorproxy_enable(a.proxy, nullptr, 0);
    EXPECT_EQ(colorpanel_getclient(), reinterpret_cast<object *>(b.proxy));
    colorproxy_setcolor(a.proxy, &start);
    // Freeing the attached proxy releases the panel: it ends its transaction first.
    object_free(b.proxy);
    b.proxy = nullptr;
    EXPECT_EQ(colorpanel_getclient(), nullptr);
    // Detaching without an open transaction tells only the detach.
    colorproxy_enable(a.proxy, &start, 0);
    colorproxy_enable(a.proxy, nullptr, 0);
    // Still one more than the six above: setting the colour while detached and attaching again
    // added no entry, and with no colour sent in between there is no kind 3 before the 4.
    EXPECT_EQ(std::vector<Heard>(a.heard.end() - 1, a.heard.end()), (std::vector<Heard>{{4, -1}}));
    EXPECT_EQ(a.heard.size(), 7u);
}

TEST_F(ColourPanel, WhileDialogsAreSuppressedProxiesDoNotAttachAndAColourWithoutClientChangesNothing)
{
    Recorder a;
    const jrgba c{0.5, 0.5, 0.5, 1};
    dialog_setsuppress(1);
    // The request is dropped, not postponed: once suppression is lifted again, the panel still has
    // no client at the end of the test.
    colorproxy_enable(a.proxy, &c, 1);
    EXPECT_EQ(colorpanel_getclient(), nullptr);
    dialog_setsuppress(0);
    // No client and no patcher window in front: the colour goes nowhere, and nothing breaks.
    change(0.7);
    EXPECT_TRUE(a.heard.empty());
    EXPECT_EQ(colorpanel_getclient(), nullptr);
}

TEST_F(ColourPanel, TheSelectorBoxKeepsItsColourAndTellsItsPanel)
{
    jpatcher *p = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
    object *box = make_box(p, R"({"box": {"ruvclass": "colorselector", "color": [0.2, 0.4, 0.6, 1.0]}})");
    ASSERT_NE(box, nullptr);
    double c[4] = {};
    ASSERT_EQ(object_attr_getdouble_array(box, S("color"), 4, c), 4);
    EXPECT_DOUBLE_EQ(c[1], 0.4);
    atom three[3];
    for (int i = 0; i < 3; ++i) atom_setfloat(three + i, 0.9);
    // A list of the wrong length is refused whole. Had its first three numbers been taken, red
    // would now be 0.9.
    object_method_typed(box, S("list"), 3, three, nullptr);
    object_attr_getdouble_array(box, S("color"), 4, c);
    EXPECT_DOUBLE_EQ(c[0], 0.2) << "three numbers are not a colour";

    Recorder a;
    const jrgba start{0, 0, 0, 1};
    colorproxy_enable(a.proxy, &start, 0);
    // Links the box to the panel, whose client is the proxy of a. A colour set on the box then
    // travels from box to panel to proxy to Recorder.
    object_method(box, S("setpanel"), colorpanel_instance());
    atom four[4];
    // Gives 0.25, 0.5, 0.75 and 1.0, four different values, so components in the wrong order would
    // show.
    for (int i = 0; i < 4; ++i) atom_setfloat(four + i, 0.25 * (i + 1));
    object_attr_setvalueof(box, S("color"), 4, four);
    object_attr_getdouble_array(box, S("color"), 4, c);
    EXPECT_DOUBLE_EQ(c[0], 0.25);
    EXPECT_DOUBLE_EQ(c[3], 1.0);
    EXPECT_EQ(a.heard, (std::vector<Heard>{{1, 0.25}})) << "the panel passed the box's colour on";
    object_method_typed(box, S("list"), 4, four, nullptr);
    object_free(p);
    colorproxy_enable(a.proxy, nullptr, 0);
}

// Each entry starts with 0.5 and goes on with 0.25, so swatch_file(1, 3) gives {"swatches":
// [{"color": [0.500000, 0.250000, 0.250000]}]}. Both numbers are exact in binary and survive the
// text, which allows the plain == when entries are counted below.
std::string swatch_file(int entries, int numbers)
{
    std::string text = R"({"swatches": [)";
    for (int i = 0; i < entries; ++i) {
        if (i) text += ",";
        text += R"({"color": [)";
        for (int k = 0; k < numbers; ++k) text += (k ? ", " : "") + std::to_string(k == 0 ? 0.5 : 0.25);
        text += "]}";
    }
    return text + "]}";
}

TEST_F(ColourPanel, SwatchFilesFillAsManyEntriesAsTheyHold)
{
    const fs::path folder = ruvtest::scratch_folder("swatches");
    const short path = ruvtest::folder_id(folder);
    jrgba first{}, last{};
    swatches_getcolor(0, &first);
    EXPECT_EQ(first.red, 0.0);
    swatches_getcolor(55, &last);
    // BD is 189, and 189/255 is 0.74117647 and so on. The table holds the value rounded to six
    // digits, and the unrounded quotient would fail this comparison.
    EXPECT_DOUBLE_EQ(last.red, 0.741176);  // BD2FC1, to six digits
    const struct {
        const char *what;
        std::string text;
        long result;
        int changed;  // entries now holding the file's colour
    } cases[] = {
        {"sixty entries fill all 56", swatch_file(60, 4), 0, 56},
        {"ten change the first ten", swatch_file(10, 4), 0, 10},
        {"entries with three numbers are skipped", swatch_file(10, 3), 0, 0},
        {"not JSON", "swatches?", -1, 0},
        {"an empty list", R"({"swatches": []})", -1, 0},
        {"no swatches", R"({"colors": [1]})", -1, 0},
        {"an array", "[1, 2]", -1, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Without the reset, entries filled by the case before would be counted again, and its
        // dirty flag would still be set when a failing read is expected to leave 0.
        swatches_reset();
        ruvtest::write_file(folder / "in.ruvswatches", c.text);
        EXPECT_EQ(swatches_read("in.ruvswatches", path), c.result);
        // Dirty follows the result, not the number of entries changed: the file with three numbers
        // per entry reads with 0, changes nothing and still marks the table.
        EXPECT_EQ(swatches_isdirty(), c.result == 0 ? 1 : 0);
        int changed = 0;
        for (long i = 0; i < SWATCHES_COUNT; ++i) {
            jrgba v{};
            swatches_getcolor(i, &v);
            if (v.red == 0.5 && v.green == 0.25) ++changed;
        }
        EXPECT_EQ(changed, c.changed);
    }
    // Written, all 56 come back the same.
    swatches_reset();
    // These fractions are exact in binary, so a write and a read can return them unchanged. An
    // alpha other than 1 shows that the fourth number is saved too.
    const jrgba mine{0.125, 0.5, 0.75, 0.5};
    swatches_setcolor(3, &mine);
    EXPECT_EQ(swatches_write("out.ruvswatches", path), 0);
    dictionary *d = nullptr;
    ASSERT_EQ(dictionary_read("out.ruvswatches", path, &d), 0);
    long ac = 0;
    atom *av = nullptr;
    ASSERT_EQ(dictionary_getatoms(d, S("swatches"), &ac, &av), RUV_ERR_NONE);
    EXPECT_EQ(ac, SWATCHES_COUNT);
    object_free(d);
    // Puts the defaults back first, so the colour checked below can have come from the file alone.
    swatches_reset();
    EXPECT_EQ(swatches_read("out.ruvswatches", path), 0);
    jrgba back{};
    swatches_getcolor(3, &back);
    EXPECT_DOUBLE_EQ(back.blue, 0.75);
    EXPECT_DOUBLE_EQ(back.alpha, 0.5);
    fs::remove_all(folder);
}

TEST_F(ColourPanel, TheTableIsReadOnceFromThePreferencesAndWrittenAtShutdownOnlyWhenChanged)
{
    const fs::path prefs = ruvtest::settings_folder();
    ruvtest::FolderKept kept(prefs);
    // The current name has to be absent, or it would be read in place of the older
    // swatches.ruvpref.
    fs::remove(prefs / "swatches.ruvswatches");
    ruvtest::write_file(prefs / "swatches.ruvpref", swatch_file(2, 4));
    swatches_reset();
    swatches_shutdown();
    EXPECT_FALSE(fs::exists(prefs / "swatches.ruvswatches")) << "nothing changed, nothing written";
    swatches_init();
    jrgba v{};
    swatches_getcolor(1, &v);
    EXPECT_DOUBLE_EQ(v.red, 0.5) << "the older file is read when the current one is missing";
    ruvtest::write_file(prefs / "swatches.ruvpref", R"({"swatches": [{"color": [0.9, 0.9, 0.9, 1]}]})");
    swatches_init();
    swatches_getcolor(1, &v);
    EXPECT_DOUBLE_EQ(v.red, 0.5) << "read only once";
    swatches_shutdown();
    // The colours came from swatches.ruvpref but are saved under the current name, so the next
    // start would find the newer file.
    EXPECT_TRUE(fs::exists(prefs / "swatches.ruvswatches")) << "a file read makes the table worth writing";
    EXPECT_EQ(swatches_isdirty(), 0);
}

}  // namespace
