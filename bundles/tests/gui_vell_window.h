// A locked patcher view of the widget patcher fixture, shown in a window of its own
// under the launcher's private X server, for the widgets' window tests.
#pragma once

#include <gtest/gtest.h>

#include "gui_display.h"
#include "patcher/view/components/box_component.h"
#include "patcher/view/patcher_component.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/typedcall.h"
#include "vellwidgets_fixture.h"

namespace velltest {

class VellWindow : public VellPatcher {
protected:
    void SetUp() override
    {
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        VellPatcher::SetUp();
        atom av[2];
        atom_setobj(av, patcher_);
        atom_setsym(av + 1, S(""));
        pview = static_cast<object *>(object_new_typed(S("nobox"), S("patcherview"), 2, av));
        ASSERT_NE(pview, nullptr);
        object_method(pview, S("patchercomponent"), &canvas);
        ASSERT_NE(canvas, nullptr);
        host.setBounds(0, 0, 300, 200);
        host.addAndMakeVisible(canvas);
        canvas->setBounds(host.getLocalBounds());
        host.addToDesktop(0);
        host.setVisible(true);
        ASSERT_TRUE(ruvtest::run_loop_until([&] { return host.isShowing(); }));
        object_attr_setlong(pview, S("locked"), 1);
    }
    void TearDown() override
    {
        juce::ModifierKeys::currentModifiers = {};
        if (canvas) host.removeChildComponent(canvas);
        host.removeFromDesktop();
        if (pview) object_free(pview);
        pview = nullptr;
        VellPatcher::TearDown();
    }
    // A point of the box in the host's coordinates.
    juce::Point<int> at(BoxComponent *c, double bx, double by)
    {
        const int m = c->getMarginForScreen();
        return host.getLocalPoint(c, juce::Point<int>(m + static_cast<int>(bx), m + static_cast<int>(by)));
    }

    juce::Component host;
    object *pview = nullptr;
    PatcherComponent *canvas = nullptr;
};

}  // namespace velltest
