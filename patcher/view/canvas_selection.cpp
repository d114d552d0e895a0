// The canvas's selection of boxes and cords as the view and the controller use it
// (atoms in, atoms out, hidden objects), the box whose text is edited, the sizing
// handles of selected boxes, and the edit commands that act on the selection
// through the patcher's controller.
#include <algorithm>

#include "patcher/document/jpatcher_internal.h"
#include "patcher/view/components/box_sizing_component.h"
#include "patcher/view/components/patchline_handle_component.h"
#include "patcher/view/patcher_component.h"
#include "patcher/view/patcherview_internal.h"
#include "ruv/atom.h"
#include "ruv/boxstyle.h"
#include "ruv/color.h"
#include "ruv/colorpanel.h"
#include "ruv/attr.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatcher_geometry.h"
#include "ruv/jpatchercontroller_edits.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/prefs.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"

namespace {

patcherview *PVc(object *view)
{
    return patcherview_cast(view);
}

jpatchercontroller *CTL(object *controller)
{
    return reinterpret_cast<jpatchercontroller *>(controller);
}

// While this holds, the selection getters report failure and the edit commands return at once. A
// null view counts as not mapping.
bool mapping(object *view)
{
    patcherview *v = PVc(view);
    return v && v->mappingmode;
}

// The previous setting of the controller's "no paste offset" flag.
long disable_offset(object *controller, long on)
{
    if (!controller) return 0;
    atom a, rv{};
    atom_setlong(&a, on);
    object_method_typed(controller, gensym("disableoffset"), 1, &a, &rv);
    return atom_getlong(&rv);
}

// Frees atoms that getSelectedBoxes allocated.
struct AtomList {
    long count = 0;
    atom *atoms = nullptr;
    // Frees the atoms on whichever return path a command takes. Keep it a local that is filled
    // through the addresses of its members, since a copy would free the same block a second time.
    ~AtomList()
    {
        if (atoms) sysmem_freeptr(atoms);
    }
};

}  // namespace

// ---- selection ----

long PatcherComponent::getSelectedBoxes(long *count, atom **atoms, long leading, long trailing)
{
    if (mapping(view_)) {
        if (count) *count = 0;
        if (atoms) *atoms = nullptr;
        return -1;
    }
    return boxSelection_.getSelectedObjects(count, atoms, leading, trailing);
}

long PatcherComponent::getSelectedLines(long *count, atom **atoms)
{
    if (mapping(view_)) {
        if (count) *count = 0;
        if (atoms) *atoms = nullptr;
        return -1;
    }
    return lineSelection_.getSelectedObjects(count, atoms, 0, 0);
}

namespace {

// Turns atoms into components in the order given. Atoms that name no box, and boxes without a
// component on this canvas, are dropped without an error, and a null array gives an empty result
// whatever the count.
std::vector<SelectableComponent *> box_components(const PatcherComponent &canvas, long count, atom *atoms,
                                                  bool presentation)
{
    std::vector<SelectableComponent *> out;
    auto *p = reinterpret_cast<jpatcher *>(canvas.getPatcher());
    for (long i = 0; i < count && atoms; ++i) {
        object *box = jpatcher_boxfromatom(p, atoms + i);
        BoxComponent *c = box ? canvas.boxComponentFromBox(box) : nullptr;
        if (!c) continue;
        if (presentation && !reinterpret_cast<jbox *>(box)->presentation) continue;
        out.push_back(c);
    }
    return out;
}

std::vector<SelectableComponent *> line_components(const PatcherComponent &canvas, long count, atom *atoms)
{
    std::vector<SelectableComponent *> out;
    for (long i = 0; i < count && atoms; ++i) {
        if (atom_gettype(atoms + i) != atomtype_obj) continue;
        // The table is searched by address alone, so an atom naming a freed object
        // or another patcher's cord finds nothing.
        if (auto *c = canvas.lineComponentFromLine(static_cast<object *>(atom_getobj(atoms + i))))
            out.push_back(c);
    }
    return out;
}

}  // namespace

void PatcherComponent::setSelectedBoxes(long count, atom *atoms)
{
    // Atoms that begin with the selected boxes, in their order, only add what follows
    // them: the boxes already there need not be looked up again.
    const auto &items = boxSelection_.items();
    // Counts how many leading atoms match the present selection. With A and B selected, atoms A B
    // C give 2 and only C is added; B A C gives 0 and A alone fails the count test, so both
    // replace the selection as a whole.
    size_t same = 0;
    if (atoms && count >= static_cast<long>(items.size()))
        while (same < items.size() && atom_gettype(atoms + same) == atomtype_obj &&
               atom_getobj(atoms + same) == items[same]->getObject())
            ++same;
    if (same > 0 && same == items.size()) {
        addBoxesToSelection(count - static_cast<long>(same), atoms + same);
        return;
    }
    boxSelection_.setSelectedComponents(box_components(*this, count, atoms, getPresentation()));
}

