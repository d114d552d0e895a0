// The key operations of widgets that are signal boxes, by their exported names: they
// find the common record after the engine's signal box header, and their key filter
// takes the typing of numbers only, whatever the unit style.
#include <string>
#include <vector>

#include "platform/audioengine/ruvaudioapi.h"
#include "ruv/class.h"
#include "ruv/jpatcher_api.h"
#include "ruv/newobj.h"
#include "vellboxes_support.h"

using namespace velltest;

namespace {

using Texts = std::vector<std::string>;

// A widget laid out as a signal box: the engine's header, then the common record.
struct SignalWidget {
    // The order of these two members is what the tests rely on: the header starts the object, so
    // the widget can be used as a box, and the common record follows it directly.
    t_dspbox head;
    vellutils_common common;
};

// Filled by register_signalwidget, which has to run before any widget is made, since the
// constructor allocates from it.
ruvclass *g_signalwidget = nullptr;

void *signalwidget_new(symbol *, long argc, atom *argv)
{
    auto *x = static_cast<SignalWidget *>(object_alloc(g_signalwidget));
    if (!x) return nullptr;
    if (jbox_new(&x->head.box, 0, argc, argv) != RUV_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    // The widget is its own inner object; this is set before jbox_ready, which comes last, once
    // the box is complete.
    x->head.box.inner_object = &x->head.box.ob;
    jbox_ready(&x->head.box);
    return x;
}

void signalwidget_free(SignalWidget *x)
{
    jbox_free(&x->head.box);
}

void register_signalwidget()
{
    // The class outlives a single test, so later fixtures reuse it rather than register the name
    // again.
    if (g_signalwidget) return;
    g_signalwidget =
        class_new("velltest.signalwidget", vell_method(signalwidget_new), vell_method(signalwidget_free),
                  sizeof(SignalWidget), nullptr, atomtype_gimme, 0);
    g_signalwidget->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(g_signalwidget, 0);
    class_register(gensym("box"), g_signalwidget);
}

using key_fn = long (*)(object *, object *, long, long, long);
using filter_fn = long (*)(object *, object *, long *, long *, long *);

class VellSignalWidget : public VellPatcher {
protected:
    void SetUp() override
    {
        VellPatcher::SetUp();
        // Comes before the export lookups below, which can only find the two functions once the
        // bundle is loaded.
        ASSERT_NE(dial(), nullptr) << "the widget bundle is loaded with its first box";
        register_signalwidget();
        box_ = newobject_sprintf(reinterpret_cast<object *>(patcher_),
                                 "@ruvclass velltest.signalwidget @patching_rect 0 0 40 20");
        ASSERT_NE(box_, nullptr);
        widget_ = reinterpret_cast<SignalWidget *>(box_);
        key_ = vell_exported<key_fn>("vellutils_dsp_key");
        filter_ = vell_exported<filter_fn>("vellutils_dsp_keyfilter");
        ASSERT_TRUE(key_ && filter_);
    }
    long filter(long key, long ch)
    {
        // Key, modifiers and character are passed by address, as the filter's signature asks. They
        // are local copies, so whatever the filter writes to them is dropped and only its verdict
        // is returned.
        long m = 0;
        return filter_(box_, reinterpret_cast<object *>(view()), &key, &m, &ch);
    }

    object *box_ = nullptr;
    SignalWidget *widget_ = nullptr;
    key_fn key_ = nullptr;
    filter_fn filter_ = nullptr;
};

}  // namespace

// The last two rows type the same '4' as the first and differ only in the common record. An
// operation looking for that record at another offset would miss the flags and open the text as in
// the first row. A result of 0 does not mean that nothing happened: with the macro flag the key is
// refused, yet the view is told to end the edit.
TEST_F(VellSignalWidget, TheKeyOperationReadsTheRecordAfterTheSignalHeader)
{
    struct Case {
        const char *what;
        char learning;
        long automation;
        long key, ch;
        long used;
        Texts sent;
    };
    const Case cases[] = {
        {"a digit opens the text", 0, 0, '4', '4', 1, {"insertboxtext 4"}},
        {"a letter is refused", 0, 0, 'c', 'c', 0, {}},
        {"mapping shown: typing is ignored", 1, 0, '4', '4', 0, {}},
        {"held by a macro: the edit ends", 0, VELL_MACRO_HELD, '4', '4', 0, {"endeditbox"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        widget_->common.learning = c.learning;
        widget_->common.automation_state = c.automation;
        // Emptied for each case, so the comparison sees only what this key made the box send to
        // the view.
        view_sent_.clear();
        EXPECT_EQ(key_(box_, reinterpret_cast<object *>(view()), c.key, 0, c.ch), c.used);
        EXPECT_EQ(view_sent_, c.sent);
    }
}

// Minus and point pass along with the digits, so a number such as -7.7 can be typed, and backspace
// passes with character 0, so it is judged by its key code. Tab and return are refused as text but
// end the edit, while a refused letter sends nothing and leaves the edit open.
TEST_F(VellSignalWidget, TheKeyFilterTakesNumbersOnly)
{
    struct Case {
        long key, ch;
        long accepted;
        Texts sent;
    };
    const Case cases[] = {
        {'7', '7', 1, {}},
        {'-', '-', 1, {}},
        {'.', '.', 1, {}},
        {VELL_KEY_BACKSPACE, 0, 1, {}},
        {'c', 'c', 0, {}},
        {'#', '#', 0, {}},
        {'a', 'a', 0, {}},
        {VELL_KEY_TAB, 0, 0, {"endeditbox"}},
        {VELL_KEY_RETURN, 0, 0, {"endeditbox"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        view_sent_.clear();
        EXPECT_EQ(filter(c.key, c.ch), c.accepted);
        EXPECT_EQ(view_sent_, c.sent);
    }
}
