// The popup holder window: the "jpopupholder" class with its attributes, and the
// component it shows: border and arrow, placement beside the owner's toolbar button,
// keeping on screen, following the owner window, the outside click that closes an
// auto-dismissing popup, animation and dragging by the background.
#include "patcher/view/popup_holder.h"

#include <algorithm>
#include <cmath>

#include "kernel/objects/class_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/childwindow.h"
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

// The cast drops the signature, so a function's parameters have to be kept in step by hand with
// the way its message or attribute is called.
template <typename F>
method M(F f)
{
    return reinterpret_cast<method>(f);
}

juce::Rectangle<int> container_of(const rect &r)
{
    const int x0 = static_cast<int>(std::floor(r.x)), y0 = static_cast<int>(std::floor(r.y));
    const int x1 = static_cast<int>(std::ceil(r.x + r.width)),
              y1 = static_cast<int>(std::ceil(r.y + r.height));
    return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

// ---- following the owner window ------------------------------------------------------

WindowFollower::WindowFollower(juce::Component *follower, juce::Component *followed, int edges)
    : follower_(follower), followed_(followed ? followed->getTopLevelComponent() : nullptr), edges_(edges)
{
    juce::Component *f = followed_.getComponent();
    // With either window missing no listener is registered, and the later callbacks have nothing
    // to move.
    if (!f || !follower) return;
    f->addComponentListener(this);
    const juce::Rectangle<int> h = follower->getBounds(), o = f->getBounds();
    // The offset is measured from the chosen edge of the followed window, and left wins when both
    // left and right are set. A popup at x 520 beside a window whose right edge is 500 gets 20;
    // when that edge moves to 600 the popup goes to 620. Following the left edge instead, a change
    // of width alone leaves the popup where it is.
    dx_ = (edges & kLeft) ? h.getX() - o.getX() : (edges & kRight) ? h.getX() - o.getRight() : 0;
    dy_ = (edges & kTop) ? h.getY() - o.getY() : (edges & kBottom) ? h.getY() - o.getBottom() : 0;
}

WindowFollower::~WindowFollower()
{
    // The followed window may have been deleted first, in which case the weak pointer is null and
    // there is nothing to unregister from.
    if (juce::Component *f = followed_.getComponent()) f->removeComponentListener(this);
}

void WindowFollower::componentMovedOrResized(juce::Component &c, bool, bool)
{
    juce::Component *f = followed_.getComponent();
    juce::Component *h = follower_.getComponent();
    if (&c != f || !h) return;
    const juce::Rectangle<int> o = f->getBounds();
    const int x = (edges_ & kLeft) ? o.getX() : (edges_ & kRight) ? o.getRight() : 0;
    const int y = (edges_ & kTop) ? o.getY() : (edges_ & kBottom) ? o.getBottom() : 0;
    // Only the position follows; the popup keeps its own size when the followed window is resized.
    h->setTopLeftPosition(x + dx_, y + dy_);
}

void WindowFollower::componentBroughtToFront(juce::Component &)
{
    // Raises the popup without taking the keyboard from the window that was just activated.
    if (juce::Component *h = follower_.getComponent()) h->toFront(false);
}

void WindowFollower::componentVisibilityChanged(juce::Component &c)
{
    if (juce::Component *h = follower_.getComponent()) h->setVisible(c.isVisible());
}

void WindowFollower::componentBeingDeleted(juce::Component &c)
{
    // Unregistering here and clearing the pointer means the destructor does not touch the dying
    // window again.
    c.removeComponentListener(this);
    followed_ = nullptr;
}

// ---- the component ---------------------------------------------------------------------

JPopupHolderComponent::JPopupHolderComponent(object *v) : view(v)
{
    // The rounded corners and the area around the arrow stay unpainted and must show what lies
    // behind the window.
    setOpaque(false);
    juce::Component *pc = nullptr, *content = nullptr;
    if (view) {
        // The view answers through the out-parameters. Both start as null, so a view that fills in
        // nothing leaves the popup without a patcher.
        object_method(view, S("patchercomponent"), &pc);
        object_method(view, S("patchercontentcomponent"), &content);
    }
    content_ = content;
    setPatcherComponent(pc);
    setWantsKeyboardFocus(wantsFocus);
    // Presses and drags on the patcher's content reach mouseDown and mouseDrag here, which is how
    // the background can drag the popup. The false leaves out the content's nested children.
    if (content) content->addMouseListener(this, false);
}

JPopupHolderComponent::~JPopupHolderComponent()
{
    // The follower and the mouse listeners refer to this component, so they go while it is still
    // whole. The patcher component is detached as a child, not deleted.
    follower_.reset();
    if (juce::Component *c = content_.getComponent()) c->removeMouseListener(this);
    if (clickScreen_) clickScreen_->removeMouseListener(this);
    if (juce::Component *p = patcher_.getComponent()) removeChildComponent(p);
}

// Space between the window's edge and the patcher. The side with the arrow is deeper by the
// arrow's size: with thickness 1, arrowSize 10 and arrowSide 0 the top is 11 and the other sides
// are 1. Both the outer bounds and the inner layout are derived from this, so they agree as long
// as its inputs do not change in between.
juce::BorderSize<int> JPopupHolderComponent::getBorderSize() const
{
    const int t = juce::roundToInt(borderThickness);
    juce::BorderSize<int> b(t);
    if (drawArrow) {
        // The sides count from the top anticlockwise: 0 top, 1 left, 2 bottom, 3 right. Another
        // value leaves an even border.
        switch (arrowSide) {
            case 0:
                b.setTop(t + arrowSize);
                break;
            case 1:
                b.setLeft(t + arrowSize);
                break;
            case 2:
                b.setBottom(t + arrowSize);
                break;
            case 3:
                b.setRight(t + arrowSize);
                break;
            default:
                break;
        }
    }
    return b;
}

// Swaps the shown patcher component and fits the popup around it. Null just detaches the old one,
// which ph_free relies on before it deletes the popup.
void JPopupHolderComponent::setPatcherComponent(juce::Component *pc)
{
    if (juce::Component *old = patcher_.getComponent()) removeChildComponent(old);
    patcher_ = pc;
    if (!pc) return;
    // Read before the component gets its new parent, because its position is relative to the
    // parent and the screen place would be lost.
    const juce::Rectangle<int> area = pc->getScreenBounds();
    addAndMakeVisible(pc);
    setPatcherComponentBounds(area);
}

// area is where the patcher itself should be on screen; the window grows outwards from it by the
// border.
void JPopupHolderComponent::setPatcherComponentBounds(juce::Rectangle<int> area)
{
    setBounds(getBorderSize().addedTo(area));
    // setBounds lays out the children just when the size changes, so the explicit call covers
    // equal bounds with a different border.
    resized();
}

void JPopupHolderComponent::resized()
{
    const juce::Rectangle<int> inner = getBorderSize().subtractedFrom(getLocalBounds());
    if (juce::Component *p = patcher_.getComponent()) {
        juce::Viewport *viewport = nullptr;
        for (juce::Component *c : p->getChildren())
            if ((viewport = dynamic_cast<juce::Viewport *>(c))) break;
        // Resizing the patcher can scroll its viewport, so the view position is read beforehand
        // and put back afterwards.
        const juce::Point<int> position = viewport ? viewport->getViewPosition() : juce::Point<int>();
        p->setBounds(inner);
        if (viewport) viewport->setViewPosition(position);
    }
    if (clickScreen_) clickScreen_->setBounds(inner);
}

void JPopupHolderComponent::setBorderThickness(float thickness)
{
    if (thickness == borderThickness) return;
    // Positive when the border gets thinner. Going from 1 to 3 gives -2: the window moves 2 pixels
    // up and left and grows by 4 each way, so the patcher inside keeps its place and size on the
    // screen.
    const int d = static_cast<int>(borderThickness - thickness);
    borderThickness = thickness;
    const juce::Rectangle<int> b = getBounds();
    setBounds(b.getX() + d, b.getY() + d, b.getWidth() - 2 * d, b.getHeight() - 2 * d);
    resized();
    repaint();
}

// Asks the owner view for the screen rectangle of the button that opened the popup and for the
// toolbar it sits on. Returns false when there is no owner, no command, no such method or an empty
// rectangle.
bool JPopupHolderComponent::getToolbarButtonRectAndBar(juce::Rectangle<int> &button, int &bar) const
{
    // Cleared first, because positionNearToolbarButton uses both values without looking at the
    // result.
    button = {};
    bar = 0;
    // The owner view is asked whether it has the method before it is called, as other kinds of
    // view may lack it.
    if (!ownerView || !toolbarCommand || !zgetfn(ownerView, S("gettoolbaritemscreenboundsandbar")))
        return false;
    rect r{0, 0, 0, 0};
    long side = 0;
    object_method(ownerView, S("gettoolbaritemscreenboundsandbar"), toolbarCommand, &r, &side);
    if (!(r.width > 0 && r.height > 0)) return false;
    button = container_of(r);
    bar = static_cast<int>(side);
    return true;
}

void JPopupHolderComponent::positionNearToolbarButton()
{
    if (!toolbarCommand) return;
    rect v{0, 0, 0, 0};
    if (ownerView) patcherview_get_rect(ownerView, &v);
    juce::Rectangle<int> b;
    int bar = 0;
    getToolbarButtonRectAndBar(b, bar);
    int W = getWidth(), H = getHeight();
    // The arrow's allowance is added to both sizes before placing. Along the toolbar it is taken
    // back below: a width of 200 with arrowSize 10 is placed as 220, then the window starts 10
    // further on and is 200 wide, so it is still centred. Across the toolbar the added size stays,
    // as room for the arrow.
    if (drawArrow) {
        W = std::max(0, W + 2 * arrowSize);
        H = std::max(0, H + 2 * arrowSize);
    }
    enum Side { kBelow, kAbove, kRightOf, kLeftOf } side;
    // The toolbar number picks the side of the button, and positionInsideToolbar flips it to the
    // opposite one: for bar 0 the popup goes below the button, or above it when the flag is set.
    switch (bar) {
        case 1:
            side = positionInsideToolbar ? kBelow : kAbove;
            break;
        case 0:
            side = positionInsideToolbar ? kAbove : kBelow;
            break;
        case 2:
            side = positionInsideToolbar ? kRightOf : kLeftOf;
            break;
        case 3:
            side = positionInsideToolbar ? kLeftOf : kRightOf;
            break;
        default:
            side = kRightOf;
            break;
    }
    int x = 0, y = 0;
    // Along the toolbar: centred on a narrow popup's button, else on the owner view
    // but always 15 pixels past both sides of the button.
    auto along = [](int size, int bStart, int bSize, double vStart, double vSize) {
        // A popup less than twice as long as the button is centred on it: size 60 with a button at
        // 100 of length 40 starts at 100 + 20 - 30 = 90.
        if (size < 2 * bSize) return bStart + bSize / 2 - size / 2;
        int start = static_cast<int>((vSize - size) * 0.5 + vStart);
        // A 300 pixel popup on an 800 pixel view starting at 0 would start at 250. For a button at
        // 50 it is pulled back to 35. For a 40 pixel button at 700 it would end at 550, short of
        // 755, so the next line starts it at 455.
        start = std::min(start, bStart - 15);
        return start + size >= bStart + bSize + 15 ? start : bStart + bSize + 15 - size;
    };
    // The arrow sits on the popup's side that faces the button, and its tip touches the button's
    // edge while the window keeps toolbarGap away from it. This sets one coordinate of the tip;
    // the other is the button's middle, set below. The tip is in screen coordinates.
    switch (side) {
        case kBelow:
            arrowSide = 0, arrowTip.y = b.getBottom(), y = b.getBottom() + toolbarGap;
            break;
        case kAbove:
            arrowSide = 2, arrowTip.y = b.getY(), y = b.getY() - H - toolbarGap;
            break;
        case kRightOf:
            arrowSide = 1, arrowTip.x = b.getRight(), x = b.getRight() + toolbarGap;
            break;
        case kLeftOf:
            arrowSide = 3, arrowTip.x = b.getX(), x = b.getX() - W - toolbarGap;
            break;
    }
    if (side == kBelow || side == kAbove) {
        x = along(W, b.getX(), b.getWidth(), v.x, v.width);
        arrowTip.x = b.getX() + b.getWidth() / 2;
        if (drawArrow) {
            W = std::max(0, W - 2 * arrowSize);
            x += arrowSize;
        }
    } else {
        y = along(H, b.getY(), b.getHeight(), v.y, v.height);
        arrowTip.y = b.getY() + b.getHeight() / 2;
        if (drawArrow) {
            H = std::max(0, H - 2 * arrowSize);
            y += arrowSize;
        }
    }
    setBounds(x, y, W, H);
}

// Brings a popup back when it is nearly or wholly off its display, for instance after a remembered
// position no longer fits the screens. A popup that is partly visible is left where it is.
void JPopupHolderComponent::adjustBoundsToKeepOnScreen()
{
    const juce::Displays::Display *display =
        juce::Desktop::getInstance().getDisplays().getDisplayForPoint(getBounds().getCentre());
    if (!display) display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    if (!display) return;
    const juce::Rectangle<int> d = display->totalArea;
    juce::Rectangle<int> b = getBounds();
    // The popup counts as visible while its rectangle shrunk by 20 pixels on each side touches the
    // display. On a display 1920 wide a popup of width 200 stays at x 1850, since the shrunk one
    // starts at 1870; at x 1910 it would start at 1930, so the popup moves to 1720.
    const juce::Rectangle<int> inset(b.getX() + 20, b.getY() + 20, std::max(0, b.getWidth() - 40),
                                     std::max(0, b.getHeight() - 40));
    if (d.intersects(inset)) return;
    // Right and bottom are corrected before left and top, so a popup larger than the display ends
    // with its top left corner visible.
    if (b.getRight() > d.getRight()) b.setX(d.getRight() - b.getWidth());
    b.setX(std::max(b.getX(), d.getX()));
    if (b.getBottom() > d.getBottom()) b.setY(d.getBottom() - b.getHeight());
    b.setY(std::max(b.getY(), d.getY()));
    juce::Rectangle<int> button;
    int bar = 0;
    // Moving the popup back may have put it over its own button. It then goes 5 pixels to the
    // right of the button if it fits there, else to the left.
    if (getToolbarButtonRectAndBar(button, bar) && b.intersects(button))
        b.setX(button.getRight() + 5 + b.getWidth() < d.getRight() ? button.getRight() + 5
                                                                   : button.getX() - b.getWidth() - 5);
    setBounds(b);
}

// Outline of the patcher's area with the arrow worked in, traced clockwise from just after the top
// left corner. Each side draws its arrow, if it has it, between its two corners. An area under 2
// pixels either way gives an empty path.
juce::Path JPopupHolderComponent::setupBorderPath() const
{
    juce::Path path;
    juce::Component *p = patcher_.getComponent();
    const juce::Rectangle<float> pb = p ? p->getBounds().toFloat() : juce::Rectangle<float>();
    const float x = pb.getX(), y = pb.getY(), w = pb.getWidth(), h = pb.getHeight();
    if (w < 2 || h < 2) return path;
    const float r = borderCornerSize, a = static_cast<float>(arrowSize);
    // arrowTip is a screen point, while the path is in the component's own coordinates; the null
    // source means the screen.
    const juce::Point<float> t = getLocalPoint(nullptr, arrowTip).toFloat();
    const float pi = juce::MathConstants<float>::pi;
    path.startNewSubPath(x + r, y);
    if (arrowSide == 0) {
        // The arrow's base is as wide as arrowSize, half on either side of the tip: with size 10
        // and the tip at x 50 it runs from 45 to 55.
        path.lineTo(t.x - a / 2, y);
        path.lineTo(t);
        path.lineTo(t.x + a / 2, y);
    }
    path.lineTo(x + w - r, y);
    // Arc angles run clockwise from twelve o'clock, so 0 to pi / 2 is the top right corner. With a
    // radius of 0 the arcs are skipped and the side lines meet in square corners.
    if (r > 0) path.addArc(x + w - 2 * r, y, 2 * r, 2 * r, 0, pi / 2);
    if (arrowSide == 3) {
        path.lineTo(x + w, t.y - a / 2);
        path.lineTo(t);
        path.lineTo(x + w, t.y + a / 2);
    }
    path.lineTo(x + w, y + h - r);
    if (r > 0) path.addArc(x + w - 2 * r, y + h - 2 * r, 2 * r, 2 * r, pi / 2, pi);
    if (arrowSide == 2) {
        // The bottom is traced from right to left, so the base points come in the reverse order of
        // the top; otherwise the outline would cross itself. The left side is reversed against the
        // right side in the same way.
        path.lineTo(t.x + a / 2, y + h);
        path.lineTo(t);
        path.lineTo(t.x - a / 2, y + h);
    }
    path.lineTo(x + r, y + h);
    if (r > 0) path.addArc(x, y + h - 2 * r, 2 * r, 2 * r, pi, 3 * pi / 2);
    if (arrowSide == 1) {
        path.lineTo(x, t.y + a / 2);
        path.lineTo(t);
        path.lineTo(x, t.y - a / 2);
    }
    path.lineTo(x, y + r);
    if (r > 0) path.addArc(x, y, 2 * r, 2 * r, 3 * pi / 2, 2 * pi);
    path.closeSubPath();
    return path;
}

void JPopupHolderComponent::paint(juce::Graphics &g)
{
    juce::Colour background = juce::Colours::black.withAlpha(0.5f);
    // Half-transparent black stands in when there is no view or it has no patcher.
    object *patcher = view ? static_cast<object *>(object_attr_getobj(view, S("patcher"))) : nullptr;
    if (patcher) {
        jrgba c{0, 0, 0, 1};
        jpatcher_get_bgcolor(patcher, &c);
        background = juce::Colour::fromFloatRGBA(static_cast<float>(c.red), static_cast<float>(c.green),
                                                 static_cast<float>(c.blue), static_cast<float>(c.alpha));
    }
    const bool stroke = borderThickness > 0 && !borderColour.isTransparent();
    if (drawArrow) {
        // With an arrow the fill and border follow the patcher's area plus the arrow, not the
        // whole window, whose deeper side would otherwise be painted over.
        const juce::Path path = setupBorderPath();
        if (!background.isTransparent()) {
            g.setColour(background);
            g.fillPath(path);
        }
        if (stroke) {
            g.setColour(borderColour);
            g.strokePath(path, juce::PathStrokeType(borderThickness));
        }
        return;
    }
    if (!background.isTransparent()) {
        g.setColour(background);
        g.fillRoundedRectangle(getLocalBounds().toFloat(), borderCornerSize);
    }
    if (stroke) {
        g.setColour(borderColour);
        // A stroke lies half on each side of its line, so the rectangle is inset by half the
        // thickness. With thickness 4 it starts at 2 and the stroke covers 0 to 4, inside the
        // window.
        g.drawRoundedRectangle(borderThickness / 2, borderThickness / 2, getWidth() - borderThickness,
                               getHeight() - borderThickness, borderCornerSize, borderThickness);
    }
}

// The one-pixel strip that the popup grows from in vis and shrinks to in invis, lying on the left,
// top, right or bottom edge for 0 to 3. Another value returns the full bounds, so the animation
// changes no size.
juce::Rectangle<int> JPopupHolderComponent::collapsedBounds() const
{
    const juce::Rectangle<int> b = getBounds();
    switch (animationGrowPos) {
        case 0:
            return {b.getX(), b.getY(), 1, b.getHeight()};
        case 1:
            return {b.getX(), b.getY(), b.getWidth(), 1};
        case 2:
            return {b.getRight() - 1, b.getY(), 1, b.getHeight()};
        case 3:
            return {b.getX(), b.getBottom() - 1, b.getWidth(), 1};
        default:
            return b;
    }
}

// While shown, the popup's window belongs to the window it follows, which keeps it
// above that window; the follower keeps it in place.
void JPopupHolderComponent::associateWithFollowedWindow(bool attach)
{
    if (!attach) {
        DisassociateFromParent(this);
        return;
    }
    // Without a followed window there is nothing to attach to and the popup stays independent.
    if (follower_ && follower_->getFollowed()) AssociateWithParent(this, follower_->getFollowed());
}

void JPopupHolderComponent::followComponent(juce::Component *c)
{
    juce::Component *top = c ? c->getTopLevelComponent() : nullptr;
    // Keeps the running follower, and with it the offsets it measured, when the window is the same
    // one.
    if (follower_ && follower_->getFollowed() == top) return;
    follower_.reset();
    // The new follower measures its offsets at once, so the popup has to be in its place by this
    // time.
    if (top) follower_ = std::make_unique<WindowFollower>(this, top, followEdges);
}

void JPopupHolderComponent::addWindowFollower()
{
    if (!ownerView || !followOwnerView) return;
    juce::Component *c = nullptr;
    object_method(ownerView, S("getcomponent"), &c);
    if (c) followComponent(c);
}

void JPopupHolderComponent::deleteWindowFollowerIfFollowing()
{
    // Dropping the follower forgets its offsets. addWindowFollower makes a new one that measures
    // them afresh from the popup's current position.
    if (follower_ && follower_->getFollowed()) follower_.reset();
}

// Shows the popup in its own desktop window. With makeModal an outside click arrives in
// inputAttemptWhenModal, which closes it.
void JPopupHolderComponent::vis(bool makeModal)
{
    addWindowFollower();
    adjustBoundsToKeepOnScreen();
    const int flags = ignoreKeyPresses ? juce::ComponentPeer::windowIgnoresKeyPresses : 0;
    if (animationTime > 0) {
        // The final bounds are read before the window collapses to its starting strip. The
        // animation then runs from the strip to them, fast at first and slowing to a stop.
        const juce::Rectangle<int> target = getBounds();
        setBounds(collapsedBounds());
        setVisible(true);
        addToDesktop(flags);
        juce::Desktop::getInstance().getAnimator().animateComponent(this, target, 1.0f, animationTime, false,
                                                                    3.0, 0.0);
    } else {
        setVisible(true);
        addToDesktop(flags);
    }
    // Comes after addToDesktop, when the popup has a native window of its own to attach.
    if (follower_ && follower_->getFollowed()) associateWithFollowedWindow(true);
    if (wantsFocus) grabKeyboardFocus();
    modal = makeModal;
    // The false keeps the modal state from taking the keyboard; just the wantsFocus line above
    // does that.
    if (modal) enterModalState(false);
}

void JPopupHolderComponent::invis()
{
    if (view) patcherview_set_visible(view, 0);
    // The follower goes first, so movements of the owner no longer shift the popup while it
    // closes.
    deleteWindowFollowerIfFollowing();
    associateWithFollowedWindow(false);
    if (isCurrentlyModal()) exitModalState(0);
    // The true makes the animator shrink a snapshot in the popup's place, so the popup itself can
    // be hidden and taken off the desktop right away without cutting the animation short.
    if (animationTime > 0 && isVisible())
        juce::Desktop::getInstance().getAnimator().animateComponent(this, collapsedBounds(), 1.0f,
                                                                    animationTime, true, 3.0, 0.0);
    setVisible(false);
    associateWithFollowedWindow(false);
    if (isOnDesktop()) removeFromDesktop();
}

// Called by the toolkit when the user clicks outside a modal component. The modal flag limits
// closing to popups that vis opened as modal.
void JPopupHolderComponent::inputAttemptWhenModal()
{
    if (!modal) return;
    closing_ = true;
    exitModalState(0);
    // Cleared before the view is told to close, so a further attempt during that call returns at
    // once.
    modal = false;
    // The view hides its window, which keeps the popup's last bounds in "defrect".
    if (view) object_method(view, S("invis"));
    closing_ = false;
}

void JPopupHolderComponent::mouseDown(const juce::MouseEvent &)
{
    // Raising the owner also raises the popup again through the follower's
    // componentBroughtToFront, so the two stay together in front.
    if (follower_)
        if (juce::Component *f = follower_->getFollowed()) f->toFront(true);
    dragStart_ = getPosition();
}

void JPopupHolderComponent::mouseDrag(const juce::MouseEvent &e)
{
    if (!canDragBackground) return;
    // The whole offset since the press is added to the position at the press, so single steps
    // cannot add up to an error.
    setTopLeftPosition(dragStart_ + e.getOffsetFromDragStart());
}

// Lays an invisible component over the patcher that catches its clicks. It is created when
// blocking is first asked for; after that, turning blocking off just lets the mouse through and
// keeps the component.
void JPopupHolderComponent::setupClickScreenComponent()
{
    if (!clickScreen_ && clickScreenBlocksMouse) {
        clickScreen_ = std::make_unique<juce::Component>();
        addAndMakeVisible(*clickScreen_);
        clickScreen_->toFront(false);
        // The popup listens to the screen, so it can still be dragged while the patcher gets no
        // clicks.
        clickScreen_->addMouseListener(this, false);
    }
    if (clickScreen_) clickScreen_->setInterceptsMouseClicks(clickScreenBlocksMouse, false);
    resized();
}

// ---- the kernel class -------------------------------------------------------------------

namespace {

// The kernel's side of the popup. ob has to stay first, because pointers to the object are cast to
// this struct. The component is owned and deleted in ph_free; the view is just referred to.
struct jpopupholder {
    object ob;
    void *obex;
    object *view;
    JPopupHolderComponent *component;
    char autodismiss;
};

// Null until the class is registered. It also guards against a second registration and tells
// holders apart from other objects.
ruvclass *s_class = nullptr;

// Null for a null holder and after ph_free has deleted the component, so the messages and
// attributes below test it before use.
JPopupHolderComponent *C(jpopupholder *x)
{
    return x ? x->component : nullptr;
}

// Getters and setters of the component's fields.
using Get = ruv_err (*)(jpopupholder *, object *, long *, atom **);
using Set = ruv_err (*)(jpopupholder *, object *, long, atom *);

ruv_err put_long(long *ac, atom **av, atom_long v)
{
    char alloc = 0;
    // Makes room for the atom in the caller's list; on failure the error is passed on and no value
    // is written.
    if (ruv_err e = atom_alloc(ac, av, &alloc)) return e;
    atom_setlong(*av, v);
    return RUV_ERR_NONE;
}

ruv_err put_float(long *ac, atom **av, double v)
{
    char alloc = 0;
    if (ruv_err e = atom_alloc(ac, av, &alloc)) return e;
    atom_setfloat(*av, v);
    return RUV_ERR_NONE;
}

// Makes the getter and setter of one boolean field. Any nonzero number sets it to true, so 5 reads
// back as 1. Without a component the getter gives 0, and the setter ignores the call, as it does
// an empty list, without reporting an error. The after step runs once the field has its new value,
// so it can read it.
#define FLAG_ATTR(fname, field, after)                                  \
    ruv_err get_##fname(jpopupholder *x, object *, long *ac, atom **av) \
    {                                                                   \
        return put_long(ac, av, C(x) && C(x)->field ? 1 : 0);           \
    }                                                                   \
    ruv_err set_##fname(jpopupholder *x, object *, long ac, atom *av)   \
    {                                                                   \
        if (!C(x) || ac < 1 || !av) return RUV_ERR_NONE;                \
        C(x)->field = atom_getlong(av) != 0;                            \
        after;                                                          \
        return RUV_ERR_NONE;                                            \
    }

// The fields without a real after step are read when the popup is next placed, shown or dragged;
// the others act at once.
FLAG_ATTR(drawarrow, drawArrow, C(x)->repaint())
FLAG_ATTR(followownerview, followOwnerView, (void)0)
FLAG_ATTR(ignorekeypresses, ignoreKeyPresses, (void)0)
FLAG_ATTR(positioninsidetoolbar, positionInsideToolbar, (void)0)
FLAG_ATTR(candragbackground, canDragBackground, (void)0)
FLAG_ATTR(clickscreenshouldblockmouse, clickScreenBlocksMouse, C(x)->setupClickScreenComponent())
// A popup that holds a text field takes the keyboard when it shows.
FLAG_ATTR(wantsfocus, wantsFocus, C(x)->setWantsKeyboardFocus(C(x)->wantsFocus))
#undef FLAG_ATTR

ruv_err get_ownerview(jpopupholder *x, object *, long *ac, atom **av)
{
    char alloc = 0;
    if (ruv_err e = atom_alloc(ac, av, &alloc)) return e;
    atom_setobj(*av, C(x) ? C(x)->ownerView : nullptr);
    return RUV_ERR_NONE;
}

ruv_err set_ownerview(jpopupholder *x, object *, long ac, atom *av)
{
    // An atom of another type clears the owner, which also turns off following and the search for
    // a toolbar button.
    if (C(x) && ac > 0 && av)
        C(x)->ownerView = av->type == atomtype_obj ? static_cast<object *>(atom_getobj(av)) : nullptr;
    return RUV_ERR_NONE;
}

ruv_err get_toolbarcmd(jpopupholder *x, object *, long *ac, atom **av)
{
    char alloc = 0;
    if (ruv_err e = atom_alloc(ac, av, &alloc)) return e;
    atom_setsym(*av, C(x) && C(x)->toolbarCommand ? C(x)->toolbarCommand : S(""));
    return RUV_ERR_NONE;
}

ruv_err set_toolbarcmd(jpopupholder *x, object *, long ac, atom *av)
{
    // Atoms of other types are ignored and the earlier command stays.
    if (C(x) && ac > 0 && av && av->type == atomtype_sym) C(x)->toolbarCommand = atom_getsym(av);
    return RUV_ERR_NONE;
}

ruv_err get_bordercolor(jpopupholder *x, object *, long *ac, atom **av)
{
    char alloc = 0;
    // The colour needs four atoms, in the order red, green, blue, alpha, each from 0 to 1.
    if (ruv_err e = atom_alloc_array(4, ac, av, &alloc)) return e;
    const juce::Colour c = C(x) ? C(x)->borderColour : juce::Colours::darkgrey;
    atom_setfloat(*av, c.getFloatRed());
    atom_setfloat(*av + 1, c.getFloatGreen());
    atom_setfloat(*av + 2, c.getFloatBlue());
    atom_setfloat(*av + 3, c.getFloatAlpha());
    *ac = 4;
    return RUV_ERR_NONE;
}

ruv_err set_bordercolor(jpopupholder *x, object *, long ac, atom *av)
{
    // Fewer than four values change nothing; a colour without its alpha is not completed.
    if (!C(x) || ac < 4 || !av) return RUV_ERR_NONE;
    C(x)->borderColour = juce::Colour::fromFloatRGBA(
        static_cast<float>(atom_getfloat(av)), static_cast<float>(atom_getfloat(av + 1)),
        static_cast<float>(atom_getfloat(av + 2)), static_cast<float>(atom_getfloat(av + 3)));
    C(x)->repaint();
    return RUV_ERR_NONE;
}

ruv_err get_borderthickness(jpopupholder *x, object *, long *ac, atom **av)
{
    return put_float(ac, av, C(x) ? C(x)->borderThickness : 0);
}

ruv_err set_borderthickness(jpopupholder *x, object *, long ac, atom *av)
{
    // Goes through the component's setter, which resizes the window around the patcher instead of
    // just storing the number.
    if (C(x) && ac > 0 && av) C(x)->setBorderThickness(static_cast<float>(atom_getfloat(av)));
    return RUV_ERR_NONE;
}

ruv_err get_bordercornersize(jpopupholder *x, object *, long *ac, atom **av)
{
    return put_float(ac, av, C(x) ? C(x)->borderCornerSize : 0);
}

ruv_err set_bordercornersize(jpopupholder *x, object *, long ac, atom *av)
{
    if (!C(x) || ac < 1 || !av) return RUV_ERR_NONE;
    C(x)->borderCornerSize = static_cast<float>(atom_getfloat(av));
    C(x)->repaint();
    return RUV_ERR_NONE;
}

ruv_err get_toolbaroffset(jpopupholder *x, object *, long *ac, atom **av)
{
    return put_float(ac, av, C(x) ? C(x)->toolbarGap : 0);
}

ruv_err set_toolbaroffset(jpopupholder *x, object *, long ac, atom *av)
{
    if (!C(x) || ac < 1 || !av) return RUV_ERR_NONE;
    // Stored as whole pixels and used when the popup is next placed beside its button; a popup
    // already showing does not move.
    C(x)->toolbarGap = static_cast<int>(atom_getlong(av));
    C(x)->repaint();
    return RUV_ERR_NONE;
}

ruv_err get_animationtime(jpopupholder *x, object *, long *ac, atom **av)
{
    return put_float(ac, av, C(x) ? C(x)->animationTime : 0);
}

ruv_err set_animationtime(jpopupholder *x, object *, long ac, atom *av)
{
    // Whole milliseconds: 250.9 becomes 250. At 0 or below vis and invis work without animation.
    if (C(x) && ac > 0 && av) C(x)->animationTime = static_cast<int>(atom_getfloat(av));
    return RUV_ERR_NONE;
}

ruv_err get_animationgrowpos(jpopupholder *x, object *, long *ac, atom **av)
{
    return put_long(ac, av, C(x) ? C(x)->animationGrowPos : 0);
}

ruv_err set_animationgrowpos(jpopupholder *x, object *, long ac, atom *av)
{
    // Not checked against 0 to 3, since collapsedBounds treats other values as no growth.
    if (C(x) && ac > 0 && av) C(x)->animationGrowPos = static_cast<int>(atom_getlong(av));
    return RUV_ERR_NONE;
}

ruv_err get_followedges(jpopupholder *x, object *, long *ac, atom **av)
{
    return put_long(ac, av, C(x) ? C(x)->followEdges : 0);
}

ruv_err set_followedges(jpopupholder *x, object *, long ac, atom *av)
{
    if (!C(x) || ac < 1 || !av) return RUV_ERR_NONE;
    C(x)->followEdges = static_cast<int>(atom_getlong(av));
    // A follower that is already running is told as well, since it keeps its own copy of the edges
    // from when it was made.
    if (WindowFollower *f = C(x)->getWindowFollower()) f->setEdges(C(x)->followEdges);
    return RUV_ERR_NONE;
}

void ph_setrect(jpopupholder *x, rect *r)
{
    // r is the patcher's area on screen; the window comes out larger by the border.
    if (C(x) && r) C(x)->setPatcherComponentBounds(container_of(*r));
}

void ph_getrect(jpopupholder *x, rect *r)
{
    if (!r) return;
    juce::Component *p = C(x) ? C(x)->getPatcherComponent() : nullptr;
    const juce::Rectangle<int> b = p ? p->getBounds() : juce::Rectangle<int>();
    *r = {double(b.getX()), double(b.getY()), double(b.getWidth()), double(b.getHeight())};
}

void ph_vis(jpopupholder *x)
{
    // An auto-dismissing popup is shown modal, which is what lets a click outside close it.
    if (C(x)) C(x)->vis(x->autodismiss != 0);
}

void ph_invis(jpopupholder *x)
{
    JPopupHolderComponent *c = C(x);
    if (!c) return;
    object *patcher = x->view ? static_cast<object *>(object_attr_getobj(x->view, S("patcher"))) : nullptr;
    if (patcher) {
        // Stores the window's bounds, border included, with the patcher. This comes before the
        // component's invis, while the popup still has the place the user left it in.
        const juce::Rectangle<int> b = c->getBounds();
        const double r[4] = {double(b.getX()), double(b.getY()), double(b.getWidth()), double(b.getHeight())};
        object_attr_setdouble_array(patcher, S("defrect"), 4, const_cast<double *>(r));
    }
    c->invis();
}

void ph_willsetwindowrect(jpopupholder *x)
{
    // The window is about to be moved on purpose, so the old offsets would be wrong.
    // ph_didsetwindowrect then attaches a follower that measures the new position.
    if (C(x)) C(x)->deleteWindowFollowerIfFollowing();
}

void ph_didsetwindowrect(jpopupholder *x)
{
    if (C(x)) C(x)->addWindowFollower();
}

juce::Component *ph_getdefaultfocuscomponent(jpopupholder *x, juce::Component **out)
{
    // The component is returned and also written to out, so either way of calling gets it; it is
    // null unless the popup wants the keyboard.
    juce::Component *c = C(x) && C(x)->wantsFocus ? C(x) : nullptr;
    if (out) *out = c;
    return c;
}

void ph_getcomponentpeer(jpopupholder *x, juce::ComponentPeer **out)
{
    if (out) *out = C(x) ? C(x)->getPeer() : nullptr;
}

long ph_paintsbackground(jpopupholder *)
{
    // The popup fills its background with the patcher's colour in its own paint.
    return 1;
}

void ph_helpok(jpopupholder *, long *out)
{
    if (out) *out = 0;
}

void ph_notify(jpopupholder *, symbol *, symbol *, void *, void *) {}

void *ph_new(symbol *, long argc, atom *argv)
{
    // The first argument must be the view; the second, a dictionary of attributes, may be left
    // out.
    if (argc < 1 || !argv || argv->type != atomtype_obj || !atom_getobj(argv)) return nullptr;
    auto *x = static_cast<jpopupholder *>(object_alloc(s_class));
    if (!x) return nullptr;
    x->view = static_cast<object *>(atom_getobj(argv));
    // Made before the dictionary is read, because the attribute setters do nothing without a
    // component.
    x->component = new JPopupHolderComponent(x->view);
    rect r{0, 0, 0, 0};
    patcherview_get_rect(x->view, &r);
    ph_setrect(x, &r);
    if (argc > 1 && argv[1].type == atomtype_obj && atom_getobj(argv + 1))
        attr_dictionary_process(x, static_cast<dictionary *>(atom_getobj(argv + 1)));
    // Comes last, as it needs the owner view, the toolbar command and the arrow settings from the
    // dictionary. Without a toolbar command it returns at once and the place from ph_setrect
    // stands.
    x->component->positionNearToolbarButton();
    return x;
}

void ph_free(jpopupholder *x)
{
    if (!x->component) return;
    // The patcher component is taken out first, so it is no longer a child when the popup is
    // deleted.
    x->component->setPatcherComponent(nullptr);
    delete x->component;
    x->component = nullptr;
}

void add_attr(ruvclass *c, const char *name, const char *type, Get get, Set set)
{
    class_addattr(c, attribute_new(name, S(type), 0, M(get), M(set)));
}

}  // namespace

void jpopupholder_initclass(void)
{
    // Made at the first look-up of its name, or by a direct call: once either way.
    DeferredMaker making(jpopupholder_initclass);
    if (!making.first() || s_class) return;
    ruvclass *c =
        class_new("jpopupholder", M(ph_new), M(ph_free), sizeof(jpopupholder), nullptr, atomtype_gimme, 0);
    if (!c) return;
    // Tells the kernel where in the struct its own per-object pointer lies, so it must name the
    // obex field.
    class_obexoffset_set(c, offsetof(jpopupholder, obex));
    const struct {
        const char *name;
        method m;
    } methods[] = {
        {"notify", M(ph_notify)},
        {"vis", M(ph_vis)},
        {"invis", M(ph_invis)},
        {"getrect", M(ph_getrect)},
        {"setrect", M(ph_setrect)},
        {"willsetwindowrect", M(ph_willsetwindowrect)},
        {"didsetwindowrect", M(ph_didsetwindowrect)},
        {"getdefaultfocuscomponent", M(ph_getdefaultfocuscomponent)},
        {"getcomponentpeer", M(ph_getcomponentpeer)},
        {"paintsbackground", M(ph_paintsbackground)},
        {"helpok", M(ph_helpok)},
    };
    // Registered as untyped messages: the arguments are passed as they are, so callers must match
    // the C signatures above.
    for (const auto &m : methods) class_addmethod(c, m.m, m.name, atomtype_cant, 0);
    add_attr(c, "ownerview", "object", get_ownerview, set_ownerview);
    add_attr(c, "toolbarcmd", "symbol", get_toolbarcmd, set_toolbarcmd);
    add_attr(c, "drawarrow", "char", get_drawarrow, set_drawarrow);
    add_attr(c, "followownerview", "char", get_followownerview, set_followownerview);
    add_attr(c, "ignorekeypresses", "char", get_ignorekeypresses, set_ignorekeypresses);
    add_attr(c, "positioninsidetoolbar", "char", get_positioninsidetoolbar, set_positioninsidetoolbar);
    add_attr(c, "candragbackground", "char", get_candragbackground, set_candragbackground);
    add_attr(c, "wantsfocus", "char", get_wantsfocus, set_wantsfocus);
    add_attr(c, "clickscreenshouldblockmouse", "char", get_clickscreenshouldblockmouse,
             set_clickscreenshouldblockmouse);
    add_attr(c, "bordercolor", "float32", get_bordercolor, set_bordercolor);
    add_attr(c, "borderthickness", "float32", get_borderthickness, set_borderthickness);
    add_attr(c, "bordercornersize", "float32", get_bordercornersize, set_bordercornersize);
    add_attr(c, "toolbaroffset", "float32", get_toolbaroffset, set_toolbaroffset);
    add_attr(c, "animationtime", "float32", get_animationtime, set_animationtime);
    add_attr(c, "animationgrowpos", "long", get_animationgrowpos, set_animationgrowpos);
    add_attr(c, "followedges", "long", get_followedges, set_followedges);
    // This flag lies in the struct itself, not in the component, so the kernel reads and writes it
    // by its offset and no getter or setter is given.
    class_addattr(c, attr_offset_new("autodismiss", S("char"), 0, nullptr, nullptr,
                                     offsetof(jpopupholder, autodismiss)));
    class_register(S("nobox"), c);
    // Set once everything is registered; if class_new fails it stays null and the look-up below
    // returns null.
    s_class = c;
}

JPopupHolderComponent *jpopupholder_getcomponent(object *holder)
{
    // The class is compared before the cast, since another kind of object would be read with the
    // wrong layout.
    if (!holder || !s_class || object_class(holder) != s_class) return nullptr;
    return reinterpret_cast<jpopupholder *>(holder)->component;
}

// Creates a patcher view whose window is a popup holder. settings is the text of the holder's
// attributes and may be null; the result is null when that text gives no dictionary.
object *jpopupholder_newview(object *patcher, const char *settings, object *ownerview)
{
    // The text goes in as an argument, not as the format, so a percent sign in it is taken
    // literally.
    dictionary *d = dictionary_sprintf("%s", settings ? settings : "");
    if (!d) return nullptr;
    // A missing or invalid owner is left out, and the popup then opens without following a window.
    if (ownerview && !object_isnogood(ownerview))
        dictionary_appendobject_flags(d, gensym("ownerview"), ownerview, 1);
    atom av[3];
    atom_setobj(av, patcher);
    atom_setsym(av + 1, gensym("jpopupholder"));
    atom_setobj(av + 2, d);
    auto *view = static_cast<object *>(object_new_typed(gensym("nobox"), gensym("patcherview"), 3, av));
    // The dictionary is released once the view has been made, whether or not that worked, so the
    // holder has to take its settings during creation.
    object_free(d);
    return view;
}
