// The colour panel without a client, in a patcher window under the launcher's private
// X server: a colour chosen in the panel goes to the selected cord of the front window
// (into the attribute the cord names for its colour) as one undoable step
// "colorchange", and with nothing selected it changes nothing.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <filesystem>
#include <string>

#include "gui_display.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/color.h"
#include "ruv/colorpanel.h"
#include "ruv/dispatch.h"
#include "ruv/jmenu.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatchercontroller.h"
#include "ruv/loader.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace fs = std::filesystem;

namespace {

symbol *S(const char *s)
{
    return gensym(s);
}

// Works on a copy under HOME, so nothing done to the opened document can reach the fixture;
// overwrite_existing lets a repeated run replace the copy an earlier one left. path_frompathname
// splits the full path into the `path` and `name` pair that fileload takes, and a nonzero result
// from it gives nullptr here.
object *open_document(const char *file)
{
    const fs::path copy = fs::path(std::getenv("HOME")) / file;
    fs::copy_file(fs::path(RUV_FIXTURES_DIR) / file, copy, fs::copy_options::overwrite_existing);
    short path = 0;
    char name[MAX_FILENAME_CHARS];
    if (path_frompathname(copy.c_str(), &path, name) != 0) return nullptr;
    return static_cast<object *>(fileload(name, path));
}

// Plays the part of a pick in the panel by sending it "colorchanged" with a pointer to the colour.
// Alpha is fixed at 1, and the colour lives in this stack frame, so the pointer holds only during
// the call.
void choose(double red, double green, double blue)
{
    jrgba c{red, green, blue, 1};
    object_method(colorpanel_instance(), S("colorchanged"), &c);
}

class GuiColourPanelSelection : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The skip returns before jpatcher_api_init runs, and googletest then leaves out the test
        // body too.
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        jpatcher_api_init();
    }
};

TEST_F(GuiColourPanelSelection, AColourWithoutClientColoursTheFrontWindowsSelectionAsOneStep)
{
    ASSERT_EQ(colorpanel_getclient(), nullptr);
    object *patcher = open_document("colour_selection.ruvpat");
    ASSERT_NE(patcher, nullptr);
    object *view = jpatcher_getnthview(reinterpret_cast<jpatcher *>(patcher), 0);
    ASSERT_NE(view, nullptr);
    object *wind = nullptr;
    object_method(view, S("getwind"), &wind);
    ASSERT_NE(wind, nullptr);
    // The panel's target is the front window, so the message loop has to run until this document's
    // window is reported there; choosing earlier could reach another window or none.
    ASSERT_TRUE(ruvtest::run_loop_until([&] { return interface_gettopnonfloatingwindow() == wind; }));
    object *line = jpatcher_get_firstline(patcher);
    ASSERT_NE(line, nullptr);
    auto *controller = reinterpret_cast<jpatchercontroller *>(jpatcher_get_controller(patcher));
    ASSERT_NE(controller, nullptr);

    jrgba before{};
    object_attr_getjrgba(line, S("patchlinecolor"), &before);
    choose(1, 0, 0);  // nothing selected
    jrgba after{};
    object_attr_getjrgba(line, S("patchlinecolor"), &after);
    EXPECT_EQ(after.red, before.red);
    EXPECT_EQ(after.green, before.green);

    atom sel;
    atom_setobj(&sel, line);
    object_attr_setvalueof(view, S("selectedlines"), 1, &sel);
    // 0.5 and 1 are exact in binary, so the comparisons below hold even if the colour passes
    // through single precision.
    choose(0, 0.5, 1);
    object_attr_getjrgba(line, S("patchlinecolor"), &after);
    EXPECT_DOUBLE_EQ(after.green, 0.5);
    EXPECT_DOUBLE_EQ(after.blue, 1.0);
    EXPECT_EQ(object_attr_getlong(line, S("editactive")), 0) << "set back after the change";
    ASSERT_EQ(jpatchercontroller_canundo(controller), 1);
    const char *name = jpatchercontroller_topundoname(controller);
    ASSERT_NE(name, nullptr);
    EXPECT_NE(std::string(name).find("colorchange"), std::string::npos) << name;
    // One undo must bring back the blue read before any change; a choice recorded as several steps
    // could leave it at 1.0.
    jpatchercontroller_undo(controller);
    object_attr_getjrgba(line, S("patchlinecolor"), &after);
    EXPECT_EQ(after.blue, before.blue) << "the one step takes the colour back";
    object_free(patcher);
}

}  // namespace
