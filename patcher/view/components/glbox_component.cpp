// The native view box host. Each component hosts an X window of our own through the
// toolkit's XEmbed host. The window selects no input, so the server hands pointer
// events over it on to the patcher's window, where they reach this component as
// toolkit events; they are passed on to the box's component (right-button presses to
// the patcher view's canvas), so that the box can still be selected, dragged and
// edited.
#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <mutex>

#include "graphics/jgraphics/desktop.h"
#include "objects/internals_util.h"
#include "patcher/view/components/box_component.h"
#include "patcher/view/components/native_child_window.h"
#include "patcher/view/patcher_component.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/jglbox.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

using ruv::internals::as_method;

symbol *S(const char *s)
{
    return gensym(s);
}

bool live(void *x)
{
    return x && !object_isnogood(static_cast<object *>(x));
}

}  // namespace

struct t_jglbox;
class GLBoxComponent;

struct t_jglbox {
    object ob;
    object *owner;
    GLBoxComponent *component;
    void *obex;
};

namespace {

// The view's window: an X window the size the toolkit gives it, without input of its own.
struct RuvNSView {
    unsigned long window = native_child_window_create();
    ~RuvNSView() { native_child_window_destroy(window); }
};

}  // namespace

class GLBoxComponent : private RuvNSView,
                       public juce::XEmbedComponent,
                       public juce::ComponentMovementWatcher {
public:
    GLBoxComponent(t_jglbox *box, object *view, juce::Component *viewComponent, BoxComponent *boxComponent)
        : RuvNSView(),
          juce::XEmbedComponent(window, false, false),
          juce::ComponentMovementWatcher(viewComponent),
          box_(box),
          view_(view),
          boxComponent_(boxComponent)
    {
        setOpaque(true);
        setVisible(false);
    }

    ~GLBoxComponent() override
    {
        // The host lets the window go before the window itself goes.
        removeClient();
        if (live(box_) && box_->component == this) box_->component = nullptr;
    }

    unsigned long nativeView() const { return window; }

    // The toolkit maps the host window whenever the component has a peer, shown or not:
    // a hidden view must not cover the box.
    void visibilityChanged() override
    {
        juce::XEmbedComponent::visibilityChanged();
        native_child_window_show(getHostWindowID(), isVisible());
    }
    void forget() { box_ = nullptr; }

    void mouseMove(const juce::MouseEvent &e) override { pass(e, &juce::Component::mouseMove); }
    void mouseEnter(const juce::MouseEvent &e) override { pass(e, &juce::Component::mouseEnter); }
    void mouseExit(const juce::MouseEvent &e) override { pass(e, &juce::Component::mouseExit); }
    void mouseDown(const juce::MouseEvent &e) override
    {
        // Right clicks belong to the patcher view behind the native view.
        if (e.mods.isPopupMenu()) {
            if (auto *canvas = findParentComponentOfClass<PatcherComponent>()) {
                canvas->mouseDown(e.getEventRelativeTo(canvas));
                return;
            }
        }
        pass(e, &juce::Component::mouseDown);
    }
    void mouseDrag(const juce::MouseEvent &e) override { pass(e, &juce::Component::mouseDrag); }
    void mouseUp(const juce::MouseEvent &e) override { pass(e, &juce::Component::mouseUp); }
    void mouseDoubleClick(const juce::MouseEvent &e) override { pass(e, &juce::Component::mouseDoubleClick); }

private:
    void pass(const juce::MouseEvent &e, void (juce::Component::*handler)(const juce::MouseEvent &))
    {
        if (!boxComponent_ || e.eventComponent == boxComponent_) return;
        (boxComponent_->*handler)(e.getEventRelativeTo(boxComponent_));
    }

    void componentVisibilityChanged() override
    {
        if (!live(box_) || !live(box_->owner)) return;
        const bool showing = getComponent() && getComponent()->isShowing();
        object_method(box_->owner, S(showing ? "patcherview_vis" : "patcherview_invis"), view_);
    }
    void componentMovedOrResized(bool, bool) override
    {
        if (!live(box_) || !box_->component || !live(box_->owner)) return;
        if (zgetfn(box_->owner, S("boxscreenrectchanged")))
            object_method(box_->owner, S("boxscreenrectchanged"), view_);
    }
    void componentPeerChanged() override {}

    juce::Component *getComponent() const { return juce::ComponentMovementWatcher::getComponent(); }

    t_jglbox *box_;
    object *view_;
    juce::Component::SafePointer<BoxComponent> boxComponent_;
};

