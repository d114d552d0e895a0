// The tour stop's holder: the "tourholder" class and its component, which dims the
// tour window around the stop's canvas, cuts the masks' holes, hands presses in a hole
// to the toolbar underneath and wipes the stop in and out.
#include "patcher/view/tour_holder.h"

#include <cmath>

#include "kernel/objects/class_internal.h"
#include "patcher/view/patcher_frame.h"
#include "patcher/view/patcher_toolbar_item.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

symbol *S(const char *s)
{
    return gensym(s);
}

template <typename F>
method M(F f)
{
    // Drops the function's type, so the compiler can't check that a handler's parameters match the
    // arguments its message is sent with.
    return reinterpret_cast<method>(f);
}

// The guide is looked up on the view's patcher under "__tourguide__". No view, no patcher, no
// entry or an object that is no good all answer null.
object *guide_of_view(object *view)
{
    object *patcher = view ? patcherview_get_patcher(view) : nullptr;
    object *guide = nullptr;
    if (patcher) object_obex_lookup(patcher, S("__tourguide__"), &guide);
    return guide && !object_isnogood(guide) ? guide : nullptr;
}

PatcherFrameComponent *frame_of(object *view)
{
    // Stays null when the view leaves the out argument unfilled, so callers take null as "no
    // frame".
    PatcherFrameComponent *frame = nullptr;
    if (view && !object_isnogood(view)) object_method(view, S("getframecomponent"), &frame);
    return frame;
}

}  // namespace

TourHolderComponent::TourHolderComponent(object *patcherView) : patcherView_(patcherView)
{
    setOpaque(false);
    juce::Component *canvas = nullptr;
    if (patcherView_) object_method(patcherView_, S("patchercomponent"), &canvas);
    guide_ = guide_of_view(patcherView_);
    setPatcherComponent(canvas);
}

TourHolderComponent::~TourHolderComponent()
{
    // False leaves the holder where it is instead of jumping to the animation's final bounds.
    juce::Desktop::getInstance().getAnimator().cancelAnimation(this, false);
    setPatcherComponent(nullptr);
}

// Asks the guide afresh on each call instead of keeping the pointer, as the guide may have gone
// bad since. Callers must handle null.
TourFacts *TourHolderComponent::facts() const
{
    if (!guide_ || object_isnogood(guide_)) return nullptr;
    return static_cast<TourFacts *>(object_method(guide_, S("gettourfacts")));
}

void TourHolderComponent::setPatcherComponent(juce::Component *canvas)
{
    // Removing a child doesn't delete it: the holder shows the canvas but doesn't own it.
    if (juce::Component *old = canvas_.getComponent()) removeChildComponent(old);
    canvas_ = canvas;
    if (canvas) addAndMakeVisible(canvas);
}

juce::Rectangle<int> TourHolderComponent::ownerArea() const
{
    PatcherFrameComponent *frame = frame_of(ownerView_);
    if (!frame) return getBounds();
    juce::Rectangle<int> area = frame->getLocalBounds();
    // The drawer's width comes off the right: a frame 800 wide with a drawer of 250 leaves 550. A
    // drawer wider than the frame gives 0, not a negative width.
    area.setWidth(std::max(0, area.getWidth() - frame->getDrawerWidth()));
    return area;
}

void TourHolderComponent::setOwnerView(object *view)
{
    if (!view) return;
    ownerView_ = view;
    PatcherFrameComponent *frame = frame_of(view);
    if (!frame) return;
    // Added without being made visible, so that vis can wipe it in. The bounds must be set before
    // vis, because animateVisible takes the current bounds as the full area to grow to.
    frame->addChildComponent(this);
    setBounds(ownerArea());
    // Called outright because setBounds skips resized when the size is unchanged, and the canvas
    // may still need centring.
    resized();
    vis();
}

void TourHolderComponent::updateOwnerRect()
{
    if (!frame_of(ownerView_)) return;
    setBounds(ownerArea());
    resized();
    repaint();
}

// The canvas sits centred on the holder, at whole pixels.
void TourHolderComponent::resized()
{
    juce::Component *canvas = canvas_.getComponent();
    if (!canvas) return;
    // Each half is rounded down by itself: a canvas 300 wide in a holder 801 wide sits at 400 -
    // 150 = 250.
    const int cx = getWidth() / 2, cy = getHeight() / 2;
    canvas->setTopLeftPosition(cx - canvas->getWidth() / 2, cy - canvas->getHeight() / 2);
}

