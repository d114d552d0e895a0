// The canvas's part in box groups (selecting a group, or one member alone after a
// double click), deleting the selection, the view's clear command, and extracting a
// box from the chain of cords it sits in.
#include <algorithm>
#include <vector>

#include "patcher/view/components/box_component.h"
#include "patcher/view/patcher_component.h"
#include "patcher/view/patcherview_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/jboxgroup.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatchercontroller.h"
#include "ruv/jpatchercontroller_edits.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"

namespace {

// Widens the choice of a grouped box to its whole group, and removes selected boxes and cords
// through the patcher's controller. The clear command reaches the selection only when neither a
// text edit nor a focused box takes it. Deleting a single box with Shift first joins its
// neighbours with new cords, then removes the old cords and the box, all in one transaction. Atom
// arrays received from the calls are freed here after use.
jpatchercontroller *controller_of(object *c)
{
    return reinterpret_cast<jpatchercontroller *>(c);
}

struct Cord {
    object *line;
    object *other;  // the source of an entering cord, the destination of a leaving one
    long port;      // its outlet, or its inlet
};

// The cords entering and leaving the box.
void cords_of(object *patcher, object *box, std::vector<Cord> &in, std::vector<Cord> &out)
{
    for (object *l = jpatcher_get_firstline(patcher); l; l = jpatchline_get_nextline(l)) {
        if (jpatchline_get_box2(l) == box)
            in.push_back({l, jpatchline_get_box1(l), jpatchline_get_outletnum(l)});
        if (jpatchline_get_box1(l) == box)
            out.push_back({l, jpatchline_get_box2(l), jpatchline_get_inletnum(l)});
    }
}

std::vector<atom> midpoints_of(object *line)
{
    long ac = 0;
    atom *av = nullptr;
    std::vector<atom> out;
    // The call fills in an array that is freed below, so the atoms are copied out first. A failed
    // read, or a cord without midpoints, gives an empty result.
    if (object_attr_getvalueof(line, gensym("midpoints"), &ac, &av) == RUV_ERR_NONE && av)
        out.assign(av, av + ac);
    if (av) sysmem_freeptr(av);
    return out;
}

bool shift_held()
{
    return juce::ModifierKeys::currentModifiers.isShiftDown();
}

}  // namespace

// Returns false for a null box or one in no group, leaving selection and list alone. Otherwise,
// with a list the boxes are appended and the selection stays as it is; without one they replace
// the selection.
bool PatcherComponent::handleBoxGroup(BoxComponent *box, std::vector<SelectableComponent *> *list)
{
    if (!box) return false;
    long n = 0;
    atom *members = nullptr;
    if (jboxgroup_boxes_forbox(box->getBox(), &n, &members) != 0 || n < 1 || !members) {
        if (members) sysmem_freeptr(members);
        return false;
    }
    BoxComponent *alone = getGroupIndividualSelection();
    bool inGroup = false;
    for (long i = 0; i < n && alone; ++i) inGroup = inGroup || atom_getobj(members + i) == alone->getBox();
    // Once a member of this group is selected alone, choosing another member moves that state to
    // it instead of widening to the group. Choosing a box of a different group ends the state.
    if (alone && inGroup) {
        setGroupIndividualSelection(box);
        if (list) {
            list->push_back(box);
        } else {
            deselectAll();
            boxSelection_.select(box);
        }
    } else {
        setGroupIndividualSelection(nullptr);
        if (list) {
            for (long i = 0; i < n; ++i)
                if (BoxComponent *c = boxComponentFromBox(static_cast<object *>(atom_getobj(members + i))))
                    list->push_back(c);
        } else {
            setSelectedBoxes(n, members);
        }
    }
    sysmem_freeptr(members);
    return true;
}

void PatcherComponent::deleteSelection()
{
    if (!controller_) return;
    auto *c = controller_of(controller_);
    // Boxes and cords go in two separate edits, so they are wrapped together: 2 boxes and 1 cord
    // open a transaction here, 2 boxes alone do not.
    const bool both = boxSelection_.size() > 0 && lineSelection_.size() > 0;
    bool open = false;
    if (both) {
        jpatchercontroller_begintransaction_localized(c, gensym("delete"));
        open = true;
    } else if (boxSelection_.size() == 1 && shift_held()) {
        object *box = boxSelection_.items()[0]->getObject();
        if (canBoxBeExtracted(patcher_, box)) {
            jpatchercontroller_begintransaction_localized(c, gensym("extract"));
            open = true;
            // This must run while the box and its cords still exist, since the ports and midpoints
            // of the new cords are read from them. The box itself is removed further down.
            extractBox(patcher_, box);
        }
    }
    long n = 0;
    atom *boxes = nullptr;
    if (boxSelection_.size() > 0 && boxSelection_.getSelectedObjects(&n, &boxes, 0, 0) == 0 && n > 0)
        jpatchercontroller_removeobjects(c, n, boxes);
    if (boxes) sysmem_freeptr(boxes);
    // Removing the boxes took their cords with them, and out of the selection.
    n = 0;
    atom *lines = nullptr;
    if (lineSelection_.size() > 0 && lineSelection_.getSelectedObjects(&n, &lines, 0, 0) == 0 && n > 0)
        jpatchercontroller_removelines(c, n, lines);
    if (lines) sysmem_freeptr(lines);
    if (open) jpatchercontroller_endtransaction(c);
}

