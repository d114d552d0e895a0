// The plug-in editor's window, which makes its wrapper the application's active window
// while it is in front, and the editor view class "jpluginwrapper_editorview": a
// viewport around an editor that a caller embeds in its own components.
#include "media/plugins/plugin_host.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/typedcall.h"

namespace {

// Passed to DocumentWindow as its required buttons. No maximise button is among them, because the
// window takes its size from the editor.
constexpr int kTitleBarButtons = juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton;

object *application()
{
    // The application object is found through the symbol "ruv". Its thing may be null, and
    // windowBecomingActive checks for that.
    return static_cast<object *>(gensym("ruv")->thing);
}

}  // namespace

// The window takes over the editor but only borrows the owner: nothing here frees owner_, and a
// null owner merely turns off the activation and close messages.
PluginWindow::PluginWindow(juce::Component *editor, object *owner, const juce::String &title)
    : juce::DocumentWindow(title, juce::Colours::lightblue, kTitleBarButtons, true), owner_(owner)
{
    setUsingNativeTitleBar(true);
    setSize(400, 300);
    // The window now owns the editor and deletes it with its content. The true makes the window
    // fit the editor and follow its later size changes, so 400 by 300 is just a starting size.
    setContentOwned(editor, true);
    setTopLeftPosition(100, 100);
    setVisible(true);
    setBroughtToFrontOnMouseClick(true);
}

PluginWindow::~PluginWindow()
{
    // Deletes the owned editor while the window is still a complete DocumentWindow. Code holding
    // the editor's pointer must have dropped it by now, which is why windowClosing sends
    // "notifyclose" first.
    clearContentComponent();
}

void PluginWindow::activeWindowStatusChanged()
{
    // JUCE calls this when the window gains and when it loses activation. Just the gain is acted
    // on, so after a loss the application's attributes keep naming this wrapper until something
    // else sets them.
    if (isActiveWindow() && !closing_) windowBecomingActive();
}

void PluginWindow::windowBecomingActive()
{
    object *a = application();
    if (!a || !owner_) return;
    object_attr_setobj(a, gensym("activewindow"), owner_);
    object_attr_setobj(a, gensym("activenonfloatingwindow"), owner_);
}

void PluginWindow::closeButtonPressed()
{
    windowClosing();
}

void PluginWindow::windowClosing()
{
    // The wrapper forgets the window and its editor first; then the window goes.
    if (owner_) object_method(owner_, gensym("notifyclose"));
    // The window must therefore have been created with new, and no member may be touched after
    // this line. closeButtonPressed keeps to that by returning straight after the call.
    delete this;
}

void PluginWindow::bringEditorWindowToFront(int left, int top)
{
    toFront(true);
    // The pair 0, 0 means "leave it where it is", so the top left corner of the screen can't be
    // asked for. One nonzero value is enough to move: 0, 50 goes to x 0, y 50.
    if (left != 0 || top != 0) setTopLeftPosition(left, top);
}

// ---- the editor view ----------------------------------------------------------------

