// Data trees under the private X server: the "jdatatreetest" box shows the folder
// tree of the default path, a scratch folder holding a file, a folder and a folder
// with a symbolic link back to the top; clicks and double clicks through the X
// server reach its callbacks, opening a folder fills it, the link back is shown but
// never filled, and closing the view frees every item. Trees of the API itself: an
// item without a sub-items callback opens only with sub-items, and an item without a
// text callback shows its name in the colour the colour callback gives, and an item
// freed by its user leaves the tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "box_view_support.h"
#include "console_capture.h"
#include "gui_display.h"
#include "objects/ui/uiboxes.h"
#include "patcher/view/components/box_component.h"
#include "patcher/view/patcher_component.h"
#include "pictures.h"
#include "ruv/atom.h"
#include "ruv/dispatch.h"
#include "ruv/jdatatree.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"
#include "test_files.h"
#include "x_input.h"

using namespace editortest;
namespace fs = std::filesystem;

namespace {

symbol *S(const char *s)
{
    return gensym(s);
}

std::vector<std::string> starting(const std::vector<std::string> &texts, const std::string &prefix)
{
    std::vector<std::string> out;
    for (const std::string &t : texts)
        if (t.rfind(prefix, 0) == 0) out.push_back(t);
    return out;
}

long count_of(const std::vector<std::string> &texts, const std::string &text)
{
    return std::count(texts.begin(), texts.end(), text);
}

juce::TreeViewItem *child_named(juce::TreeViewItem *parent, const std::string &name)
{
    for (int i = 0; parent && i < parent->getNumSubItems(); ++i)
        if (parent->getSubItem(i)->getUniqueName().toStdString() == name) return parent->getSubItem(i);
    return nullptr;
}

// The scratch folder as the default path, put back afterwards.
class DefaultFolder {
public:
    DefaultFolder() : previous_(path_getdefault())
    {
        folder = ruvtest::scratch_folder("datatree");
        ruvtest::touch(folder / "child2.txt");
        ruvtest::touch(folder / "child1" / "inner.txt");
        ruvtest::touch(folder / ".hidden");
        fs::create_directories(folder / "loop");
        fs::create_directory_symlink(folder, folder / "loop" / "back");
        path_setdefault(ruvtest::folder_id(folder), 0);
    }
    ~DefaultFolder()
    {
        if (previous_) path_setdefault(previous_, 0);
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    fs::path folder;

private:
    short previous_;
};

// The view's canvas in a window of its own, so that X input reaches it.
class OnScreen {
public:
    explicit OnScreen(object *view)
    {
        object_method(view, S("patchercomponent"), &canvas_);
        if (!canvas_) return;
        canvas_->setBounds(60, 60, 400, 400);
        canvas_->addToDesktop(0);
        canvas_->setVisible(true);
        ruvtest::run_loop_until([this] { return canvas_->isShowing(); });
        ruvtest::run_loop(100);
    }
    ~OnScreen()
    {
        if (canvas_ && canvas_->isOnDesktop()) canvas_->removeFromDesktop();
    }

private:
    PatcherComponent *canvas_ = nullptr;
};

class GuiDataTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        editorboxes_initclass();
    }
};

juce::Point<int> row_point(juce::TreeView *tree, juce::TreeViewItem *item, int dx)
{
    const juce::Rectangle<int> r = item->getItemPosition(true);
    return tree->getScreenPosition() + juce::Point<int>(r.getX() + dx, r.getCentreY());
}

}  // namespace

