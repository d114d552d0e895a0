// Highlighting named boxes of a document opened in front, through the application
// object, under the private X server: "tinge" only while the document's window is
// visible, "showtinge" shows it first, names bound by "openfile" alone do nothing,
// and at most the first 256 boxes found are highlighted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/shell/appobject.h"
#include "gui_display.h"
#include "patcher/view/canvas_overlays.h"
#include "patcher/view/patcher_component.h"
#include "ruv/atom.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/internals.h"
#include "ruv/jpatcher_api.h"
#include "ruv/loader.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/symbol.h"

namespace {

// Opens a fixture document through the application object, sends it highlight messages and
// inspects the TingeComponents that appear on its canvas. SetUp follows a chain in which each step
// needs the one before: path, document, first view, then the canvas whose tools layer holds the
// tinges. Tests read the number of tinges to see whether a message took effect, and a tinge's
// bounds to see which boxes it covers. Earlier tinges stay during a test, so the counts add up.
symbol *S(const char *s)
{
    return gensym(s);
}

// Sends every word as a symbol atom. The first word is the name the document was opened under, and
// the rest name boxes in it.
void send(const char *selector, std::vector<const char *> words)
{
    std::vector<atom> av(words.size());
    for (size_t i = 0; i < words.size(); ++i) atom_setsym(&av[i], S(words[i]));
    typedmess(appobject_get(), S(selector), (long)av.size(), av.data());
}

class GuiTingeByName : public testing::Test {
protected:
    void SetUp() override
    {
        // TearDown runs even after a skip or a failed assertion here, which is why it checks doc_
        // for null.
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        jpatcher_api_init();
        internals_initclass();
        path_ = 0;
        char name[MAX_FILENAME_CHARS];
        // Splits the full path into a folder id and a file name; both are needed again below to
        // find the opened window.
        ASSERT_EQ(path_frompathname(RUV_FIXTURES_DIR "/named.ruvpat", &path_, name), 0);
        atom av[3];
        atom_setsym(av, S("tingedoc"));
        atom_setsym(av + 1, S("named.ruvpat"));
        atom_setlong(av + 2, path_);
        typedmess(appobject_get(), S("openfilefront"), 3, av);
        doc_ = static_cast<object *>(loader_findtoplevelwindow(name, path_));
        ASSERT_NE(doc_, nullptr);
        view_ = jpatcher_get_firstview(doc_);
        ASSERT_NE(view_, nullptr);
        object_method(view_, S("patchercomponent"), &canvas_);
        ASSERT_NE(canvas_, nullptr);
    }
    void TearDown() override
    {
        if (doc_) object_free(doc_);
    }
    std::vector<TingeComponent *> tinges() const
    {
        std::vector<TingeComponent *> out;
        // Other components may share the tools layer, so the cast picks out the tinges.
        for (juce::Component *c : canvas_->getToolsLayer()->getChildren())
            if (auto *t = dynamic_cast<TingeComponent *>(c)) out.push_back(t);
        return out;
    }

    short path_ = 0;
    object *doc_ = nullptr;
    object *view_ = nullptr;
    PatcherComponent *canvas_ = nullptr;
};

TEST_F(GuiTingeByName, TingeOnlyWhileVisibleAndShowtingeShowsTheWindowFirst)
{
    send("tinge", {"tingedoc", "first", "nosuchbox", "second"});
    ASSERT_EQ(tinges().size(), 1u);
    double x = 0, y = 0, w = 0, h = 0;
    tinges().front()->getBoundsCanvasRelative(x, y, w, h);
    // The tinge reaches 4 beyond the boxes on each side, so x + 4 and w - 8 give back their common
    // rectangle. Here it runs from 30, 30 to 260, 122, and the tinge itself is 238 by 100. The
    // unknown name "nosuchbox" does not stop the other two from being found.
    EXPECT_EQ(std::vector<double>({x + 4, y + 4, w - 8, h - 8}), std::vector<double>({30, 30, 230, 92}))
        << "one tinge over both named boxes";

    object_method(view_, S("invis"));
    ASSERT_FALSE(patcherview_get_visible(view_));
    send("tinge", {"tingedoc", "first"});
    EXPECT_FALSE(patcherview_get_visible(view_));
    EXPECT_EQ(tinges().size(), 1u) << "a hidden window is not brought up for \"tinge\"";
    send("showtinge", {"tingedoc", "first"});
    EXPECT_TRUE(patcherview_get_visible(view_));
    EXPECT_EQ(tinges().size(), 2u);

    // Neither a document without box names nor an unknown document adds a tinge, so the count
    // stays at 2.
    send("tinge", {"tingedoc"});
    send("tinge", {"nosuchdoc", "first"});
    EXPECT_EQ(tinges().size(), 2u);
}

TEST_F(GuiTingeByName, ANameBoundByOpenfileAloneFindsNothing)
{
    atom av[3];
    atom_setsym(av, S("plaindoc"));
    atom_setsym(av + 1, S("named.ruvpat"));
    atom_setlong(av + 2, path_);
    typedmess(appobject_get(), S("openfile"), 3, av);
    // "openfile" leaves the document in the symbol's thing. Checking it first shows that the
    // document did open, so the empty layer below is not due to a failed load.
    auto *plain = static_cast<object *>(S("plaindoc")->thing);
    ASSERT_NE(plain, nullptr);
    send("tinge", {"plaindoc", "first"});
    PatcherComponent *canvas = nullptr;
    object_method(jpatcher_get_firstview(plain), S("patchercomponent"), &canvas);
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->getToolsLayer()->getNumChildComponents(), 0);
    // Only the first atom, the name, is passed. TearDown frees doc_ alone, so this second document
    // has to be closed here.
    typedmess(appobject_get(), S("closefile"), 1, av);
}

TEST_F(GuiTingeByName, AtMostTheFirst256BoxesFoundAreHighlighted)
{
    std::vector<std::string> names;
    for (int i = 0; i < 300; ++i) {
        names.push_back("many" + std::to_string(i));
        // Box i lies at y = 200 + 22 i, one line high, so the tinge's height tells how
        // many it spans.
        ASSERT_NE(
            newobject_sprintf(doc_, "@ruvclass newobj @text \"t b\" @varname %s @patching_rect 30 %d 40 22",
                              names.back().c_str(), 200 + 22 * i),
            nullptr);
    }
    // These pointers lead into the strings of names, so names must be complete before they are
    // taken and must not change until the message is sent.
    std::vector<const char *> words{"tingedoc"};
    for (const std::string &n : names) words.push_back(n.c_str());
    send("tinge", words);
    ASSERT_EQ(tinges().size(), 1u);
    double x = 0, y = 0, w = 0, h = 0;
    tinges().front()->getBoundsCanvasRelative(x, y, w, h);
    EXPECT_EQ(y + 4, 200);
    // The first 256 boxes span 5632: box 255 starts at 200 + 5610 = 5810 and ends at 5832. All 300
    // would give 6600.
    EXPECT_EQ(h - 8, 256 * 22);
}

}  // namespace
