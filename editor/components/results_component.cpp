// The results list: every question goes to the controller, which fills in the
// pointers it is handed (a controller that does not answer leaves them as they were:
// no rows, no text, transparent colours, no preview, no menu, no drag).
#include "editor/components/results_component.h"

#include <cstdint>
#include <vector>

#include "editor/components/previewcomponent.h"
#include "graphics/jgraphics/jfont_internal.h"
#include "graphics/jgraphics/jgraphics_internal.h"
#include "graphics/jgraphics/jpopupmenu_internal.h"
#include "objects/ui/uiface_boxes.h"
#include "ruv/color.h"
#include "ruv/dispatch.h"
#include "ruv/jdrag.h"
#include "ruv/jfont.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace {

// Packs an integer into a pointer-sized argument for object_method. The result is a number in
// disguise, so the receiver must read it as an integer and not follow it.
void *as_arg(long n)
{
    return reinterpret_cast<void *>(static_cast<intptr_t>(n));
}

// Messages to the controller and box are sent only behind this test. When it fails, the call is
// skipped and the caller's starting values stand as the answer.
bool live(object *o)
{
    return o && !object_isnogood(o);
}

}  // namespace

// ---- the model ----------------------------------------------------------------------------

Results::Results(object *controller, object *box, ResultsComponent *owner)
    : controller_(controller), box_(box), owner_(owner)
{
}

// Builds the message name from the box's "prefix" attribute and the given name: prefix "files" and
// name "count" give "files_count", and without a prefix the result is "_count". The prefix is read
// only the first time a name is asked for; later calls return the stored symbol.
symbol *Results::makeSelector(const char *name)
{
    if (auto it = selectors_.find(name); it != selectors_.end()) return it->second;
    symbol *prefix = live(box_) ? object_attr_getsym(box_, gensym("prefix")) : nullptr;
    char text[256];
    std::snprintf(text, sizeof text, "%s_%s", prefix ? prefix->name : "", name);
    symbol *s = gensym(text);
    selectors_.emplace(name, s);
    return s;
}

int Results::getNumRows()
{
    long count = 0;
    if (live(controller_)) object_method(controller_, makeSelector("count"), &count);
    return static_cast<int>(count);
}

juce::String Results::getItem(int row, bool selected)
{
    char *text = nullptr;
    // The controller sets this flag when the text must be freed by the receiver. The text is
    // copied into a JUCE string before it is freed, since the copy is what gets returned; with the
    // flag at zero the memory is left alone.
    char release = 0;
    if (live(controller_))
        object_method(controller_, makeSelector("getitem"), as_arg(row), as_arg(selected ? 1 : 0), &text,
                      nullptr, nullptr, &release);
    if (!text) return {};
    juce::String s = juce::String::fromUTF8(text);
    if (release) sysmem_freeptr(text);
    return s;
}

void Results::paintListBoxItem(int row, juce::Graphics &g, int width, int height, bool selected)
{
    paintListBoxItemInternal(row, g, 0, width, height, selected);
}

