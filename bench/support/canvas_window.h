// A patcher's canvas in a window of its own for GUI benchmarks: the patcher made from
// document text, its view, the canvas shown in a paint-counting window and painted
// twice before the benchmark starts, so that every cache is filled.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>

#include "bench/support/paint_window.h"
#include "bench/support/patcher_text.h"
#include "kernel/tests/support/gui_display.h"
#include "patcher/view/patcher_component.h"
#include "ruv/atom.h"
#include "ruv/dispatch.h"
#include "ruv/internals.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace ruvbench {

// Paints what the window has pending, now.
inline void paint_now(PaintWindow &w)
{
    if (auto *peer = w.getPeer()) peer->performAnyPendingRepaintsNow();
}

// Puts the window on the desktop at width × height and waits (at most about two
// seconds) for its first paint: whether it painted.
inline bool show_until_painted(PaintWindow &w, int width, int height)
{
    w.setBounds(0, 0, width, height);
    w.addToDesktop(juce::ComponentPeer::windowHasTitleBar);
    w.setVisible(true);
    auto *mm = juce::MessageManager::getInstance();
    for (int i = 0; i < 2000 && w.paints == 0; ++i) {
        paint_now(w);
        if (w.paints == 0) mm->runDispatchLoopUntil(1);
    }
    return w.paints != 0;
}

struct CanvasWindow {
    jpatcher *patcher = nullptr;
    object *view = nullptr;
    PatcherComponent *canvas = nullptr;
    std::unique_ptr<PaintWindow> window;
    ~CanvasWindow()
    {
        window.reset();
        if (view) object_free(view);
        if (patcher) object_free(patcher);
    }
};

// The patcher of `text` (unlocked when asked), its view and the view's canvas, in no
// window yet; null when any step fails.
inline std::unique_ptr<CanvasWindow> open_canvas(const std::string &text, bool unlocked)
{
    auto o = std::make_unique<CanvasWindow>();
    o->patcher = patcher_from_text(text);
    if (!o->patcher) return nullptr;
    if (unlocked) object_attr_setlong(o->patcher, gensym("locked"), 0);
    atom av[2];
    atom_setobj(av, o->patcher);
    atom_setsym(av + 1, gensym(""));
    o->view = static_cast<object *>(object_new_typed(gensym("nobox"), gensym("patcherview"), 2, av));
    if (!o->view) return nullptr;
    object_method(o->view, gensym("patchercomponent"), &o->canvas);
    if (!o->canvas) return nullptr;
    return o;
}

// The patcher of `text` (unlocked when asked) with its canvas shown and painted; null
// when any step fails.
inline std::unique_ptr<CanvasWindow> open_canvas_window(const std::string &text, int width, int height,
                                                        bool unlocked)
{
    ruvtest::prepare_display();
    internals_initclass();
    jpatcher_api_init();
    auto o = open_canvas(text, unlocked);
    if (!o) return nullptr;
    o->window = std::make_unique<PaintWindow>(*o->canvas);
    if (!show_until_painted(*o->window, width, height)) return nullptr;
    // The box layers make their images on the second paint.
    o->window->repaint();
    paint_now(*o->window);
    return o;
}

}  // namespace ruvbench