namespace {

ruvclass *g_class = nullptr;

void jglbox_newpatcherview(t_jglbox *x, object *view)
{
    if (!view || !live(x->owner) || !ruv_platform_hasdisplay()) return;
    juce::Component *viewComponent = nullptr;
    BoxComponent *boxComponent = nullptr;
    object_method(view, S("getcomponent"), &viewComponent);
    object_method(view, S("boxcomponent"), x->owner, &boxComponent);
    if (x->component) post("ERROR GLBoxComponent should be NULL");
    auto *c = new GLBoxComponent(x, view, viewComponent, boxComponent);
    if (x->component) x->component->forget();
    x->component = c;
    if (!object_method(view, S("setcontainedcomponent"), x->owner, c)) {
        x->component = nullptr;
        delete c;
        return;
    }
    c->setVisible(false);
}

// The view deletes the component.
void jglbox_freepatcherview(t_jglbox *x, object *)
{
    if (x->component) x->component->forget();
    x->component = nullptr;
}

void jglbox_nativewindow(t_jglbox *x, void **out)
{
    if (!out || !x->component) return;
    *out = reinterpret_cast<void *>(x->component->nativeView());
}

void jglbox_setvisible(t_jglbox *x, long flag)
{
    if (x->component) x->component->setVisible(flag != 0);
}

void jglbox_setrect(t_jglbox *x, double left, double top, double width, double height)
{
    if (!x->component) return;
    x->component->setBounds((int)left, (int)top, (int)width, (int)height);
    // The host window follows its component's own moves only: when the box moved with
    // the rectangle inside it unchanged, it is put at the component's place here.
    x->component->updateEmbeddedBounds();
}

void jglbox_ignore(t_jglbox *) {}

ruv_err jglbox_notify(t_jglbox *, symbol *, symbol *, void *, void *)
{
    return RUV_ERR_NONE;
}

void *jglbox_new(object *owner)
{
    auto *x = static_cast<t_jglbox *>(object_alloc(g_class));
    if (!x) return nullptr;
    x->owner = owner;
    x->component = nullptr;
    if (live(owner)) object_attach_byptr_register(x, owner, S("box"));
    return x;
}

void jglbox_free(t_jglbox *x)
{
    if (x->component) x->component->forget();
    x->component = nullptr;
    if (live(x->owner)) object_detach_byptr(x, x->owner);
}

void make_class()
{
    ruvclass *c = class_new("jglbox", as_method(jglbox_new), as_method(jglbox_free), sizeof(t_jglbox),
                            nullptr, atomtype_obj, 0);
    class_obexoffset_set(c, offsetof(t_jglbox, obex));
    class_addmethod(c, as_method(jglbox_newpatcherview), "newpatcherview", atomtype_cant, 0);
    class_addmethod(c, as_method(jglbox_freepatcherview), "freepatcherview", atomtype_cant, 0);
    class_addmethod(c, as_method(jglbox_nativewindow), "nativewindow", atomtype_cant, 0);
    class_addmethod(c, as_method(jglbox_setvisible), "setvisible", atomtype_cant, 0);
    class_addmethod(c, as_method(jglbox_setrect), "setrect", atomtype_cant, 0);
    class_addmethod(c, as_method(jglbox_ignore), "patcherview_notify_locked", atomtype_cant, 0);
    class_addmethod(c, as_method(jglbox_notify), "notify", atomtype_cant, 0);
    class_register(S("nobox"), c);
    g_class = c;
}

}  // namespace

void jglbox_initclass(void)
{
    static std::once_flag once;
    std::call_once(once, make_class);
}