// Shared by the plain list painter, which passes an inset of 0, and by ResultsRowComponent, which
// passes its preview's width so that the text starts to the right of the preview.
void Results::paintListBoxItemInternal(int row, juce::Graphics &g, int inset, int width, int height,
                                       bool selected)
{
    jrgba bg{0, 0, 0, 0}, border{0, 0, 0, 0}, textcolor{0, 0, 0, 0};
    if (live(controller_))
        object_method(controller_, makeSelector("itemcolors"), as_arg(row), as_arg(selected ? 1 : 0), &bg,
                      &border, &textcolor);
    const juce::String text = getItem(row, selected);
    g.setColour(juce_color_from_jrgba(&bg));
    g.fillRect(0, 0, width, height);
    // Zero alpha means no border. Otherwise a two-pixel frame is drawn just inside the row, over
    // the background.
    if (border.alpha != 0) {
        g.setColour(juce_color_from_jrgba(&border));
        g.drawRect(0, 0, width, height, 2);
    }
    g.setColour(juce_color_from_jrgba(&textcolor));
    long submenu = 0;
    if (live(controller_))
        object_method(controller_, makeSelector("itemsubmenucount"), as_arg(row), &submenu);
    // Text starts 5 pixels in, or 20 when the row has a submenu, to clear the arrows, which span x
    // = 7 to 13.
    int d = 5;
    if (submenu) {
        // Two triangles point up and down from the middle. In a row 20 high, m is 10: the upper
        // one has its tip at y = 4 and base at y = 8, the lower one its base at y = 12 and tip at
        // y = 16.
        const float m = static_cast<float>(height) / 2;
        juce::Path p;
        p.addTriangle(10, m - 6, 7, m - 2, 13, m - 2);
        p.addTriangle(10, m + 6, 7, m + 2, 13, m + 2);
        g.fillPath(p);
        d = 20;
    }
    symbol *fontname = live(box_) ? jbox_get_fontname(box_) : nullptr;
    // The size falls back to 12 both without a live box and when the box reports zero or less.
    const double size = live(box_) ? jbox_get_fontsize(box_) : 12;
    t_jfont *f = jfont_create(fontname ? fontname->name : "Arial", JGRAPHICS_FONT_SLANT_NORMAL,
                              JGRAPHICS_FONT_WEIGHT_NORMAL, size > 0 ? size : 12);
    // The JUCE font is copied into a local before the jfont it came from is destroyed.
    juce::Font font = jfont_juce_font(f);
    jfont_destroy(f);
    font.setHeight(static_cast<float>(size > 0 ? size : 12));
    g.setFont(font);
    // A deep inset in a narrow row could make the width negative: 30 wide with inset 28 and d = 5
    // gives -3, which is held at 0.
    g.drawText(text, d + inset, 0, std::max(0, width - d - inset), height, juce::Justification::centredLeft,
               true);
}

juce::Component *Results::refreshComponentForRow(int row, bool selected, juce::Component *existing)
{
    if (existing) {
        auto *r = dynamic_cast<ResultsRowComponent *>(existing);
        if (!r) return nullptr;
        // A recycled row component keeps the preview it has and is only pointed at the new row.
        // The controller is asked for a preview component just once, when the row component is
        // made.
        r->setRow(row, selected);
        return r;
    }
    juce::Component *preview = nullptr;
    if (live(controller_))
        object_method(controller_, makeSelector("previewcomponent"), as_arg(row), &preview);
    auto *r = new ResultsRowComponent(*this, preview);
    r->setRow(row, selected);
    return r;
}

void Results::listBoxItemClicked(int row, const juce::MouseEvent &e)
{
    // Only the strip holding the submenu arrows reacts: x = 14 still counts, x = 15 does not.
    if (e.x > 14 || !live(controller_)) return;
    long submenu = 0;
    object_method(controller_, makeSelector("itemsubmenucount"), as_arg(row), &submenu);
    // The box opens the popup itself. It is given the selector and the row, so it has what it
    // needs to ask for that row's menu.
    if (submenu && live(box_))
        object_method(box_, gensym("popup"), makeSelector("itemsubmenupopup"), as_arg(row));
}

void Results::listBoxItemDoubleClicked(int row, const juce::MouseEvent &)
{
    if (live(controller_)) object_method(controller_, makeSelector("itemdblclick"), as_arg(row));
}

void Results::selectedRowsChanged(int last)
{
    // The list reports -1 when nothing is selected, so clearing the selection sends the controller
    // no message.
    if (last != -1 && live(controller_))
        object_method(controller_, makeSelector("itemselected"), as_arg(last));
}

juce::var Results::getDragSourceDescription(const juce::SparseSet<int> &rows)
{
    jdrag *drag = nullptr;
    for (int i = 0; i < rows.size(); ++i) {
        object *o = nullptr;
        if (live(controller_)) object_method(controller_, makeSelector("getdrag"), as_arg(rows[i]), &o);
        if (!o) continue;
        // The drag object is fetched only once a row supplies something to drag. If no row does,
        // the result is an empty string, which mouseDrag takes as a reason not to start.
        if (!drag) drag = jdrag_new();
        if (drag) jdrag_addsource(drag, o, nullptr);
    }
    if (!drag) return juce::String();
    const char *text = jdrag_tostring(drag);
    // The drag object is the one the application shares: it stays.
    return juce::String::fromUTF8(text ? text : "");
}

