// Windows of ours that belong to another window. A view shown over a host program's
// window sits in a borderless holder window of its own, a transient of the host's X
// window, kept at the view's offset from the host window's top-left whenever the host
// window moves or the view's bounds change. X has no child windows that move with their
// parent by themselves, so the holder follows the host's structure events instead.
#include <juce_gui_basics/juce_gui_basics.h>

#include "graphics/jgraphics/desktop.h"
#include "graphics/jgraphics/plain_x11.h"
#include "ruv/childwindow.h"

namespace {

juce::ComponentPeer *window_peer(juce::Component *c)
{
    return c ? c->getPeer() : nullptr;
}

class VellDeviceCompHolder : public juce::Component, private juce::ComponentListener {
public:
    explicit VellDeviceCompHolder(juce::Component *view) : view_(view)
    {
        placement_ = view->getBounds();
        setSize(placement_.getWidth(), placement_.getHeight());
        updating_ = true;
        view->setTopLeftPosition(0, 0);
        addAndMakeVisible(view);
        updating_ = false;
        view->addComponentListener(this);
    }

    ~VellDeviceCompHolder() override
    {
        plainx_unwatch_window(this);
        if (view_) {
            view_->removeComponentListener(this);
            removeChildComponent(view_);
        }
        DisassociateFromParent(this);
        if (isOnDesktop()) removeFromDesktop();
    }

    void show(unsigned long host)
    {
        host_ = host;
        preReposition(host);
        addToDesktop(0);
        setVisible(true);
        if (juce::ComponentPeer *peer = getPeer()) plainx_set_transient_for(*peer, host);
        juce::Component::SafePointer<VellDeviceCompHolder> self(this);
        plainx_watch_window(host, this, [self] {
            if (self) self->reposition();
        });
        reposition();
    }

    void preReposition(unsigned long host)
    {
        int x = 0, y = 0;
        if (!plainx_window_origin(host, x, y)) x = y = 0;
        setBounds(x + placement_.getX(), y + placement_.getY(), placement_.getWidth(),
                  placement_.getHeight());
    }

    void reposition()
    {
        if (!getPeer()) return;
        preReposition(host_);
    }

private:
    void componentMovedOrResized(juce::Component &view, bool, bool) override
    {
        if (updating_) return;
        updating_ = true;
        placement_ = view.getBounds();
        view.setBounds(0, 0, placement_.getWidth(), placement_.getHeight());
        setSize(placement_.getWidth(), placement_.getHeight());
        reposition();
        updating_ = false;
    }

    void componentVisibilityChanged(juce::Component &view) override
    {
        if (!view.isVisible()) delete this;
    }

    // A view deleted while it is held takes its holder with it.
    void componentBeingDeleted(juce::Component &) override
    {
        view_->removeComponentListener(this);
        view_ = nullptr;
        delete this;
    }

    juce::Component *view_;
    juce::Rectangle<int> placement_;
    unsigned long host_ = 0;
    bool updating_ = false;
};

}  // namespace

void AddAsChildWindow(juce::Component *view, unsigned long hostWindow)
{
    if (!view || !hostWindow || !ruv_platform_hasdisplay()) return;
    if (view->isOnDesktop()) view->removeFromDesktop();
    // A view already held moves to the new holder.
    if (auto *old = dynamic_cast<VellDeviceCompHolder *>(view->getParentComponent())) delete old;
    view->setVisible(true);
    auto *holder = new VellDeviceCompHolder(view);
    holder->show(hostWindow);
}

void AssociateWithParent(juce::Component *child, juce::Component *parent)
{
    juce::ComponentPeer *c = window_peer(child);
    juce::ComponentPeer *p = window_peer(parent);
    if (!c || !p || c == p) return;
    plainx_set_transient_for(*c, plainx_window_of(*p));
}

void DisassociateFromParent(juce::Component *component)
{
    juce::ComponentPeer *peer = window_peer(component);
    if (!peer || !plainx_transient_for(*peer)) return;
    plainx_set_transient_for(*peer, 0);
}

void MakeParentKeyWindow(juce::Component *component)
{
    juce::ComponentPeer *peer = window_peer(component);
    if (!peer) return;
    if (const unsigned long parent = plainx_transient_for(*peer)) plainx_raise_and_focus(parent);
}

namespace {

[[maybe_unused]] const bool g_hooks_installed = [] {
    DesktopHooks &hooks = desktop_hooks();
    hooks.add_as_child_window = [](void *c, unsigned long host) {
        AddAsChildWindow(static_cast<juce::Component *>(c), host);
    };
    hooks.make_parent_key_window = [](void *c) { MakeParentKeyWindow(static_cast<juce::Component *>(c)); };
    return true;
}();

}  // namespace
