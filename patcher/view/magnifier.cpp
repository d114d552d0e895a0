// The magnifier: a second patcher view (the floating view) on the patcher under the
// mouse, shown inside a circular clip, whose visible area is a region half the lens's
// size around the point of interest, so that the region shows at twice its size. A
// few view attributes are kept in step between the magnified view and the floating one.
#include "patcher/view/magnifier.h"

#include <cmath>

#include "graphics/jgraphics/desktop.h"
#include "graphics/jgraphics/jcolor_juce.h"
#include "kernel/objects/class_internal.h"
#include "objects/internals_util.h"
#include "patcher/view/components/clipped_to_path_component.h"
#include "patcher/view/patcher_component.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/jpopupmenu.h"
#include "ruv/object.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/sysservices.h"
#include "ruv/translation.h"
#include "ruv/typedcall.h"

namespace {

using ruv::internals::as_method;

// Symbols are interned, so two calls with the same text return the same pointer; that is why names
// can be compared with == throughout this file.
symbol *S(const char *s)
{
    return gensym(s);
}

// Null is tested first, so callers can pass view pointers that were never set as well as pointers
// to objects that may have been freed since.
bool live(void *x)
{
    return x && !object_isnogood(static_cast<object *>(x));
}

// Distance in pixels from the component's edge to the circle, and also the width of the stroke
// painted around it: a 200 pixel lens has a circle 190 across, starting at 5.
constexpr int kRing = 5;
// The attribute names that synchronizeAttr lets through; a change to another attribute of either
// view is not copied.
const char *const kSynchronised[] = {"presentation", "locked", "selectedboxes", "selectedlines"};

// Screen position saved by hide and used again by toggle, so the lens reopens where it was closed.
// The zero start value means there is no earlier position and the lens is centred on the primary
// display.
juce::Point<int> g_last_position{0, 0};
// Set while one view's attribute is being written to the other. That write raises an attr_modified
// notice of its own, which comes back through notify; the flag makes the nested call return
// instead of copying back and forth.
bool g_synchronising = false;

}  // namespace

class PatcherMagnifierComponent;

// The object side of the magnifier. It owns the component, and its two view fields mirror the
// component's magnified_ and floating_. Their setters attach this object to the views, which is
// how the views' notices arrive at magnifier_notify.
struct t_magnifier {
    object ob;
    PatcherMagnifierComponent *component;
    object *patcherview;
    object *floatingpatcherview;
    void *obex;
};

namespace {

ruvclass *g_class = nullptr;
// Null until instance() makes the magnifier, and null again once quit_task has begun to free it.
t_magnifier *g_magnifier = nullptr;

// The small corner button that opens the settings menu.
class SettingsButtonComponent : public juce::Button {
public:
    SettingsButtonComponent() : juce::Button("settings") {}
    // Draws a triangle pointing down, in fractions of the button's size so that it follows
    // resizing; a 20 by 20 button gets corners (4, 6), (16, 6) and (10, 14). The hover and pressed
    // flags are ignored.
    void paintButton(juce::Graphics &g, bool, bool) override
    {
        const float w = (float)getWidth(), h = (float)getHeight();
        juce::Path p;
        p.addTriangle(0.2f * w, 0.3f * h, 0.8f * w, 0.3f * h, 0.5f * w, 0.7f * h);
        g.setColour(jcolor_juce("toolbar_enabled_off", juce::Colours::grey));
        g.fillPath(p);
    }
};

}  // namespace

// Control enters through the desktop-wide mouse listener, the settings menu or the exported
// functions, and arrives at updateWithScreenPosition. That finds the canvas under a point, builds
// a floating view on the same patcher when the canvas is a new one, and otherwise just moves the
// visible area. Notices from both views come back through notify, which copies attributes across
// or tears the floating view down.
class PatcherMagnifierComponent : public juce::Component, private juce::Button::Listener {
public:
    // setBounds calls resized at once, so the clip path and button position exist before the
    // children are added. The listener's owner has to be set here, before toggle registers the
    // listener with the desktop.
    explicit PatcherMagnifierComponent(t_magnifier *owner) : owner_(owner)
    {
        setBounds(100, 100, 200, 200);
        setAlwaysOnTop(true);
        settings_.addListener(this);
        addAndMakeVisible(clip_);
        addAndMakeVisible(settings_);
        listener_.owner = this;
    }

