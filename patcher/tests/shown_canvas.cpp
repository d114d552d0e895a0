// The shown patcher of shown_canvas.h.
#include "shown_canvas.h"

#include "gui_display.h"
#include "ruv/atom.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace patcher_test {

bool CanvasWindow::open(int width, int height)
{
    p = static_cast<jpatcher *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr));
    // On a failure from here on, whatever has been made stays in the members for close() to
    // release.
    if (!p) return false;
    atom av[2];
    atom_setobj(av, p);
    atom_setsym(av + 1, gensym(""));
    view = static_cast<object *>(object_new_typed(gensym("nobox"), gensym("patcherview"), 2, av));
    // The view writes its component into `canvas`. If there is no view, `canvas` keeps its earlier
    // value, which close() leaves null.
    if (view) object_method(view, gensym("patchercomponent"), &canvas);
    if (!canvas) return false;
    host.setBounds(0, 0, width, height);
    host.addAndMakeVisible(canvas);
    canvas->setBounds(host.getLocalBounds());
    host.addToDesktop(0);
    host.setVisible(true);
    ruvtest::run_loop_until([&] { return host.isShowing(); });
    return true;
}

void CanvasWindow::close()
{
    // The canvas leaves the host before its view is freed, and the view goes before the patcher it
    // was given. Clearing each pointer makes a second call harmless.
    if (canvas) host.removeChildComponent(canvas);
    canvas = nullptr;
    if (host.isOnDesktop()) host.removeFromDesktop();
    if (view) object_free(view);
    view = nullptr;
    if (p) object_free(p);
    p = nullptr;
}

}  // namespace patcher_test
