// The selection of a canvas under the launcher's private X server as its clients and
// its user see it: the order and content of the selection as it is set, what a view
// client hears while everything is selected, which boxes show sizing handles, the
// badges of disabled cords, and undoing a move and a delete of everything.
#include <algorithm>
#include <string>
#include <vector>

#include "gui_display.h"
#include "patcher/view/components/box_sizing_component.h"
#include "patcher/view/components/patchline_handle_component.h"
#include "patcher/view/patcher_component.h"
#include "patcher_test_support.h"
#include "test_atoms.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatchline.h"
#include "ruv/object.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

using namespace patcher_test;

namespace {

using ruvtest::S;

// A view client that writes down, for each "attr_modified" it hears, the attribute's
// name and the number of objects the view then answers for it.
struct t_client {
    object ob;
    std::vector<std::pair<std::string, long>> *heard;
};

ruvclass *g_client_class = nullptr;

ruv_err client_notify(t_client *x, symbol *, symbol *msg, void *sender, void *data)
{
    if (msg != S("attr_modified") || !data) return RUV_ERR_NONE;
    symbol *name = attr_getname(static_cast<object *>(data));
    if (name != S("selectedboxes") && name != S("selectedlines")) return RUV_ERR_NONE;
    long ac = 0;
    atom *av = nullptr;
    object_attr_getvalueof(static_cast<object *>(sender), name, &ac, &av);
    if (av) sysmem_freeptr(av);
    x->heard->emplace_back(name->name, ac);
    return RUV_ERR_NONE;
}

object *client_new(std::vector<std::pair<std::string, long>> *heard)
{
    if (!g_client_class) {
        g_client_class = class_new("selectiontestclient", nullptr, nullptr, sizeof(t_client), nullptr, 0);
        class_addmethod(g_client_class, reinterpret_cast<method>(client_notify), "notify", atomtype_cant, 0);
        class_register(S("nobox"), g_client_class);
    }
    auto *x = static_cast<t_client *>(object_alloc(g_client_class));
    x->heard = heard;
    return &x->ob;
}

constexpr long kBoxes = 8;

// A freed handle shown again before it is deleted takes no click and paints nothing.
void expect_freed_handle_inert(juce::Component *c)
{
    c->setVisible(true);
    bool self = true, children = true;
    c->getInterceptsMouseClicks(self, children);
    EXPECT_FALSE(self) << "a freed handle lets clicks through";
    juce::Image image(juce::Image::ARGB, 16, 16, true);
    juce::Graphics g(image);
    c->paintEntireComponent(g, false);
    EXPECT_EQ(image.getPixelAt(8, 8).getAlpha(), 0) << "a freed handle draws nothing";
}

// kBoxes "+ 1" boxes in a row, a cord from each even one to the next.
std::string document()
{
    std::string boxes, lines;
    for (long i = 0; i < kBoxes; ++i) {
        boxes += std::string(i ? "," : "") + R"({"box": {"id": "obj-)" + std::to_string(i) +
                 R"(", "ruvclass": "newobj", "text": "+ 1", "numinlets": 2, "numoutlets": 1, "patching_rect": [)" +
                 std::to_string(20 + 60 * i) + R"(, 40, 40, 22]}})";
        if (i % 2 == 0)
            lines += std::string(i ? "," : "") + R"({"patchline": {"source": ["obj-)" + std::to_string(i) +
                     R"(", 0], "destination": ["obj-)" + std::to_string(i + 1) + R"(", 0]}})";
    }
    return R"({"patcher": {"fileversion": 1, "rect": [0, 0, 600, 300], "boxes": [)" + boxes +
           R"(], "lines": [)" + lines + "]}}";
}