    // The desktop holds a raw pointer to listener_, so a lens still showing must go through hide,
    // which unregisters it. The freePatcherview after that covers a lens that got a target without
    // being on the desktop.
    ~PatcherMagnifierComponent() override
    {
        if (isOnDesktop()) hide();
        freePatcherview();
    }

    ClippedToPathComponent &lens() { return clip_; }
    int mode() const { return mode_; }
    // The mode is stored first because updateWithCurrentPosition uses it to choose between the
    // lens centre and the mouse.
    void setMode(int mode)
    {
        mode_ = mode;
        updateWithCurrentPosition();
    }

    // The position is settled before the update at the end, since mode 3 takes its point from
    // where the lens lies on the screen.
    void toggle()
    {
        if (isOnDesktop()) {
            hide();
            return;
        }
        setVisible(true);
        if (g_last_position.x != 0 && g_last_position.y != 0) {
            setTopLeftPosition(g_last_position);
        } else if (const auto *display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()) {
            setCentrePosition(display->userArea.getCentre());
        }
        addToDesktop(0x4400);
        // Delivers mouse events that happen over other components too, which lets the lens follow
        // the pointer. hide must undo it.
        juce::Desktop::getInstance().addGlobalMouseListener(&listener_);
        updateWithCurrentPosition();
    }

    void resized() override
    {
        const int w = getWidth(), h = getHeight();
        clip_.setBounds(getLocalBounds());
        circle_.clear();
        circle_.addEllipse((float)kRing, (float)kRing, (float)(w - 2 * kRing), (float)(h - 2 * kRing));
        clip_.setClippingPath(circle_);
        const float cx = w / 2.0f, cy = h / 2.0f, rx = (w - 2.0f * kRing) / 2.0f,
                    ry = (h - 2.0f * kRing) / 2.0f;
        wedge_.clear();
        // JUCE measures arc angles clockwise from the top, so this runs from three o'clock to six
        // o'clock. The line to the bottom right corner then closes the area between circle and
        // corner where the settings button sits.
        wedge_.addCentredArc(cx, cy, rx, ry, 0.0f, juce::MathConstants<float>::halfPi,
                             juce::MathConstants<float>::pi, true);
        wedge_.lineTo((float)(w - kRing), (float)(h - kRing));
        wedge_.closeSubPath();
        // g is the gap between a circle of radius w/2 and the corner, along the diagonal, and s is
        // the side of the square with that diagonal. For 200 by 200: g = 141.4 - 100 = 41.4 and s
        // = 29, so the button is 14 by 14 at (171, 171).
        const double g = std::sqrt((h / 2.0) * (h / 2.0) + (w / 2.0) * (w / 2.0)) - w / 2.0;
        const int s = (int)std::lround(std::sqrt(g * g / 2.0));
        settings_.setBounds(w - s, h - s, s / 2, s / 2);
    }

    // The whole square takes mouse events, corners included; pressed decides which presses may
    // start a drag.
    bool hitTest(int, int) override { return true; }

    // Under the lens (which frames itself) and the settings button.
    void paint(juce::Graphics &g) override
    {
        const juce::Colour ring = jcolor_juce("formatpalette_background", juce::Colours::grey);
        g.setColour(ring);
        g.strokePath(circle_, juce::PathStrokeType((float)kRing));
        g.fillPath(wedge_);
        g.strokePath(wedge_, juce::PathStrokeType((float)kRing));
        // Without a target the disc is dimmed to show that nothing is being magnified.
        if (!target_) {
            g.setColour(juce::Colours::black.withAlpha(0.4f));
            g.fillPath(circle_);
        }
    }

    // The Option key is not consulted here, so opening the lens or choosing mode 2 updates it once
    // even with the key up.
    void updateWithCurrentPosition()
    {
        const juce::Point<int> p =
            mode_ == 3 ? localPointToGlobal(getLocalBounds().getCentre()) : juce::Desktop::getMousePosition();
        updateWithScreenPosition(p);
    }

