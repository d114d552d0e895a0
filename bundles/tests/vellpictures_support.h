// The patcher of the text button and tab tests: the widget patcher with the picture
// fixtures on the search path, a scheduler the test drives for the blink clocks, and
// mouse messages as the view sends them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/sched.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"
#include "vellwidgets_fixture.h"

#ifndef RUV_FIXTURES_DIR
#error "RUV_FIXTURES_DIR must name bundles/tests/fixtures"
#endif

namespace velltest {

using Texts = std::vector<std::string>;

// The recorders hear bangs too (the text button's left outlet sends them).
inline void recorder_bang(Recorder *r)
{
    r->heard->add("o" + std::to_string(r->outlet) + " bang");
    if (r->hook) r->hook(r, r->hook_arg);
}

class VellPictureWidgets : public VellPatcher {
protected:
    void SetUp() override
    {
        VellPatcher::SetUp();
        ruvclass *recorders = class_findbyname(S("nobox"), S("velltest_recorder"));
        ASSERT_NE(recorders, nullptr);
        class_addmethod(recorders, vell_method(recorder_bang), "bang", 0);
        nametab_add(S("vell.text"), S("vellwidgets"), nullptr, 0);
        nametab_add(S("vell.tab"), S("vellwidgets"), nullptr, 0);
        ASSERT_EQ(path_addnamed(PATH_LIST_SEARCH, RUV_FIXTURES_DIR, 0, 0), 0);
        sched_ = scheduler_new();
        ASSERT_NE(sched_, nullptr);
        scheduler_is_run_by_pluginterface(sched_);
        scheduler_settime(sched_, 0);
        object_obex_store(patcher_, S("#S"), reinterpret_cast<object *>(sched_));
    }
    void TearDown() override
    {
        VellPatcher::TearDown();
        if (sched_) object_free(sched_);
        sched_ = nullptr;
    }

    // A box of the class made as a document's box is, with extra "@key value" text.
    object *make(const char *classname, double width, double height, const std::string &extra = "")
    {
        return newobject_sprintf(reinterpret_cast<object *>(patcher_),
                                 "@ruvclass %s @patching_rect 10 10 %g %g %s", classname, width, height,
                                 extra.c_str());
    }

    // Runs the box's scheduler on by `ms`, a millisecond at a time.
    void advance(double ms)
    {
        const double until = now_ + ms;
        while (now_ < until) {
            now_ = std::min(now_ + 1, until);
            scheduler_run(sched_, now_);
        }
    }

    // A mouse message with a box point, as the view sends it.
    void mouse(object *box, const char *message, double x, double y, long modifiers = 0)
    {
        using mouse_fn = void (*)(object *, object *, double, double, long);
        auto fn = reinterpret_cast<mouse_fn>(zgetfn(box, S(message)));
        ASSERT_NE(fn, nullptr) << message;
        fn(box, reinterpret_cast<object *>(view()), x, y, modifiers);
    }

    // The parameter's enum as one text, items separated by blanks.
    static std::string enum_of(object *box)
    {
        long ac = 0;
        atom *av = nullptr;
        std::string text;
        if (object_parameter_getinfo(box, 8, &ac, &av) == 0)
            for (long i = 0; i < ac; ++i) text += (i ? " " : "") + std::string(atom_getsym(av + i)->name);
        sysmem_freeptr(av);
        return text;
    }

    // A new enum for the box's parameter, through the mirror of its range.
    static void set_enum(object *box, const std::string &items)
    {
        long ac = 0;
        atom *av = nullptr;
        if (!items.empty()) {
            ASSERT_EQ(atom_setparse(&ac, &av, items.c_str()), RUV_ERR_NONE);
        }
        object_attr_setvalueof(box, S("_parameter_range"), ac, av);
        sysmem_freeptr(av);
    }

    scheduler *sched_ = nullptr;
    double now_ = 0;
};

}  // namespace velltest
