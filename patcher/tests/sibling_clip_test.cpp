// Children of one parent painted into an image, as a patcher's boxes are: a child under
// a later opaque sibling stays hidden where they overlap and only there, at each scale,
// whether the sibling overlaps it, touches it, lies elsewhere or covers it whole.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Fills its bounds with its colour (nothing for a transparent one), counting its paints.
// An opaque child that paints nothing lets what the clip left of the others show.
class Patch : public juce::Component {
public:
    Patch(juce::Colour colour, bool opaque) : colour_(colour) { setOpaque(opaque); }
    void paint(juce::Graphics &g) override
    {
        ++paints;
        if (!colour_.isTransparent()) g.fillAll(colour_);
    }
    int paints = 0;

private:
    juce::Colour colour_;
};

class Parent : public juce::Component {
public:
    void paint(juce::Graphics &g) override { g.fillAll(juce::Colours::black); }
};

struct Child {
    juce::Rectangle<int> bounds;
    juce::Colour colour;
    bool opaque;
    bool visible = true;
};

struct Probe {
    int x, y;  // in the parent's coordinates, before scaling
    juce::Colour expected;
};

struct Case {
    const char *name;
    std::vector<Child> children;  // in painting order, the first one under the others
    std::vector<Probe> probes;
    int firstChildPaints;
};

const juce::Colour kRed = juce::Colours::red, kGreen = juce::Colour(0, 255, 0), kBlack = juce::Colours::black,
                   kNone = juce::Colours::transparentBlack;

}  // namespace

TEST(SiblingClip, ALaterOpaqueSiblingHidesTheChildOnlyWhereItOverlaps)
{
    const std::vector<Case> cases = {
        {"overlapping opaque sibling",
         {{{0, 0, 40, 40}, kRed, true}, {{20, 20, 40, 40}, kNone, true}},
         {{10, 10, kRed}, {30, 30, kBlack}, {50, 50, kBlack}, {30, 10, kRed}, {10, 30, kRed}},
         1},
        {"touching opaque sibling",
         {{{0, 0, 40, 40}, kRed, true}, {{40, 0, 40, 40}, kNone, true}},
         {{1, 20, kRed}, {39, 20, kRed}, {41, 20, kBlack}},
         1},
        {"opaque sibling elsewhere, then one overlapping",
         {{{0, 0, 40, 40}, kRed, true}, {{100, 100, 20, 20}, kNone, true}, {{30, 0, 40, 40}, kNone, true}},
         {{10, 10, kRed}, {29, 10, kRed}, {35, 10, kBlack}, {110, 110, kBlack}},
         1},
        {"covered whole by an opaque sibling",
         {{{10, 10, 20, 20}, kRed, true}, {{0, 0, 40, 40}, kNone, true}},
         {{20, 20, kBlack}},
         0},
        {"overlapping sibling that is not opaque",
         {{{0, 0, 40, 40}, kRed, true}, {{20, 20, 40, 40}, kNone, false}},
         {{30, 30, kRed}, {50, 50, kBlack}},
         1},
        {"opaque sibling under the child",
         {{{20, 20, 40, 40}, kGreen, true}, {{0, 0, 40, 40}, kRed, true}},
         {{30, 30, kRed}, {50, 50, kGreen}},
         1},
        {"hidden opaque sibling",
         {{{0, 0, 40, 40}, kRed, true}, {{20, 20, 40, 40}, kNone, true, false}},
         {{30, 30, kRed}},
         1},
    };

    for (const float scale : {1.0f, 0.5f, 2.0f}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at scale " + std::to_string(scale));
            Parent parent;
            parent.setBounds(0, 0, 160, 160);
            std::vector<std::unique_ptr<Patch>> children;
            for (const auto &child : c.children) {
                children.push_back(std::make_unique<Patch>(child.colour, child.opaque));
                children.back()->setBounds(child.bounds);
                children.back()->setVisible(child.visible);
                parent.addChildComponent(*children.back());
            }

            const juce::Image picture = parent.createComponentSnapshot(parent.getLocalBounds(), true, scale);
            for (const auto &probe : c.probes) {
                const int x = (int)((float)probe.x * scale), y = (int)((float)probe.y * scale);
                EXPECT_EQ(picture.getPixelAt(x, y).withAlpha((juce::uint8)255).toString(),
                          probe.expected.withAlpha((juce::uint8)255).toString())
                    << "at " << probe.x << "," << probe.y;
            }
            EXPECT_EQ(children.front()->paints, c.firstChildPaints);
        }
    }
}
