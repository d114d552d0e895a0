// The toolkit side that every patcher window relies on: its start and stop, the
// listener that runs each toolkit event inside a kernel event context of class "ui"
// whose source is the window's holder, the event-context parameter of a holder's
// window peer, and the limit of paint rectangles a window defers.
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <memory>

#include "graphics/jgraphics/lookandfeel.h"
#include "patcher/view/patcherview_internal.h"
#include "ruv/dispatch.h"
#include "ruv/eventcontext.h"
#include "ruv/jfont.h"
#include "ruv/jgraphics.h"
#include "ruv/object.h"
#include "ruv/sysservices.h"
#include "ruv/patcherview.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "ruv/sysservices.h"

namespace {

// Kernel variants of the toolkit's context types (mouse, keyboard, command, paint,
// window); timers, asynchronous calls and the rest carry none.
long variant_of(int toolkit_type)
{
    static constexpr long variants[] = {EVENTCONTEXT_VARIANT_MOUSE, EVENTCONTEXT_VARIANT_KEYBOARD,
                                        EVENTCONTEXT_VARIANT_COMMAND, EVENTCONTEXT_VARIANT_PAINT,
                                        EVENTCONTEXT_VARIANT_WINDOW};
    if (toolkit_type < 0 || toolkit_type >= static_cast<int>(std::size(variants)))
        return EVENTCONTEXT_VARIANT_NONE;
    return variants[toolkit_type];
}

class PatcherviewEventContextListener final : public juce::EventContextListener {
public:
    void eventContextBegin(int type, void *param, int) override
    {
        // A holder freed while its window still exists leaves no dangling source.
        object *source = static_cast<object *>(param);
        if (source && object_isnogood(source)) source = nullptr;
        eventcontext_begin(EVENTCONTEXT_CLASS_UI, variant_of(type), param, source);
    }
    void eventContextEnd(int) override { eventcontext_end(); }
};

struct ToolkitSide {
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
    std::unique_ptr<PatcherviewEventContextListener> listener;
    std::unique_ptr<juce::TooltipWindow> tooltips;
};

ToolkitSide *g_side = nullptr;

bool has_display()
{
    const char *display = std::getenv("DISPLAY");
    return display && *display;
}

}  // namespace

void patcherview_initjuce(void)
{
    if (g_side) return;
    g_side = new ToolkitSide();
    g_side->gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    jfont_copy_juce_platform_fontname(nullptr, 0);
    RuvLookAndFeel::installAsDefault();
    g_side->listener = std::make_unique<PatcherviewEventContextListener>();
    juce::MessageManager::getInstance()->addEventContextListener(g_side->listener.get());
    // Without a display there are no windows, and nothing to show a tip over.
    if (has_display()) g_side->tooltips = std::make_unique<juce::TooltipWindow>(nullptr, 700);
    // An animation still running at quit (a drag image fading out) holds a window of its
    // own, which must go while the display is open: the toolkit's own shutdown closes the
    // display before it ends the animations.
    quittask_install(
        [](void *) {
            if (juce::MessageManager::getInstanceWithoutCreating())
                juce::Desktop::getInstance().getAnimator().cancelAllAnimations(false);
        },
        nullptr);
}

void patcherview_uninitjuce(void)
{
    if (!g_side) return;
    g_side->tooltips.reset();
    if (auto *mm = juce::MessageManager::getInstanceWithoutCreating())
        mm->removeEventContextListener(g_side->listener.get());
    g_side->listener.reset();
    jgraphics_shutdown();
    RuvLookAndFeel::uninstallDefault();
    // The toolkit itself shuts down only with the last of its users.
    g_side->gui.reset();
    delete g_side;
    g_side = nullptr;
}

void ruv_set_maxdeferredpaintrects(object *, long n)
{
    post("Vod of %d paint rectangles will be deferred", static_cast<int>(n));
    if (!juce::MessageManager::getInstanceWithoutCreating()) return;
    juce::Desktop::getInstance().setMaxDeferredPaintRects(static_cast<int>(n));
}

void patcherview_set_eventcontextparam(object *holder)
{
    if (!holder || object_isnogood(holder) || !zgetfn(holder, gensym("getcomponentpeer"))) return;
    juce::ComponentPeer *peer = nullptr;
    object_method(holder, gensym("getcomponentpeer"), &peer);
    if (peer) peer->setEventContextParam(holder);
}