    // When there is no canvas at the point, or its view is refused, the lens keeps what it was
    // showing. A new canvas is accepted in a fixed order: magnified_ must be set before
    // createPatcherview reads the patcher from it, and the floating view must exist before it can
    // be centred or given attributes.
    void updateWithScreenPosition(juce::Point<int> p)
    {
        PatcherComponent *canvas = outermostCanvas(findComponentAt(p));
        if (!canvas) return;
        // Pointer moves within one canvas take this short path, which avoids building a new view
        // for each of them.
        if (canvas == target_) {
            centerMagnifierOnPosition(p);
            return;
        }
        object *view = canvas->getView();
        if (!live(view) || view == floating_ || !allowed(view)) return;
        target_ = canvas;
        magnified_ = view;
        createPatcherview();
        centerMagnifierOnPosition(p);
        synchronizeAttributes();
    }

    // Does nothing until both views exist, which covers a createPatcherview that returned early.
    void centerMagnifierOnPosition(juce::Point<int> p)
    {
        if (!live(magnified_) || !live(floating_)) return;
        const int W = getWidth(), H = getHeight();
        const juce::Rectangle<int> r = target_ ? target_->getBounds() : juce::Rectangle<int>();
        atom span[4];
        // The span reaches half a lens beyond the canvas on each side, leaving room to centre a
        // point at its edge. A 200 by 200 lens on an 800 by 600 canvas gives -100, -100, 1000,
        // 800.
        atom_setfloat(span, -W / 2.0);
        atom_setfloat(span + 1, -H / 2.0);
        atom_setfloat(span + 2, r.getWidth() + W);
        atom_setfloat(span + 3, r.getHeight() + H);
        object_attr_setvalueof(floating_, S("minimumviewspan"), 4, span);
        double cx = 0, cy = 0;
        object_method(magnified_, S("screentocanvas"), (long)p.x, (long)p.y, &cx, &cy);
        // Half the lens's size in canvas units gives the factor of two. With a 200 by 200 lens and
        // the point at (300, 200), the visible rectangle is 250, 150, 100, 100.
        const int a = W / 2, b = H / 2;
        atom visible[4];
        atom_setfloat(visible, cx - a / 2.0);
        atom_setfloat(visible + 1, cy - b / 2.0);
        atom_setfloat(visible + 2, a);
        atom_setfloat(visible + 3, b);
        object_attr_setvalueof(floating_, S("visiblecanvasrect"), 4, visible);
        repaint();
    }

    // Replaces the floating view with one on the patcher of magnified_. If that patcher is gone,
    // floating_ stays null and the later steps skip themselves.
    void createPatcherview()
    {
        freeFloating();
        object *patcher = static_cast<object *>(object_attr_getobj(magnified_, S("patcher")));
        if (!live(patcher)) return;
        atom av[2];
        atom_setobj(av, patcher);
        atom_setsym(av + 1, S(""));
        floating_ = static_cast<object *>(object_new_typed(S("nobox"), S("patcherview"), 2, av));
        if (!floating_) return;
        PatcherComponent *canvas = nullptr;
        object_method(floating_, S("patchercomponent"), &canvas);
        object_attr_setlong(floating_, S("enablehscroll"), 0);
        object_attr_setlong(floating_, S("enablevscroll"), 0);
        if (canvas) {
            // Keeps the magnified copy from taking keyboard focus away from the patcher being
            // edited.
            canvas->setWantsKeyboardFocus(false);
            clip_.setContentComponent(canvas);
        }
        object_attr_setlong(floating_, S("visible"), 1);
        // Setting these attributes attaches the owner to both views; from here on their changes
        // and their freeing reach notify.
        object_attr_setobj(owner_, S("patcherview"), magnified_);
        object_attr_setobj(owner_, S("floatingpatcherview"), floating_);
    }

    // Copies from the magnified view, so a newly made floating view takes over its state.
    void synchronizeAttributes()
    {
        for (const char *name : kSynchronised) synchronizeAttr(S(name), true);
    }