class GuiCanvasSelection : public PatcherTest {
protected:
    void SetUp() override
    {
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        PatcherTest::SetUp();
        p = open_document(document().c_str());
        ASSERT_NE(p, nullptr);
        view = unlocked_view(p, &canvas);
        ASSERT_NE(canvas, nullptr);
        canvas->setSize(600, 300);
        object_attr_setlong(view, S("gridsnap"), 0);
        client = client_new(&heard);
        object_attach_byptr_register(client, view, S("nobox"));
    }
    void TearDown() override
    {
        if (client) {
            object_detach_byptr(client, view);
            object_free(client);
        }
        if (view) object_free(view);
        if (p) object_free(p);
        PatcherTest::TearDown();
    }
    object *box(long i)
    {
        const std::string id = "obj-" + std::to_string(i);
        for (object *b = jpatcher_get_firstobject(reinterpret_cast<object *>(p)); b; b = jbox_get_nextobject(b))
            if (jbox_get_id(b) == S(id.c_str())) return b;
        return nullptr;
    }
    std::vector<object *> lines()
    {
        std::vector<object *> out;
        for (object *l = jpatcher_get_firstline(reinterpret_cast<object *>(p)); l; l = jpatchline_get_nextline(l))
            out.push_back(l);
        return out;
    }
    long count_boxes()
    {
        long n = 0;
        for (object *b = jpatcher_get_firstobject(reinterpret_cast<object *>(p)); b; b = jbox_get_nextobject(b)) ++n;
        return n;
    }
    void command(const char *name)
    {
        atom cmd, rv;
        atom_setsym(&cmd, S(name));
        object_method_typed(view, S("command"), 1, &cmd, &rv);
    }
    void set_boxes(const std::vector<long> &which)
    {
        std::vector<atom> av(which.size());
        for (size_t i = 0; i < which.size(); ++i) atom_setobj(&av[i], box(which[i]));
        canvas->setSelectedBoxes(static_cast<long>(av.size()), av.data());
    }
    std::vector<long> selected()
    {
        std::vector<long> out;
        for (SelectableComponent *c : canvas->getBoxSelection().items())
            for (long i = 0; i < kBoxes; ++i)
                if (c->getObject() == box(i)) out.push_back(i);
        return out;
    }
    static void pump() { juce::MessageManager::getInstance()->runDispatchLoopUntil(20); }

    jpatcher *p = nullptr;
    object *view = nullptr;
    PatcherComponent *canvas = nullptr;
    object *client = nullptr;
    std::vector<std::pair<std::string, long>> heard;
};

TEST_F(GuiCanvasSelection, SettingTheSelectionKeepsTheOrderAndTellsTheClientOncePerChange)
{
    struct Case {
        std::vector<long> before, set, after;
        size_t notices;  // components that came or went
    };
    for (const Case &k : {
             Case{{}, {3, 1, 2}, {3, 1, 2}, 3},
             Case{{3, 1}, {3, 1, 5, 0}, {3, 1, 5, 0}, 2},   // grows: only the new ones
             Case{{3, 1, 5}, {1, 3, 6}, {3, 1, 6}, 2},      // 5 goes, 6 comes, 3 and 1 stay in place
             Case{{3, 1, 5}, {3}, {3}, 2},                  // a shorter list
             Case{{3, 1}, {3, 1, 1, 3, 4}, {3, 1, 4}, 1},   // repeats count once
             Case{{2, 4}, {}, {}, 2},
         }) {
        set_boxes({});
        set_boxes(k.before);
        ASSERT_EQ(selected(), k.before);
        heard.clear();
        set_boxes(k.set);
        EXPECT_EQ(selected(), k.after);
        EXPECT_EQ(heard.size(), k.notices);
        for (auto &[name, n] : heard) EXPECT_EQ(name, "selectedboxes");
        for (long i = 0; i < kBoxes; ++i) {
            const bool in = std::find(k.after.begin(), k.after.end(), i) != k.after.end();
            EXPECT_EQ(canvas->isBoxSelected(box(i)), in) << "box " << i;
            EXPECT_EQ(patcherview_isboxselected(view, box(i)) != 0, in) << "box " << i;
        }
    }
}