TEST_F(GuiDataTree, ClicksReachTheCallbacksAndALinkBackToTheTopIsNeverFilled)
{
    DefaultFolder defaults;
    ruvtest::XInput input;
    if (!input.ok()) GTEST_SKIP() << "no XTEST";
    ConsoleCapture cap;
    std::vector<std::string> texts;
    {
        ShownPatcher shown(true);
        object *box = shown.box("@ruvclass jdatatreetest @patching_rect 10 10 300 300");
        ASSERT_NE(box, nullptr);
        BoxComponent *bc = shown.component(box);
        ASSERT_NE(bc, nullptr);
        auto *tree = dynamic_cast<juce::TreeView *>(bc->getContainedComponent());
        ASSERT_NE(tree, nullptr) << "the view shows the box's tree";
        OnScreen screen(shown.view());
        juce::TreeViewItem *root = tree->getRootItem();
        ASSERT_NE(root, nullptr);
        root->setOpen(true);
        ruvtest::run_loop(100);
        std::vector<std::string> names;
        for (int i = 0; i < root->getNumSubItems(); ++i)
            names.push_back(root->getSubItem(i)->getUniqueName().toStdString());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"child1", "child2.txt", "loop"}))
            << "no names beginning with \".\"";

        juce::TreeViewItem *file = child_named(root, "child2.txt");
        ASSERT_NE(file, nullptr);
        cap.clear();
        const juce::Point<int> at = row_point(tree, file, 30);
        input.clicks(at.x, at.y, 1);
        ruvtest::run_loop_until([&] { return !starting(cap.texts(), "jdatatreetest: click").empty(); });
        input.clicks(at.x, at.y, 2);
        ruvtest::run_loop_until([&] { return !starting(cap.texts(), "jdatatreetest: dblclick").empty(); });
        texts = cap.texts();
        EXPECT_EQ(count_of(texts, "jdatatreetest: select callback for child2.txt (1)"), 1);
        EXPECT_EQ(starting(texts, "jdatatreetest: click callback for child2.txt (").size(), 3u)
            << "the click and both clicks of the double click";
        EXPECT_EQ(starting(texts, "jdatatreetest: dblclick callback for child2.txt (").size(), 1u);

        // Opening the folder with the link back through its open button.
        juce::TreeViewItem *loop = child_named(root, "loop");
        ASSERT_NE(loop, nullptr);
        EXPECT_TRUE(loop->mightContainSubItems());
        cap.clear();
        const juce::Point<int> button = row_point(tree, loop, -10);
        input.clicks(button.x, button.y, 1);
        ruvtest::run_loop_until([&] { return loop->isOpen(); });
        EXPECT_EQ(count_of(cap.texts(), "jdatatreetest: openclose callback for loop (1)"), 1);
        juce::TreeViewItem *back = child_named(loop, "back");
        ASSERT_NE(back, nullptr) << "the link is shown";
        EXPECT_FALSE(back->mightContainSubItems()) << "a folder met again on the way down cannot be opened";
        back->setOpen(true);
        EXPECT_EQ(back->getNumSubItems(), 0) << "and is never filled";
        EXPECT_EQ(count_of(cap.texts(), "jdatatreetest: subitem callback for back") > 0, true);
        ruvtest::write_component_picture(*tree, "datatree_folders.png");
        cap.clear();
    }
    // The view went: every item was freed, and the box heard of each.
    texts = cap.texts();
    const long freed = count_of(texts, "freeing jdatatreeitem (callback from Component)");
    EXPECT_EQ(freed, 5) << "root, child1, child2.txt, loop and back";
    EXPECT_EQ(starting(texts, "jdatatreetest: free called for ").size(), (size_t)freed);
    EXPECT_EQ(count_of(texts, "jdatatreetest: free called for back"), 1);
}

