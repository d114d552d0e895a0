// popup_new, popup_show, popup_free: the handle holds its popup weakly, since the
// popup deletes itself after it faded out or when its box component goes.
#include "ruv/popup.h"

#include "objects/ui/faces.h"
#include "patcher/view/components/box_component.h"
#include "patcher/view/components/bubble.h"
#include "patcher/view/patcher_component.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/symbol.h"

struct _popper {
    juce::Component::SafePointer<PopupComponent> popup;
};

popper *popup_new(void)
{
    return new popper;
}

void popup_show(popper *handle, object *box, object *patcherview, const char *text)
{
    if (!handle) return;
    PopupComponent *popup = handle->popup.getComponent();
    // One that is fading out goes its way; the text gets a new one.
    if (popup && popup->isDeleting()) popup = nullptr;
    if (!popup) {
        if (!patcherview || object_isnogood(patcherview)) return;
        PatcherComponent *canvas = nullptr;
        object_method(patcherview, gensym("patchercomponent"), &canvas);
        if (!canvas) return;
        BoxComponent *target = box ? canvas->boxComponentFromBox(box) : nullptr;
        // Without a component the popup is made but follows nothing, so it never shows.
        popup = new PopupComponent(target);
        handle->popup = popup;
    }
    popup->show(juce::String::fromUTF8(text ? text : ""));
}

void popup_free(popper *handle)
{
    if (!handle) return;
    delete handle->popup.getComponent();
    delete handle;
}

namespace {

// The print box shows its bubbles through the boxes' faces.
[[maybe_unused]] const bool g_popup_faces_installed = [] {
    UiFaces &faces = ui_faces();
    faces.popup_new = popup_new;
    faces.popup_show = popup_show;
    faces.popup_free = popup_free;
    return true;
}();

}  // namespace