juce::PopupMenu Results::contextMenuFor(int row)
{
    long count = 0;
    symbol **items = nullptr;
    if (live(controller_))
        object_method(controller_, makeSelector("getcontextmenu"), as_arg(row), &count, &items);
    juce::PopupMenu menu;
    // Testing the array as well as the count covers a controller that sets a count but no items.
    for (long i = 0; i < count && items; ++i) {
        const juce::String text = juce::String::fromUTF8(items[i] ? items[i]->name : "");
        // A leading parenthesis marks a disabled entry and is not shown: "(Paste" becomes a greyed
        // "Paste".
        const bool disabled = text.startsWithChar('(');
        // Ids start at 1 because a popup menu returns 0 when it is dismissed. The first entry
        // therefore reaches the controller as 1, not 0.
        menu.addItem(static_cast<int>(i + 1), disabled ? text.substring(1) : text, !disabled);
    }
    return menu;
}

void Results::contextualMenu(int row, const juce::MouseEvent &e)
{
    DarkStylePopupMenu menu;
    menu = contextMenuFor(row);
    if (menu.getNumItems() == 0) return;
    // The menu returns at once and the choice arrives later, when this model may be gone. The
    // callback therefore captures copies of the controller, selector and row instead of the model,
    // and tests the controller again before sending.
    object *controller = controller_;
    symbol *chosen = makeSelector("contextmenu");
    const juce::Point<int> at = e.getScreenPosition();
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetScreenArea({at.x, at.y, 1, 1}),
                       [controller, chosen, row](int result) {
                           if (result > 0 && live(controller))
                               object_method(controller, chosen, as_arg(row), as_arg(result));
                       });
}

// ---- rows ---------------------------------------------------------------------------------

ResultsRowComponent::ResultsRowComponent(Results &model, juce::Component *preview)
    : model_(model), preview_(preview)
{
    if (preview_) addAndMakeVisible(*preview_);
}

void ResultsRowComponent::setRow(int row, bool selected)
{
    row_ = row;
    selected_ = selected;
    char *filename = nullptr;
    if (live(model_.controller()))
        object_method(model_.controller(), model_.makeSelector("rowfilename"), as_arg(row), &filename);
    if (preview_) {
        // The file name goes into the component ID before initializePreview runs, so the preview
        // already carries the new row's name when it starts. A preview of another type gets only
        // the ID.
        preview_->setComponentID(juce::String::fromUTF8(filename ? filename : ""));
        if (auto *p = dynamic_cast<PreviewComponent *>(preview_.get())) p->initializePreview();
    }
    // A recycled component can keep its bounds while its row changes, so it has to ask for the
    // repaint itself.
    repaint();
}

void ResultsRowComponent::resized()
{
    // The preview is a square set by the row height with a one-pixel margin: a row 24 high gives
    // 22 by 22. A height below 2 gives an empty square, not a negative one.
    if (preview_) preview_->setBounds(1, 1, std::max(0, getHeight() - 2), std::max(0, getHeight() - 2));
}

void ResultsRowComponent::paint(juce::Graphics &g)
{
    model_.paintListBoxItemInternal(row_, g, preview_ ? preview_->getWidth() : 0, getWidth(), getHeight(),
                                    selected_);
}

void ResultsRowComponent::mouseEnter(const juce::MouseEvent &)
{
    if (live(model_.controller()))
        object_method(model_.controller(), model_.makeSelector("displayinfo"), as_arg(row_));
}

// This component receives the mouse in place of the list's own row, so it must also do the
// selecting. Repeated clicks and menu clicks return early and leave the selection as it is; the
// context menu therefore acts on the row under the mouse, selected or not.
void ResultsRowComponent::mouseDown(const juce::MouseEvent &e)
{
    if (e.getNumberOfClicks() > 1) {
        model_.listBoxItemDoubleClicked(row_, e);
        return;
    }
    if (e.mods.isPopupMenu()) {
        model_.contextualMenu(row_, e);
        return;
    }
    model_.listBoxItemClicked(row_, e);
    juce::ListBox &list = model_.owner()->list();
    if (row_ == -1)
        list.deselectAllRows();
    else
        list.selectRowsBasedOnModifierKeys(row_, e.mods, false);
}

