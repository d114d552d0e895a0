// The reference bar's list: sections and rows read from the box, painted in the
// application's list look, and its maker for the "refbar" box.
#include "editor/components/refbar_component.h"

#include "graphics/jgraphics/jcolor_juce.h"
#include "graphics/jgraphics/jgraphics_internal.h"
#include "graphics/jgraphics/lookandfeel.h"
#include "objects/ui/refbar.h"
#include "objects/ui/uiface_boxes.h"
#include "ruv/path.h"
#include "ruv/prefs.h"
#include "ruv/symbol.h"

namespace {

// The list carries sections as bare pointers, and this turns one back into the category that
// getSectionAtIndex handed out. Nothing is checked here and null stays null, so a caller that may
// get null tests the section before using the result.
RefbarCategory *category(void *section)
{
    return static_cast<RefbarCategory *>(section);
}

juce::Font system_font(float height)
{
    // Arial stands in when the symbol is missing, has no text, or has empty text.
    symbol *name = preferences_getsystemfontname();
    return juce::Font(juce::String(name && name->name && *name->name ? name->name : "Arial"), height,
                      juce::Font::bold);
}

juce::Colour named(const char *name)
{
    return jcolor_juce(name, juce::Colours::black);
}

}  // namespace

int refbar::getNumSections()
{
    auto *c = refbar_categories(box_);
    return c ? static_cast<int>(c->size()) : 0;
}

void *refbar::getSectionAtIndex(int index)
{
    // The pointer leads to the element inside the box's own container, so it holds only while that
    // container stays unchanged. With three categories, indices 0 to 2 give an address, while -1
    // and 3 give null.
    auto *c = refbar_categories(box_);
    return c && index >= 0 && index < static_cast<int>(c->size()) ? &(*c)[static_cast<size_t>(index)]
                                                                  : nullptr;
}

bool refbar::isSectionOpen(void *section)
{
    return section && category(section)->open;
}

void refbar::sectionSetOpen(void *section, bool open)
{
    // The flag is written into the box's category rather than this model, so isSectionOpen reads
    // it back from the same place.
    if (section) category(section)->open = open;
}

bool refbar::sectionShowsAll(void *section)
{
    return section && category(section)->showsall;
}

void refbar::sectionSetShowsAll(void *section, bool all)
{
    if (section) category(section)->showsall = all;
}

bool refbar::isSectionHeaderVisible(void *section)
{
    // Header and row count come from the same number, so a category with no visible entries shows
    // neither.
    return section && category(section)->visible != 0;
}

int refbar::getNumRowsForSection(void *section)
{
    return section ? static_cast<int>(category(section)->visible) : 0;
}

juce::String refbar::getSectionHeaderName(void *section)
{
    return section && category(section)->label ? juce::String::fromUTF8(category(section)->label->name)
                                               : juce::String();
}

juce::Font refbar::getSectionHeaderFont(void *)
{
    return system_font(14);
}

void refbar::getSectionItem(void *section, int row, juce::Image &icon, juce::Image *second,
                            juce::String &text, juce::String &detail)
{
    // The caller's images may still hold another row's icon, so they are emptied before any
    // lookup. The second icon is never filled in.
    icon = {};
    if (second) *second = {};
    // Both start as empty text, so the conversions at the end have something valid to read if
    // refbar_rowtext sets neither.
    const char *title = "", *line = "";
    RefbarEntry *entry = refbar_row(category(section), row);
    refbar_rowtext(entry, &title, &line);
    if (entry && entry->kind) {
        // The patcher variants have no icons of their own.
        symbol *kind = entry->kind;
        if (kind == gensym("pfft_patcher") || kind == gensym("poly_patcher")) kind = gensym("patcher");
        // A kind without a surface leaves the icon empty, and the row still gets its text.
        if (auto *surface = static_cast<t_jsurface *>(filekind_nametoicon(kind))) icon = surface->image;
    }
    text = juce::String::fromUTF8(title);
    detail = juce::String::fromUTF8(line);
}

void refbar::sectionItemDoubleClicked(void *section, int row, const juce::MouseEvent &)
{
    refbar_rowopened(box_, category(section), row);
}

