// The dictionary view's component: a toolkit tree of a dictionary's entries, with
// leaves for numbers, symbols and plain arrays and branches for dictionaries and
// arrays holding objects, painted in the box's colours.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "ruv/core.h"

class RUV_API LeafItem : public juce::TreeViewItem {
public:
    // The value is copied; an array value (an object atom holding one) is duplicated.
    LeafItem(const juce::String &key, const atom &value, object *box);
    ~LeafItem() override;
    bool mightContainSubItems() override { return false; }
    juce::String getUniqueName() const override { return key_; }
    int getItemWidth() const override { return -1; }
    int getItemHeight() const override { return 20; }
    void paintItem(juce::Graphics &g, int width, int height) override;
    void itemClicked(const juce::MouseEvent &) override {}
    void itemDoubleClicked(const juce::MouseEvent &) override {}
    bool customComponentUsesTreeViewMouseHandler() const override { return false; }

    juce::String label() const;      // "key: "
    juce::String valueText() const;  // what follows the label

private:
    juce::String key_;
    atom value_;
    object *box_;
};

class RUV_API BranchItem : public juce::TreeViewItem {
public:
    BranchItem(const juce::String &key, long count, object *box);
    bool mightContainSubItems() override { return true; }
    juce::String getUniqueName() const override { return name_; }
    int getItemWidth() const override { return -1; }
    int getItemHeight() const override { return 20; }
    void paintItem(juce::Graphics &g, int width, int height) override;
    void paintOpenCloseButton(juce::Graphics &g, const juce::Rectangle<float> &area, juce::Colour background,
                              bool isMouseOver) override;
    void itemClicked(const juce::MouseEvent &e) override;

    const juce::String &displayName() const { return name_; }

private:
    juce::String name_;
    object *box_;
};

class RUV_API DictionaryViewComponent : public juce::Component {
public:
    explicit DictionaryViewComponent(object *box);
    ~DictionaryViewComponent() override;

    // Builds the tree of the dictionary (none: an empty tree) and scrolls to the top.
    void regenerate(dictionary *d);
    juce::TreeView &tree() { return *tree_; }
    BranchItem &root() { return *root_; }

    void paint(juce::Graphics &g) override;
    void resized() override;

private:
    object *box_;
    std::unique_ptr<juce::TreeView> tree_;
    std::unique_ptr<BranchItem> root_;
};

// Deletes every item below the item without recursing, so trees of any depth go.
RUV_API void dictview_clear_subitems(juce::TreeViewItem &item);
