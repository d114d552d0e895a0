// The find bar and the save-by-name overlay handed to every patcher window frame.
#include "editor/components/findcomponent.h"
#include "editor/components/savebyname.h"
#include "patcher/view/patcher_frame.h"

namespace {

[[maybe_unused]] const bool g_makers_installed = [] {
    PatcherFrameBarMakers &makers = patcher_frame_bar_makers();
    makers.find_new = [](object *view) -> juce::Component * {
        auto *bar = new FindComponent(true);
        bar->setFindMaster(view);
        return bar;
    };
    makers.find_setselectall = [](juce::Component *bar, bool shown) {
        if (auto *find = dynamic_cast<FindComponent *>(bar)) find->setSelectAllVisible(shown);
    };
    makers.savebyname_new = [](PatcherFrameComponent &frame) -> juce::Component * {
        return new SaveByNameComponent(&frame);
    };
    makers.savebyname_show = [](juce::Component *overlay, object *owner) {
        if (auto *s = dynamic_cast<SaveByNameComponent *>(overlay)) {
            s->setOwner(owner);
            s->activate(true);
        }
    };
    return true;
}();

}  // namespace
