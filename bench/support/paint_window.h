// A desktop window for GUI benchmarks: holds one component and counts its paints,
// so a benchmark can wait until what it changed has reached the screen.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ruvbench {

struct PaintWindow : juce::Component {
    explicit PaintWindow(juce::Component &content) : content_(content)
    {
        addAndMakeVisible(content_);
        setOpaque(true);
    }
    ~PaintWindow() override { removeChildComponent(&content_); }
    void resized() override { content_.setBounds(getLocalBounds()); }
    void paint(juce::Graphics &g) override { g.fillAll(juce::Colours::white); }
    void paintOverChildren(juce::Graphics &) override { ++paints; }
    juce::Component &content_;
    int paints = 0;
};

}  // namespace ruvbench