void PatcherComponent::setSelectedLines(long count, atom *atoms)
{
    // Cords can't be set as selected in presentation mode; the call leaves the cord selection as
    // it was instead of clearing it.
    if (getPresentation()) return;
    lineSelection_.setSelectedComponents(line_components(*this, count, atoms));
}

void PatcherComponent::addBoxesToSelection(long count, atom *atoms)
{
    for (SelectableComponent *c : box_components(*this, count, atoms, getPresentation()))
        boxSelection_.select(c);
}

void PatcherComponent::addLinesToSelection(long count, atom *atoms)
{
    for (SelectableComponent *c : line_components(*this, count, atoms)) lineSelection_.select(c);
}

bool PatcherComponent::isBoxSelected(object *box) const
{
    BoxComponent *c = boxComponentFromBox(box);
    return c && boxSelection_.isSelected(c);
}

void PatcherComponent::deselectAll()
{
    boxSelection_.deselectAll();
    lineSelection_.deselectAll();
}

namespace {

template <typename Components, typename Hidden>
long hidden_objects(const Components &components, Hidden hidden, long *count, atom **atoms)
{
    // Null output pointers are refused before anything is written. Past this test the outputs are
    // always set: to zero and null if nothing is hidden or the allocation fails, otherwise to an
    // array that the caller owns and frees with sysmem_freeptr.
    if (!count || !atoms) return -1;
    std::vector<object *> found;
    for (const auto &c : components)
        if (hidden(c->getObject())) found.push_back(c->getObject());
    *count = 0;
    *atoms = nullptr;
    if (found.empty()) return -1;
    *atoms = static_cast<atom *>(sysmem_newptrclear(static_cast<long>(found.size() * sizeof(atom))));
    if (!*atoms) return -1;
    for (size_t i = 0; i < found.size(); ++i) atom_setobj(*atoms + i, found[i]);
    *count = static_cast<long>(found.size());
    return 0;
}

bool among(object *o, long count, atom *atoms)
{
    for (long i = 0; i < count && atoms; ++i)
        if (atom_gettype(atoms + i) == atomtype_obj && atom_getobj(atoms + i) == o) return true;
    return false;
}

}  // namespace

long PatcherComponent::getHiddenBoxes(long *count, atom **atoms)
{
    return hidden_objects(
        boxComponents_, [](object *b) { return jbox_get_hidden(b) != 0; }, count, atoms);
}

long PatcherComponent::getHiddenLines(long *count, atom **atoms)
{
    return hidden_objects(
        lineComponents_, [](object *l) { return jpatchline_get_hidden(l) != 0; }, count, atoms);
}

long PatcherComponent::setHiddenBoxes(long count, atom *atoms)
{
    // Sets the state of every box instead of adding to it: a box missing from the atoms is shown
    // again, and an empty list shows them all.
    for (auto &c : boxComponents_) jbox_set_hidden(c->getBox(), among(c->getBox(), count, atoms) ? 1 : 0);
    return 0;
}

long PatcherComponent::setHiddenLines(long count, atom *atoms)
{
    for (auto &c : lineComponents_)
        jpatchline_set_hidden(c->getLine(), among(c->getLine(), count, atoms) ? 1 : 0);
    return 0;
}

void PatcherComponent::notifySelectionChanged(symbol *type, SelectableComponent *changed)
{
    // A selection change forgets the last duplicate, so the next menu_dup doesn't repeat an offset
    // measured from other boxes. menu_dup therefore has to store its span as its last step.
    gesture_.lastDuplicateSpan = {0, 0, 0, 0};
    if (gesture_.inDrag) gesture_.selectionChangedInDrag = true;
    if (type == gensym("patchline")) {
        if (!changed) {
            refreshSelectedBadges();
        } else {
            if (auto *line = dynamic_cast<PatchlineComponent *>(changed)) line->updateBadge();
            if (!badgeRefresh_.run) badgeRefresh_.run = [this] { refreshSelectedBadges(); };
            // Requests made before the callback runs merge into one, so selecting 200 cords one by
            // one gives 200 single updates and one full refresh, not 200 full ones.
            badgeRefresh_.triggerAsyncUpdate();
        }
    }
    colorpanel_notify_selection_changed(this);
}