    // Copies one listed attribute between the views, in the direction given. It returns early for
    // names not in the list, during a copy already under way, or when either view is gone.
    void synchronizeAttr(symbol *name, bool fromMagnified)
    {
        if (g_synchronising || !live(magnified_) || !live(floating_)) return;
        bool listed = false;
        for (const char *n : kSynchronised) listed = listed || name == S(n);
        if (!listed) return;
        g_synchronising = true;
        object *from = fromMagnified ? magnified_ : floating_;
        object *to = fromMagnified ? floating_ : magnified_;
        long ac = 0;
        atom *av = nullptr;
        // With a zero count and a null pointer the getter allocates the atoms itself, so they are
        // freed below, whether or not the call succeeded.
        if (object_attr_getvalueof(from, name, &ac, &av) == RUV_ERR_NONE)
            object_attr_setvalueof(to, name, ac, av);
        if (av) sysmem_freeptr(av);
        g_synchronising = false;
    }

    // The attributes are cleared first because that detaches the owner, so freeing the floating
    // view afterwards does not send a notice back here. A repeated call finds nothing left to
    // free.
    void freePatcherview()
    {
        object_attr_setobj(owner_, S("patcherview"), nullptr);
        object_attr_setobj(owner_, S("floatingpatcherview"), nullptr);
        freeFloating();
        target_ = nullptr;
        magnified_ = nullptr;
        repaint();
    }

    // The notices of both views.
    void notify(object *sender, symbol *msg, void *data)
    {
        if (msg == S("free")) {
            if (sender == magnified_ || sender == floating_) freePatcherview();
            return;
        }
        if (msg != S("attr_modified") || !data) return;
        symbol *name = static_cast<symbol *>(object_method(data, S("getname")));
        if (!name) return;
        // Any change to this attribute on the magnified view drops the target; a later update can
        // pick one again.
        if (name == S("visible") && sender == magnified_) {
            freePatcherview();
            return;
        }
        // The view that changed is the source, so a change made in either view is carried to the
        // other.
        if (sender == magnified_ || sender == floating_) synchronizeAttr(name, sender == magnified_);
    }

private:
    // A component is a mouse listener itself. This separate object keeps the desktop-wide events
    // apart from the ones the component receives as its own.
    struct GlobalListener : juce::MouseListener {
        PatcherMagnifierComponent *owner = nullptr;
        void mouseMove(const juce::MouseEvent &e) override { owner->mouseMoved(e); }
        void mouseDown(const juce::MouseEvent &e) override { owner->pressed(e); }
        void mouseDrag(const juce::MouseEvent &e) override { owner->dragged(e); }
    };

    // floating_ is cleared before the view is freed: the owner may still be attached, and notify
    // then no longer recognises the sender of the free notice. The clip lets go of the canvas
    // first, so it does not point into a freed view.
    void freeFloating()
    {
        object *f = floating_;
        floating_ = nullptr;
        if (!f) return;
        clip_.setContentComponent(nullptr);
        if (live(f)) object_free(f);
    }

    void hide()
    {
        // Read while the component is still on the desktop, where its screen position is
        // meaningful.
        g_last_position = getScreenPosition();
        juce::Desktop::getInstance().removeGlobalMouseListener(&listener_);
        removeFromDesktop();
        setVisible(false);
        freePatcherview();
    }

    // A live owner has to implement allowmagnifier and answer with a nonzero value; one without
    // the method counts as a refusal. A view with no live owner goes straight to the toolbar test.
    bool allowed(object *view)
    {
        object *owner = static_cast<object *>(object_attr_getobj(view, S("owner")));
        if (live(owner)) {
            if (!zgetfn(owner, S("allowmagnifier"))) return false;
            long allow = 0;
            object_method(owner, S("allowmagnifier"), &allow);
            if (!allow) return false;
        }
        symbol *toolbar = object_attr_getsym(view, S("toolbarid"));
        return toolbar && toolbar != S("");
    }

    // Goes through the desktop windows from front to back, passing over the lens itself, hidden
    // windows and the clip's own content. The first window containing the point settles the
    // result, so a window in front hides the patchers behind it.
    juce::Component *findComponentAt(juce::Point<int> p)
    {
        auto &desktop = juce::Desktop::getInstance();
        for (int i = desktop.getNumComponents(); --i >= 0;) {
            juce::Component *c = desktop.getComponent(i);
            if (!c || c == this || !c->isVisible() || clip_.isComponentContentComponentOrHolderComponent(c))
                continue;
            if (!c->getScreenBounds().contains(p)) continue;
            return c->getComponentAt(c->getLocalPoint(nullptr, p));
        }
        return nullptr;
    }