TEST_F(GuiCanvasSelection, SelectAllTellsTheClientOfEveryBoxAndCordAsEachComes)
{
    canvas->deselectAll();
    heard.clear();
    command("selectall");
    const long cords = static_cast<long>(lines().size());
    ASSERT_EQ(cords, kBoxes / 2);
    // Each notice finds one more object than the one before it of the same kind.
    long boxes_seen = 0, lines_seen = 0;
    for (auto &[name, n] : heard) {
        long &seen = name == "selectedboxes" ? boxes_seen : lines_seen;
        EXPECT_EQ(n, seen + 1) << name;
        seen = n;
    }
    EXPECT_EQ(boxes_seen, kBoxes);
    EXPECT_EQ(lines_seen, cords);
    EXPECT_EQ(heard.size(), static_cast<size_t>(kBoxes + cords));
    EXPECT_EQ(canvas->boxselectcount(), kBoxes);
    EXPECT_EQ(canvas->lineselectcount(), cords);
}

TEST_F(GuiCanvasSelection, ExactlyTheSelectedBoxesShowSizingHandles)
{
    juce::Component first, second;
    canvas->getHideWhenDraggingLayer()->addChildComponent(first);
    set_boxes({0, 1, 2, 3, 4, 5, 6, 7});
    canvas->getHideWhenDraggingLayer()->addChildComponent(second);
    for (const std::vector<long> &which : {std::vector<long>{0, 1, 2, 3, 4, 5, 6, 7}, {5, 2}, {2, 5, 7},
                                           {7}, {0, 7}, {}}) {
        set_boxes(which);
        std::vector<long> per_box(kBoxes, 0);
        for (const auto &h : canvas->getBoxSizingComponents())
            for (long i = 0; i < kBoxes; ++i)
                if (h->getBoxComponent() == canvas->boxComponentFromBox(box(i))) ++per_box[static_cast<size_t>(i)];
        for (long i = 0; i < kBoxes; ++i) {
            const bool in = std::find(which.begin(), which.end(), i) != which.end();
            EXPECT_EQ(per_box[static_cast<size_t>(i)], in ? 4 : 0) << "box " << i;
        }
        EXPECT_EQ(canvas->getBoxSizingComponents().size(), 4 * which.size());
        // The layer holds just those handles, all showing, and its other children
        // stay in their order however many handles go at once.
        size_t handles = 0;
        std::vector<juce::Component *> others;
        for (juce::Component *c : canvas->getHideWhenDraggingLayer()->getChildren()) {
            if (auto *h = dynamic_cast<BoxSizingComponent *>(c)) {
                ++handles;
                EXPECT_TRUE(h->isVisible());
                EXPECT_NE(h->getBoxComponent(), nullptr);
            } else {
                others.push_back(c);
            }
        }
        EXPECT_EQ(handles, 4 * which.size());
        EXPECT_EQ(others, (std::vector<juce::Component *>{&first, &second}));
    }
    // A freed selected box takes its handles with it.
    set_boxes({1, 2});
    object_free(box(1));
    EXPECT_EQ(canvas->getBoxSizingComponents().size(), 4u);
    for (const auto &h : canvas->getBoxSizingComponents())
        EXPECT_EQ(h->getBoxComponent(), canvas->boxComponentFromBox(box(2)));
    canvas->deselectAll();
    pump();
    EXPECT_EQ(canvas->getHideWhenDraggingLayer()->getChildren().size(), 2);
    canvas->getHideWhenDraggingLayer()->removeChildComponent(&first);
    canvas->getHideWhenDraggingLayer()->removeChildComponent(&second);
}