void ResultsRowComponent::mouseDrag(const juce::MouseEvent &e)
{
    // Drag events keep arriving while the button is down. The flag lets one press start a single
    // drag, and mouseUp clears it for the next.
    if (dragging_ || !e.mouseWasDraggedSinceMouseDown()) return;
    juce::ListBox &list = model_.owner()->list();
    // The whole selection is dragged, not just the row under the mouse.
    const juce::SparseSet<int> rows = list.getSelectedRows();
    if (rows.isEmpty()) return;
    const juce::var description = model_.getDragSourceDescription(rows);
    // With nothing to drag the flag stays unset, so a later movement in the same press asks again.
    if (description.toString().isEmpty()) return;
    dragging_ = true;
    // The list expects the event in its own coordinates, while this one is relative to the row.
    list.startDragAndDrop(e.getEventRelativeTo(&list), rows, description, true);
}

void ResultsRowComponent::mouseUp(const juce::MouseEvent &)
{
    dragging_ = false;
}

// ---- the component ------------------------------------------------------------------------

ResultsComponent::ResultsComponent(object *controller, object *box)
    : model_(std::make_unique<Results>(controller, box, this)), list_(std::make_unique<juce::ListBox>())
{
    list_->setColour(juce::ListBox::backgroundColourId, juce::Colours::black.withAlpha(0.0f));
    // Read once, at construction; without a live box the list allows a single selection.
    list_->setMultipleSelectionEnabled(live(box) && object_attr_getlong(box, gensym("multiselect")) != 0);
    list_->setModel(model_.get());
    addAndMakeVisible(*list_);
}

ResultsComponent::~ResultsComponent()
{
    // The list keeps a raw pointer to the model, so it is detached and destroyed before the model
    // goes.
    list_->setModel(nullptr);
    list_.reset();
}

void ResultsComponent::refresh()
{
    // The selection is cleared before the rows are read again, so old row numbers do not end up
    // selecting different results. The list then returns to its first row.
    list_->deselectAllRows();
    list_->updateContent();
    list_->scrollToEnsureRowIsOnscreen(0);
    repaint();
}

void ResultsComponent::resized()
{
    list_->setBounds(getLocalBounds());
}

namespace {

ResultsComponent *results(void *c)
{
    // Null, or a component that is not a results list, gives null, and each callback below that
    // uses this then does nothing or returns 0.
    return dynamic_cast<ResultsComponent *>(static_cast<juce::Component *>(c));
}

// Runs at static initialisation and fills in the results entries of the shared table, through
// which box code reaches this component.
[[maybe_unused]] const bool g_faces_installed = [] {
    UiBoxFaces &faces = ui_box_faces();
    faces.results_new = [](object *box, object *controller) -> void * {
        auto *c = new ResultsComponent(controller, box);
        c->setVisible(true);
        return c;
    };
    faces.results_refresh = [](void *c) {
        if (ResultsComponent *r = results(c)) r->refresh();
    };
    faces.results_repaintrow = [](void *c, long row) {
        if (ResultsComponent *r = results(c)) r->list().repaintRow(static_cast<int>(row));
    };
    faces.results_rowscreenrect = [](void *c, long row, double *rect) -> long {
        ResultsComponent *r = results(c);
        if (!r || !rect) return 0;
        // Passing true asks for the position relative to the list's own top left corner, scrolling
        // included, which is what the conversion to screen coordinates starts from.
        const juce::Rectangle<int> local = r->list().getRowPosition(static_cast<int>(row), true);
        const juce::Rectangle<int> screen = r->list().localAreaToGlobal(local);
        rect[0] = screen.getX();
        rect[1] = screen.getY();
        rect[2] = screen.getWidth();
        rect[3] = screen.getHeight();
        return 1;
    };
    faces.results_getselected = [](void *c, long *rows, long max) -> long {
        ResultsComponent *r = results(c);
        if (!r) return 0;
        const juce::SparseSet<int> set = r->list().getSelectedRows();
        const long n = set.size();
        // At most max rows are written, but the full count is returned: with five selected and max
        // 3, three are stored and the answer is 5. A null array just asks for the count.
        for (long i = 0; rows && i < n && i < max; ++i) rows[i] = set[static_cast<int>(i)];
        return n;
    };
    faces.results_setselected = [](void *c, const long *rows, long count) {
        ResultsComponent *r = results(c);
        if (!r) return;
        // One row at a time through the list's own selection, so the model hears the
        // last row given.
        r->list().deselectAllRows();
        // The final false keeps rows already selected, so in a multiple-selection list {2, 5} ends
        // with both; true in the middle stops the list from scrolling to each one.
        for (long i = 0; i < count; ++i) r->list().selectRow(static_cast<int>(rows[i]), true, false);
    };
    return true;
}();

}  // namespace
