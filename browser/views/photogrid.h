// The photo grid: the "photogrid" box record, its grid component (a viewport over
// the content of square cells), the cells and the cache that keeps every cell shown,
// shared by all grids of the program.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "browser/views/resultviews.h"
#include "ruv/core.h"
#include "ruv/jbox.h"
#include "ruv/jgraphics_types.h"
#include "ruv/qelem.h"

class PhotoGrid2Component;
class PhotoGrid2ContentComponent;

struct t_photogrid {
    jbox b;
    PhotoGrid2Component *component;  // the view's, forgotten when the view frees it
    object *view;
    object *controller;
    symbol *controllername;
    object *imagesupplier;
    jrgba bgcolor;
    jrgba imagebgcolor;
    atom_long count;
    atom_long next;
    qelem *fill;
    symbol *kind;
    long itemsize;
    char centeringmode;
    char scalingmode;
    char playpreview;
    char readpending;
    char multiselect;
    long selected;
    char malformed;  // a result of this fill was skipped as malformed (said once a fill)
    std::unordered_map<symbol *, short> *folders;  // the fill's folders by name: their ids, 0 for none
};

// One square of the grid: the picture of one file, a fade with the title lines while
// the pointer is over it, the selection frame and, when the grid plays previews, a
// play button.
class RUV_API Photo2Component : public juce::Component, private juce::Timer {
public:
    Photo2Component(PhotoGrid2ContentComponent *owner, int index, const juce::String &name, short path);
    ~Photo2Component() override;

    void paint(juce::Graphics &g) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;
    void mouseMove(const juce::MouseEvent &e) override;

    juce::String getDragSourceDescription();
    juce::Image getDragImage();
    void play();
    void pause();
    // One step of the hover fade (the timer's, every 100 ms while it runs).
    void fadeTick();

    // Taken into a grid, or let go of one (null).
    void setOwner(PhotoGrid2ContentComponent *owner);
    PhotoGrid2ContentComponent *getOwner() const { return owner_; }
    void setIndex(int index) { index_ = index; }
    int getIndex() const { return index_; }
    const juce::String &getName() const { return name_; }
    short getPath() const { return path_; }
    void setPreviewCurrent(bool current) { previewCurrent_ = current; }
    void setPlaying(bool playing) { playing_ = playing; }
    bool isPreviewCurrent() const { return previewCurrent_; }
    bool isPlaying() const { return playing_; }
    float getOverlayAlpha() const { return alpha_; }
    bool hasPlayButton() const { return playButton_; }
    // Whether (x, y) of the cell falls on the play button.
    bool inPlayButton(int x, int y) const;

private:
    void timerCallback() override;
    void paintTitleLines(juce::Graphics &g, juce::Colour colour);
    void paintPlayButton(juce::Graphics &g);
    void paintNoPicture(juce::Graphics &g);
    void paintDrawing(juce::Graphics &g);
    void startFade(float step);

    PhotoGrid2ContentComponent *owner_;
    int index_;
    bool mouseDown_ = false;
    bool dragging_ = false;
    juce::String name_;
    short path_;
    juce::Image picture_;
    int sourceWidth_ = 0;
    int sourceHeight_ = 0;
    bool noPicture_ = false;
    bool drawing_ = false;
    bool hover_ = false;
    bool previewCurrent_ = false;
    bool playing_ = false;
    bool playButton_ = false;
    bool overButton_ = false;
    float alpha_ = 0;
    float step_ = 0;
    std::unique_ptr<juce::Drawable> vector_;  // the remapped drawing of a ".svg" file
    bool vectorTried_ = false;
};

// The content of the viewport: the cells in rows of `columns`, their selection, and
// the services the cells ask for (pictures, titles, previews, menus, drags).
class RUV_API PhotoGrid2ContentComponent : public juce::Component {
public:
    PhotoGrid2ContentComponent(t_photogrid *box, object *view);
    ~PhotoGrid2ContentComponent() override;

    void paint(juce::Graphics &g) override;
    void resized() override;