// Handles freed one box at a time (as the scaling overlay frees those of the boxes it
// takes over) wait for the message loop to delete them: when their layer shows all
// its children again before that (a drag ending), they draw nothing and take no click.
TEST_F(GuiCanvasSelection, FreedHandlesShownAgainBeforeTheyGoDrawNothing)
{
    set_boxes({0, 1, 2});
    for (long i : {0, 2}) canvas->freeBoxSizingComponentsForBoxComponent(canvas->boxComponentFromBox(box(i)));
    juce::Component *layer = canvas->getHideWhenDraggingLayer();
    long retired = 0;
    for (juce::Component *c : layer->getChildren())
        if (auto *h = dynamic_cast<BoxSizingComponent *>(c); h && !h->getBoxComponent()) {
            ++retired;
            expect_freed_handle_inert(c);
        }
    EXPECT_EQ(retired, 8) << "the handles of the two boxes no longer selected";
    pump();
    long left = 0;
    for (juce::Component *c : layer->getChildren())
        if (dynamic_cast<BoxSizingComponent *>(c)) ++left;
    EXPECT_EQ(left, 4);
}

// The handles of cords freed while selected wait, hidden, to be deleted by the message
// loop with the sizing handles of boxes that went: shown again with their layer before
// that (a drag ending), they draw nothing and take no click; many at once, the layer
// keeps its other children in their order.
TEST_F(GuiCanvasSelection, FreedCordHandlesWaitHiddenAndGoWithTheSizingHandles)
{
    const std::vector<object *> all = lines();
    ASSERT_EQ(all.size(), 4u);
    juce::Component *layer = canvas->getHideWhenDraggingLayer();
    juce::Component first, second;
    layer->addChildComponent(first);
    set_boxes({0, 1, 2, 3, 4, 5, 6, 7});
    std::vector<atom> av(all.size());
    for (size_t i = 0; i < all.size(); ++i) atom_setobj(&av[i], all[i]);
    canvas->setSelectedLines(static_cast<long>(av.size()), av.data());
    layer->addChildComponent(second);
    const auto cord_handles = [&] {
        std::vector<PatchlineHandleComponent *> out;
        for (juce::Component *c : layer->getChildren())
            if (auto *h = dynamic_cast<PatchlineHandleComponent *>(c)) out.push_back(h);
        return out;
    };
    ASSERT_EQ(cord_handles().size(), 8u);
    const juce::Array<juce::Component *> before = layer->getChildren();

    // Boxes go with their cords, all but the cord from box 2 to box 3.
    PatchlineComponent *kept = canvas->lineComponentFromLine(jpatcher_findpatchline(p, box(2), 0, box(3), 0));
    ASSERT_NE(kept, nullptr);
    for (long i : {0, 1, 4, 5, 6, 7}) object_free(box(i));
    long retired = 0;
    for (PatchlineHandleComponent *h : cord_handles()) {
        if (!h->retired()) {
            EXPECT_EQ(h->getLineComponent(), kept);
            continue;
        }
        ++retired;
        EXPECT_EQ(h->getLineComponent(), nullptr);
        EXPECT_EQ(h->getBox(), nullptr);
        expect_freed_handle_inert(h);
    }
    EXPECT_EQ(retired, 6);
    std::vector<juce::Component *> expected;
    for (juce::Component *c : before) {
        auto *sizing = dynamic_cast<BoxSizingComponent *>(c);
        auto *cord = dynamic_cast<PatchlineHandleComponent *>(c);
        if (sizing ? sizing->getBoxComponent() != nullptr : !cord || !cord->retired()) expected.push_back(c);
    }
    EXPECT_EQ(expected.size(), 2u * 4u + 2u + 2u);
    pump();
    const juce::Array<juce::Component *> &now = layer->getChildren();
    EXPECT_EQ(std::vector<juce::Component *>(now.begin(), now.end()), expected);
    canvas->deselectAll();
    pump();
    layer->removeChildComponent(&first);
    layer->removeChildComponent(&second);
    EXPECT_TRUE(layer->getChildren().isEmpty());
}