void PatcherComponent::menu_clear()
{
    patcherview *v = patcherview_cast(view_);
    if (!v || v->mappingmode) return;
    if (BoxComponent *edit = getCurrentEditBox()) {
        // The highlighted text of the edit goes.
        edit->menu_clear();
        return;
    }
    if (BoxComponent *focused = getFocusedChildBoxComponent()) {
        object *o = jbox_get_object(focused->getBox());
        symbol *keep = gensym("unlockedinteraction_continuousfocus");
        // In an unlocked view a focused object keeps the command only if it has this method and
        // the method answers nonzero. An interacting object without bclear still stops the
        // deletion of the selection.
        const bool interacting = getLocked() || (o && zgetfn(o, keep) && object_method(o, keep));
        if (interacting) {
            if (o && zgetfn(o, gensym("bclear"))) object_method(o, gensym("bclear"), view_);
            return;
        }
    }
    deleteSelection();
}

bool PatcherComponent::canBoxBeExtracted(object *patcher, object *box) const
{
    if (!patcher || !box || jbox_numinlets(reinterpret_cast<jbox *>(box)) < 1 ||
        jbox_numoutlets(reinterpret_cast<jbox *>(box)) < 1)
        return false;
    std::vector<Cord> in, out;
    cords_of(patcher, box, in, out);
    if (in.empty() || out.empty()) return false;
    // All cords must use the first inlet and the first outlet; one cord at another port rules the
    // box out.
    for (const Cord &e : in)
        if (jpatchline_get_inletnum(e.line) != 0) return false;
    for (const Cord &l : out)
        if (jpatchline_get_outletnum(l.line) != 0) return false;
    // Each source must be able to feed each destination directly: with 2 entering and 3 leaving
    // cords, 6 pairs are tested, and one refusal is enough for false.
    for (const Cord &e : in)
        for (const Cord &l : out)
            if (!jbox_outletcanconnecttoinlet(reinterpret_cast<jbox *>(l.other),
                                              reinterpret_cast<jbox *>(e.other), e.port, l.port))
                return false;
    return true;
}

void PatcherComponent::extractBox(object *patcher, object *box)
{
    if (!controller_ || !patcher || !box) return;
    auto *c = controller_of(controller_);
    std::vector<Cord> in, out;
    // Collected before anything is connected, so the new cords are not among those removed at the
    // end.
    cords_of(patcher, box, in, out);
    for (const Cord &e : in) {
        const std::vector<atom> before = midpoints_of(e.line);
        for (const Cord &l : out) {
            std::vector<atom> points = before;
            const std::vector<atom> after = midpoints_of(l.line);
            // The new cord bends where the two old ones did, in order from source to destination:
            // 4 atoms before and 2 after make 6.
            points.insert(points.end(), after.begin(), after.end());
            jpatchercontroller_connectobjects(c, e.other, e.port, l.other, l.port, nullptr);
            if (points.empty()) continue;
            // The new cord is looked up by its two ends to get its midpoints; if connecting made
            // none, this pair is passed over.
            object *made = jpatcher_findpatchline(reinterpret_cast<jpatcher *>(patcher), e.other, e.port,
                                                  l.other, l.port);
            if (!made) continue;
            atom target;
            atom_setobj(&target, made);
            jpatchercontroller_setattr(c, 1, &target, gensym("midpoints"), 0,
                                       static_cast<long>(points.size()), points.data());
        }
    }
    std::vector<atom> doomed;
    for (const std::vector<Cord> *side : {&in, &out})
        for (const Cord &k : *side) {
            atom a;
            atom_setobj(&a, k.line);
            doomed.push_back(a);
        }
    jpatchercontroller_removelines(c, static_cast<long>(doomed.size()), doomed.data());
}