namespace {

struct t_jpluginwrapper_editorview {
    // Must stay the first member: the object pointer handed out and the struct pointer the methods
    // receive are the same address.
    object ob;
    juce::Viewport *view;
    char enablehscroll;
    char enablevscroll;
};

ruvclass *s_editorview_class = nullptr;

void editorview_free(t_jpluginwrapper_editorview *x)
{
    if (!x->view) return;
    // The viewport sits in a component of the caller, so it is taken out of that parent before it
    // is deleted. Deleting it also deletes the editor it views.
    if (auto *parent = x->view->getParentComponent()) parent->removeChildComponent(x->view);
    delete x->view;
    x->view = nullptr;
}

void editorview_patchercomponent(t_jpluginwrapper_editorview *x, juce::Component **out)
{
    // Lends the viewport for the caller to embed. The view object keeps ownership, so the pointer
    // is dead once the object is freed.
    if (out) *out = x->view;
}

void editorview_updateoffset(t_jpluginwrapper_editorview *x, double dx, double dy)
{
    if (!x->view) return;
    // The offset places the editor's top left corner inside the viewport, so scrolling right or
    // down takes negative values.
    if (auto *viewed = x->view->getViewedComponent()) viewed->setTopLeftPosition(int(dx), int(dy));
}

// The viewport's first flag shows the vertical bar, its second the horizontal one:
// "enablehscroll" governs the vertical bar and "enablevscroll" the horizontal one.
// Each attribute changes only its own bar; the other keeps what it shows.
void show_scroll_bars(t_jpluginwrapper_editorview *x, char *changed)
{
    if (!x->view) return;
    // The changed attribute is recognised by its field's address. The other bar's state is read
    // from the viewport, not from its flag, because a new view has both flags at 0 while both bars
    // are enabled.
    bool vertical =
        changed == &x->enablehscroll ? x->enablehscroll != 0 : x->view->isVerticalScrollBarShown();
    bool horizontal =
        changed == &x->enablevscroll ? x->enablevscroll != 0 : x->view->isHorizontalScrollBarShown();
    // The last two arguments forbid scrolling without a bar, so hiding a bar also stops the user
    // scrolling in that direction.
    x->view->setScrollBarsShown(vertical, horizontal, false, false);
}

ruv_err set_flag(t_jpluginwrapper_editorview *x, char *flag, long ac, atom *av)
{
    // An empty value leaves both the flag and the bars untouched.
    if (ac < 1 || !av) return RUV_ERR_NONE;
    *flag = atom_getlong(av) != 0 ? 1 : 0;
    show_scroll_bars(x, flag);
    return RUV_ERR_NONE;
}

ruv_err editorview_sethscroll(t_jpluginwrapper_editorview *x, object *, long ac, atom *av)
{
    return set_flag(x, &x->enablehscroll, ac, av);
}

ruv_err editorview_setvscroll(t_jpluginwrapper_editorview *x, object *, long ac, atom *av)
{
    return set_flag(x, &x->enablevscroll, ac, av);
}

}  // namespace

object *jpluginwrapper_editorview_new(juce::Component *editor)
{
    if (!s_editorview_class) jpluginwrapper_editorview_initclass();
    auto *x = static_cast<t_jpluginwrapper_editorview *>(object_alloc(s_editorview_class));
    if (!x) return nullptr;
    x->view = new juce::Viewport(juce::String());
    // The true hands the editor to the viewport, so the caller must not delete it afterwards. If
    // the allocation above fails, the editor has not been taken.
    x->view->setViewedComponent(editor, true);
    return &x->ob;
}

void jpluginwrapper_editorview_initclass(void)
{
    if (s_editorview_class) return;
    ruvclass *c = class_new(
        "jpluginwrapper_editorview", reinterpret_cast<method>(jpluginwrapper_editorview_new),
        reinterpret_cast<method>(editorview_free), long(sizeof(t_jpluginwrapper_editorview)), nullptr, 0);
    if (!c) return;
    // Both messages take plain C arguments instead of atoms, so a caller must match the function's
    // parameter types exactly.
    class_addmethod(c, reinterpret_cast<method>(editorview_patchercomponent), "patchercomponent",
                    atomtype_cant, 0);
    class_addmethod(c, reinterpret_cast<method>(editorview_updateoffset), "updateoffset", atomtype_cant, 0);
    class_addattr(c, attr_offset_new("enablehscroll", gensym("char"), 0, nullptr,
                                     reinterpret_cast<method>(editorview_sethscroll),
                                     long(offsetof(t_jpluginwrapper_editorview, enablehscroll))));
    class_addattr(c, attr_offset_new("enablevscroll", gensym("char"), 0, nullptr,
                                     reinterpret_cast<method>(editorview_setvscroll),
                                     long(offsetof(t_jpluginwrapper_editorview, enablevscroll))));
    class_register(gensym("nobox"), c);
    // Stored last, so a failed class_new leaves the pointer null and a later call tries again,
    // while calls after a success return at the top.
    s_editorview_class = c;
}
