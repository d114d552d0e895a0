// The snapshot list view box: one section "Snapshots" with a row per snapshot of its
// snapshot object and a last row "New...". It reads the object by message for all it
// shows, moves rows by drag and drop and renames them in place itself, and hands every
// other command to its owner, the snapshot window.
#include "editor/toolwindows/snapshotlistview.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "editor/toolwindows/snapshotwindow.h"
#include "graphics/jgraphics/drawableremapper.h"
#include "graphics/jgraphics/lookandfeel.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/eventcontext.h"
#include "ruv/jbox.h"
#include "ruv/jcolor.h"
#include "ruv/jdrag.h"
#include "ruv/jmenu_enumerate.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/prefs.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

// Instances come from object_alloc, which runs no C++ constructors, so slv_new sets the fields by
// hand. The jbox must stay the first member: cast turns an object pointer straight into this type.
struct t_snapshotlistview {
    jbox b;
    // The view that shows the box owns the component; this forgets it when it goes.
    juce::Component::SafePointer<SnapshotListViewComponent> *component;
    // Not owned: the object can be freed while the box still points at it. Read it through ref,
    // which gives null for a dead object.
    object *refobject;
    object *owner;
    // Snapshot row whose name is being edited, or -1 for none. The attribute setter also refreshes
    // the list, and that refresh opens or closes the editor; a plain write to the field does
    // neither.
    long rowtoedit;
    // Set when a drag starts and put back to -1 on mouse up; -1 means mouseDrag has nothing to do.
    long draggedrow;
    // Row above which the drop line is drawn, or -1. With 3 snapshots, 3 is above "New..." and 4
    // is below it.
    long insertionindex;
    // The last reported row that was not "New...", or -1 once nothing is selected.
    long lastselectedrow;
    char focused;
};