// Handles are painted without the canvas clipping each against the handles after it
// on their layer (which grows with the square of the handles): each clips itself, and
// nothing of it lands outside its bounds, at any zoom.
TEST_F(GuiCanvasSelection, HandlesDrawNothingOutsideTheirBounds)
{
    set_boxes({0, 1});
    std::vector<atom> av(1);
    atom_setobj(av.data(), lines()[0]);
    canvas->setSelectedLines(1, av.data());
    for (const double zoom : {0.25, 1.0, 4.0}) {
        SCOPED_TRACE(zoom);
        canvas->ZoomTo(zoom);
        pump();
        long handles = 0;
        for (juce::Component *c : canvas->getHideWhenDraggingLayer()->getChildren()) {
            if (!dynamic_cast<BoxSizingComponent *>(c) && !dynamic_cast<PatchlineHandleComponent *>(c)) continue;
            ++handles;
            const int w = c->getWidth(), h = c->getHeight();
            ASSERT_GT(w, 0);
            juce::Image image(juce::Image::ARGB, 3 * w, 3 * h, true);
            {
                juce::Graphics g(image);
                g.setOrigin({w, h});
                c->paintEntireComponent(g, false);
            }
            long inside = 0, outside = 0;
            for (int y = 0; y < 3 * h; ++y)
                for (int x = 0; x < 3 * w; ++x)
                    if (image.getPixelAt(x, y).getAlpha() != 0)
                        ++(x >= w && x < 2 * w && y >= h && y < 2 * h ? inside : outside);
            EXPECT_GT(inside, 0);
            EXPECT_EQ(outside, 0);
        }
        EXPECT_EQ(handles, 2 * 4 + 2);
    }
    canvas->ZoomTo(1.0);
}

TEST_F(GuiCanvasSelection, DisabledCordsShowTheirBadgesWhateverIsSelected)
{
    const std::vector<object *> all = lines();
    ASSERT_EQ(all.size(), 4u);
    auto badges = [&] {
        std::vector<bool> out;
        for (object *l : all) out.push_back(canvas->lineComponentFromLine(l)->getBadge() != nullptr);
        return out;
    };
    object_attr_setlong(all[1], S("disabled"), 1);
    canvas->lineComponentFromLine(all[1])->updateBadge();
    EXPECT_EQ(badges(), (std::vector<bool>{false, true, false, false}));
    // While a cord is selected it is disabled; the next change of the cord selection
    // shows its badge, as it did when every selected cord was looked at again.
    atom a[2];
    atom_setobj(a, all[2]);
    canvas->setSelectedLines(1, a);
    object_attr_setlong(all[2], S("disabled"), 1);
    atom_setobj(a + 1, all[3]);
    canvas->setSelectedLines(2, a);
    pump();
    EXPECT_EQ(badges(), (std::vector<bool>{false, true, true, false}));
    command("selectall");
    pump();
    EXPECT_EQ(badges(), (std::vector<bool>{false, true, true, false}));
    canvas->deselectAll();
    pump();
    EXPECT_EQ(badges(), (std::vector<bool>{false, true, true, false}));
}

