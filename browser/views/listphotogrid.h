// The list photo grid: the picture view of a drag list. It shows the items of the
// drag list's owner (the model) as square cells, each read from an image file or
// painted by the model itself, keeps one selected cell, and passes the mouse gestures
// on each cell to the model.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

#include "editor/components/draglistviews.h"
#include "ruv/core.h"
#include "ruv/jgraphics.h"

class PhotoGridContentComponent;

class RUV_API PhotoComponent : public juce::Component, public juce::TooltipClient {
public:
    PhotoComponent(PhotoGridContentComponent *owner, object *model, int index, const juce::String &name,
                   short path);
    ~PhotoComponent() override;

    void paint(juce::Graphics &g) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;
    void mouseMove(const juce::MouseEvent &e) override;
    juce::String getTooltip() override { return name_; }

    int getIndex() const { return index_; }
    const juce::String &getName() const { return name_; }
    short getPath() const { return path_; }
    int getSourceWidth() const { return sourceWidth_; }
    int getSourceHeight() const { return sourceHeight_; }

private:
    void tell(const char *message, const juce::MouseEvent &e);

    PhotoGridContentComponent *owner_;
    object *model_;
    t_jsurface *surface_ = nullptr;
    int index_;
    bool mouseDown_ = false;
    juce::String name_;
    short path_;
    juce::Image picture_;
    int sourceWidth_ = 0;
    int sourceHeight_ = 0;
    double customPaintWidth_ = 0;
};

class RUV_API PhotoGridContentComponent : public juce::Component {
public:
    PhotoGridContentComponent(object *listbox, object *model, object *view);
    ~PhotoGridContentComponent() override;

    void paint(juce::Graphics &g) override;
    void resized() override;

    // The cells again, one per item of the model.
    void regenerate();
    PhotoComponent *addItem(const juce::String &name, short path);
    void handleMouse(int index, bool down);
    void setSelected(int index);

    int getNumCells() const { return static_cast<int>(cells_.size()); }
    PhotoComponent *getCell(int index) const;
    int getSelected() const { return selected_; }
    int getColumns() const { return columns_; }
    void setColumns(int columns) { columns_ = columns; }
    object *getView() const { return view_; }

private:
    object *listbox_;
    object *model_;
    object *view_;
    std::vector<std::unique_ptr<PhotoComponent>> cells_;
    int columns_ = 2;
    int selected_ = -1;
};

class RUV_API PhotoGridComponent : public DragListGrid {
public:
    PhotoGridComponent(object *listbox, object *model, object *view);
    ~PhotoGridComponent() override;

    void resized() override;
    void regenerateContent() override;
    PhotoGridContentComponent &content() { return *content_; }

private:
    PhotoGridContentComponent *content_;  // the viewport's
};