void refbar::selectedRowsChangedInSection(void *section, int row)
{
    refbar_rowselected(box_, category(section), row);
}

bool refbar::paintSectionRowItem(void *section, int row, juce::Graphics &g, int width, int height,
                                 bool selected)
{
    juce::Image icon;
    juce::String text, detail;
    getSectionItem(section, row, icon, nullptr, text, detail);
    // Stripes follow the row number within its section: row 3 is odd and takes
    // "inspector_background", row 4 takes "refbar_stripe2". Selection overrides both.
    const bool odd = (row & 1) != 0;
    // The row painter fills the row with the colour set here.
    g.setColour(named(selected ? "inspector_selectedrow" : odd ? "inspector_background" : "refbar_stripe2"));
    RuvLookAndFeel::getInstance().paintRowItem(g, width, height, selected, odd,
                                               getSectionItemFont(section, row), icon, juce::Image(), text,
                                               detail, true);
    return true;
}

bool refbar::paintSectionHeader(void *section, juce::Graphics &g, int width, int height, bool selected)
{
    // The background goes down first, because the one-pixel line along the top edge and the
    // triangle are drawn over it.
    g.setColour(named("inspector_header_background"));
    g.fillRect(0, 0, width, height);
    g.setColour(named("inspector_headerline"));
    g.fillRect(0, 0, width, 1);
    drawDisclosureTriangle(section, g, width, height, isSectionOpen(section), selected, false);
    // The name begins at x = 26, right of the triangle. A width of 27 leaves it one pixel, and
    // anything narrower would give an empty or negative text area.
    if (width >= 27) {
        g.setFont(getSectionHeaderFont(section));
        g.setColour(named("ruvwindow_posttext"));
        g.drawText(getSectionHeaderName(section), 26, 0, width - 26, height - 1,
                   juce::Justification::centredLeft, true);
    }
    return true;
}

juce::Colour refbar::getSectionHeaderBackgroundColour(void *, bool)
{
    return named("refbar_headerline");
}

juce::Colour refbar::getSectionHeaderTextColour(void *, bool)
{
    return named("ruvwindow_posttext");
}

juce::Colour refbar::getSectionItemTextColour(void *, int, bool)
{
    return named("ruvwindow_posttext");
}

refbarComponent::refbarComponent(object *box)
    : model_(std::make_unique<refbar>(box)),
      list_(std::make_unique<HierarchicalListBox>(juce::String(), model_.get()))
{
    // A transparent list background lets whatever lies behind this component show through.
    list_->setColour(juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    addAndMakeVisible(*list_);
    setVisible(true);
}

refbarComponent::~refbarComponent()
{
    // The list holds a raw pointer to the model, so it goes first, while the model still exists.
    list_.reset();
}

void refbarComponent::resized()
{
    list_->setBounds(getLocalBounds());
}

namespace {

refbarComponent *bar(void *c)
{
    // A null pointer or a component of another type gives null, which the callbacks below take as
    // nothing to do.
    return dynamic_cast<refbarComponent *>(static_cast<juce::Component *>(c));
}

// Initialising this constant runs the lambda at static initialisation, which puts the callbacks in
// the shared table. Box code can then make and drive the component through untyped pointers,
// without knowing its class.
[[maybe_unused]] const bool g_faces_installed = [] {
    UiBoxFaces &faces = ui_box_faces();
    // The component is handed over as a bare pointer. Nothing here keeps or deletes it, so its
    // lifetime is the receiver's concern.
    faces.refbar_new = [](object *box) -> void * { return new refbarComponent(box); };
    faces.refbar_update = [](void *c) {
        if (refbarComponent *b = bar(c)) b->list().updateContent();
    };
    faces.refbar_scrollto = [](void *c, long index) {
        refbarComponent *b = bar(c);
        if (!b || !b->list().getModel()) return;
        // An index outside the categories gives a null section, and the list stays where it is.
        if (void *section = b->list().getModel()->getSectionAtIndex(static_cast<int>(index)))
            b->list().scrollToSectionHeader(section);
    };
    return true;
}();

}  // namespace