namespace {

ruvclass *s_class = nullptr;

symbol *S(const char *s)
{
    return gensym(s);
}

// Going through void (*)(void) keeps compilers from warning about unlike function types. Nothing
// checks the signature after that, so a handler must match the arguments its message is registered
// with.
template <typename F>
method M(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

bool alive(void *o)
{
    return o && !object_isnogood(static_cast<object *>(o));
}

// Null for a null or dead object and for one of another class, so the public functions can be
// handed any object pointer.
t_snapshotlistview *cast(object *x)
{
    return alive(x) && object_class(x) == s_class ? reinterpret_cast<t_snapshotlistview *>(x) : nullptr;
}

object *ref(t_snapshotlistview *x)
{
    return alive(x->refobject) ? x->refobject : nullptr;
}

// Null until a view has taken the component and again once the component is deleted, so callers
// have to test the result at each use.
SnapshotListViewComponent *component_of(t_snapshotlistview *x)
{
    return x->component ? x->component->getComponent() : nullptr;
}

// Opaque black is the starting value, so it remains if the lookup writes nothing.
juce::Colour colour(const char *name)
{
    jrgba c{0, 0, 0, 1};
    jcolor_getcolor(S(name), &c, nullptr);
    return juce::Colour::fromFloatRGBA(static_cast<float>(c.red), static_cast<float>(c.green),
                                       static_cast<float>(c.blue), static_cast<float>(c.alpha));
}

// Yields 0 both for a real zero and when the object is null or lacks the method. The flag witharg
// is needed because 0 is a valid row and cannot stand for "no argument". Whole numbers travel as
// pointer values in both directions.
long ask_long(object *o, const char *message, long arg = 0, bool witharg = false)
{
    if (!o || !zgetfn(o, S(message))) return 0;
    void *r =
        witharg ? object_method(o, S(message), reinterpret_cast<void *>(arg)) : object_method(o, S(message));
    return static_cast<long>(reinterpret_cast<intptr_t>(r));
}

long count_of(t_snapshotlistview *x)
{
    return ref(x) ? ask_long(ref(x), "getnumsnapshots") : 0;
}

std::string name_of(t_snapshotlistview *x, long row)
{
    object *o = ref(x);
    if (!o || !zgetfn(o, S("getsnapshotname"))) return "";
    auto *s = static_cast<symbol *>(object_method(o, S("getsnapshotname"), reinterpret_cast<void *>(row)));
    return s && s->name ? s->name : "";
}

// Edits of the list are recorded for undo only inside this context.
struct ListEdit {
    // The context lasts as long as this variable, so callers wrap it and the one edit message in a
    // block of their own; the destructor closes the context on leaving it.
    explicit ListEdit(object *source) { eventcontext_begin(EVENTCONTEXT_CLASS_UI, 772, nullptr, source); }
    ~ListEdit() { eventcontext_end(); }
};

void send_box(t_snapshotlistview *x, const char *message)
{
    object_method(&x->b.ob, S(message));
}

// The component is looked up after the message, since the owner's handler may change the view in
// the meantime.
void forward(t_snapshotlistview *x, const char *message)
{
    if (!alive(x->owner)) return;
    object_method(x->owner, S(message));
    if (SnapshotListViewComponent *c = component_of(x)) c->repaint();
}

juce::Font item_font()
{
    symbol *font = preferences_getsystemfontname();
    return juce::Font(font && font->name[0] ? font->name : "Arial", 13.0f, juce::Font::italic);
}

// A square icon as high as a row from an SVG found by name, black drawn in ink and
// white in paper.
juce::Image make_icon(const char *file, double divisor, const char *ink, const char *paper)
{
    // The lookup takes a writable buffer, so the constant name is copied first.
    char name[MAX_FILENAME_CHARS];
    std::snprintf(name, sizeof name, "%s", file);
    short path = 0;
    long type = 0;
    // The cache folder stands in as the default folder for this lookup only, where
    // there is a default folder to put back afterwards.
    const short before = path_getdefault();
    const short cache = ruvcache_getpath();
    const bool swap = before != 0 && cache != 0;
    if (swap) path_setdefault(cache, 0);
    const bool found = locatefile_extended(name, &path, &type, nullptr, 0) == 0;
    if (swap) path_setdefault(before, 0);
    char full[MAX_PATH_CHARS] = "";
    juce::File svgfile;
    if (found && path_toabsolutesystempath(path, name, full) == 0) {
        svgfile = juce::File(juce::String::fromUTF8(full));
    } else if (path_standardfolder(PATH_FOLDER_RESOURCES, full) == 0) {
        // The icons the program ships sit in its resources even off the search path.
        svgfile = juce::File(juce::String::fromUTF8(full)).getChildFile("icons").getChildFile(name);
    }
    // An empty image is the failure result here and below; getSectionItem tests isValid to choose
    // another icon or leave the circles out.
    if (!svgfile.existsAsFile()) return {};
    std::unique_ptr<juce::Drawable> svg = juce::Drawable::createFromSVGFile(svgfile);
    if (!svg) return {};
    DrawableRemapper remap(svg.get());
    remap.setMapColor(juce::Colours::black, colour(ink));
    remap.setMapColor(juce::Colours::white, colour(paper));
    std::unique_ptr<juce::Drawable> drawn = remap.createRemappedCopy();
    if (!drawn) return {};
    const int side = 24;
    // The drawing is a square of 24 / divisor, cut to whole pixels, centred across and 4 pixels
    // above centre. Divisor 2.25 gives b = 10 and c = 7, so it is drawn at (7, 3); divisor 3 gives
    // b = 8 and c = 8, so at (8, 4).
    const int b = static_cast<int>(std::trunc(side / divisor));
    const int c = static_cast<int>(std::trunc(side * 0.5 - b * 0.5));
    juce::Image image(juce::Image::ARGB, side, side, true);
    juce::Graphics g(image);
    g.setColour(colour(ink));
    drawn->drawWithin(g, juce::Rectangle<float>(float(c), float(c - 4), float(b), float(b)),
                      juce::RectanglePlacement::centred, 1.0f);
    return image;
}

// updateContent has to come first: it rereads the row count and refreshes the row components,
// which is where a rename starts or is stored. fixSelection then works on the new rows.
void refresh(t_snapshotlistview *x)
{
    SnapshotListViewComponent *c = component_of(x);
    if (!c) return;
    c->list->updateContent();
    c->list->fixSelection();
    c->repaint();
}

}  // namespace

// ---- in-place editor -------------------------------------------------------------------------

SnapshotLabel::SnapshotLabel(t_snapshotlistview *box) : juce::Label("", ""), box_(box)
{
    setColour(juce::Label::backgroundColourId, colour("inspector_texteditor_background"));
    setColour(juce::TextEditor::highlightColourId, colour("inspector_selection"));
}

// Opens the text editor as soon as the label is put into a row. The size is set first so that the
// editor starts with the row's measures. Being taken out of a row also lands here, but then there
// is no parent and nothing happens.
void SnapshotLabel::parentHierarchyChanged()
{
    if (getParentComponent() && !isBeingEdited()) {
        resized();
        showEditor();
    }
}

// The label places itself from its parent, whatever bounds it was given. With a row of 200 by 24
// and an inset of 54 it gets x 54, y 2, width 144, height 20. setBounds calls back into this
// method, and the comparison ends that recursion.
void SnapshotLabel::resized()
{
    if (juce::Component *p = getParentComponent()) {
        const juce::Rectangle<int> want(leftInset, 2, p->getWidth() - 2 - leftInset, p->getHeight() - 4);
        if (getBounds() != want) setBounds(want);
    }
    juce::Label::resized();
}

// Ends the edit by setting rowtoedit to -1, but later from the message loop. At this point the
// label has not yet taken over the editor's text, and the refresh that follows would pull the
// label out of its row inside its own callback.
void SnapshotLabel::editorAboutToBeHidden(juce::TextEditor *)
{
    if (!getParentComponent() || !box_) return;
    // The rename itself happens when the row is refreshed without its editor.
    juce::MessageManager::callAsync([box = box_, alive = juce::Component::SafePointer<SnapshotLabel>(this)] {
        // Here alive is the captured pointer to the label, not the function of that name. It is
        // tested first, so the box is not touched once the label is gone.
        if (!alive || !cast(&box->b.ob)) return;
        object_attr_setlong(&box->b.ob, S("rowtoedit"), -1);
    });
}

// ---- list box ----------------------------------------------------------------------------------

SnapshotListBox::SnapshotListBox(SnapshotListBoxModel *model) : HierarchicalListBox("", model), model_(model)
{
}

HierarchicalListBoxModel *SnapshotListBox::getModel() const
{
    return model_;
}

// Turns the selected list row into a snapshot row: list row 0 is the header, so list row 3 gives
// 2. The result is -1 for no selection or the header, and equals the snapshot count when "New..."
// is selected.
int SnapshotListBox::getSelectedSnapshot()
{
    const int row = getSelectedRow(0);
    if (row < 0) return -1;
    void *section = nullptr;
    int within = -1;
    bool header = false;
    rowToSectionAndRow(row, section, within, header);
    return section && !header ? within : -1;
}

// Stops at the last snapshot so that the down key does not reach "New...": with 3 snapshots and
// row 2 selected, 2 + 1 equals the count. In an empty list -1 + 1 equals 0, so nothing moves
// either.
void SnapshotListBox::selectNext()
{
    const int within = getSelectedSnapshot();
    if (ref(model_->box) && within + 1 == static_cast<int>(count_of(model_->box))) return;
    HierarchicalListBox::selectNext();
}

bool SnapshotListBox::keyPressed(const juce::KeyPress &key)
{
    if (key == juce::KeyPress::downKey) {
        selectNext();
        return true;
    }
    return HierarchicalListBox::keyPressed(key);
}

// Moves the selection off "New..." and then reports it, even when nothing changed, so that the
// owner brings its commands up to date. After the last of 3 snapshots is deleted, the selected row
// 2 has become "New..." and the selection goes back to snapshot 1.
void SnapshotListBox::fixSelection()
{
    t_snapshotlistview *x = model_->box;
    if (ref(x)) {
        const int n = static_cast<int>(count_of(x));
        if (getSelectedSnapshot() == n) {
            if (n == 0)
                deselectAllRows();
            else
                selectRow(n, true, true);  // list row n is snapshot n - 1 (the header is row 0)
        }
    }
    // Asked again because the lines above may have moved the selection.
    const int within = getSelectedSnapshot();
    model_->selectedRowsChangedInSection(model_->getSectionAtIndex(0), within);
}

// ---- model ---------------------------------------------------------------------------------------

SnapshotListBoxModel::SnapshotListBoxModel(t_snapshotlistview *b) : box(b)
{
    // A single label serves all renames. It is parked here while no row shows it and moves between
    // parked_ and the list.
    parked_ = std::make_unique<SnapshotLabel>(b);
    // The order matters, as getSectionItem picks icons by number. The white of the circles takes
    // the fill of the stripe they sit on: refbar_stripe2 for even rows, inspector_background for
    // odd ones. Colours are read once here, so the icons keep them for the life of the model.
    const struct {
        const char *file;
        double divisor;
        const char *ink, *paper;
    } table[7] = {
        {"cp_triangle_fill.svg", 2.25, "ruvwindow_posttext", "ruvwindow_posttext"},
        {"cp_triangle_fill.svg", 2.25, "toolbar_disabled_inactive", "toolbar_disabled_inactive"},
        {"cp_triangle_fill.svg", 2.25, "toolbar_enabled_modified", "toolbar_enabled_modified"},
        {"filledcircle.svg", 3.0, "ruvwindow_posttext", "refbar_stripe2"},
        {"filledcircle.svg", 3.0, "ruvwindow_posttext", "inspector_background"},
        {"circle.svg", 3.0, "ruvwindow_posttext", "refbar_stripe2"},
        {"circle.svg", 3.0, "ruvwindow_posttext", "inspector_background"},
    };
    for (int i = 0; i < 7; ++i)
        icons_[i] = make_icon(table[i].file, table[i].divisor, table[i].ink, table[i].paper);
}

SnapshotListBoxModel::~SnapshotListBoxModel() = default;

// The address of the static serves as a handle for the one section. It must not be null, because
// getSelectedSnapshot takes a null section as no selection.
void *SnapshotListBoxModel::getSectionAtIndex(int)
{
    static char section = 0;
    return &section;
}

// One more than the snapshots, for "New...". Without a live object there are no rows at all, not
// even that one.
int SnapshotListBoxModel::getNumRowsForSection(void *)
{
    return ref(box) ? static_cast<int>(count_of(box)) + 1 : 0;
}

// Also false when there is no object, so a false result does not prove that the row is a snapshot;
// callers that need one test ref as well.
bool SnapshotListBoxModel::isNewRow(int row)
{
    return ref(box) && row == static_cast<int>(count_of(box));
}

juce::Font SnapshotListBoxModel::getSectionItemFont(void *, int)
{
    return item_font();
}

juce::Colour SnapshotListBoxModel::getSectionItemTextColour(void *, int, bool)
{
    return colour("ruvwindow_posttext");
}

juce::Colour SnapshotListBoxModel::getSectionHeaderTextColour(void *, bool)
{
    return colour("ruvwindow_posttext");
}

juce::Colour SnapshotListBoxModel::getSectionHeaderBackgroundColour(void *, bool)
{
    return colour("inspector_background");
}

void SnapshotListBoxModel::getSectionItem(void *, int row, juce::Image &first, juce::Image *second,
                                          juce::String &text, juce::String &detail)
{
    first = {};
    if (second) *second = {};
    text.clear();
    detail.clear();
    if (isNewRow(row) || !ref(box)) {
        text = "New...";
        return;
    }
    object *o = ref(box);
    detail = juce::String::fromUTF8(name_of(box, row).c_str());
    // The current snapshot gets icon 1 while the object reports snapshotvalid and icon 3 when it
    // does not, or icon 1 again if icon 3 failed to load. Other rows get icon 2.
    const bool current = ask_long(o, "getcurrentsnapshot") == row;
    const bool valid = object_attr_getlong(o, S("snapshotvalid")) != 0;
    if (current && valid)
        first = icon(1);
    else if (current)
        first = icon(3).isValid() ? icon(3) : icon(1);
    else
        first = icon(2);
    // The circles are used only if all four loaded; otherwise embedded and plain rows could not be
    // told apart reliably.
    bool circles = true;
    for (int i = 4; i <= 7; ++i) circles = circles && icon(i).isValid();
    if (second && circles) {
        const bool embedded = ask_long(o, "getembedsnapshot", row, true) != 0;
        const bool odd = row % 2 != 0;
        *second = embedded ? icon(odd ? 5 : 4) : icon(odd ? 7 : 6);
    }
}

bool SnapshotListBoxModel::paintSectionRowItem(void *section, int row, juce::Graphics &g, int width,
                                               int height, bool selected)
{
    const bool odd = row % 2 != 0;
    juce::Colour fill =
        selected ? colour("inspector_selectedrow") : colour(odd ? "inspector_background" : "refbar_stripe2");
    // A selected row is drawn at half strength while the list lacks the keyboard focus.
    if (selected && !box->focused) fill = fill.withAlpha(0.5f);
    // The fill is not an argument of paintRowItem; it is handed over as the current colour of g,
    // so it must be set before that call.
    g.setColour(fill);
    juce::Image first, second;
    juce::String text, detail;
    getSectionItem(section, row, first, &second, text, detail);
    RuvLookAndFeel::getInstance().paintRowItem(g, width, height, selected, odd, item_font(), first, second,
                                               text, detail, false);
    // With 3 snapshots there are 4 rows: insertion indexes 0 to 3 draw a line at the top of that
    // row, and 4 draws it at the bottom of "New...". The dragged row gets no line above itself.
    const int rows = getNumRowsForSection(section);
    if (box->insertionindex >= 0 && box->insertionindex == row && box->insertionindex != box->draggedrow) {
        g.setColour(juce::Colours::steelblue);
        g.drawLine(0, 1, float(width), 1, 2.0f);
    } else if (isNewRow(row) && box->insertionindex == rows) {
        g.setColour(juce::Colours::steelblue);
        g.drawLine(0, float(height - 1), float(width), float(height - 1), 2.0f);
    }
    return true;
}

bool SnapshotListBoxModel::paintSectionHeader(void *, juce::Graphics &g, int width, int height, bool)
{
    g.fillAll(colour("inspector_header_background"));
    g.setColour(colour("inspector_headerline"));
    g.fillRect(0, 0, width, 1);
    symbol *font = preferences_getsystemfontname();
    g.setFont(juce::Font(font && font->name[0] ? font->name : "Arial", 15.0f, juce::Font::bold));
    g.setColour(colour("ruvwindow_posttext"));
    g.drawText("Snapshots", 26, 0, width - 26, height, juce::Justification::centredLeft, true);
    return true;
}

void SnapshotListBoxModel::sectionItemClicked(void *, int row, const juce::MouseEvent &e)
{
    if (isNewRow(row)) {
        send_box(box, "addsnapshot");
        return;
    }
    // The row is split by x: up to 41 the state icon, up to 53 the embed circle, and from 54 on
    // the name, where the rename label also starts. The popup menu is tested for last, so a right
    // click on either icon acts like a left click.
    const int x = e.x;
    if (x <= 41) {
        send_box(box, "doubleclicked");
    } else if (x <= 53) {
        if (object *o = ref(box)) {
            const long on = ask_long(o, "getembedsnapshot", row, true) == 0 ? 1 : 0;
            object_method(o, S("setembedsnapshot"), reinterpret_cast<void *>(static_cast<long>(row)),
                          reinterpret_cast<void *>(on));
        }
    } else if (!e.mods.isPopupMenu()) {
        // Written to the field directly, so no refresh happens here. If this row is being renamed,
        // its next refresh takes the edit as ended and stores the text.
        box->rowtoedit = -1;
        selectedRowsChangedInSection(getSectionAtIndex(0), row);
    } else {
        popup(row, e);
    }
}

// Needs a live view from the owner to place the menu on screen and does nothing without one. The
// choices that go through send_box carry no row; only the last one uses the row that was clicked.
void SnapshotListBoxModel::popup(int row, const juce::MouseEvent &e)
{
    object *view =
        alive(box->owner) ? static_cast<object *>(object_attr_getobj(box->owner, S("patcherview"))) : nullptr;
    if (!alive(view)) return;
    const bool embedded = ref(box) && ask_long(ref(box), "getembedsnapshot", row, true) != 0;
    symbol *items[7] = {S("Restore Snapshot"), S("Snapshot"),
                        S("Add Snapshot"),     S(embedded ? "Unembed Snapshot" : "Embed Snapshot"),
                        S("Rename Snapshot"),  S("Delete Snapshot"),
                        S("Show in Finder")};
    const juce::Point<int> at = e.getEventRelativeTo(list).getPosition();
    long sx = 0, sy = 0;
    patcherview_canvas_to_screen(view, at.x, at.y, &sx, &sy);
    // The result is the position in items, so the cases below must keep the order of that array.
    // Any other value, such as for a dismissed menu, does nothing.
    const long chosen = jmenu_proxy_popup(7, items, view, sx, sy);
    switch (chosen) {
        case 0:
            send_box(box, "doubleclicked");
            break;
        case 1:
            send_box(box, "snapshotselected");
            break;
        case 2:
            send_box(box, "addsnapshot");
            break;
        case 3:
            send_box(box, "toggleembedsnapshot");
            break;
        case 4:
            send_box(box, "renameselectedsnapshot");
            break;
        case 5:
            send_box(box, "deleteselectedsnapshot");
            break;
        case 6: {
            object *o = ref(box);
            symbol *file = nullptr;
            short folder = 0;
            // A result other than zero means there is no file to show, and file and folder are
            // then left unused.
            if (!o || !zgetfn(o, S("getfileinfo")) ||
                object_method(o, S("getfileinfo"), reinterpret_cast<void *>(static_cast<long>(row)), &file,
                              &folder))
                break;
            // A workspace object made for this one message and freed right after it.
            object *ws = static_cast<object *>(object_new_typed(S("nobox"), S("workspace"), 0, nullptr));
            if (!ws) break;
            object_method(ws, S("revealinfinder"), reinterpret_cast<void *>(static_cast<long>(folder)), file);
            object_free(ws);
            break;
        }
        default:
            break;
    }
}

// A double click on a row starts a rename. The message named "doubleclicked" is not sent from here
// but by the return key, a click on the state icon and the first menu item.
void SnapshotListBoxModel::sectionItemDoubleClicked(void *, int row, const juce::MouseEvent &)
{
    if (!isNewRow(row)) send_box(box, "renameselectedsnapshot");
}

// "New..." is not remembered, so lastselectedrow keeps the snapshot chosen before it. The owner is
// told in either case.
void SnapshotListBoxModel::selectedRowsChangedInSection(void *, int row)
{
    if (!(ref(box) && isNewRow(row))) box->lastselectedrow = row;
    if (alive(box->owner)) object_method(box->owner, S("refreshcommands"));
}

void SnapshotListBoxModel::deleteKeyPressed(void *, int row)
{
    if (!isNewRow(row)) send_box(box, "deleteselectedsnapshot");
}

void SnapshotListBoxModel::returnKeyPressed(void *, int row)
{
    send_box(box, isNewRow(row) ? "addsnapshot" : "doubleclicked");
}

// Disposes of a row component the list hands back, which the model must either return or get rid
// of. The rename label goes back to parked_ for the next edit, after leaving its parent; anything
// else is deleted.
void SnapshotListBoxModel::takeBack(juce::Component *existing)
{
    if (!existing) return;
    if (existing == handed_.getComponent()) {
        if (juce::Component *p = existing->getParentComponent()) p->removeChildComponent(existing);
        parked_.reset(static_cast<SnapshotLabel *>(existing));
        handed_ = nullptr;
    } else {
        delete existing;
    }
}

// Both ends of a rename happen here. Setting rowtoedit to 2 refreshes the rows, and row 2, if
// selected, gets the label. When its editor closes, rowtoedit becomes -1, row 2 is refreshed with
// the label still in it, the name is stored and the label is taken back.
juce::Component *SnapshotListBoxModel::refreshComponentForSectionRow(void *, int row, bool selected,
                                                                     juce::Component *existing)
{
    const bool ours = existing && existing == handed_.getComponent();
    if (ours && editRow >= 0 && row == editRow && ref(box) && box->rowtoedit == -1) {
        // The edit ended: the label's text becomes the name, even when unchanged.
        const juce::String text = static_cast<SnapshotLabel *>(existing)->getText();
        object *o = ref(box);
        {
            ListEdit edit(o);
            object_method(o, S("setsnapshotname"), reinterpret_cast<void *>(static_cast<long>(editRow)),
                          gensym(text.toRawUTF8()));
        }
        // Cleared so that a further refresh does not store the name a second time.
        editRow = -1;
    }
    if (box->rowtoedit >= 0 && row == box->rowtoedit && selected && ref(box) && !isNewRow(row)) {
        // Keeps the label as it is, so a refresh during the edit does not reset what has been
        // typed.
        if (ours) return existing;
        // Must come before the test of parked_, as it may be what puts the label back there.
        takeBack(existing);
        if (!parked_) return nullptr;
        SnapshotLabel *label = parked_.release();
        label->setFont(item_font());
        label->setText(juce::String::fromUTF8(name_of(box, row).c_str()), juce::dontSendNotification);
        label->leftInset = 54;
        handed_ = label;
        editRow = row;
        return label;
    }
    takeBack(existing);
    return nullptr;
}

juce::var SnapshotListBoxModel::getSectionDragSourceDescription(void *, const juce::SparseSet<int> &rows)
{
    // mouseDrag and mouseUp go by this field, not by the text returned below. For several rows the
    // first one counts.
    box->draggedrow = rows.isEmpty() ? -1 : rows[0];
    jdrag *d = jdrag_new();
    if (!d) return {};
    jdrag_addsource(d, &box->b.ob, nullptr);
    const char *text = jdrag_tostring(d);
    return text ? juce::var(juce::String::fromUTF8(text)) : juce::var();
}

// ---- component -----------------------------------------------------------------------------------

SnapshotListViewComponent::SnapshotListViewComponent(t_snapshotlistview *box)
{
    // The list needs the model when it is built, and the model needs the list to place its menu,
    // so the back pointer is set afterwards.
    model = new SnapshotListBoxModel(box);
    list = new SnapshotListBox(model);
    model->list = list;
    list->setColour(juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    list->setRowHeight(24);
    addAndMakeVisible(list);
    // Listens to the children too, since drags start on the rows. Event positions are then
    // relative to a child, which is why mouseDrag converts them.
    addMouseListener(this, true);
}

SnapshotListViewComponent::~SnapshotListViewComponent()
{
    removeMouseListener(this);
    // The list goes first because it still refers to the model.
    delete list;
    delete model;
}

void SnapshotListViewComponent::resized()
{
    list->setBounds(getLocalBounds());
}

// Turns the mouse position into an insertion index. With 3 snapshots the list has 5 rows:
// insertion 0 or 1 gives index 0, as the header cannot be a target, 3 gives 2, and 5, past the
// end, gives 4.
void SnapshotListViewComponent::mouseDrag(const juce::MouseEvent &e)
{
    t_snapshotlistview *x = model->box;
    if (x->draggedrow < 0) return;
    const juce::Point<int> at = e.getEventRelativeTo(list).getPosition();
    const int insertion = list->getInsertionIndexForPosition(at.x, at.y);
    void *section = nullptr;
    int within = -1;
    bool header = false;
    if (insertion >= list->getNumRows()) {
        x->insertionindex = model->getNumRowsForSection(nullptr);
    } else {
        list->rowToSectionAndRow(std::max(insertion, 1), section, within, header);
        x->insertionindex = header ? 0 : within;
    }
    list->repaint();
}

// Runs after plain clicks as well; then draggedrow is -1 and only the selection is put right,
// which takes it off "New...". The drop has to come before the two fields are cleared, as it reads
// them.
void SnapshotListViewComponent::mouseUp(const juce::MouseEvent &)
{
    t_snapshotlistview *x = model->box;
    if (x->draggedrow >= 0 && ref(x) && x->insertionindex >= 0)
        snapshotlistview_drop(&x->b.ob, x->draggedrow, x->insertionindex);
    x->draggedrow = -1;
    x->insertionindex = -1;
    list->fixSelection();
    list->repaint();
}

void SnapshotListViewComponent::focusOfChildComponentChanged(FocusChangeType)
{
    t_snapshotlistview *x = model->box;
    const bool focused = hasKeyboardFocus(true);
    // Sent only when the state differs from the stored one, so focus moving between children
    // causes no redraw.
    if (focused != (x->focused != 0)) object_method(&x->b.ob, S(focused ? "focusgained" : "focuslost"));
}

// ---- the box class -------------------------------------------------------------------------------

namespace {

// The fields are set before jbox_new because a failure there frees the object, and slv_free reads
// component. They must also precede attr_dictionary_process, whose setters call refresh and look
// at the component.
void *slv_new(symbol *, long argc, atom *argv)
{
    dictionary *d = object_dictionaryarg(argc, argv);
    if (!d) return nullptr;
    auto *x = static_cast<t_snapshotlistview *>(object_alloc(s_class));
    if (!x) return nullptr;
    x->component = new juce::Component::SafePointer<SnapshotListViewComponent>();
    x->refobject = x->owner = nullptr;
    x->rowtoedit = x->draggedrow = x->insertionindex = x->lastselectedrow = -1;
    x->focused = 0;
    if (jbox_new(&x->b, 67, argc, argv) != RUV_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->b.inner_object = &x->b.ob;
    attr_dictionary_process(x, d);
    jbox_ready(&x->b);
    return x;
}

// Deletes just the holder of the pointer, not the component, which belongs to its view. jbox_free
// comes first, so the holder still exists for anything that runs during it.
void slv_free(t_snapshotlistview *x)
{
    jbox_free(&x->b);
    delete x->component;
    x->component = nullptr;
}

// The view takes over the component if it answers with a nonzero result; if not, it is still ours
// and is deleted. The box follows only the newest component.
void slv_newpatcherview(t_snapshotlistview *x, object *view)
{
    auto *c = new SnapshotListViewComponent(x);
    c->setVisible(true);
    if (!zgetfn(view, S("setcontainedcomponent")) || !object_method(view, S("setcontainedcomponent"), x, c)) {
        delete c;
        return;
    }
    *x->component = c;
    refresh(x);
}

// Nothing to do for these view messages: the pointer to the component clears itself when the view
// deletes it.
void slv_nothing(t_snapshotlistview *, object *) {}

void slv_focus(t_snapshotlistview *x, bool on)
{
    x->focused = on ? 1 : 0;
    jbox_redraw(&x->b);
}

void slv_focusgained(t_snapshotlistview *x)
{
    slv_focus(x, true);
}

void slv_focuslost(t_snapshotlistview *x)
{
    slv_focus(x, false);
}

// The names of box and owner differ in part: addsnapshot goes out as snapshotwindowaddsnapshot,
// while doubleclicked and deleteselectedsnapshot stay as they are.
void slv_doubleclicked(t_snapshotlistview *x)
{
    forward(x, "doubleclicked");
}
void slv_snapshotselected(t_snapshotlistview *x)
{
    forward(x, "snapshotwindowsnapshot");
}
void slv_addsnapshot(t_snapshotlistview *x)
{
    forward(x, "snapshotwindowaddsnapshot");
}
void slv_rename(t_snapshotlistview *x)
{
    forward(x, "snapshotwindoweditsnapshot");
}
void slv_toggleembed(t_snapshotlistview *x)
{
    forward(x, "snapshotwindowtoggleembedsnapshot");
}
void slv_delete(t_snapshotlistview *x)
{
    forward(x, "deleteselectedsnapshot");
}

// Anything but an object atom clears the field, and the refresh then shows a list without rows.
ruv_err refobject_set(t_snapshotlistview *x, void *, long ac, atom *av)
{
    object *o =
        ac > 0 && av && atom_gettype(av) == atomtype_obj ? static_cast<object *>(atom_getobj(av)) : nullptr;
    x->refobject = o;
    refresh(x);
    return RUV_ERR_NONE;
}

// No argument counts as -1, which ends an edit. The refresh does the real work, through
// refreshComponentForSectionRow.
ruv_err rowtoedit_set(t_snapshotlistview *x, void *, long ac, atom *av)
{
    x->rowtoedit = ac > 0 && av ? static_cast<long>(atom_getlong(av)) : -1;
    refresh(x);
    return RUV_ERR_NONE;
}

ruv_err selected_get(t_snapshotlistview *x, void *, long *ac, atom **av)
{
    char alloc = 0;
    // Gives the caller room for one atom if it brought none; the caller then has to free it.
    if (ruv_err e = atom_alloc(ac, av, &alloc)) return e;
    SnapshotListViewComponent *c = component_of(x);
    atom_setlong(*av, c ? c->list->getSelectedSnapshot() : -1);
    return RUV_ERR_NONE;
}

// Ignored without error while there is no component. List rows are one higher than snapshot rows
// because of the header. With 3 snapshots, 3 would select "New...", and fixSelection turns that
// into snapshot 2.
ruv_err selected_set(t_snapshotlistview *x, void *, long ac, atom *av)
{
    SnapshotListViewComponent *c = component_of(x);
    if (ac < 1 || !av || !c) return RUV_ERR_NONE;
    const long row = static_cast<long>(atom_getlong(av));
    if (row < 0)
        c->list->deselectAllRows();
    else
        c->list->selectRow(static_cast<int>(row) + 1);
    c->list->fixSelection();
    c->repaint();
    return RUV_ERR_NONE;
}

}  // namespace

SnapshotListViewComponent *snapshotlistview_component(object *box)
{
    t_snapshotlistview *x = cast(box);
    return x ? component_of(x) : nullptr;
}

void snapshotlistview_refresh(object *box)
{
    if (t_snapshotlistview *x = cast(box)) refresh(x);
}

// Example: from 1 with insertion 3 gives target 2, as taking row 1 out shifts the rows below it;
// from 3 with insertion 1 stays 1. The selection is not adjusted here; mouseUp does that after the
// call.
void snapshotlistview_drop(object *box, long from, long insertion)
{
    t_snapshotlistview *x = cast(box);
    object *o = x ? ref(x) : nullptr;
    if (!o || from < 0) return;
    // A row dropped further down lands before the insertion row, which moves up by one.
    long target = insertion > from ? insertion - 1 : insertion;
    if (target < 0) target = 0;
    {
        ListEdit edit(o);
        object_method(o, S("movesnapshot"), reinterpret_cast<void *>(from), reinterpret_cast<void *>(target));
    }
    if (SnapshotListViewComponent *c = component_of(x)) c->list->updateContent();
}

void snapshotlistview_initclass()
{
    // Made with the snapshot window, by its maker.
    snapshotwindow_initclass();
}

void snapshotlistview_makeclass()
{
    // Makes repeated calls harmless. s_class is set at the very end, once the class is complete.
    if (s_class) return;
    ruvclass *c = class_new("snapshotlistview", M(slv_new), M(slv_free), sizeof(t_snapshotlistview), nullptr,
                            atomtype_gimme, 0);
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 0);
    const std::pair<const char *, method> cant[] = {
        {"newpatcherview", M(slv_newpatcherview)},
        {"patcherview_vis", M(slv_nothing)},
        {"patcherview_invis", M(slv_nothing)},
        {"freepatcherview", M(slv_nothing)},
    };
    // Registered as atomtype_cant because these handlers take a raw view pointer, not atoms.
    for (const auto &[name, fn] : cant) class_addmethod(c, fn, name, atomtype_cant, 0);
    const std::pair<const char *, method> plain[] = {
        {"focusgained", M(slv_focusgained)},         {"focuslost", M(slv_focuslost)},
        {"doubleclicked", M(slv_doubleclicked)},     {"snapshotselected", M(slv_snapshotselected)},
        {"addsnapshot", M(slv_addsnapshot)},         {"renameselectedsnapshot", M(slv_rename)},
        {"toggleembedsnapshot", M(slv_toggleembed)}, {"deleteselectedsnapshot", M(slv_delete)},
    };
    for (const auto &[name, fn] : plain) class_addmethod(c, fn, name, 0);
    symbol *obj = S("object"), *lng = S("long");
    class_addattr(c, attr_offset_new("refobject", obj, 0, nullptr, M(refobject_set),
                                     offsetof(t_snapshotlistview, refobject)));
    // Attributes without accessors read and write the field at its offset, so setting them does
    // not refresh the list. The type given must match the field, as with "char" for focused.
    class_addattr(c, attr_offset_new("owner", obj, 0, nullptr, nullptr, offsetof(t_snapshotlistview, owner)));
    class_addattr(c, attr_offset_new("rowtoedit", lng, 0, nullptr, M(rowtoedit_set),
                                     offsetof(t_snapshotlistview, rowtoedit)));
    class_addattr(
        c, attr_offset_new("draggedrow", lng, 0, nullptr, nullptr, offsetof(t_snapshotlistview, draggedrow)));
    class_addattr(c, attr_offset_new("insertionindex", lng, 0, nullptr, nullptr,
                                     offsetof(t_snapshotlistview, insertionindex)));
    class_addattr(c, attr_offset_new("lastselectedrow", lng, 0, nullptr, nullptr,
                                     offsetof(t_snapshotlistview, lastselectedrow)));
    class_addattr(
        c, attr_offset_new("focused", S("char"), 0, nullptr, nullptr, offsetof(t_snapshotlistview, focused)));
    // Has no field behind it: the value is read from and written to the list's own selection.
    class_addattr(c, attribute_new("selectedsnapshot", lng, 0, M(selected_get), M(selected_set)));
    class_attr_addattr_parse(c, "patching_rect", "default", S("float64"), 0, "0 0 100 100");
    class_register(S("box"), c);
    s_class = c;
}
