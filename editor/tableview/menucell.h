// The menu cell of the table view: a cell's current choice shown as text with small
// arrows; a press or Return pops up the view's choices for the cell (sent back as the
// item or its index), the font menu (recent and favourite fonts, the font panel) or the
// style menu of the view's context. Main thread only.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

#include "editor/tableview/datatablecomponent.h"

// Option bits of the menu cell.
enum : long {
    kMenuIndex = 0x1,
    kMenuFont = 0x2,
    kMenuPlain = 0x4,
    kMenuFontNoPanel = 0x10,
    kMenuFontClear = 0x20,
    kMenuStyle = 0x40,
    kMenuFontFixedWidth = 0x80,
};

class RUV_API MenuCustomComponent : public DataTableComponent {
public:
    static constexpr long kMaxItems = 512;
    // Ids of the font menu.
    static constexpr int kShowFontsId = 1;
    static constexpr int kClearId = 2;
    static constexpr int kFirstFavoriteId = 1000;
    static constexpr int kAddFavoriteId = 2000;

    MenuCustomComponent(DataViewComponent *owner, long options, symbol *label);

    void mouseDown(const juce::MouseEvent &e) override;
    void paint(juce::Graphics &g) override;
    void resized() override {}
    void setState() override;
    bool returnKeyPressed() override;

    // Builds the font menu around the current font (may be null) and answers the row
    // to lie over the cell (-1: none), with the number of headers above it.
    int populateFontMenu(juce::PopupMenu &menu, symbol *current, int &headerCount);
    const std::vector<symbol *> &getRecentFonts() const { return recentFonts; }
    const std::vector<symbol *> &getFavoriteFonts() const { return favoriteFonts; }

private:
    void popupMenu();
    juce::String currentText();
    symbol *firstValueAsSymbol();

    int shownIndex = 0;
    std::vector<symbol *> recentFonts;
    std::vector<symbol *> favoriteFonts;
};