    // Nested canvases of embedded patchers yield to the one that encloses them.
    static PatcherComponent *outermostCanvas(juce::Component *c)
    {
        PatcherComponent *found = nullptr;
        for (; c; c = c->getParentComponent())
            if (auto *canvas = dynamic_cast<PatcherComponent *>(c)) found = canvas;
        return found;
    }

    // The modifier is looked up in the event and in the current keyboard state; either is enough.
    // Mode 3 ignores moves and follows drags of the lens instead.
    void mouseMoved(const juce::MouseEvent &e)
    {
        const bool option = e.mods.isAltDown() || juce::ModifierKeys::getCurrentModifiers().isAltDown();
        if (mode_ == 1 || (mode_ == 2 && option)) updateWithScreenPosition(e.getScreenPosition());
    }

    // Runs for presses anywhere on the desktop and sets accepted_ afresh each time, so a drag
    // begun in another window does not move the lens. Presses on the magnified canvas count as on
    // the lens, because it is a child of this component.
    void pressed(const juce::MouseEvent &e)
    {
        const bool onMe = e.eventComponent == this || isParentOf(e.eventComponent);
        const juce::Point<float> at = getLocalPoint(nullptr, e.getScreenPosition()).toFloat();
        accepted_ = onMe && e.eventComponent != &settings_ && (circle_.contains(at) || wedge_.contains(at));
        dragStart_ = getScreenPosition();
    }

    void dragged(const juce::MouseEvent &e)
    {
        if (menuOpen_ || !accepted_) return;
        // Uses the total offset from the press, so rounding does not build up. A lens at (100,
        // 100), pressed at (150, 150) and dragged to (170, 140), moves to (120, 90).
        setTopLeftPosition(dragStart_ + (e.getScreenPosition() - e.getMouseDownScreenPosition()));
        if (mode_ == 3) updateWithCurrentPosition();
    }

    void buttonClicked(juce::Button *) override { settingsButtonClicked(); }

    // Item ids run from 1 to 3 and equal the mode numbers, so the chosen id is passed on as the
    // mode; a result outside that range leaves the mode alone. menuOpen_ blocks a second menu and
    // lens drags while this one is up.
    void settingsButtonClicked()
    {
        if (menuOpen_) return;
        t_jpopupmenu *menu = jpopupmenu_create();
        jpopupmenu_setstandardstyle(menu, 1, 0, 0);
        const char *items[] = {"Magnify Under Cursor", "Magnify Under Cursor (Option Down)",
                               "Magnify Under Magnifier"};
        for (long i = 0; i < 3; ++i)
            jpopupmenu_additem(menu, i + 1, str_tr(items[i]), nullptr, mode_ == i + 1, 0, nullptr);
        const juce::Rectangle<int> b = settings_.getScreenBounds();
        rect r = {(double)b.getX(), (double)b.getY(), (double)b.getWidth(), (double)b.getHeight()};
        menuOpen_ = true;
        const long chosen = jpopupmenu_popup_belowrect(menu, 0, &r);
        menuOpen_ = false;
        jpopupmenu_destroy(menu);
        if (chosen >= 1 && chosen <= 3 && chosen != mode_) setMode((int)chosen);
    }

    t_magnifier *owner_;
    int mode_ = 1;
    SettingsButtonComponent settings_;
    ClippedToPathComponent clip_;
    juce::Path wedge_, circle_;
    juce::Point<int> dragStart_;
    // The canvas of magnified_, compared on each update to tell a move from a change of target.
    PatcherComponent *target_ = nullptr;
    object *magnified_ = nullptr;
    // Owned by the component and freed in freeFloating, unlike magnified_, which belongs to its
    // own window.
    object *floating_ = nullptr;
    bool menuOpen_ = false;
    bool accepted_ = false;
    GlobalListener listener_;
};