void TourHolderComponent::vis()
{
    // Showing the view asks its holder to show again: that inner call is this one.
    if (showing_) return;
    // Resets the flag on every way out, so a later vis is not taken for the inner call.
    const juce::ScopedValueSetter<bool> showing(showing_, true);
    if (patcherView_ && !patcherview_get_visible(patcherView_)) patcherview_set_visible(patcherView_, 1);
    // Recorded before the wipe starts: animateVisible narrows the holder to one pixel, and resized
    // then moves the canvas to suit that width.
    if (juce::Component *canvas = canvas_.getComponent()) canvasRect_ = canvas->getBounds();
    animateVisible();
}

void TourHolderComponent::invis()
{
    if (patcherView_ && patcherview_get_visible(patcherView_)) patcherview_set_visible(patcherView_, 0);
    TourFacts *f = facts();
    // With no facts, a guide being freed or no parent, the holder is hidden at once without a
    // wipe.
    if (!f || f->freeing || !getParentComponent()) {
        setVisible(false);
        return;
    }
    animateInvisible();
}

void TourHolderComponent::animateVisible()
{
    TourFacts *f = facts();
    if (!f || f->step == 0 || !getParentComponent()) {
        setVisible(true);
        return;
    }
    const juce::Rectangle<int> full = getBounds();
    // The wipe starts from a one-pixel column at the right edge for a negative step and at the
    // left edge otherwise. For an area from 0 to 550, step -1 starts at x 549 and grows leftwards;
    // step 1 starts at 0 and grows rightwards. Step 0 was shown above without a wipe.
    const int x = f->step < 0 ? full.getRight() - 1 : full.getX();
    setBounds(x, full.getY(), 1, full.getHeight());
    setVisible(true);
    juce::Desktop::getInstance().getAnimator().animateComponent(this, full, 1.0f, kWipeMs, false,
                                                                kWipeStartSpeed, kWipeEndSpeed);
}

void TourHolderComponent::animateInvisible()
{
    TourFacts *f = facts();
    const juce::Rectangle<int> full = getBounds();
    // The edges are the reverse of the wipe in: a positive step shrinks to the right edge,
    // anything else to the left. With step 1 a stop therefore enters from the left and leaves to
    // the right.
    const int x = f && f->step > 0 ? full.getRight() - 1 : full.getX();
    // The true argument animates a snapshot in place of the holder, which is why the holder itself
    // can be hidden right away while the wipe still runs.
    juce::Desktop::getInstance().getAnimator().animateComponent(
        this, {x, full.getY(), 1, full.getHeight()}, 1.0f, kWipeMs, true, kWipeStartSpeed, kWipeEndSpeed);
    setVisible(false);
}

// The overlay covers everything but the holes; the canvas, a child, draws over it.
void TourHolderComponent::paint(juce::Graphics &g)
{
    TourFacts *f = facts();
    if (!f) return;
    for (const rect &r : f->maskRects) {
        // Holes are rounded outwards so a partly covered pixel stays clear: x 10.4 with width 20.2
        // reaches 30.6 and cuts pixels 10 up to 31, 21 in all.
        const int x0 = static_cast<int>(std::floor(r.x)), y0 = static_cast<int>(std::floor(r.y));
        const int x1 = static_cast<int>(std::ceil(r.x + r.width)),
                  y1 = static_cast<int>(std::ceil(r.y + r.height));
        g.excludeClipRegion({x0, y0, x1 - x0, y1 - y0});
    }
    g.setColour(juce::Colour::fromFloatRGBA(
        static_cast<float>(f->overlay.red), static_cast<float>(f->overlay.green),
        static_cast<float>(f->overlay.blue), static_cast<float>(f->overlay.alpha)));
    // Fills only what is left of the clip region, so the excluded holes stay undimmed.
    g.fillAll();
}

// The nearest toolbar item at or above the component decides. If its item has a menu, any part of
// it counts; otherwise only its control component and what lies inside that count, not the space
// around it.
bool TourHolderComponent::isToolbarControl(juce::Component *c)
{
    for (juce::Component *p = c; p; p = p->getParentComponent())
        if (auto *item = dynamic_cast<PatcherToolbarItemComponent *>(p)) {
            if (item->getItem() && item->getItem()->menu) return true;
            juce::Component *control = item->getControlComponent();
            return control && (c == control || control->isParentOf(c));
        }
    return false;
}