    Photo2Component *addItem(const juce::String &name, short path);
    void addExistingItem(Photo2Component *cell);
    // A cell this grid shows and owns itself (one the cache let go of or never took).
    void adopt(Photo2Component *cell);
    void clear();
    void invalidatePreview();

    void handleMouse(int index, int clicks, juce::ModifierKeys mods, bool down);
    void handleMouseTrack(int index);
    void getContextMenu(int index, juce::PopupMenu &menu);
    juce::String getDragDescriptionForSelectedItems();
    juce::Image getDragImageForSelectedItems(int index, juce::Point<int> &offset);

    bool getImage(int index, const juce::String &name, short path, int width, int height, juce::Image &out,
                  int &sourceWidth, int &sourceHeight);
    juce::Image rescaleImagePreservingSquareness(const juce::Image &image, int width, int height);
    void getInfoText(int index, juce::String &title, juce::String &second);
    void playPreview(int index, const juce::String &name, short path, bool start);
    void setPreview(int index);

    void selectItemsBasedOnModifierKeys(int index, juce::ModifierKeys mods, bool isMouseUp);
    void selectItemInternal(int index, bool deselectOthers);
    void selectRangeOfItems(int from, int to);
    void deselectItem(int index);
    void deselectAllItems();
    void setSelectedItems(const juce::SparseSet<int> &items);
    const juce::SparseSet<int> &getSelectedItems() const { return selection_; }
    bool isSelected(int index) const { return selection_.contains(index); }
    int getSelectedItem(int n) const;
    int getLastSelected() const { return lastSelected_; }

    int getNumCells() const { return static_cast<int>(cells_.size()); }
    Photo2Component *getCell(int index) const;
    void setColumns(int columns) { columns_ = columns; }
    int getColumns() const { return columns_; }
    int getPreview() const { return preview_; }
    void setMultipleSelection(bool on) { multiple_ = on; }
    t_photogrid *getBox() const { return box_; }

private:
    // Places the cells from `from` on; all of them when the side or columns changed.
    void layoutCells(bool all);
    int side() const;
    void firstSelectedBecomesLast();

    t_photogrid *box_;
    object *view_;
    int columns_ = 2;
    std::vector<Photo2Component *> cells_;
    std::vector<std::unique_ptr<Photo2Component>> owned_;
    juce::SparseSet<int> selection_;
    int preview_ = -1;
    int lastSelected_ = -1;
    bool multiple_ = true;
    int laidOut_ = 0;  // cells placed at the current side and columns
    int laidSide_ = -1;
    int laidColumns_ = -1;
};

// The box's component in a view: a viewport over the content.
class RUV_API PhotoGrid2Component : public juce::Viewport {
public:
    PhotoGrid2Component(t_photogrid *box, object *view);
    ~PhotoGrid2Component() override;

    void resized() override;
    // Columns and the content's size for the cells it holds; the viewport follows the
    // content's size by itself.
    void layoutContent();
    PhotoGrid2ContentComponent &content() { return *content_; }
    object *getView() const { return view_; }

private:
    t_photogrid *box_;
    object *view_;
    PhotoGrid2ContentComponent *content_;  // owned by the viewport
};

// Every cell any grid has shown, by the full path of its file, the most recently
// shown first; at most kCapacity. A cell dropped while a grid shows it goes over to
// that grid.
class RUV_API Photo2ComponentCache : public juce::DeletedAtShutdown {
public:
    static constexpr size_t kCapacity = 2000;

    static Photo2ComponentCache &instance();
    ~Photo2ComponentCache() override;

    // The cell of the file, now the most recently shown; null when none is kept.
    Photo2Component *find(const std::string &path);
    // Keeps the cell for the file, in place of any other.
    void store(const std::string &path, Photo2Component *cell);
    bool holds(const std::string &path) const { return index_.count(path) != 0; }
    size_t size() const { return index_.size(); }

private:
    Photo2ComponentCache() = default;
    struct Entry {
        std::string path;
        Photo2Component *cell;
    };
    void drop(Photo2Component *cell);

    std::list<Entry> order_;  // the most recently shown first
    std::unordered_map<std::string, std::list<Entry>::iterator> index_;
    static Photo2ComponentCache *instance_;
};
