// The find bar and the save-by-name overlay handed to every patcher window frame.
#include "editor/components/findcomponent.h"
#include "editor/components/savebyname.h"
#include "patcher/view/patcher_frame.h"

namespace {

// The lambda runs once during static initialisation, and its assignments go through a reference
// into the table that patcher_frame_bar_makers() returns; the bool exists only to make that
// happen. Frames then handle plain juce::Component pointers, and each entry casts back to the
// concrete type. A null pointer or another component type fails the dynamic_cast, so setters do
// nothing.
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
    makers.find_setmaster = [](juce::Component *bar, object *master) {
        if (auto *find = dynamic_cast<FindComponent *>(bar)) find->setFindMaster(master);
    };
    makers.find_activate = [](juce::Component *bar, bool activate) {
        if (auto *find = dynamic_cast<FindComponent *>(bar)) find->activateFind(activate);
    };
    // The getters need a result even when the cast fails: an empty string here, and 0 in
    // find_getflags, which reads the same as a find bar with no flags set.
    makers.find_gettext = [](juce::Component *bar) -> juce::String {
        auto *find = dynamic_cast<FindComponent *>(bar);
        return find ? find->getFindText() : juce::String();
    };
    makers.find_settext = [](juce::Component *bar, const juce::String &text) {
        if (auto *find = dynamic_cast<FindComponent *>(bar)) find->setFindText(text);
    };
    makers.find_getflags = [](juce::Component *bar) -> unsigned long {
        auto *find = dynamic_cast<FindComponent *>(bar);
        return find ? find->getFindFlags() : 0;
    };
    makers.find_setflags = [](juce::Component *bar, unsigned long flags) {
        if (auto *find = dynamic_cast<FindComponent *>(bar)) find->setFindFlags(flags);
    };
    makers.find_setresulttext = [](juce::Component *bar, int which, const juce::String &text) {
        if (auto *find = dynamic_cast<FindComponent *>(bar)) {
            // Only 1 selects the first result text; every other value, 0 included, goes to the
            // second.
            if (which == 1)
                find->setFindResult1Text(text);
            else
                find->setFindResult2Text(text);
        }
    };
    makers.find_setenablement = [](juce::Component *bar, bool enabled) {
        if (auto *find = dynamic_cast<FindComponent *>(bar)) find->setFindEnablement(enabled);
    };
    makers.savebyname_new = [](PatcherFrameComponent &frame) -> juce::Component * {
        return new SaveByNameComponent(&frame);
    };
    makers.savebyname_show = [](juce::Component *overlay, object *owner) {
        if (auto *s = dynamic_cast<SaveByNameComponent *>(overlay)) {
            // The owner is set before activation so that the overlay never becomes active with the
            // owner of an earlier call.
            s->setOwner(owner);
            s->activate(true);
        }
    };
    return true;
}();

}  // namespace
