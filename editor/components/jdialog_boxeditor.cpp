// The modal editor of a box's text: the application's modal text editor window, opened
// beside the box's component on a view of its patcher. The caller waits in its modal
// loop for the answer.
#include <juce_gui_basics/juce_gui_basics.h>

#include "graphics/jgraphics/desktop.h"
#include "objects/ui/faces.h"
#include "patcher/view/patcher_component.h"
#include "ruv/dialogs.h"
#include "ruv/dispatch.h"
#include "ruv/jdialog.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/symbol.h"

namespace {

juce::Component *box_component(object *box, object *view)
{
    if (!view) {
        object *patcher = jbox_get_patcher(box);
        view = patcher ? jpatcher_get_firstview(patcher) : nullptr;
    }
    if (!view || object_isnogood(view)) return nullptr;
    PatcherComponent *canvas = nullptr;
    object_method(view, gensym("patchercomponent"), &canvas);
    return canvas ? canvas->boxComponentFromBox(box) : nullptr;
}

}  // namespace

long jdialog_boxeditorwindow(object *box, object *view, const char *label, const char *text, long flags,
                             char **out)
{
    if (dialog_getsuppress()) return -1;
    if (!box || object_isnogood(box) || !juce::MessageManager::getInstanceWithoutCreating()) return -1;
    juce::Component *over = box_component(box, view);
    if (!over || !desktop_hooks().modal_text_edit) return -1;
    return desktop_hooks().modal_text_edit(over, text, label, flags & 1, out) ? 0 : -1;
}

namespace {

// The menu bar box edits its script through the boxes' faces.
[[maybe_unused]] const bool g_boxeditor_face_installed =
    (ui_faces().boxeditorwindow = jdialog_boxeditorwindow, true);

}  // namespace