namespace {

// The component can be null, since the object exists before its component is made.
ruv_err magnifier_notify(t_magnifier *x, symbol *, symbol *msg, void *sender, void *data)
{
    if (x->component) x->component->notify(static_cast<object *>(sender), msg, data);
    return RUV_ERR_NONE;
}

// The component's destructor still sets attributes on x, so it has to run while the object is
// whole.
void magnifier_free(t_magnifier *x)
{
    delete x->component;
    x->component = nullptr;
}

// The two view attributes attach to the view they hold and detach from the one before.
ruv_err set_view(t_magnifier *x, object **field, long ac, atom *av)
{
    // An empty value or an atom that is not an object clears the field.
    object *view =
        ac > 0 && av && atom_gettype(av) == atomtype_obj ? static_cast<object *>(atom_getobj(av)) : nullptr;
    // Returning here avoids attaching twice to the same view.
    if (*field == view) return RUV_ERR_NONE;
    // The old view may already be freed, as when createPatcherview replaces the floating one, and
    // must then not be touched.
    if (live(*field)) object_detach_byptr(x, *field);
    *field = view;
    if (view) object_attach_byptr_register(x, view, S("nobox"));
    return RUV_ERR_NONE;
}

ruv_err set_patcherview(t_magnifier *x, void *, long ac, atom *av)
{
    return set_view(x, &x->patcherview, ac, av);
}

ruv_err set_floatingpatcherview(t_magnifier *x, void *, long ac, atom *av)
{
    return set_view(x, &x->floatingpatcherview, ac, av);
}

// The global is cleared before the free, so magnifier_get does not hand out an object that is
// being destroyed.
void quit_task(void *)
{
    if (!g_magnifier) return;
    t_magnifier *x = g_magnifier;
    g_magnifier = nullptr;
    object_free(x);
}

}  // namespace

// Reached from instance() and from a lookup of the class name, so it returns when the class exists
// already. g_class is set last, once the class is registered.
void magnifier_makeclass(void)
{
    DeferredMaker making(magnifier_makeclass);
    if (!making.first() || g_class) return;
    ruvclass *c = class_new("magnifier", nullptr, as_method(magnifier_free), sizeof(t_magnifier), nullptr, 0);
    class_obexoffset_set(c, offsetof(t_magnifier, obex));
    class_addmethod(c, as_method(magnifier_notify), "notify", atomtype_cant, 0);
    // The custom setters do the attaching and detaching; reading uses the field at the given
    // offset.
    class_addattr(c, attr_offset_new("patcherview", S("object"), 0, nullptr, as_method(set_patcherview),
                                     offsetof(t_magnifier, patcherview)));
    class_addattr(
        c, attr_offset_new("floatingpatcherview", S("object"), 0, nullptr, as_method(set_floatingpatcherview),
                           offsetof(t_magnifier, floatingpatcherview)));
    class_register(S("nobox"), c);
    g_class = c;
}

namespace {

// Makes the magnifier on first use and returns the same one afterwards. The result is null without
// a display or a JUCE message manager, and the exported functions below check for that.
t_magnifier *instance()
{
    if (g_magnifier) return g_magnifier;
    if (!ruv_platform_hasdisplay() || !juce::MessageManager::getInstanceWithoutCreating()) return nullptr;
    if (!g_class) magnifier_makeclass();
    auto *x = static_cast<t_magnifier *>(object_alloc(g_class));
    if (!x) return nullptr;
    // Both fields must be null before the component exists, because set_view compares and detaches
    // whatever they hold.
    x->patcherview = nullptr;
    x->floatingpatcherview = nullptr;
    x->component = new PatcherMagnifierComponent(x);
    g_magnifier = x;
    quittask_install(quit_task, nullptr);
    return x;
}

}  // namespace

void magnifier_toggle(void)
{
    if (t_magnifier *x = instance()) x->component->toggle();
}

// Unlike the functions around it, this one does not create the magnifier.
object *magnifier_get(void)
{
    return g_magnifier ? &g_magnifier->ob : nullptr;
}

juce::Component *magnifier_component()
{
    t_magnifier *x = instance();
    return x ? x->component : nullptr;
}

void magnifier_update_with_screen_position(juce::Point<int> screen)
{
    if (t_magnifier *x = instance()) x->component->updateWithScreenPosition(screen);
}

ClippedToPathComponent *magnifier_lens()
{
    t_magnifier *x = instance();
    return x ? &x->component->lens() : nullptr;
}

// Returns 0, which is not one of the modes, when there can be no magnifier.
int magnifier_mode()
{
    t_magnifier *x = instance();
    return x ? x->component->mode() : 0;
}

void magnifier_set_mode(int mode)
{
    if (t_magnifier *x = instance()) x->component->setMode(mode);
}