TEST_F(GuiCanvasSelection, UndoingAMoveOrADeleteOfEverythingBringsItBack)
{
    std::vector<rect> start;
    for (long i = 0; i < kBoxes; ++i) {
        rect r{};
        jbox_get_patching_rect(box(i), &r);
        start.push_back(r);
    }
    command("selectall");
    ASSERT_TRUE(canvas->keyPressedFromContentComponent(juce::KeyPress(juce::KeyPress::rightKey)));
    canvas->keyStateChangedFromContentComponent(false);
    rect moved{};
    jbox_get_patching_rect(box(0), &moved);
    EXPECT_GT(moved.x, start[0].x);
    command("undo");
    for (long i = 0; i < kBoxes; ++i) {
        rect r{};
        jbox_get_patching_rect(box(i), &r);
        EXPECT_DOUBLE_EQ(r.x, start[static_cast<size_t>(i)].x) << "box " << i;
        EXPECT_DOUBLE_EQ(r.y, start[static_cast<size_t>(i)].y) << "box " << i;
    }
    EXPECT_EQ(selected(), (std::vector<long>{0, 1, 2, 3, 4, 5, 6, 7})) << "the moved boxes come back selected";

    command("selectall");
    command("clr");
    EXPECT_EQ(count_boxes(), 0);
    EXPECT_TRUE(lines().empty());
    EXPECT_TRUE(canvas->getBoxSizingComponents().empty());
    EXPECT_EQ(canvas->boxselectcount(), 0);
    command("undo");
    ASSERT_EQ(count_boxes(), kBoxes);
    const std::vector<object *> back = lines();
    ASSERT_EQ(back.size(), static_cast<size_t>(kBoxes / 2));
    std::vector<std::pair<long, long>> ends;
    for (object *l : back)
        for (long i = 0; i < kBoxes; ++i)
            if (jpatchline_get_box1(l) == box(i))
                for (long j = 0; j < kBoxes; ++j)
                    if (jpatchline_get_box2(l) == box(j)) ends.emplace_back(i, j);
    std::sort(ends.begin(), ends.end());
    EXPECT_EQ(ends, (std::vector<std::pair<long, long>>{{0, 1}, {2, 3}, {4, 5}, {6, 7}}));
    for (long i = 0; i < kBoxes; ++i) EXPECT_NE(canvas->boxComponentFromBox(box(i)), nullptr);
    // The box components come back in the drawing order, the backmost first, whichever
    // order the boxes were selected in (and so made again in).
    const auto drawing_order_kept = [&] {
        std::vector<juce::Component *> drawn, expected;
        for (juce::Component *c : canvas->getBoxLayer()->getChildren()) drawn.push_back(c);
        for (long k = 0; k < jpatcher_getboxcount(p); ++k)
            expected.push_back(canvas->boxComponentFromBox(jpatcher_getnthobject(p, k)));
        return drawn == expected;
    };
    EXPECT_TRUE(drawing_order_kept());
    set_boxes({7, 6, 5, 4, 3, 2, 1, 0});
    command("clr");
    command("undo");
    ASSERT_EQ(count_boxes(), kBoxes);
    EXPECT_TRUE(drawing_order_kept());
}

TEST_F(GuiCanvasSelection, UndoingAMoveTellsTheClientOfEachBoxAsItComesBackSelected)
{
    for (long n : {1L, 3L, kBoxes}) {
        std::vector<long> which;
        for (long i = 0; i < n; ++i) which.push_back(kBoxes - 1 - i);
        set_boxes(which);
        canvas->setSelectedLines(0, nullptr);
        ASSERT_TRUE(canvas->keyPressedFromContentComponent(juce::KeyPress(juce::KeyPress::downKey)));
        canvas->keyStateChangedFromContentComponent(false);
        heard.clear();
        command("undo");
        // The selection is emptied first (the boxes leave it at once, then each is
        // told, then the attribute itself, for boxes and for cords); then each box the
        // undo moves back joins the selection, and the attribute is set again.
        std::vector<std::pair<std::string, long>> expected;
        for (long i = 0; i < n; ++i) expected.emplace_back("selectedboxes", 0);
        expected.emplace_back("selectedboxes", 0);
        expected.emplace_back("selectedlines", 0);
        for (long i = 1; i <= n; ++i) {
            expected.emplace_back("selectedboxes", i);
            expected.emplace_back("selectedboxes", i);
        }
        EXPECT_EQ(heard, expected) << n << " boxes";
        std::vector<long> back = selected();
        std::sort(back.begin(), back.end());
        std::sort(which.begin(), which.end());
        EXPECT_EQ(back, which);
    }
}

}  // namespace
