// How the table view component paints: row backgrounds, cells and their text, cells
// the client paints itself, the stripes below the last row, the section header
// answers and the width of columns that size themselves to their texts. Every colour
// is asked of the table view at each paint.
#include <algorithm>

#include "editor/tableview/dataviewcells.h"
#include "editor/tableview/dataviewcomponent.h"
#include "editor/tableview/jdataview_internal.h"
#include "graphics/jgraphics/jgraphics_internal.h"
#include "patcher/view/zoom.h"
#include "ruv/jgraphics.h"
#include "ruv/jpatcher_api.h"
#include "ruv/patcherview.h"
#include "ruv/symbol.h"

namespace {

// Painting and autosizing use the same buffer size, so a column is fitted to the same stretch of
// text that is drawn.
constexpr int kCellText = 2048;

juce::Colour colour_of(const jrgba &c)
{
    return juce_color_from_jrgba(&c);
}

}  // namespace

// Parity is 0 or 1 and picks the stripe. A null rowid asks for the stripe colour without a row, as
// for the area below the last one. The colour starts as opaque white, which is what remains if the
// table view leaves it untouched.
juce::Colour DataViewComponent::rowColour(void *rowid, long parity)
{
    jrgba c{1, 1, 1, 1};
    jdataview_getrowcolor(view, rowid, parity, &c);
    return colour_of(c);
}

// Draws the lines one pixel thick however large the inset is, and only on the sides that have one.
// It leaves white as the current colour, so a caller that goes on filling must set its own again.
void DataViewComponent::whiteInsetLines(juce::Graphics &g, int x, int width, int height)
{
    long top = 0, bottom = 0;
    jdataview_getrowinset(view, &top, &bottom);
    g.setColour(juce::Colours::white);
    if (top != 0) g.fillRect(x, 0, width, 1);
    if (bottom != 0) g.fillRect(x, height - 1, width, 1);
}

void DataViewComponent::paintSectionRowBackground(juce::Graphics &g, void *section, int row, int width,
                                                  int height, bool selected)
{
    if (!view) return;
    long top = 0, bottom = 0;
    jdataview_getrowinset(view, &top, &bottom);
    // The fill leaves the insets free: a row 20 high with insets of 1 and 1 is filled from y 1
    // with a height of 18.
    const juce::Rectangle<int> band(0, static_cast<int>(top), width, height - static_cast<int>(top + bottom));
    const long parity = row % 2;
    void *rowid = jdataview_id2row(view, section, row);
    // When the client has its own selection colour, a selected row falls through and is painted
    // like any other, so the client's colours can show the selection.
    if (selected && !jdataview_getcustomselectcolor(view)) {
        jrgba c{0, 0, 0, 0};
        jdataview_getselectcolor(view, &c);
        juce::Colour sel = colour_of(c);
        // Without the keyboard focus the selection is drawn at half its opacity, so the selection
        // of the focused table stands out.
        if (!hasKeyFocus()) sel = sel.withMultipliedAlpha(0.5f);
        if (jdataview_getusegradient(view))
            g.setGradientFill(
                juce::ColourGradient(sel.brighter(0.5f), 0, 0, sel, 0, static_cast<float>(height), false));
        else
            g.setColour(sel);
        g.fillRect(band);
        return;
    }
    // Each visible column is filled with the colour of its own cell. The header supplies the
    // positions, so the fills follow the columns when they are moved or resized.
    if (jdataview_colorbycell(view) && table) {
        juce::TableHeaderComponent &header = table->getHeader();
        int right = 0;
        for (int i = 0; i < header.getNumColumns(true); ++i) {
            const juce::Rectangle<int> col = header.getColumnPosition(i);
            jrgba c{1, 1, 1, 1};
            jdataview_getcellcolor(view, jdataview_id2colname(view, header.getColumnIdOfIndex(i, true)),
                                   rowid, parity, &c);
            g.setColour(colour_of(c));
            g.fillRect(band.withX(col.getX()).withWidth(col.getWidth()));
            whiteInsetLines(g, col.getX(), col.getWidth(), height);
            right = std::max(right, col.getRight());
        }
        // What lies to the right of the last column belongs to no cell and gets the row colour.
        // With columns ending at 240 in a component 300 wide, that is a strip of 60 from x 240.
        if (right < getWidth()) {
            g.setColour(rowColour(rowid, parity));
            g.fillRect(band.withX(right).withWidth(getWidth() - right));
            whiteInsetLines(g, right, getWidth() - right, height);
        }
        return;
    }
    // With gradients on, every row runs from the even stripe colour to the odd one, so neither the
    // row's own colour nor its parity counts.
    if (jdataview_getusegradient(view))
        g.setGradientFill(juce::ColourGradient(rowColour(nullptr, 0), 0, 0, rowColour(nullptr, 1), 0,
                                               static_cast<float>(height), false));
    else
        g.setColour(rowColour(rowid, parity));
    g.fillRect(band);
    whiteInsetLines(g, 0, width, height);
}

