// The drawable remapper on a small drawing made in code: colour maps with exact
// matching, gradient fill descriptions stored as they are, clearing, a new source,
// and copies that are independent of each other and of the source.
#include "graphics/jgraphics/drawableremapper.h"

#include <gtest/gtest.h>

#include "ruv/atom.h"
#include "ruv/symbol.h"

namespace {

// A composite of three rectangles: black with a white stroke, almost black, grey.
std::unique_ptr<juce::DrawableComposite> drawing()
{
    auto root = std::make_unique<juce::DrawableComposite>();
    const juce::Colour colours[3] = {juce::Colours::black, juce::Colour(0xff000001), juce::Colours::grey};
    for (int i = 0; i < 3; ++i) {
        auto *r = new juce::DrawableRectangle();
        r->setRectangle(juce::Parallelogram<float>(juce::Rectangle<float>(float(i * 10), 0, 10, 10)));
        r->setFill(colours[i]);
        if (i == 0) {
            r->setStrokeFill(juce::Colours::white);
            r->setStrokeThickness(1.0f);
        }
        root->addAndMakeVisible(r);
    }
    return root;
}

const juce::DrawableShape *shape(const juce::Drawable *d, int i)
{
    return dynamic_cast<const juce::DrawableShape *>(d->getChildComponent(i));
}

TEST(DrawableRemapper, MapsExactColoursOfIndependentCopies)
{
    const auto source = drawing();
    DrawableRemapper remapper(source.get());
    remapper.setMapColor(juce::Colours::black, juce::Colours::red);
    remapper.setMapColor(juce::Colours::white, juce::Colours::blue);

    const std::unique_ptr<juce::Drawable> first = remapper.createRemappedCopy();
    const std::unique_ptr<juce::Drawable> second = remapper.createRemappedCopy();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(shape(first.get(), 0)->getFill().colour, juce::Colours::red);
    EXPECT_EQ(shape(first.get(), 0)->getStrokeFill().colour, juce::Colours::blue);
    EXPECT_EQ(shape(first.get(), 1)->getFill().colour, juce::Colour(0xff000001));
    EXPECT_EQ(shape(first.get(), 2)->getFill().colour, juce::Colours::grey);
    EXPECT_EQ(shape(second.get(), 0)->getFill().colour, juce::Colours::red);
    EXPECT_EQ(shape(source.get(), 0)->getFill().colour, juce::Colours::black);

    // Cleared: copies are plain copies again, whatever the source.
    remapper.clear();
    const auto other = drawing();
    remapper.setDrawable(other.get());
    const std::unique_ptr<juce::Drawable> plain = remapper.createRemappedCopy();
    EXPECT_EQ(shape(plain.get(), 0)->getFill().colour, juce::Colours::black);

    DrawableRemapper empty(nullptr);
    EXPECT_EQ(empty.createRemappedCopy(), nullptr);
}

TEST(DrawableRemapper, StoresGradientDescriptionsAndSingleColours)
{
    const auto source = drawing();
    DrawableRemapper remapper(source.get());
    dictionary *fill = dictionary_new();
    atom c1[4], c2[4];
    for (int i = 0; i < 4; ++i) {
        atom_setfloat(&c1[i], i == 0 || i == 3 ? 1.0 : 0.0);
        atom_setfloat(&c2[i], i >= 2 ? 1.0 : 0.0);
    }
    dictionary_appendsym(fill, gensym("type"), gensym("gradient"));
    dictionary_appendatoms(fill, gensym("color1"), 4, c1);
    dictionary_appendatoms(fill, gensym("color2"), 4, c2);
    remapper.setMapDictionary(juce::Colours::grey, fill, 0, 0);
    const std::unique_ptr<juce::Drawable> copy = remapper.createRemappedCopy();
    EXPECT_TRUE(shape(copy.get(), 2)->getFill().isGradient());
    EXPECT_EQ(shape(copy.get(), 0)->getFill().colour, juce::Colours::black);

    // One colour for every visible solid colour, the gradient map aside.
    remapper.setSingleMapColor(juce::Colours::green);
    const std::unique_ptr<juce::Drawable> single = remapper.createRemappedCopy();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(shape(single.get(), i)->getFill().colour, juce::Colours::green) << i;
    EXPECT_EQ(shape(single.get(), 0)->getStrokeFill().colour, juce::Colours::green);
}

}  // namespace
