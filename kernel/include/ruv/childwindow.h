// Windows of ours that belong to another window: a patcher view kept over a window of
// the host program, and pop-up windows that go with one of our windows. Components are
// juce::Component, host windows X window ids. Main thread only.
#pragma once

#include "ruv/core.h"

#ifdef __cplusplus
namespace juce {
class Component;
}

RUV_BEGIN_C

// Shows the view in a borderless window of its own kept over the host window: the
// view's bounds are its offset from the host window's top-left and its size. The
// window follows the host window's moves and the view's bounds, and goes when the view
// is hidden or deleted.
RUV_API void AddAsChildWindow(juce::Component *view, unsigned long hostWindow);
// When both components are on screen, the child's window belongs to the parent's and
// is raised above it.
RUV_API void AssociateWithParent(juce::Component *child, juce::Component *parent);
// The component's window no longer belongs to another window.
RUV_API void DisassociateFromParent(juce::Component *component);
// When the component's window belongs to another window, that one is raised and given
// the keyboard focus.
RUV_API void MakeParentKeyWindow(juce::Component *component);

RUV_END_C
#endif