// Returns the width of the whole text, also when it was drawn shortened with an ellipsis.
int DataViewComponent::drawTextInCell(juce::Graphics &g, juce::Colour colour, const juce::String &text,
                                      float x, float width, float height, long style, bool infoButton)
{
    // The style is set on a copy, so the font shared by all cells stays as it is. A style of 0
    // keeps the flags the font already has.
    juce::Font f = font;
    if (style != 0) f.setStyleFlags(static_cast<int>(style));
    g.setFont(f);
    g.setColour(colour);
    float w = width;
    // Leaves room for the button as placed by getSectionCellInfoButtonRect. In a cell of 100 by 20
    // without indent the text runs from 4 to 83, and the button starts at 86 at the latest.
    if (infoButton) w -= 0.5f * height + 7.0f;
    g.drawText(text, juce::roundToInt(x) + 4, 0, juce::roundToInt(w - 4.0f), juce::roundToInt(height),
               juce::Justification::centredLeft, true);
    return juce::roundToInt(f.getStringWidthFloat(text));
}

float DataViewComponent::getSectionCellTextWidth(void *section, int row, int column)
{
    char text[1024];
    // A cell without text measures 0, which puts its info button right after the indent.
    if (getSectionCellText(section, row, column, text, sizeof text) != 0) return 0;
    return font.getStringWidthFloat(juce::String::fromUTF8(text));
}

// Lets the client draw the cell through a jgraphics context wrapped around g. The context exists
// only during this call, so a client must not keep it.
void DataViewComponent::customPaint(symbol *message, juce::Graphics &g, void *section, int row, int column,
                                    int width, int height, bool selected)
{
    ZoomController *zoom = getZoomController();
    t_jgraphics *jg =
        jgraphics_create_internal(g, zoom ? zoom->getTransform() : juce::AffineTransform(), width, height);
    if (!jg) return;
    if (patcherView) patcherview_set_jgraphics(patcherView, jg);
    jdataview_clientpaintcell(view, message, patcherView, jdataview_id2colname(view, column),
                              jdataview_id2row(view, section, row), width, height, selected, row);
    // The patcher view lets go of the context before it is destroyed; in the other order it would
    // hold a dangling pointer.
    if (patcherView) patcherview_set_jgraphics(patcherView, nullptr);
    jgraphics_destroy(jg);
}

bool DataViewComponent::shouldDrawBottomLine(void *, int, int)
{
    return jdataview_getpaintcellseparator(view) != 0;
}

void DataViewComponent::paintSectionCell(juce::Graphics &g, void *section, int row, int column, int width,
                                         int height, bool selected)
{
    if (!view) return;
    jcolumn *c = jdataview_id2column(view, column);
    // A column with a paint message is drawn by the client alone: its text is not even asked for.
    // Grid and separator still follow below, over whatever the client drew.
    if (c && c->custompaint) {
        customPaint(c->custompaint, g, section, row, column, width, height, selected);
    } else {
        char text[kCellText];
        if (getSectionCellText(section, row, column, text, kCellText) == 0)
            drawTextInCell(g, getSectionCellTextColour(section, row, column), juce::String::fromUTF8(text),
                           static_cast<float>(getSectionCellIndent(section, row, column)),
                           static_cast<float>(width), static_cast<float>(height),
                           getSectionCellTextStyle(section, row, column),
                           infoButton && infoButton->isForCell(section, row, column));
    }
    if (jdataview_getdrawgrid(view)) {
        g.setColour(juce::Colours::white.withAlpha(0.2f));
        g.fillRect(width - 1, 0, 1, height);
    }
    if (jdataview_getpaintcellseparator(view)) {
        g.setColour(juce::Colours::black.withAlpha(0.2f));
        g.fillRect(0, height - 1, width, 1);
    }
}