void PatcherComponent::refreshSelectedBadges()
{
    badgeRefresh_.cancelPendingUpdate();
    for (SelectableComponent *c : lineSelection_.items())
        if (auto *line = dynamic_cast<PatchlineComponent *>(c)) line->updateBadge();
}

namespace {

bool colour_attribute(object *o, symbol *name, jrgba *colour)
{
    return name && name != gensym("") && object_attr_get(o, name) &&
           object_attr_getjrgba(o, name, colour) == RUV_ERR_NONE;
}

// The colour panel asks a canvas for its selection's colour through this.
[[maybe_unused]] const bool g_selection_colour_installed = [] {
    // Registered during static initialisation. The void pointer is cast straight back to
    // PatcherComponent, so the panel must hand over the same pointer that notifySelectionChanged
    // gave it, not one to a base class.
    colorpanel_setselectioncolorquery([](void *canvas, jrgba *colour) -> long {
        return static_cast<PatcherComponent *>(canvas)->getColorOfSelection(colour);
    });
    return true;
}();

}  // namespace

long PatcherComponent::getColorOfSelection(jrgba *colour) const
{
    if (!colour) return 0;
    // Cords are asked before boxes, and the first object with a readable colour answers for the
    // whole selection; later ones with a different colour aren't compared.
    for (SelectableComponent *c : lineSelection_.items())
        if (object *line = c ? c->getObject() : nullptr) {
            if (colour_attribute(line, gensym("color"), colour)) return 1;
        }
    for (SelectableComponent *c : boxSelection_.items()) {
        object *box = c ? c->getObject() : nullptr;
        if (!box) continue;
        // A box can name its main colour attribute in colorattrname. That name is tried first,
        // then color itself, then the attribute that the style map gives for color.
        symbol *named = object_attr_get(box, gensym("colorattrname")) ? object_attr_getsym(box, gensym("colorattrname"))
                                                                        : nullptr;
        if (colour_attribute(box, named, colour) || colour_attribute(box, gensym("color"), colour) ||
            colour_attribute(box, object_attr_attrname_forstylemap(box, gensym("color")), colour))
            return 1;
    }
    return 0;
}

// ---- sizing handles ----

BoxSizingComponent *PatcherComponent::createBoxSizingComponent(BoxComponent *box, int mode, int position)
{
    if (!box) return nullptr;
    sizingComponents_.push_back(std::make_unique<BoxSizingComponent>(box, mode, position));
    // The index keeps iterators into sizingComponents_, so that container must leave them valid
    // when other handles are added or erased, as std::list does. The returned pointer stays owned
    // by the container.
    sizingByBox_[box].push_back(std::prev(sizingComponents_.end()));
    return sizingComponents_.back().get();
}

void PatcherComponent::freeBoxSizingComponentsForBoxComponent(BoxComponent *box)
{
    auto found = sizingByBox_.find(box);
    if (found == sizingByBox_.end()) return;
    // The newest first, as a scan from the end of all handles would meet them.
    for (auto it = found->second.rbegin(); it != found->second.rend(); ++it) {
        (**it)->retire();
        retiredSizing_.push_back(*it);
    }
    // With the entry gone, a second call for the same box returns early. Otherwise the same
    // iterators would be retired twice and erased twice in deleteRetiredHandles.
    sizingByBox_.erase(found);
    if (!retiredDeletion_.run) retiredDeletion_.run = [this] { deleteRetiredHandles(); };
    // Retired handles stay allocated until the message loop runs the callback, so code still
    // running inside one of them isn't left on a destroyed object.
    retiredDeletion_.triggerAsyncUpdate();
}

void PatcherComponent::retirePatchlineHandle(std::unique_ptr<PatchlineHandleComponent> handle)
{
    if (!handle) return;
    handle->retire();
    retiredLineHandles_.push_back(std::move(handle));
    if (!retiredDeletion_.run) retiredDeletion_.run = [this] { deleteRetiredHandles(); };
    retiredDeletion_.triggerAsyncUpdate();
}

