// The console list's model: what the list component asks about the shown rows
// (names, texts, badges, line counts, colours, time stamps), and the console's own
// model, which filters the console's row store (text or /pattern/, kind, patchers,
// classes, objects), measures each shown row once per font, and passes clicks and
// hover on to its viewer box as messages.
#pragma once

#include <juce_graphics/juce_graphics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <unordered_map>
#include <vector>

#include "editor/console/console.h"

class RUV_API EventViewerModel {
public:
    virtual ~EventViewerModel() = default;
    virtual void getNumRows(int &count) = 0;
    virtual int getCachedNumRows() = 0;
    virtual void getDataForRow(int row, juce::String &name, float &nameWidth, juce::String &text) = 0;
    virtual void getBadgeForRow(int row, long &badge) = 0;
    virtual int getLinesForRow(int row) = 0;
    virtual void getBackgroundRowColor(int row, juce::Colour &c) = 0;
    virtual void getSelectedBackgroundRowColor(int row, juce::Colour &c) = 0;
    virtual void getBackgroundColor(juce::Colour &c) = 0;
    virtual void getTextRowColor(int row, juce::Colour &c) = 0;
    virtual void getObjectTextColor(int row, bool highlighted, juce::Colour &c) = 0;
    virtual void updateData() = 0;
    virtual juce::Font getFont() = 0;
    virtual void setFont(juce::Font font) = 0;
    virtual void setDestinationWidth(int width) = 0;
    virtual void selectionChanged() = 0;
    virtual void rowClicked(int row, const juce::MouseEvent &e) = 0;
    virtual void rowDoubleClicked(int row) = 0;
    virtual void mouseIsOverRow(int row) = 0;
    virtual void openFiles(const juce::StringArray &paths) = 0;
    virtual bool getShowTimes() = 0;
    virtual float getTimeStampWidth() = 0;
    virtual juce::String getTimeStampForRow(int row) = 0;
};

// One row's measurement at the model's font.
struct PRCache {
    float nameWidth = 0;  // name, bullet and badge
    int textWidth = 0;    // the widest line of the text
};

// True when the typeface's glyphs all advance by the same width.
RUV_API bool font_isfixedwidth(const juce::Font &font);

class RUV_API RuvWindowEventViewerModel final : public EventViewerModel {
public:
    RuvWindowEventViewerModel(ruvwindow *console, object *box);
    ~RuvWindowEventViewerModel() override;

    void getNumRows(int &count) override;
    int getCachedNumRows() override { return cachedNumRows; }
    void getDataForRow(int row, juce::String &name, float &nameWidth, juce::String &text) override;
    void getBadgeForRow(int row, long &badge) override;
    int getLinesForRow(int row) override;
    void getBackgroundRowColor(int row, juce::Colour &c) override;
    void getSelectedBackgroundRowColor(int row, juce::Colour &c) override;
    void getBackgroundColor(juce::Colour &c) override;
    void getTextRowColor(int row, juce::Colour &c) override;
    void getObjectTextColor(int row, bool highlighted, juce::Colour &c) override;
    void updateData() override { filterChanged(); }
    juce::Font getFont() override { return font; }
    void setFont(juce::Font f) override;
    void setDestinationWidth(int width) override;
    void selectionChanged() override;
    void rowClicked(int row, const juce::MouseEvent &e) override;
    void rowDoubleClicked(int row) override;
    void mouseIsOverRow(int row) override;
    void openFiles(const juce::StringArray &paths) override;
    bool getShowTimes() override { return showTimes; }
    float getTimeStampWidth() override { return timeStampWidth; }
    juce::String getTimeStampForRow(int row) override;

    void setTextFilter(const juce::String &text);
    void filterChanged();
    void applyFilter(int first, int end);
    void clearFilterList();
    bool performFilter(Postrow *row);
    void widthChanged();
    void fontChanged();

    // The shown row at an index, or null.
    Postrow *getRow(int row) const;
    int getNumShown() const { return static_cast<int>(shownRows.size()); }

    ruvwindow *console;
    object *box;
    std::vector<Postrow *> shownRows;
    std::vector<int> rowLines;
    std::unordered_map<Postrow *, PRCache> measurements;
    std::unordered_map<symbol *, float> nameWidths;
    juce::Font font;
    bool fixedWidth = false;
    float characterWidth = 0;
    int storeWatermark = 0;
    juce::String textFilter;
    int kindFilter = -1;
    std::vector<object *> patcherList;
    std::vector<symbol *> classList;
    std::vector<object *> objectList;
    object *currentPatcher = nullptr;
    int cachedNumRows = 0;
    int destinationWidth = 0;
    object *regularExpression = nullptr;
    bool showTimes = false;
    float timeStampWidth = 0;

private:
    void add(Postrow *row);
    PRCache measure(Postrow *row);
    int calculateRowLines(Postrow *row, const PRCache &m) const;
    bool matches(const char *text) const;
    void checkForRegularExpression();
    juce::Colour askColour(const char *message, int row);

    std::string lowerFilter;  // the filter text folded for the substring test
    // The bold form of the font for names and badges, made once per font: making it
    // looks its typeface up by style name.
    juce::Font boldFont;
    bool boldValid = false;
};