// The deepest component of the frame under the screen point, looking past the holder.
juce::Component *TourHolderComponent::toolbarControlAt(juce::Point<int> screen) const
{
    juce::Component *found = nullptr;
    std::function<void(juce::Component *)> visit = [&](juce::Component *c) {
        // Children are tried from the last, which is drawn on top, to the first, so the frontmost
        // match wins.
        for (int i = c->getNumChildComponents(); --i >= 0;) {
            juce::Component *child = c->getChildComponent(i);
            // The holder lies over the frame and would otherwise be searched itself.
            if (child == this || !child->isShowing()) continue;
            if (!child->getScreenBounds().contains(screen)) continue;
            if (isToolbarControl(child)) found = child;
            // Goes on below a match, so a control nested deeper replaces the one just found.
            visit(child);
            if (found) return;
        }
    };
    if (juce::Component *parent = getParentComponent()) visit(parent);
    return found;
}

void TourHolderComponent::mouseDown(const juce::MouseEvent &e)
{
    TourFacts *f = facts();
    if (!f) return;
    const juce::Point<int> at = e.getEventRelativeTo(this).getPosition();
    // Copies: the mask's command may unload the stop.
    const std::vector<rect> rects = f->maskRects;
    const std::vector<object *> boxes = f->maskBoxes;
    // Copied along with the lists, since f may no longer be valid once a press has been handled.
    object *holderView = f->holderView;
    // Rectangles and boxes pair up by index; the shorter list sets the limit.
    for (size_t i = 0; i < rects.size() && i < boxes.size(); ++i) {
        const rect &r = rects[i];
        // The right and bottom edges are outside: a hole at 10 with width 20 takes 10 to 29, not
        // 30.
        if (!(r.x <= at.x && at.x < r.x + r.width && r.y <= at.y && at.y < r.y + r.height)) continue;
        if (juce::Component *target = toolbarControlAt(e.getScreenPosition())) {
            // Remembered so that the drag and release go to the control that took the press, even
            // when the pointer has left the hole.
            mouseTarget_ = target;
            target->mouseDown(e.getEventRelativeTo(target));
            // The loop goes on, so where holes overlap each one containing the point is handled.
            continue;
        }
        pt p{static_cast<double>(at.x), static_cast<double>(at.y)};
        // With no control underneath, the mask's box gets the press, the point being in the
        // holder's coordinates.
        object_method(boxes[i], S("toolbarmousedown"), holderView, &p, 0L);
    }
}

void TourHolderComponent::mouseDrag(const juce::MouseEvent &e)
{
    if (juce::Component *target = mouseTarget_.getComponent())
        target->mouseDrag(e.getEventRelativeTo(target));
}

void TourHolderComponent::mouseUp(const juce::MouseEvent &e)
{
    if (juce::Component *target = mouseTarget_.getComponent()) target->mouseUp(e.getEventRelativeTo(target));
    // Ends the gesture: later drags find no target until another press lands on a control.
    mouseTarget_ = nullptr;
}

// ---- the kernel class -------------------------------------------------------------------