TEST_F(GuiDataTree, TreesWithoutCallbacksShowNamesAndOpenOnlyWithSubItems)
{
    ShownPatcher shown(true);
    object *box = shown.box("@ruvclass comment @patching_rect 10 10 200 120");
    ASSERT_NE(box, nullptr);
    t_jdatatree *tree = jdatatree_new();
    tree->owner = box;
    tree->gettextcolor = [](t_jdatatree *, t_jdatatreeitem *item, jrgba *c) {
        if (item->name == gensym("red")) c->red = 1;
    };
    jdatatree_patchervis(tree, shown.view());
    ASSERT_NE(tree->component, nullptr);
    auto *view = static_cast<juce::TreeView *>(tree->component);
    t_jdatatreeitem *root = jdatatreeitem_new(S("top"), nullptr);
    t_jdatatreeitem *leaf = jdatatreeitem_new(S("red"), nullptr);
    t_jdatatreeitem *lone = jdatatreeitem_new(S("lone"), nullptr);
    jdatatreeitem_addsubitem(root, leaf);
    jdatatreeitem_addsubitem(root, lone);
    jdatatree_setrootitem(tree, root);
    EXPECT_EQ(tree->root, root);
    EXPECT_EQ(jdatatreeitem_getparent(leaf), root);
    juce::TreeViewItem *top = view->getRootItem();
    ASSERT_NE(top, nullptr);
    EXPECT_TRUE(top->mightContainSubItems()) << "it has sub-items";
    top->setOpen(true);
    EXPECT_FALSE(top->getSubItem(1)->mightContainSubItems()) << "no sub-items, no callback";

    view->setBounds(0, 0, 200, 100);
    ruvtest::run_loop(100);  // the tree view lays its rows out on the next turn of the loop
    const juce::Image image = ruvtest::write_component_picture(*view, "datatree_names.png");
    // The second row shows "red" in red: some pixel of its row is clearly red.
    bool red = false;
    const juce::Rectangle<int> row = top->getSubItem(0)->getItemPosition(true);
    for (int y = row.getY(); y < row.getBottom(); ++y)
        for (int x = row.getX(); x < std::min(row.getRight(), image.getWidth()); ++x) {
            const juce::Colour c = image.getPixelAt(x, y);
            red = red || (c.getRed() > 150 && c.getGreen() < 90 && c.getBlue() < 90);
        }
    EXPECT_TRUE(red) << "the colour callback's colour";
    bool dark = false;
    const juce::Rectangle<int> third = top->getSubItem(1)->getItemPosition(true);
    for (int y = third.getY(); y < third.getBottom(); ++y)
        for (int x = third.getX(); x < std::min(third.getRight(), image.getWidth()); ++x)
            dark = dark || image.getPixelAt(x, y).getBrightness() < 0.3f;
    EXPECT_TRUE(dark) << "the name in the default black";

    // An item freed by its user takes its row with it.
    object_free(lone);
    EXPECT_EQ(top->getNumSubItems(), 1);
    ConsoleCapture cap;
    shown.closeView();
    EXPECT_EQ(count_of(cap.texts(), "freeing jdatatreeitem (callback from Component)"), 2);
    EXPECT_EQ(tree->root, nullptr) << "the tree let go of its root as it went";
    EXPECT_EQ(tree->component, nullptr);
    object_free(tree);
}

TEST_F(GuiDataTree, ASecondViewOfTheBoxHasARootOfItsOwn)
{
    DefaultFolder defaults;
    ShownPatcher shown(true);
    object *box = shown.box("@ruvclass jdatatreetest @patching_rect 10 10 300 300");
    ASSERT_NE(box, nullptr);
    auto *first = dynamic_cast<juce::TreeView *>(shown.component(box)->getContainedComponent());
    ASSERT_NE(first, nullptr);
    {
        // A second view (as the magnifier makes one) comes and goes.
        atom av[2];
        atom_setobj(av, shown.patcher());
        atom_setsym(av + 1, S(""));
        object *second = static_cast<object *>(object_new_typed(S("nobox"), S("patcherview"), 2, av));
        ASSERT_NE(second, nullptr);
        object_free(second);
    }
    // The first view's root still knows its folder: opening it fills it.
    ConsoleCapture cap;
    first->getRootItem()->setOpen(true);
    EXPECT_EQ(first->getRootItem()->getNumSubItems(), 3);
}
