// The patcher window's message bar: it shows the patcher's first obtrusive error,
// and what a click on the bar, its close button or its link does.
#include <atomic>

#include "patcher/view/patcher_frame.h"
#include "ruv/atom.h"
#include "ruv/dispatch.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/symbol.h"

namespace {

constexpr int kBarSlideMs = 250;

// Null until patcherframe_set_objectshower stores a function. A click loads it once into a local,
// so the pointer that is tested is also the one called, even if another is stored meanwhile.
std::atomic<PatcherFrameObjectShower> g_shower{nullptr};

}  // namespace

void patcherframe_set_objectshower(PatcherFrameObjectShower fn)
{
    g_shower.store(fn);
}

jpatcher *PatcherFrameComponent::viewPatcher() const
{
    return reinterpret_cast<jpatcher *>(patcherview_get_patcher(view_));
}

void PatcherFrameComponent::updateObtrusiveErrors()
{
    jpatcher *p = viewPatcher();
    if (!p || !messageBar_) return;
    // The outputs start out null, so whatever the call leaves unset reaches the bar as empty text
    // and an empty title. Index 0 is the first error, the same one that the click and clear
    // handlers use.
    object *obj = nullptr;
    const char *message = nullptr, *linktext = nullptr, *hyperlink = nullptr;
    symbol *dontshow = nullptr;
    jpatcher_get_obtrusiveerror(p, 0, &obj, &message, nullptr, nullptr, &linktext, &hyperlink, &dontshow);
    const juce::String title = obj ? juce::String::fromUTF8(object_classname(obj)->name) : juce::String();
    juce::String checkBoxText;
    const bool nothing =
        messageBar_->setMessage(title, juce::String::fromUTF8(message ? message : ""),
                                juce::String::fromUTF8(linktext ? linktext : ""),
                                juce::String::fromUTF8(hyperlink ? hyperlink : ""), dontshow, checkBoxText);
    // A bar without height has nothing to slide. animateBar returns at once when the slot is
    // already in the wanted state, so a second message in a row swaps the text without a new
    // slide.
    if (messageBar_->getHeight() > 0) messageSlot_->animateBar(!nothing, kBarSlideMs);
    layout(0);
}

void PatcherFrameComponent::messageBarClicked(MessageBarComponent *)
{
    jpatcher *p = viewPatcher();
    if (!p) return;
    object *obj = nullptr;
    jpatcher_get_obtrusiveerror(p, 0, &obj, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (!obj) return;
    object *home = nullptr;
    // A failed lookup leaves home null, which cannot equal the non-null p, so such an object goes
    // to the installed shower instead of being highlighted here.
    if (object_obex_lookup(obj, gensym("#P"), &home) != RUV_ERR_NONE) home = nullptr;
    if (home == reinterpret_cast<object *>(p)) {
        atom a;
        atom_setobj(&a, obj);
        object_method(view_, gensym("tinge"), reinterpret_cast<void *>(1), &a, nullptr,
                      reinterpret_cast<void *>(1), reinterpret_cast<void *>(1), reinterpret_cast<void *>(0));
    } else if (PatcherFrameObjectShower show = g_shower.load()) {
        show(obj);
    }
}

void PatcherFrameComponent::messageBarClearButtonClicked(MessageBarComponent *)
{
    if (jpatcher *p = viewPatcher()) jpatcher_clear_obtrusiveerror(p, 0);
}

void PatcherFrameComponent::messageBarLinkButtonClicked(MessageBarComponent *, juce::Button *button)
{
    auto *link = dynamic_cast<juce::HyperlinkButton *>(button);
    jpatcher *p = viewPatcher();
    if (!link || !p) return;
    const juce::String url = link->getURL().toString(false);
    // Both raw UTF-8 pointers belong to strings that live until the call returns, and are not
    // valid beyond it.
    jpatcher_obtrusiveerror_linkclicked(p, const_cast<char *>(link->getButtonText().toRawUTF8()),
                                        url.toRawUTF8());
}