namespace {

// The object header comes first, so a pointer to this struct also serves as an object pointer. The
// component belongs to the struct and is deleted in th_free; the view is only referred to.
struct tourholder {
    object ob;
    void *obex;
    object *view;
    TourHolderComponent *component;
};

// Null until registration has finished; both the run-once guard and the type test in
// tourholder_getcomponent rely on it.
ruvclass *s_class = nullptr;

ruv_err get_ownerview(tourholder *x, object *, long *ac, atom **av)
{
    char alloc = 0;
    if (ruv_err e = atom_alloc(ac, av, &alloc)) return e;
    atom_setobj(*av, x->component ? x->component->getOwnerView() : nullptr);
    return RUV_ERR_NONE;
}

// Setting the attribute does more than store it: the component moves into that view's frame and is
// shown. A value that isn't an object is ignored without an error.
ruv_err set_ownerview(tourholder *x, object *, long ac, atom *av)
{
    if (ac < 1 || !av) return RUV_ERR_GENERIC;
    if (x->component && av->type == atomtype_obj)
        x->component->setOwnerView(static_cast<object *>(atom_getobj(av)));
    return RUV_ERR_NONE;
}

// Stands in for "notify" and "setrect": the holder takes its place from the owner's frame, so a
// request to set its rectangle has no effect.
void th_nothing(tourholder *) {}

void th_vis(tourholder *x)
{
    if (x->component) x->component->vis();
}

void th_invis(tourholder *x)
{
    if (x->component) x->component->invis();
}

void put_rect(juce::Rectangle<int> b, rect *r)
{
    if (r) *r = {double(b.getX()), double(b.getY()), double(b.getWidth()), double(b.getHeight())};
}

// Bounds are relative to the parent, not the screen, and during a wipe in they are those of the
// moment. Without a component the rectangle is all zeros.
void th_getrect(tourholder *x, rect *r)
{
    put_rect(x->component ? x->component->getBounds() : juce::Rectangle<int>(), r);
}

void th_getpatcherrect(tourholder *x, rect *r)
{
    put_rect(x->component ? x->component->getCanvasRect() : juce::Rectangle<int>(), r);
}

// Answers both as the return value and through out, which may be null. A component that doesn't
// want keyboard focus gives null.
juce::Component *th_getdefaultfocuscomponent(tourholder *x, juce::Component **out)
{
    juce::Component *c = x->component && x->component->getWantsKeyboardFocus() ? x->component : nullptr;
    if (out) *out = c;
    return c;
}

void th_getcomponentpeer(tourholder *x, juce::ComponentPeer **out)
{
    // The peer is that of the window the holder sits in, so it is null while the holder is in no
    // window.
    if (out) *out = x->component ? x->component->getPeer() : nullptr;
}

long th_paintsbackground(tourholder *)
{
    return 1;
}

void th_helpok(tourholder *, long *out)
{
    if (out) *out = 0;
}

void th_setguide(tourholder *x, object *guide)
{
    if (x->component) x->component->setGuide(guide);
}

void *th_new(symbol *, long argc, atom *argv)
{
    // The first argument must be a non-null view object; otherwise nothing is allocated.
    if (argc < 1 || !argv || argv->type != atomtype_obj || !atom_getobj(argv)) return nullptr;
    auto *x = static_cast<tourholder *>(object_alloc(s_class));
    if (!x) return nullptr;
    x->view = static_cast<object *>(atom_getobj(argv));
    x->component = new TourHolderComponent(x->view);
    // The optional second argument is a dictionary of attributes. It has to wait until the
    // component exists, because set_ownerview does nothing without one.
    if (argc > 1 && argv[1].type == atomtype_obj && atom_getobj(argv + 1))
        attr_dictionary_process(x, static_cast<dictionary *>(atom_getobj(argv + 1)));
    return x;
}

void th_free(tourholder *x)
{
    if (!x->component) return;
    // The canvas is taken out before the component goes, so it outlives the holder.
    x->component->setPatcherComponent(nullptr);
    delete x->component;
    // The other handlers test this pointer, so it must not keep pointing at the deleted component.
    x->component = nullptr;
}

}  // namespace

void tourholder_initclass(void)
{
    if (s_class) return;
    ruvclass *c =
        class_new("tourholder", M(th_new), M(th_free), sizeof(tourholder), nullptr, atomtype_gimme, 0);
    if (!c) return;
    // Tells the class where in the struct its obex pointer lies; the offset must follow the struct
    // if its fields change.
    class_obexoffset_set(c, offsetof(tourholder, obex));
    const struct {
        const char *name;
        method m;
    } methods[] = {
        {"notify", M(th_nothing)},
        {"vis", M(th_vis)},
        {"invis", M(th_invis)},
        {"getrect", M(th_getrect)},
        {"getpatcherrect", M(th_getpatcherrect)},
        {"setrect", M(th_nothing)},
        {"getdefaultfocuscomponent", M(th_getdefaultfocuscomponent)},
        {"getcomponentpeer", M(th_getcomponentpeer)},
        {"paintsbackground", M(th_paintsbackground)},
        {"helpok", M(th_helpok)},
        {"setguide", M(th_setguide)},
    };
    for (const auto &m : methods) class_addmethod(c, m.m, m.name, atomtype_cant, 0);
    class_addattr(c, attribute_new("ownerview", S("object"), 0, M(get_ownerview), M(set_ownerview)));
    class_register(S("nobox"), c);
    // Set last, so a failed class_new leaves it null and a later call can try again.
    s_class = c;
}

TourHolderComponent *tourholder_getcomponent(object *holder)
{
    // The class comparison is what makes the cast below valid; null, another class or a call
    // before registration answers null.
    if (!holder || !s_class || object_class(holder) != s_class) return nullptr;
    return reinterpret_cast<tourholder *>(holder)->component;
}