void PatcherComponent::deleteRetiredHandles()
{
    retiredDeletion_.cancelPendingUpdate();
    if (retiredSizing_.empty() && retiredLineHandles_.empty()) return;
    juce::Component *layer = getHideWhenDraggingLayer();
    // Many at once: the layer lets go of all its children from the last, which costs
    // no search, and takes back those that stay, in their order.
    if (layer && retiredSizing_.size() + retiredLineHandles_.size() > 16 && !layer->hasKeyboardFocus(true)) {
        std::vector<juce::Component *> kept;
        // A sizing handle stays while it still names a box, a cord handle while it isn't retired,
        // and other children stay in any case. They are collected first because removeAllChildren
        // empties the list being read.
        for (juce::Component *c : layer->getChildren()) {
            auto *h = dynamic_cast<BoxSizingComponent *>(c);
            auto *l = h ? nullptr : dynamic_cast<PatchlineHandleComponent *>(c);
            if (h ? h->getBoxComponent() != nullptr : !l || !l->retired()) kept.push_back(c);
        }
        layer->removeAllChildren();
        for (juce::Component *c : kept) layer->addChildComponent(c);
    }
    for (auto it = retiredSizing_.rbegin(); it != retiredSizing_.rend(); ++it) sizingComponents_.erase(*it);
    retiredSizing_.clear();
    retiredLineHandles_.clear();
}

// ---- the box being edited ----

PatcherComponent *PatcherComponent::getTopLevelPatcherComponent()
{
    PatcherComponent *top = this;
    // The walk goes on to the root instead of stopping at the first canvas found, so in a nest of
    // three the outermost is returned. A canvas that isn't nested returns itself.
    for (juce::Component *c = getParentComponent(); c; c = c->getParentComponent())
        if (auto *outer = dynamic_cast<PatcherComponent *>(c)) top = outer;
    return top;
}

void PatcherComponent::setCurrentEditBox(BoxComponent *box)
{
    PatcherComponent *top = getTopLevelPatcherComponent();
    // One box at most is edited in a whole nest of canvases, and the outermost remembers which
    // canvas has it. The other canvas lets go first: its nested call ends by setting the owner to
    // null, so this canvas must claim ownership afterwards.
    if (top->editBoxOwner_ && top->editBoxOwner_ != this) {
        PatcherComponent *other = top->editBoxOwner_;
        top->editBoxOwner_ = nullptr;
        other->setCurrentEditBox(nullptr);
    }
    BoxComponent *old = editBox_.getComponent();
    if (old && old != box) {
        old->invalidateFrame();
        old->repaint();
    }
    editBox_ = box;
    top->editBoxOwner_ = box ? this : nullptr;
    // Sent once the box and its owner are both in place, so a listener that reads them back sees
    // the new state.
    if (patcherview *v = PVc(view_)) patcherview_notify_attr(v, gensym("editbox"));
}

BoxComponent *PatcherComponent::getFocusedChildBoxComponent() const
{
    // The nearest box above the focused component decides. If that box lives on a canvas nested
    // inside one of this canvas's boxes, the answer is null rather than the outer box.
    for (juce::Component *c = juce::Component::getCurrentlyFocusedComponent(); c; c = c->getParentComponent())
        if (auto *box = dynamic_cast<BoxComponent *>(c)) return &box->getCanvas() == this ? box : nullptr;
    return nullptr;
}

// ---- edit commands ----

namespace {

// A box of this canvas that holds the keyboard focus while it interacts: the view
// is locked, or the box keeps its focus in unlocked use.
BoxComponent *focused_interacting(const PatcherComponent &canvas)
{
    BoxComponent *box = canvas.getFocusedChildBoxComponent();
    if (!box) return nullptr;
    if (canvas.getLocked()) return box;
    object *b = box->getBox();
    symbol *m = gensym("unlockedinteraction_continuousfocus");
    return zgetfn(b, m) && object_method(b, m) ? box : nullptr;
}

// True means the command belongs to the focused box, even if it has no method for it or its own
// command is disabled; the caller then stops, and the selected boxes are left alone.
bool send_to_focused(const PatcherComponent &canvas, const char *message)
{
    BoxComponent *box = focused_interacting(canvas);
    if (!box) return false;
    object *b = box->getBox();
    if (zgetfn(b, gensym(message))) {
        object_method(b, gensym(message), canvas.getView());
    } else if (zgetfn(b, gensym("getcommandenabled"))) {
        // A box with its own edit commands takes "cut", "copy" and "paste" by name.
        symbol *command = gensym(message + 1);
        // Skipping the leading b turns bcut into cut, so messages passed here have to be a b
        // followed by the command's name.
        if (zgetfn(b, command) && object_method(b, gensym("getcommandenabled"), command)) object_method(b, command);
    }
    return true;
}

}  // namespace