// Continues the stripes of the table into the empty space below its last row.
void DataViewComponent::paintBackground(juce::Graphics &g, int, int, int width, int height)
{
    if (!table || !view) return;
    juce::Graphics::ScopedSaveState state(g);
    g.reduceClipRegion(0, 0, width, height);
    const int total = table->getNumRows();
    const int step = juce::roundToInt(rowHeight);
    const int stripe = static_cast<int>(rowHeight);
    // A row height that rounds to 0 would keep y from advancing, and the loop below would never
    // end.
    if (step <= 0) return;
    const bool gradient = jdataview_getusegradient(view) != 0;
    const juce::Colour c0 = rowColour(nullptr, 0), c1 = rowColour(nullptr, 1);
    // The first stripe takes the parity the next row would have. With 5 rows of height 20 and a
    // header of 20 it starts at y 120 with parity 1, following row 4 with parity 0.
    long parity = total % 2;
    for (int y = total * step + static_cast<int>(jdataview_getcolumnheaderheight(view)); y <= height;
         y += step) {
        if (gradient)
            g.setGradientFill(juce::ColourGradient(c0, 0, 0, c1, 0, static_cast<float>(rowHeight), false));
        else
            g.setColour(parity ? c1 : c0);
        g.fillRect(0, y, width, stripe);
        parity = 1 - parity;
    }
}

void DataViewComponent::paint(juce::Graphics &g)
{
    paintBackground(g, 0, 0, getWidth(), getHeight());
}

// Gives the width in zoomed pixels. A column that does not size itself uses its stored width, or
// 100 when that is 0.
int DataViewComponent::getColumnAutoSizeWidthForSection(void *section, int column)
{
    jcolumn *c = jdataview_id2column(view, column);
    if (!c) return 0;
    double width = c->width ? static_cast<double>(c->width) : 100;
    if (c->autosize) {
        // Starting at 32 keeps a column with empty or very short texts at 40 once the margin is
        // added.
        float widest = 32;
        char text[kCellText];
        const int n = getNumRowsForSection(section);
        // Every row is asked for its text, on screen or not, so the cost grows with the number of
        // rows.
        for (int r = 0; r < n; ++r)
            if (getSectionCellText(section, r, column, text, kCellText) == 0 && *text)
                widest = std::max(widest, font.getStringWidthFloat(juce::String::fromUTF8(text)));
        width = 8 + widest;
    }
    // The box grows with the canvas's zoom, and so do the columns it fits to.
    const ZoomController *zoom = getZoomController();
    // A widest text of 92 gives 100 with the margin, and 150 at a zoom of 1.5.
    return juce::roundToInt(width * (zoom ? zoom->getZoomFactor() : 1.0));
}

// ---- section header answers --------------------------------------------------------------------

juce::Colour DataViewComponent::getSectionItemBackgroundColour(void *, int row, bool)
{
    return rowColour(nullptr, row % 2);
}

void DataViewComponent::getSectionHeaderOutline(bool &top, bool &bottom)
{
    top = jdataview_getdrawheadertopline(view) != 0;
    bottom = jdataview_getdrawheaderbottomline(view) != 0;
}

bool DataViewComponent::sectionHeaderDrawsGradient(void *)
{
    // The table view stores the opposite, a solid header, so the answer is inverted.
    return jdataview_getheadersolidcolor(view) == 0;
}

juce::Colour DataViewComponent::getSectionHeaderBackgroundColour(void *, bool)
{
    // Starts fully transparent, so a colour the table view leaves unset draws nothing. The two
    // header colours below do the same.
    jrgba c{0, 0, 0, 0};
    jdataview_getheaderbgcolor(view, &c);
    return colour_of(c);
}

juce::Colour DataViewComponent::getSectionHeaderTextColour(void *, bool)
{
    jrgba c{0, 0, 0, 0};
    jdataview_getheadertextcolor(view, &c);
    return colour_of(c);
}

juce::Colour DataViewComponent::getSectionHeaderOutlineColour(void *, bool)
{
    jrgba c{0, 0, 0, 0};
    jdataview_getheaderlinecolor(view, &c);
    return colour_of(c);
}

juce::Font DataViewComponent::getSectionHeaderFont(void *)
{
    symbol *name = jdataview_getfontname(view);
    return juce::Font(juce::String(name ? name->name : "Arial"), 15.0f, juce::Font::plain);
}

juce::Image DataViewComponent::getSectionHeaderIcon(void *section)
{
    struct _jsurface *icon = jdataview_section_geticon(view, section);
    // A juce::Image shares its pixels by reference count, so the returned image stays valid even
    // if the icon's surface is released later.
    return icon ? icon->image : juce::Image();
}