void PatcherComponent::menu_cut()
{
    if (mapping(view_)) return;
    // A box's text being edited takes the command in its own editor.
    if (BoxComponent *edit = getCurrentEditBox()) {
        edit->menu_cut();
        return;
    }
    if (send_to_focused(*this, "bcut")) return;
    AtomList boxes;
    if (getSelectedBoxes(&boxes.count, &boxes.atoms) != 0 || boxes.count == 0) return;
    jpatchercontroller_cutboxes(CTL(controller_), boxes.count, boxes.atoms);
}

void PatcherComponent::menu_copy(bool compressed)
{
    if (mapping(view_)) return;
    // A box's text being edited takes the command in its own editor.
    if (BoxComponent *edit = getCurrentEditBox()) {
        edit->menu_copy();
        return;
    }
    if (send_to_focused(*this, "bcopy")) return;
    AtomList boxes;
    if (getSelectedBoxes(&boxes.count, &boxes.atoms) != 0 || boxes.count == 0) return;
    jpatchercontroller_copyboxes(CTL(controller_), boxes.count, boxes.atoms, compressed ? 1 : 0);
}

void PatcherComponent::menu_paste(bool atMouse)
{
    if (mapping(view_)) return;
    // A box's text being edited takes the command in its own editor.
    if (BoxComponent *edit = getCurrentEditBox()) {
        edit->menu_paste();
        return;
    }
    if (send_to_focused(*this, "bpaste")) return;
    lineSelection_.deselectAll();
    auto *c = CTL(controller_);
    // The controller is pointed at this view just for the paste and set back to null after it, so
    // an early return must not be added in between.
    jpatchercontroller_setpatcherview(c, view_);
    if (atMouse)
        jpatchercontroller_pasteat(c, lastMouseDown_.x, lastMouseDown_.y);
    else
        jpatchercontroller_paste(c);
    jpatchercontroller_setpatcherview(c, nullptr);
}

void PatcherComponent::menu_dup()
{
    if (mapping(view_) || getLocked()) return;
    if (BoxComponent *edit = getCurrentEditBox()) {
        // Ending the edit may delete the box, so it is reached through a SafePointer afterwards.
        // If it survives, it joins the selection and is duplicated with the other boxes.
        juce::Component::SafePointer<BoxComponent> alive(edit);
        edit->endEdit();
        setCurrentEditBox(nullptr);
        if (alive) boxSelection_.select(alive.getComponent());
    }
    AtomList boxes;
    if (getSelectedBoxes(&boxes.count, &boxes.atoms) != 0 || boxes.count == 0) return;
    rect span{0, 0, 0, 0};
    jpatcher_boxspan(reinterpret_cast<jpatcher *>(patcher_), view_, boxes.count, boxes.atoms, &span);
    auto *c = CTL(controller_);
    jpatchercontroller_setpatcherview(c, view_);
    const auto last = gesture_.lastDuplicateSpan;
    bool offsetSet = false;
    if (last[2] != 0 || last[3] != 0) {
        // The distance of the boxes from the previous span becomes the next step. With the last
        // span at (100, 100) and the boxes now at (150, 120), ox and oy are 50 and 20, and the
        // copies are expected at (200, 140).
        const double ox = span.x - last[0], oy = span.y - last[1];
        bool use = true;
        if (preferences_getlong(gensym("constrainduplicates"))) {
            // Only the top left corner is tested. If the view has no getvisiblecanvasrect method
            // the rectangle stays empty, no point lies in it and the offset isn't used.
            rect visible{0, 0, 0, 0};
            if (zgetfn(view_, gensym("getvisiblecanvasrect")))
                object_method(view_, gensym("getvisiblecanvasrect"), &visible);
            const double px = span.x + ox, py = span.y + oy;
            use = px >= visible.x && px < visible.x + visible.width && py >= visible.y &&
                  py < visible.y + visible.height;
        }
        if (use) {
            jpatcher_setoffset(reinterpret_cast<jpatcher *>(patcher_), ox, oy);
            disable_offset(controller_, 1);
            offsetSet = true;
        }
    }
    lineSelection_.deselectAll();
    jpatchercontroller_duplicateboxes(c, boxes.count, boxes.atoms);
    jpatchercontroller_setpatcherview(c, nullptr);
    disable_offset(controller_, 0);
    if (offsetSet) jpatcher_setoffset(reinterpret_cast<jpatcher *>(patcher_), 0, 0);
    // This is the span of the originals, measured before duplication. It goes in after the
    // selection changes above, which would have zeroed it.
    gesture_.lastDuplicateSpan = {span.x, span.y, span.width, span.height};
}
